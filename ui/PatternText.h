// Patterns as text that travels between programs on the clipboard: the
// field goes out as RLE (Golly's Edit > Paste and LifeViewer take it), or as
// the pattern file's own text when RLE cannot say its rules; either comes
// back in. The reading is the engine's; this only tells the two apart.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "CellField.h"
#include "PatternFile.h"
#include "RleFile.h"

namespace patterntext {

// More than any pattern can be: a full field as a pattern file is about 65 KB.
inline constexpr std::size_t MaxTextBytes = 1 << 20;

// Shown when the clipboard holds no pattern.
inline constexpr const char* NoPatternText =
    "В буфере обмена нет узора: вставить можно текст RLE или файла игры Тамбрис "
    "размером до 1 МБ";

enum class Kind { Rle, PatternFile, Neither };

// Tells by the content alone, reading nothing into a field: RLE when the
// first line that is neither blank nor a "#" comment is a header "x = ...";
// a pattern file when its first three words look like its integers
// (decimal, or hexadecimal after "$", "x" or "0x"); otherwise neither.
// Any line ends: LF, CR LF or CR.
Kind KindOf(std::string_view text);

// The text for the field under the current rule values: as
// `tambris-cli convert` writes RLE, or the pattern file's text when the
// rules are not what RLE says (a birth count of 0, values outside 0..6,
// survival from 4 to 2).
std::string CopyText(const life::TCellField& field);

// Whether RLE keeps `rule` exactly and Golly runs it as Tambris does: values
// of 0..6 that RLE's rule gives back unchanged, and no birth on 0.
bool RleKeepsRule(const life::RuleValues& rule);

// Reads text of kind Rle or PatternFile with the engine's readers, an RLE
// text placed as `convert` places it. Throws life::FileError on a malformed
// text, std::invalid_argument for text of kind Neither.
life::Pattern Read(std::string_view text);

// An RLE read as a whole pattern.
life::Pattern FromRle(const life::RlePattern& rle);

// An RLE text or file as a whole pattern. A recorded position that puts
// every cell off the field is not taken: the pattern is then centred, as
// one that records none.
life::Pattern ReadRle(std::string_view text);
life::Pattern LoadRle(const std::filesystem::path& path);

}  // namespace patterntext
