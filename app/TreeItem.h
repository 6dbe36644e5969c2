#pragma once

#include <QTreeWidgetItem>

// A row of the signature list that knows the seal it belongs to.
class TreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    ~TreeItem() override;

    void setSeal(int pageIndex, int sealIndex);
    int pageIndex() const { return m_pageIndex; }
    int sealIndex() const { return m_sealIndex; }

private:
    int m_sealIndex = -1;
    int m_pageIndex = -1;
};
