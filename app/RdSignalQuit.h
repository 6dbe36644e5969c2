#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Ends the program on SIGTERM, SIGINT and SIGHUP. The handler only writes
// the signal number into two pipes: the GUI thread reads one and quits the
// event loop, so the window, the documents' temporary files and the
// private temporary folder are released as at a normal exit. A watchdog
// thread outside Qt reads the other: when the process still lives
// kGraceMs later (the GUI thread or the exit is stuck, in a decoder, the
// PDF engine or waiting for a worker that is), it removes the private
// folder itself and ends the process with 128 + the signal.
class RdSignalQuit : public QObject
{
    Q_OBJECT
public:
    static constexpr int kGraceMs = 1500;

    // privateFolder: what the watchdog removes; empty for nothing.
    explicit RdSignalQuit(const QString& privateFolder = QString(), QObject* parent = nullptr);
    ~RdSignalQuit() override;

    // The signal caught last, or 0; one the event loop has not seen yet
    // counts too (it came before the loop ran).
    int caughtSignal();

private:
    void onSignal();
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    int m_caught = 0;
};
