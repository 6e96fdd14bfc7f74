/*
 * Resets the engine first, then the application state, then the quests.
 */
#include "support/KernelFixture.h"

#include "meta/QuestSystem.h"

void KernelFixture::ResetKernel()
{
    Platform::Engine::Get().Reset();
    Platform::App::ResetForTesting();
    Quests::QuestSystem::ResetForTesting();
}
