/*
 * Builds and runs a consent card with two pages: first the texts and links of a GDPRData with a
 * tick box and an OK button, then, once agreed, a text on revoking with a single closing button.
 * Build lays out both pages and wires the buttons, OnCreate makes the server object, and Configure
 * fills in the texts. OnAgreePressed stores the answer and either closes the popup or turns it to
 * the second page, which ClosePopup ends.
 */
#include "services/PopUpGDPR.h"

#include "ads/Dispatcher.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/ConsentLook.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "services/GDPRServer.h"
#include "services/StoredConsent.h"
#include "ui/UIShapes.h"
#include "ui/UIEvents.h"

#include <cmath>

namespace Core::GDPR
{

// Defined here, where GDPRServer is a complete type, as destroying the unique_ptr in m_server
// requires.
PopUpGDPR::~PopUpGDPR() = default;

namespace
{

constexpr float CARD_HEIGHT = 1040.0f;
constexpr float TEXT_WIDTH = ConsentLook::TEXT_WIDTH;
constexpr int BODY_FONT = 26;
constexpr int LINK_FONT = 26;

// The height a wrapped text of that width needs.
float WrappedHeight(const Platform::Text& text, float width)
{
    const glm::vec2 line = text.PreferredSize();
    // Estimates the lines from the preferred width: 1500 wide in a width of 600 gives 2.5, rounded
    // up to 3, and with font size 26 a height of 3 * 26 * 1.3 + 4 = 105.4. The two lower bounds
    // avoid a division by zero and give an empty text one line.
    const float lines = std::max(1.0f, std::ceil(line.x / std::max(1.0f, width)));
    return lines * static_cast<float>(text.FontSize()) * 1.3f + 4.0f;
}

void FitHeight(Platform::Text& text)
{
    Platform::RectTransform& rect = text.GetRectTransform();
    // Measures the text as it is now, so call this after SetText.
    rect.SetSizeDelta({TEXT_WIDTH, WrappedHeight(text, TEXT_WIDTH)});
}

bool NoConsentAllowed()
{
    GDPRManager* manager = GDPRManager::Instance();
    // Without a manager the answer is no, which hides the declining button and the footer.
    return manager != nullptr && manager->AllowNoConsent();
}

} // namespace

void PopUpGDPR::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, &PopUpGDPR::Build);
}

