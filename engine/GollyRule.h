// Our rule values written as Golly's hexagonal rule strings, "B2/S3H": birth
// on the one count BornCount, survival on ContinueLifeMin..ContinueLifeMax.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Rules.h"

namespace life {

// "B{born}/S{min}..{max}H", with the counts clamped to what six neighbours
// can reach: survival below 0 starts at 0, above 6 stops at 6, an empty range
// gives "S"; a birth count outside 0..6 gives "B". Any values.
std::string FormatGollyRule(const RuleValues& rule);

// True when the rule has birth on 0 neighbours, which Golly does not run as
// written on its endless plane.
bool BirthOnZero(const RuleValues& rule);

// Reads "B{k}/S{a..b}H" as Golly does: in either case, with the parts
// swapped or without the slash ("B2S34H"), and in the old form "S/B"
// ("34/2H"); an empty part gives NoBirthCount or NoSurvivalMin/Max.
// Throws FileError saying which part cannot be expressed.
RuleValues ParseGollyRule(std::string_view text);

}  // namespace life
