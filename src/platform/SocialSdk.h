#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Platform
{

// The social-network SDK as the game sees it. This build has no network SDK to talk to: the
// layer initialises locally and records activations and app events so a person or a test can
// see what the game reported.
class SocialSdk
{
public:
    using InitCallback = std::function<void()>;
    // Called with true when the game is shown again, false when the SDK hides it.
    using HideCallback = std::function<void(bool isGameShown)>;

    static bool IsInitialized();
    static void Init(InitCallback onInit, HideCallback onHide);
    static void ActivateApp();
    static int ActivationCount();
    // Simulates the SDK covering the game (a login dialog) and uncovering it.
    static void SimulateHide(bool isGameShown);
    static void ResetForTesting();
};

} // namespace Platform
