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
#include <utility>

#include "CellField.h"
#include "FileIo.h"
#include "GollyRule.h"
#include "HexSkew.h"
#include "PatternFile.h"

namespace life {

// What a text was refused for, so that a front end can word it in its own language.
enum class RleErrorKind {
    Malformed,     // not RLE, or RLE broken
    MultiState,    // a cell of more than two states
    TooLarge,      // more than the field can hold
    NoRule,        // no rule named: Golly's default B3/S23 on square cells
    NotHexagonal,  // a rule of square cells, such as B3/S23
    BoundedGrid,   // a rule with a bounded grid, "B2/S34H:T60"
    OtherRule,     // any other rule that cannot be expressed
};

class RleError : public FileError {
  public:
    RleError(RleErrorKind kind, const std::string& what, std::string rule = {})
        : FileError(what), kind(kind), rule(std::move(rule)) {}

    RleErrorKind kind;
    std::string rule;        // the rule as written, for the rule kinds
    long long textLine = 0;  // the line the message names, which leaves `line` at 0
};

// A pattern without a rule: Golly's default there is B3/S23 on square cells.
class MissingRuleError : public RleError {
  public:
    explicit MissingRuleError(const std::string& what) : RleError(RleErrorKind::NoRule, what) {}
};

struct RleReadOptions {
    // Taken instead of the file's rule, if any: rule values, or else any rule.
    std::optional<RuleValues> ruleValues;
    std::optional<RuleTable> rule;
    // Taken when the file names no rule, instead of MissingRuleError.
    std::optional<RuleTable> ruleIfNone;
    // The least column and row the cells are to take, over any recorded position.
    std::optional<FieldCell> topLeft;
};

struct RlePattern {
    RuleTable rule;
    // The three values that say the rule: those given, or those recorded
    // beside it, or else RuleValuesOf(rule); none when three cannot say it.
    std::optional<RuleValues> values;
    TCellField field;
    bool droppedCells = false;  // cells off the field were left out: DroppedCellsWarning
    bool namesNoRule = false;   // the file has no rule; `rule` is the one given for that
};

// The comment the writer puts first.
inline constexpr const char* RleOriginComment =
    "#C A 60 x 135 Tambris field: its border cells always die.";
// The comment, followed by "MIN MAX BORN", that keeps rule values which the
// rule string gives back in another form ("5 2 3" is B3/S, which reads as
// 2 1 3). The reader takes them when they still say what the rule says.
inline constexpr const char* RleRuleValuesComment = "#C Tambris rule values: ";

// The RLE text of the field under `rule`: the comment (and the rule values'
// comment where the rule string alone would not give them back), "#CXRLE Pos=X,Y",
// the header "x = W, y = H, rule = ...", then runs of b, o and $ in lines of
// at most 70 characters, ended by "!". An empty field gives "x = 0, y = 0".
std::string FormatRle(const TCellField& field, const RuleValues& rule);
std::string FormatRle(const TCellField& field, const RuleTable& rule);

// Reads a pattern as Golly does: a UTF-8 byte-order mark first, "#" lines,
// the header in any spacing (its size is not held against the runs, which
// are the pattern; what follows the rule on its line is ignored), run counts,
// line breaks (LF,
// CR LF or CR) anywhere, "b" or "." for dead cells and "o", "A" or a lone
// "p".."y" for live ones, the end at "!" or at the end of the text.
// Throws RleError for a malformed or binary text, a multi-state cell
// ("B".."X", "pA".."yX"), counts that reach beyond what the field can hold
// and a rule that is not one of the kind; MissingRuleError when there is no
// rule and none is given in `options`.
RlePattern ReadRle(ByteSource& source, const RleReadOptions& options = {});

// Whether a file that begins with `start` is RLE rather than a pattern file:
// its first text after a byte-order mark and blanks is a "#" line or the
// header "x =". A pattern
// file begins with a number, even one written "x1F". Any length.
bool LooksLikeRle(std::string_view start);
RlePattern ParseRle(std::string_view text, const RleReadOptions& options = {});
RlePattern LoadRle(const std::filesystem::path& path, const RleReadOptions& options = {});

}  // namespace life
