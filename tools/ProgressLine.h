// A line on standard error that long work refreshes in place, as download
// tools show theirs: only when standard error is a terminal, and only once
// the work looks like taking more than about a second. While it lives,
// Ctrl+C asks the work to stop instead of ending the process half way; a
// second one ends it. Every long command shows this one line: work on the
// calling thread calls Show; work on threads of its own counts into a
// ProgressCount, whose thread shows the line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "CellField.h"
#include "Rules.h"
#include "Trajectory.h"
#include "WorkerThreads.h"

namespace cli {

// Thrown by work that Ctrl+C stopped before it wrote anything; the tool then
// says so and ends with 130, as shells give a process that SIGINT ended.
struct Interruption : std::runtime_error {
    Interruption() : std::runtime_error("stopped by Ctrl+C; nothing written") {}
};
inline constexpr int InterruptedStatus = 130;

class ProgressLine {
  public:
    ProgressLine();
    ~ProgressLine();  // clears the line and gives Ctrl+C back
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows where an advance of `total` generations has come, now and then;
    // false once Ctrl+C was pressed.
    bool Show(const life::AdvanceProgress& progress, std::uint64_t total);
    // The same for `done` of `total` things named `unit` ("soups", "steps").
    bool Show(std::uint64_t done, std::uint64_t total, const char* unit);
    bool OnTerminal() const { return terminal_; }
    bool Interrupted() const;
    void Clear();

    // For the tool's one taker of signals, on Ctrl+C: true when a progress
    // line lives and takes it as a request to stop (the first time only),
    // false when the process is to end.
    static bool TakeInterrupt();

  private:
    using Clock = std::chrono::steady_clock;
    // Whether a new line is due now, and the seconds since the start.
    bool Due(double& elapsed) const;
    // Shows `text`, unless the work will be over in about a second anyway.
    void Put(std::string text, double elapsed, double left);
    bool terminal_;
    Clock::time_point start_, shown_;
    std::size_t width_ = 0;  // of the line on the screen, to blank it
};

// Work that threads of their own count, `total` things named `unit`: any
// thread adds what it has done, and a thread of the count's own shows the
// line from the sum, on a terminal only; or, given `taken`, from that counter
// of the work handed out so far (ahead of what is done by what is under
// way). On Ctrl+C it calls `stop` (which asks the workers to end) once, and
// Interrupted() turns true.
class ProgressCount {
  public:
    ProgressCount(std::uint64_t total, const char* unit, std::function<void()> stop = {},
                  const std::atomic<std::uint64_t>* taken = nullptr);
    ~ProgressCount();  // ends the showing thread, clears the line
    ProgressCount(const ProgressCount&) = delete;
    ProgressCount& operator=(const ProgressCount&) = delete;

    void Add(std::uint64_t done) { done_.fetch_add(done, std::memory_order_relaxed); }
    bool Interrupted() const { return line_.Interrupted(); }
    // Throws Interruption when Ctrl+C stopped the work; call once it has ended.
    void Check();

  private:
    void Watch();
    ProgressLine line_;
    const std::uint64_t total_;
    const char* unit_;
    std::function<void()> stop_;
    std::atomic<std::uint64_t> done_{0};
    const std::atomic<std::uint64_t>& counted_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    WorkerThreads watcher_;  // the one that shows the line, on a terminal only
};

// Advances `field` `generations` under `rule` as FastForwardRows does,
// showing a progress line on a terminal; throws Interruption on Ctrl+C.
void AdvanceShowingProgress(life::TCellField& field, std::uint64_t generations,
                            const life::RuleTable& rule);

// "about 3 min", "about 15855 years": a time left, for people.
std::string TimeLeftText(double seconds);

}  // namespace cli
