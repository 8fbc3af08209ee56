#include "ProgressLine.h"

#include <atomic>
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

}  // namespace

std::string TimeLeftText(double seconds) {
    struct Unit {
        double size;
        const char* name;
    };
    const Unit units[] = {{1, "s"}, {60, "min"}, {3600, "h"}, {86400, "days"}, {31557600, "years"}};
    const Unit* unit = &units[0];
    for (const Unit& u : units)
        if (seconds >= 2 * u.size) unit = &u;
    std::ostringstream text;
    text.precision(0);
    text << "about " << std::fixed << seconds / unit->size << ' ' << unit->name;
    return text.str();
}

ProgressLine::ProgressLine()
    : terminal_(TAMBRIS_ISATTY(2) != 0), start_(Clock::now()), shown_(start_) {
    if (!terminal_) return;
    interrupted = false;
    listening = true;
}

ProgressLine::~ProgressLine() {
    Clear();
    if (terminal_) listening = false;
}

bool ProgressLine::TakeInterrupt() {
    if (!listening || interrupted) return false;
    interrupted = true;
    return true;
}

bool ProgressLine::Interrupted() const {
    return terminal_ && interrupted != 0;
}

bool ProgressLine::Show(const life::AdvanceProgress& progress, std::uint64_t total) {
    if (!terminal_) return true;
    if (interrupted) return false;
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (now - start_ < FirstLook || (width_ > 0 && now - shown_ < Refresh)) return true;
    const double rate = progress.done / std::max(elapsed, 1e-9);
    const double left = progress.left / std::max(rate, 1e-9);
    if (width_ == 0 && elapsed + left < 1.0) return true;  // over soon: no line at all
    shown_ = now;

    std::ostringstream line;
    line.precision(3);
    if (progress.repeated)
        line << "repeat found; " << progress.left << " steps left, " << TimeLeftText(left);
    else
        line << "generation " << progress.done << " of " << total << ", " << rate / 1e6
             << " million a second, " << TimeLeftText(left) << " left; no repeat found yet";
    std::string text = line.str();
    const std::size_t width = text.size();
    if (width < width_) text.append(width_ - width, ' ');  // over the longer line before
    width_ = width;
    std::fputs(("\r" + text).c_str(), stderr);
    std::fflush(stderr);
    return true;
}

void ProgressLine::Clear() {
    if (width_ == 0) return;
    std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
    std::fflush(stderr);
    width_ = 0;
}

}  // namespace cli
