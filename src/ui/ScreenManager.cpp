/*
 * Keeps the stack of screens and runs one transition at a time between an outgoing and an incoming
 * screen. Pushes and replacements go through Run, which creates the screen and changes the stack;
 * PopScreen only shortens it, and both hand over to SetupScreenAnimations. The two halves report
 * back in either order, and the second report leads to TransitionFinished, which calls the hooks
 * and has the removed screens destroyed. A generation number rejects reports of transitions
 * already settled. Stack entries can go empty when a screen is destroyed elsewhere, so the
 * operations compact the stack before relying on its size.
 */
#include "ui/ScreenManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "ui/Screen.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{

// Accepts null because the first screen pushed has no predecessor to name in the log.
std::string Describe(const Screen* screen)
{
    if (screen == nullptr || screen->Object() == nullptr)
    {
        return "no screen";
    }
    return screen->Object()->Name() + " (" + std::string(ScreenIDName(screen->GetScreenID())) + ")";
}

void DestroyScreens(const std::vector<Platform::Ref<Screen>>& screens)
{
    for (const Platform::Ref<Screen>& screen : screens)
    {
        if (Screen* live = screen.Get())
        {
            Platform::Engine::Get().Destroy(live->Object());
        }
    }
}

// The list is taken by value so that it lives in the coroutine across the wait; a reference could
// dangle by the end of the frame.
Platform::Routine DestroyAtFrameEnd(std::vector<Platform::Ref<Screen>> screens)
{
    co_await Platform::EndOfFrame{};
    DestroyScreens(screens);
}

} // namespace

// ---- canvas ----

void ScreenManager::SetRootCanvas(Platform::SceneObject* canvas)
{
    // Cleared first, so that no scaler of the former canvas remains when the new canvas is null.
    m_canvasScaler.Reset();
    if (canvas == nullptr)
    {
        m_canvas.reset();
        return;
    }
    m_canvas = canvas->weak_from_this();
    m_canvasScaler = canvas->GetComponentInParent<Platform::CanvasScaler>();
}

Platform::SceneObject* ScreenManager::GetCanvas() const
{
    std::shared_ptr<Platform::SceneObject> canvas = m_canvas.lock();
    // An object can be marked destroyed while something still shares ownership of it, so a
    // successful lock alone is not enough.
    if (!canvas || canvas->IsDestroyed())
    {
        return nullptr;
    }
    return canvas.get();
}

glm::vec2 ScreenManager::GetCanvasRefResolution() const
{
    const Platform::CanvasScaler* scaler = m_canvasScaler.Get();
    // A zero vector stands for no scaler; check for it before dividing by the result.
    return scaler != nullptr ? scaler->ReferenceResolution() : glm::vec2(0.0f);
}

glm::vec2 ScreenManager::GetCanvasResolution() const
{
    Platform::SceneObject* canvas = GetCanvas();
    const Platform::RectTransform* rect = canvas != nullptr ? canvas->GetComponent<Platform::RectTransform>() : nullptr;
    return rect != nullptr ? rect->Rect().Size() : glm::vec2(0.0f);
}

// ---- the stack ----

void ScreenManager::Compact()
{
    // Closes the gaps as well: a stack of A, an empty entry and B becomes A, B, so stack levels
    // count live screens only.
    std::erase_if(m_screenStack, [](const Platform::Ref<Screen>& screen) { return screen.Get() == nullptr; });
}

Screen* ScreenManager::GetCurrentScreen() const
{
    // Searches from the top past empty entries, since a const method cannot compact the stack.
    for (auto it = m_screenStack.rbegin(); it != m_screenStack.rend(); ++it)
    {
        if (Screen* screen = it->Get())
        {
            return screen;
        }
    }
    return nullptr;
}

std::vector<Screen*> ScreenManager::GetScreenStack() const
{
    std::vector<Screen*> screens;
    for (const Platform::Ref<Screen>& screen : m_screenStack)
    {
        if (Screen* live = screen.Get())
        {
            screens.push_back(live);
        }
    }
    return screens;
}

