// Reading the system's font configuration takes a good part of start-up,
// and Qt does it only when the window first measures a text. Begun on a
// second thread as the program starts, it runs while Qt connects to the
// display.
#pragma once

#include <thread>

namespace fontwarmup {

// Starts reading the font configuration; Wait, or the destructor, waits for
// it. Where Qt does not use fontconfig, it does nothing.
class FontWarmup {
  public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Call before the first widget that shows text is made.
    void Wait();

  private:
    std::thread worker_;
};

}  // namespace fontwarmup
