#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Selectable.h"

#include <string>

namespace Platform
{

class Text;

// A field the player types into. A press on it selects it (the window then sends typed text);
// typed characters go in at the end, Backspace takes the last one off, Return or a press
// elsewhere ends the edit, which runs OnEndEdit with the text. The text element shows the
// text (with a caret while editing); the placeholder shows while it is empty and not edited.
//
// Integer fields take digits and a leading minus sign only. CharacterLimit (in characters,
// 0 for none) caps typing; text set in code is filtered the same way.
class InputField : public Selectable, public PointerClickHandler, public SelectHandler, public DeselectHandler
{
public:
    enum class ContentType
    {
        Standard,
        IntegerNumber,
    };

    static constexpr float CARET_BLINK_SECONDS = 0.5f;

    const std::string& GetText() const { return m_text; }
    // Replaces the text (filtered by the content type and the limit); runs OnValueChanged.
    void SetText(const std::string& text);
    ContentType GetContentType() const { return m_contentType; }
    void SetContentType(ContentType type);
    int CharacterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit);

    Text* TextComponent() const { return m_textComponent.Get(); }
    void SetTextComponent(Text* text);
    Graphic* Placeholder() const { return m_placeholder.Get(); }
    void SetPlaceholder(Graphic* placeholder);

    bool IsFocused() const { return m_focused; }
    // Selects the field for typing, as a press on it does.
    void ActivateInputField();
    // Ends the edit, as Return does.
    void DeactivateInputField();

    UIEvent<const std::string&>& OnValueChanged() { return m_onValueChanged; }
    UIEvent<const std::string&>& OnEndEdit() { return m_onEndEdit; }

    void OnPointerClick(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
    void RemapReferences(const CloneMap& map) override;

private:
    // Whether the character may go in after the current text.
    bool Accepts(char32_t code, const std::string& before) const;
    std::string Filter(const std::string& text) const;
    void Show();

    std::string m_text;
    ContentType m_contentType = ContentType::Standard;
    int m_characterLimit = 0;
    Ref<Text> m_textComponent;
    Ref<Graphic> m_placeholder;
    bool m_focused = false;
    float m_caretTime = 0.0f;
    UIEvent<const std::string&> m_onValueChanged;
    UIEvent<const std::string&> m_onEndEdit;
};

// Runs callbacks for pointer events on its object: the entries it holds, in order, for the
// event types they name. Presses, lifts, clicks, enters and exits reach it like any handler.
class EventTrigger : public UIBehaviour,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public PointerEnterHandler,
                     public PointerExitHandler
{
public:
    enum class EventType
    {
        PointerEnter,
        PointerExit,
        PointerDown,
        PointerUp,
        PointerClick,
    };

    struct Entry
    {
        EventType type;
        std::function<void(PointerEventData&)> callback;
    };

    void AddTrigger(EventType type, std::function<void(PointerEventData&)> callback);
    const std::vector<Entry>& Triggers() const { return m_entries; }
    void ClearTriggers() { m_entries.clear(); }

    void OnPointerDown(PointerEventData& data) override { Run(EventType::PointerDown, data); }
    void OnPointerUp(PointerEventData& data) override { Run(EventType::PointerUp, data); }
    void OnPointerClick(PointerEventData& data) override { Run(EventType::PointerClick, data); }
    void OnPointerEnter(PointerEventData& data) override { Run(EventType::PointerEnter, data); }
    void OnPointerExit(PointerEventData& data) override { Run(EventType::PointerExit, data); }

    // Callbacks belong to whoever added them: a clone starts without them.
    std::shared_ptr<Component> Clone() const override { return std::make_shared<EventTrigger>(); }

private:
    void Run(EventType type, PointerEventData& data);

    std::vector<Entry> m_entries;
};

} // namespace Platform
