#pragma once

class GDPRData;

// The game's consent assets: the start-up driver's (the classic popup and the privacy settings
// answer under its version) and the one-tap popup's own. Both carry the same consent version,
// so an answer given in either popup is the answer the manager reads.
class ConsentAssets
{
public:
    static constexpr const char* VERSION = "zorblit_consent_1";
    static constexpr const char* PRIVACY_POLICY_VERSION = "zorblit_privacy_policy_1";
    static constexpr const char* PRIVACY_POLICY_URL = "https://zorblit.example/privacy";
    static constexpr const char* PARTNERS_URL = "https://zorblit.example/partners";

    static const GDPRData& Driver();
    static const GDPRData& OneTap();
};
