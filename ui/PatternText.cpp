#include "PatternText.h"

#include <memory>
#include <stdexcept>

#include "ByteSources.h"

#include "FileIo.h"
#include "GollyRule.h"

namespace patterntext {
namespace {

// The blanks of a pattern file: every character of code 32 or below.
bool IsPatternBlank(char ch) {
    return static_cast<unsigned char>(ch) <= ' ';
}

// A sign, then digits, perhaps after a "$", "x" or "0x": the reader says
// whether it is a number; this only says whether it is meant as one.
bool LooksLikeInteger(std::string_view word) {
    constexpr std::string_view starts = "0123456789+-$xX";
    constexpr std::string_view letters = "0123456789abcdefABCDEF+-$xX";
    if (word.empty() || starts.find(word.front()) == std::string_view::npos) return false;
    for (char ch : word)
        if (letters.find(ch) == std::string_view::npos) return false;
    return true;
}

// The words "MIN MAX BORN" first, after a byte-order mark, which the reader skips.
bool LooksLikePatternFile(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t i = 0;
    for (int words = 0; words < 3; ++words) {
        while (i < text.size() && IsPatternBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsPatternBlank(text[i])) ++i;
        if (!LooksLikeInteger(text.substr(start, i - start))) return false;
    }
    return true;
}

}  // namespace

Kind KindOf(std::string_view text) {
    if (life::LooksLikeRle(text)) return Kind::Rle;
    if (LooksLikePatternFile(text)) return Kind::PatternFile;
    return Kind::Neither;
}

bool RleKeepsRule(const life::RuleValues& rule) {
    const auto counted = [](std::int32_t value) { return value >= 0 && value <= 6; };
    return counted(rule.continueLifeMin) && counted(rule.continueLifeMax) &&
           counted(rule.bornCount) && !life::BirthOnZero(rule) &&
           life::ParseGollyRuleValues(life::FormatGollyRule(rule)) == rule;
}

std::string CopyText(const life::TCellField& field) {
    const life::RuleValues rule = life::CurrentRules();
    return RleKeepsRule(rule) ? life::FormatRle(field, rule) : life::FormatPattern(field);
}

life::Pattern FromRle(const life::RlePattern& rle) {
    // The window keeps three rule values; a rule they cannot say is refused, as the reader once
    // did.
    if (!rle.values)
        throw life::RleError(life::RleErrorKind::OtherRule,
                             "rule \"" + life::FormatGollyRule(rle.rule) +
                                 "\": several birth counts or a gap in the survival counts",
                             life::FormatGollyRule(rle.rule));
    life::Pattern pattern;
    pattern.continueLifeMin = rle.values->continueLifeMin;
    pattern.continueLifeMax = rle.values->continueLifeMax;
    pattern.bornCount = rle.values->bornCount;
    pattern.field = rle.field;
    pattern.droppedCells = rle.droppedCells;
    return pattern;
}

namespace {

// The bytes of an RLE with its "#CXRLE" lines made plain comments, so that
// the reader takes the pattern as one that records no position. Only the
// lines before the header are looked at, after any blanks a line begins with.
class WithoutPosition final : public life::ByteSource {
  public:
    explicit WithoutPosition(life::ByteSource& source) : source_(source) {}
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override {
        const std::size_t count = source_.Read(buffer, capacity);
        for (std::size_t i = 0; i < count && !pastHeader_; ++i) Step(buffer[i]);
        return count;
    }

  private:
    void Step(unsigned char& ch) {
        static constexpr char Mark[] = "#CX";
        if (ch == '\n' || ch == '\r') {
            matched_ = 0;
        } else if (matched_ == 0 && (ch == ' ' || ch == '\t')) {
        } else if (matched_ >= 0 && ch == static_cast<unsigned char>(Mark[matched_])) {
            if (++matched_ == 3) {
                ch = 'x';  // "#CxRLE" is a comment
                matched_ = -1;
            }
        } else {
            pastHeader_ = matched_ == 0;  // neither blank nor "#": the header
            matched_ = -1;
        }
    }

    life::ByteSource& source_;
    int matched_ = 0;  // characters of Mark at the start of the line; -1 for none
    bool pastHeader_ = false;
};

template <class Open>
life::Pattern KeptOnField(Open open) {
    const auto source = open();
    const life::RlePattern placed = life::ReadRle(*source);
    if (!placed.droppedCells || life::LiveCellCount(placed.field) > 0) return FromRle(placed);
    const auto again = open();
    WithoutPosition withoutPosition(*again);
    return FromRle(life::ReadRle(withoutPosition));
}

}  // namespace

life::Pattern ReadRle(std::string_view text) {
    return KeptOnField([text] { return std::make_unique<life::MemorySource>(text); });
}

life::Pattern LoadRle(const std::filesystem::path& path) {
    return KeptOnField([&path] { return std::make_unique<life::FileSource>(path); });
}

life::Pattern Read(std::string_view text) {
    switch (KindOf(text)) {
        case Kind::Rle:
            return ReadRle(text);
        case Kind::PatternFile:
            return life::ParsePattern(text);
        case Kind::Neither:
            break;
    }
    throw std::invalid_argument(NoPatternText);
}

}  // namespace patterntext
