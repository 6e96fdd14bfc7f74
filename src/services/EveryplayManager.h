#pragma once

#include "core/MonoSingleton.h"

#include <string>

// The replay recorder: this build records nothing; the replay moment's two analytics events
// remain.
class EveryplayManager : public Core::MonoSingleton<EveryplayManager>
{
public:
    static constexpr const char* REPLAY_PRESSED_EVENT = "replay_moment_clicked";
    static constexpr const char* REPLAY_SHARED_EVENT = "replay_moment_shared";

    bool StartRecording() { return false; }
    bool StopRecording() { return false; }
    void ShowRecording() {}
    void SendReplayPressedAnalyticEvent(const std::string& method);
    void SendUploadAnalyticEvent(const std::string& method, int videoID);

protected:
    void Init() override {}
};
