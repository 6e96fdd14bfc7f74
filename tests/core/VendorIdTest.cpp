#include "core/VendorId.h"

#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/StringExtensions.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "platform/NativeBridge.h"
#include "platform/Preferences.h"

#include <regex>

using Core::VendorId;
using Core::Utils::SaveDataManager;
using Platform::NativeBridge;

namespace
{

class VendorIdTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        NativeBridge::ResetForTesting();
        Platform::Preferences::OpenShared(m_dir.Path());
    }
    void TearDown() override
    {
        KernelFixture::TearDown();
        NativeBridge::ResetForTesting();
        Core::Utils::Date::ResetClockForTesting();
        Platform::Preferences::CloseShared();
    }

    TempDir m_dir{"zorblit-vendor"};
};

TEST_F(VendorIdTest, TheIdIsTheHashOfTheDeviceIdentifierMadeOnceAndKept)
{
    NativeBridge::OverrideDeviceUniqueIdentifier(std::string("device-1234"));
    std::string id = VendorId::get();
    EXPECT_EQ(id, Core::Utils::StringExtensions::CalculateMD5Hash("device-1234"));
    EXPECT_EQ(SaveDataManager::GetString(VendorId::VENDOR_ID_KEY, ""), id);

    // With a stored id the device identifier is not read at all, even when it changed.
    NativeBridge::OverrideDeviceUniqueIdentifier(std::string("another"));
    int reads = NativeBridge::DeviceUniqueIdentifierReads();
    EXPECT_EQ(VendorId::get(), id);
    EXPECT_EQ(NativeBridge::DeviceUniqueIdentifierReads(), reads);
}

TEST_F(VendorIdTest, ADeviceWithoutIdentifierGetsAPrefixedRandomIdThatStaysLater)
{
    NativeBridge::OverrideDeviceUniqueIdentifier(std::string("n/a"));
    Core::Utils::Date::SetClockForTesting([] { return int64_t{1700000000000}; });
    std::string first = VendorId::get();
    EXPECT_TRUE(std::regex_match(first, std::regex("com\\.zembra\\.zorblit:[0-9A-F]{32}"))) << first;

    // A second install at the very same millisecond still gets another id: the random part is
    // not the game's seeded generator.
    SaveDataManager::DeleteKey(VendorId::VENDOR_ID_KEY);
    std::string second = VendorId::get();
    EXPECT_NE(second, first);

    // Once made, the id stays when an identifier becomes available.
    NativeBridge::OverrideDeviceUniqueIdentifier(std::string("device-1234"));
    EXPECT_EQ(VendorId::get(), second);
}

} // namespace
