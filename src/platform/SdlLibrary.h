#pragma once

// The program has its own main.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <string>

namespace Platform
{

// The SDL2 functions the window and its sound device call. They are found at run time in the
// system's SDL2 library, loaded by the first Load: a program that never opens a window or a
// sound device never loads SDL2, nor the display, input and sound libraries SDL2 loads itself.
// SDL's headers give the types and constants; nothing here links against SDL2.
//
// Main thread only. Once loaded, the library stays loaded until the process ends.
#define ZORBLIT_SDL_FUNCTIONS(X)                                                                                      \
    X(GetVersion)                                                                                                     \
    X(GetError)                                                                                                       \
    X(SetHint)                                                                                                        \
    X(SetHintWithPriority)                                                                                            \
    X(SetMainReady)                                                                                                   \
    X(InitSubSystem)                                                                                                  \
    X(GL_SetAttribute)                                                                                                \
    X(GL_CreateContext)                                                                                               \
    X(GL_MakeCurrent)                                                                                                 \
    X(GL_SetSwapInterval)                                                                                             \
    X(GL_DeleteContext)                                                                                               \
    X(GL_SwapWindow)                                                                                                  \
    X(GL_GetDrawableSize)                                                                                             \
    X(GL_GetProcAddress)                                                                                              \
    X(CreateWindow)                                                                                                   \
    X(DestroyWindow)                                                                                                  \
    X(GetWindowSize)                                                                                                  \
    X(SetWindowSize)                                                                                                  \
    X(GetWindowDisplayIndex)                                                                                          \
    X(GetDisplayDPI)                                                                                                  \
    X(GetCurrentDisplayMode)                                                                                          \
    X(GetCurrentVideoDriver)                                                                                          \
    X(IsTextInputActive)                                                                                              \
    X(StartTextInput)                                                                                                 \
    X(StopTextInput)                                                                                                  \
    X(PollEvent)                                                                                                      \
    X(WaitEventTimeout)                                                                                               \
    X(OpenAudioDevice)                                                                                                \
    X(CloseAudioDevice)                                                                                               \
    X(PauseAudioDevice)                                                                                               \
    X(QueueAudio)                                                                                                     \
    X(GetQueuedAudioSize)                                                                                             \
    X(ClearQueuedAudio)                                                                                               \
    X(GetCurrentAudioDriver)

struct SdlLibrary
{
    // The library's file, by the name the SDL2 ABI has kept since its first release.
    static constexpr const char* FILE_NAME = "libSDL2-2.0.so.0";

#define ZORBLIT_SDL_DECLARE(name) decltype(&::SDL_##name) name = nullptr;
    ZORBLIT_SDL_FUNCTIONS(ZORBLIT_SDL_DECLARE)
#undef ZORBLIT_SDL_DECLARE

    // Loads the library the first time; the functions, or null with the reason in error when
    // the library cannot be loaded, is not SDL2 or lacks one of them. A failed load is
    // reported again by every later call.
    static const SdlLibrary* Load(std::string& error);
    // The loaded functions; only after a Load that succeeded (a window or device exists).
    static const SdlLibrary& Get();
};

} // namespace Platform
