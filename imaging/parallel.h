#pragma once

// Splitting work over the processor's cores: one job's rows (ParallelRanges),
// or several independent jobs one per thread (ParallelTasks).

#include <cstdint>
#include <functional>

namespace kelo {

// Runs fn(part, begin, end) over consecutive ranges covering [0, count). The
// rows are cut into small chunks (multiples of `grain` rows) that one thread per
// core takes in turn, the calling thread being part 0: a core that another
// program keeps busy simply does fewer chunks instead of holding up the others.
// Parts are numbered 0 to ParallelWidth() - 1 as it is when the call starts
// (inside a pool it can grow between calls, never beyond ProcessorCount()), so
// scratch sized for ProcessorCount() parts gives each its own slice. Jobs below `minWork` (count x workPerItem) run in one piece on
// the calling thread, where starting threads would cost more than it saves; if a
// thread cannot be started, the others do its share. fn must not throw.
void ParallelRanges(int count, int64_t workPerItem, const std::function<void(int, int, int)>& fn, int grain = 1,
                    int64_t minWork = 200'000);

// The number of threads ParallelRanges uses for a large job on the calling
// thread: the core count (1 to 8), or inside a ParallelTasks task that task's
// share of the cores, which grows as the pool's other workers run out of tasks.
int ParallelWidth();

// The number of cores the program uses (1 to 8).
int ProcessorCount();

// Runs fn(task) once for every task in [0, count), each on one thread, at most
// `workers` at a time (the calling thread is one of them; 0 or less means one
// per core). Task 0 runs on the calling thread; the others start in order.
// While they run, each worker's ParallelRanges gets an even share of the cores
// among the workers that still have tasks (at least 1 thread), so two tasks on
// two cores filter on one thread each instead of four threads fighting for two
// cores, and the last task running alone uses them all.
// Worker threads have their own error records; a task that fails should copy
// what it needs from errors::Current() before it returns. If a thread cannot be
// started, the others take its tasks. fn must not throw.
void ParallelTasks(int count, int workers, const std::function<void(int task)>& fn);

}  // namespace kelo
