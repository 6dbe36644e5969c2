#pragma once

#include <QString>
#include <QUrl>

// The settings file "setting.ini": beside the executable, or in the user's
// configuration folder when the executable's folder is not writable (a file
// shipped beside the executable is then copied there first).
//
// Server addresses are settings, base URLs such as "https://host:port":
//   Server/download  update-info file and installer
//   Server/monitor   usage record and feedback
//   Server/forum     support forum
// With no address set nothing is sent or fetched.
class RdAppSettings
{
public:
    static QString filePath();
    // The server's base address followed by path; an empty URL unless the
    // setting holds an http or https address with a host.
    static QUrl serverUrl(const QString& key, const QString& path);
};
