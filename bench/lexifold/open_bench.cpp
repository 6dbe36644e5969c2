// Opens a generated 1,000-page package and reads every page, next to the
// time "unzip -qo" takes to unpack the same package. Goal: the whole within
// three times the unzip time.
#include "Lexifold.h"
#include "OfdBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Each page written carries 20 text objects and 20 path objects in a single layer.
constexpr int kPages = 1000;

QByteArray pageContent(int index)
{
    QByteArray objects;
    for (int i = 0; i < 20; ++i) {
        // Page 3, object 5 gets ID 315 and its path 3151; the layer takes index*100 + 1 (301),
        // below the text IDs, which start at +10.
        const QByteArray id = QByteArray::number(index * 100 + i + 10);
        // Rows are 12 units apart: text at y = 10 + 12i and its rule at 20 + 12i, so the last text
        // row starts at 238.
        objects += "<ofd:TextObject ID=\"" + id + "\" Boundary=\"20 " + QByteArray::number(10 + i * 12)
            + " 170 10\" Font=\"2\" Size=\"4\"><ofd:FillColor Value=\"0 0 0\" ColorSpace=\"1\"/>"
              "<ofd:TextCode X=\"0\" Y=\"4\" DeltaX=\"g 30 4\">Line of a generated benchmark page 电子印章</ofd:TextCode>"
              "</ofd:TextObject>"
              "<ofd:PathObject ID=\"" + id + "1\" Boundary=\"20 " + QByteArray::number(20 + i * 12)
            + " 170 1\"><ofd:AbbreviatedData>M 0 0.5 L 170 0.5</ofd:AbbreviatedData></ofd:PathObject>";
    }
    // Each page refers to template 5, which the document entry in writePackage declares.
    return OfdBuilder::xml("Page", "<ofd:Template TemplateID=\"5\"/><ofd:Content><ofd:Layer ID=\""
                                       + QByteArray::number(index * 100 + 1) + "\">" + objects
                                       + "</ofd:Layer></ofd:Content>");
}

QString writePackage(const QString& folder)
{
    QList<QByteArray> pages;
    for (int i = 0; i < kPages; ++i)
        pages.append(pageContent(i));
    OfdBuilder builder;
    // The extra XML names PublicRes.xml and template 5 at Tpls/Tpl_0/Content.xml; the two add
    // calls write those files under Doc_0.
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                               "<ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:ColorSpaces><ofd:ColorSpace ID=\"1\" Type=\"RGB\"/></ofd:ColorSpaces>"
                                       "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"SimSun\"/></ofd:Fonts>"));
    builder.add("Doc_0/Tpls/Tpl_0/Content.xml",
                OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"6\"><ofd:PathObject ID=\"7\" Boundary=\"10 10 190 277\">"
                                        "<ofd:AbbreviatedData>M 0 0 L 190 0 L 190 277 L 0 277 C</ofd:AbbreviatedData>"
                                        "</ofd:PathObject></ofd:Layer></ofd:Content>"));
    const QString path = folder + "/bench.ofd";
    QString error;
    // A package that cannot be written stops the bench, since every later step reads it.
    if (!builder.write(path, &error))
        qFatal("bench: %s", qPrintable(error));
    return path;
}

int objectCount(const Page& page)
{
    int count = 0;
    // Reading each layer's object list is how the loop in main touches every page.
    for (const CT_PageBlock* layer : page.getLayers())
        count += layer->getObjects().size();
    return count;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The scratch folder and everything unpacked into it are removed when scratch goes out of
    // scope at the end of main.
    QTemporaryDir scratch;
    const QString package = writePackage(scratch.path());

    QElapsedTimer timer;
    timer.start();
    // The unzip reference is timed alone. A non-zero exit only prints a note, and the time of the
    // attempt still sets the goal.
    if (QProcess::execute("unzip", {"-qo", package, "-d", scratch.filePath("by-unzip")}) != 0)
        out << "unzip failed\n";
    const qint64 unzipMs = timer.elapsed();

    // One timer runs from here through unpack, open, first page and total, so each later reading
    // includes the phases before it.
    timer.restart();
    const QString folder = scratch.filePath("unpacked");
    const ZipTool::Result result = ZipTool::extractDir(package, folder);
    const qint64 unpackMs = timer.elapsed();
    if (!result.ok())
        qFatal("bench: %s", qPrintable(result.message));

    OFDParser parser(folder + "/OFD.xml");
    const std::unique_ptr<OFD> ofd = parser.takeData();
    // A null result means parsing failed; the message comes from the parser.
    if (!ofd)
        qFatal("bench: %s", qPrintable(parser.getError()));
    const qint64 openMs = timer.elapsed();

    // Takes the first document, the only one writePackage adds.
    const QList<Page*> pages = ofd->getDocuments().first()->getPages();
    const int firstPageObjects = objectCount(*pages.first());
    const qint64 firstPageMs = timer.elapsed();
    int objects = 0;
    for (const Page* page : pages)
        objects += objectCount(*page);
    const qint64 totalMs = timer.elapsed();

    // If unzip took 120 ms, the last line prints a goal of at most 360 ms, against a total that
    // includes unpacking and parsing.
    out << "pages " << pages.size() << ", objects " << objects << " (" << firstPageObjects << " on the first)\n"
        << "unzip -qo     " << unzipMs << " ms\n"
        << "unpack        " << unpackMs << " ms\n"
        << "open          " << openMs << " ms (unpack included)\n"
        << "first page    " << firstPageMs << " ms\n"
        << "total         " << totalMs << " ms (goal: at most " << 3 * unzipMs << " ms)\n";
    return 0;
}
