#include "FontWarmup.h"

#ifdef TAMBRIS_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace fontwarmup {

FontWarmup::FontWarmup() {
#ifdef TAMBRIS_HAVE_FONTCONFIG
    // fontconfig keeps one configuration per process and is safe to call
    // from any thread; Qt's own call then finds it made.
    worker_ = std::thread([] { FcInit(); });
#endif
}

FontWarmup::~FontWarmup() {
    Wait();
}

void FontWarmup::Wait() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace fontwarmup
