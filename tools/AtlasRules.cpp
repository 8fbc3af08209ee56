/*
 * Builds the atlas rule list once, on first call, in min, max, born order, and maps rule values
 * back to their position in it, folding every min > max range onto min 2, max 1.
 */
#include "AtlasRules.h"

namespace cli {

const std::vector<life::RuleValues>& AtlasRules() {
    static const std::vector<life::RuleValues> rules = [] {
        std::vector<life::RuleValues> all;
        for (int min = 1; min <= 6; ++min)
            for (int max = 1; max <= 6; ++max)
                if (min <= max || (min == 2 && max == 1))
                    for (int born = 1; born <= 6; ++born) all.push_back({min, max, born});
        return all;
    }();
    return rules;
}

int AtlasRuleIndex(const life::RuleValues& rules) {
    const auto in = [](int v) { return v >= 1 && v <= 6; };
    if (!in(rules.continueLifeMin) || !in(rules.continueLifeMax) || !in(rules.bornCount)) return -1;
    life::RuleValues same = rules;
    if (same.continueLifeMin > same.continueLifeMax)
        same.continueLifeMin = 2, same.continueLifeMax = 1;
    const auto& all = AtlasRules();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == same) return static_cast<int>(i);
    return -1;
}

}  // namespace cli
