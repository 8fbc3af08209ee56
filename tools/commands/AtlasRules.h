// The rules an atlas runs. By default the rule space of the rules dialog
// (values 1..6) as the atlas walks it: the 126 rules with min <= max, and for
// each birth count one rule for all min > max ranges (no cell survives under
// any of them), shown as min 2, max 1; in the order min, max, born: 132
// rules. Or any list of rules in Golly's notation, or all 16,384 of the kind.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Rules.h"

namespace cli {

inline constexpr int AtlasRuleCount = 132;
inline constexpr int AllRuleCount = 128 * 128;

const std::vector<life::RuleValues>& AtlasRules();

// The index of `rules` among AtlasRules(), or -1 outside the dialog's range.
int AtlasRuleIndex(const life::RuleValues& rules);

// One rule of an atlas, with the three values its table shows: the dialog's
// for one of its 132 rules, else those that say it if any (RuleValuesOf).
struct AtlasRule {
    life::RuleTable table;
    std::optional<life::RuleValues> values;

    friend bool operator==(const AtlasRule&, const AtlasRule&) = default;
};

AtlasRule AtlasRuleOf(const life::RuleTable& table);

// The dialog's 132, as AtlasRules() orders them.
std::vector<AtlasRule> DialogAtlasRules();

// Every rule of the kind, birth counts first: B/SH, B/S0H, B/S1H, B/S01H, ...
std::vector<AtlasRule> AllAtlasRules();

// The rules `text` names: a file of one rule a line (blank lines and lines
// starting with '#' left out), else a comma-separated list. Throws
// life::FileError naming the file and line, or the rule in the list, for a
// rule that cannot be read, a rule given twice or no rule at all.
std::vector<AtlasRule> ReadAtlasRuleList(const std::string& text);

}  // namespace cli
