// Work shared out to threads, where the system may refuse to start some (a
// process limit in a container or a batch queue): the work goes on with the
// threads that did start, the calling thread at least.
#pragma once

#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace cli {

// Runs `work` on the calling thread and on up to `threads` - 1 more, and
// returns once every run has ended. Each run takes its share from a common
// counter, so fewer threads only take longer.
inline void RunOnThreads(int threads, const std::function<void()>& work) {
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those we have do the rest
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
}

// How many threads, up to `most`, can be had at once just now: each is
// started, waits until the count is known, and ends.
inline int ThreadsAvailable(int most) {
    std::promise<void> counted;
    const std::shared_future<void> known = counted.get_future().share();
    std::vector<std::thread> probe;
    for (int t = 0; t < most; ++t) {
        try {
            probe.emplace_back([known] { known.wait(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    counted.set_value();
    for (std::thread& thread : probe) thread.join();
    return static_cast<int>(probe.size());
}

}  // namespace cli
