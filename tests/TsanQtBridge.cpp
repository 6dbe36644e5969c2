// ThreadSanitizer build only: tells the sanitizer that Qt's event queue
// orders threads. Debian's Qt is not instrumented, so the locking inside
// QCoreApplication::postEvent is invisible, and data handed to another thread
// with a queued signal would look raced. The start and the end of every
// signal emission release one shared sync object and every event delivery
// acquires it; what Qt builds inside the emission is covered by
// tests/tsan.supp. This orders more than Qt's per-thread queues do, so a race
// between two threads that also exchange events can go unseen; races
// elsewhere stay visible.
#include <QObject>

#include <sanitizer/tsan_interface.h>

#include <atomic>
#include <chrono>
#include <thread>

struct QSignalSpyCallbackSet
{
    using BeginCallback = void (*)(QObject* caller, int index, void** argv);
    using EndCallback = void (*)(QObject* caller, int index);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbacks);

namespace {

char g_eventQueue;
std::atomic<int> g_emitting{0};
thread_local int t_emitting = 0;

// Acquire and release: Qt's queues are guarded by locks taken in both the
// sending and the receiving thread.
void passQueue()
{
    __tsan_acquire(&g_eventQueue);
    __tsan_release(&g_eventQueue);
}

void onSignalBegin(QObject*, int, void**)
{
    ++t_emitting;
    ++g_emitting;
    passQueue();
}

void onSignalEnd(QObject*, int)
{
    passQueue();
    --g_emitting;
    --t_emitting;
}

// An event posted by an emission is delivered once that emission has ended
// (Qt builds and posts the event inside it), or after a short wait when the
// emission waits for the delivery itself.
bool onEvent(void**)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (g_emitting.load() > t_emitting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    passQueue();
    return false;
}

struct Bridge
{
    Bridge()
    {
        static QSignalSpyCallbackSet callbacks{onSignalBegin, nullptr, onSignalEnd, nullptr};
        qt_register_signal_spy_callbacks(&callbacks);
        QInternal::registerCallback(QInternal::EventNotifyCallback, onEvent);
    }
} g_bridge;

} // namespace
