// Loads a generated 1,000-page package through RdParseOfd up to the last
// page's drawing records and compares with "unzip -qo" of the same package.
// Goals: the first page within 50 ms of the end of unpacking, whatever the
// page count; the whole within five times the unzip time.
#include "OfdBuilder.h"
#include "PageInfo.h"
#include "RdParseOfd.h"
#include "RdPkiDelegate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kPages = 1000;

QByteArray pageContent(int index)
{
    QByteArray objects;
    for (int i = 0; i < 20; ++i) {
        const QByteArray id = QByteArray::number(index * 100 + i + 10);
        const QByteArray y = QByteArray::number(10 + i * 12);
        objects += "<ofd:TextObject ID=\"" + id + "\" Boundary=\"20 " + y + " 170 10\" Font=\"2\" Size=\"4\">"
                   "<ofd:FillColor Value=\"0 0 0\" ColorSpace=\"1\"/><ofd:TextCode X=\"0\" Y=\"4\" "
                   "DeltaX=\"g 11 4\">生成的基准页面电子印章示例</ofd:TextCode></ofd:TextObject>"
                   "<ofd:PathObject ID=\"" + id + "1\" Boundary=\"20 " + y + " 170 1\">"
                   "<ofd:AbbreviatedData>M 0 0.5 L 170 0.5</ofd:AbbreviatedData></ofd:PathObject>";
    }
    return OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"" + QByteArray::number(index * 100 + 1) + "\">"
                                       + objects + "</ofd:Layer></ofd:Content>");
}

QString writePackage(const QString& folder)
{
    QList<QByteArray> pages;
    for (int i = 0; i < kPages; ++i)
        pages.append(pageContent(i));
    OfdBuilder builder;
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:ColorSpaces><ofd:ColorSpace ID=\"1\" Type=\"RGB\"/></ofd:ColorSpaces>"
                                       "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>"));
    const QString path = folder + "/bench.ofd";
    QString error;
    if (!builder.write(path, &error))
        qFatal("viewer_load_bench: %s", qPrintable(error));
    return path;
}

qint64 unzipMs(const QString& package, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-qo"), package, QStringLiteral("-d"), folder});
    if (!unzip.waitForFinished(-1) || unzip.exitCode() != 0)
        qFatal("viewer_load_bench: unzip failed");
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString package = writePackage(scratch.path());
    const qint64 unzip = unzipMs(package, scratch.filePath(QStringLiteral("unzipped")));

    QElapsedTimer timer;
    qint64 unpacked = -1;
    qint64 firstPage = -1;
    qint64 lastPage = -1;
    QSharedPointer<OFD> model;
    {
        RdParseOfd loader;
        QObject::connect(&loader, &RdParseOfd::sigDocumentReady, &app, [&](QSharedPointer<OFD> ofd) {
            unpacked = timer.elapsed();
            model = ofd;
        });
        QObject::connect(&loader, &RdParseOfd::sigPageFinish, &app, [&](PageInfo* page, QList<OfdDrawData*> list) {
            if (firstPage < 0)
                firstPage = timer.elapsed();
            if (page->pageIndex + 1 == page->pageCount) {
                lastPage = timer.elapsed();
                app.quit();
            }
            qDeleteAll(list);
            delete page->pkiDelegate;
            delete page;
        });
        QObject::connect(&loader, &RdParseOfd::sigLoadFailed, &app, [](QString reason) {
            qFatal("viewer_load_bench: %s", qPrintable(reason));
        });
        timer.start();
        loader.startParse(package);
        app.exec();
    }

    QTextStream out(stdout);
    out << "pages: " << kPages << '\n'
        << "unzip -qo: " << unzip << " ms\n"
        << "unpack and parse: " << unpacked << " ms\n"
        << "end of unpacking to first page's records: " << firstPage - unpacked << " ms (goal 50)\n"
        << "total to last page's records: " << lastPage << " ms (goal " << 5 * unzip << ", five times unzip)\n";
    return 0;
}
