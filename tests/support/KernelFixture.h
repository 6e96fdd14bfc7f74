#pragma once

#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

// Starts every test from an empty scene, a zeroed clock and default application state.
class KernelFixture : public ::testing::Test
{
protected:
    static constexpr double FRAME = 1.0 / 60.0;

    void SetUp() override { ResetKernel(); }
    void TearDown() override { ResetKernel(); }

    void Frames(int count, double delta = FRAME)
    {
        for (int i = 0; i < count; ++i)
        {
            Platform::Engine::Get().Step(delta);
        }
    }

private:
    // The engine, the application state and what lives for the process rather than for the
    // engine (the quest system: a later test's start-up would otherwise keep the quests, and
    // their counts, that an earlier test built, and build none of its own).
    static void ResetKernel();
};
