#pragma once

#include <QString>

// File replacement that never leaves a half-written target.
class RdSafeFile
{
public:
    // Copies source over target through a temporary file beside the target
    // that is renamed into place; on failure the target is as it was.
    static bool copyReplacing(const QString& source, const QString& target);
};
