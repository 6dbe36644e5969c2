// XML reading refuses DTDs and entities and caps size and depth, for the
// package files and for hostile files made by others.
#include "CorpusGuard.h"
#include "LexifoldTestSupport.h"

#include "XmlElement.h"
#include "XmlValues.h"

#include <QDir>

// The fixture adds nothing to LexifoldTest; it only groups these cases, which use its helpers
// corpus(), path(), readFile() and writePackage().
class XmlTest : public LexifoldTest
{
};

TEST_F(XmlTest, RefusesHostileCorpusFiles)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    // Each hostile corpus file must be refused, and its error must mention "document type", so the
    // refusal has to come from the document type declaration rather than from a later symptom.
    const struct
    {
        const char* name;
        const char* want;
    } kTests[] = {
        {"cyclic.xml", "document type"},
        {"dtd.xml", "document type"},
        {"external.xml", "document type"},
        {"external_file.xml", "document type"},
        {"quadratic.xml", "document type"},
        {"xmlbomb.xml", "document type"},
        {"xmlbomb2.xml", "document type"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        QString error;
        // parseFile yields a pointer-like result that is false on failure, with the reason written
        // into error.
        EXPECT_FALSE(XmlElement::parseFile(corpus(QStringLiteral("xml/") + t.name), &error));
        EXPECT_TRUE(error.contains(t.want)) << error.toStdString();
    }
    QString error;
    // The benign file must still parse, so refusing the hostile files is not a blanket failure; it
    // has two "element" children, and the one child() returns carries key="value".
    const auto simple = XmlElement::parseFile(corpus("xml/simple.xml"), &error);
    ASSERT_TRUE(simple) << error.toStdString();
    EXPECT_EQ(simple->children("element").size(), 2);
    EXPECT_EQ(simple->child("element")->attribute("key"), "value");
}