int ScreenManager::GetScreenStackCount() const
{
    return static_cast<int>(GetScreenStack().size());
}

int ScreenManager::GetScreensToDestroyCount() const
{
    // Counts the raw queue, including entries whose screen has gone in the meantime, unlike the
    // stack count.
    return static_cast<int>(m_screensToDestory.size());
}

// ---- creating screens ----

Screen* ScreenManager::GetScreenModel(const std::string& path)
{
    for (const Model& model : m_models)
    {
        // A stored model whose screen was destroyed does not count; it is made anew below and its
        // old entry replaced.
        if (model.path == path && model.screen.Get() != nullptr)
        {
            return model.screen.Get();
        }
    }
    if (!Platform::Templates::Exists(path))
    {
        Platform::Log::Error("No screen template at path " + path);
        return nullptr;
    }
    std::shared_ptr<Platform::SceneObject> holder = m_modelHolder.lock();
    if (!holder || holder->IsDestroyed())
    {
        // Inactive, so the models' components are never created and never run.
        Platform::SceneObject* created = Platform::SceneObject::Create("ScreenModels");
        created->SetActive(false);
        created->SetPersistent(true);
        holder = created->shared_from_this();
        m_modelHolder = holder;
    }
    Platform::SceneObject* object = Platform::Templates::Instantiate(path, holder.get());
    Screen* screen = object != nullptr ? object->GetComponent<Screen>() : nullptr;
    if (screen == nullptr)
    {
        Platform::Log::Error("The template at path " + path + " holds no screen");
        Platform::Engine::Get().Destroy(object);
        return nullptr;
    }
    // Removes the dead entry for this path, which keeps the list at one model per path.
    std::erase_if(m_models, [&](const Model& model) { return model.path == path; });
    m_models.push_back(Model{path, screen});
    return screen;
}

Screen* ScreenManager::CreateScreen(const Source& source)
{
    std::string path = source.path;
    if (source.model != nullptr)
    {
        // Tells a model made by GetScreenModel from a live screen by looking for its pointer among
        // the stored models.
        const auto made = std::find_if(m_models.begin(), m_models.end(),
                                       [&](const Model& model) { return model.screen.Get() == source.model; });
        if (made == m_models.end())
        {
            // A live screen used as a model is copied with its object.
            Platform::SceneObject* copy = Platform::Engine::Get().Clone(*source.model->Object(), GetCanvas());
            return FromObject(copy, "the copy of " + source.model->Object()->Name());
        }
        // A model of a template stands for that template.
        path = made->path;
    }
    if (!Platform::Templates::Exists(path))
    {
        Platform::Log::Error("No screen template at path " + path);
        return nullptr;
    }
    return FromObject(Platform::Templates::Instantiate(path, GetCanvas()), "the template at path " + path);
}

Screen* ScreenManager::FromObject(Platform::SceneObject* object, const std::string& what)
{
    if (object == nullptr)
    {
        return nullptr;
    }
    Screen* screen = object->GetComponent<Screen>();
    if (screen == nullptr)
    {
        Platform::Log::Error(what + " holds no screen");
        Platform::Engine::Get().Destroy(object);
        return nullptr;
    }
    // A copy or template object may arrive switched off, and a screen that is not active would
    // skip its intro.
    if (!object->ActiveSelf())
    {
        object->SetActive(true);
    }
    return screen;
}

// ---- operations ----

bool ScreenManager::Refuses(Operation operation, int stackLevel, const std::string& what) const
{
    // Checked before anything is created, so a refusal leaves no stray object and the stack as it
    // was. A push is never refused. Nor is a level above the top: with three screens, level 5
    // removes nothing and the new screen lands at index 3.
    const size_t count = m_screenStack.size();
    if (operation == Operation::Replace && count == 0)
    {
        Platform::Log::Error("No screen to replace by " + what + ": the screen stack is empty");
        return true;
    }
    if (operation == Operation::ReplaceAtLevel && stackLevel < 0)
    {
        Platform::Log::Error("No screen stack level " + std::to_string(stackLevel) + " to replace at by " + what);
        return true;
    }
    return false;
}

