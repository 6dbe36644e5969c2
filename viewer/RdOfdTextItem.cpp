/*
 * Paints a text record's glyphs through the base class's outline painting.
 */
#include "RdOfdTextItem.h"

void RdOfdTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintOutline(painter);
}
