/*
 * Builds and runs a debug menu: a round toggle shows or hides a panel in which one page at a time
 * is visible, with buttons to step through the pages. BuildMenu creates the objects and hands them
 * to the component through SetParts; OnStart then either destroys the menu, when the keep-alive
 * flag is off, or fills the page holder from the page template, which has to be registered by
 * then. The toggle's colour and text follow the running game settings once their update event has
 * arrived.
 */
#include "ui/ZembraDebugMenu.h"

#include "ads/AdsDebugPage.h"
#include "backend/GrovikEvents.h"
#include "game/GameSettingsManager.h"
#include "game/settings/GameSettings.h"
#include "meta/XPDebugPage.h"
#include "ui/DebugMenuDebugPage.h"
#include "ui/GrovikDebugPage.h"
#include "ui/UIShapes.h"
#include "ui/ZembraDebugButton.h"
#include "ui/ZembraDebugInputField.h"
#include "ui/ZembraDebugPage.h"
#include "ui/ZembraDebugText.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <utility>

namespace
{

// Shared by all menus and off at first; OnStart reads it, so it has to be set before a menu
// starts.
bool g_keepAlive = false;

// Over the game and its popups, under a full-screen ad.
constexpr int SORTING_ORDER = 30000;
constexpr float TOGGLE_SIZE = 84.0f;
constexpr glm::vec2 PANEL_SIZE{690.0f, 960.0f};
// Below the level HUD at the top of the screen; the panel stands clear of it, so the toggle
// stays reachable while the panel is open.
constexpr float TOGGLE_TOP = 150.0f;
// The panel's top edge lies 960 / 2 - 70 = 410 units above the centre and the toggle ends 150 + 84
// = 234 units below the top, so they stay apart on a canvas taller than 2 * (410 + 234) = 1288
// units.
constexpr float PANEL_Y = -70.0f;
constexpr float NAV_HEIGHT = 84.0f;
constexpr float MARGIN = 24.0f;
// Two cells and the grid's gap of 16 take 636 units of the 642 that the panel's 690 leave between
// the margins, so a cell can grow by 3 units at most.
constexpr glm::vec2 CELL_SIZE{310.0f, 84.0f};
constexpr glm::vec4 PANEL_COLOUR{0.60f, 0.62f, 0.68f, 0.96f};
constexpr glm::vec4 BLACK{0.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 RED{1.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 GREEN{0.0f, 1.0f, 0.0f, 1.0f};

// Makes a strip as wide as the parent minus a margin on either side, placed by its distance from
// the parent's top edge. The offsets count downwards as negative: top 24 and height 56 give edges
// at -24 and -80.
Platform::RectTransform* TopStrip(const std::string& name, Platform::SceneObject* parent, float top, float height)
{
    Platform::RectTransform* rect = Platform::RectTransform::Create(name, parent);
    rect->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    rect->SetOffsetMin({MARGIN, -top - height});
    rect->SetOffsetMax({-MARGIN, -top});
    return rect;
}

// The page: its title, the frame-rate line, and the grid (in a scroll view) holding one button,
// one text line and one input field to copy.
void BuildPageTemplate(Platform::SceneObject& root)
{
    Platform::RectTransform::Ensure(root).Stretch();
    auto* title = TopStrip(ZembraDebugPage::TITLE_NAME, &root, MARGIN, 56.0f)->Object()->AddComponent<Platform::Text>("");
    title->SetFontSize(44);
    title->SetColor(BLACK);
    title->SetAlignment(Platform::TextAnchor::MiddleCenter);
    title->SetRaycastTarget(false);
    auto* fps = TopStrip(ZembraDebugPage::FPSObject, &root, MARGIN + 60.0f, 34.0f)->Object()->AddComponent<Platform::Text>("");
    fps->SetFontSize(24);
    fps->SetColor(BLACK);
    fps->SetAlignment(Platform::TextAnchor::MiddleCenter);
    fps->SetRaycastTarget(false);

    Platform::RectTransform* view = Platform::RectTransform::Create("ScrollView", &root);
    view->Stretch();
    view->SetOffsetMin({MARGIN, 0.0f});
    // The view starts 24 + 110 = 134 units down, clear of the frame-rate line, which ends at 24 +
    // 60 + 34 = 118.
    view->SetOffsetMax({-MARGIN, -(MARGIN + 110.0f)});
    // Fully transparent: it draws nothing visible but gives the view a surface that touches
    // between the cells can hit.
    view->Object()->AddComponent<Platform::Image>(glm::vec4(0.0f));
    auto* scroll = view->Object()->AddComponent<Platform::ScrollView>();
    scroll->SetHorizontal(false);
    Platform::RectTransform* content = Platform::RectTransform::Create("Grid", view->Object());
    content->Stretch();
    // With the pivot on the top edge, a change of height leaves the first row where it is.
    content->SetPivot({0.5f, 1.0f});
    auto* grid = content->Object()->AddComponent<Platform::GridLayoutGroup>();
    grid->SetCellSize(CELL_SIZE);
    grid->SetSpacing({16.0f, 16.0f});
    grid->SetConstraint(Platform::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(2);
    grid->SetChildAlignment(Platform::TextAnchor::UpperCenter);
    scroll->SetContent(content);

    // The text is a space because TextButton makes no label for an empty text, and SetParts below
    // looks for that label.
    Platform::Button* button =
        UIShapes::TextButton("DebugButton", content->Object(), {0.0f, 0.0f}, CELL_SIZE, WHITE, " ", 28, BLACK);
    auto* debugButton = button->Object()->AddComponent<ZembraDebugButton>();
    debugButton->SetParts(button->Object()->GetComponentInChildren<Platform::Text>(true), button,
                          button->Object()->GetComponent<Platform::Image>());

    Platform::Text* line = UIShapes::Label("DebugText", content->Object(), {0.0f, 0.0f}, CELL_SIZE, "", 14, BLACK);
    line->Object()->AddComponent<ZembraDebugText>()->SetText(line);

    Platform::Image* face = UIShapes::Panel("DebugInputField", content->Object(), {0.0f, 0.0f}, CELL_SIZE, WHITE, 12.0f);
    // Panel switches touches off; the field needs them to be selected.
    face->SetRaycastTarget(true);
    // 24 units narrower than the cell, which leaves 12 free on each side of the typed text and of
    // the hint.
    Platform::Text* typed = UIShapes::Label("Text", face->Object(), {0.0f, 0.0f}, CELL_SIZE - glm::vec2(24.0f, 0.0f), "",
                                            28, BLACK);
    Platform::Text* hint = UIShapes::Label("Placeholder", face->Object(), {0.0f, 0.0f},
                                           CELL_SIZE - glm::vec2(24.0f, 0.0f), "", 28, glm::vec4(0.0f, 0.0f, 0.0f, 0.45f));
    auto* field = face->Object()->AddComponent<Platform::InputField>();
    field->SetTargetGraphic(face);
    field->SetTextComponent(typed);
    field->SetPlaceholder(hint);
    face->Object()->AddComponent<ZembraDebugInputField>()->SetInputField(field);
}

void BuildFrameworkMenu(Platform::SceneObject& root)
{
    // The component is added first because BuildMenu binds the buttons to it.
    ZembraDebugMenu::BuildMenu(root, *root.AddComponent<ZembraDebugMenu>());
}

} // namespace

ZembraDebugMenu::DebugButtonConfig::DebugButtonConfig(std::string buttonDesc, std::function<void()> callBack,
                                                      glm::vec4 buttonColour, glm::vec4 textColour)
    : m_buttonDesc(std::move(buttonDesc)), m_callBack(std::move(callBack)), m_buttonColour(buttonColour),
      m_textColour(textColour)
{
}

ZembraDebugMenu::DebugTextConfig::DebugTextConfig(std::string textString, glm::vec4 colour, int32_t fontSize,
                                                  Platform::TextAnchor alignment)
    : m_textString(std::move(textString)), m_colour(colour), m_fontSize(fontSize), m_alignment(alignment)
{
}

ZembraDebugMenu::DebugInputFieldConfig::DebugInputFieldConfig(std::string defaultText,
                                                              Platform::InputField::ContentType contentType,
                                                              std::function<void(const std::string&)> onEndEdit)
    : m_defaultText(std::move(defaultText)), m_contentType(contentType), m_onEndEdit(std::move(onEndEdit))
{
}

const std::vector<ZembraDebugMenu::PageRow>& ZembraDebugMenu::CorePages()
{
    // The order of the rows is the order in which the pages are added and stepped through.
    static const std::vector<PageRow> rows = {
        {"Core", &BuildPage<ZembraDebugPage>},
        {"Grovik", &BuildPage<GrovikDebugPage>},
        {"XP System", &BuildPage<Core::XP::XPDebugPage>},
        {"Ads", &BuildPage<Core::Ads::AdsDebugPage>},
        {"Debug Menu", &BuildPage<DebugMenuDebugPage>},
    };
    return rows;
}

void ZembraDebugMenu::RegisterTemplates()
{
    Platform::Templates::Register(PAGE_PREFAB_NAME, &BuildPageTemplate);
    Platform::Templates::Register(PREFAB_NAME, &BuildFrameworkMenu);
}

void ZembraDebugMenu::BuildMenu(Platform::SceneObject& root, ZembraDebugMenu& menu)
{
    Parts parts;
    // A canvas or scaler already on the root is kept; the sorting order is set in either case.
    parts.canvas = root.GetComponent<Platform::Canvas>();
    if (parts.canvas == nullptr)
    {
        parts.canvas = root.AddComponent<Platform::Canvas>();
    }
    parts.canvas->SetSortingOrder(SORTING_ORDER);
    if (root.GetComponent<Platform::CanvasScaler>() == nullptr)
    {
        root.AddComponent<Platform::CanvasScaler>();
    }

    // The panel in the middle, hidden until the toggle is pressed; the page holder above the
    // previous and next buttons.
    Platform::Image* panel = UIShapes::Panel("Panel", &root, {0.0f, PANEL_Y}, PANEL_SIZE, PANEL_COLOUR, 28.0f);
    // The panel takes the presses that miss its widgets, so none reaches the game behind it.
    panel->SetRaycastTarget(true);
    Platform::RectTransform* holder = Platform::RectTransform::Create("PageHolder", panel->Object());
    holder->Stretch();
    // Leaves 84 + 2 * 24 = 132 units at the bottom. The buttons reach up to 24 + 84 = 108, so a
    // margin stays between them and the page.
    holder->SetOffsetMin({0.0f, NAV_HEIGHT + 2.0f * MARGIN});
    const glm::vec2 navSize{220.0f, NAV_HEIGHT};
    // Offsets from the panel's centre: -480 + 24 + 42 = -414 here and 345 - 24 - 110 = 211 below,
    // which puts each button one margin away from the panel's edges.
    const float navY = -PANEL_SIZE.y / 2.0f + MARGIN + NAV_HEIGHT / 2.0f;
    const float navX = PANEL_SIZE.x / 2.0f - MARGIN - navSize.x / 2.0f;
    Platform::Button* prev = UIShapes::TextButton("PrevButton", panel->Object(), {-navX, navY}, navSize, WHITE, "< Prev", 32, BLACK);
    Platform::Button* next = UIShapes::TextButton("NextButton", panel->Object(), {navX, navY}, navSize, WHITE, "Next >", 32, BLACK);
    UIShapes::Bind<ZembraDebugMenu>(*prev, &menu, &ZembraDebugMenu::PrevPagePressed);
    UIShapes::Bind<ZembraDebugMenu>(*next, &menu, &ZembraDebugMenu::NextPagePressed);
    panel->Object()->SetActive(false);

    // The small round toggle at the left edge.
    Platform::RectTransform* toggleRect = Platform::RectTransform::Create("PanelToggle", &root);
    toggleRect->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    toggleRect->SetSizeDelta({TOGGLE_SIZE, TOGGLE_SIZE});
    // This places the centre, so half the size is added: (66, -192) puts the left edge at 24 and
    // the top edge at 150.
    toggleRect->SetAnchoredPosition({MARGIN + TOGGLE_SIZE / 2.0f, -(TOGGLE_TOP + TOGGLE_SIZE / 2.0f)});
    auto* toggleImage = toggleRect->Object()->AddComponent<Platform::Image>(WHITE);
    toggleImage->SetSprite(UIShapes::Circle(TOGGLE_SIZE));
    auto* toggle = toggleRect->Object()->AddComponent<Platform::Button>();
    toggle->SetTargetGraphic(toggleImage);
    UIShapes::Bind<ZembraDebugMenu>(*toggle, &menu, &ZembraDebugMenu::ShowHideDebug);
    Platform::Text* label =
        UIShapes::Label("PanelText", toggleRect->Object(), {0.0f, 0.0f}, {TOGGLE_SIZE, TOGGLE_SIZE}, "", 18, BLACK);

    parts.pageHolder = holder->Object();
    parts.panel = panel->Object();
    parts.panelToggle = toggleImage;
    parts.panelText = label;
    // debugPage keeps the default of Parts, which AddPage then uses as the template's name.
    menu.SetParts(parts);
}

void ZembraDebugMenu::SetKeepAlive(bool keep)
{
    g_keepAlive = keep;
}

bool ZembraDebugMenu::KeepAlive()
{
    return g_keepAlive;
}

// Has to run before OnStart, since AddPage needs the page holder and the template name.
void ZembraDebugMenu::SetParts(const Parts& parts)
{
    m_canvas = parts.canvas;
    m_pageHolder = parts.pageHolder;
    m_debugPage = parts.debugPage;
    m_panel = parts.panel;
    m_panelToggle = parts.panelToggle;
    m_panelText = parts.panelText;
}

void ZembraDebugMenu::OnCreate()
{
    // Subscribed at creation and not at start, so an update sent between the two is still noted.
    m_settingsSubscription =
        Grovik::Utils::GrovikEvents::GameSettingsUpdated.Subscribe(this, [this] { HandleGameSettingsUpdated(); });
}

void ZembraDebugMenu::OnDestroy()
{
    Grovik::Utils::GrovikEvents::GameSettingsUpdated.Unsubscribe(m_settingsSubscription);
    m_settingsSubscription = Core::Events::NO_SUBSCRIPTION;
}

void ZembraDebugMenu::OnStart()
{
    if (!g_keepAlive)
    {
        // Returning right away keeps pages from being built for a menu that is going away.
        Platform::SceneObject::Destroy(Object());
        return;
    }
    // The pages come first: SetActivePage hides all but the current one, and SetToggleColour asks
    // for the debug menu page that AddPage notes.
    AddCorePages();
    AddProjectPages();
    SetActivePage();
    SetToggleColour();
}

// Instantiates the page template under the holder, lets build put the page component on it and
// appends the result to the page list. The build function must return a page, as the result is
// used unchecked. Without a template the answer is null and nothing is appended, so the pages that
// follow move up one index.
ZembraDebugPage* ZembraDebugMenu::AddPage(const std::string& title, ZembraDebugPage* (*build)(Platform::SceneObject& page))
{
    Platform::SceneObject* object = Platform::Templates::Instantiate(m_debugPage, m_pageHolder);
    if (object == nullptr)
    {
        Platform::Log::Error("Debug menu: no page template at " + m_debugPage + " for the page " + title);
        return nullptr;
    }
    ZembraDebugPage* page = build(*object);
    page->Config(title);
    m_pages.emplace_back(page);
    // Noted for SetToggleColour, which checks the button's visibility only when such a page
    // exists; a later page of this type replaces an earlier one.
    if (auto* hider = dynamic_cast<DebugMenuDebugPage*>(page))
    {
        m_debugMenuDebugPage = hider;
    }
    return page;
}

void ZembraDebugMenu::AddCorePages()
{
    for (const PageRow& row : CorePages())
    {
        // A page that cannot be made is logged by AddPage and skipped; the remaining rows are
        // still added.
        AddPage(row.title, row.build);
    }
}

ZembraDebugPage* ZembraDebugMenu::GetPage(size_t index) const
{
    // Null for an index past the end as well as for a page that has been destroyed.
    return index < m_pages.size() ? m_pages[index].Get() : nullptr;
}

DebugMenuDebugPage* ZembraDebugMenu::GetDebugMenuDebugPage() const
{
    return m_debugMenuDebugPage.Get();
}

void ZembraDebugMenu::NextPagePressed()
{
    const auto count = static_cast<int32_t>(m_pages.size());
    if (count == 0)
    {
        return;
    }
    // Wraps at the end: with 5 pages, page 4 is followed by 0. A destroyed page keeps its slot and
    // is still counted, so stepping onto it shows no page.
    m_currentPage = m_currentPage + 1 >= count ? 0 : m_currentPage + 1;
    SetActivePage();
}

void ZembraDebugMenu::PrevPagePressed()
{
    const auto count = static_cast<int32_t>(m_pages.size());
    if (count == 0)
    {
        return;
    }
    // Wraps at the start: with 5 pages, page 0 goes to 4.
    m_currentPage = m_currentPage - 1 < 0 ? count - 1 : m_currentPage - 1;
    SetActivePage();
}

void ZembraDebugMenu::SetActivePage()
{
    for (size_t i = 0; i < m_pages.size(); ++i)
    {
        if (ZembraDebugPage* page = m_pages[i].Get())
        {
            // Sets every living page and not just the two that change, so newly added pages are
            // hidden as well.
            page->Object()->SetActive(static_cast<int32_t>(i) == m_currentPage);
        }
    }
}

void ZembraDebugMenu::ShowHideDebug()
{
    if (m_panel != nullptr)
    {
        // A panel hidden through a parent also counts as hidden and is switched on.
        m_panel->SetActive(!m_panel->ActiveInHierarchy());
    }
    // Each press repaints the toggle, which picks up a visibility changed since the last one.
    SetToggleColour();
}

void ZembraDebugMenu::HideAllDebug()
{
    if (Platform::Canvas* canvas = m_canvas.Get())
    {
        // Only the canvas is switched off; the menu object, its pages and its settings
        // subscription live on.
        canvas->SetEnabled(false);
    }
}

// Paints the toggle for one of three states: clear with its label off when the button is to be
// invisible, white before any settings have arrived, and afterwards red or green by group with the
// group as its text.
void ZembraDebugMenu::SetToggleColour()
{
    Platform::Image* toggle = m_panelToggle.Get();
    Platform::Text* label = m_panelText.Get();
    // Until the debug menu page exists, the toggle counts as visible.
    if (m_debugMenuDebugPage.Get() != nullptr && !DebugMenuDebugPage::IsButtonVisible())
    {
        if (toggle != nullptr)
        {
            // Only the colour goes clear; the toggle's object and its button stay active.
            toggle->SetColor(glm::vec4(0.0f));
        }
        if (label != nullptr)
        {
            label->SetEnabled(false);
        }
        return;
    }
    if (toggle != nullptr)
    {
        toggle->SetColor(WHITE);
    }
    if (label != nullptr)
    {
        label->SetEnabled(true);
    }
    // The text is left alone here, so the label stays empty as built until the first update.
    if (!m_hasReceivedGameSettings)
    {
        return;
    }
    // A document without the group (or none at all) reads as the empty group.
    const auto settings = GameSettingsManager::GetRunningGameSettings();
    const std::string group = settings != nullptr ? settings->abGroup.value_or("") : std::string();
    // The group lower-cased equals "a" for exactly these two texts.
    const bool groupA = group == "a" || group == "A";
    if (toggle != nullptr)
    {
        // Red for "a" and "A", green for everything else, the empty group included.
        toggle->SetColor(groupA ? RED : GREEN);
    }
    if (label != nullptr)
    {
        // Shows the group as received, without changing its case; an empty group clears the label.
        label->SetText(group);
    }
}

void ZembraDebugMenu::HandleGameSettingsUpdated()
{
    // Set before the repaint, which would otherwise stop at white.
    m_hasReceivedGameSettings = true;
    SetToggleColour();
}
