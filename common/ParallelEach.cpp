/*
 * Shares one atomic counter between the calling thread and up to wanted - 1 helper threads; each
 * takes the counter's old value as its index, and a shared stopped flag makes every thread quit
 * before its next index once stop answers true.
 */
#include "ParallelEach.h"

#include <QDebug>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace TCommon {

bool parallelEach(int count, const std::function<void(int)>& work, const std::function<bool()>& stop, int threads)
{
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    const auto run = [&] {
        for (int i = next++; i < count; i = next++) {
            if (stopped || (stop && stop())) {
                stopped = true;
                return;
            }
            work(i);
        }
    };
    // A count of 0 or less starts no helpers and run takes no index, so the answer is true.
    const int wanted = std::min(count, threads > 0 ? threads : std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error& error) {
            // Fewer threads do the same work.
            qWarning() << "TCommon::parallelEach" << "cannot start a thread:" << error.what();
            break;
        }
    }
    run();
    for (std::thread& helper : helpers)
        helper.join();
    return !stopped;
}

} // namespace TCommon
