/*
 * Builds a QTreeWidget from a TreeNode tree and maps clicks back to nodes. showData walks the
 * nodes depth first and makes one item per child, bold at the top level. It keeps a copy of each
 * clickable node keyed by its item, and the nodes are then deleted, so only these copies remain.
 * Clicks, right presses and emitCurrentItem all resolve an item through that map.
 */
#include "RdTreeWidget.h"

#include <QApplication>
#include <QDebug>
#include <QTreeWidget>

RdTreeWidget::RdTreeWidget(QWidget* parent)
    : QWidget(parent)
    , m_tree(new QTreeWidget(this))
{
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setStyleSheet("color:rgb(100, 100, 100);");
    connect(m_tree, &QTreeWidget::itemClicked, this, &RdTreeWidget::onItemClicked);
    connect(m_tree, &QTreeWidget::itemPressed, this, &RdTreeWidget::onItemPress);
}

void RdTreeWidget::showData(TreeNode* root)
{
    if (!root)
        return;
    // Starts without a parent item, so the root's own children become top-level items.
    buildChildren(root, nullptr);
    delete root;
    qDebug() << "RdTreeWidget::showData" << m_tree->size();
}

void RdTreeWidget::buildChildren(const TreeNode* node, QTreeWidgetItem* parentItem)
{
    for (const TreeNode* child : node->children) {
        QTreeWidgetItem* item = parentItem ? new QTreeWidgetItem(parentItem, QStringList(child->nodeText))
                                           : new QTreeWidgetItem(m_tree, QStringList(child->nodeText));
        if (!parentItem) {
            QFont font = item->font(0);
            font.setPixelSize(12);
            font.setWeight(QFont::Bold);
            item->setFont(0, font);
            // Overwritten for each top-level item, so setTopItem ends up acting on the last one.
            m_topItem = item;
        }
        item->setToolTip(0, child->nodeText);
        item->setIcon(0, QIcon(child->iconPath));
        // Stored by value, which is why the nodes can be deleted once building is done.
        if (child->clickable)
            m_nodes.insert(item, *child);
        buildChildren(child, item);
    }
}

void RdTreeWidget::setTopItem(const QString& text, const QString& iconPath)
{
    if (!m_topItem)
        return;
    m_topItem->setText(0, text);
    m_topItem->setIcon(0, QIcon(iconPath));
}

void RdTreeWidget::emitCurrentItem()
{
    // A default node stands in when the current item is null or not clickable.
    const TreeNode none;
    const TreeNode node = m_nodes.value(m_tree->currentItem(), none);
    emit sigItemClicked(node.type, node.index);
}

void RdTreeWidget::expandAll()
{
    m_tree->expandAll();
}

void RdTreeWidget::onItemClicked(QTreeWidgetItem* item, int)
{
    emitNode(item);
}

void RdTreeWidget::onItemPress(QTreeWidgetItem* item, int)
{
    // Only the right button alone counts; left clicks arrive through onItemClicked, so a left
    // press is not reported twice.
    if (QApplication::mouseButtons() == Qt::RightButton)
        emitNode(item);
}

void RdTreeWidget::emitNode(QTreeWidgetItem* item)
{
    const auto found = m_nodes.constFind(item);
    if (found != m_nodes.constEnd())
        emit sigItemClicked(found->type, found->index);
}

void RdTreeWidget::resizeEvent(QResizeEvent* event)
{
    m_tree->resize(size());
    QWidget::resizeEvent(event);
}
