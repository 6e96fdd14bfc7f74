#pragma once

#include "backend/RequestBaseBehaviour.h"

#include <string>

namespace Platform
{
class TextSink;
}

namespace Core::Localisation
{

// Fills the text element on its object with the localised text of a key. When created it takes
// the element and looks its key up; afterwards only a new key (SetText) looks up again. An
// empty key looks nothing up. The delegate is told after each lookup that filled the element.
class UITextLookup : public Grovik::RequestBaseBehaviour
{
public:
    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void OnTextLocalised() = 0;
    };

    explicit UITextLookup(std::string stringKey = {}) : m_stringKey(std::move(stringKey)) {}

    void SetText(const std::string& key);
    void SetDelegate(IDelegate* delegate) { m_delegate = delegate; }
    // Runs the language choice again (no new parse) and fills the element, when there is one
    // and the key differs from the key last looked up.
    void LookupText();

    const std::string& GetStringKey() const { return m_stringKey; }

    void OnCreate() override;

private:
    std::string m_stringKey;
    std::string m_prevStringKey;
    Platform::TextSink* m_textObject = nullptr;
    // The element's component, so a destroyed element is never written to.
    Platform::Ref<Platform::Component> m_textComponent;
    IDelegate* m_delegate = nullptr;
};

} // namespace Core::Localisation
