// Whole processes timed from their start (the fork), each beside the real
// alternative a user has, in paired runs whose order alternates. Every row
// prints the program's and the reference's medians, the median and spread
// (lowest..highest) of the per-pair ratios, its goal with met or MISSED, and
// the peak memory of both sides; rows that open a document in the main window
// also print the GUI thread's longest silence and, on a line of their own,
// where the time went (process start to main, the window, the open call, to
// page 0 painted, then to every verdict shown); rows that render split the
// program's time at main. So a row that misses its goal shows why.
//
// The references: for a PDF's first page, a minimal Qt widgets program of
// our own (startup_minimal_window, linking only QtWidgets) plus mutool
// drawing page 1; for seals, the same program opening the document unsigned;
// for signatures, pdfsig -nocert, and the minimal Qt start plus pdfsig
// -nocert; for a full load, unzip testing the package in memory (unzip -tq)
// and, beside it, unzip writing it to disk (unzip -qo).
//
// The program side is this executable started the way the program starts
// (application, temporary folder, style, the check of a package named at
// start, translators, main window, open, show, event loop); it reports when page 0 is first painted on screen (a grab of
// the view shows the page with its content) and when the tab has loaded,
// every seal and signature checked and shown, and a timer in the event loop
// records the longest time between its ticks.
//
//   startup_bench                          every row
//   startup_bench --open FILE              one child: open, report, quit
//   startup_bench --render FILE            one child: render every page at 96 dpi as the tab does
//   startup_bench --measure OUT CMD...     start and end time and peak memory of CMD
//
// Sizes and rounds come from the environment (comma-separated lists):
// NIMBRA_BENCH_ROUNDS (5), NIMBRA_BENCH_PDF_PAGES (1,1000,10000),
// NIMBRA_BENCH_OFD_PAGES (10,1000,10000,50000), NIMBRA_BENCH_LOAD_PAGES
// (1000,10000,50000), NIMBRA_BENCH_RENDER_PAGES (1,100,1000),
// NIMBRA_BENCH_SIGNATURES (1,5,25,100),
// NIMBRA_BENCH_SEALS (1,10,100); an empty list ("0") skips its rows.
#include "DocDataDelegate.h"
#include "Lexifold.h"
#include "LoopbackServer.h"
#include "OfdBuilder.h"
#include "PageInfo.h"
#include "PassageMainWindow.h"
#include "PdfBuilder.h"
#include "PdfSigner.h"
#include "PkiFiles.h"
#include "RdCenterWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "RdPdfRenderer.h"
#include "SigningFixtures.h"
#include "StampelFixtures.h"
#include "StartUp.h"
#include "TempFolder.h"
#include "rd-pdf-document.h"

#include "CT_SealData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const double kGuiSilenceGoalMs = 100;
const double kPeakGoalMb = 1024;
const int kLongestWaitMs = 120000;
const char* const kSilentRoute = "/silent-issuer";
const char* const kPin = "pass";

qint64 nowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QList<int> sizes(const char* variable, const QList<int>& fallback)
{
    const QByteArray text = qgetenv(variable);
    if (text.isEmpty())
        return fallback;
    QList<int> values;
    for (const QByteArray& field : text.split(',')) {
        if (field.trimmed().toInt() > 0)
            values.append(field.trimmed().toInt());
    }
    return values;
}

// --- Documents ---

