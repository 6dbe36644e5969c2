/*
 * Keeps one fixed version string in a function-local static singleton.
 */
#include "RdAppVersion.h"

RdAppVersion* RdAppVersion::instance()
{
    static RdAppVersion version;
    return &version;
}

QString RdAppVersion::version() const
{
    return m_version;
}
