#pragma once

#include <QString>

class QApplication;
class QTranslator;
class PassageMainWindow;

namespace StartUp {

// Without TZ the C library looks at /etc/localtime again on every local-time
// conversion (unpacking converts each package entry's time); naming that
// file in TZ, as the system default, makes it read once. Call first in main,
// before any thread starts; a TZ already set is kept.
void pinLocalTimeZone();

// Loads Qt's own Chinese texts (standard buttons, file and print dialogs;
// qtbase_zh_CN from Qt's translations folder) and the built-in Chinese
// translation, and installs each that loaded; otherwise the English texts
// stay. Returns whether the built-in translation was installed.
bool installTranslators(QApplication& app, QTranslator& qtTranslator, QTranslator& translator);

// The document named on the command line: argv[1] decoded from the local
// 8-bit encoding, or empty. Later arguments are ignored.
QString documentArgument(int argc, char** argv);

// Starts the work on the document to open that needs no window (an OFD
// package's check) while the window is built.
void prepareDocument(const QString& document);

} // namespace StartUp
