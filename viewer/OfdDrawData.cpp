#include "OfdDrawData.h"

void OfdDrawData::registerMetaType()
{
    static const int id = qRegisterMetaType<QList<OfdDrawData*>>("QList<OfdDrawData*>");
    Q_UNUSED(id);
}
