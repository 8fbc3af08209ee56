// A line on standard error that long work refreshes in place, as download
// tools show theirs: only when standard error is a terminal, and only once
// the work looks like taking more than about a second. While it lives,
// Ctrl+C asks the work to stop instead of ending the process half way; a
// second one ends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "Trajectory.h"

namespace cli {

class ProgressLine {
  public:
    ProgressLine();
    ~ProgressLine();  // clears the line and gives Ctrl+C back
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows where an advance of `total` generations has come, now and then;
    // false once Ctrl+C was pressed.
    bool Show(const life::AdvanceProgress& progress, std::uint64_t total);
    bool Interrupted() const;
    void Clear();

    // For the tool's one taker of signals, on Ctrl+C: true when a progress
    // line lives and takes it as a request to stop (the first time only),
    // false when the process is to end.
    static bool TakeInterrupt();

  private:
    using Clock = std::chrono::steady_clock;
    bool terminal_;
    Clock::time_point start_, shown_;
    std::size_t width_ = 0;  // of the line on the screen, to blank it
};

// "about 3 min", "about 15855 years": a time left, for people.
std::string TimeLeftText(double seconds);

}  // namespace cli
