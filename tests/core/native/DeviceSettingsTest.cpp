/*
 * Checks the device and network settings in their plain fallback form and in the Android form that
 * asks a plug-in through NativeBridge, and then the culture lookup that validates and names
 * locales. Tests script the plug-in with responders, build a settings object and compare its
 * answers. Country codes come back through the static RecievedCountryCode event, which the fixture
 * records in m_countryCodes. The Android classes are constructed directly here, because the
 * managers choose the fallback on this build.
 */
#include "core/DeviceSettingsManager.h"
#include "core/NetworkSettingsManager.h"
#include "core/native/AndroidDeviceSettings.h"
#include "core/native/AndroidNetworkSettings.h"
#include "core/native/CultureInfo.h"
#include "core/native/NativePlugins.h"

#include "support/KernelFixture.h"

#include "platform/App.h"
#include "platform/NativeBridge.h"

#include <stdexcept>

using namespace Core;
using Core::Native::NativePlugins;
using Platform::NativeArgs;
using Platform::NativeBridge;
using Platform::NativeValue;

namespace
{

// Records the country codes raised during a test. The event is static, so the subscription is tied
// to the fixture's lifetime.
class DeviceSettingsTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        NativeBridge::ResetForTesting();
        m_countryCodes.clear();
        // The handler captures this; TearDown removes it by id, so a later country code cannot
        // reach a destroyed fixture.
        m_subscription = DeviceSettings::RecievedCountryCode.Subscribe(
            [this](const std::string& code) { m_countryCodes.push_back(code); });
    }
    void TearDown() override
    {
        DeviceSettings::RecievedCountryCode.Unsubscribe(m_subscription);
        NativeBridge::ResetForTesting();
        KernelFixture::TearDown();
    }

    // Makes the device plug-in give one fixed answer to a method, whatever the arguments. The
    // value is captured by copy, since the responder outlives this call, and setting a responder
    // again for the same method replaces the earlier one.
    static void Answer(const char* method, NativeValue value)
    {
        NativeBridge::SetResponder(NativePlugins::DEVICE_LOCATION, method,
                                   [value](const NativeArgs&) { return value; });
    }

    Events::SubscriptionId m_subscription = 0;
    std::vector<std::string> m_countryCodes;
};

TEST_F(DeviceSettingsTest, TheFallbackIsABritishEnglishDeviceWithoutStoragePermission)
{
    DeviceSettings settings;
    EXPECT_EQ(settings.GetLanguageCode(), "en_GB");
    const auto& keyboards = settings.GetKeyboards();
    ASSERT_EQ(keyboards.size(), 1u);
    EXPECT_EQ(keyboards[0].languageID, "en-GB");
    EXPECT_EQ(keyboards[0].languageDisplayName, "English");
    // The same address on a second call shows that the list is kept in the object and not rebuilt,
    // so references to it stay usable.
    EXPECT_EQ(&settings.GetKeyboards(), &keyboards);
    EXPECT_FALSE(settings.HasStoragePermission());
    EXPECT_EQ(settings.OSVersionNumberAsFloat(), 0.0f);
    EXPECT_EQ(settings.ShortOSVersionNumber(), "");
    EXPECT_EQ(settings.GetRegion(), "");
    // Neither of these two requests raises a country code: the list checked below holds just the
    // GB from the product locale request.
    settings.RequestStoragePermision("t", "b", "ok");
    settings.RequestCountryCodeFromNetwork();

    // The country arrives before the request returns.
    settings.RequestProductLocale("product");
    EXPECT_EQ(m_countryCodes, (std::vector<std::string>{"GB"}));
    // The fallback never crosses the bridge.
    EXPECT_TRUE(NativeBridge::Calls().empty());
}

TEST_F(DeviceSettingsTest, TheManagerMakesThePlatformsVariantAndTakesTheCountryMessage)
{
    DeviceSettingsManager* manager = DeviceSettingsManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->Settings(), nullptr);
    // This build is no Android device: the fallback answers.
    EXPECT_EQ(dynamic_cast<AndroidDeviceSettings*>(manager->Settings()), nullptr);
    EXPECT_EQ(manager->Settings()->GetLanguageCode(), "en_GB");

    // The native side answers a locale request with a message to the manager's object, and the
    // manager passes the text on through the same event that the settings use.
    EXPECT_EQ(NativeBridge::SendMessage(manager->Object()->Name(), DeviceSettingsManager::PRODUCT_LOCALE_FETCHED_MESSAGE,
                                        "DE"),
              Platform::NativeMessageResult::Delivered);
    EXPECT_EQ(m_countryCodes, (std::vector<std::string>{"DE"}));

    NetworkSettingsManager* network = NetworkSettingsManager::Instance();
    ASSERT_NE(network->Settings(), nullptr);
    EXPECT_EQ(dynamic_cast<AndroidNetworkSettings*>(network->Settings()), nullptr);
}

