#pragma once

#include "platform/Component.h"

#include <string>

// A text label of the score displays: the text it shows. Whether it is seen follows its
// object's active flag.
class ScoreText : public Platform::Component
{
public:
    // The format with every literal "{0}" replaced by the number in decimal; nothing else in
    // it has a meaning.
    static std::string FillNumber(const std::string& format, long long number);

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    std::string m_text;
};
