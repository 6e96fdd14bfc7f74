/*
 * Runs a one-line text field from selection to the end of the edit, and calls the callbacks an
 * EventTrigger holds. A click selects the object through EventSystem; OnSelect sets the focus
 * flag, OnFrame passes typed characters through Accepts while it is set, and OnDeselect clears it
 * and reports the text. Show brings the text element and the placeholder in line with the text and
 * focus, so it follows changes to either.
 */
#include "platform/ui/InputField.h"

#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Utf8.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace Platform
{

namespace
{

// Counts code points, not bytes, so a two-byte letter uses one place of the limit. Decode moves p
// on, which is what ends the loop.
size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    for (const char* p = text.data(), *end = text.data() + text.size(); p < end; ++count)
    {
        Utf8::Decode(p, end);
    }
    return count;
}

// The text without its last code point.
std::string DropLast(const std::string& text)
{
    size_t last = 0;
    for (const char* p = text.data(), *end = text.data() + text.size(); p < end;)
    {
        last = static_cast<size_t>(p - text.data());
        Utf8::Decode(p, end);
    }
    return text.substr(0, last);
}

} // namespace

bool InputField::Accepts(char32_t code, const std::string& before) const
{
    if (m_characterLimit > 0 && CodePoints(before) >= static_cast<size_t>(m_characterLimit))
    {
        return false;
    }
    if (m_contentType == ContentType::IntegerNumber)
    {
        return (code >= U'0' && code <= U'9') || (code == U'-' && before.empty());
    }
    // Control characters (a typed tab, a pasted line break) do not go into a one-line field.
    return code >= 0x20 && code != 0x7F && code != Utf8::REPLACEMENT;
}

std::string InputField::Filter(const std::string& text) const
{
    std::string result;
    for (const char* p = text.data(), *end = text.data() + text.size(); p < end;)
    {
        const char32_t code = Utf8::Decode(p, end);
        // Each character is judged against what was kept, not against the input: in an integer
        // field "a-5" gives "-5", as the dropped letter leaves the minus first.
        if (Accepts(code, result))
        {
            Utf8::Append(result, code);
        }
    }
    return result;
}

void InputField::SetText(const std::string& text)
{
    const std::string filtered = Filter(text);
    if (filtered == m_text)
    {
        return;
    }
    m_text = filtered;
    Show();
    m_onValueChanged.Invoke(m_text);
}

void InputField::SetContentType(ContentType type)
{
    m_contentType = type;
    // Running the present text through the filter again drops what the new type refuses: "12a"
    // becomes "12" for integers, and OnValueChanged runs.
    SetText(m_text);
}

void InputField::SetCharacterLimit(int limit)
{
    m_characterLimit = std::max(0, limit);
    SetText(m_text);
}

void InputField::SetTextComponent(Text* text)
{
    m_textComponent = text;
    Show();
}

void InputField::SetPlaceholder(Graphic* placeholder)
{
    m_placeholder = placeholder;
    Show();
}

void InputField::ActivateInputField()
{
    if (IsActiveAndEnabled() && IsInteractable())
    {
        EventSystem::SetSelected(Object());
    }
}

void InputField::DeactivateInputField()
{
    if (EventSystem::Selected() == Object())
    {
        EventSystem::SetSelected(nullptr);
    }
}

void InputField::OnPointerClick(PointerEventData& data)
{
    (void)data;
    ActivateInputField();
}

void InputField::OnSelect()
{
    if (!IsInteractable() || m_focused)
    {
        return;
    }
    m_focused = true;
    m_caretTime = 0.0f;
    Input::SetTextInputWanted(true);
    Show();
}

void InputField::OnDeselect()
{
    if (!m_focused)
    {
        return;
    }
    m_focused = false;
    Input::SetTextInputWanted(false);
    Show();
    m_onEndEdit.Invoke(m_text);
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    Show();
}

void InputField::OnDisable()
{
    DeactivateInputField();
    // Ends an edit still open after the selection was cleared; if it has already ended, the focus
    // check makes this do nothing, so OnEndEdit runs once.
    OnDeselect();
    Selectable::OnDisable();
}

void InputField::RemapReferences(const CloneMap& map)
{
    Selectable::RemapReferences(map);
    map.Remap(m_textComponent);
    map.Remap(m_placeholder);
}

void InputField::OnFrame()
{
    if (!m_focused)
    {
        return;
    }
    if (EventSystem::Selected() != Object() || !IsInteractable())
    {
        OnDeselect();
        return;
    }
    // Changes gather in a copy, so a frame with several characters runs OnValueChanged once, and a
    // character typed and erased in the same frame does not run it.
    std::string text = m_text;
    const std::string& typed = Input::TypedText();
    for (const char* p = typed.data(), *end = typed.data() + typed.size(); p < end;)
    {
        const char32_t code = Utf8::Decode(p, end);
        if (Accepts(code, text))
        {
            Utf8::Append(text, code);
        }
    }
    if (Input::GetKeyDown(Key::Backspace) && !text.empty())
    {
        text = DropLast(text);
    }
    if (text != m_text)
    {
        m_text = text;
        m_caretTime = 0.0f;
        m_onValueChanged.Invoke(m_text);
    }
    m_caretTime += Time::UnscaledDeltaTime();
    Show();
    // Return comes last so that characters typed in the same frame are already in the text
    // OnEndEdit gets.
    if (Input::GetKeyDown(Key::Return))
    {
        DeactivateInputField();
    }
}

void InputField::Show()
{
    if (Text* text = m_textComponent.Get())
    {
        // The caret shows for the first half of each one-second cycle: at 0.3 and 1.2 but not at
        // 0.7. A change by typing resets the time, which starts a visible half.
        const bool caret = m_focused && std::fmod(m_caretTime, 2.0f * CARET_BLINK_SECONDS) < CARET_BLINK_SECONDS;
        const std::string shown = caret ? m_text + "|" : m_text;
        if (text->GetText() != shown)
        {
            text->SetText(shown);
        }
    }
    if (Graphic* placeholder = m_placeholder.Get())
    {
        placeholder->SetEnabled(m_text.empty() && !m_focused);
    }
}

void EventTrigger::AddTrigger(EventType type, std::function<void(PointerEventData&)> callback)
{
    m_entries.push_back(Entry{type, std::move(callback)});
}

void EventTrigger::Run(EventType type, PointerEventData& data)
{
    // A copy is walked because a callback may add or clear triggers; such changes count from the
    // next event.
    const std::vector<Entry> entries = m_entries;
    for (const Entry& entry : entries)
    {
        if (entry.type == type && entry.callback)
        {
            entry.callback(data);
        }
    }
}

} // namespace Platform
