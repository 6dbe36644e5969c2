#include "StartUp.h"

#include <QApplication>
#include <QTranslator>

namespace StartUp {

bool installTranslator(QApplication& app, QTranslator& translator)
{
    if (!translator.load(":/linguist/linguist_cn.qm"))
        return false;
    return app.installTranslator(&translator);
}

QString documentArgument(int argc, char** argv)
{
    if (argc < 2 || !argv[1])
        return QString();
    return QString::fromLocal8Bit(argv[1]);
}

} // namespace StartUp
