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

}  // namespace life
