// The program's Qt resources: every icon the program asks for, the style
// sheet and the Chinese translation compiled from linguist_cn.ts.

#include "IconList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// Resource prefix of every icon; it ends in a slash, so the relative paths from icons.list,
// partIconPaths and kNamedIcons are appended to it directly.
const QString kIconRoot = ":/icons/source/icons/";

// Icon keys of the menus and the main tool bar, each with all three pictures.
const char *const kMenuKeys[] = {"openfile", "save", "saveas", "print", "seal",
                                 "sealset", "about", "update", "feedback"};
// Icon keys of the left panel's tool bar (unchecked and checked pictures).
const char *const kLeftKeys[] = {"thumb", "signature"};
// Page and zoom buttons: active and disabled pictures.
const char *const kNavigationKeys[] = {"page_up", "page_down", "zoom_in", "zoom_out"};

// An icon used under a fixed file name; partIcons checks that it loads and, when size is valid,
// that its dimensions match exactly.
struct NamedIcon
{
    const char *name;
    QSize size;  // invalid: any size
};

const NamedIcon kNamedIcons[] = {
    {"dudOvuzid.png", QSize(34, 37)},
    {"signature_1.png", QSize()},
    {"signerror_1.png", QSize()},
    {"unknown_1.png", QSize()},
    {"certify_22.png", QSize(22, 22)},
    {"certify_err_22.png", QSize(22, 22)},
    {"T_1.png", QSize()},
    {"lv1_1.png", QSize()},
    {"lv2_1.png", QSize()},
    {"lv3_1.png", QSize()},
    {"lv4_1.png", QSize()},
    {"lv_Question_1.png", QSize()},
    {"signature_16.png", QSize(16, 16)},
    {"signerror_16.png", QSize(16, 16)},
    {"certify_16.png", QSize(16, 16)},
    {"cert16.png", QSize(16, 16)},
    {"folder_closed.png", QSize()},
    {"icon_no_sign.png", QSize()},
    {"btn_ret_normal.png", QSize()},
    {"btn_ret_press.png", QSize()},
    {"greenbt_n.png", QSize()},
    {"greenbt_h.png", QSize()},
    {"greenbt_p.png", QSize()},
    {"menu_overflow_down.png", QSize()},
};

// The translation must keep all the markup, the colours and %1; want is made by replace on a copy,
// so it differs from the source only in the replaced word.
const QString kAboutSource =
    "<p style=\"color:rgb(120, 120, 120);font-size:14px;\">Reader <b style=\"color:rgb(59, 183, "
    "120);font-size:16px;\">%1</b></p>";

// One translations row: the context, source and disambiguation passed to
// QCoreApplication::translate, and the text it must return.
struct Translation
{
    const char *name;
    const char *context;
    QString source;
    // nullptr when there is no disambiguation; it becomes a null QString in the data row, which
    // translations() turns back into a null pointer.
    const char *comment;
    // Equals the source in the last two rows, because translate returns the source unchanged when
    // the context or the source has no entry.
    QString want;
};

const Translation kTranslations[] = {
    {"menu File", "PassageMainWindow", "File", nullptr, "文件"},
    {"menu About", "PassageMainWindow", "About", nullptr, "关于"},
    {"tool bar item", "PassageMainWindow", "Insert seal", nullptr, "盖章"},
    {"feedback failure", "RdUsagePoster", "Network error, sending failed", nullptr, "网络错误，发送失败"},
    {"file filter", "RdDocumentRoad", "OFD files(*.ofd)", nullptr, "OFD 文件(*.ofd)"},
    {"status bar text", "RdCenterWidget", "At least one signature is invalid", nullptr, "至少一个签名是无效"},
    {"disambiguated button", "RdSignTipsWidget", "Show Signature", "查看签名", "查看签名"},
    {"left panel", "RdLeftToolWidget", "Thumbnail", nullptr, "缩略图"},
    {"list row with argument", "RdLeftToolWidget", "Area:S%1 is on the %2 page", nullptr, "域：S%1位于第%2页"},
    {"context menu", "RdSignaturePage", "Skip to signature field", nullptr, "跳至签名域"},
    {"same source, other context", "RdAddSignature", "Signature", nullptr, "签名"},
    {"certificate field", "RdCertificateDialog", "CRL", nullptr, "CRL分发点"},
    {"update close", "RdVersionUpdateDialog", "Close", "关闭", "关闭"},
    {"update new version", "RdVersionUpdateDialog", "New version", "有新版本了", "有新版本了"},
    {"feedback forum", "RdFeedBackDialog", "Forum >>", nullptr, "论坛 >>"},
    {"about version line", "RdAboutDialog", kAboutSource, nullptr,
     QString(kAboutSource).replace("Reader", "岚签助手")},
    {"unknown context keeps source", "NoSuchClass", "File", nullptr, "File"},
    {"unknown source kept", "PassageMainWindow", "No such text", nullptr, "No such text"},
};

