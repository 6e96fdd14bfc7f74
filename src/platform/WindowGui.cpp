/*
 * Draws a GUI over the game with Dear ImGui, inside one borderless window that fills the screen.
 * Pointer and KeyEvent gather input between passes; BeginPass hands it to ImGui, the control
 * methods lay out and answer at once, and EndPass draws the result. A stack of containers, the
 * base one plus one for each open scroll view, holds the state of the current row. Flexible
 * widths, scroll offsets and covered rectangles carry over to the next pass, the first two matched
 * by call order, so callers should issue them in a steady order.
 */
#include "platform/WindowGui.h"

#include "platform/Assets.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Platform
{

namespace
{

// The pass's area: the whole screen, drawn over the frame without a background of its own.
constexpr ImGuiWindowFlags AREA_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground
                                        | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings
                                        | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing
                                        | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;

// ImGui hides what follows "##" in a label, and an empty label needs an id of its own.
const char* LabelText(const std::string& label)
{
    return label.empty() ? "##" : label.c_str();
}

} // namespace

std::unique_ptr<WindowGui> WindowGui::Create(const WindowGuiDef& def, std::string& error)
{
    std::optional<std::string> bytes = Assets::ReadText(def.fontPath);
    if (!bytes)
    {
        error = "the font " + def.fontPath + " is not in the packaged assets";
        return nullptr;
    }
    // ImGui stops the program on a file that is no font: the UI's font reader checks it first.
    if (!Font::FromBytes(*bytes, def.fontPath)->HasFace())
    {
        error = def.fontPath + " is no font";
        return nullptr;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(def.fontPixels >= 6.0f && def.fontPixels <= 128.0f))
    {
        error = "the GUI's font size must lie between 6 and 128 pixels";
        return nullptr;
    }

    std::unique_ptr<WindowGui> gui(new WindowGui());
    // The atlas will point into these bytes, so they move into the object that owns the context
    // before the font is added.
    gui->m_fontBytes = std::move(*bytes);
    IMGUI_CHECKVERSION();
    gui->m_context = ImGui::CreateContext();
    // CreateContext leaves an already current context in place, so this one is selected
    // explicitly.
    ImGui::SetCurrentContext(gui->m_context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing is written beside the program.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "zorblit_window";
    // ImGui looks up its own keys through this map; the Key values used here are the same indices
    // that BeginPass fills in KeysDown.
    io.KeyMap[ImGuiKey_Escape] = static_cast<int>(Key::Escape);
    io.KeyMap[ImGuiKey_Space] = static_cast<int>(Key::Space);
    io.KeyMap[ImGuiKey_Enter] = static_cast<int>(Key::Return);
    io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(Key::Backspace);
    ImGui::StyleColorsDark();
    // Scroll views are as dark as windows and opaque, so the log reads over any picture of the game.
    ImVec4 dark = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    dark.w = 1.0f;
    ImGui::GetStyle().Colors[ImGuiCol_ChildBg] = dark;

    ImFontConfig config;
    // Stops ImGui from freeing the font bytes, which belong to m_fontBytes.
    config.FontDataOwnedByAtlas = false;
    if (io.Fonts->AddFontFromMemoryTTF(gui->m_fontBytes.data(), static_cast<int>(gui->m_fontBytes.size()), def.fontPixels,
                                       &config, io.Fonts->GetGlyphRangesDefault())
            == nullptr
        || !io.Fonts->Build())
    {
        error = "the font " + def.fontPath + " cannot be laid into the GUI's atlas";
        return nullptr;
    }
    // Needs the window's OpenGL context to be current on this thread.
    if (!ImGui_ImplOpenGL3_Init("#version 330 core"))
    {
        error = "the GUI cannot draw with this OpenGL context";
        return nullptr;
    }
    // Tells the destructor that there is a renderer to shut down; the earlier failure returns
    // leave it false.
    gui->m_rendererReady = true;
    return gui;
}

WindowGui::~WindowGui()
{
    if (m_context == nullptr)
    {
        return;
    }
    ImGui::SetCurrentContext(m_context);
    // A pass still open is ended without being drawn.
    if (m_inPass)
    {
        ImGui::EndFrame();
    }
    // The renderer backend keeps its state in the ImGui context, so it is shut down before that
    // context is destroyed.
    if (m_rendererReady)
    {
        ImGui_ImplOpenGL3_Shutdown();
    }
    ImGui::DestroyContext(m_context);
}

void WindowGui::Pointer(const PointerEvent& event)
{
    m_mouseSeen = true;
    m_mouseX = event.x;
    m_mouseY = event.y;
    switch (event.phase)
    {
    case PointerPhase::Down:
        m_held = true;
        // A press and its release within one frame still make a click: the button is reported
        // held in the next pass and released in the one after.
        m_pressedSincePass = true;
        break;
    case PointerPhase::Up:
        m_held = false;
        break;
    case PointerPhase::Scroll:
        // Added up, because several wheel events can arrive before the next pass takes them.
        m_wheelX += event.scrollX;
        m_wheelY += event.scrollY;
        break;
    case PointerPhase::Move:
    case PointerPhase::Hover:
        break;
    }
}

void WindowGui::KeyEvent(Key key, bool down)
{
    const int index = static_cast<int>(key);
    if (index >= 0 && index < static_cast<int>(Key::Count))
    {
        m_keys[index] = down;
    }
}

bool WindowGui::Covers(float x, float y) const
{
    // Pointer positions count from the bottom and ImGui rectangles from the top: at a height of
    // 720, y = 700 becomes 20. The height and rectangles are those of the last finished pass, so
    // an open pass does not affect the answer.
    const float top = static_cast<float>(m_lastHeight) - y;
    return std::any_of(m_lastRects.begin(), m_lastRects.end(),
                       [&](const Rect& r) { return x >= r.minX && x < r.maxX && top >= r.minY && top < r.maxY; });
}

void WindowGui::BeginPass(float seconds, int width, int height)
{
    // A pass left open is finished and drawn first, since ImGui allows one frame at a time.
    if (m_inPass)
    {
        EndPass();
    }
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // The game's clock may stand still (a paused game); the GUI's never does.
    io.DeltaTime = seconds > 0.0f && std::isfinite(seconds) ? seconds : 1.0f / 60.0f;
    // Before the first pointer event the mouse is put at -FLT_MAX, ImGui's mark for no mouse, so
    // nothing is highlighted. After that y is flipped to count from the top.
    io.MousePos = m_mouseSeen ? ImVec2(m_mouseX, static_cast<float>(height) - m_mouseY) : ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseDown[0] = m_held || m_pressedSincePass;
    m_pressedSincePass = false;
    io.MouseWheel = m_wheelY;
    io.MouseWheelH = m_wheelX;
    // The turns are used up by this pass; left in place, they would scroll again in the next one.
    m_wheelX = 0.0f;
    m_wheelY = 0.0f;
    for (int i = 0; i < static_cast<int>(Key::Count); ++i)
    {
        io.KeysDown[i] = m_keys[i];
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Pushed before Begin so the area starts at the screen's very edge, and popped right after it
    // so scroll views inside keep the normal style.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##zorblit_gui", nullptr, AREA_FLAGS);
    ImGui::PopStyleVar(2);

    m_inPass = true;
    m_height = height;
    // The counters restart so that the n-th flexible space or scroll view of this pass finds the
    // state of the n-th one of the last.
    m_nextId = 0;
    m_flexCount = 0;
    m_scrollCount = 0;
    m_rects.clear();
    // The base container stays for the whole pass, so m_containers.back() is valid whenever
    // m_inPass is true.
    m_containers.assign(1, Container{});
}

void WindowGui::EndPass()
{
    if (!m_inPass)
    {
        return;
    }
    // Closes whatever the caller left open, so that Begin and End match before rendering.
    DrawerDone();
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    m_inPass = false;
    // Covers now answers from this pass. The old list lands in m_rects, which the next BeginPass
    // clears.
    m_lastRects.swap(m_rects);
    m_lastHeight = m_height;
}

void WindowGui::DrawerDone()
{
    if (!m_inPass)
    {
        return;
    }
    // Size 1 means only the base container is left; its row is closed afterwards.
    while (m_containers.size() > 1)
    {
        EndScrollView();
    }
    CloseRow();
}

// Called before an item to put it beside its neighbour in a row. Outside a row, ImGui starts a new
// line by itself.
void WindowGui::Place(bool space)
{
    Container& container = m_containers.back();
    if (container.rowDepth == 0)
    {
        return;
    }
    if (container.rowHasItem)
    {
        // Spaces stand flush against their neighbours; controls keep the style's gap.
        ImGui::SameLine(0.0f, space || container.lastWasSpace ? 0.0f : -1.0f);
    }
    container.rowHasItem = true;
    container.lastWasSpace = space;
}

void WindowGui::Placed(bool control)
{
    // These read ImGui's last item, so Placed must directly follow the item it records. Only
    // controls add a rectangle for Covers.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    if (control)
    {
        m_rects.push_back(Rect{min.x, min.y, max.x, max.y});
    }
    Container& container = m_containers.back();
    if (container.rowDepth > 0)
    {
        container.rowEndX = std::max(container.rowEndX, max.x);
    }
}

void WindowGui::CloseRow()
{
    Container& container = m_containers.back();
    if (!container.rowFlexes.empty())
    {
        // What the row left over this pass is shared out among its flexible spaces for the next.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        // If the row ends at 500 of 800 with two spaces, each grows by 150 and the next pass fills
        // the width. Should the width then shrink to 700, the share is -50 and each falls to 100;
        // widths stop at 0.
        const float share = (right - container.rowEndX) / static_cast<float>(container.rowFlexes.size());
        for (size_t index : container.rowFlexes)
        {
            m_flexWidths[index] = std::max(0.0f, m_flexWidths[index] + share);
        }
    }
    container.rowDepth = 0;
    container.rowHasItem = false;
    container.lastWasSpace = false;
    container.rowEndX = 0.0f;
    container.rowFlexes.clear();
}

void WindowGui::BeginRow()
{
    if (m_inPass)
    {
        // Nested rows are only counted; their items join the outermost row, which closes with the
        // last EndRow.
        ++m_containers.back().rowDepth;
    }
}

void WindowGui::EndRow()
{
    if (!m_inPass || m_containers.back().rowDepth == 0)
    {
        return;
    }
    if (m_containers.back().rowDepth == 1)
    {
        CloseRow();
    }
    else
    {
        --m_containers.back().rowDepth;
    }
}

void WindowGui::FlexibleSpace()
{
    if (!m_inPass || m_containers.back().rowDepth == 0)
    {
        return;
    }
    const size_t index = m_flexCount++;
    if (index >= m_flexWidths.size())
    {
        // A new space starts with no width and gets its share when the row closes, so it takes
        // effect one pass later.
        m_flexWidths.resize(index + 1, 0.0f);
    }
    Place(true);
    ImGui::Dummy(ImVec2(m_flexWidths[index], 0.0f));
    Placed(false);
    m_containers.back().rowFlexes.push_back(index);
}

void WindowGui::Space(float pixels)
{
    if (!m_inPass)
    {
        return;
    }
    // Negative, infinite and NaN sizes become 0.
    const float size = std::isfinite(pixels) ? std::max(0.0f, pixels) : 0.0f;
    const bool inRow = m_containers.back().rowDepth > 0;
    Place(true);
    // The space runs sideways within a row and downwards outside one.
    ImGui::Dummy(inRow ? ImVec2(size, 0.0f) : ImVec2(0.0f, size));
    Placed(false);
}

bool WindowGui::Button(const std::string& label, float width)
{
    if (!m_inPass)
    {
        return false;
    }
    Place(false);
    // The pushed id keeps buttons with equal or empty labels apart.
    ImGui::PushID(static_cast<int>(NextId()));
    // A width of 0, which also replaces unusable values, lets ImGui fit the button to its label.
    const float size = std::isfinite(width) ? std::max(0.0f, width) : 0.0f;
    const bool pressed = ImGui::Button(LabelText(label), ImVec2(size, 0.0f));
    ImGui::PopID();
    Placed(true);
    return pressed;
}

int WindowGui::SelectionGrid(int selected, const std::vector<std::string>& labels, int columns, TextAlign align)
{
    if (!m_inPass || labels.empty())
    {
        return selected;
    }
    Place(false);
    ImGui::PushID(static_cast<int>(NextId()));
    // The group makes the whole grid one item, so it can stand in a row and Placed records it as a
    // single rectangle.
    ImGui::BeginGroup();
    const int cells = std::max(1, columns);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // With 400 pixels available, a gap of 8 and 3 columns, each cell is (400 - 16) / 3 = 128 wide.
    const float width = std::max(1.0f, (ImGui::GetContentRegionAvail().x - gap * static_cast<float>(cells - 1)) / static_cast<float>(cells));
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign,
                        align == TextAlign::MiddleLeft ? ImVec2(0.0f, 0.5f) : ImVec2(0.5f, 0.5f));
    int answer = selected;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        // With 3 columns, entries 0, 3 and 6 start a new line.
        if (i % static_cast<size_t>(cells) != 0)
        {
            ImGui::SameLine();
        }
        // Compared with the caller's selection, not with answer, so a click changes the highlight
        // only once the caller passes the new value back. A selection outside the list marks
        // nothing.
        const bool marked = static_cast<int>(i) == selected;
        if (marked)
        {
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        }
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Button(LabelText(labels[i]), ImVec2(width, 0.0f)))
        {
            answer = static_cast<int>(i);
        }
        ImGui::PopID();
        if (marked)
        {
            ImGui::PopStyleColor();
        }
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    ImGui::PopID();
    Placed(true);
    return answer;
}

float WindowGui::BeginScrollView(float scrollOffset)
{
    if (!m_inPass)
    {
        return scrollOffset;
    }
    Place(false);
    const size_t index = m_scrollCount++;
    if (index >= m_scrollAnswers.size())
    {
        m_scrollAnswers.resize(index + 1, 0.0f);
    }
    const std::string name = "##scroll" + std::to_string(index);
    // The child takes all the space left in its parent. Its name comes from the call order, so
    // ImGui finds its scroll state again in the next pass.
    ImGui::BeginChild(ImGui::GetID(name.c_str()), ImVec2(0.0f, 0.0f), true);
    const ImVec2 position = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // The view's whole area counts as covered, including parts without controls.
    m_rects.push_back(Rect{position.x, position.y, position.x + size.x, position.y + size.y});
    float answer = ImGui::GetScrollY();
    // An offset other than the one answered last is the caller's: the view moves there.
    const float wanted = std::isfinite(scrollOffset) ? std::max(0.0f, scrollOffset) : 0.0f;
    // If 40 was answered last and the user scrolls to 60, the caller's 40 still matches and 60 is
    // answered. If the caller then passes 0 instead of 60, the view jumps to 0.
    if (wanted != m_scrollAnswers[index])
    {
        ImGui::SetScrollY(wanted);
        answer = wanted;
    }
    m_scrollAnswers[index] = answer;
    // Rows inside the view get their own state, so an outer row can go on after EndScrollView.
    m_containers.emplace_back();
    return answer;
}

void WindowGui::EndScrollView()
{
    // The base container is not a scroll view and must not be popped here.
    if (!m_inPass || m_containers.size() < 2)
    {
        return;
    }
    // The row is closed while the child is still the current window, because CloseRow measures
    // that window's width. The pop then lets Placed count the view as an item of the outer
    // container.
    CloseRow();
    m_containers.pop_back();
    ImGui::EndChild();
    // No rectangle is added, as BeginScrollView has already recorded one.
    Placed(false);
}

void WindowGui::TextArea(const std::string& text)
{
    if (!m_inPass)
    {
        return;
    }
    Place(false);
    // Measured before the text is laid out, since the text moves ImGui's cursor on.
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The text goes on the upper layer, its box, known once the text is laid out, below it.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    // A wrap position of 0 breaks lines at the right edge of the window's content.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    list->ChannelsSetCurrent(0);
    const ImVec2 min = ImGui::GetItemRectMin();
    // The box spans the available width even when the text is short, and its height follows the
    // wrapped text.
    const ImVec2 max(std::max(ImGui::GetItemRectMax().x, min.x + width), ImGui::GetItemRectMax().y);
    list->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg));
    list->ChannelsMerge();
    Placed(false);
    // Added by hand instead of through Placed, because the box can be wider than the text item.
    m_rects.push_back(Rect{min.x, min.y, max.x, max.y});
}

} // namespace Platform
