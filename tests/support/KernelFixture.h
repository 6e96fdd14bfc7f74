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

    void SetUp() override
    {
        Platform::Engine::Get().Reset();
        Platform::App::ResetForTesting();
    }
    void TearDown() override
    {
        Platform::Engine::Get().Reset();
        Platform::App::ResetForTesting();
    }

    void Frames(int count, double delta = FRAME)
    {
        for (int i = 0; i < count; ++i)
        {
            Platform::Engine::Get().Step(delta);
        }
    }
};
