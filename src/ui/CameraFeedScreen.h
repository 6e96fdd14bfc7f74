#pragma once

#include "ui/Screen.h"

class InventoryItemAccessor;

namespace Platform
{
class Image;
class SceneObject;
} // namespace Platform

// The camera-feed screen the camera feature opens after its video. This build captures no
// camera: the feed stays an empty frame, and the screen's close button pops it (OnBlackClicked).
class CameraFeedScreen : public Screen
{
public:
    // Registers the filled template of the camera feed (again: registering twice replaces it).
    static void RegisterTemplate();

    // Template content, without behaviour of its own.
    struct Parts
    {
        Platform::SceneObject* capture = nullptr;
        Platform::SceneObject* confirm = nullptr;
        Platform::Image* feed = nullptr;
    };
    void SetParts(const Parts& parts) { m_parts = parts; }
    const Parts& GetParts() const { return m_parts; }

    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    Parts m_parts;
};
