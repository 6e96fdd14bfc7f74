/*
 * Builds a UI object tree from a description in one recursive walk. Build makes the root, AddParts
 * gives an object its rectangle and visible parts, and BuildChildren does both for each child
 * before going down into that child's own children. A parent therefore exists, with its
 * components, before anything is created under it.
 */
#include "platform/ui/UINodeBuilder.h"

#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonId.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace Platform
{

namespace
{

void AddParts(const UINodeDescription& node, const UINodeBuildSettings& settings, SceneObject& object)
{
    RectTransform& rect = RectTransform::Ensure(object);
    rect.SetAnchors(node.anchorMin, node.anchorMax);
    rect.SetPivot(node.pivot);
    rect.SetSizeDelta(node.size);
    rect.SetAnchoredPosition(node.position);
    if (node.kind == UINodeDescription::Kind::Text)
    {
        std::string shown = node.text;
        // A key replaces the literal text. Parse lets only one of them through, but a description
        // filled in by code may hold both.
        if (!node.textKey.empty())
        {
            shown = settings.lookupText ? settings.lookupText(node.textKey) : node.textKey;
        }
        Text* text = object.AddComponent<Text>(std::move(shown));
        text->SetColor(node.color);
        text->SetFontSize(node.fontSize);
        text->SetAlignment(node.alignment);
        return;
    }
    Image* image = object.AddComponent<Image>(node.color);
    // Calling an empty std::function throws, so the hook is tested first.
    if (!node.image.empty() && settings.sprite)
    {
        image->SetSprite(settings.sprite(node.image));
    }
    if (node.kind == UINodeDescription::Kind::Button)
    {
        object.AddComponent<Button>();
        object.AddComponent<ButtonId>(node.buttonId);
    }
}

void BuildChildren(const UINodeDescription& node, const UINodeBuildSettings& settings, SceneObject& object)
{
    for (const UINodeDescription& child : node.children)
    {
        SceneObject* made = SceneObject::Create(child.name, &object);
        AddParts(child, settings, *made);
        BuildChildren(child, settings, *made);
    }
}

} // namespace

SceneObject* UINodeBuilder::Build(const UINodeDescription& root, const UINodeBuildSettings& settings, SceneObject* parent,
                                  bool active)
{
    SceneObject* object = SceneObject::Create(root.name, parent);
    // This must come before AddParts: components added while the root is still active could run
    // their creation hooks.
    if (!active)
    {
        object->SetActive(false);
    }
    AddParts(root, settings, *object);
    BuildChildren(root, settings, *object);
    return object;
}

} // namespace Platform