void PopUpGDPR::Build(Platform::SceneObject& root)
{
    // The elements are kept in the popup's members because the later steps reach them there, not
    // by name.
    auto* popup = root.AddComponent<PopUpGDPR>();
    Platform::RectTransform* card = ConsentLook::PopupRoot(root, CARD_HEIGHT);
    Platform::SceneObject* panel = card->Object();
    popup->m_title = ConsentLook::Label("Title", panel, "", 44, ConsentLook::INK, 48.0f, TEXT_WIDTH, 64.0f);

    Platform::RectTransform* group = ConsentLook::Place("TextGroup", panel, 0.0f, 136.0f, TEXT_WIDTH, 500.0f);
    // The layout group stacks the body and link texts, so Configure can add copies without placing
    // them; it only has to set their heights.
    auto* layout = group->Object()->AddComponent<Platform::VerticalLayoutGroup>();
    layout->SetSpacing(12.0f);
    layout->SetChildAlignment(Platform::TextAnchor::UpperCenter);
    popup->m_textGroup = group;
    popup->m_body = ConsentLook::Label("Body", group->Object(), "", BODY_FONT, ConsentLook::INK, 0.0f, TEXT_WIDTH, 40.0f);
    Platform::Text* link = ConsentLook::Label("Link", group->Object(), "", LINK_FONT, ConsentLook::LINK, 0.0f, TEXT_WIDTH, 40.0f);
    link->SetRaycastTarget(true);
    link->Object()->AddComponent<Platform::Button>()->SetTargetGraphic(link);
    popup->m_link = link;

    popup->m_footer = ConsentLook::Label("Footer", panel, "", 22, ConsentLook::MUTED, 650.0f, TEXT_WIDTH, 60.0f);

    // The vertical offsets follow on from each other: this group spans 724 to 924, and the
    // declining button starts at 924, right below it.
    Platform::RectTransform* accept = ConsentLook::Place("AcceptGroup", panel, 0.0f, 724.0f, TEXT_WIDTH, 200.0f);
    popup->m_acceptGroup = accept;
    Platform::RectTransform* tickRow = ConsentLook::Place("TickRow", accept->Object(), 0.0f, 0.0f, TEXT_WIDTH, 64.0f);
    Platform::Image* boxShape = UIShapes::Panel("TickBox", tickRow->Object(), {0.0f, 0.0f}, {56.0f, 56.0f},
                                                ConsentLook::SWITCH_OFF, 14.0f);
    boxShape->SetRaycastTarget(true);
    Platform::RectTransform* box = &boxShape->GetRectTransform();
    box->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    box->SetPivot({0.0f, 0.5f});
    box->SetAnchoredPosition({0.0f, 0.0f});
    auto* tickButton = box->Object()->AddComponent<Platform::Button>();
    tickButton->SetTargetGraphic(boxShape);
    popup->m_tickButton = tickButton;
    Platform::RectTransform* tick =
        &UIShapes::Panel("Tick", box->Object(), {0.0f, 0.0f}, {40.0f, 40.0f}, ConsentLook::Accent(), 10.0f)->GetRectTransform();
    Platform::RectTransform* mark = Platform::RectTransform::Create("Mark", tick->Object());
    mark->Stretch();
    auto* markText = mark->Object()->AddComponent<Platform::Text>("\u2713");
    markText->SetFontSize(34);
    markText->SetColor(ConsentLook::WHITE);
    markText->SetRaycastTarget(false);
    // The active state of this object is the tick itself; no separate flag exists. It starts
    // unticked.
    tick->Object()->SetActive(false);
    popup->m_tick = tick;
    Platform::RectTransform* tickLabelRect = Platform::RectTransform::Create("TickLabel", tickRow->Object());
    tickLabelRect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    tickLabelRect->SetOffsetMin({76.0f, 0.0f});
    tickLabelRect->SetOffsetMax({0.0f, 0.0f});
    auto* tickLabel = tickLabelRect->Object()->AddComponent<Platform::Text>(ConsentLook::Lookup(TICK_TEXT_KEY));
    tickLabel->SetFontSize(26);
    tickLabel->SetColor(ConsentLook::INK);
    tickLabel->SetAlignment(Platform::TextAnchor::MiddleLeft);
    tickLabel->SetWrap(true);
    tickLabel->SetRaycastTarget(false);
    popup->m_okButton = ConsentLook::PillButton("OkButton", accept->Object(), ConsentLook::Lookup("Generic.Ok"),
                                                ConsentLook::Accent(), ConsentLook::SWITCH_OFF, 0.0f, 92.0f, 420.0f);

    popup->m_noThanksButton = ConsentLook::PillButton("NoThanksButton", panel, ConsentLook::Lookup(NO_THANKS_TEXT_KEY),
                                                      ConsentLook::QUIET_BUTTON, ConsentLook::MUTED, 0.0f, 924.0f, 420.0f,
                                                      72.0f);

    // Starts at 816, which is the accept group's 724 plus the OK button's 92, so the closing
    // button takes the place of the OK button when the page turns.
    Platform::RectTransform* revoke = ConsentLook::Place("RevokeGroup", panel, 0.0f, 816.0f, TEXT_WIDTH, 120.0f);
    popup->m_closeButton = ConsentLook::PillButton("CloseButton", revoke->Object(), ConsentLook::Lookup(CONTINUE_TEXT_KEY),
                                                   ConsentLook::Accent(), ConsentLook::WHITE, 0.0f, 0.0f, 420.0f);
    revoke->Object()->SetActive(false);
    popup->m_revokeGroup = revoke;

    // The handlers hold the raw popup pointer, so they act on the component made above and must
    // not be called after it is gone.
    ConsentLook::OnClick(tickButton, [popup] { popup->OnTickPressed(); });
    ConsentLook::OnClick(popup->m_okButton.Get(), [popup] { popup->OnAgreePressed(true); });
    ConsentLook::OnClick(popup->m_noThanksButton.Get(), [popup] { popup->OnAgreePressed(false); });
    ConsentLook::OnClick(popup->m_closeButton.Get(), [popup] { popup->ClosePopup(); });
}

void PopUpGDPR::OnCreate()
{
    PopupBase::OnCreate();
    m_server = std::make_unique<GDPRServer>(this);
    if (Platform::Text* label = ConsentLook::ButtonLabel(m_okButton.Get()))
    {
        // Remembers the label's colour from the unticked state, so OnTickPressed can restore it
        // when the tick is taken away.
        m_okLabelColour = label->Color();
    }
    if (Platform::Button* ok = m_okButton.Get())
    {
        // OK stays disabled until the box is ticked.
        ok->SetInteractable(false);
    }
}

void PopUpGDPR::OnDestroy()
{
    // The server object was given a pointer to this popup, so it goes before the base class is
    // torn down.
    m_server.reset();
    PopupBase::OnDestroy();
}

