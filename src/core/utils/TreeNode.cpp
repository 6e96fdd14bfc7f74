/*
 * Keeps both ends of a link in step: a node sits in its parent's map exactly while its parent
 * pointer names that parent.
 */
#include "core/utils/TreeNode.h"

namespace Core::Utils
{

TreeNode::~TreeNode()
{
    if (m_parent != nullptr)
    {
        auto found = m_parent->m_children.find(m_ID);
        if (found != m_parent->m_children.end() && found->second == this)
        {
            m_parent->m_children.erase(found);
        }
    }
    for (auto& [id, child] : m_children)
    {
        child->m_parent = nullptr;
    }
}

bool TreeNode::Add(TreeNode* item)
{
    if (item == nullptr || item == this)
    {
        return false;
    }
    auto existing = m_children.find(item->m_ID);
    if (existing != m_children.end())
    {
        // Adding a present child again succeeds without change; a different node with the same id
        // is refused before its old parent is touched.
        return existing->second == item;
    }
    if (item->m_parent != nullptr)
    {
        item->m_parent->m_children.erase(item->m_ID);
    }
    item->m_parent = this;
    m_children.emplace(item->m_ID, item);
    return true;
}

TreeNode* TreeNode::GetChild(const std::string& id) const
{
    auto found = m_children.find(id);
    return found != m_children.end() ? found->second : nullptr;
}

} // namespace Core::Utils
