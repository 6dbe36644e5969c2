// Opens generated OFD packages of 100, 1,000 and 10,000 pages, and the
// signed corpus file h.ofd, in the main window, each as a whole process, in
// runs that alternate with "unzip -qo" of the same package. Prints the
// program's and unzip's median times, their ratio, the time from the end of
// unpacking (and from the start) to the first page painted on screen (a grab
// of the view) and the program's peak memory.
// Goals: whole load within 5x unzip; first page within 50 ms of the end of
// unpacking at any page count, also for h.ofd; memory under 1 GB at 10,000
// pages.
#include "OfdBuilder.h"
#include "PassageMainWindow.h"
#include "RdCenterWidget.h"
#include "RdDocView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The same executable plays two roles. With "--open <path>" it becomes a child that opens one
// package in PassageMainWindow and prints four millisecond stamps on stdout. Otherwise it is the
// driver: it writes each generated package into a temporary folder and hands it to measure, which
// spawns itself and unzip in turn through posix_spawnp and reads the child's stdout through a
// pipe. In the child, the only shared state is one clock and the unpack stamp that the message
// handler sets. The driver reduces each series to medians and checks them against the goal
// constants.
extern char** environ;

namespace {

const QString kCorpusSigned = QStringLiteral(NIMBRA_CORPUS_DIR "/ofd/h.ofd");
const int kRuns = 5;
const int kLargeRuns = 3;
const int kLargePages = 10000;
const double kRatioGoal = 5;
const double kFirstPageGoalMs = 50;
const double kPeakGoalMb = 1024;

// Each page holds 20 rows, each a text object and a path object. IDs are index*100+i+10, and the
// path ID appends "1" to that string, so page 3, row 5 gives 315 and "3151", and the layer gets
// 301. Font 2 and ColorSpace 1 point into the PublicRes.xml that writePackage adds.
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

// All page XML is built in memory before the single write. A write failure ends the whole run
// through qFatal. The file name carries the page count, e.g. pages-1000.ofd.
QString writePackage(const QString& folder, int pageCount)
{
    QList<QByteArray> pages;
    for (int i = 0; i < pageCount; ++i)
        pages.append(pageContent(i));
    OfdBuilder builder;
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:ColorSpaces><ofd:ColorSpace ID=\"1\" Type=\"RGB\"/></ofd:ColorSpaces>"
                                       "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>"));
    const QString path = QStringLiteral("%1/pages-%2.ofd").arg(folder).arg(pageCount);
    QString error;
    if (!builder.write(path, &error))
        qFatal("viewer_load_bench: %s", qPrintable(error));
    return path;
}

// --- The program side: one process opens one document and reports. ---

qint64 g_unpackedMs = -1;
// Started before QApplication exists, so the unpack, paint and load stamps all count from the same
// origin.
QElapsedTimer g_clock;

void noteUnpacked(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Only the first matching log message is counted. Later ones are ignored because the stamp is
    // no longer negative. If no such message is ever logged, the stamp stays -1.
    if (g_unpackedMs < 0 && message.startsWith(QLatin1String("RdParseOfd::onStartOfdToDoc")))
        g_unpackedMs = g_clock.elapsed();
}

// A page painted on screen: the view's grab holds white page pixels.
bool pagePainted(RdDocView* view)
{
    // Samples one pixel in sixteen, every fourth row and column. It needs an exact white match, so
    // a view showing only a grey background or an unpainted page is not counted.
    const QImage grab = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < grab.height(); y += 4) {
        const QRgb* line = reinterpret_cast<const QRgb*>(grab.constScanLine(y));
        for (int x = 0; x < grab.width(); x += 4) {
            if (line[x] == qRgb(255, 255, 255))
                return true;
        }
    }
    return false;
}

// Prints the milliseconds from the start to: the end of unpacking, the first
// page painted, the last page in, the window closed.
int openOne(int argc, char* argv[], const QString& path)
{
    // The clock and the handler are set up before QApplication, so log messages from startup are
    // already seen.
    g_clock.start();
    qInstallMessageHandler(noteUnpacked);
    QApplication app(argc, argv);
    qint64 painted = -1;
    qint64 loaded = -1;
    {
        PassageMainWindow window;
        window.resize(1200, 900);
        window.show();
        window.openFile(path);
        QTimer poll;
        // The tab can be null until openFile has created it. The paint time is taken once. The
        // loop quits only after a page is painted and the tab reports it is no longer loading, so
        // a document that never paints keeps the process running.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            RdCenterWidget* tab = window.curCenterWidget();
            if (!tab)
                return;
            auto* view = tab->findChild<RdDocView*>();
            if (painted < 0 && view && !view->isHidden() && pagePainted(view))
                painted = g_clock.elapsed();
            if (painted >= 0 && !tab->isLoading()) {
                loaded = g_clock.elapsed();
                app.quit();
            }
        });
        // With a 1 ms interval, the stamps are only as fine as the polling.
        poll.start(1);
        app.exec();
    }
    // Printed after the window's scope ends, so the last field includes window teardown. The order
    // is: unpacked, painted, loaded, total.
    std::printf("%lld %lld %lld %lld\n", g_unpackedMs, painted, loaded, g_clock.elapsed());
    return 0;
}

// --- The driver: paired, alternating runs of whole processes. ---

struct Run
{
    // Wall time from spawn until the child is reaped.
    double ms = 0;
    // Taken from ru_maxrss, which Linux reports in kilobytes.
    long peakKb = 0;
    QByteArray output;
};

