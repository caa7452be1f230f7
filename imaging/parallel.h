#pragma once

// Splitting one job's rows over the processor's cores.

#include <cstdint>
#include <functional>

namespace kelo {

// Runs fn(part, begin, end) over consecutive ranges covering [0, count). The
// rows are cut into small chunks (multiples of `grain` rows) that one thread per
// core takes in turn, the calling thread being part 0: a core that another
// program keeps busy simply does fewer chunks instead of holding up the others.
// Parts are numbered 0 to ParallelWidth() - 1, so each can own a slice of
// scratch memory. Jobs below `minWork` (count x workPerItem) run in one piece on
// the calling thread, where starting threads would cost more than it saves; if a
// thread cannot be started, the others do its share. fn must not throw.
void ParallelRanges(int count, int64_t workPerItem, const std::function<void(int, int, int)>& fn, int grain = 1,
                    int64_t minWork = 200'000);

// The number of threads ParallelRanges uses for a large job (the core count, 1 to 8).
int ParallelWidth();

}  // namespace kelo
