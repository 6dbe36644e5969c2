#include "PassageMainWindow.h"
#include "StartUp.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(":/icons/source/icons/dudOvuzid.png"));
    QApplication::setStyle("Fusion");

    QTranslator translator;
    StartUp::installTranslator(app, translator);

    PassageMainWindow window;
    const QString document = StartUp::documentArgument(argc, argv);
    if (!document.isEmpty())
        window.openFile(document);
    window.show();
    window.checkUpdate();
    return app.exec();
}