QByteArray pdfPage(int page)
{
    QByteArray content = "BT /F1 9 Tf 11 TL 50 800 Td\n";
    for (int line = 0; line < 60; ++line)
        content += "(Page " + QByteArray::number(page + 1) + ", line " + QByteArray::number(line + 1)
                   + ": electronic seals and signatures, rendered on demand.) '\n";
    return content + "ET 0.5 w 0.2 0.3 0.6 RG 40 60 500 700 re S\n";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString writePdf(const QString& folder, int pages)
{
    QList<PdfBuilder::Page> list;
    for (int i = 0; i < pages; ++i)
        list.append({QSize(595, 842), pdfPage(i), 0});
    const QString path = QStringLiteral("%1/pages-%2.pdf").arg(folder).arg(pages);
    return writeFile(path, PdfBuilder::document(list)) ? path : QString();
}

QString sealPicture(const QString& folder)
{
    const QString picture = folder + "/seal.png";
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(qRgba(220, 0, 0, 160));
    return QFile::exists(picture) || image.save(picture, "PNG") ? picture : QString();
}

// A five-page document signed count times with the PFX, each seal a new field.
QString writeSignedPdf(const QString& folder, const QString& name, int count, const QString& pfx, const char* pin)
{
    const QString source = writePdf(folder, 5);
    const QString picture = sealPicture(folder);
    const QString path = folder + "/" + name;
    if (source.isEmpty() || picture.isEmpty() || !QFile::copy(source, path))
        return QString();
    for (int i = 0; i < count; ++i) {
        const QPointF centre(100 + (i % 3) * 150, 100 + (i / 5) * 130);
        QString error;
        if (PdfSigner::sign(path, path, i % 5, centre, pfx, pin, picture, &error) != PdfSigner::Ok) {
            std::fprintf(stderr, "startup_bench: cannot sign: %s\n", qPrintable(error));
            return QString();
        }
    }
    return path;
}

// Signed once by a signer whose issuer is to be fetched from a responder
// that never answers.
QString writeSilentResponderPdf(const QString& folder, const LoopbackServer& server)
{
    const std::string aia = "caIssuers;URI:" + server.url(kSilentRoute);
    GmCrypto::Owned<X509> leaf = PkiFiles::issueLeaf("rsa-inter", "silent issuer", 7301, {{NID_info_access, aia}});
    GmCrypto::Owned<EVP_PKEY> key = PkiFiles::key("rsa-leaf");
    GmCrypto::Owned<PKCS12> p12(leaf && key ? PKCS12_create(kPin, "signer", key.get(), leaf.get(), nullptr, 0, 0, 0, 0, 0)
                                            : nullptr);
    const QString pfx = folder + "/silent-signer.p12";
    GmCrypto::Owned<BIO> out(BIO_new_file(pfx.toLocal8Bit().constData(), "wb"));
    if (!p12 || !out || i2d_PKCS12_bio(out.get(), p12.get()) != 1)
        return QString();
    out.reset();
    return writeSignedPdf(folder, "silent-responder.pdf", 1, pfx, kPin);
}

QByteArray ofdPage(int index)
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

QString writeOfd(const QString& folder, int pageCount)
{
    QList<QByteArray> pages;
    for (int i = 0; i < pageCount; ++i)
        pages.append(ofdPage(i));
    OfdBuilder builder;
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:ColorSpaces><ofd:ColorSpace ID=\"1\" Type=\"RGB\"/></ofd:ColorSpaces>"
                                       "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>"));
    const QString path = QStringLiteral("%1/pages-%2.ofd").arg(folder).arg(pageCount);
    QString error;
    if (builder.write(path, &error))
        return path;
    std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
    return QString();
}

// The package sealed count times by the test signer, its pages in turn.
QString writeSealedOfd(const QString& folder, const QString& package, int pageCount, int count)
{
    const QString unpacked = QStringLiteral("%1/sealed-%2").arg(folder).arg(count);
    if (!ZipTool::extractDir(package, unpacked).ok())
        return QString();
    DocDataDelegate delegate;
    delegate.setTempPath(unpacked);
    delegate.setCerDataPath(StampelFixtures::path("signer-default.pfx"));
    delegate.setSealDataPath(SigningFixtures::writeSeal(folder));
    QObject::connect(&delegate, &DocDataDelegate::signals_SignOFDFinsh, [](CT_SealData* record, int) { delete record; });
    for (int i = 0; i < count; ++i) {
        QPointF centre(120 + (i % 4) * 150, 120 + (i / 4 % 6) * 150);
        // Each stamping wipes its PIN when it ends.
        delegate.setStampPin(SigningFixtures::kPin);
        if (delegate.stampFile(i % pageCount, centre) != 0) {
            std::fprintf(stderr, "startup_bench: cannot seal: %s\n", qPrintable(delegate.errorText()));
            return QString();
        }
    }
    const QString path = unpacked + ".ofd";
    return ZipTool::compressDir(path, unpacked, false) ? path : QString();
}