void PopUpGDPR::Configure(const GDPRData* data)
{
    // Only the pointer is kept and later presses read it again, so the data must outlive the
    // popup. Call Configure once: the lists of bodies, links and added texts are appended to, not
    // reset. With null data OnAgreePressed does nothing.
    m_data = data;
    if (m_data == nullptr)
    {
        Platform::Log::Error("Consent popup: no consent asset to show");
        return;
    }
    if (Platform::Text* title = m_title.Get())
    {
        title->SetText(ConsentLook::Lookup(m_data->titleKey));
    }
    Platform::RectTransform* group = m_textGroup.Get();
    Platform::Text* templateBody = m_body.Get();
    Platform::Text* templateLink = m_link.Get();
    // The first body and the first link go into the elements made by Build, later ones into
    // clones. For entries with the keys (b1, l1), (b2, none) and (none, l3), b1 and l1 use the
    // templates while b2 and l3 each get a clone.
    bool bodyUsed = false;
    bool linkUsed = false;
    for (const GDPRData::BodyLink& entry : m_data->bodyLinks)
    {
        if (!entry.bodyKey.empty() && templateBody != nullptr && group != nullptr)
        {
            Platform::Text* body = templateBody;
            if (bodyUsed)
            {
                Platform::SceneObject* copy = Platform::Engine::Get().Clone(*templateBody->Object(), group->Object());
                body = copy->GetComponent<Platform::Text>();
                // Only cloned bodies are listed for removal; the template body is kept, as it
                // carries the revoke text after agreeing.
                m_addedTexts.emplace_back(&Platform::RectTransform::Ensure(*copy));
            }
            bodyUsed = true;
            body->SetText(ConsentLook::Lookup(entry.bodyKey));
            FitHeight(*body);
            m_bodies.emplace_back(body);
        }
        if (!entry.linkKey.empty() && templateLink != nullptr && group != nullptr)
        {
            Platform::Text* link = templateLink;
            if (linkUsed)
            {
                Platform::SceneObject* copy = Platform::Engine::Get().Clone(*templateLink->Object(), group->Object());
                link = copy->GetComponent<Platform::Text>();
            }
            linkUsed = true;
            link->SetText(ConsentLook::Lookup(entry.linkKey));
            FitHeight(*link);
            // Unlike the bodies, every link is listed, the template included, because the second
            // page has no links.
            m_addedTexts.emplace_back(&link->GetRectTransform());
            m_links.emplace_back(link);
            if (auto* button = link->Object()->GetComponent<Platform::Button>())
            {
                // Clearing first leaves one listener per button, so a press opens this entry's
                // address and no other. The address is captured by value and does not depend on
                // the entry afterwards.
                button->OnClick().RemoveAllListeners();
                const std::string url = entry.link;
                button->OnClick().AddListener([this, url] { OnLinkPressed(url); });
            }
        }
    }
    // Template elements no entry used stay hidden.
    if (!bodyUsed && templateBody != nullptr)
    {
        templateBody->Object()->SetActive(false);
    }
    if (!linkUsed && templateLink != nullptr)
    {
        templateLink->Object()->SetActive(false);
    }
    // Read once, so the footer, the declining button and the analytics event below agree with each
    // other.
    const bool allowNoConsent = NoConsentAllowed();
    if (Platform::Text* footer = m_footer.Get())
    {
        footer->SetText(ConsentLook::Lookup(m_data->footerKey));
        footer->Object()->SetActive(allowNoConsent);
    }
    if (Platform::Button* noThanks = m_noThanksButton.Get())
    {
        noThanks->Object()->SetActive(allowNoConsent);
    }
    // With an empty key the button keeps the "Generic.Ok" text from Build.
    if (Platform::Text* label = ConsentLook::ButtonLabel(m_okButton.Get()); label != nullptr && !m_data->acceptButton.empty())
    {
        label->SetText(ConsentLook::Lookup(m_data->acceptButton));
    }
    Analytics::Dispatcher::SendEvent("gdpr_popup_shown", "no_consent_allowed", JsonValue(allowNoConsent));
    UIEvents::SendGDPRPopupDisplayed();
}

void PopUpGDPR::OnLinkPressed(const std::string& link)
{
    // Sent before the attempt to open, so refused links are counted as presses too.
    Analytics::Dispatcher::SendEvent("gdpr_link_pressed",
                                     {{"version", JsonValue(m_data != nullptr ? m_data->version : std::string())},
                                      {"no_consent_allowed", JsonValue(NoConsentAllowed())}});
    if (!Platform::App::OpenURL(link))
    {
        Platform::Log::Warning("Consent popup: a link that is not http or https is not opened");
    }
}

