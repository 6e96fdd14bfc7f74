#pragma once

#include "core/MonoSingleton.h"
#include "platform/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Screen;

namespace Platform
{
class CanvasScaler;
class SceneObject;
} // namespace Platform

// The stack of full-screen views under the root canvas; the top is the current screen.
//
// Every push, replace and pop creates the new screen (from a packaged template, or from a model
// screen) as the last child of the root canvas and runs one paired transition: the outgoing
// screen plays its outro toward the incoming screen's id while the incoming screen plays its
// intro from the outgoing screen's id (Screen::StartTransitionOut, StartTransitionIn). A half
// without a matching state completes at once; a transition with no outgoing screen (the first
// push) completes before the call returns.
//
// When both halves are done the transition finishes, in this order: both completion flags are
// cleared; the outgoing screen is told TransitionedOut and deactivated; the incoming screen is
// told TransitionedIn; the screens taken off the stack are handed to the engine, to be destroyed
// at the end of the frame; the top screen reports itself (Screen::SendScreenEvent, which tells
// MenuObserver::SetCurrentScreen). A screen pushed over is only deactivated and keeps its state;
// it is activated again when the stack unwinds to it.
//
// Overlapping transitions. Each transition carries a generation number. A transition started
// while another runs first settles the running one: its incoming screen is told TransitionedIn,
// its outgoing screen is told TransitionedOut and deactivated unless it takes part in the new
// transition, and both flags are cleared; completions of the settled transition are ignored
// from then on. The screens it queued for destruction go at the next finish.
//
// Refusals (logged, the stack unchanged, null answered): a path that names no template, a
// template or model without a Screen, ReplaceScreen on an empty stack, PopScreen with fewer than
// two screens, a negative stack level. ReplaceAllScreens and ReplaceScreenAtStackLevel on an
// empty stack push the first screen.
//
// Main thread only.
class ScreenManager : public Core::MonoSingleton<ScreenManager>
{
public:
    // The canvas under which every later screen (and every popup) is created, and the
    // canvas-scaling component on its object (or, for a canvas nested in the root one, the
    // nearest above it).
    void SetRootCanvas(Platform::SceneObject* canvas);
    // The root canvas, or null when none is set or it was destroyed.
    Platform::SceneObject* GetCanvas() const;
    // The scaler's reference resolution; (0, 0) without a scaler.
    glm::vec2 GetCanvasRefResolution() const;
    // The root canvas's rectangle in canvas units; (0, 0) without a canvas.
    glm::vec2 GetCanvasResolution() const;

    // The top of the stack, or null when the stack is empty.
    Screen* GetCurrentScreen() const;
    // The live screens, bottom first.
    std::vector<Screen*> GetScreenStack() const;
    int GetScreenStackCount() const;

    // The model of the template at path: built once, kept dormant (inactive, outside the scene's
    // view) and answered again on later calls; pushing it creates a fresh screen from the same
    // template. Null (logged) when the path names no template or the template holds no Screen.
    Screen* GetScreenModel(const std::string& path);

    // A model is a screen made by GetScreenModel, or any live screen whose object can be copied
    // (SceneObject::Instantiate); the copy must hold a Screen.
    Screen* PushScreen(const std::string& path, bool pushBehind);
    Screen* PushScreen(Screen* model, bool pushBehind);
    // Replaces the top screen; with pushBehind the new screen is drawn just behind the old one
    // while it leaves.
    Screen* ReplaceScreen(const std::string& path, bool pushBehind);
    Screen* ReplaceScreen(Screen* model, bool pushBehind);
    // Replaces the whole stack (stack level 0).
    Screen* ReplaceAllScreens(const std::string& path);
    Screen* ReplaceAllScreens(Screen* model);
    // Takes every screen above the first stackLevel ones off the stack and pushes the new one on
    // top; only the old top animates out. A level at or above the stack's size takes none off.
    Screen* ReplaceScreenAtStackLevel(const std::string& path, int stackLevel);
    Screen* ReplaceScreenAtStackLevel(Screen* model, int stackLevel);
    // Takes the top screen off and goes back to the one below; answers that one.
    Screen* PopScreen();

    // The completion of the incoming and of the outgoing half of the running transition; the
    // halves themselves report through callbacks that ignore a settled transition.
    void FinishedInAnim();
    void FinishedOutAnim();

    // The state of the transitions, for tests and diagnostics.
    bool IsTransitionInProgress() const { return m_transitionInProgress; }
    bool IsInFinished() const { return m_inFinished; }
    bool IsOutFinished() const { return m_outFinished; }
    uint64_t GetTransitionGeneration() const { return m_generation; }
    // Screens taken off the stack and waiting for the running transition to finish.
    int GetScreensToDestroyCount() const;

protected:
    void Init() override {}

private:
    enum class Operation
    {
        Push,
        Replace,
        ReplaceAtLevel,
    };
    // Where a new screen comes from: a template path, or a model.
    struct Source
    {
        std::string path;
        Screen* model = nullptr;
    };

    Screen* Run(Operation operation, const Source& source, bool pushBehind, int stackLevel);
    // Whether the operation can run on the stack as it is (logged when not).
    bool Refuses(Operation operation, int stackLevel, const std::string& what) const;
    Screen* CreateScreen(const Source& source);
    Screen* FromObject(Platform::SceneObject* object, const std::string& what);
    // Drops entries whose screens were destroyed by someone else (a scene change).
    void Compact();

    void SetupScreenAnimations(Screen* prev, Screen* next);
    // Ends the running transition early, for a new one that takes its place.
    void SettleRunningTransition(Screen* prev, Screen* next);
    void HalfFinished(uint64_t generation, bool incoming);
    void MarkHalfFinished(bool& halfFinished);
    void TransitionFinished();
    // Destroys the screens at the end of this frame, as the engine would for a destroy request.
    void DestroyAtEndOfFrame(std::vector<Platform::Ref<Screen>> screens);
    bool TakesPartInTransition(const Screen* screen) const;

    std::weak_ptr<Platform::SceneObject> m_canvas;
    Platform::Ref<Platform::CanvasScaler> m_canvasScaler;
    std::vector<Platform::Ref<Screen>> m_screenStack;
    std::vector<Platform::Ref<Screen>> m_screensToDestory;
    Platform::Ref<Screen> m_prevScreen;
    Platform::Ref<Screen> m_newScreen;
    bool m_transitionInProgress = false;
    bool m_inFinished = false;
    bool m_outFinished = false;
    uint64_t m_generation = 0;

    // Models made from template paths, and the dormant object that holds them.
    struct Model
    {
        std::string path;
        Platform::Ref<Screen> screen;
    };
    std::vector<Model> m_models;
    std::weak_ptr<Platform::SceneObject> m_modelHolder;
};
