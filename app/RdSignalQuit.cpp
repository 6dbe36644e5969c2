#include "RdSignalQuit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

extern "C" void writeSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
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

RdSignalQuit::RdSignalQuit(QObject* parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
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
    while (m_notifier && read(g_pipe[0], &byte, 1) == 1)
        m_caught = byte;
}

void RdSignalQuit::onSignal()
{
    readPipe();
    qDebug() << "RdSignalQuit::onSignal" << m_caught;
    QCoreApplication::quit();
}
