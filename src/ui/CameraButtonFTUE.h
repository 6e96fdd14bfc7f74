#pragma once

#include "core/BaseBehaviour.h"

class StartScreen;

namespace Platform
{
class SceneObject;
}

// The hint of the start screen's camera button. It hides itself and its hint when created
// (this build shows no camera button); pressing it hides the hint, starts the camera feature on
// the start screen and stores "CAMERA_FACE_BUTTON_FTUE_COMPLETE".
class CameraButtonFTUE : public Core::BaseBehaviour
{
public:
    static constexpr const char* CAMERA_FACE_BUTTON_FTUE_COMPLETE = "CAMERA_FACE_BUTTON_FTUE_COMPLETE";

    void SetParts(Platform::SceneObject* ftueObject, StartScreen* startScreen);
    void OnButtonPressed();

    void OnCreate() override;

private:
    Platform::SceneObject* m_ftueObject = nullptr;
    Platform::Ref<StartScreen> m_startScreen;
};