Screen* ScreenManager::Run(Operation operation, const Source& source, bool pushBehind, int stackLevel)
{
    Compact();
    const std::string what = source.model != nullptr ? "the model " + Describe(source.model) : source.path;
    if (source.model != nullptr && (source.model->IsDestroyed() || source.model->Object() == nullptr))
    {
        Platform::Log::Error("A destroyed screen cannot serve as a model");
        return nullptr;
    }
    if (Refuses(operation, stackLevel, what))
    {
        return nullptr;
    }
    // Created before the stack is touched, so a bad template or model costs no existing screen.
    Screen* screen = CreateScreen(source);
    if (screen == nullptr)
    {
        return nullptr;
    }
    // The new screen's own hooks may have changed the stack.
    Compact();
    Screen* prev = GetCurrentScreen();
    const char* verb = "pushed";
    switch (operation)
    {
    case Operation::Push:
        m_screenStack.emplace_back(screen);
        break;
    case Operation::Replace:
        verb = "replaced the top by";
        // Tested again although Refuses has passed, because the second Compact may have emptied
        // the stack.
        if (!m_screenStack.empty())
        {
            // Queued rather than destroyed, because the replaced screen still has to play its
            // outro.
            m_screensToDestory.push_back(m_screenStack.back());
            m_screenStack.pop_back();
        }
        m_screenStack.emplace_back(screen);
        break;
    case Operation::ReplaceAtLevel:
        verb = "replaced the stack by";
        // With four screens and level 1, three are queued and the new one takes index 1 above the
        // bottom screen; level 0 clears the whole stack. Only the former top plays an outro. The
        // cast cannot wrap, as Refuses has turned away negative levels.
        while (m_screenStack.size() > static_cast<size_t>(stackLevel))
        {
            m_screensToDestory.push_back(m_screenStack.back());
            m_screenStack.pop_back();
        }
        m_screenStack.emplace_back(screen);
        break;
    }
    // Sibling indices compare only under one parent, so screens with different parents keep their
    // order.
    if (pushBehind && prev != nullptr && operation != Operation::ReplaceAtLevel &&
        prev->Object()->Parent() == screen->Object()->Parent())
    {
        // Drawn just behind the screen it covers or replaces, which moves one place up.
        screen->Object()->SetSiblingIndex(prev->Object()->SiblingIndex());
    }
    Platform::Log::Debug(std::string("Screen ") + verb + " " + Describe(screen) + " over " + Describe(prev) + " (" +
                         std::to_string(m_screenStack.size()) + " on the stack)");
    // The transition can finish inside the next call, and its hooks may destroy the new screen;
    // the reference then answers null instead of a dangling pointer.
    Platform::Ref<Screen> created(screen);
    SetupScreenAnimations(prev, screen);
    return created.Get();
}

Screen* ScreenManager::PushScreen(const std::string& path, bool pushBehind)
{
    return Run(Operation::Push, Source{path, nullptr}, pushBehind, 0);
}

Screen* ScreenManager::PushScreen(Screen* model, bool pushBehind)
{
    if (model == nullptr)
    {
        Platform::Log::Error("No model screen to push");
        return nullptr;
    }
    return Run(Operation::Push, Source{{}, model}, pushBehind, 0);
}

Screen* ScreenManager::ReplaceScreen(const std::string& path, bool pushBehind)
{
    return Run(Operation::Replace, Source{path, nullptr}, pushBehind, 0);
}

Screen* ScreenManager::ReplaceScreen(Screen* model, bool pushBehind)
{
    if (model == nullptr)
    {
        Platform::Log::Error("No model screen to replace the top by");
        return nullptr;
    }
    return Run(Operation::Replace, Source{{}, model}, pushBehind, 0);
}

