#pragma once

#include "TreeNode.h"

#include <QMap>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// A one-column tree built from TreeNode records that reports clicks on its
// clickable items as their (type, index) pairs.
class RdTreeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdTreeWidget(QWidget* parent = nullptr);

    // Builds items from the root's children (the root itself is not shown)
    // and deletes the whole node tree.
    void showData(TreeNode* root);
    // Text and icon of the last top-level item built; nothing before showData.
    void setTopItem(const QString& text, const QString& iconPath);
    // Reports the current item, or (0, 0) when it is missing or not clickable.
    void emitCurrentItem();
    void expandAll();
    QTreeWidget* tree() const { return m_tree; }

signals:
    void sigItemClicked(int type, int index);

public slots:
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemPress(QTreeWidgetItem* item, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildChildren(const TreeNode* node, QTreeWidgetItem* parentItem);
    void emitNode(QTreeWidgetItem* item);

    QTreeWidget* m_tree = nullptr;
    QMap<QTreeWidgetItem*, TreeNode> m_nodes;
    QTreeWidgetItem* m_topItem = nullptr;
};