TEST_F(DeviceSettingsTest, AndroidLanguageCodesFollowTheDeviceLocale)
{
    struct Case
    {
        const char* locale;
        const char* code;
    };
    // A script wins over a region: zh-Hant-HK gives zh_Hant and sr-Latn-RS gives sr_Latn. Chinese
    // without a script gets the simplified one, so zh-CN and plain zh both give zh_Hans. Otherwise
    // language and region are joined by an underscore, and a lone language stays as it is.
    for (const Case& c : {Case{"zh-Hant-HK", "zh_Hant"}, Case{"zh-CN", "zh_Hans"}, Case{"zh", "zh_Hans"},
                          Case{"en-US", "en_US"}, Case{"en-GB", "en_GB"}, Case{"sr-Latn-RS", "sr_Latn"},
                          Case{"de", "de"}, Case{"fr", "fr"}})
    {
        Answer("GetLanguageCode", std::string(c.locale));
        // A new object for each locale, so no answer can carry over from the case before.
        AndroidDeviceSettings settings;
        EXPECT_EQ(settings.GetLanguageCode(), c.code) << c.locale;
    }
}

TEST_F(DeviceSettingsTest, AndroidKeyboardsSkipWhatCannotBeDescribedAndAreBuiltOnce)
{
    // Seven entries, of which three are dropped: an unknown culture, an empty name, and one whose
    // query throws. The remaining four keep their order, and both underscore and hyphen spellings
    // are accepted.
    const std::vector<NativeValue> locales = {std::string("en_GB"), std::string("qq_ZZ"), std::string(""),
                                              std::string("de"),    std::string("boom"),  std::string("zh_Hant_HK"),
                                              std::string("pt-BR")};
    Answer("GetNumKeyboards", static_cast<int>(locales.size()));
    NativeBridge::SetResponder(NativePlugins::DEVICE_LOCATION, "GetKeyboardLanguage",
                               [locales](const NativeArgs& args) -> NativeValue {
                                   // The plug-in is asked for one keyboard at a time by a
                                   // zero-based index. A wrong argument type or an index out of
                                   // range throws here too, and that keyboard would then be
                                   // missing from the list.
                                   size_t index = static_cast<size_t>(std::get<int>(args.at(0)));
                                   if (std::get<std::string>(locales.at(index)) == "boom")
                                   {
                                       throw std::runtime_error("native exception");
                                   }
                                   return locales.at(index);
                               });
    AndroidDeviceSettings settings;
    const auto& keyboards = settings.GetKeyboards();
    // The failing entry at index 4 does not end the loop, as the two entries after it are still
    // present.
    ASSERT_EQ(keyboards.size(), 4u);
    EXPECT_EQ(keyboards[0].languageID, "en-GB");
    EXPECT_EQ(keyboards[0].languageDisplayName, "English");
    EXPECT_EQ(keyboards[1].languageID, "de");
    EXPECT_EQ(keyboards[1].languageDisplayName, "Deutsch");
    EXPECT_EQ(keyboards[2].languageID, "zh-Hant-HK");
    // The name is in the keyboard's own language and leaves out the region: zh-Hant-HK is shown as
    // traditional Chinese, without Hong Kong.
    EXPECT_EQ(keyboards[2].languageDisplayName, "\u4e2d\u6587\uff08\u7e41\u9ad4\uff09");
    EXPECT_EQ(keyboards[3].languageID, "pt-BR");
    EXPECT_EQ(keyboards[3].languageDisplayName, "portugu\u00eas");

    int calls = static_cast<int>(NativeBridge::Calls().size());
    EXPECT_EQ(&settings.GetKeyboards(), &keyboards);
    // An unchanged call count shows that the second request was answered from the stored list
    // without asking the plug-in.
    EXPECT_EQ(static_cast<int>(NativeBridge::Calls().size()), calls);

    Answer("GetNumKeyboards", -2);
    // A new object is needed because the first one has already built its list. A negative count is
    // treated like zero keyboards.
    AndroidDeviceSettings none;
    EXPECT_TRUE(none.GetKeyboards().empty());
}

TEST_F(DeviceSettingsTest, AndroidCountryPermissionAndFailuresGoThroughThePlugin)
{
    Answer("GetCountry", std::string("FR"));
    Answer("CheckWriteExternalPermission", true);
    AndroidDeviceSettings settings;
    EXPECT_EQ(settings.GetRegion(), "FR");
    EXPECT_TRUE(settings.HasStoragePermission());
    // The product name has no influence on the result; the country comes from the plug-in's
    // GetCountry.
    settings.RequestProductLocale("ignored");
    EXPECT_EQ(m_countryCodes, (std::vector<std::string>{"FR"}));

    settings.RequestStoragePermision("Title", "Body", "Okay");
    const Platform::NativeCall& request = NativeBridge::Calls().back();
    EXPECT_EQ(request.method, "RequestWriteExternalStoragePermission");
    // The three texts are passed on unchanged and in the order title, body, button.
    EXPECT_EQ(request.args, (NativeArgs{std::string("Title"), std::string("Body"), std::string("Okay")}));

    // Without an answer from the plug-in the request raises nothing and the error reaches the caller.
    NativeBridge::SetResponder(NativePlugins::DEVICE_LOCATION, "GetCountry",
                               [](const NativeArgs&) -> NativeValue { throw std::runtime_error("no"); });
    EXPECT_THROW(settings.RequestProductLocale("x"), Platform::NativeCallError);
    // The count stays at the one FR from before, so the failed request raised no event, not even
    // with an empty code.
    EXPECT_EQ(m_countryCodes.size(), 1u);
}