Screen* ScreenManager::ReplaceAllScreens(const std::string& path)
{
    return ReplaceScreenAtStackLevel(path, 0);
}

Screen* ScreenManager::ReplaceAllScreens(Screen* model)
{
    return ReplaceScreenAtStackLevel(model, 0);
}

Screen* ScreenManager::ReplaceScreenAtStackLevel(const std::string& path, int stackLevel)
{
    return Run(Operation::ReplaceAtLevel, Source{path, nullptr}, false, stackLevel);
}

Screen* ScreenManager::ReplaceScreenAtStackLevel(Screen* model, int stackLevel)
{
    if (model == nullptr)
    {
        Platform::Log::Error("No model screen to replace the stack by");
        return nullptr;
    }
    return Run(Operation::ReplaceAtLevel, Source{{}, model}, false, stackLevel);
}

Screen* ScreenManager::PopScreen()
{
    Compact();
    // The bottom screen is never popped. After Compact both entries used below are live.
    if (m_screenStack.size() < 2)
    {
        Platform::Log::Error("No screen to pop back to: the screen stack holds " + std::to_string(m_screenStack.size()));
        return nullptr;
    }
    Screen* prev = m_screenStack.back().Get();
    m_screenStack.pop_back();
    Screen* next = m_screenStack.back().Get();
    // Must be queued before the transition starts, since that may finish at once and take the
    // queue with it.
    m_screensToDestory.emplace_back(prev);
    Platform::Log::Debug("Screen popped " + Describe(prev) + " back to " + Describe(next));
    SetupScreenAnimations(prev, next);
    // Asked afresh instead of returning next, as hooks run by the transition may have changed the
    // stack.
    return GetCurrentScreen();
}

// ---- transitions ----

bool ScreenManager::TakesPartInTransition(const Screen* screen) const
{
    // The null test matters: while no transition runs both references are empty, and a null screen
    // would match them.
    return screen != nullptr && (screen == m_prevScreen.Get() || screen == m_newScreen.Get());
}

void ScreenManager::SetupScreenAnimations(Screen* prev, Screen* next)
{
    // Two transitions never overlap; the running one is brought to its end before its state is
    // overwritten.
    if (m_transitionInProgress)
    {
        SettleRunningTransition(prev, next);
    }
    const uint64_t generation = ++m_generation;
    // All of this state must stand before a half starts, because a half with nothing to play
    // reports immediately.
    m_prevScreen = prev;
    m_newScreen = next;
    m_transitionInProgress = true;
    m_inFinished = false;
    m_outFinished = false;
    // With no partner, as for the first screen pushed, nothing is animated: the first call marks
    // its half and the second completes the transition.
    if (prev == nullptr || next == nullptr)
    {
        FinishedInAnim();
        FinishedOutAnim();
        return;
    }
    // A screen being returned to was switched off when it was covered, and an inactive one cannot
    // play its intro.
    next->Object()->SetActive(true);
    std::weak_ptr<Platform::Component> weak = weak_from_this();
    auto report = [weak, generation](bool incoming) {
        std::shared_ptr<Platform::Component> self = weak.lock();
        if (self && !self->IsDestroyed())
        {
            static_cast<ScreenManager*>(self.get())->HalfFinished(generation, incoming);
        }
    };
    // Either half may complete before its call returns.
    prev->StartTransitionOut(next->GetScreenID(), [report] { report(false); });
    // If the outro call led to a newer transition, starting this intro could drop the callback
    // that one is waiting for.
    if (generation == m_generation && !next->IsDestroyed())
    {
        next->StartTransitionIn(prev->GetScreenID(), [report] { report(true); });
    }
}

