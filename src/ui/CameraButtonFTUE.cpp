/*
 * Links a hint object to the start screen through two pointers that may both be absent; SetParts
 * has to come before OnCreate for the hint to start hidden.
 */
#include "ui/CameraButtonFTUE.h"

#include "core/savedata/SaveDataManager.h"
#include "ui/StartScreen.h"

#include "platform/SceneObject.h"

void CameraButtonFTUE::SetParts(Platform::SceneObject* ftueObject, StartScreen* startScreen)
{
    m_ftueObject = ftueObject;
    m_startScreen = startScreen;
}

void CameraButtonFTUE::OnCreate()
{
    BaseBehaviour::OnCreate();
    if (m_ftueObject != nullptr && !m_ftueObject->IsDestroyed())
    {
        m_ftueObject->SetActive(false);
    }
    Object()->SetActive(false);
}

void CameraButtonFTUE::OnButtonPressed()
{
    if (m_ftueObject != nullptr && !m_ftueObject->IsDestroyed())
    {
        m_ftueObject->SetActive(false);
    }
    if (StartScreen* start = m_startScreen.Get())
    {
        start->OnCameraPressed();
    }
    // Stored even when there is no start screen to pass the press to.
    Core::Utils::SaveDataManager::SetBool(CAMERA_FACE_BUTTON_FTUE_COMPLETE, true);
}
