#include "FolderRemover.h"
#include "PassageMainWindow.h"
#include "RdSignalQuit.h"
#include "StartUp.h"
#include "TempFolder.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

int main(int argc, char* argv[])
{
    StartUp::pinLocalTimeZone();
    QApplication app(argc, argv);
    // Made at start, which also sets aside what killed earlier runs left behind.
    RdSignalQuit signalQuit(TCommon::TempFolder::path());
    QApplication::setWindowIcon(QIcon(":/icons/source/icons/dudOvuzid.png"));
    QApplication::setStyle("Fusion");

    const QString document = StartUp::documentArgument(argc, argv);
    StartUp::prepareDocument(document);

    QTranslator qtTranslator;
    QTranslator translator;
    StartUp::installTranslators(app, qtTranslator, translator);

    PassageMainWindow window;
    if (!document.isEmpty())
        window.openFile(document);
    // A signal during the open (its message boxes run their own loops) ends
    // the program before the window shows.
    if (const int signal = signalQuit.caughtSignal())
        return 128 + signal;
    window.show();
    // What killed runs left goes now, without holding the start or the end.
    FolderRemover::instance().removeUnwaited(TCommon::TempFolder::takeLeftovers());
    window.checkUpdate();
    const int result = app.exec();
    return signalQuit.caughtSignal() ? 128 + signalQuit.caughtSignal() : result;
}
