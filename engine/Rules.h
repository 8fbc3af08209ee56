// The three rule values, process-wide as the design has them: the generation
// step and the pattern reader/writer use them, the rules dialog and the loader
// set them. The engine never checks their range.
#pragma once

#include <cstdint>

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

}  // namespace life
