/*
 * A signature-list row's page and seal, both -1 until setSeal.
 */
#include "TreeItem.h"

TreeItem::~TreeItem() = default;

void TreeItem::setSeal(int pageIndex, int sealIndex)
{
    m_pageIndex = pageIndex;
    m_sealIndex = sealIndex;
}
