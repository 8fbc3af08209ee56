// A census as its reports show it (the table to merge, JSON, the aligned
// table) and as a merge reads it back, shard by shard, checking every row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Census.h"
#include "CommandLine.h"
#include "Rules.h"

namespace cli {

inline constexpr std::uint64_t DefaultCensusMaxGenerations = 100'000;

// What a census counted over and what it found.
struct Census {
    life::RuleTable rule = life::MakeRuleTable(life::RuleValues{});
    life::RuleValues rules;  // where they say `rule`; RuleName
    std::uint64_t maxGenerations = DefaultCensusMaxGenerations;
    std::optional<std::uint64_t> first;  // K; none when the soups are files
    std::uint64_t soups = 0;             // N, all shards together
    Shards shards;
    std::vector<std::string> files;  // the soups that are files, soup 1 first
    life::CensusReading reading = life::CensusReading::Objects;
    std::optional<std::string> seed;  // soups of SeededSoup, else the random fields
    life::CensusTable table;
};

// The table with what a merge needs, as CSV.
std::string CensusCsv(const Census& census);
// One JSON object; file names not UTF-8 kept as JsonString keeps them.
std::string CensusJson(const Census& census);
// The totals, then the table in aligned columns.
std::string CensusPlain(const Census& census);

// The tables of the shards of one census added up, each checked against
// itself and against the ones before it. Every refusal is a life::FileError
// naming the table and, where a row is at fault, its line.
class CensusMerge {
  public:
    void Add(const std::string& path);
    // The census of all tables added; its shards those they held.
    Census Result() const;

  private:
    Census census_;
    bool any_ = false;
    std::set<std::uint64_t> shardsSeen_;
    std::uint64_t objects_ = 0;  // the objects total of all tables so far
};

}  // namespace cli