// Ends the running transition without waiting for its animations. Its hooks are called, but the
// destruction queue stays and is emptied when the following transition finishes.
void ScreenManager::SettleRunningTransition(Screen* prev, Screen* next)
{
    Screen* oldPrev = m_prevScreen.Get();
    Screen* oldNext = m_newScreen.Get();
    Platform::Log::Debug("Screen transition to " + Describe(oldNext) + " settled for one to " + Describe(next));
    m_prevScreen.Reset();
    m_newScreen.Reset();
    m_transitionInProgress = false;
    m_inFinished = false;
    m_outFinished = false;
    // From here on the settled transition's halves report to a past generation.
    ++m_generation;
    if (oldPrev != nullptr)
    {
        oldPrev->TransitionedOut();
        // A screen that also takes part in the new transition stays active. When a push from A to
        // B is interrupted by a pop back to A, A is the old prev and the new next, and must remain
        // visible.
        if (!oldPrev->IsDestroyed() && oldPrev != prev && oldPrev != next)
        {
            oldPrev->Object()->SetActive(false);
        }
    }
    if (oldNext != nullptr && !oldNext->IsDestroyed())
    {
        oldNext->TransitionedIn();
    }
}

void ScreenManager::HalfFinished(uint64_t generation, bool incoming)
{
    // If transition 7 is interrupted, settling raises the number to 8 and the new transition takes
    // 9, so a late report carrying 7 ends here.
    if (generation != m_generation || !m_transitionInProgress)
    {
        return; // a settled transition
    }
    if (incoming)
    {
        FinishedInAnim();
    }
    else
    {
        FinishedOutAnim();
    }
}

void ScreenManager::FinishedInAnim()
{
    MarkHalfFinished(m_inFinished);
}

void ScreenManager::FinishedOutAnim()
{
    MarkHalfFinished(m_outFinished);
}

void ScreenManager::MarkHalfFinished(bool& halfFinished)
{
    if (!m_transitionInProgress)
    {
        return;
    }
    // A repeated report only sets the same flag again and cannot stand in for the other half.
    halfFinished = true;
    if (m_inFinished && m_outFinished)
    {
        TransitionFinished();
    }
}

void ScreenManager::TransitionFinished()
{
    // The state is cleared before the hooks run, so a transition started by a hook finds none
    // running and has nothing to settle.
    m_outFinished = false;
    m_transitionInProgress = false;
    m_inFinished = false;
    const uint64_t generation = m_generation;
    Screen* prev = m_prevScreen.Get();
    Screen* next = m_newScreen.Get();
    m_prevScreen.Reset();
    m_newScreen.Reset();
    // Only what this transition and those it settled queued: a hook below may start another.
    std::vector<Platform::Ref<Screen>> queued = std::move(m_screensToDestory);
    m_screensToDestory.clear();

    if (prev != nullptr)
    {
        prev->TransitionedOut();
        // The departed screen is hidden unless the hook destroyed it, drew it into a new
        // transition or made it the top again.
        if (!prev->IsDestroyed() && !TakesPartInTransition(prev) && prev != GetCurrentScreen())
        {
            prev->Object()->SetActive(false);
        }
    }
    // Tested only now, because the hook of the departing screen may have destroyed the incoming
    // one.
    if (next != nullptr && !next->IsDestroyed())
    {
        next->TransitionedIn();
    }
    Screen* top = GetCurrentScreen();
    DestroyAtEndOfFrame(std::move(queued));
    Platform::Log::Debug("Screen transition finished: " + Describe(top) + " is in");
    // When a hook has started another transition the number has moved on, and that transition
    // reports its own top screen once it is finished.
    if (top != nullptr && generation == m_generation)
    {
        top->SendScreenEvent();
    }
}

void ScreenManager::DestroyAtEndOfFrame(std::vector<Platform::Ref<Screen>> screens)
{
    // Screens destroyed in the meantime are dropped first, so that no routine is started for an
    // empty list.
    std::erase_if(screens, [](const Platform::Ref<Screen>& screen) { return screen.Get() == nullptr; });
    if (screens.empty())
    {
        return;
    }
    if (!IsActiveAndEnabled())
    {
        // No routine runs on an inactive manager.
        DestroyScreens(screens);
        return;
    }
    StartRoutine(DestroyAtFrameEnd(std::move(screens)), "DestroyScreens");
}
