/*
 * Stands in for a drawn GUI: each layout call is appended to m_calls, while Button and
 * SelectionGrid take their answers from two queues filled beforehand. Presses are matched by
 * label, selections purely by order of arrival. ClearCalls leaves both queues alone, so an unused
 * answer waits for a later call.
 */
#include "platform/HeadlessGui.h"

#include <algorithm>

namespace Platform
{

void HeadlessGui::BeginRow()
{
    m_calls.push_back({.kind = "BeginRow"});
}

void HeadlessGui::EndRow()
{
    m_calls.push_back({.kind = "EndRow"});
}

void HeadlessGui::FlexibleSpace()
{
    m_calls.push_back({.kind = "FlexibleSpace"});
}

void HeadlessGui::Space(float pixels)
{
    m_calls.push_back({.kind = "Space", .number = pixels});
}

bool HeadlessGui::Button(const std::string& label, float width)
{
    m_calls.push_back({.kind = "Button", .text = label, .number = width});
    // Searches the whole queue, not just its front, so presses for different labels may be used up
    // in any order. If "A" was queued twice, two Button calls for "A" answer true and the third
    // false.
    auto press = std::find(m_presses.begin(), m_presses.end(), label);
    if (press == m_presses.end())
    {
        return false;
    }
    m_presses.erase(press);
    return true;
}

int HeadlessGui::SelectionGrid(int selected, const std::vector<std::string>& labels, int columns, TextAlign align)
{
    m_calls.push_back(
        {.kind = "SelectionGrid", .labels = labels, .columns = columns, .selected = selected, .align = align});
    if (m_selections.empty())
    {
        return selected;
    }
    int answer = m_selections.front();
    m_selections.pop_front();
    return answer;
}

float HeadlessGui::BeginScrollView(float scrollOffset)
{
    m_calls.push_back({.kind = "BeginScrollView", .number = scrollOffset});
    // Hands back the offset it was given, so the view stays where the caller put it.
    return scrollOffset;
}

void HeadlessGui::EndScrollView()
{
    m_calls.push_back({.kind = "EndScrollView"});
}

void HeadlessGui::TextArea(const std::string& text)
{
    m_calls.push_back({.kind = "TextArea", .text = text});
}

void HeadlessGui::QueuePress(const std::string& label)
{
    m_presses.push_back(label);
}

void HeadlessGui::QueueSelection(int index)
{
    m_selections.push_back(index);
}

std::vector<HeadlessGui::Call> HeadlessGui::CallsOf(const std::string& kind) const
{
    std::vector<Call> calls;
    for (const Call& call : m_calls)
    {
        if (call.kind == kind)
        {
            calls.push_back(call);
        }
    }
    return calls;
}

} // namespace Platform
