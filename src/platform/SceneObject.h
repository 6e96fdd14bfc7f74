#pragma once

#include "platform/BlockPool.h"
#include "platform/Transform.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class Component;
class Engine;

// A named object of the scene: tag, layer, active flag, parent and children, a transform and
// its components. Objects are created and destroyed through the Engine (or the static helpers
// here); a destroyed object stops receiving hooks and events at once and its memory is
// released at the end of the frame.
class SceneObject : public std::enable_shared_from_this<SceneObject>
{
public:
    SceneObject(int id, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Creates an active object in the scene (under parent when given).
    static SceneObject* Create(const std::string& name, SceneObject* parent = nullptr);
    // Copies a live object with its children (names, tags, layers, active flags, transforms and
    // the components that can be cloned, see Component::Clone) as the last child of parent
    // (a root object without one; a parent inside the original gets a copy of the tree as it
    // was before). The copy is built inactive, so its creation hooks run once it is whole; its
    // components start at the next start pass, in the copies' creation order, as created ones
    // do. Null for a destroyed original.
    static SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    // Creates an object with one component of type T and answers the component.
    template <class T, class... Args>
    static T* CreateWith(const std::string& name, Args&&... args);
    static void Destroy(SceneObject* object);

    int Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& Tag() const { return m_tag; }
    void SetTag(const std::string& tag) { m_tag = tag; }
    bool CompareTag(const std::string& tag) const { return m_tag == tag; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    bool ActiveSelf() const { return m_activeSelf; }
    // Active itself and under active parents, not destroyed (kept up to date by every change of
    // an active flag, a parent or destruction along the way up).
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    bool IsDestroyed() const { return m_destroyed; }
    bool IsPersistent() const;
    // Keeps the object (a root object) across scene changes.
    void SetPersistent(bool persistent);

    SceneObject* Parent() const { return m_parent; }
    void SetParent(SceneObject* parent, bool keepWorldPose = false);
    const std::vector<SceneObject*>& Children() const { return m_children; }
    SceneObject* FindChild(const std::string& name) const;
    // The place among the parent's children (or among the root objects' creation order for a
    // root: always 0 there); the later, the later it is drawn and the nearer the front.
    int SiblingIndex() const;
    // Moves the object to that place among its siblings (clamped to the list).
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Calls OnHierarchyChanged on the created components of this object and its descendants.
    void NotifyHierarchyChanged();

    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    // The first live component of type T on this object or the nearest ancestor that has one.
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::shared_ptr<Component>>& Components() const { return m_components; }

private:
    friend class Engine;
    // frameHooks: the per-frame hooks the component's type overrides (FrameHooks).
    void AttachComponent(const std::shared_ptr<Component>& component, uint8_t frameHooks);

    int m_id;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_destroyed = false;
    bool m_persistent = false;
    SceneObject* m_parent = nullptr;
    std::vector<SceneObject*> m_children;
    Transform m_transform;
    std::vector<std::shared_ptr<Component>> m_components;
};

} // namespace Platform

#include "platform/Component.h"

namespace Platform
{

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args)
{
    // Pooled: a level's components go together and the next level's take their memory.
    auto component = std::allocate_shared<T>(PoolAllocator<T>{}, std::forward<Args>(args)...);
    T* raw = component.get();
    AttachComponent(component, FrameHooks::Of<T>());
    return raw;
}

template <class T>
T* SceneObject::GetComponent() const
{
    for (const auto& component : m_components)
    {
        if (component->IsDestroyed())
        {
            continue;
        }
        if (T* typed = ComponentCast<T>(component.get()))
        {
            return typed;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const
{
    std::vector<T*> result;
    for (const auto& component : m_components)
    {
        if (component->IsDestroyed())
        {
            continue;
        }
        if (T* typed = ComponentCast<T>(component.get()))
        {
            result.push_back(typed);
        }
    }
    return result;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const
{
    if (includeInactive || ActiveInHierarchy())
    {
        if (T* own = GetComponent<T>())
        {
            return own;
        }
    }
    for (SceneObject* child : m_children)
    {
        if (child->IsDestroyed())
        {
            continue;
        }
        if (T* found = child->GetComponentInChildren<T>(includeInactive))
        {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInParent() const
{
    for (const SceneObject* object = this; object != nullptr; object = object->m_parent)
    {
        if (T* found = object->GetComponent<T>())
        {
            return found;
        }
    }
    return nullptr;
}

template <class T, class... Args>
T* SceneObject::CreateWith(const std::string& name, Args&&... args)
{
    SceneObject* object = Create(name);
    return object->AddComponent<T>(std::forward<Args>(args)...);
}

} // namespace Platform
