// The rule space of the rules dialog (values 1..6) as the atlas walks it:
// the 126 rules with min <= max, and for each birth count one rule for all
// min > max ranges (no cell survives under any of them), shown as min 2,
// max 1. In the order min, max, born: 132 rules.
#pragma once

#include <string>
#include <vector>

#include "Rules.h"

namespace cli {

inline constexpr int AtlasRuleCount = 132;

const std::vector<life::RuleValues>& AtlasRules();

// The index of `rules` among AtlasRules(), or -1 outside the dialog's range.
int AtlasRuleIndex(const life::RuleValues& rules);

}  // namespace cli
