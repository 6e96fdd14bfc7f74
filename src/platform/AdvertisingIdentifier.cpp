#include "platform/AdvertisingIdentifier.h"

#include <utility>

namespace Platform
{

namespace
{

AdvertisingIdentifier::Source& InstalledSource()
{
    static AdvertisingIdentifier::Source source;
    return source;
}

} // namespace

void AdvertisingIdentifier::Request(Answer answer)
{
    if (!answer)
    {
        return;
    }
    if (InstalledSource())
    {
        InstalledSource()(std::move(answer));
        return;
    }
    answer(std::string(), false, "no advertising identifier on this device");
}

void AdvertisingIdentifier::SetSource(Source source)
{
    InstalledSource() = std::move(source);
}

} // namespace Platform
