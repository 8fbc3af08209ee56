// Work shared out to threads, where the system may refuse to start some (a
// process limit in a container or a batch queue): the work goes on with the
// threads that did start, the calling thread at least. A failure on any
// thread (std::bad_alloc under a memory limit) comes back to the caller once
// every thread has been joined, on every path.
#pragma once

#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace cli {

// Threads that are joined whatever happens, keeping the first failure of
// any of them.
class WorkerThreads {
  public:
    WorkerThreads() = default;
    ~WorkerThreads() { Join(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts up to `count` threads, the i-th (from `first`) running work(i);
    // fewer when the system refuses some. Returns how many started.
    int Start(int count, const std::function<void(int)>& work, int first = 0) {
        int started = 0;
        for (int t = 0; t < count; ++t) {
            try {
                threads_.emplace_back([this, work, i = first + t] { Guarded(work, i); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those we have do the rest
            } catch (const std::bad_alloc&) {
                break;  // nor the memory to start one
            }
            ++started;
        }
        return started;
    }

    // Runs work(i) here as the threads run theirs, keeping what it throws.
    void Guarded(const std::function<void(int)>& work, int i) noexcept {
        try {
            work(i);
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    void Fail(std::exception_ptr failure) noexcept {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (!failure_) failure_ = std::move(failure);
    }

    bool Failed() {
        const std::lock_guard<std::mutex> hold(mutex_);
        return failure_ != nullptr;
    }

    // Waits for every thread to end.
    void Join() noexcept {
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

    // Joins, then throws the first failure of any thread.
    void Finish() {
        Join();
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::exception_ptr failure_;
};

// Runs work(t) on the calling thread (t = 0) and on up to `threads` - 1 more
// (t = 1, 2, ...), and returns once every run has ended, throwing the first
// failure of any. Each run takes its share from a common counter, so fewer
// threads only take longer.
inline void RunOnThreads(int threads, const std::function<void(int)>& work) {
    WorkerThreads pool;
    pool.Start(threads - 1, work, 1);
    pool.Guarded(work, 0);
    pool.Finish();
}

inline void RunOnThreads(int threads, const std::function<void()>& work) {
    RunOnThreads(threads, [&](int) { work(); });
}

// How many threads, up to `most`, can be had at once just now: each is
// started, waits until the count is known, and ends.
inline int ThreadsAvailable(int most) {
    std::promise<void> counted;
    const std::shared_future<void> known = counted.get_future().share();
    WorkerThreads probe;
    const int started = probe.Start(most, [known](int) { known.wait(); });
    counted.set_value();
    probe.Join();
    return started;
}

// The CPUs this process may run on (taskset, a container's cpuset), the
// default number of threads.
inline int UsableCpus() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? static_cast<int>(cores) : 1;
}

}  // namespace cli
