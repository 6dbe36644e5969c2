#pragma once

#include <QMap>
#include <QString>

// Application folders by key, filled once on first use.
//   0 writable data location + "/"      1 key 0 + "profiles"   2 key 0 + "cache"
//   3 per-user cache folder of the program (mode 0700)
//   4 home + "/" + application name     5 folder of the executable
//   6 desktop                           7 documents + "/" + application name
class RdAppPaths
{
public:
    static RdAppPaths* instance();

    QString value(int key, const QString& defaultValue = QString()) const;
    // The folder of the key, created with its parents when missing; "" for an
    // unknown key.
    QString path(int key) const;
    // Downloads of the update check: key 3 + "/app", created when missing;
    // "" when it cannot be made.
    QString updateFolder() const;

private:
    RdAppPaths();
    void init();

    QMap<int, QString> m_paths;
};
