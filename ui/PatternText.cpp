#include "PatternText.h"

#include <stdexcept>

#include "FileIo.h"
#include "GollyRule.h"

namespace patterntext {
namespace {

bool IsLineEnd(char ch) {
    return ch == '\n' || ch == '\r';
}

bool IsRleBlank(char ch) {
    return ch == ' ' || ch == '\t' || IsLineEnd(ch);
}

// The blanks of a pattern file: every character of code 32 or below.
bool IsPatternBlank(char ch) {
    return static_cast<unsigned char>(ch) <= ' ';
}

bool LooksLikeRle(std::string_view text) {
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && IsRleBlank(text[i])) ++i;
        if (i == text.size() || text[i] != '#') break;
        while (i < text.size() && !IsLineEnd(text[i])) ++i;
    }
    if (i == text.size() || text[i] != 'x') return false;
    for (++i; i < text.size() && (text[i] == ' ' || text[i] == '\t');) ++i;
    return i < text.size() && text[i] == '=';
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

bool LooksLikePatternFile(std::string_view text) {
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
    if (LooksLikeRle(text)) return Kind::Rle;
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
    // The window keeps three rule values; a rule they cannot say is refused, as the reader once did.
    if (!rle.values)
        throw life::FileError("rule \"" + life::FormatGollyRule(rle.rule) +
                              "\": several birth counts or a gap in the survival counts");
    life::Pattern pattern;
    pattern.continueLifeMin = rle.values->continueLifeMin;
    pattern.continueLifeMax = rle.values->continueLifeMax;
    pattern.bornCount = rle.values->bornCount;
    pattern.field = rle.field;
    pattern.droppedCells = rle.droppedCells;
    return pattern;
}

life::Pattern Read(std::string_view text) {
    switch (KindOf(text)) {
        case Kind::Rle:
            return FromRle(life::ParseRle(text));
        case Kind::PatternFile:
            return life::ParsePattern(text);
        case Kind::Neither:
            break;
    }
    throw std::invalid_argument(NoPatternText);
}

}  // namespace patterntext
