#include "platform/App.h"
#include "platform/Assets.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No packaged assets unless a test points at them, so a test program behaves the same from
    // whatever folder it is started in.
    Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    // Nor does it write into the user's data folder: files that managers keep there (the
    // audio settings, for one) go to a folder of its own unless a test names another.
    TempDir data("zorblit-test-data");
    Platform::App::SetDataPath(data.Path());
    return RUN_ALL_TESTS();
}
