#pragma once

#include <QList>
#include <QString>

// One node of a tree handed to RdTreeWidget. A node owns its children; a
// clickable node reports its (type, index) pair when its item is clicked.
struct TreeNode
{
    TreeNode() = default;
    TreeNode(const QString& text, const QString& icon, bool canClick = false, int nodeType = 0, int nodeIndex = 0);
    ~TreeNode();
    TreeNode(const TreeNode& other);
    TreeNode& operator=(const TreeNode& other);

    // Appends a child (owned) and returns it.
    TreeNode* addChild(TreeNode* child);

    QString nodeText;
    QString iconPath;
    bool clickable = false;
    int type = 0;
    int index = 0;
    QList<TreeNode*> children;
};
