#pragma once

#include <string>

namespace Platform
{

// Whatever shows text on a scene object (the UI toolkit's Text). Components that fill texts
// find it among their object's components and only set and read the string; how it is drawn
// is the element's own business.
class TextSink
{
public:
    virtual ~TextSink() = default;

    virtual void SetText(const std::string& text) = 0;
    virtual const std::string& GetText() const = 0;
};

} // namespace Platform
