#pragma once

#include <map>
#include <string>

namespace Core::Utils
{

// A node of an id-keyed tree. Nodes do not own each other: whoever creates a node keeps it
// alive; a node that is destroyed leaves its parent and lets its children go.
class TreeNode
{
public:
    using Children = std::map<std::string, TreeNode*>;

    explicit TreeNode(std::string id) : m_ID(std::move(id)) {}
    ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // Moves `item` under this node, keyed by its id. False (and nothing changes) when another
    // child already has that id, or for this node itself.
    bool Add(TreeNode* item);
    TreeNode* GetChild(const std::string& id) const;
    bool ContainsChild(const std::string& id) const { return m_children.count(id) != 0; }
    bool HasAnyChildren() const { return !m_children.empty(); }
    const std::string& GetID() const { return m_ID; }
    size_t Count() const { return m_children.size(); }
    TreeNode* Parent() const { return m_parent; }

    // The children, in id order.
    Children::const_iterator begin() const { return m_children.begin(); }
    Children::const_iterator end() const { return m_children.end(); }

private:
    Children m_children;
    std::string m_ID;
    TreeNode* m_parent = nullptr;
};

} // namespace Core::Utils
