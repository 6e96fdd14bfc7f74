#include "platform/Assets.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No packaged assets unless a test points at them, so a test program behaves the same from
    // whatever folder it is started in.
    Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    return RUN_ALL_TESTS();
}
