#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the event loop cleanly on SIGTERM, SIGINT and SIGHUP, so the window,
// the documents' temporary files and the private temporary folder are
// released as at a normal exit. The handler only writes the signal number
// into a pipe; the GUI thread reads it and quits.
class RdSignalQuit : public QObject
{
    Q_OBJECT
public:
    explicit RdSignalQuit(QObject* parent = nullptr);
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
