// Converts and renders generated OFD pages of 200 text objects drawn from
// an embedded font (through CGTransform, with HScale, a one-value DeltaX and
// hexadecimal colours) against their plain twins (the installed font by
// name, decimal colours). Prints the median time per page of
// RdPageConverter::convertPage plus RdDocScene::renderPage for each and
// their ratio. Goal: the text features within 1.5x of the plain twin.
#include "OfdBuilder.h"
#include "RdDocScene.h"
#include "RdEmbeddedFont.h"
#include "RdPageConverter.h"

#include "Lexifold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

const char kFontFile[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const int kPages = 20;
const int kRuns = 5;
const double kGoal = 1.5;

QByteArray pageContent(int index, bool features, const QByteArray& glyphs)
{
    QByteArray objects;
    for (int i = 0; i < 200; ++i) {
        const QByteArray id = QByteArray::number(index * 1000 + i + 10);
        const QByteArray y = QByteArray::number(10 + (i % 50) * 5);
        const QByteArray x = QByteArray::number(10 + (i / 50) * 48);
        objects += "<ofd:TextObject ID=\"" + id + "\" Boundary=\"" + x + " " + y + " 46 5\" Size=\"3.5\" "
            + (features ? "Font=\"3\" HScale=\"0.8\"><ofd:FillColor Value=\"#ee #20 #25\"/>"
                          "<ofd:CGTransform CodePosition=\"0\" CodeCount=\"6\" GlyphCount=\"6\"><ofd:Glyphs>"
                              + glyphs + "</ofd:Glyphs></ofd:CGTransform>"
                        : QByteArray("Font=\"2\"><ofd:FillColor Value=\"238 32 37\"/>"))
            + "<ofd:TextCode X=\"0\" Y=\"4\" DeltaX=\"3.5\">电子印章示例页面电子印章示例</ofd:TextCode></ofd:TextObject>";
    }
    return OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"" + QByteArray::number(index * 1000 + 1) + "\">"
                                       + objects + "</ofd:Layer></ofd:Content>");
}

QString writePackage(const QString& folder, bool features)
{
    RdEmbeddedFont font(QString::fromLatin1(kFontFile));
    QByteArray glyphs;
    for (const QChar c : QStringLiteral("电子印章示例"))
        glyphs += QByteArray::number(font.glyphIndex(c.unicode())) + ' ';
    QFile file(QString::fromLatin1(kFontFile));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("viewer_text_render_bench: no %s", kFontFile);
    QList<QByteArray> pages;
    for (int i = 0; i < kPages; ++i)
        pages.append(pageContent(i, features, glyphs.trimmed()));
    OfdBuilder builder;
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/>"
                                       "<ofd:Font ID=\"3\" FontName=\"Embedded\"><ofd:FontFile>font_3.ttf</ofd:FontFile>"
                                       "</ofd:Font></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/font_3.ttf", file.readAll());
    const QString path = folder + (features ? QStringLiteral("/features.ofd") : QStringLiteral("/plain.ofd"));
    QString error;
    if (!builder.write(path, &error))
        qFatal("viewer_text_render_bench: %s", qPrintable(error));
    return path;
}

// Median milliseconds per page: a fresh converter per run, as the pipeline
// has one per thread.
double measure(const QString& package, const QString& folder)
{
    if (!ZipTool::extractDir(package, folder).ok())
        qFatal("viewer_text_render_bench: cannot unpack %s", qPrintable(package));
    OFDParser parser(folder + QStringLiteral("/OFD.xml"));
    const std::unique_ptr<OFD> ofd = parser.takeData();
    if (!ofd || ofd->getDocuments().isEmpty())
        qFatal("viewer_text_render_bench: cannot parse %s", qPrintable(package));
    const Document* document = ofd->getDocuments().first();
    std::vector<double> perPage;
    for (int run = 0; run < kRuns; ++run) {
        const RdPageConverter converter(document);
        RdDocScene scene;
        QElapsedTimer timer;
        timer.start();
        int index = 0;
        for (const Page* page : document->getPages()) {
            scene.addOfdPage(converter.pageSize(page), converter.convertPage(page));
            scene.renderPage(index++);
        }
        perPage.push_back(timer.nsecsElapsed() / 1e6 / std::max(1, index));
    }
    std::sort(perPage.begin(), perPage.end());
    return perPage[perPage.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const double plain = measure(writePackage(scratch.path(), false), scratch.path() + QStringLiteral("/plain"));
    const double features = measure(writePackage(scratch.path(), true), scratch.path() + QStringLiteral("/features"));
    const double ratio = features / std::max(plain, 0.001);
    QTextStream out(stdout);
    out << "OFD text pages, conversion plus renderPage, median ms per page of " << kRuns << " runs of " << kPages
        << " pages\n"
        << QStringLiteral("plain twin %1 ms  embedded font, CGTransform, HScale, DeltaX, hex colours %2 ms  ratio %3  %4\n")
               .arg(plain, 0, 'f', 2)
               .arg(features, 0, 'f', 2)
               .arg(ratio, 0, 'f', 2)
               .arg(ratio <= kGoal ? QStringLiteral("met (goal %1x)").arg(kGoal)
                                   : QStringLiteral("MISSED (goal %1x)").arg(kGoal));
    return 0;
}
