/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop with a hard deadline behind it.
 * Only one instance holds the global pipe: a second finds g_pipe open and gets no notifier, so its
 * caughtSignal stays 0 and its destructor does nothing. The order of steps matters. The watchdog
 * and both pipes must exist before setHandler installs writeSignal, and the destructor restores
 * default handling before it closes the pipe the handler writes to.
 */
#include "RdSignalQuit.h"

#include "TempFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
// The watchdog's pipe and folder live as long as the process.
int g_watchdogPipe[2] = {-1, -1};
const char* g_folder = nullptr;

// Runs in signal context, so it calls only write and puts errno back; when a pipe is full, the
// non-blocking write drops the byte.
extern "C" void writeSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    [[maybe_unused]] const ssize_t woken = write(g_watchdogPipe[1], &byte, 1);
    errno = saved;
}

// Waits for the first signal, gives the normal exit its grace, then ends
// the process: nothing here waits for Qt or for another thread.
void watch()
{
    unsigned char signal = 0;
    // Only a read interrupted by a signal is retried; any other failure ends this thread without
    // ending the process.
    while (read(g_watchdogPipe[0], &signal, 1) != 1) {
        if (errno != EINTR)
            return;
    }
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep writes the time still left back into grace,
    // so an interrupted sleep resumes instead of starting over.
    timespec grace{RdSignalQuit::kGraceMs / 1000, (RdSignalQuit::kGraceMs % 1000) * 1000000L};
    while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
    }
    static const char kMessage[] = "RdSignalQuit::watch the program did not end in time; ending it\n";
    [[maybe_unused]] const ssize_t logged = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    if (g_folder)
        TCommon::TempFolder::removeTree(g_folder);
    // _exit skips atexit handlers and static destructors, which could wait on the stuck thread;
    // SIGTERM, 15, gives exit status 143.
    _exit(128 + signal);
}

// One watchdog a process, started with the first handler.
bool startWatchdog(const QString& folder)
{
    if (g_watchdogPipe[0] >= 0)
        return true;
    // The write end is non-blocking so the handler never stalls on a full pipe; the read end stays
    // blocking for watch.
    if (pipe2(g_watchdogPipe, O_CLOEXEC) != 0 || fcntl(g_watchdogPipe[1], F_SETFL, O_NONBLOCK) != 0)
        return false;
    if (!folder.isEmpty())
        g_folder = strdup(QFile::encodeName(folder).constData());
    std::thread(watch).detach();
    return true;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

} // namespace

RdSignalQuit::RdSignalQuit(const QString& privateFolder, QObject* parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || !startWatchdog(privateFolder) || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "RdSignalQuit::RdSignalQuit" << "no signal pipe";
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RdSignalQuit::onSignal);
    setHandler(writeSignal);
}

RdSignalQuit::~RdSignalQuit()
{
    if (!m_notifier)
        return;
    setHandler(SIG_DFL);
    delete m_notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int RdSignalQuit::caughtSignal()
{
    readPipe();
    return m_caught;
}

void RdSignalQuit::readPipe()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so this drains every queued byte, keeps the last one and stops
    // at the empty pipe; without a notifier nothing is read.
    while (m_notifier && read(g_pipe[0], &byte, 1) == 1)
        m_caught = byte;
}

void RdSignalQuit::onSignal()
{
    readPipe();
    qDebug() << "RdSignalQuit::onSignal" << m_caught;
    QCoreApplication::quit();
}