// --- The children ---

// Page 0 on screen: its rectangle in a grab of the viewport holds both the
// white of the page and something drawn on it.
bool firstPagePainted(RdCenterWidget* tab)
{
    RdDocView* view = tab ? tab->findChild<RdDocView*>() : nullptr;
    const RdPageItem* item = view && view->isVisible() ? view->docScene()->pageItem(0) : nullptr;
    if (!item)
        return false;
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect page = view->mapFromScene(item->sceneBoundingRect()).boundingRect() & shown.rect();
    bool white = false;
    bool drawn = false;
    for (int y = page.top(); y <= page.bottom() && !(white && drawn); y += 3) {
        for (int x = page.left(); x <= page.right(); x += 3) {
            const bool isWhite = shown.pixel(x, y) == qRgb(255, 255, 255);
            white = white || isWhite;
            drawn = drawn || !isWhite;
        }
    }
    return white && drawn;
}

// Starts as the program does, opens the file and prints the monotonic times
// (ns) of page 0 painted and of the tab loaded, the longest silence (ms), and
// the times of main's start, the window made and the open call returned.
int openDocument(int argc, char* argv[], const QString& file)
{
    const qint64 started = nowNs();
    StartUp::pinLocalTimeZone();
    QApplication app(argc, argv);
    TCommon::TempFolder::path();
    QApplication::setStyle("Fusion");
    StartUp::prepareDocument(file);
    QTranslator qtTranslator;
    QTranslator translator;
    StartUp::installTranslators(app, qtTranslator, translator);
    PassageMainWindow window;
    const qint64 windowMade = nowNs();
    qint64 lastTick = windowMade;
    qint64 longestSilence = 0;
    qint64 painted = -1;
    qint64 loaded = -1;
    window.openFile(file);
    const qint64 opened = nowNs();
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestSilence = std::max(longestSilence, nowNs() - lastTick);
        RdCenterWidget* tab = window.curCenterWidget();
        if (painted < 0 && firstPagePainted(tab))
            painted = nowNs();
        if (painted >= 0 && tab && !tab->isLoading()) {
            loaded = nowNs();
            app.quit();
        }
        // The grab above is the bench's own work, not the program's.
        lastTick = nowNs();
    });
    tick.start(1);
    QTimer::singleShot(kLongestWaitMs, &app, &QApplication::quit);
    app.exec();
    std::printf("%lld %lld %.1f %lld %lld %lld\n", painted, loaded, longestSilence / 1e6, started, windowMade, opened);
    return painted < 0 || loaded < 0;
}

int renderAll(const QString& file)
{
    char message[256] = {};
    fz_context* context = rd_pdf_new_context(message, sizeof message);
    fz_document* document = nullptr;
    int count = 0;
    const QByteArray path = file.toUtf8();
    int failed = !context || rd_pdf_open_document(context, path.constData(), &document, message, sizeof message) != 0
                 || rd_pdf_count_pages(context, document, PageInfo::kMaxPageCount, &count, message, sizeof message) != 0;
    for (int i = 0; i < count && !failed; ++i) {
        RdPdfRenderer::Job job;
        job.page = i;
        job.scale = 96.0 / 72;
        failed = RdPdfRenderer::render(context, document, job, nullptr).isNull();
    }
    rd_pdf_close(context, document);
    return failed;
}

// Runs the command in a child of its own (whose peak memory is then its own,
// not inherited from the bench) with its output into OUT.out; writes "start
// end peak-kB" into OUT, or nothing when the command fails.
int measure(const char* result, char** command)
{
    const QByteArray output = QByteArray(result) + ".out";
    const qint64 start = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(null, 2);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    const qint64 end = nowNs();
    FILE* out = std::fopen(result, "w");
    if (!out)
        return 1;
    std::fprintf(out, "%lld %lld %ld\n", start, end, usage.ru_maxrss);
    return std::fclose(out) != 0;
}

