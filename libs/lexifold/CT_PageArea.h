#pragma once

#include <QRectF>

// The size of a page, millimetres.
struct CT_PageArea
{
    QRectF physicalBox;
};
