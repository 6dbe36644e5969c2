/*
 * Runs the engine steps of a PDF open on detached threads while the GUI thread spins a local event
 * loop, within one time budget shared by all steps. Each thread and this object share a State
 * through a shared_ptr, so a step that outlives the open still has its context, document and
 * mutex; the State's destructor closes whatever was not taken. m_loop and m_abandoned, guarded by
 * the mutex, decide whether a finished step may post a quit to the waiting loop.
 */
#include "RdPdfOpening.h"

#include <QDebug>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <thread>

RdPdfOpening::State::~State()
{
    rd_pdf_close(context, document);
}

bool RdPdfOpening::State::abandoned() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_abandoned;
}

RdPdfOpening::RdPdfOpening()
    : m_state(std::make_shared<State>())
{
    m_state->context = rd_pdf_new_context(m_state->message, sizeof m_state->message);
}

RdPdfOpening::~RdPdfOpening()
{
    // After this no step posts to a loop; the State itself lives on with any thread still running.
    const std::lock_guard<std::mutex> lock(m_state->m_mutex);
    m_state->m_abandoned = true;
}

RdPdfOpening::Outcome RdPdfOpening::run(std::function<void(State& state)> step, QObject* watched)
{
    // The budget is spent across calls: if it were 5000 ms with 4200 ms used, this step would get
    // 800 ms; once it is used up no thread starts.
    const qint64 left = kBudgetMs - m_spentMs;
    if (left <= 0)
        return Outcome::TimedOut;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // Destroying the watched object ends the wait early, which gives Abandoned if the step still
    // runs.
    if (watched)
        QObject::connect(watched, &QObject::destroyed, &loop, &QEventLoop::quit);
    {
        const std::lock_guard<std::mutex> lock(m_state->m_mutex);
        m_state->m_running = true;
        m_state->m_loop = &loop;
    }
    std::thread([state = m_state, step = std::move(step)] {
        step(*state);
        const std::lock_guard<std::mutex> lock(state->m_mutex);
        state->m_running = false;
        // The quit is posted queued and only while a loop is registered, so a step finishing after
        // a timeout or abandonment posts nothing.
        if (!state->m_abandoned && state->m_loop)
            QMetaObject::invokeMethod(state->m_loop, "quit", Qt::QueuedConnection);
    }).detach();
    m_spent.start();
    deadline.start(int(left));
    loop.exec();
    m_spentMs += m_spent.elapsed();
    // Clearing m_loop and reading m_running under the lock cannot interleave with the thread's
    // end, so the step is either counted done or abandoned, never both.
    const std::lock_guard<std::mutex> lock(m_state->m_mutex);
    m_state->m_loop = nullptr;
    if (!m_state->m_running)
        return Outcome::Done;
    // The step runs on alone with the state; this open ends without it.
    m_state->m_abandoned = true;
    qWarning() << "RdPdfOpening::run" << (timedOut ? "the engine took longer than" : "abandoned after") << m_spentMs
               << "ms";
    return timedOut ? Outcome::TimedOut : Outcome::Abandoned;
}

RdPdfContext RdPdfOpening::takeContext()
{
    // Ownership moves out, so the State's destructor no longer closes the context.
    RdPdfContext context(m_state->context);
    m_state->context = nullptr;
    return context;
}

RdPdfDocumentHandle RdPdfOpening::takeDocument(fz_context* context)
{
    // The document's deleter uses the context it was opened in, which the caller must keep alive
    // longer.
    RdPdfDocumentHandle document(m_state->document, RdPdfDocumentDrop(context));
    m_state->document = nullptr;
    return document;
}

void RdPdfOpening::holdForTests(const State& state)
{
    if (!qEnvironmentVariableIsSet("NIMBRA_TEST_HOLD_PDF_OPEN"))
        return;
    qWarning() << "RdPdfOpening::holdForTests" << "the open is held for a test";
    // Polls every 20 ms until the open gives the step up, keeping it running past the deadline.
    while (!state.abandoned())
        QThread::msleep(20);
}
