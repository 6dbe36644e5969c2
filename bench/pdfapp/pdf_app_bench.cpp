// The PDF rows of the benchmarks, every measurement a whole process:
//   - first page painted (offscreen, a grab of the view shows the page) for
//     documents of 1, 100 and 1,000 pages, and the peak memory after zooming
//     through 100 %, 200 %, 400 % and 800 %; goals 100 ms and 400 MB;
//   - every page rendered at 96 dpi the way the tab renders, against
//     "mutool draw -F pnm -o /dev/null -r 96"; goal within 1.2 times;
//   - verification of 1, 5 and 25 signatures, made by our own PDF signer
//     with the test PKI, against "pdfsig -nocert"; goal no slower.
// The two sides of a row run alternately; medians, their ratio and the
// peak memory of each side are printed.
//
//   pdf_app_bench [ROUNDS]                 every row (default 5 rounds)
//   pdf_app_bench --first-page FILE OUT    one child: open, paint, zoom
//   pdf_app_bench --render FILE DPI        one child: render every page
//   pdf_app_bench --verify FILE            one child: verify the signatures
//   pdf_app_bench --measure OUT CMD...     time and peak memory of CMD into OUT
#include "PageInfo.h"
#include "PassageMainWindow.h"
#include "PdfBuilder.h"
#include "PdfSigner.h"
#include "RdCenterWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "RdPdfRenderer.h"
#include "rd-pdf-document.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// A page of text lines and framed boxes, A4.
QByteArray pageContent(int page)
{
    QByteArray content = "BT /F1 9 Tf 11 TL 50 800 Td\n";
    for (int line = 0; line < 60; ++line)
        content += "(Page " + QByteArray::number(page + 1) + ", line " + QByteArray::number(line + 1)
                   + ": electronic seals and signatures, rendered on demand.) '\n";
    content += "ET 0.5 w 0.2 0.3 0.6 RG\n";
    for (int box = 0; box < 30; ++box)
        content += QByteArray::number(40 + box * 17) + " " + QByteArray::number(60 + box * 3) + " 120 40 re S\n";
    return content;
}

bool writePdf(const QString& path, int pages)
{
    QList<PdfBuilder::Page> list;
    for (int i = 0; i < pages; ++i)
        list.append({QSize(595, 842), pageContent(i), 0});
    const QByteArray bytes = PdfBuilder::document(list);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A document of five pages signed count times, each seal a new signature field.
bool writeSigned(const QString& folder, int count, QString* path)
{
    *path = folder + QString("/signed-%1.pdf").arg(count);
    const QString picture = folder + "/seal.png";
    if (!QFile::exists(picture)) {
        QImage image(160, 120, QImage::Format_ARGB32);
        image.fill(qRgba(220, 0, 0, 160));
        if (!image.save(picture, "PNG"))
            return false;
    }
    if (!writePdf(*path, 5))
        return false;
    for (int i = 0; i < count; ++i) {
        const QPointF centre(100 + (i % 3) * 150, 100 + (i / 5) * 130);
        QString error;
        if (PdfSigner::sign(*path, *path, i % 5, centre, PDF_SIGN_PKI "/rsa-signer.p12", "test", picture, &error)
            != PdfSigner::Ok) {
            std::fprintf(stderr, "cannot sign: %s\n", qPrintable(error));
            return false;
        }
    }
    return true;
}

struct Run
{
    double ms = -1;
    long peakKb = 0;
};

// Runs a command in a child of its own and writes "milliseconds peak-kB" to
// the file, or nothing when the command fails. A fresh child keeps the peak
// memory of the caller out of the command's.
int measure(const char* result, char** command)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    const double ms = timer.nsecsElapsed() / 1e6;
    FILE* out = std::fopen(result, "w");
    if (!out)
        return 1;
    std::fprintf(out, "%.3f %ld\n", ms, usage.ru_maxrss);
    return std::fclose(out) != 0;
}

// One whole process, measured by a small child of its own.
Run runProcess(const QString& self, const QString& result, const QStringList& arguments)
{
    std::vector<QByteArray> bytes;
    bytes.push_back(self.toLocal8Bit());
    bytes.push_back("--measure");
    bytes.push_back(result.toLocal8Bit());
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    Run run;
    QFile::remove(result);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid)
        return run;
    QFile file(result);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    if (fields.size() == 2) {
        run.ms = fields[0].toDouble();
        run.peakKb = fields[1].toLong();
    }
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both commands in turn, rounds times; prints medians, ratio and peaks.
void pairedRow(const QString& self, const QString& folder, const QString& name, const QStringList& ours,
               const QStringList& reference, int rounds, double goal)
{
    std::vector<double> oursMs, referenceMs;
    long oursKb = 0, referenceKb = 0;
    for (int i = 0; i < rounds; ++i) {
        for (int side = 0; side < 2; ++side) {
            // Alternate which side goes first, so neither always has the warm cache.
            const bool ourTurn = (side == 0) == (i % 2 == 0);
            const Run run = runProcess(self, folder + "/run.txt", ourTurn ? ours : reference);
            if (run.ms < 0) {
                std::printf("%-34s FAILED: %s\n", qPrintable(name),
                            qPrintable((ourTurn ? ours : reference).join(' ')));
                return;
            }
            (ourTurn ? oursMs : referenceMs).push_back(run.ms);
            long& peak = ourTurn ? oursKb : referenceKb;
            peak = std::max(peak, run.peakKb);
        }
    }
    const double ratio = median(oursMs) / median(referenceMs);
    std::printf("%-34s ours %8.1f ms  %s %8.1f ms  ratio %5.2f (goal <= %.1f: %s)  peak %ld MB vs %ld MB\n",
                qPrintable(name), median(oursMs), qPrintable(reference.first()), median(referenceMs), ratio, goal,
                ratio <= goal ? "met" : "missed", oursKb / 1024, referenceKb / 1024);
}

