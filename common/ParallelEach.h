#pragma once

#include <functional>

namespace TCommon {

// Runs work(i) for every i in [0, count) on at most threads threads (the
// machine's core count when 0 or less), the calling thread among them; each
// thread takes the next index not yet taken, so work(i) must not depend on
// another index's work having run. stop is asked before each index; once it
// answers true no further index starts. Returns when every thread has ended:
// true when every index ran.
bool parallelEach(int count, const std::function<void(int)>& work,
                  const std::function<bool()>& stop = std::function<bool()>(), int threads = 0);

} // namespace TCommon
