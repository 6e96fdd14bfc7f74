/*
 * Keeps the scene's object tree in order: an object points to its parent and lists its children,
 * and reparenting edits both sides together. Creation, copying, destruction and the attaching of
 * components are handed to the one Engine. A change that can alter whether an object is active
 * takes one path: remember m_activeInHierarchy, make the change, let Engine::RefreshActive bring
 * it up to date, then call Activate or Deactivate only when the value differs.
 */
#include "platform/SceneObject.h"

#include "platform/Engine.h"

#include <algorithm>

namespace Platform
{

SceneObject::SceneObject(int id, std::string name) : m_id(id), m_name(std::move(name)), m_transform(*this)
{
}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(const std::string& name, SceneObject* parent)
{
    return Engine::Get().CreateObject(name, parent);
}

void SceneObject::Destroy(SceneObject* object)
{
    Engine::Get().Destroy(object);
}

void SceneObject::SetActive(bool active)
{
    if (m_destroyed || m_activeSelf == active)
    {
        return;
    }
    bool wasActive = m_activeInHierarchy;
    m_activeSelf = active;
    Engine::Get().RefreshActive(*this);
    bool nowActive = m_activeInHierarchy;
    // Under an inactive parent only the object's own flag changes: it is inactive in the hierarchy
    // before and after, so neither Activate nor Deactivate is called.
    if (wasActive == nowActive)
    {
        return;
    }
    if (nowActive)
    {
        Engine::Get().Activate(*this);
    }
    else
    {
        Engine::Get().Deactivate(*this);
    }
}

// The answer is read from the root, so a whole tree shares it and a child's own flag has no say
// while it has a parent.
bool SceneObject::IsPersistent() const
{
    const SceneObject* root = this;
    while (root->m_parent != nullptr)
    {
        root = root->m_parent;
    }
    return root->m_persistent;
}

// Called on a child, this marks the root and with it the whole tree.
void SceneObject::SetPersistent(bool persistent)
{
    SceneObject* root = this;
    while (root->m_parent != nullptr)
    {
        root = root->m_parent;
    }
    root->m_persistent = persistent;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose)
{
    if (parent == m_parent || parent == this || m_destroyed)
    {
        return;
    }
    for (SceneObject* p = parent; p != nullptr; p = p->m_parent)
    {
        if (p == this)
        {
            return; // would make a cycle
        }
    }
    // The world pose is only read when it is to be kept: a new object placed under its parent
    // (every part of a level) needs no walk up its old parents.
    glm::vec3 worldPosition(0.0f);
    glm::quat worldRotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (keepWorldPose)
    {
        worldPosition = m_transform.Position();
        worldRotation = m_transform.Rotation();
    }
    bool wasActive = m_activeInHierarchy;
    if (m_parent != nullptr)
    {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = parent;
    if (parent != nullptr)
    {
        parent->m_children.push_back(this);
    }
    // The pose is put back only after the new parent is in place, because the same world pose
    // needs another local one there.
    if (keepWorldPose)
    {
        m_transform.SetPosition(worldPosition);
        m_transform.SetRotation(worldRotation);
    }
    Engine::Get().RefreshActive(*this);
    bool nowActive = m_activeInHierarchy;
    if (wasActive != nowActive)
    {
        if (nowActive)
        {
            Engine::Get().Activate(*this);
        }
        else
        {
            Engine::Get().Deactivate(*this);
        }
    }
    NotifyHierarchyChanged();
}

int SceneObject::SiblingIndex() const
{
    if (m_parent == nullptr)
    {
        return 0;
    }
    const auto& siblings = m_parent->m_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void SceneObject::SetSiblingIndex(int index)
{
    if (m_parent == nullptr || m_destroyed)
    {
        return;
    }
    auto& siblings = m_parent->m_children;
    // The object is taken out first, so the index counts places among the others: in A, B, C,
    // moving A to 1 gives B, A, C.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    const int clamped = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + clamped, this);
}

void SceneObject::SetAsLastSibling()
{
    // The full count is one more than the places left once the object is taken out, and the clamp
    // turns it into the end: with 3 children it asks for 3 and gets 2.
    SetSiblingIndex(m_parent != nullptr ? static_cast<int>(m_parent->m_children.size()) : 0);
}

void SceneObject::NotifyHierarchyChanged()
{
    if (m_destroyed)
    {
        return;
    }
    // Hooks may add components or move children, so both loops walk copies; the shared pointers
    // also keep a component alive until its hook returns.
    std::vector<std::shared_ptr<Component>> components = m_components;
    for (auto& component : components)
    {
        if (component->m_created && !component->IsDestroyed())
        {
            Engine::Guard(component.get(), "OnHierarchyChanged", [&] { component->OnHierarchyChanged(); });
        }
    }
    std::vector<SceneObject*> children = m_children;
    for (SceneObject* child : children)
    {
        // A child that a hook has moved elsewhere is skipped here, as SetParent notifies it on its
        // own.
        if (child->m_parent == this)
        {
            child->NotifyHierarchyChanged();
        }
    }
}

SceneObject* SceneObject::Instantiate(const SceneObject& original, SceneObject* parent)
{
    return Engine::Get().Clone(original, parent);
}

SceneObject* SceneObject::FindChild(const std::string& name) const
{
    for (SceneObject* child : m_children)
    {
        if (!child->m_destroyed && child->m_name == name)
        {
            return child;
        }
    }
    return nullptr;
}

void SceneObject::AttachComponent(const std::shared_ptr<Component>& component, uint8_t frameHooks)
{
    Engine::Get().Attach(*this, component, frameHooks);
}

} // namespace Platform