// --- The driver ---

// A part of a run's time, in ms.
struct Phase
{
    const char* name;
    double ms;
};

struct Run
{
    double ms = -1; // to the point the row times
    double silenceMs = -1;
    long peakKb = 0;
    // Where the time went, for a child of ours.
    std::vector<Phase> phases;
};

// What a side of a row times: the whole process (one of ours prints when its
// main began: ExitAfterMain), page 0 painted, or the tab loaded.
enum class Until { Exit, ExitAfterMain, Painted, Loaded };

QList<QByteArray> readFields(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().simplified().split(' ') : QList<QByteArray>();
}

Run runOnce(const QString& self, const QString& folder, const QStringList& command, Until until)
{
    const QString result = folder + "/run.txt";
    std::vector<QByteArray> bytes = {self.toLocal8Bit(), "--measure", result.toLocal8Bit()};
    for (const QString& argument : command)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QFile::remove(result);
    Run run;
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid)
        return run;
    const QList<QByteArray> times = readFields(result);
    if (times.size() != 3)
        return run;
    const qint64 start = times[0].toLongLong();
    run.peakKb = times[2].toLong();
    const qint64 end = times[1].toLongLong();
    if (until == Until::Exit) {
        run.ms = (end - start) / 1e6;
        return run;
    }
    const QList<QByteArray> report = readFields(result + ".out");
    if (until == Until::ExitAfterMain) {
        if (report.size() != 1)
            return run;
        run.ms = (end - start) / 1e6;
        const qint64 main = report[0].toLongLong();
        run.phases = {{"start to main", (main - start) / 1e6}, {"main to exit", (end - main) / 1e6}};
        return run;
    }
    if (report.size() != 6)
        return run;
    run.ms = ((until == Until::Painted ? report[0] : report[1]).toLongLong() - start) / 1e6;
    run.silenceMs = report[2].toDouble();
    // Process start, main, window made, open call returned, page 0 painted.
    const qint64 marks[] = {start, report[3].toLongLong(), report[4].toLongLong(), report[5].toLongLong(),
                            report[0].toLongLong()};
    const char* const names[] = {"start to main", "window", "open call", "to page 0 painted"};
    for (int i = 0; i < 4; ++i)
        run.phases.push_back({names[i], (marks[i + 1] - marks[i]) / 1e6});
    if (until == Until::Loaded)
        run.phases.push_back(
            {"page 0 to loaded (every verdict shown)", (report[1].toLongLong() - report[0].toLongLong()) / 1e6});
    return run;
}

// A side of a row: one or more commands run one after the other, their times added.
struct Side
{
    QString name;
    QList<QStringList> commands;
    Until until = Until::Exit;
};

