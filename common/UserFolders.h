#pragma once

#include <QString>

namespace TCommon {

// Per-user locations taken from the process environment (XDG base
// directories), so a test redirects every copy of this code at once by
// setting its own environment.
class UserFolders
{
public:
    // $XDG_CONFIG_HOME, else $HOME/.config.
    static QString configHome();
    // $XDG_CACHE_HOME, else $HOME/.cache.
    static QString cacheHome();
    // Creates the folder with its missing parents and gives it mode 0700.
    // Returns the path, or an empty string when it cannot be created.
    static QString ensurePrivate(const QString& path);
};

} // namespace TCommon
