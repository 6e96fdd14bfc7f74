#pragma once

#include <string>
#include <vector>

// The designer-made consent asset: the texts of the consent popups and the consent version
// under which the player's answer is stored and recorded.
class GDPRData
{
public:
    struct BodyLink
    {
        std::string bodyKey;
        std::string linkKey;
        std::string link;
    };

    std::string revokeConsentIosKey;
    std::string revokeConsentAndroidKey;
    std::string titleKey;
    std::string footerKey;
    std::vector<BodyLink> bodyLinks;
    // The consent id of the answer.
    std::string version;
    std::string acceptButton;
    std::string privacyPolicyVersion;
};
