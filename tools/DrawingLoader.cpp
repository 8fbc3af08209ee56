#include <stdexcept>

#include "Drawing.h"

#ifdef TAMBRIS_DRAWING_MODULE
#include <dlfcn.h>
#endif

namespace cli {

const Drawing& LoadDrawing() {
#ifdef TAMBRIS_DRAWING_MODULE
    // Found beside the tool in the build, through its run path when installed.
    static const Drawing* drawing = [] {
        void* module = dlopen(TAMBRIS_DRAWING_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            throw std::runtime_error(std::string("cannot load the drawing module: ") + dlerror());
        const auto entry = reinterpret_cast<const Drawing* (*)()>(dlsym(module, "TambrisDrawing"));
        if (!entry) throw std::runtime_error("the drawing module has no entry point");
        return entry();
    }();
    return *drawing;
#elif defined(TAMBRIS_CLI_DRAWING)
    return *TambrisDrawing();
#else
    throw std::runtime_error("this build of tambris-cli draws no pictures (it was built without Qt)");
#endif
}

}  // namespace cli