void PopUpGDPR::OnTickPressed()
{
    Platform::RectTransform* tick = m_tick.Get();
    if (tick == nullptr)
    {
        return;
    }
    // The new state is the opposite of the visible one; the button and its label colour follow
    // from this one value, which keeps all three in step.
    const bool ticked = !tick->Object()->ActiveSelf();
    tick->Object()->SetActive(ticked);
    if (Platform::Button* ok = m_okButton.Get())
    {
        ok->SetInteractable(ticked);
    }
    if (Platform::Text* label = ConsentLook::ButtonLabel(m_okButton.Get()))
    {
        label->SetColor(ticked ? ConsentLook::WHITE : m_okLabelColour);
    }
}

void PopUpGDPR::OnAgreePressed(bool agreed)
{
    // Ignores a press on a popup that was never configured or is already closed, so no answer is
    // stored without a version.
    if (m_data == nullptr || IsClosed())
    {
        return;
    }
    // Both answers are stored, with the version they were given for, before the page changes. It
    // needs the server object from OnCreate.
    StoredConsent::Give(*m_server, m_data->version, agreed);
    if (!agreed)
    {
        Analytics::Dispatcher::SendEvent("gdpr_no_thanks_pressed");
        UIEvents::SendGDPRPopupClosed();
        Close();
        return;
    }
    // From here on the popup stays open and becomes the second page. Destroying the added texts
    // frees the group for the single revoke text, and clearing the lists keeps LinkTexts from
    // reporting removed elements.
    for (const Platform::Ref<Platform::RectTransform>& added : m_addedTexts)
    {
        if (Platform::RectTransform* rect = added.Get())
        {
            Platform::Engine::Get().Destroy(rect->Object());
        }
    }
    m_addedTexts.clear();
    m_links.clear();
    if (Platform::Text* body = m_body.Get())
    {
#if defined(__APPLE__)
        // Chosen at compile time; every build for a platform other than Apple's takes the Android
        // text.
        body->SetText(ConsentLook::Lookup(m_data->revokeConsentIosKey));
#else
        body->SetText(ConsentLook::Lookup(m_data->revokeConsentAndroidKey));
#endif
        // Needed when no entry had a body, because Configure then hid this element.
        body->Object()->SetActive(true);
        FitHeight(*body);
    }
    m_bodies.clear();
    m_bodies.emplace_back(m_body.Get());
    // The three refs are of different types, so the list names their common base to walk them in
    // one loop.
    for (Platform::Component* hidden : std::initializer_list<Platform::Component*>{m_footer.Get(), m_acceptGroup.Get(), m_noThanksButton.Get()})
    {
        if (hidden != nullptr)
        {
            hidden->Object()->SetActive(false);
        }
    }
    if (Platform::RectTransform* revoke = m_revokeGroup.Get())
    {
        revoke->Object()->SetActive(true);
    }
    Analytics::Dispatcher::SendEvent("gdpr_I_agree_ok_pressed", "no_consent_allowed", JsonValue(NoConsentAllowed()));
}

void PopUpGDPR::ClosePopup()
{
    // A second press finds the popup closed and sends neither the event nor the callback again.
    if (IsClosed())
    {
        return;
    }
    // The event goes out first, then the callback, and Close comes last, so both run while the
    // popup is still open.
    UIEvents::SendGDPRPopupClosed();
    if (m_callback)
    {
        // Through a copy: the callback may open another popup.
        Callback callback = m_callback;
        callback(0);
    }
    Close();
}

Platform::Text* PopUpGDPR::Title() const
{
    return m_title.Get();
}

Platform::Button* PopUpGDPR::OkButton() const
{
    return m_okButton.Get();
}

bool PopUpGDPR::IsTicked() const
{
    Platform::RectTransform* tick = m_tick.Get();
    return tick != nullptr && tick->Object()->ActiveSelf();
}

bool PopUpGDPR::IsShowingRevoke() const
{
    Platform::RectTransform* revoke = m_revokeGroup.Get();
    return revoke != nullptr && revoke->Object()->ActiveSelf();
}

std::vector<Platform::Text*> PopUpGDPR::BodyTexts() const
{
    std::vector<Platform::Text*> texts;
    for (const auto& body : m_bodies)
    {
        // Refs that no longer lead to an element are skipped, so the result can be shorter than
        // the list.
        if (Platform::Text* text = body.Get())
        {
            texts.push_back(text);
        }
    }
    return texts;
}

std::vector<Platform::Text*> PopUpGDPR::LinkTexts() const
{
    std::vector<Platform::Text*> texts;
    for (const auto& link : m_links)
    {
        if (Platform::Text* text = link.Get())
        {
            texts.push_back(text);
        }
    }
    return texts;
}

} // namespace Core::GDPR
