// The three rule values, process-wide as the design has them: the generation
// step and the pattern reader/writer use them, the rules dialog and the loader
// set them. The engine never checks their range.
#pragma once

#include <cstdint>
#include <optional>

namespace life {

inline constexpr std::int32_t DefaultContinueLifeMin = 3;
inline constexpr std::int32_t DefaultContinueLifeMax = 3;
inline constexpr std::int32_t DefaultBornCount = 2;

// A live cell survives when ContinueLifeMin <= n <= ContinueLifeMax.
inline std::int32_t ContinueLifeMin = DefaultContinueLifeMin;
inline std::int32_t ContinueLifeMax = DefaultContinueLifeMax;
// A dead cell is born when n == BornCount.
inline std::int32_t BornCount = DefaultBornCount;

// The three values as one value, for work that runs beside the window's
// rules (several rules side by side on threads) and must not touch them.
struct RuleValues {
    std::int32_t continueLifeMin = DefaultContinueLifeMin;
    std::int32_t continueLifeMax = DefaultContinueLifeMax;
    std::int32_t bornCount = DefaultBornCount;

    friend bool operator==(const RuleValues&, const RuleValues&) = default;
};

// The process-wide values as they stand.
inline RuleValues CurrentRules() {
    return {ContinueLifeMin, ContinueLifeMax, BornCount};
}

// Any rule of the kind, as Golly writes it "B{born}/S{survive}H": the counts
// of live neighbours (0..6) at which a dead cell is born and at which a live
// cell lives on. The three values are one such rule; the batch tool runs any.
struct RuleTable {
    std::uint8_t survive = 0;  // bit n set: a live cell with n neighbours lives on
    std::uint8_t born = 0;     // bit n set: a dead cell with n neighbours is born

    friend bool operator==(const RuleTable&, const RuleTable&) = default;
};

inline constexpr std::uint8_t AllCounts = 0x7F;  // counts 0..6

// The rule the three values say; any values.
constexpr RuleTable MakeRuleTable(const RuleValues& rules) {
    RuleTable t;
    for (int n = 0; n <= 6; ++n) {
        if (rules.continueLifeMin <= n && n <= rules.continueLifeMax)
            t.survive |= static_cast<std::uint8_t>(1u << n);
        if (n == rules.bornCount) t.born |= static_cast<std::uint8_t>(1u << n);
    }
    return t;
}

// How the three values say a rule with no birth count or no survival count:
// a count of six neighbours or fewer never matches. The survival pair stays
// within the rules dialog's 1..6, which shows it unchanged.
inline constexpr std::int32_t NoBirthCount = 7;
inline constexpr std::int32_t NoSurvivalMin = 2;
inline constexpr std::int32_t NoSurvivalMax = 1;

// The three values of a rule with at most one birth count and its survival
// counts in one unbroken range, or nothing for any other rule. Counts above
// 6 are ignored.
constexpr std::optional<RuleValues> RuleValuesOf(const RuleTable& rule) {
    const unsigned born = rule.born & AllCounts, survive = rule.survive & AllCounts;
    RuleValues values{NoSurvivalMin, NoSurvivalMax, NoBirthCount};
    if ((born & (born - 1)) != 0) return std::nullopt;
    for (int n = 0; n <= 6; ++n)
        if (born == 1u << n) values.bornCount = n;
    if (survive != 0) {
        int low = 0;
        while (!((survive >> low) & 1)) ++low;
        int high = low;
        while (high < 6 && ((survive >> (high + 1)) & 1)) ++high;
        const unsigned range = ((2u << high) - 1) & ~((1u << low) - 1);
        if (survive != range) return std::nullopt;
        values.continueLifeMin = low;
        values.continueLifeMax = high;
    }
    return values;
}

}  // namespace life
