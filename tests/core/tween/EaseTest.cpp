#include "core/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Core::Ease;

struct CurveCase
{
    Ease::Type type;
    Ease::EaseFunction function;
    // Values for start 2, change 4, duration 2 at t = 0.5, 1 and 1.5 (computed by hand).
    float quarter;
    float half;
    float threeQuarters;
};

const CurveCase CURVES[] = {
    {Ease::Type::CUBIC_IN, &Ease::EaseInCubic, 2.0625f, 2.5f, 3.6875f},
    {Ease::Type::CUBIC_OUT, &Ease::EaseOutCubic, 4.3125f, 5.5f, 5.9375f},
    {Ease::Type::QUINT_IN, &Ease::EaseInQuint, 2.00390625f, 2.125f, 2.94921875f},
    {Ease::Type::QUINT_OUT, &Ease::EaseOutQuint, 5.05078125f, 5.875f, 5.99609375f},
    {Ease::Type::CIRC_OUT, &Ease::EaseOutCirc, 4.6457513f, 5.4641016f, 5.8729833f},
    {Ease::Type::LINEAR, &Ease::EaseLinear, 3.0f, 4.0f, 5.0f},
};

TEST(Ease, CurvesRunFromStartToEndThroughCheckedValues)
{
    for (const CurveCase& c : CURVES)
    {
        const int type = static_cast<int>(c.type);
        Ease::EaseFunction f = Ease::GetEase(c.type);
        EXPECT_EQ(f, c.function) << type;
        EXPECT_FLOAT_EQ(f(0.0f, 2.0f, 4.0f, 2.0f), 2.0f) << type;
        EXPECT_FLOAT_EQ(f(0.5f, 2.0f, 4.0f, 2.0f), c.quarter) << type;
        EXPECT_FLOAT_EQ(f(1.0f, 2.0f, 4.0f, 2.0f), c.half) << type;
        EXPECT_FLOAT_EQ(f(1.5f, 2.0f, 4.0f, 2.0f), c.threeQuarters) << type;
        EXPECT_FLOAT_EQ(f(2.0f, 2.0f, 4.0f, 2.0f), 6.0f) << type;
        // A falling value: the change is negative.
        EXPECT_FLOAT_EQ(f(0.0f, 1.0f, -1.0f, 0.3f), 1.0f) << type;
        EXPECT_FLOAT_EQ(f(0.3f, 1.0f, -1.0f, 0.3f), 0.0f) << type;
        // Zero duration: the end value, whatever the time.
        EXPECT_FLOAT_EQ(f(0.0f, 2.0f, 4.0f, 0.0f), 6.0f) << type;
        EXPECT_FLOAT_EQ(f(7.0f, 2.0f, 4.0f, 0.0f), 6.0f) << type;
        EXPECT_FALSE(std::isnan(f(0.0f, 2.0f, 4.0f, 0.0f))) << type;
    }
}

TEST(Ease, UnknownTypesEaseLinearly)
{
    for (int value : {-1, 6, 42})
    {
        Ease::EaseFunction f = Ease::GetEase(static_cast<Ease::Type>(value));
        EXPECT_EQ(f, &Ease::EaseLinear) << value;
        EXPECT_FLOAT_EQ(f(1.0f, 2.0f, 4.0f, 2.0f), 4.0f) << value;
    }
}

} // namespace
