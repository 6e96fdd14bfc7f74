#pragma once

#include "core/MonoSingleton.h"

#include <cstdint>
#include <string>

namespace Grovik
{

class CrossPromotionLocation;

// Fetches the cross-promotion locations and their ads from the backend and answers whether a
// location may show. Until a reply has arrived no location exists and every location answers no.
class CrossPromotionManager : public Core::MonoSingleton<CrossPromotionManager>
{
public:
    // The longest wait, in whole seconds, for a promotion video or image to get ready.
    static int64_t MaxWaitTime() { return s_maxWaitTime; }

    void RequestCrossPromotion();
    // The location of that name, or null.
    CrossPromotionLocation* GetLocationSettings(const std::string& name) const;
    bool CanShowCrossPromotionAtLocation(const std::string& name) const;

protected:
    void Init() override;

private:
    static inline int64_t s_maxWaitTime = 0;
};

} // namespace Grovik