// Paths the widgets compose from key and state: 9 menu keys × 3 states, 2 left keys × 2 and 4
// navigation keys × 2, 39 paths in all; e.g. save with press gives menu/icon_save_press.png.
QStringList partIconPaths()
{
    QStringList paths;
    for (const char *key : kMenuKeys) {
        for (const char *state : {"normal", "press", "disable"})
            paths << kIconRoot + QString("menu/icon_%1_%2.png").arg(key, state);
    }
    for (const char *key : kLeftKeys) {
        for (const char *state : {"normal", "press"})
            paths << kIconRoot + QString("icon_%1_%2.png").arg(key, state);
    }
    for (const char *key : kNavigationKeys) {
        // Navigation names take no icon_ prefix: zoom_in with disable gives
        // menu/zoom_in_disable.png.
        for (const char *state : {"press", "disable"})
            paths << kIconRoot + QString("menu/%1_%2.png").arg(key, state);
    }
    return paths;
}

// True at the first pixel with nonzero alpha; a fully transparent picture, or one with no pixels,
// gives false.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// Highest HSV saturation (0 to 255) over pixels with alpha above 128, so faint edge pixels are
// ignored; 0 when there are no such pixels.
int maxSaturation(const QImage &image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = QColor::fromRgba(image.pixel(x, y));
            if (color.alpha() > 128)
                most = qMax(most, color.hsvSaturation());
        }
    }
    return most;
}

// A set, so order and repeats don't matter: "S%1 ... %2" and "%2 ... S%1" give the same set. Only
// one digit is read, so %10 counts as %1.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression pattern("%\\d");
    QSet<QString> found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured());
    return found;
}

// Filled by collectWarnings while styleSheet has it installed; styleSheet clears it first.
QStringList warnings;

// Keeps every message except debug and info ones, so warnings and critical messages both fail
// styleSheet.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}

}  // namespace

class ResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listedIcons_data();
    void listedIcons();
    void partIcons_data();
    void partIcons();
    void styleSheet();
    void translations_data();
    void translations();
    void translationSourceComplete();
    void everyShownTextTranslated();

private:
    // Must stay alive while installed, since QCoreApplication keeps only a pointer to it;
    // initTestCase installs it before any other slot runs.
    QTranslator m_translator;
};

void ResourcesTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // If loading fails, the run stops here instead of every lookup quietly returning its source
    // text.
    QVERIFY(m_translator.load(":/linguist/linguist_cn.qm"));
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void ResourcesTest::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

void ResourcesTest::listedIcons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("disabled");
    QVector<IconEntry> entries;
    QString error;
    // NIMBRA_SOURCE_DIR is joined with the literal path at compile time; a failed read stops the
    // data function with the reader's error text.
    QVERIFY2(IconList::read(NIMBRA_SOURCE_DIR "/resources/icons.list", &entries, &error), qPrintable(error));
    // An empty list would give no rows and check nothing.
    QVERIFY(!entries.isEmpty());
    for (const IconEntry &entry : entries) {
        // disabled is true only for a state spelled exactly disable.
        QTest::newRow(qPrintable(entry.path))
            << kIconRoot + entry.path << entry.size << (entry.state == "disable");
    }
}

// Each listed icon must load, have exactly its listed size and at least one visible pixel; a
// disabled one must also be nearly grey.
void ResourcesTest::listedIcons()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, disabled);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QVERIFY(hasInk(image));
    // Below 20 on the 0 to 255 scale counts as grey; a pure grey pixel gives 0.
    if (disabled)
        QVERIFY2(maxSaturation(image) < 20, "a disabled picture is grey");
}

void ResourcesTest::partIcons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Rows named by the full path, with an invalid size so only loading is checked.
    for (const QString &path : partIconPaths())
        QTest::newRow(qPrintable(path)) << path << QSize();
    for (const NamedIcon &icon : kNamedIcons)
        QTest::newRow(icon.name) << kIconRoot + icon.name << icon.size;
}

void ResourcesTest::partIcons()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    if (size.isValid())
        QCOMPARE(image.size(), size);
}

