/*
 * Passes a click on the object's button on with the id. The handler is looked up at each click, so
 * a button moved under another parent reports to the handler above it now.
 */
#include "platform/ui/ButtonId.h"

#include "platform/SceneObject.h"

namespace Platform
{

void ButtonId::OnCreate()
{
    Button* button = GetComponent<Button>();
    if (button == nullptr)
    {
        return;
    }
    m_button = button;
    m_listener = button->OnClick().AddListener([this] { Report(); });
}

void ButtonId::OnDestroy()
{
    if (Button* button = m_button.Get())
    {
        button->OnClick().RemoveListener(m_listener);
    }
    m_button.Reset();
}

void ButtonId::Report() const
{
    if (IsDestroyed() || Object() == nullptr)
    {
        return;
    }
    if (ButtonIdHandler* handler = Object()->GetComponentInParent<ButtonIdHandler>())
    {
        handler->OnButtonId(m_id);
    }
}

} // namespace Platform