Run runSide(const QString& self, const QString& folder, const Side& side)
{
    Run total;
    total.ms = 0;
    for (const QStringList& command : side.commands) {
        const Run run = runOnce(self, folder, command, side.until);
        if (run.ms < 0)
            return run;
        total.ms += run.ms;
        total.silenceMs = std::max(total.silenceMs, run.silenceMs);
        total.peakKb = std::max(total.peakKb, run.peakKb);
        total.phases = run.phases;
    }
    return total;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// A side's phases over the rounds: each phase's name and its times.
using PhaseTimes = std::vector<std::pair<const char*, std::vector<double>>>;

void addPhases(PhaseTimes& times, const std::vector<Phase>& phases)
{
    times.resize(std::max(times.size(), phases.size()));
    for (size_t i = 0; i < phases.size(); ++i) {
        times[i].first = phases[i].name;
        times[i].second.push_back(phases[i].ms);
    }
}

// Where the program's time went (medians), beside the reference's when it
// is one of ours too: what a row's ratio is made of.
void printPhases(const PhaseTimes& ours, const PhaseTimes& reference, const QString& referenceName)
{
    if (ours.empty())
        return;
    const bool both = reference.size() == ours.size();
    std::printf("%-40s ms, program%s:", "", both ? qPrintable(" vs " + referenceName) : "");
    for (size_t i = 0; i < ours.size(); ++i) {
        std::printf("%s %s %.1f", i ? " |" : "", ours[i].first, median(ours[i].second));
        if (both)
            std::printf(" vs %.1f", median(reference[i].second));
    }
    std::printf("\n");
}

// The highest ratio that meets the row's goal, and what else the row prints.
struct Goal
{
    double ratio;
    // Signatures in the document, above 1 the times per signature are printed too.
    double signatures = 1;
    bool silence = false;
    bool peak = false;
};

// Medians of a row's two sides; -1 when the row failed.
struct Medians
{
    double ours = -1;
    double reference = -1;
};

Medians row(const QString& self, const QString& folder, const QString& name, const Side& ours, const Side& reference,
            int rounds, const Goal& goal)
{
    std::vector<double> oursMs, referenceMs, ratios, silences;
    PhaseTimes phases[2];
    long oursKb = 0, referenceKb = 0;
    for (int i = 0; i < rounds; ++i) {
        Run pair[2];
        for (int turn = 0; turn < 2; ++turn) {
            // Alternate which side goes first, so neither always has the warm cache.
            const bool ourTurn = (turn == 0) == (i % 2 == 0);
            pair[ourTurn ? 0 : 1] = runSide(self, folder, ourTurn ? ours : reference);
            if (pair[ourTurn ? 0 : 1].ms < 0) {
                std::printf("%-40s FAILED: %s\n", qPrintable(name), qPrintable((ourTurn ? ours : reference).name));
                std::fflush(stdout);
                return {};
            }
        }
        oursMs.push_back(pair[0].ms);
        referenceMs.push_back(pair[1].ms);
        ratios.push_back(pair[0].ms / std::max(pair[1].ms, 0.001));
        silences.push_back(pair[0].silenceMs);
        addPhases(phases[0], pair[0].phases);
        addPhases(phases[1], pair[1].phases);
        oursKb = std::max(oursKb, pair[0].peakKb);
        referenceKb = std::max(referenceKb, pair[1].peakKb);
    }
    const double ratio = median(ratios);
    const auto bounds = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-40s %s %8.1f ms | %s %8.1f ms | ratio %5.2f (%.2f..%.2f)", qPrintable(name), qPrintable(ours.name),
                median(oursMs), qPrintable(reference.name), median(referenceMs), ratio, *bounds.first, *bounds.second);
    std::printf(" goal <= %.1f: %s", goal.ratio,
                ratio <= goal.ratio ? "met" : qPrintable(QString("MISSED by %1x").arg(ratio / goal.ratio, 0, 'f', 2)));
    if (goal.signatures > 1)
        std::printf(" | %.1f vs %.1f ms per signature", median(oursMs) / goal.signatures,
                    median(referenceMs) / goal.signatures);
    if (goal.silence) {
        const double silence = *std::max_element(silences.begin(), silences.end());
        std::printf(" | GUI silence %.0f ms (goal < %.0f: %s)", silence, kGuiSilenceGoalMs,
                    silence < kGuiSilenceGoalMs ? "met" : "MISSED");
    }
    std::printf(" | peak %ld MB vs %ld MB", oursKb / 1024, referenceKb / 1024);
    if (goal.peak)
        std::printf(" (goal < %.0f MB: %s)", kPeakGoalMb, oursKb / 1024.0 < kPeakGoalMb ? "met" : "MISSED");
    std::printf("\n");
    printPhases(phases[0], phases[1], reference.name);
    std::fflush(stdout);
    return {median(oursMs), median(referenceMs)};
}

Side opening(const QString& self, const QString& file, Until until, const QString& name = QStringLiteral("program"))
{
    return {name, {{self, "--open", file}}, until};
}

// The minimal Qt widgets program, built beside the bench.
QString minimalQt(const QString& self)
{
    return QFileInfo(self).absolutePath() + "/startup_minimal_window";
}

