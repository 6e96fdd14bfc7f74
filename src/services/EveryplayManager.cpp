/*
 * Sends the two replay analytics events through the shared dispatcher, each with its method and
 * the shared one also with the video's number.
 */
#include "services/EveryplayManager.h"

#include "ads/Dispatcher.h"

void EveryplayManager::SendReplayPressedAnalyticEvent(const std::string& method)
{
    Core::Analytics::Dispatcher::SendEvent(REPLAY_PRESSED_EVENT, "method", JsonValue(method));
}

void EveryplayManager::SendUploadAnalyticEvent(const std::string& method, int videoID)
{
    Core::Analytics::Dispatcher::SendEvent(REPLAY_SHARED_EVENT, {{"method", JsonValue(method)}, {"video_id", JsonValue(videoID)}});
}
