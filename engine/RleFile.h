// Run-length encoded pattern files as Golly, LifeViewer and the pattern
// collections keep them, for hexagonal rules ("B2/S3H"). Cells are mapped
// with HexSkew.h, so a pattern keeps its shape and its neighbours both ways.
//
// The writer records where the pattern lies with "#CXRLE Pos=X,Y", and the
// reader puts it back there. Without that line the reader centres the
// pattern on the field's interior (columns 2..59, rows 3..133), or puts its
// top-left cell where it is asked to. Placement always moves the pattern in
// Golly's coordinates, a true translation of the hexagons; moving (c, r) by an
// odd number of rows would shear it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "CellField.h"
#include "FileIo.h"
#include "GollyRule.h"
#include "HexSkew.h"
#include "PatternFile.h"

namespace life {

// A pattern without a rule: Golly's default there is B3/S23 on square cells.
class MissingRuleError : public FileError {
  public:
    using FileError::FileError;
};

struct RleReadOptions {
    std::optional<RuleValues> rule;  // taken instead of the file's rule, if any
    // The least column and row the cells are to take, over any recorded position.
    std::optional<FieldCell> topLeft;
};

struct RlePattern {
    RuleValues rule;
    TCellField field;
    bool droppedCells = false;  // cells off the field were left out: DroppedCellsWarning
};

// The comment the writer puts first.
inline constexpr const char* RleOriginComment =
    "#C A 60 x 135 Tambris field: its border cells always die.";

// The RLE text of the field under `rule`: the comment, "#CXRLE Pos=X,Y",
// the header "x = W, y = H, rule = ...", then runs of b, o and $ in lines of
// at most 70 characters, ended by "!". An empty field gives "x = 0, y = 0".
std::string FormatRle(const TCellField& field, const RuleValues& rule);

// Reads a pattern: "#" lines, the header in any spacing, run counts, line
// breaks anywhere, the end at "!" and nothing after it. Throws FileError for
// a malformed, truncated or binary text, a multi-state pattern, counts that
// reach beyond what the field can hold and a rule that cannot be expressed;
// MissingRuleError when there is no rule and `options.rule` is unset.
RlePattern ReadRle(ByteSource& source, const RleReadOptions& options = {});
RlePattern ParseRle(std::string_view text, const RleReadOptions& options = {});
RlePattern LoadRle(const std::filesystem::path& path, const RleReadOptions& options = {});

}  // namespace life
