#pragma once

// Splitting one job's rows over the processor's cores.

#include <cstdint>
#include <functional>

namespace kelo {

// Runs fn(part, begin, end) over consecutive ranges covering [0, count): the first range
// on the calling thread, the others on short-lived worker threads, one range per
// core. Jobs below `minWork` (count x workPerItem) run in one piece on the calling
// thread, where starting a thread would cost more than it saves. If a thread
// cannot be started its range runs on the calling thread. Parts are numbered
// from 0 to ParallelWidth() - 1, so each can own a slice of scratch memory.
// fn must not throw.
void ParallelRanges(int count, int64_t workPerItem, const std::function<void(int, int, int)>& fn,
                    int64_t minWork = 200'000);

// The number of ranges ParallelRanges uses for a large job (the core count, 1 to 8).
int ParallelWidth();

}  // namespace kelo
