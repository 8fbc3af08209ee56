// Rules written as Golly writes hexagonal rules, "B{born}/S{survive}H": the
// engine's one reader and writer of rule strings, for any rule of the kind
// (RuleTable) and for the three rule values as one such rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Rules.h"

namespace life {

// "B24/S135H": the counts 0..6 of each set in increasing order ("B/S2H" for
// an empty set). Counts above 6 are left out.
std::string FormatGollyRule(const RuleTable& rule);
// The rule the values say, so survival below 0 starts at 0 and above 6 stops
// at 6, an empty range gives "S", and a birth count outside 0..6 gives "B".
// Any values.
std::string FormatGollyRule(const RuleValues& rule);

// True when the rule has birth on 0 neighbours, which Golly does not run as
// written on its endless plane.
bool BirthOnZero(const RuleTable& rule);
bool BirthOnZero(const RuleValues& rule);

// Reads "B{counts}/S{counts}H" as Golly does: in either case, with the parts
// swapped or without the slash ("B2S34H"), one letter left out beside the
// slash ("B2/34H", "2/S34H"), blanks before the H ("B2/S34 H"), and in the
// old form "S/B" ("34/2H"). Throws FileError quoting the rule and saying
// what is wrong: a count above 6, a count given twice, no H at the end, text
// after the H, a bounded grid, anything that is not such a rule.
RuleTable ParseGollyRule(std::string_view text);

// The same, for a rule that the three values can say; an empty part gives
// NoBirthCount or NoSurvivalMin/Max. Throws FileError, also for several birth
// counts or a gap in the survival counts.
RuleValues ParseGollyRuleValues(std::string_view text);

}  // namespace life