// Prints what each further document part (signature or seal) costs between
// the fewest and the most of them, for both sides: linear work keeps it flat.
void printPerFurther(const char* what, const QString& reference, int fewest, const Medians& first, int count,
                     const Medians& last)
{
    if (first.ours < 0 || last.ours < 0 || count <= fewest)
        return;
    std::printf("%-40s program %.2f ms | %s %.2f ms per further %s (%d to %d)\n", "",
                (last.ours - first.ours) / (count - fewest), qPrintable(reference),
                (last.reference - first.reference) / (count - fewest), what, fewest, count);
}

void pdfRows(const QString& self, const QString& folder, int rounds)
{
    QString onePage;
    for (int pages : sizes("NIMBRA_BENCH_PDF_PAGES", {1, 1000, 10000})) {
        const QString file = writePdf(folder, pages);
        if (file.isEmpty())
            return;
        onePage = pages == 1 ? file : onePage;
        const Side reference = {"minimal Qt + mutool page 1",
                                {{minimalQt(self)}, {"mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", file, "1"}},
                                Until::Exit};
        row(self, folder, QString("PDF %1 pages: first page").arg(pages), opening(self, file, Until::Painted), reference,
            rounds, {1.5, 1, true, false});
        if (pages > 1 && !onePage.isEmpty())
            row(self, folder, QString("PDF %1 pages vs 1 page: first page").arg(pages),
                opening(self, file, Until::Painted), opening(self, onePage, Until::Painted, "1 page"), rounds, {1.5});
    }
}

void renderRows(const QString& self, const QString& folder, int rounds)
{
    for (int pages : sizes("NIMBRA_BENCH_RENDER_PAGES", {1, 100, 1000})) {
        const QString file = writePdf(folder, pages);
        if (file.isEmpty())
            return;
        row(self, folder, QString("PDF %1 pages: render at 96 dpi").arg(pages), {"program", {{self, "--render", file}}, Until::ExitAfterMain},
            {"mutool draw", {{"mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", "-r", "96", file}}}, rounds,
            {1.2});
    }
}

void ofdRows(const QString& self, const QString& folder, int rounds)
{
    // The first size is the reference of the others.
    QString smallest;
    int smallestPages = 0;
    for (int pages : sizes("NIMBRA_BENCH_OFD_PAGES", {10, 1000, 10000, 50000})) {
        const QString file = writeOfd(folder, pages);
        if (file.isEmpty())
            return;
        if (smallest.isEmpty()) {
            smallest = file;
            smallestPages = pages;
            continue;
        }
        row(self, folder, QString("OFD %1 pages vs %2: first page").arg(pages).arg(smallestPages),
            opening(self, file, Until::Painted),
            opening(self, smallest, Until::Painted, QString("%1 pages").arg(smallestPages)), rounds,
            {1.5, 1, true, false});
    }
    for (int pages : sizes("NIMBRA_BENCH_LOAD_PAGES", {1000, 10000, 50000})) {
        const QString file = writeOfd(folder, pages);
        if (file.isEmpty())
            return;
        // The floor: the package read and inflated in memory; beside it, written to this disk.
        const Side inMemory = {"unzip -tq", {{"unzip", "-tq", file}}, Until::Exit};
        const Side unzip = {"unzip -qo", {{"unzip", "-qo", file, "-d", folder + "/unzipped"}}, Until::Exit};
        row(self, folder, QString("OFD %1 pages: full load").arg(pages), opening(self, file, Until::Loaded), inMemory,
            rounds, {3, 1, true, true});
        row(self, folder, QString("OFD %1 pages: full load vs disk").arg(pages), opening(self, file, Until::Loaded),
            unzip, rounds, {3, 1, true, true});
        QFile::remove(file);
        QDir(folder + "/unzipped").removeRecursively();
    }
}

