#pragma once

#include "RdPdfHandles.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QEventLoop;
class QObject;

// The engine's open of a PDF's private copy, off the GUI thread: each step
// runs on a thread of its own with a context of its own (never a clone of a
// tab's), while the caller waits in an event loop, so the window keeps
// answering and prompts can be asked between steps. The engine cannot stop
// an open: a step that outlasts the budget, or whose wait ends because the
// program quits or the watched object goes, is abandoned. Its thread runs
// on alone, drops the context and whatever it opened, and nobody waits for it.
class RdPdfOpening
{
public:
    // What the steps of one open may take together.
    static constexpr int kBudgetMs = 10000;

    enum class Outcome { Done, TimedOut, Abandoned };

    // What the steps share with the caller; freed, with the context and
    // the document, by whichever of them lets go last.
    class State
    {
    public:
        ~State();
        // True once the caller stopped waiting for the step.
        bool abandoned() const;

        fz_context* context = nullptr;
        fz_document* document = nullptr;
        char message[256] = {};

    private:
        friend class RdPdfOpening;
        mutable std::mutex m_mutex;
        bool m_abandoned = false;
        bool m_running = false;
        QEventLoop* m_loop = nullptr;
    };

    RdPdfOpening();
    // Abandons a step still running.
    ~RdPdfOpening();
    RdPdfOpening(const RdPdfOpening&) = delete;
    RdPdfOpening& operator=(const RdPdfOpening&) = delete;

    // False when no context could be made.
    bool ready() const { return m_state->context != nullptr; }
    const char* message() const { return m_state->message; }

    // Runs the step on a thread of its own; waits, answering events, until
    // it ends, the budget is spent, the program quits or watched (when not
    // null) is destroyed. The step may use only the state and what it holds
    // itself: after an abandon the caller's stack is gone.
    Outcome run(std::function<void(State& state)> step, QObject* watched);

    // The context and the document a step opened, taken over by the caller.
    RdPdfContext takeContext();
    RdPdfDocumentHandle takeDocument(fz_context* context);

    // Set in tests (NIMBRA_TEST_HOLD_PDF_OPEN): the step holds until it is
    // abandoned, as the engine over a hostile file would.
    static void holdForTests(const State& state);

private:
    std::shared_ptr<State> m_state;
    QElapsedTimer m_spent;
    qint64 m_spentMs = 0;
};