TEST_F(DeviceSettingsTest, AndroidOffDeviceAnswersMatchTheFallbackFacts)
{
    // No responder is set, so these are the bridge's built-in answers. The region is where the two
    // differ: it is GB here, while the plain DeviceSettings returns an empty one.
    AndroidDeviceSettings settings;
    EXPECT_EQ(settings.GetLanguageCode(), "en_GB");
    EXPECT_EQ(settings.GetRegion(), "GB");
    EXPECT_FALSE(settings.HasStoragePermission());
    ASSERT_EQ(settings.GetKeyboards().size(), 1u);
    EXPECT_EQ(settings.GetKeyboards()[0].languageID, "en-GB");
    EXPECT_EQ(settings.GetKeyboards()[0].languageDisplayName, "English");
}

TEST_F(DeviceSettingsTest, AirplaneModeIsTheOfflineStateOrThePluginsWord)
{
    using Platform::App;
    using Platform::NetworkReachability;
    struct Case
    {
        NetworkReachability reachability;
        // The plug-in answers with text, not with a bool.
        const char* plugin;
        bool base;
        bool android;
    };
    // The base class looks at reachability alone. The Android class is true if the base is, or if
    // the plug-in says exactly "true": in the first case being offline outweighs "false", in the
    // third the plug-in decides despite a local network, and in the last "TRUE" does not count
    // because the comparison is case-sensitive.
    for (const Case& c : {Case{NetworkReachability::NotReachable, "false", true, true},
                          Case{NetworkReachability::ReachableViaCarrierDataNetwork, "false", false, false},
                          Case{NetworkReachability::ReachableViaLocalAreaNetwork, "true", false, true},
                          Case{NetworkReachability::ReachableViaLocalAreaNetwork, "TRUE", false, false}})
    {
        App::OverrideReachability(c.reachability);
        NativeBridge::SetResponder(NativePlugins::NETWORK_SETTINGS, "isAirplaneModeOn",
                                   [answer = std::string(c.plugin)](const NativeArgs& args) -> NativeValue {
                                       // The plug-in is handed the application context.
                                       EXPECT_TRUE(std::holds_alternative<Platform::NativeObject>(args.at(0)));
                                       return answer;
                                   });
        NetworkSettings base;
        AndroidNetworkSettings android;
        EXPECT_EQ(base.IsAirplaneMode(), c.base) << c.plugin;
        EXPECT_EQ(android.IsAirplaneMode(), c.android) << c.plugin;
    }
}

// Uses plain TEST without the fixture, as the lookup needs neither kernel nor bridge.
TEST(CultureInfoTest, NamesAreCheckedAndDescribedInTheirOwnLanguage)
{
    using Core::Native::CultureInfo;
    struct Case
    {
        const char* name;
        const char* canonical; // nullptr: no such culture
        // True when the culture has no region; a script alone does not change that, so zh-Hans is
        // neutral. Not looked at when canonical is null.
        bool neutral;
    };
    // Lookup ignores case and returns the usual spelling, so EN-gb becomes en-GB. A region may be
    // numeric, as in es-419. Rejected are an unknown language or script, a three-letter region, an
    // extra part after the region, an empty name and an empty part between hyphens.
    for (const Case& c : {Case{"en", "en", true}, Case{"EN-gb", "en-GB", false}, Case{"zh-hant-hk", "zh-Hant-HK", false},
                          Case{"zh-Hans", "zh-Hans", true}, Case{"es-419", "es-419", false}, Case{"qq", nullptr, false},
                          Case{"en-GBR", nullptr, false}, Case{"en-GB-x", nullptr, false}, Case{"", nullptr, false},
                          Case{"en--GB", nullptr, false}, Case{"zh-Xxxx", nullptr, false}})
    {
        auto culture = CultureInfo::Find(c.name);
        if (c.canonical == nullptr)
        {
            EXPECT_FALSE(culture.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(culture.has_value()) << c.name;
        EXPECT_EQ(culture->Name(), c.canonical);
        EXPECT_EQ(culture->IsNeutral(), c.neutral) << c.name;
    }
    // The parent drops the last part: zh-Hant-HK leads to zh-Hant. A bare language is its own
    // parent, so a loop that climbs parents must stop when the name no longer changes.
    EXPECT_EQ(CultureInfo::Find("en-GB")->Parent().Name(), "en");
    EXPECT_EQ(CultureInfo::Find("zh-Hant-HK")->Parent().Name(), "zh-Hant");
    EXPECT_EQ(CultureInfo::Find("de")->Parent().Name(), "de");
    // For this culture the name is the language's own name with the region code in brackets.
    EXPECT_EQ(CultureInfo::Find("de-AT")->NativeName(), "Deutsch (AT)");
}

} // namespace
