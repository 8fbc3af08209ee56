#include <stdexcept>

#include "Drawing.h"

#ifdef TAMBRIS_DRAWING_MODULE
#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#endif

namespace cli {

#ifdef TAMBRIS_DRAWING_MODULE
namespace {

// Beside the tool in the build, in the library folder when installed. Found
// from the tool's own place rather than by dlopen's search, which under a
// sanitizer's interceptor reads another object's run path.
void* OpenDrawingModule() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const auto& place :
             {self.parent_path(), self.parent_path() / TAMBRIS_DRAWING_FROM_BIN}) {
            const auto path = place / TAMBRIS_DRAWING_MODULE;
            if (std::filesystem::exists(path, error))
                if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
        }
    }
    return dlopen(TAMBRIS_DRAWING_MODULE, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace
#endif

const Drawing& LoadDrawing() {
#ifdef TAMBRIS_DRAWING_MODULE
    static const Drawing* drawing = [] {
        void* module = OpenDrawingModule();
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