// From process start to every signature's verdict shown, beside the minimal
// Qt start plus pdfsig -nocert, and for the most signatures beside pdfsig
// -nocert alone; then the cost of each further signature.
void signatureRows(const QString& self, const QString& folder, int rounds)
{
    const QList<int> counts = sizes("NIMBRA_BENCH_SIGNATURES", {1, 5, 25, 100});
    int fewest = 0;
    Medians first;
    for (int count : counts) {
        const QString file =
            writeSignedPdf(folder, QString("signed-%1.pdf").arg(count), count, PDF_SIGN_PKI "/rsa-signer.p12", "test");
        if (file.isEmpty())
            return;
        const Side pdfsig = {"pdfsig -nocert", {{"pdfsig", "-nocert", file}}, Until::Exit};
        const Side started = {"minimal Qt + pdfsig -nocert", {{minimalQt(self)}, pdfsig.commands.first()}, Until::Exit};
        const Medians verdicts =
            row(self, folder, QString("PDF %1 signatures: to verdicts").arg(count), opening(self, file, Until::Loaded),
                started, rounds, {2, double(count), true, false});
        if (count == counts.last() && count >= 100)
            row(self, folder, QString("PDF %1 signatures: to verdicts vs pdfsig").arg(count),
                opening(self, file, Until::Loaded), pdfsig, rounds, {0.3, double(count), true, false});
        if (fewest == 0) {
            fewest = count;
            first = verdicts;
        } else {
            printPerFurther("signature", started.name, fewest, first, count, verdicts);
        }
    }
}

void sealRows(const QString& self, const QString& folder, int rounds)
{
    const int pages = 10;
    const QString unsignedPackage = writeOfd(folder, pages);
    int fewest = 0;
    Medians first;
    for (int count : sizes("NIMBRA_BENCH_SEALS", {1, 10, 100})) {
        const QString file = unsignedPackage.isEmpty() ? QString() : writeSealedOfd(folder, unsignedPackage, pages, count);
        if (file.isEmpty()) {
            std::printf("OFD %d seals: FAILED to make the document\n", count);
            return;
        }
        const Medians verdicts =
            row(self, folder, QString("OFD %1 seals vs unsigned: to verdicts").arg(count),
                opening(self, file, Until::Loaded), opening(self, unsignedPackage, Until::Loaded, "unsigned"), rounds,
                {1.5, double(count), true, false});
        if (fewest == 0) {
            fewest = count;
            first = verdicts;
        } else {
            printPerFurther("seal", "unsigned", fewest, first, count, verdicts);
        }
    }
}

void silentResponderRow(const QString& self, const QString& folder, int rounds)
{
    LoopbackServer server;
    server.setRoute(kSilentRoute, {200, "", "", true});
    const QString file = writeSilentResponderPdf(folder, server);
    if (!server.listening() || file.isEmpty()) {
        std::printf("PDF, silent revocation responder: FAILED to make the document\n");
        return;
    }
    row(self, folder, "PDF, silent revocation responder: open", opening(self, file, Until::Painted),
        opening(self, writePdf(folder, 5), Until::Painted, "unsigned"), rounds, {1.5, 1, true, false});
    std::printf("%-40s the responder was asked %d times and never answered\n", "", server.hits(kSilentRoute));
}

int allRows(const QString& self)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // The children's caches and settings stay in the scratch folder; online
    // checks go to the loopback responder only.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.filePath("cache")));
    qputenv("NIMBRA_NETWORK", "loopback");
    const int rounds = std::max(1, sizes("NIMBRA_BENCH_ROUNDS", {5}).value(0, 5));
    std::printf("Whole processes from their start, %d paired rounds per row\n", rounds);
    pdfRows(self, folder.path(), rounds);
    renderRows(self, folder.path(), rounds);
    signatureRows(self, folder.path(), rounds);
    silentResponderRow(self, folder.path(), rounds);
    sealRows(self, folder.path(), rounds);
    ofdRows(self, folder.path(), rounds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argv[2], argv + 3);
    // Rendering runs without Qt's start-up, as its reference does; it prints
    // when main began.
    if (argc == 3 && std::strcmp(argv[1], "--render") == 0) {
        std::printf("%lld\n", nowNs());
        std::fflush(stdout);
        return renderAll(QString::fromLocal8Bit(argv[2]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return openDocument(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    return allRows(QCoreApplication::applicationFilePath());
}
