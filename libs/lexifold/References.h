#pragma once

#include "CT_Reference.h"

#include <QList>
#include <QString>

class References
{
public:
    // The digest method: a name ("SM3") or an object identifier; "MD5" when absent.
    QString getCheckMethod() const { return checkMethod; }
    QList<CT_Reference> getReferences() const { return references; }

    QString checkMethod = QStringLiteral("MD5");
    QList<CT_Reference> references;
};
