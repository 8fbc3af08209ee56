#include "SharedMemoryImage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

bool InSharedMemory(const QImage& image) {
#ifdef __linux__
    if (image.isNull()) return false;
    const auto first = reinterpret_cast<std::uintptr_t>(image.constBits());
    const auto past = first + static_cast<std::uintptr_t>(image.sizeInBytes());
    // The kernel's own list of this process's mappings: "start-end perms ...",
    // the fourth letter of perms 's' for shared, 'p' for private.
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return false;
    bool shared = false;
    char line[512];
    bool atLineStart = true;  // a long path comes in several pieces
    while (std::fgets(line, sizeof line, maps)) {
        const bool startsLine = atLineStart;
        atLineStart = std::strchr(line, '\n') != nullptr;
        if (!startsLine) continue;
        unsigned long long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%llx-%llx %4s", &start, &end, perms) != 3) continue;
        if (first >= start && first < end) {
            shared = past <= end && perms[3] == 's';
            break;
        }
    }
    std::fclose(maps);
    return shared;
#else
    (void)image;
    return false;
#endif
}
