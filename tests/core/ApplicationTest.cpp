/*
 * Pins down how the version text is cut or padded to a depth and how two dotted texts compare
 * number by number, using tables of cases run in loops that print the failing row's input.
 */
#include "core/Application.h"

#include <gtest/gtest.h>

using Core::Utils::Application;

namespace
{

TEST(ApplicationTest, VersionTextAndItsLeadingComponents)
{
    EXPECT_EQ(Application::GetApplicationVersion(), "1.1.5.992");
    struct Case
    {
        int depth;
        const char* expected;
    };
    // Depths below 1 act as 1, and each depth past the four real components adds one ".0", so
    // depth 6 ends in two zeros.
    for (const Case& c : {Case{-3, "1"}, Case{0, "1"}, Case{1, "1"}, Case{2, "1.1"}, Case{3, "1.1.5"},
                          Case{4, "1.1.5.992"}, Case{5, "1.1.5.992.0"}, Case{6, "1.1.5.992.0.0"}})
    {
        EXPECT_EQ(Application::GetApplicationVersion(c.depth), c.expected) << "depth " << c.depth;
    }
}

TEST(ApplicationTest, PrecedesVersionComparesTheComponentsOfTheSecondText)
{
    struct Case
    {
        const char* version;
        const char* other;
        bool precedes;
    };
    // "1.5b" and the overlong component count as 0 as a whole, with no partial or clamped number,
    // so both precede "1.1". A leading space is still accepted: "1. 2" reads as 1.2, since a 0
    // there would make it precede.
    const Case cases[] = {
        {"1.1.5", "1.2.0", true},
        {"1.2", "1.2", false},
        {"1.2.0", "1.1.5", false},
        {"1.1.5.992", "1.1.5.993", true},
        {"1.1.10", "1.1.9", false}, // numbers, not text
        {"1.1.9", "1.1.10", true},
        {"2.0.1", "2.0", false},    // only the components of the second text count
        {"1.9.9", "2", true},
        // A missing component counts as 0.
        {"1.2", "1.2.1", true},
        {"1.2", "1.2.0", false},
        {"", "0.1", true},
        // A component that is not a number counts as 0.
        {"1.beta", "1.1", true},
        {"1.1", "1.x", false},
        {"1.5b", "1.1", true},
        {"1.99999999999999999999", "1.1", true},
        {"1. 2", "1.2", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Application::PrecedesVersion(c.version, c.other), c.precedes)
            << "\"" << c.version << "\" precedes \"" << c.other << "\"";
    }
}

} // namespace
