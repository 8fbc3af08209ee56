// Jobs that run on threads of their own while their results are taken, one
// by one, as they finish: the atlas's rules, whose tiles are drawn while the
// other rules still run.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "WorkerThreads.h"

namespace cli {

class JobFeed {
  public:
    // Jobs 0 to count - 1. A job that throws stops the feed: no more jobs
    // start, and Next and Finish throw its failure.
    JobFeed(int count, std::function<void(int)> job);
    ~JobFeed();
    JobFeed(const JobFeed&) = delete;
    JobFeed& operator=(const JobFeed&) = delete;

    // Starts up to `threads` threads that run the jobs in order (fewer when
    // the system refuses some; Next runs jobs too).
    void Start(int threads);

    // Another finished job, each once: one that has finished, or else one
    // run on the calling thread, or else one waited for; -1 once all have
    // been given. Any thread may call it.
    int Next();

    // Runs what is left and waits for every job to finish; throws the
    // failure of a job, if one failed.
    void Finish();

  private:
    bool RunOne(std::unique_lock<std::mutex>& lock, bool queue);
    void ThrowIfFailed();

    const int count_;
    const std::function<void(int)> job_;
    std::mutex mutex_;
    std::condition_variable finished_;
    int started_ = 0, given_ = 0;
    std::deque<int> done_;  // finished and not yet given
    std::exception_ptr failure_;
    WorkerThreads threads_;
};

}  // namespace cli
