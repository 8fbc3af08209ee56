// The atlas's table: a row per rule with what its tile needs (the field at
// g), so that a merge draws without stepping, and what the field is (its
// cells and rules), so that shards of one field merge whatever its name was
// spelled like; written whole, and read back shard by shard with every row
// checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Analysis.h"
#include "AtlasRules.h"
#include "Life.h"

namespace cli {

// One rule's row.
struct AtlasRow {
    int index = -1;  // in AtlasTable::rules
    life::FieldAnalysis analysis;
    life::TCellField reached;  // the field at g, or at G
};

// What every row of a table shares, and the rules its rows run.
struct AtlasTable {
    std::string source;
    std::uint64_t maxGenerations = 0;
    life::TCellField start;
    life::RuleTable startRule;  // the field's rules: they decide the framed tile
    std::string startRules;     // as the table writes them
    std::vector<AtlasRule> rules;
    bool listed = false;  // a list of rules: the table says where each row stands
    int ownRules = -1;    // the tile of the field's own rules, if among them
};

int OwnRuleIndex(const std::vector<AtlasRule>& rules, const life::RuleTable& own);

// "3 3 2": the three values as the table and the reports write them.
std::string ValuesText(const life::RuleValues& values);

// The start rules as the table writes them: the three values where they can
// say the rule, else Golly's notation.
std::string StartRulesText(const life::RuleTable& rule);

// The table of these rows, as CSV.
std::string AtlasCsv(const AtlasTable& table, const std::vector<AtlasRow>& rows);

// The tables of the shards of one atlas put together. Every refusal is a
// life::FileError naming the table and, where a row is at fault, its line.
class AtlasMerge {
  public:
    void Add(const std::string& path);
    // Every rule's row, in the order of the rules; throws unless each came once.
    std::vector<AtlasRow> Rows() const;

    AtlasTable table;

  private:
    std::vector<AtlasRow> read_;
    struct Where {
        std::string file;
        long long line;
    };
    std::vector<Where> where_;  // of each row read
    int tables_ = 0;
};

}  // namespace cli
