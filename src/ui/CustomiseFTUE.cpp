/*
 * Copies a button into a holder and lines up both the copy and a pointing hand with the original,
 * so SetParts must run before Init.
 */
#include "ui/CustomiseFTUE.h"

#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/ui/RectTransform.h"

void CustomiseFTUE::SetParts(Platform::SceneObject* buttonHolder, Platform::SceneObject* hand)
{
    m_buttonHolder = buttonHolder;
    m_hand = hand;
}

Platform::SceneObject* CustomiseFTUE::Init(Platform::SceneObject* buttonObject, Platform::SceneObject* ftueObject)
{
    (void)ftueObject;
    if (buttonObject == nullptr || m_buttonHolder == nullptr || m_buttonHolder->IsDestroyed())
    {
        return nullptr;
    }
    Platform::SceneObject* copy = Platform::SceneObject::Instantiate(*buttonObject, m_buttonHolder);
    if (copy == nullptr)
    {
        return nullptr;
    }
    // The copy has a new parent, so its place is taken from the original again instead of relying
    // on what the copying left.
    const glm::vec3 place = buttonObject->GetTransform().Position();
    copy->GetTransform().SetPosition(place);
    if (auto* from = buttonObject->GetComponent<Platform::RectTransform>())
    {
        Platform::RectTransform::Ensure(*copy).SetSize({from->Width(), from->Height()});
    }
    // Without a hand the copy is still made and answered.
    if (m_hand != nullptr && !m_hand->IsDestroyed())
    {
        m_hand->GetTransform().SetPosition(place);
    }
    return copy;
}
