/*
 * Shows a progress line on standard error only when descriptor 2 is a terminal, and shares two
 * process-wide flags with the signal thread: a ProgressLine on a terminal clears `interrupted` and
 * sets `listening`, TakeInterrupt turns the first Ctrl+C into `interrupted`, and every Show then
 * returns false. Due holds the first line back for 250 ms and then refreshes it at most every 250
 * ms, and Put skips a first line for work due to end within a second. ProgressCount runs its own
 * thread, which polls a shared counter every 50 ms, shows it, and calls `stop` once on Ctrl+C.
 * AdvanceShowingProgress feeds FastForwardRows' progress into a line.
 */
#include "ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#define TAMBRIS_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define TAMBRIS_ISATTY(fd) isatty(fd)
#endif

namespace cli {
namespace {

// Set by the thread that takes the tool's signals (see tambris-cli.cpp).
std::atomic<bool> listening{false}, interrupted{false};

// Shown once the work has run this long and looks like taking longer than a second.
constexpr auto FirstLook = std::chrono::milliseconds(250);
constexpr auto Refresh = std::chrono::milliseconds(250);

// "12400 a second", "3.21 million a second".
std::string RateText(double rate) {
    // Precision 3 in the default notation gives 3210000 as "3.21 million"; below a million it is
    // fixed, 12400 as "12400" and 42.5 as "42.5".
    std::ostringstream text;
    if (rate >= 1e6) {
        text.precision(3);
        text << rate / 1e6 << " million";
    } else {
        text.precision(rate >= 100 ? 0 : 1);
        text << std::fixed << rate;
    }
    text << " a second";
    return text.str();
}

}  // namespace

std::string TimeLeftText(double seconds) {
    struct Unit {
        double size;
        const char* name;
    };
    const Unit units[] = {{1, "s"}, {60, "min"}, {3600, "h"}, {86400, "days"}, {31557600, "years"}};
    const Unit* unit = &units[0];
    // A unit is taken only from two of it upward: 119 seconds stays "about 119 s", and 200 seconds
    // gives 200/60 as "about 3 min".
    for (const Unit& u : units)
        if (seconds >= 2 * u.size) unit = &u;
    std::ostringstream text;
    text.precision(0);
    text << "about " << std::fixed << seconds / unit->size << ' ' << unit->name;
    return text.str();
}

ProgressLine::ProgressLine()
    : terminal_(TAMBRIS_ISATTY(2) != 0), start_(Clock::now()), shown_(start_) {
    // Only a line on a terminal takes part in Ctrl+C, so a line written elsewhere neither resets
    // nor claims the flags.
    if (!terminal_) return;
    interrupted = false;
    listening = true;
}

ProgressLine::~ProgressLine() {
    Clear();
    // Dropping `listening` lets the next Ctrl+C end the process.
    if (terminal_) listening = false;
}

bool ProgressLine::TakeInterrupt() {
    // A second Ctrl+C while `interrupted` is still set returns false, so the process ends.
    if (!listening || interrupted) return false;
    interrupted = true;
    return true;
}

bool ProgressLine::Interrupted() const {
    return terminal_ && interrupted != 0;
}

bool ProgressLine::Due(double& elapsed) const {
    const Clock::time_point now = Clock::now();
    elapsed = std::chrono::duration<double>(now - start_).count();
    // `width_` is 0 until a line is on the screen, so only the 250 ms start delay applies to the
    // first line.
    return now - start_ >= FirstLook && (width_ == 0 || now - shown_ >= Refresh);
}

bool ProgressLine::Show(const life::AdvanceProgress& progress, std::uint64_t total) {
    if (!terminal_) return true;
    if (interrupted) return false;
    double elapsed = 0;
    if (!Due(elapsed)) return true;
    const double rate = progress.done / std::max(elapsed, 1e-9);
    const double left = progress.left / std::max(rate, 1e-9);
    std::ostringstream line;
    line.precision(3);
    if (progress.repeated)
        line << "repeat found; " << progress.left << " steps left, " << TimeLeftText(left);
    else
        line << "generation " << progress.done << " of " << total << ", " << RateText(rate) << ", "
             << TimeLeftText(left) << " left; no repeat found yet";
    Put(line.str(), elapsed, left);
    return true;
}

bool ProgressLine::Show(std::uint64_t done, std::uint64_t total, const char* unit) {
    if (!terminal_) return true;
    if (interrupted) return false;
    double elapsed = 0;
    if (!Due(elapsed)) return true;
    // Clamping keeps `total - done` from wrapping below zero when a counter runs ahead of the
    // total.
    done = std::min(done, total);
    const double rate = done / std::max(elapsed, 1e-9);
    // Nothing done yet: no rate to go by, and no end in sight.
    const double left = done ? (total - done) / std::max(rate, 1e-9) : 1e300;
    std::ostringstream line;
    line << done << " of " << total << ' ' << unit << ", " << RateText(rate) << ", "
         << (done ? TimeLeftText(left) + " left" : std::string("time left not known yet"));
    Put(line.str(), elapsed, left);
    return true;
}

void ProgressLine::Put(std::string text, double elapsed, double left) {
    // Once a line is shown, it is always refreshed until Clear, even if the estimate drops below a
    // second.
    if (width_ == 0 && elapsed + left < 1.0) return;  // over soon: no line at all
    shown_ = Clock::now();
    const std::size_t width = text.size();
    // A line of 35 characters after one of 40 gets 5 spaces to hide the old tail; `width_` keeps
    // the unpadded 35.
    if (width < width_) text.append(width_ - width, ' ');  // over the longer line before
    width_ = width;
    std::fputs(("\r" + text).c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::Clear() {
    if (width_ == 0) return;
    std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
    std::fflush(stderr);
    // With `width_` back at 0, the next Put is gated again as a first line.
    width_ = 0;
}

ProgressCount::ProgressCount(std::uint64_t total, const char* unit, std::function<void()> stop,
                             const std::atomic<std::uint64_t>* taken)
    : total_(total), unit_(unit), stop_(std::move(stop)), counted_(taken ? *taken : done_) {
    // Without a thread to be had, the work goes on without a line.
    if (line_.OnTerminal()) watcher_.Start(1, [this](int) { Watch(); });
}

ProgressCount::~ProgressCount() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    // Setting `ending_` under the mutex before notifying ensures the watcher's predicate sees it
    // and cannot miss the wakeup.
    watcher_.Join();  // a line that failed to show costs the work nothing
}

void ProgressCount::Watch() {
    bool stopped = false;
    std::unique_lock<std::mutex> hold(mutex_);
    while (!ended_.wait_for(hold, std::chrono::milliseconds(50), [this] { return ending_; })) {
        // The lock is released only while waiting; `stopped` keeps `stop_` to a single call, since
        // Show keeps returning false after Ctrl+C.
        if (!line_.Show(counted_.load(std::memory_order_relaxed), total_, unit_) && !stopped) {
            stopped = true;
            if (stop_) stop_();
        }
    }
    line_.Clear();
}

void ProgressCount::Check() {
    if (Interrupted()) throw Interruption();
}

void AdvanceShowingProgress(life::TCellField& field, std::uint64_t generations,
                            const life::RuleTable& rule) {
    if (generations == 0) return;
    life::RowBits bits;
    life::PackRows(field, bits);
    ProgressLine progress;
    // A false return from the callback after Ctrl+C makes FastForwardRows return false; throwing
    // before UnpackRows leaves `field` as it was.
    if (!life::FastForwardRows(bits, generations, rule, [&](const life::AdvanceProgress& p) {
            return progress.Show(p, generations);
        }))
        throw Interruption();
    progress.Clear();
    life::UnpackRows(bits, field);
}

}  // namespace cli
