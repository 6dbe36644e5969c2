/*
 * Startup steps that main runs before and around building the window: pinning the time zone,
 * installing the two translators, reading the document argument and starting an OFD package's
 * unpack check early.
 */
#include "StartUp.h"

#include "ZipTool.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace StartUp {

void pinLocalTimeZone()
{
    // Only an unset TZ is written, so a zone the user chose is kept.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

bool installTranslators(QApplication& app, QTranslator& qtTranslator, QTranslator& translator)
{
    if (qtTranslator.load("qtbase_zh_CN", QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    else
        qWarning() << "StartUp::installTranslators" << "Qt's Chinese translation is missing";
    // Qt's own translation is optional and only warned about; a missing built-in one returns false
    // before anything is installed for it.
    if (!translator.load(":/linguist/linguist_cn.qm"))
        return false;
    return app.installTranslator(&translator);
}

void prepareDocument(const QString& document)
{
    // Any non-empty name whose suffix is not pdf in any case goes to the unpacker: "a.ofd" and "a"
    // do, "b.PDF" does not.
    if (!document.isEmpty() && QFileInfo(document).suffix().compare("pdf", Qt::CaseInsensitive) != 0)
        ZipTool::prepareUnpack(document);
}

QString documentArgument(int argc, char** argv)
{
    if (argc < 2 || !argv[1])
        return QString();
    return QString::fromLocal8Bit(argv[1]);
}

} // namespace StartUp
