// Pattern files: plain text, the first line the three rule values, then one
// line "c r" per live cell in storage order, every line ended by CR LF.
//
// The reader takes LF, with or without CR, as a line end. Each number skips
// all characters of code 32 and below (line ends too), then takes up to 32
// characters above 32 as a signed 32-bit integer, decimal or hexadecimal
// after "$", "x" or "0x"; at the end of the file a missing number reads as 0.
// After line 1 and after each pair the rest of the line is skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "CellField.h"

namespace life {

// Shown to the user after a load that had to leave out cells.
inline constexpr const char* DroppedCellsWarning =
    "Некоторые точки были отброшены, т.к. их координаты больше размеров поля";

// What a load tells its caller.
struct LoadReport {
    bool droppedCells = false;  // show DroppedCellsWarning
    bool noRuleLine = false;    // as Pattern::noRuleLine
};

// A whole pattern as read, before it is put in force.
struct Pattern {
    std::int32_t continueLifeMin = 0;
    std::int32_t continueLifeMax = 0;
    std::int32_t bornCount = 0;
    TCellField field;
    // Pairs naming no cell of the field: beyond 60 x 135, or one coordinate
    // below 1 with the other at least 1. Pairs with both below 1 are ignored.
    bool droppedCells = false;
    // Nothing but blanks and control characters (an empty or NUL-only file):
    // read as rules 0 0 0 and no cells, though more likely a truncated file.
    bool noRuleLine = false;
};

// Source of the bytes of a pattern; returns 0 at the end. May throw FileError.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(unsigned char* buffer, std::size_t capacity) = 0;
};

// Reads a whole pattern. Throws FileError (InvalidNumericInputText for a bad
// number) with the line where reading stopped.
Pattern ReadPattern(ByteSource& source);
Pattern ParsePattern(std::string_view text);

// The file text for the field under the current rule values.
std::string FormatPattern(const TCellField& field);

// Writes the rule values and the live cells to `path`. On failure any earlier
// file at `path` is left as it was. Throws FileError.
void SaveField(const TCellField& field, const std::filesystem::path& path);

// Reads the file at `path` into the rule values and a cleared field. All or
// nothing: on failure (FileError) the field and the rule values are unchanged.
LoadReport LoadField(TCellField& field, const std::filesystem::path& path);

}  // namespace life
