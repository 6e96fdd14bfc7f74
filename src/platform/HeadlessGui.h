#pragma once

#include "platform/ImmediateGui.h"

#include <deque>
#include <string>
#include <vector>

namespace Platform
{

// An immediate-mode GUI that draws nothing: it records every call of a pass and answers
// presses and selections queued beforehand (headless runs and tests).
class HeadlessGui : public ImmediateGui
{
public:
    struct Call
    {
        std::string kind; // "BeginRow", "EndRow", "FlexibleSpace", "Space", "Button", "SelectionGrid",
                          // "BeginScrollView", "EndScrollView", "TextArea"
        std::string text{}; // the button's label or the text area's text
        float number = 0.0f; // space and button width
        std::vector<std::string> labels{}; // the grid's labels
        int columns = 0;
        int selected = -1; // the grid's selection as passed in
        TextAlign align = TextAlign::MiddleLeft;
    };

    void BeginRow() override;
    void EndRow() override;
    void FlexibleSpace() override;
    void Space(float pixels) override;
    bool Button(const std::string& label, float width) override;
    int SelectionGrid(int selected, const std::vector<std::string>& labels, int columns, TextAlign align) override;
    float BeginScrollView(float scrollOffset) override;
    void EndScrollView() override;
    void TextArea(const std::string& text) override;

    // The next Button with this label answers true (once per queued press).
    void QueuePress(const std::string& label);
    // The next SelectionGrid answers this index.
    void QueueSelection(int index);

    const std::vector<Call>& Calls() const { return m_calls; }
    // The calls of one kind, in order.
    std::vector<Call> CallsOf(const std::string& kind) const;
    void ClearCalls() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
    std::deque<std::string> m_presses;
    std::deque<int> m_selections;
};

} // namespace Platform
