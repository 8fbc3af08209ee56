#include "JobFeed.h"

#include <utility>

namespace cli {

JobFeed::JobFeed(int count, std::function<void(int)> job) : count_(count), job_(std::move(job)) {}

JobFeed::~JobFeed() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        started_ = count_;  // whatever has not started never will
    }
    threads_.Join();
}

void JobFeed::Start(int threads) {
    threads_.Start(threads, [this](int) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (RunOne(lock, true)) {
        }
    });
}

// Starts the next job, if any, and runs it with the lock released; its
// result is queued for Next or, for Next's own run, handed out at once. A
// failure stops every job not yet started and wakes those waiting.
bool JobFeed::RunOne(std::unique_lock<std::mutex>& lock, bool queue) {
    if (started_ == count_) return false;
    const int k = started_++;
    lock.unlock();
    std::exception_ptr failure;
    try {
        job_(k);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure) {
        if (!failure_) failure_ = failure;
        started_ = count_;
        finished_.notify_all();
        return false;
    }
    if (queue) {
        done_.push_back(k);
        finished_.notify_one();
    } else {
        done_.push_front(k);
    }
    return true;
}

void JobFeed::ThrowIfFailed() {
    if (failure_) std::rethrow_exception(failure_);
}

int JobFeed::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ThrowIfFailed();
        if (!done_.empty()) {
            const int k = done_.front();
            done_.pop_front();
            if (++given_ == count_) finished_.notify_all();  // the others' -1
            return k;
        }
        if (given_ == count_) return -1;
        if (!RunOne(lock, false) && !failure_) finished_.wait(lock);
    }
}

void JobFeed::Finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (RunOne(lock, true)) {
        }
    }
    threads_.Join();
    std::unique_lock<std::mutex> lock(mutex_);
    ThrowIfFailed();
}

}  // namespace cli
