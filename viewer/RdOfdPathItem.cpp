/*
 * Paints a path record through the base class's outline painting.
 */
#include "RdOfdPathItem.h"

void RdOfdPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintOutline(painter);
}