// The sheet must exist, carry the accent colour also used in kAboutSource, and apply to a tab bar
// and a scroll bar without any Qt warning.
void ResourcesTest::styleSheet()
{
    QFile file(":/qss/stylesheet.css");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString css = QString::fromUtf8(file.readAll());
    QVERIFY(!css.trimmed().isEmpty());
    QVERIFY(css.contains("rgb(59, 183, 120)"));

    warnings.clear();
    // Installed before setStyleSheet and restored before the QVERIFY, so a failed check never
    // leaves collectWarnings in place.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    QWidget window;
    auto *tabs = new QTabBar(&window);
    tabs->addTab("a");
    auto *scroll = new QScrollBar(Qt::Vertical, &window);
    window.setStyleSheet(css);
    // Polishing makes Qt apply the sheet to each widget now, without showing the window.
    window.ensurePolished();
    tabs->ensurePolished();
    scroll->ensurePolished();
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void ResourcesTest::translations_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("want");
    for (const Translation &t : kTranslations)
        QTest::newRow(t.name) << t.context << t.source << t.comment << t.want;
}

void ResourcesTest::translations()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    QFETCH(QString, want);
    // Held in a named variable so the pointer stays valid through the call; only a null comment is
    // passed as nullptr.
    const QByteArray commentBytes = comment.toUtf8();
    const QString got = QCoreApplication::translate(qPrintable(context), source.toUtf8().constData(),
                                                    comment.isNull() ? nullptr : commentBytes.constData());
    QCOMPARE(got, want);
}

// Every message of the translation source is finished, keeps its placeholders
// and is found in the compiled file under its context and disambiguation.
void ResourcesTest::translationSourceComplete()
{
    // Reads the source file from the tree and checks each message against the compiled file that
    // initTestCase loaded.
    QFile file(NIMBRA_SOURCE_DIR "/resources/linguist/linguist_cn.ts");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // Each context's name sets context; each message start clears source and comment, so a message
    // without a comment inherits none.
    QString context;
    QString source;
    QString comment;
    int messages = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            source.clear();
            comment.clear();
        } else if (name == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // Any type attribute, such as unfinished, fails the message.
            QVERIFY2(xml.attributes().value("type").isEmpty(), qPrintable(context + ": " + source));
            const QString translation = xml.readElementText();
            QVERIFY2(!translation.isEmpty(), qPrintable(context + ": " + source));
            // e.g. "Area:S%1 is on the %2 page" needs a translation holding %1 and %2 and no other
            // marker.
            QCOMPARE(placeholders(translation), placeholders(source));
            const QByteArray commentBytes = comment.toUtf8();
            // An empty comment is looked up without disambiguation, unlike in translations(),
            // where only a null one is.
            QCOMPARE(QCoreApplication::translate(qPrintable(context), source.toUtf8().constData(),
                                                 comment.isEmpty() ? nullptr : commentBytes.constData()),
                     translation);
            ++messages;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Guards against a file that parses cleanly but holds only part of the texts.
    QVERIFY(messages > 100);
}

// lupdate, run over the program's sources into a copy of the translation
// source, finds every tr() text; each must already have its Chinese text.
void ResourcesTest::everyShownTextTranslated()
{
    // lupdate rewrites a copy in a temporary directory, so the tree's own file is left as it is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ts = dir.filePath("check.ts");
    QVERIFY(QFile::copy(NIMBRA_SOURCE_DIR "/resources/linguist/linguist_cn.ts", ts));
    // QFile::copy keeps the source's permissions, which may forbid writing; lupdate must write the
    // copy.
    QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
    // Only texts still found in the sources stay, without locations or progress output.
    QStringList args{"-no-obsolete", "-locations", "none", "-silent"};
    for (const char *folder : {"app", "update", "viewer", "libs", "stampel", "common"})
        args << QString(NIMBRA_SOURCE_DIR "/") + folder;
    args << "-ts" << ts;
    QProcess lupdate;
    lupdate.start(QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/lupdate", args);
    // Two minutes at most; waitForFinished is also false when lupdate never started, which
    // errorString then explains.
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    QCOMPARE(lupdate.exitCode(), 0);

    QFile file(ts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QStringList untranslated;
    // A translation counts as done only with no type attribute and at least one character from
    // U+4E00 to U+9FFF; lupdate marks texts it adds as unfinished.
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")
                 && (!xml.attributes().value("type").isEmpty() || !xml.readElementText().contains(chinese)))
            untranslated << context + ": " + source;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join('\n')));
}

int main(int argc, char **argv)
{
    // Qt 5.15's offscreen platform leaks its screen at exit, which LeakSanitizer
    // reports; this test shows no window, so the minimal platform serves.
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    ResourcesTest test;
    return QTest::qExec(&test, argc, argv);
}


#include "ResourcesTest.moc"