void firstPageRow(const QString& self, const QString& file, int pages, int rounds, const QString& folder)
{
    std::vector<double> firstMs;
    long peakKb = 0;
    const QString report = folder + "/first-page.txt";
    for (int i = 0; i < rounds; ++i) {
        const Run run = runProcess(self, folder + "/run.txt", {self, "--first-page", file, report});
        QFile result(report);
        double ms = -1;
        if (run.ms >= 0 && result.open(QIODevice::ReadOnly))
            ms = result.readAll().trimmed().toDouble();
        if (ms <= 0) {
            std::printf("PDF %5d pages: first page        FAILED\n", pages);
            return;
        }
        firstMs.push_back(ms);
        peakKb = std::max(peakKb, run.peakKb);
    }
    const double first = median(firstMs);
    std::printf("PDF %5d pages: first page painted %7.1f ms (goal <= 100: %s); peak memory through 800 %% zoom "
                "%ld MB (goal < 400: %s)\n",
                pages, first, first <= 100 ? "met" : "missed", peakKb / 1024, peakKb < 400 * 1024 ? "met" : "missed");
}

// True once the view shows the middle of page 0 in something other than white.
bool firstPagePainted(RdCenterWidget* tab)
{
    RdDocView* view = tab->findChild<RdDocView*>();
    const RdPageItem* item = view->docScene()->pageItem(0);
    const QImage shown = view->viewport()->grab().toImage();
    const QRect page = view->mapFromScene(item->sceneBoundingRect()).boundingRect() & shown.rect();
    for (int y = page.top(); y <= page.bottom(); y += 4) {
        for (int x = page.left(); x <= page.right(); x += 4) {
            if (shown.pixel(x, y) != qRgb(255, 255, 255))
                return true;
        }
    }
    return false;
}

// Opens the document in a main window, waits for its first page on screen,
// then zooms step by step; writes the milliseconds to the first page.
int firstPage(const QString& file, const QString& report)
{
    PassageMainWindow window;
    window.resize(1280, 900);
    window.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    window.openFile(file);
    RdCenterWidget* tab = window.curCenterWidget();
    if (!tab)
        return 1;
    QSignalSpy rendered(tab->findChild<RdPdfRenderer*>(), &RdPdfRenderer::pageRendered);
    double first = -1;
    while (first < 0 && timer.elapsed() < 30000) {
        if (rendered.isEmpty())
            rendered.wait(5);
        QCoreApplication::processEvents();
        if (firstPagePainted(tab))
            first = timer.nsecsElapsed() / 1e6;
    }
    if (first < 0)
        return 1;
    for (double scale : {2.0, 4.0, 8.0}) {
        tab->setScale(scale);
        rendered.clear();
        while (rendered.wait(500)) {
        }
    }
    QFile out(report);
    return !out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(first, 'f', 3)) <= 0;
}

int renderAll(const QString& file, double dpi)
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
        job.scale = dpi / 72;
        failed = RdPdfRenderer::render(context, document, job, nullptr).isNull();
    }
    rd_pdf_close(context, document);
    return failed;
}

int verify(const QString& file)
{
    char message[256] = {};
    fz_context* context = rd_pdf_new_context(message, sizeof message);
    if (!context)
        return 1;
    pdf_info info;
    const QByteArray path = file.toUtf8();
    const int failed = rd_pdf_verify(context, path.constData(), &info, message, sizeof message) != 0 || !info.head;
    rd_pdf_clear_info(context, &info);
    rd_pdf_close(context, nullptr);
    return failed;
}

int allRows(const QString& self, int rounds)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("PDF rows, %d paired rounds each, whole processes\n", rounds);
    for (int pages : {1, 100, 1000}) {
        const QString file = folder.filePath(QString("pages-%1.pdf").arg(pages));
        if (!writePdf(file, pages))
            return 1;
        firstPageRow(self, file, pages, rounds, folder.path());
        pairedRow(self, folder.path(), QString("PDF %1 pages: render at 96 dpi").arg(pages), {self, "--render", file, "96"},
                  {"mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", "-r", "96", file}, rounds, 1.2);
    }
    for (int signatures : {1, 5, 25}) {
        QString file;
        if (!writeSigned(folder.path(), signatures, &file))
            return 1;
        pairedRow(self, folder.path(), QString("PDF %1 signatures: verify").arg(signatures), {self, "--verify", file},
                  {"pdfsig", "-nocert", file}, rounds, 1.0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argv[2], argv + 3);
    // Rendering and verifying run without Qt's start-up, as their references do.
    if (argc == 4 && std::strcmp(argv[1], "--render") == 0)
        return renderAll(QString::fromLocal8Bit(argv[2]), std::atof(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--verify") == 0)
        return verify(QString::fromLocal8Bit(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--first-page") == 0)
        return firstPage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return allRows(QCoreApplication::applicationFilePath(), argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
