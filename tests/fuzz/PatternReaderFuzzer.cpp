// Feeds arbitrary bytes to the pattern reader: it must either throw FileError
// or give a pattern that writes and reads back to the same pattern.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Life.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    life::Pattern pattern;
    try {
        pattern = life::ParsePattern(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const life::FileError&) {
        return 0;
    }
    for (const std::uint8_t b : pattern.field.bytes)
        if (b > 1) std::abort();

    life::ContinueLifeMin = pattern.continueLifeMin;
    life::ContinueLifeMax = pattern.continueLifeMax;
    life::BornCount = pattern.bornCount;
    const life::Pattern again = life::ParsePattern(life::FormatPattern(pattern.field));
    if (again.field != pattern.field || again.droppedCells ||
        again.continueLifeMin != pattern.continueLifeMin ||
        again.continueLifeMax != pattern.continueLifeMax || again.bornCount != pattern.bornCount)
        std::abort();
    return 0;
}
