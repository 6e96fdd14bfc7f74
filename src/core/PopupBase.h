#pragma once

#include "backend/RequestBaseBehaviour.h"

#include <functional>
#include <string>
#include <type_traits>

namespace Platform
{
class SceneObject;
}

// Base of every popup: created from a packaged template above every screen, with a result
// callback, a closing animation and the system back key. One process-wide count tells how many
// popups opened through ShowPopup are still open.
class PopupBase : public Grovik::RequestBaseBehaviour
{
public:
    using Callback = std::function<void(int)>;

    static constexpr const char* ANIM_INTRO = "Intro";
    static constexpr const char* ANIM_OUTRO = "Outro";
    static constexpr const char* AUDIO_CLOSE = "BUTTON_BACK";
    // Seconds of the popups' opening and closing animations.
    static constexpr float INTRO_TIME = 0.3f;
    static constexpr float OUTRO_TIME = 0.2f;

    // Gives a popup template's root its animations: a canvas group (unless it has one) and an
    // animator whose "Intro" plays as the popup appears (it fades in while its panel grows to
    // its size with a slight overshoot) and whose "Outro" fades it out while the panel shrinks.
    // The panel is the child at panelPath ("Panel", "Window/Frame"), or the root itself when
    // the path is empty; a backdrop beside it only fades, so it keeps covering the screen.
    static void AddAnimator(Platform::SceneObject& root, const std::string& panelPath = {});

    // Creates the popup of the template at path as the last child of the screen manager's root
    // canvas, counts it as open and hooks it to the back key; answers its T component. A missing
    // template answers null and changes nothing. A template without a T component is destroyed
    // again (logged, the count undone) and answers null.
    template <class T>
    static T* ShowPopup(const std::string& path, Callback callback = {});

    static bool IsTherePopupActive() { return s_popupsActive > 0 ? true : s_popupPending; }
    static int NumPopupsActive() { return s_popupsActive; }
    // A popup is about to be shown: counts as active until the next ShowPopup finds its template.
    static void LogPendingPopup() { s_popupPending = true; }

    // Closes the popup once: it stops counting as open (when ShowPopup counted it), stops
    // hearing the back key, plays the close sound and its "Outro" state and is destroyed at the
    // end of that (at once without an animator). Later calls do nothing. Overrides call this.
    virtual void Close();
    // The back key closes the popup while it is the only one open.
    virtual void OnBackPressed();

    bool IsCounted() const { return m_counted; }
    bool IsClosed() const { return m_closed; }

    void OnDestroy() override;
    // Keeps the popup above what was made beside it after it opened (see StayAbove).
    void OnLateFrame() override;
    // A popup stays drawn over, and takes the touches before, every sibling that is not a popup:
    // screens and game elements made after it (the first screen is pushed after the consent
    // question opened at start-up) go below it. Popups keep their order among themselves.
    void StayAbove();

protected:
    // The result callback given to ShowPopup (set after the popup's creation hook ran); the
    // derived popup calls it with a result of its own.
    Callback m_callback;

private:
    // Steps before the component is looked up: template, count, event, instantiation.
    static Platform::SceneObject* OpenPopupObject(const std::string& path);
    // The instantiated template holds no popup of the asked type.
    static void DiscardPopupObject(Platform::SceneObject* object, const std::string& path);
    static void LowerCount();
    void Attach(Callback callback);
    void UnsubscribeBackKey();

    bool m_counted = false;
    bool m_closed = false;

    static inline int s_popupsActive = 0;
    static inline bool s_popupPending = false;
};

template <class T>
T* PopupBase::ShowPopup(const std::string& path, Callback callback)
{
    static_assert(std::is_base_of_v<PopupBase, T>, "a popup derives PopupBase");
    Platform::SceneObject* object = OpenPopupObject(path);
    if (object == nullptr)
    {
        return nullptr;
    }
    T* popup = object->GetComponent<T>();
    if (popup == nullptr)
    {
        DiscardPopupObject(object, path);
        return nullptr;
    }
    static_cast<PopupBase*>(popup)->Attach(std::move(callback));
    return popup;
}
