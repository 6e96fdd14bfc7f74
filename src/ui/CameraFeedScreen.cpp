/*
 * Registers a builder that makes the camera feed's screen from plain shapes, two nested panels and
 * a close button, and hands the feed image to the screen through SetParts.
 */
#include "ui/CameraFeedScreen.h"

#include "services/TextManager.h"
#include "ui/UIShapes.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

void CameraFeedScreen::RegisterTemplate()
{
    ZorblitScreenManager::RegisterScreenTemplate<CameraFeedScreen>(
        ZorblitScreenManager::CAMEREA_FEED, [](Platform::SceneObject& root, CameraFeedScreen& screen) {
            // Only feed is filled in; capture and confirm stay null.
            Parts parts;
            // The round frame the face would show in.
            UIShapes::Panel("FeedFrame", &root, {0.0f, 120.0f}, {480.0f, 480.0f}, UIShapes::INK, 240.0f);
            // Shares the frame's centre and is 30 smaller, which leaves a rim of 15 all round.
            parts.feed = UIShapes::Panel("Feed", &root, {0.0f, 120.0f}, {450.0f, 450.0f}, UIShapes::DARK_INK, 225.0f);
            Platform::Button* close =
                UIShapes::TextButton("CloseButton", &root, {0.0f, -360.0f}, {300.0f, 96.0f}, UIShapes::POSITIVE,
                                     Core::Localisation::TextManager::Get("Generic.Close"), 40);
            UIShapes::Bind<::Screen>(*close, &screen, &::Screen::OnBlackClicked);
            screen.SetParts(parts);
        });
}
