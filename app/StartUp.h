#pragma once

#include <QString>

class QApplication;
class QTranslator;
class PassageMainWindow;

namespace StartUp {

// Loads the built-in Chinese translation and installs it when it loaded;
// otherwise the English source texts stay. Returns whether it was installed.
bool installTranslator(QApplication& app, QTranslator& translator);

// The document named on the command line: argv[1] decoded from the local
// 8-bit encoding, or empty. Later arguments are ignored.
QString documentArgument(int argc, char** argv);

} // namespace StartUp