TEST_F(XmlTest, RefusesMalformedAndOversizedInput)
{
    // This is kMaxDepth + 1 opening tags that are never closed, so the depth limit has to report
    // "nested too deep" before the missing end tags would report a premature end.
    const QByteArray deep = QByteArray("<a>").repeated(XmlElement::kMaxDepth + 1);
    // Input with no root element, whether empty or only a comment, ends prematurely; syntax errors
    // and undeclared entities must name their line; an internal DTD subset is refused like an
    // external one.
    const struct
    {
        const char* name;
        QByteArray data;
        const char* want;
    } kTests[] = {
        {"empty", "", "Premature end"},
        {"only a comment", "<!-- c -->", "Premature end"},
        {"not well formed", "<a><b></a>", "line 1"},
        {"undeclared entity", "<a>&x;</a>", "line 1"},
        {"too deep", deep, "nested too deep"},
        {"internal subset", "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", "document type"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        QString error;
        EXPECT_FALSE(XmlElement::parse(t.data, &error));
        EXPECT_TRUE(error.contains(t.want)) << error.toStdString();
    }
    // resize makes a zero-filled file one byte over kMaxFileSize, and the expected "larger than"
    // message shows that the size check decides the case before any content is read as XML.
    QFile big(path("big.xml"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(XmlElement::kMaxFileSize + 1));
    big.close();
    QString error;
    EXPECT_FALSE(XmlElement::parseFile(big.fileName(), &error));
    EXPECT_TRUE(error.contains("larger than")) << error.toStdString();
}

namespace {

// The same count is used for elements and attributes; on a single element it far exceeds the
// 1024-attribute limit that the expected error names.
const int kManyNames = 200000;

// kManyNames elements or attributes, each with a name of its own.
QByteArray distinctNames(const char* before, const char* pattern, const char* after)
{
    // Each copy of pattern has every '%' replaced by the index, e.g. "<e%/>" with i = 7 gives
    // "<e7/>", so no two names repeat.
    QByteArray xml(before);
    for (int i = 0; i < kManyNames; ++i)
        xml += QByteArray(pattern).replace("%", QByteArray::number(i));
    return xml + after;
}

QByteArray attributeOf(int length)
{
    // attributeOf(3) gives <a v="xxx"/>, a single attribute whose value is exactly length
    // characters long.
    return "<a v=\"" + QByteArray(length, 'x') + "\"/>";
}

} // namespace

// Names and attributes cost time and memory in proportion to their number and
// size; an element has at most kMaxAttributes attributes of at most
// kMaxAttributeLength characters.
TEST_F(XmlTest, ManyNamesAndLongAttributes)
{
    // A null error means the parse must succeed with that many children of the root; the '=' case
    // expects 0 children, so comments and text are not counted as children.
    const struct
    {
        const char* name;
        QByteArray data;
        int children;
        const char* error;
    } kTests[] = {
        {"200000 distinct element names", distinctNames("<r>", "<e%/>", "</r>"), kManyNames, nullptr},
        {"200000 distinct attribute names, one per element", distinctNames("<r>", "<e a%=\"1\"/>", "</r>"),
         kManyNames, nullptr},
        {"200000 distinct attribute names on one element", distinctNames("<r><e", " a%=\"1\"", "/></r>"), 0,
         "more than 1024 attributes"},
        {"many '=' in quoted values, comments and text",
         distinctNames("<r v=\"", "=", "\" w='==>'><!-- = = -->a = b</r>"), 0, nullptr},
        {"attribute of the largest length", attributeOf(XmlElement::kMaxAttributeLength), 0, nullptr},
        {"attribute one character too long", attributeOf(XmlElement::kMaxAttributeLength + 1), 0, "attribute longer"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        QString error;
        const std::unique_ptr<XmlElement> root = XmlElement::parse(t.data, &error);
        // When an error is expected the root must be null, and continue skips the child count
        // check.
        if (t.error) {
            EXPECT_FALSE(root);
            EXPECT_TRUE(error.contains(t.error)) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(root) << error.toStdString();
        EXPECT_EQ(root->children().size(), t.children);
    }
}

TEST_F(XmlTest, HostileFilesInAPackageFailCleanly)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const QByteArray bomb = readFile(corpus("xml/xmlbomb.xml"));
    // opens tells whether the package as a whole must still load; a null ofdXml keeps the
    // builder's own OFD.xml.
    const struct
    {
        const char* name;
        QByteArray ofdXml;
        QByteArray pageXml;
        bool opens;
    } kTests[] = {
        {"entity bomb as the entry file", bomb, page(""), false},
        {"entity bomb as a page", QByteArray(), bomb, true},
        {"not an OFD entry file", "<Other/>", page(""), false},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        OfdBuilder builder;
        builder.addDocument({t.pageXml});
        // QByteArray() is null, unlike an empty literal, so only the cases that supply an entry
        // file replace OFD.xml.
        if (!t.ofdXml.isNull())
            builder.add("OFD.xml", t.ofdXml);
        // Each case unpacks into its own folder, named after it, so no case reads another case's
        // files.
        const QString folder = path(QString("unpacked-") + t.name);
        ASSERT_TRUE(ZipTool::extractDir(writePackage(builder, "hostile.ofd"), folder).ok());
        OFDParser parser(folder + "/OFD.xml");
        const std::unique_ptr<OFD> ofd = parser.takeData();
        EXPECT_EQ(static_cast<bool>(ofd), t.opens) << parser.getError().toStdString();
        // A package that fails to open must leave a non-empty parser error.
        if (!ofd) {
            EXPECT_FALSE(parser.getError().isEmpty());
            continue;
        }
        // When only the page holds the bomb, the document opens, but that page has no layers and
        // keeps the document-type error on itself.
        const Page* first = ofd->getDocuments().first()->getPages().first();
        EXPECT_TRUE(first->getLayers().isEmpty());
        EXPECT_TRUE(first->getError().contains("document type")) << first->getError().toStdString();
    }
}

TEST_F(XmlTest, BoxesReadFourFiniteNumbers)
{
    // A box needs exactly four finite numbers separated by white space, including no-break and
    // ideographic spaces; e.g. "1e1 -.5 +2 0.25E-1" gives x 10, y -0.5, width 2, height 0.025. Any
    // other count, commas, a second decimal point, inf, nan, or 1e400 (beyond double) gives a null
    // QRectF.
    const struct
    {
        const char* name;
        QString text;
        QRectF want;
    } kTests[] = {
        {"plain", "1 2 3 4", QRectF(1, 2, 3, 4)},
        {"runs of white space", "\t1  2\n3\r\n4 ", QRectF(1, 2, 3, 4)},
        {"no-break and ideographic spaces separate", QStringLiteral("1\u00a02\u30003 4"), QRectF(1, 2, 3, 4)},
        {"exponents and signs", "1e1 -.5 +2 0.25E-1", QRectF(10, -0.5, 2, 0.025)},
        {"three numbers", "1 2 3", QRectF()},
        {"five numbers", "1 2 3 4 5", QRectF()},
        {"commas", "1,2,3,4", QRectF()},
        {"comma inside a number", "1 2 3 4,5", QRectF()},
        {"two decimal points", "1 2 3 4.5.6", QRectF()},
        {"infinite", "1 2 inf 4", QRectF()},
        {"overflowing", "1 2 1e400 4", QRectF()},
        {"not a number", "1 2 nan 4", QRectF()},
        {"empty", "", QRectF()},
        {"white space only", "  \t ", QRectF()},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const QRectF box = XmlValues::box(t.text);
        // isNull is compared on its own as well as equality, so a failed read must also be null
        // and not just equal to the expected box.
        EXPECT_EQ(box.isNull(), t.want.isNull());
        EXPECT_EQ(box, t.want);
    }
}

// A page list is read as the reader reads it, whether its entries are plain
// (read from the bytes) or not (left to the reader): same entries, same
// values, same errors with the same line numbers.
TEST_F(XmlTest, StreamedChildrenReadAsTheReaderReadsThem)
{
    // Shared root start tag, binding the prefix d, for most of the cases.
    const QByteArray open = "<d:Doc xmlns:d=\"urn:d\">";
    const struct
    {
        // Only the first Pages list directly below the root is streamed; a list inside a comment,
        // a nested list and a second list yield nothing. Values must come out decoded as the
        // reader gives them: &amp; becomes & and a tab becomes a space.
        const char* name;
        QByteArray data;
        const char* want;
        const char* error;
    } kTests[] = {
        {"plain", open + "<d:Pages><d:Page ID=\"1\" BaseLoc=\"a\"/>\n <d:Page ID='2'  BaseLoc = \"b\" /></d:Pages></d:Doc>",
         "1:a 2:b", nullptr},
        {"no prefix", "<Doc><Pages><Page ID=\"1\" BaseLoc=\"a\"/></Pages></Doc>", "1:a", nullptr},
        {"a list in a comment first",
         open + "<!--<d:Pages><d:Page ID=\"9\" BaseLoc=\"x\"/>--><d:Pages><d:Page ID=\"1\" BaseLoc=\"a\"/></d:Pages></d:Doc>",
         "1:a", nullptr},
        {"a list not below the root", open + "<d:B><d:Pages><d:Page ID=\"9\" BaseLoc=\"x\"/></d:Pages></d:B></d:Doc>", "",
         nullptr},
        {"a second list", open + "<d:Pages><d:Page ID=\"1\" BaseLoc=\"a\"/></d:Pages><d:Pages><d:Page ID=\"2\" BaseLoc=\"b\"/></d:Pages></d:Doc>",
         "1:a", nullptr},
        {"a reference after plain entries",
         open + "<d:Pages><d:Page ID=\"1\" BaseLoc=\"a\"/><d:Page ID=\"2\" BaseLoc=\"a&amp;b\"/></d:Pages></d:Doc>",
         "1:a 2:a&b", nullptr},
        {"a tab in a value", open + "<d:Pages><d:Page ID=\"1\" BaseLoc=\"a\tb\"/></d:Pages></d:Doc>", "1:a b", nullptr},
        {"an entry with content", open + "<d:Pages><d:Page ID=\"1\" BaseLoc=\"a\"><d:X/></d:Page></d:Pages></d:Doc>",
         "1:a", nullptr},
        {"non-ASCII before the list",
         "<d:Doc xmlns:d=\"urn:d\" T=\"\xC3\xA9\"><d:Pages><d:Page ID=\"1\" BaseLoc=\"\xE9\xA1\xB5\"/></d:Pages></d:Doc>",
         "1:\xE9\xA1\xB5", nullptr},
        {"another encoding declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + open + "<d:Pages><d:Page ID=\"1\" BaseLoc=\"a\"/></d:Pages></d:Doc>",
         "1:a", nullptr},
        {"its own namespace", open + "<d:Pages><d:Page xmlns:d=\"urn:e\" ID=\"1\" BaseLoc=\"a\"/></d:Pages></d:Doc>", "1:a",
         nullptr},
        {"an attribute twice", open + "<d:Pages><d:Page ID=\"1\" ID=\"2\" BaseLoc=\"a\"/></d:Pages></d:Doc>", "",
         "line 1"},
        {"attributes run together", open + "<d:Pages><d:Page ID=\"1\"BaseLoc=\"a\"/></d:Pages></d:Doc>", "", "line 1"},
        {"an undeclared prefix", "<Doc><Pages><x:Page ID=\"1\" BaseLoc=\"a\"/></Pages></Doc>", "", "line 1"},
        {"an error after the list",
         open + "<d:Pages>\n<d:Page ID=\"1\" BaseLoc=\"a\"/>\n<d:Page ID=\"2\" BaseLoc=\"b\"/>\n</d:Pages><b></d:Doc>", "1:a 2:b",
         "line 4"},
        {"a document type first",
         "<!DOCTYPE d:Doc [<!ENTITY e \"x\">]>" + open + "<d:Pages><d:Page ID=\"1\" BaseLoc=\"a\"/></d:Pages></d:Doc>", "",
         "document type"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        QStringList taken;
        // Entries are matched by local name, as the no-prefix and own-namespace cases show; the
        // callback records each entry as "ID:BaseLoc", e.g. "1:a".
        const XmlStreamed pages{QStringLiteral("Pages"), QStringLiteral("Page"),
                                [&taken](const QXmlStreamAttributes& page) {
                                    taken.append(page.value(QLatin1String("ID")) + ':'
                                                 + page.value(QLatin1String("BaseLoc")));
                                }};
        QString error;
        const auto root = XmlElement::parse(t.data, &error, {}, &pages);
        // taken is checked before the result, so entries delivered before a failure count; with a
        // document type first, none may be delivered.
        EXPECT_EQ(taken.join(' '), QString::fromUtf8(t.want));
        if (t.error) {
            EXPECT_FALSE(root);
            EXPECT_TRUE(error.contains(t.error)) << error.toStdString();
        } else {
            EXPECT_TRUE(root) << error.toStdString();
        }
    }
}
