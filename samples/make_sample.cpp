// Writes the sample document opened by "make run": two A4 pages sharing a
// template with a border, a bilingual title in a font resource, a filled
// rectangle and a stroked line.
#include "OfdBuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>

namespace {

// Object IDs in a block of one hundred per page: page 2, object 3 gives 203; they stay distinct
// only while object is below 100.
QByteArray id(int page, int object)
{
    return QByteArray::number(page * 100 + object);
}

QByteArray title(const QByteArray& objectId, const QByteArray& text, double y)
{
    return "<ofd:TextObject ID=\"" + objectId + "\" Boundary=\"20 "
        + QByteArray::number(y) + " 170 12\" Font=\"2\" Size=\"8\">"
        "<ofd:FillColor Value=\"20 40 120\" ColorSpace=\"1\"/>"
        "<ofd:TextCode X=\"0\" Y=\"8\">" + text + "</ofd:TextCode></ofd:TextObject>";
}

// Page content with template 5 as background; its layer and four objects take IDs from id, so page
// 1 uses 101 to 105 and page 2 uses 201 to 205, apart from the template's IDs 6 and 7.
QByteArray page(int number)
{
    const QByteArray label = QByteArray::number(number);
    return OfdBuilder::xml("Page",
        "<ofd:Template TemplateID=\"5\" ZOrder=\"Background\"/>"
        "<ofd:Content><ofd:Layer ID=\"" + id(number, 1) + "\">"
        + title(id(number, 2), "电子印章示例文档 第" + label + "页", 30)
        + title(id(number, 3), "Sample sealed document, page " + label, 45)
        + "<ofd:PathObject ID=\"" + id(number, 4) + "\" Boundary=\"20 70 80 40\" Fill=\"true\" Stroke=\"false\">"
          "<ofd:FillColor Value=\"230 200 80\" ColorSpace=\"1\"/>"
          "<ofd:AbbreviatedData>M 0 0 L 80 0 L 80 40 L 0 40 C</ofd:AbbreviatedData></ofd:PathObject>"
          "<ofd:PathObject ID=\"" + id(number, 5) + "\" Boundary=\"20 130 170 1\" LineWidth=\"0.5\">"
          "<ofd:StrokeColor Value=\"200 30 30\" ColorSpace=\"1\"/>"
          "<ofd:AbbreviatedData>M 0 0.5 L 170 0.5</ofd:AbbreviatedData></ofd:PathObject>"
          "</ofd:Layer></ofd:Content>");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes the sample OFD document.");
    parser.addHelpOption();
    parser.addPositionalArgument("output", "The OFD file to write.", "OUTPUT.ofd");
    // Unknown options are refused rather than taken for a file name.
    if (!parser.parse(QCoreApplication::arguments())) {
        qWarning().noquote() << "make_sample:" << parser.errorText();
        return 2;
    }
    // showHelp prints the help text and ends the process with the given code.
    if (parser.isSet("help"))
        parser.showHelp(0);
    // Exactly one output path is required; none or several print the help text and exit with 2.
    if (parser.positionalArguments().size() != 1) {
        qWarning().noquote() << parser.helpText();
        return 2;
    }
    OfdBuilder builder;
    // commonData links PublicRes.xml and declares template 5, which the page entries and the
    // template entry below must match.
    builder.addDocument({page(1), page(2)},
                        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                        "<ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:ColorSpaces><ofd:ColorSpace ID=\"1\" Type=\"RGB\"/></ofd:ColorSpaces>"
                                "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\""
                                " FamilyName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    // The template border: 190 by 277 starting 10 from the left and top, which leaves a 10 margin
    // on each side of the 210 by 297 page area.
    builder.add("Doc_0/Tpls/Tpl_0/Content.xml",
                OfdBuilder::xml("Page",
                                "<ofd:Content><ofd:Layer ID=\"6\" Type=\"Background\">"
                                "<ofd:PathObject ID=\"7\" Boundary=\"10 10 190 277\" LineWidth=\"0.8\">"
                                "<ofd:StrokeColor Value=\"60 60 60\" ColorSpace=\"1\"/>"
                                "<ofd:AbbreviatedData>M 0 0 L 190 0 L 190 277 L 0 277 C</ofd:AbbreviatedData>"
                                "</ofd:PathObject></ofd:Layer></ofd:Content>"));
    QString error;
    // The package is written only after every entry exists, because write reads the whole entry
    // list once.
    if (!builder.write(parser.positionalArguments().first(), &error)) {
        qWarning() << "make_sample:" << error;
        return 1;
    }
    return 0;
}
