#pragma once

#include "backend/RequestBaseBehaviour.h"
#include "ui/ScreenID.h"
#include "ui/UIAnimator.h"

#include "platform/SceneObject.h"

#include <functional>
#include <memory>
#include <string>

// Base of every full-screen view: its identity, the animator of its intro and outro, and the
// two halves of a screen transition. Backend requests and image requests the screen started are
// cancelled when it is destroyed (RequestBaseBehaviour).
//
// A transition half (StartTransitionOut, StartTransitionIn) plays the UI animator's OUTRO state
// toward, or INTRO state from, the other screen and calls its callback once when that state has
// finished. It always ends: without an animator, without a matching state, with the animator
// disabled, or on a screen not active in the hierarchy the callback runs at once; a screen
// disabled or destroyed while its half is pending (or whose animator goes away) counts the half
// as done and calls the callback then. Starting another half on the same screen drops the
// earlier callback uncalled, as the animator keeps only its last one.
//
// While its outro plays a screen takes no touches (a button of a leaving screen must not start a
// second transition); its intro gives them back. Both act on a canvas group on the screen's
// object, when it has one.
class Screen : public Grovik::RequestBaseBehaviour
{
public:
    using Callback = std::function<void()>;

    static constexpr const char* WIDGETS_PATH = "Prefabs/Widgets/";

    ScreenID GetScreenID() const { return m_screenID; }
    // Template content. A value outside the enumeration is logged and not taken.
    void SetScreenID(ScreenID screenID);
    // The animator of the transitions: the one set, else the one on the screen's object.
    UIAnimator* GetUIAnimator() const;
    void SetUIAnimator(UIAnimator* animator) { m_uiAnimator = animator; }

    // Pops the top screen (the system back key is routed to popups; nothing calls these).
    virtual void OnBackPressed();
    virtual void OnBlackClicked();
    // Hooks of the screen stack: the screen's arrival or departure has completed.
    virtual void TransitionedIn() {}
    virtual void TransitionedOut() {}
    // Reports this screen to the menu observer as the current one.
    virtual void SendScreenEvent();

    // Plays the named clip once on the sound-effects channel at full volume (for template buttons).
    void PlayAudioClip(const std::string& name);

    // The halves of a transition, see above.
    void StartTransitionOut(ScreenID targetScreenID, Callback finishedCallback);
    void StartTransitionIn(ScreenID previousScreenID, Callback finishedCallback);
    bool HasPendingTransition() const { return static_cast<bool>(m_pendingHalf); }

    // Creates the widget template "Prefabs/Widgets/" + name as a child of the screen and answers
    // its T component. Null (logged) when there is no such template; a widget without a T is
    // destroyed again and answers null.
    template <class T>
    T* LoadWidgetFromResources(const std::string& name);

    void OnCreate() override;
    void OnFrame() override;
    void OnDisable() override;
    void OnDestroy() override;
    // A plain screen copies its settings; a subclass answers a copy of its own (or none, and is
    // then left out of a copied object).
    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

protected:
    void CopyScreenSettingsTo(Screen& copy) const;

private:
    void StartTransition(UIAnimator::ScreenTransitionType type, ScreenID otherScreenID, Callback finishedCallback);
    // Calls the pending half's callback once, if any; a later completion of it is ignored.
    void CompletePendingHalf();
    void SetTakesTouches(bool takesTouches);
    Platform::SceneObject* InstantiateWidget(const std::string& name);
    static void DiscardWidget(Platform::SceneObject* widget, const std::string& name);

    ScreenID m_screenID = ScreenID::NONE;
    Platform::Ref<UIAnimator> m_uiAnimator;
    Callback m_pendingHalf;
    Platform::Ref<UIAnimator> m_pendingAnimator;
    // Counts the halves started, so that a completion of a dropped or settled one is ignored.
    uint64_t m_halfSerial = 0;
};

template <class T>
T* Screen::LoadWidgetFromResources(const std::string& name)
{
    Platform::SceneObject* object = InstantiateWidget(name);
    if (object == nullptr)
    {
        return nullptr;
    }
    T* widget = object->GetComponent<T>();
    if (widget == nullptr)
    {
        DiscardWidget(object, name);
    }
    return widget;
}
