#include "JobFeed.h"

#include <system_error>
#include <utility>

namespace cli {

JobFeed::JobFeed(int count, std::function<void(int)> job) : count_(count), job_(std::move(job)) {}

JobFeed::~JobFeed() {
    Finish();
}

void JobFeed::Start(int threads) {
    for (int t = 0; t < threads; ++t) {
        try {
            threads_.emplace_back([this] {
                std::unique_lock<std::mutex> lock(mutex_);
                while (RunOne(lock, true)) {
                }
            });
        } catch (const std::system_error&) {
            break;  // those that started, and Next, do the rest
        }
    }
}

// Starts the next job, if any, and runs it with the lock released; its
// result is queued for Next or, for Next's own run, handed out at once.
bool JobFeed::RunOne(std::unique_lock<std::mutex>& lock, bool queue) {
    if (started_ == count_) return false;
    const int k = started_++;
    lock.unlock();
    job_(k);
    lock.lock();
    if (queue) {
        done_.push_back(k);
        finished_.notify_one();
    } else {
        done_.push_front(k);
    }
    return true;
}

int JobFeed::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!done_.empty()) {
            const int k = done_.front();
            done_.pop_front();
            if (++given_ == count_) finished_.notify_all();  // the others' -1
            return k;
        }
        if (given_ == count_) return -1;
        if (!RunOne(lock, false)) finished_.wait(lock);
    }
}

void JobFeed::Finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (RunOne(lock, true)) {
        }
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace cli
