#pragma once

#include <QString>

// The program's current version, shown in the about box and compared by the
// update check.
class RdAppVersion
{
public:
    static RdAppVersion* instance();
    QString version() const;

private:
    RdAppVersion() = default;

    const QString m_version = QStringLiteral("1.0.0.1");
};