Run runProcess(const QStringList& arguments, bool captureOutput)
{
    // The argument bytes must outlive argv, which points into their data.
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // If pipe fails, nothing is captured and pipeFds[1] stays -1. The output is then empty, and
    // measure stops on the field count.
    if (captureOutput && ::pipe(pipeFds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    // Sends the child's stderr to /dev/null, so Qt logging does not mix into the report.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        qFatal("viewer_load_bench: cannot start %s", argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    Run run;
    // The parent's write end is closed first so that read returns 0 when the child exits.
    if (pipeFds[1] >= 0) {
        ::close(pipeFds[1]);
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            run.output.append(buffer, int(got));
        ::close(pipeFds[0]);
    }
    int status = 0;
    struct rusage usage = {};
    ::wait4(child, &status, 0, &usage);
    run.ms = timer.nsecsElapsed() / 1e6;
    run.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("viewer_load_bench: %s failed", argv[0]);
    return run;
}

// Takes a copy to sort. For an even count it picks the upper middle value: {1,2,3,4} gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// "met" or by how much a value misses its goal.
QString verdict(const char* what, double value, double goal, const char* unit)
{
    // Example: a ratio of 7.5 against a goal of 5 gives "MISSED by 1.5x".
    if (value <= goal)
        return QStringLiteral("%1: met (goal %2%3)").arg(QLatin1String(what)).arg(goal).arg(QLatin1String(unit));
    return QStringLiteral("%1: MISSED by %2x (goal %3%4)")
        .arg(QLatin1String(what))
        .arg(value / goal, 0, 'f', 1)
        .arg(goal)
        .arg(QLatin1String(unit));
}

void measure(QTextStream& out, const QString& self, const QString& name, const QString& package, int runs,
             bool largeDocument, const QString& scratch)
{
    std::vector<double> program;
    std::vector<double> unzip;
    std::vector<double> firstPage;
    std::vector<double> firstPageFromStart;
    long peakKb = 0;
    const QString unzipFolder = scratch + QStringLiteral("/unzipped");
    for (int i = 0; i < runs; ++i) {
        // The unzip target is emptied before every pair, so each unzip writes into an empty
        // folder.
        QDir(unzipFolder).removeRecursively();
        const Run own = runProcess({self, QStringLiteral("--open"), package}, true);
        const QList<QByteArray> fields = own.output.trimmed().split(' ');
        // A negative second field means the child never saw a painted page.
        if (fields.size() != 4 || fields.at(1).toLongLong() < 0)
            qFatal("viewer_load_bench: no page painted for %s", qPrintable(package));
        program.push_back(own.ms);
        // First page after unpacking is painted minus unpacked: stamps of 390 and 420 give 30 ms.
        firstPage.push_back(fields.at(1).toLongLong() - fields.at(0).toLongLong());
        firstPageFromStart.push_back(fields.at(1).toLongLong());
        // Peak memory is the maximum over all runs, not a median.
        peakKb = std::max(peakKb, own.peakKb);
        unzip.push_back(runProcess({QStringLiteral("unzip"), QStringLiteral("-qo"), package, QStringLiteral("-d"),
                                    unzipFolder}, false).ms);
    }
    // The 0.001 floor avoids dividing by zero if unzip reports no time.
    const double ratio = median(program) / std::max(median(unzip), 0.001);
    out << qSetFieldWidth(22) << Qt::left << name << qSetFieldWidth(0)
        << QStringLiteral("program %1 ms  unzip -qo %2 ms  ratio %3  first page painted %4 ms after unpacking"
                          " (%5 ms from start)  peak %6 MB\n")
               .arg(median(program), 0, 'f', 1)
               .arg(median(unzip), 0, 'f', 1)
               .arg(ratio, 0, 'f', 1)
               .arg(median(firstPage), 0, 'f', 0)
               .arg(median(firstPageFromStart), 0, 'f', 0)
               .arg(peakKb / 1024);
    // The memory verdict is added only for the large document.
    out << qSetFieldWidth(22) << "" << qSetFieldWidth(0) << verdict("whole load", ratio, kRatioGoal, "x unzip")
        << "  " << verdict("first page", median(firstPage), kFirstPageGoalMs, " ms");
    if (largeDocument)
        out << "  " << verdict("peak memory", peakKb / 1024.0, kPeakGoalMb, " MB");
    out << '\n';
    out.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    // A platform the caller has already set is kept. Otherwise the children inherit offscreen
    // through environ, since the variable is set before any spawn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Child mode: one open, then exit.
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0)
        return openOne(argc, argv, QFile::decodeName(argv[2]));

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    // The temporary folder and all the packages in it are removed when scratch goes out of scope.
    QTemporaryDir scratch;
    QTextStream out(stdout);
    out << "OFD loading in the main window, median of paired runs alternating with unzip -qo\n";
    // The 10,000-page case uses kLargeRuns runs and is the only one checked for memory.
    for (int pages : {100, 1000, kLargePages}) {
        const QString package = writePackage(scratch.path(), pages);
        measure(out, self, QStringLiteral("%1 pages").arg(pages), package, pages == kLargePages ? kLargeRuns : kRuns,
                pages == kLargePages, scratch.path());
    }
    // The corpus file is measured only if it exists and is skipped silently otherwise.
    if (QFileInfo::exists(kCorpusSigned))
        measure(out, self, QStringLiteral("h.ofd (two seals)"), kCorpusSigned, kRuns, false, scratch.path());
    return 0;
}
