/*
 * Supplies two fixed sets of consent data, a full one with body links and revoke keys and a short
 * one with just a title and the version fields.
 */
#include "game/ConsentAssets.h"

#include "services/GDPRData.h"

namespace
{

GDPRData MakeDriverAsset()
{
    GDPRData data;
    data.revokeConsentIosKey = "GDPR.RevokeIos";
    data.revokeConsentAndroidKey = "GDPR.RevokeAndroid";
    data.titleKey = "GDPR.Title";
    data.footerKey = "GDPR.Footer";
    data.bodyLinks = {
        {"GDPR.Body", "GDPR.PrivacyLink", ConsentAssets::PRIVACY_POLICY_URL},
        {"GDPR.BodyPartners", "GDPR.PartnersLink", ConsentAssets::PARTNERS_URL},
    };
    data.version = ConsentAssets::VERSION;
    data.acceptButton = "GDPR.Accept";
    data.privacyPolicyVersion = ConsentAssets::PRIVACY_POLICY_VERSION;
    return data;
}

// Shares both version constants with the driver asset, so changing either constant changes both
// sets. Fields not set here keep GDPRData's defaults.
GDPRData MakeOneTapAsset()
{
    GDPRData data;
    data.titleKey = "GDPROneTap.Title";
    data.version = ConsentAssets::VERSION;
    data.privacyPolicyVersion = ConsentAssets::PRIVACY_POLICY_VERSION;
    return data;
}

} // namespace

const GDPRData& ConsentAssets::Driver()
{
    // Built on the first call and kept until the program exits, so callers may hold on to the
    // reference.
    static const GDPRData data = MakeDriverAsset();
    return data;
}

const GDPRData& ConsentAssets::OneTap()
{
    static const GDPRData data = MakeOneTapAsset();
    return data;
}
