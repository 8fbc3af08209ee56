// Feeds arbitrary bytes to the RLE reader: it must either throw FileError or
// give a field of 0 and 1 bytes that writes and reads back to the same cells
// and rule values. A second read with a given rule and top-left cell exercises the
// placement.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Life.h"

namespace {

void CheckRoundTrip(const life::RlePattern& pattern) {
    for (const std::uint8_t b : pattern.field.bytes)
        if (b > 1) std::abort();
    const life::RlePattern again =
        life::ParseRle(pattern.values ? life::FormatRle(pattern.field, *pattern.values)
                                      : life::FormatRle(pattern.field, pattern.rule));
    if (again.field != pattern.field || again.droppedCells) std::abort();
    if (again.rule != pattern.rule || again.values != pattern.values) std::abort();
    if (pattern.values && life::MakeRuleTable(*pattern.values) != pattern.rule) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const life::RlePattern pattern = life::ParseRle(text);
        CheckRoundTrip(pattern);
        const std::string rule = life::FormatGollyRule(pattern.rule);
        if (life::ParseGollyRule(rule) != pattern.rule) std::abort();
    } catch (const life::FileError&) {
    }

    life::RleReadOptions options;
    options.ruleValues = life::RuleValues{3, 3, 2};
    options.topLeft = life::FieldCell{size > 0 ? 1 + data[0] % life::CellCols : 1,
                                      size > 0 ? 1 + data[size - 1] % life::CellRows : 1};
    try {
        CheckRoundTrip(life::ParseRle(text, options));
    } catch (const life::FileError&) {
    }
    return 0;
}
