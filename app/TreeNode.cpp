/*
 * Tree nodes that own their children through raw pointers: the destructor deletes them, a copy
 * takes only the node's own fields, and assignment first deletes the target's children.
 */
#include "TreeNode.h"

TreeNode::TreeNode(const QString& text, const QString& icon, bool canClick, int nodeType, int nodeIndex)
    : nodeText(text)
    , iconPath(icon)
    , clickable(canClick)
    , type(nodeType)
    , index(nodeIndex)
{
}

TreeNode::~TreeNode()
{
    qDeleteAll(children);
}

// A copy stands for the node alone: its children stay with the original.
TreeNode::TreeNode(const TreeNode& other)
    : TreeNode(other.nodeText, other.iconPath, other.clickable, other.type, other.index)
{
}

TreeNode& TreeNode::operator=(const TreeNode& other)
{
    if (this == &other)
        return *this;
    // The target's old subtree is deleted rather than kept, because the copied-in fields no longer
    // describe it and the source's children are never shared.
    qDeleteAll(children);
    children.clear();
    nodeText = other.nodeText;
    iconPath = other.iconPath;
    clickable = other.clickable;
    type = other.type;
    index = other.index;
    return *this;
}

TreeNode* TreeNode::addChild(TreeNode* child)
{
    // From here this node deletes the child, so it must not sit in another node's list.
    children.append(child);
    return child;
}
