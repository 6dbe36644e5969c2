/*
 * Paints an image record's picture stretched into its rectangle with smooth scaling; a record
 * without a picture draws nothing.
 */
#include "RdOfdImageItem.h"

#include <QPainter>

void RdOfdImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!data || data->image.isNull())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->drawImage(data->rect, data->image);
}
