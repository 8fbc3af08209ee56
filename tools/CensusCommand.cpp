// census [FILE...] [--nth K] [--soups N] [--rules MIN MAX BORN | --rule B.../S...H] [--max G]
//        [--threads T] [--csv OUT] [--json] [--save DIR] [--shard i/n] [--groups] [--seed TEXT]
// census --merge A.csv B.csv ... [--csv OUT] [--json]
// The objects that soups leave behind, counted by their codes (life::SoupCensus).
#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "Commands.h"
#include "CsvText.h"
#include "FieldSource.h"
#include "PatternIo.h"
#include "SeededSoups.h"

namespace cli {
namespace {

constexpr std::uint64_t DefaultSoups = 1000;
constexpr std::uint64_t DefaultMaxGenerations = 100'000;
// The largest G that --max accepts, 10^12.
constexpr std::uint64_t MostMaxGenerations = 1'000'000'000'000;
// The generator comes back to the first field after 2^30 fields.
constexpr std::uint64_t DistinctRandomFields = std::uint64_t{1} << 30;

// The totals and records rows leave code empty, put their name in kind and their number in count,
// so a table is one shape of row throughout.
const char* const CsvHeader =
    "code,kind,period,cells_least,cells_greatest,count,first_soup,rules,max_generations,"
    "first,soups,shards";
// ReadTable requires every row of an old table to have exactly this many fields, or this plus
// CsvMoreColumnCount for a new one.
constexpr std::size_t CsvColumns = 12;
// Tables since the groups were split say so, and keep more soups and the seed.
const char* const CsvMoreColumns = ",first_soups,reading,seed";
constexpr std::size_t CsvMoreColumnCount = 3;

// The totals, as rows of the table with no code.
const char* const SoupsRow = "soups";
const char* const NoRepeatRow = "no repeat";
const char* const ObjectsRow = "objects";
const char* const AtBorderRow = "at the border";
// Records: the value in the count column, the soup in first_soup.
const char* const TransientRow = "longest transient";
const char* const PeriodRow = "longest period";

// What a census counted over and what it found.
struct Census {
    // Starts as the table of default RuleValues, so a census given neither --rules nor --rule runs
    // those.
    life::RuleTable rule = life::MakeRuleTable(life::RuleValues{});
    life::RuleValues rules;  // where they say `rule`; RuleName
    std::uint64_t maxGenerations = DefaultMaxGenerations;
    std::optional<std::uint64_t> first;  // K; none when the soups are files
    std::uint64_t soups = 0;             // N, all shards together
    int shardCount = 1;
    // Shard indices covered. ParseShards and Merge turn a full set into {0} with shardCount 1,
    // which ShardsText prints as "0/1".
    std::set<int> shards{0};
    std::vector<std::string> files;  // the soups that are files, soup 1 first
    life::CensusReading reading = life::CensusReading::Objects;
    std::optional<std::string> seed;  // soups of SeededSoup, else the random fields
    // Filled by RunCensus, or summed from the shard tables by ReadTable during a merge.
    life::CensusTable table;
};

// The first soups of an entry, by name, parted by spaces.
std::string SoupsText(const Census& census, const life::CensusEntry& e) {
    std::string text;
    for (const std::uint64_t soup : e.firstSoups) {
        if (!text.empty()) text += ' ';
        // File soups are numbered from 1, so soup k is files[k - 1]. at() throws if a number lies
        // past the list.
        text += census.first ? std::to_string(soup) : census.files.at(soup - 1);
    }
    return text;
}

std::string RulesText(const Census& c) {
    return RuleName(c.rule, c.rules);
}

// "0/1", "2/8", "0+3+5/8".
std::string ShardsText(const Census& census) {
    // A set holding every shard is the whole census. For example, shards {0, 3, 5} of 8 give
    // "0+3+5/8".
    if (static_cast<int>(census.shards.size()) == census.shardCount) return "0/1";
    std::string text;
    for (const int i : census.shards) {
        if (!text.empty()) text += '+';
        text += std::to_string(i);
    }
    return text + "/" + std::to_string(census.shardCount);
}

std::string SoupName(const Census& census, std::uint64_t soup) {
    return census.first ? std::to_string(soup) : census.files.at(soup - 1);
}

// Parses all of `text` as a base-10 T. Empty text, trailing characters, a minus sign for an
// unsigned T, or overflow all give false.
template <class T>
bool Number(std::string_view text, T& value) {
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && rest == text.data() + text.size();
}

// "i/n" or "i+j+.../n"; false when malformed or out of range.
bool ParseShards(const std::string& text, std::set<int>& shards, int& count) {
    // count is parsed before the shard list. On "1+1/4" it is already 4 when the duplicate makes
    // the call fail.
    const auto slash = text.find('/');
    if (slash == std::string::npos || !Number(text.substr(slash + 1), count) || count < 1)
        return false;
    shards.clear();
    std::string_view rest(text.data(), slash);
    while (true) {
        const auto plus = rest.find('+');
        int i = 0;
        // Each index must lie in [0, count) and appear once, so "4/4" and "2+2/4" are rejected.
        if (!Number(rest.substr(0, plus), i) || i < 0 || i >= count || !shards.insert(i).second)
            return false;
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    // Listing every shard means the whole census. For example, "0+1/2" becomes {0} of 1, the same
    // form a single-shard census has.
    if (static_cast<int>(shards.size()) == count) shards = {0}, count = 1;
    return true;
}

// Calls work(t) on each of `threads` threads (t = 0 on this one). A thread that
// cannot be started is left out: the others share its work.
void OnThreads(int threads, const std::function<void(int)>& work) {
    std::vector<std::thread> pool;
    // Thread t runs work(t). If starting one fails, it and every higher index never run, and their
    // share is taken only by callers like RunCensus that hand out work from a shared queue.
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    // The calling thread works as well, so threads == 1 starts no thread.
    work(0);
    for (std::thread& thread : pool) thread.join();
}

// The soups of this shard: their numbers (or files), in order.
struct SoupList {
    std::uint64_t first = 1, stride = 1, count = 0;  // random fields first + m * stride
    std::vector<life::RowBits> files;                // or these
};

// Threads take chunks of 64 soup indices m from a shared atomic counter and count them into their
// own SoupCensus. The per-thread tables are then added in thread order. Soup m has number first +
// m * stride.
life::CensusTable RunCensus(const Census& census, const SoupList& soups, int threads) {
    constexpr std::uint64_t Chunk = 64;
    const std::uint64_t total = soups.files.empty() ? soups.count : soups.files.size();
    // Each thread keeps a few megabytes of states: no more threads than chunks.
    threads = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(threads), (total + Chunk - 1) / Chunk));
    std::atomic<std::uint64_t> next{0};
    std::vector<life::CensusTable> tables(static_cast<std::size_t>(threads));
    // Built once and shared read-only. It jumps over stride - 1 fields, applied after each field
    // so that successive m land on soup numbers stride apart.
    const life::RandomJump skip = life::JumpOfFields(soups.stride - 1);
    OnThreads(threads, [&](int t) {
        life::SoupCensus counter(census.rule, census.maxGenerations, census.reading);
        life::TCellField field;
        life::RowBits bits;
        // fetch_add gives each thread a distinct block [start, start + 64). A thread stops when
        // the counter reaches or passes total.
        for (std::uint64_t start; (start = next.fetch_add(Chunk)) < total;) {
            const std::uint64_t end = std::min(total, start + Chunk);
            if (!soups.files.empty()) {
                for (std::uint64_t m = start; m < end; ++m)
                    counter.Take(soups.files[m], soups.first + m * soups.stride);
                continue;
            }
            if (census.seed) {
                // Seeded soups are built from their number alone, so each one needs no state from
                // the one before.
                for (std::uint64_t m = start; m < end; ++m) {
                    const std::uint64_t number = soups.first + m * soups.stride;
                    life::PackRows(SeededSoup(*census.seed, number), bits);
                    counter.Take(bits, number);
                }
                continue;
            }
            // Only a chunk's first seed is derived from its soup number. The rest of the chunk
            // follows by stepping with `skip`.
            std::uint32_t seed = life::SeedOfRandomField(soups.first + start * soups.stride);
            for (std::uint64_t m = start; m < end; ++m) {
                life::RandomField(field, seed);
                seed = skip(seed);
                life::PackRows(field, bits);
                counter.Take(bits, soups.first + m * soups.stride);
            }
        }
        // Each thread writes only its own slot, and OnThreads joins all threads before the sum
        // below reads them.
        tables[static_cast<std::size_t>(t)] = counter.Table();
    });
    life::CensusTable table;
    // Set here so that the result carries the reading even if no part table adds one.
    table.reading = census.reading;
    for (const life::CensusTable& part : tables) table.Add(part);
    return table;
}

// Every row ends with the same census columns (rules through shards) plus reading and seed, so
// each row alone names its census and ReadTable can check that all rows agree.
std::string CsvTable(const Census& c) {
    std::string shared = ",";
    shared += RulesText(c);
    for (const std::string& field :
         {std::to_string(c.maxGenerations), c.first ? std::to_string(*c.first) : std::string(),
          std::to_string(c.soups), ShardsText(c)}) {
        shared += ',';
        shared += field;
    }
    // The seed goes through CsvField because TEXT may hold commas or quotes.
    const std::string more = std::string(",") + life::CensusReadingName(c.reading) + "," +
                             (c.seed ? CsvField(*c.seed) : std::string()) + "\n";
    // Totals and records have no first_soups, so that column is left empty before reading and
    // seed.
    const std::string noSoups = shared + "," + more;
    std::string csv = std::string(CsvHeader) + CsvMoreColumns + "\n";
    const auto total = [&](const char* name, std::uint64_t count) {
        // Empty code, name in kind, three empty cells for period and the two cell counts, then
        // count. For example, ",soups,,,,1000," is followed by an empty first_soup and the shared
        // columns.
        csv += std::string(",") + name + ",,,," + std::to_string(count) + "," + noSoups;
    };
    total(SoupsRow, c.table.soups);
    total(NoRepeatRow, c.table.noRepeat);
    total(ObjectsRow, c.table.ObjectCount());
    total(AtBorderRow, c.table.atBorder);
    const auto record = [&](const char* name, const life::CensusRecord& r) {
        // A record whose soup is 0 was never set, so its row is left out. ReadTable leaves a
        // missing record at soup 0.
        if (!r.soup) return;
        csv += std::string(",") + name + ",,,," + std::to_string(r.value) + "," +
               CsvField(SoupName(c, r.soup)) + noSoups;
    };
    record(TransientRow, c.table.longestTransient);
    record(PeriodRow, c.table.longestPeriod);
    // Objects after the totals and records, in the order Sorted() gives. The plain and JSON
    // outputs use that same order.
    for (const life::CensusEntry* e : c.table.Sorted()) {
        const life::CensusObject& o = e->object;
        csv += o.code + "," + life::ObjectKindName(o.period) + "," + std::to_string(o.period) +
               "," + std::to_string(o.leastCells) + "," + std::to_string(o.greatestCells) + "," +
               std::to_string(e->count) + "," + CsvField(SoupName(c, e->firstSoup)) + shared + "," +
               CsvField(SoupsText(c, *e)) + more;
    }
    return csv;
}

// first and seed are null for file soups and unseeded runs. Soup references are numbers when soups
// are numbered and file names otherwise.
nlohmann::ordered_json JsonTable(const Census& c) {
    nlohmann::ordered_json json;
    json["rules"] = RulesText(c);
    json["max_generations"] = c.maxGenerations;
    json["first"] = c.first ? nlohmann::ordered_json(*c.first) : nlohmann::ordered_json();
    json["soups"] = c.soups;
    json["shards"] = ShardsText(c);
    json["reading"] = life::CensusReadingName(c.reading);
    json["seed"] = c.seed ? nlohmann::ordered_json(*c.seed) : nlohmann::ordered_json();
    json["totals"] = {{"soups", c.table.soups},
                      {"no_repeat", c.table.noRepeat},
                      {"objects", c.table.ObjectCount()},
                      {"at_border", c.table.atBorder}};
    const auto record = [&](const life::CensusRecord& r) {
        if (!r.soup) return nlohmann::ordered_json();
        return nlohmann::ordered_json{
            {"generations", r.value},
            {"soup", c.first ? nlohmann::ordered_json(r.soup)
                             : nlohmann::ordered_json(SoupName(c, r.soup))}};
    };
    json["longest_transient"] = record(c.table.longestTransient);
    json["longest_period"] = record(c.table.longestPeriod);
    json["objects"] = nlohmann::ordered_json::array();
    for (const life::CensusEntry* e : c.table.Sorted()) {
        const life::CensusObject& o = e->object;
        json["objects"].push_back(
            {{"code", o.code},
             {"kind", life::ObjectKindName(o.period)},
             {"period", o.period},
             {"cells_least", o.leastCells},
             {"cells_greatest", o.greatestCells},
             {"count", e->count},
             {"first_soup", c.first ? nlohmann::ordered_json(e->firstSoup)
                                    : nlohmann::ordered_json(SoupName(c, e->firstSoup))},
             {"first_soups", [&] {
                  nlohmann::ordered_json soups = nlohmann::ordered_json::array();
                  for (const std::uint64_t soup : e->firstSoups)
                      soups.push_back(c.first ? nlohmann::ordered_json(soup)
                                              : nlohmann::ordered_json(SoupName(c, soup)));
                  return soups;
              }()}});
    }
    return json;
}

// The totals, then the table in aligned columns.
std::string PlainTable(const Census& c) {
    std::ostringstream out;
    out << "rules: " << RulesText(c) << "\nmax_generations: " << c.maxGenerations
        << "\nsoups: " << c.table.soups << "\nno repeat: " << c.table.noRepeat
        << "\nobjects: " << c.table.ObjectCount() << "\nat the border: " << c.table.atBorder
        << "\nreading: " << life::CensusReadingName(c.reading) << "\n";
    if (c.seed) out << "seed: " << *c.seed << "\n";
    // The two records are printed together, guarded only by whether the transient record was set.
    if (c.table.longestTransient.soup)
        out << "longest transient: " << c.table.longestTransient.value << " (soup "
            << SoupName(c, c.table.longestTransient.soup)
            << ")\nlongest period: " << c.table.longestPeriod.value << " (soup "
            << SoupName(c, c.table.longestPeriod.soup) << ")\n";
    std::vector<std::vector<std::string>> rows = {{"code", "kind", "period", "cells_least",
                                                   "cells_greatest", "count", "first_soup",
                                                   "first_soups"}};
    for (const life::CensusEntry* e : c.table.Sorted()) {
        const life::CensusObject& o = e->object;
        rows.push_back({o.code, life::ObjectKindName(o.period), std::to_string(o.period),
                        std::to_string(o.leastCells), std::to_string(o.greatestCells),
                        std::to_string(e->count), SoupName(c, e->firstSoup), SoupsText(c, *e)});
    }
    // With no objects, only the totals are printed, without the header row.
    if (rows.size() == 1) return out.str();
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
    out << "\n";
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Words to the left, numbers to the right.
            const std::string pad(width[i] - row[i].size(), ' ');
            // Code, kind and the two soup columns are left-aligned, the numbers between them
            // right-aligned, with two spaces between columns.
            line += (i ? "  " : "") + (i < 2 || i >= 6 ? row[i] + pad : pad + row[i]);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
    return out.str();
}

void Report(const ParsedCommand& cmd, const Census& census) {
    // --csv writes the file in addition to the printed output, which is JSON with --json and
    // aligned text otherwise.
    if (const auto csv = cmd.Option("--csv")) WriteFile(*csv, CsvTable(census));
    WriteOutput(std::nullopt,
                cmd.Option("--json") ? JsonTable(census).dump(2) + "\n" : PlainTable(census));
}

// The rules column: "MIN MAX BORN", or a rule in Golly's notation.
bool ReadRules(const std::string& text, Census& census) {
    std::istringstream rules(text);
    std::string extra;
    // Exactly three integers with nothing after them are read as values. Anything else goes to
    // ParseGollyRule, whose FileError means bad rules.
    if (rules >> census.rules.continueLifeMin >> census.rules.continueLifeMax >>
            census.rules.bornCount &&
        !(rules >> extra)) {
        census.rule = life::MakeRuleTable(census.rules);
        return true;
    }
    try {
        census.rule = life::ParseGollyRule(text);
    } catch (const life::FileError&) {
        return false;
    }
    // When RuleValuesOf gives nothing, rules keeps the default values.
    census.rules = life::RuleValuesOf(census.rule).value_or(life::RuleValues{});
    return true;
}

// One table of one shard, read into `census` (the first) or checked against it.
void ReadTable(const std::string& path, bool first, Census& census, std::set<int>& shardsSeen) {
    // The file is parsed into a table of its own and checked fully before its counts are added to
    // `census`. A failure throws a FileError naming the path and line.
    const auto rows = ParseCsv(ReadTextFile(path));
    const auto bad = [&](std::size_t line, const std::string& why) {
        return life::FileError(path + ": line " + std::to_string(line + 1) + ": " + why);
    };
    if (rows.empty()) throw life::FileError(path + ": not a census table (empty)");
    std::string header;
    for (const std::string& field : rows[0]) {
        if (!header.empty()) header += ',';
        header += field;
    }
    // A table of the old kind, without the last columns, holds the groups reading.
    const bool more = header == std::string(CsvHeader) + CsvMoreColumns;
    if (header != CsvHeader && !more) throw bad(0, "not a census table (another header)");
    const std::size_t columns = CsvColumns + (more ? CsvMoreColumnCount : 0);

    Census table;
    std::set<std::string> totals;
    std::uint64_t objects = 0;
    for (std::size_t line = 1; line < rows.size(); ++line) {
        const auto& row = rows[line];
        if (row.size() != columns)
            throw bad(line, std::to_string(row.size()) + " fields, not " + std::to_string(columns));
        Census shared;
        if (!ReadRules(row[7], shared)) throw bad(line, "bad rules '" + row[7] + "'");
        if (!Number(row[8], shared.maxGenerations)) throw bad(line, "bad max_generations");
        // An empty first column marks a census of files, whose soups are names, so such a table
        // cannot be merged.
        if (row[9].empty()) throw bad(line, "a census of files, whose soups have no numbers");
        std::uint64_t k = 0;
        if (!Number(row[9], k) || k < 1) throw bad(line, "bad first soup number");
        shared.first = k;
        if (!Number(row[10], shared.soups)) throw bad(line, "bad number of soups");
        if (!ParseShards(row[11], shared.shards, shared.shardCount))
            throw bad(line, "bad shards '" + row[11] + "'");
        // Tables without the extra columns hold the groups reading. A new table must name one of
        // the two readings.
        shared.reading = life::CensusReading::Groups;
        if (more) {
            if (row[13] == life::CensusReadingName(life::CensusReading::Objects))
                shared.reading = life::CensusReading::Objects;
            else if (row[13] != life::CensusReadingName(life::CensusReading::Groups))
                throw bad(line, "bad reading '" + row[13] + "'");
            if (!row[14].empty()) shared.seed = row[14];
        }
        if (line == 1) {
            table = shared;
        } else if (RulesText(shared) != RulesText(table) ||
                   shared.maxGenerations != table.maxGenerations || shared.first != table.first ||
                   shared.soups != table.soups || shared.shards != table.shards ||
                   shared.shardCount != table.shardCount || shared.reading != table.reading ||
                   shared.seed != table.seed) {
            throw bad(line, "its census differs from the one of line 2");
        }
        std::uint64_t count = 0;
        if (!Number(row[5], count)) throw bad(line, "bad count '" + row[5] + "'");
        if (row[0].empty()) {
            const std::string& name = row[1];
            if (name == TransientRow || name == PeriodRow) {
                life::CensusRecord& r =
                    name == TransientRow ? table.table.longestTransient : table.table.longestPeriod;
                if (r.soup) throw bad(line, "the record '" + name + "' twice");
                // A record's soup must lie in [first, first + soups). For example, first 10 and 5
                // soups allow 10 to 14.
                if (!Number(row[6], r.soup) || r.soup < *table.first ||
                    r.soup - *table.first >= table.soups)
                    throw bad(line, "the soup '" + row[6] + "' is not one of the table's soups");
                r.value = count;
                continue;
            }
            if (name != SoupsRow && name != NoRepeatRow && name != ObjectsRow &&
                name != AtBorderRow)
                throw bad(line, "no code and no total '" + name + "'");
            // Each of the four totals may appear once. Records are checked for repeats through
            // their soup being already set.
            if (!totals.insert(name).second) throw bad(line, "the total '" + name + "' twice");
            if (name == SoupsRow) table.table.soups = count;
            if (name == NoRepeatRow) table.table.noRepeat = count;
            if (name == AtBorderRow) table.table.atBorder = count;
            // The objects total is not stored. It is kept only to compare with the sum of the
            // counts after the last row.
            if (name == ObjectsRow) objects = count;
            continue;
        }
        life::CensusEntry e;
        life::CensusObject& o = e.object;
        o.code = row[0];
        e.count = count;
        if (!Number(row[2], o.period) || o.period < 1 || !Number(row[3], o.leastCells) ||
            !Number(row[4], o.greatestCells) || o.leastCells < 1 ||
            o.greatestCells < o.leastCells || count < 1 || !Number(row[6], e.firstSoup))
            throw bad(line, "bad numbers for " + o.code);
        // For example, period 1 and 4 cells need the prefix "xs4_", and period 2 with 3 cells
        // needs "xp2_3_".
        const std::string prefix = o.period == 1 ? "xs" + std::to_string(o.leastCells) + "_"
                                                 : "xp" + std::to_string(o.period) + "_" +
                                                       std::to_string(o.leastCells) + "_";
        if (!o.code.starts_with(prefix) ||
            o.code.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz_") != std::string::npos)
            throw bad(line, "the code " + o.code + " does not fit its period and cells");
        if (row[1] != life::ObjectKindName(o.period))
            throw bad(line, "the kind '" + row[1] + "' does not fit the period");
        const std::uint64_t soup = e.firstSoup;
        // A soup belongs to this table only if (soup - first) mod shardCount is one of its shards.
        // For example, with first 1 and 4 shards, soup 7 is in shard 2.
        if (soup < *table.first || soup - *table.first >= table.soups ||
            !table.shards.count(static_cast<int>((soup - *table.first) %
                                                 static_cast<std::uint64_t>(table.shardCount))))
            throw bad(line, "the first soup " + row[6] + " is not one of the table's soups");
        // Old tables have no first_soups column, so their single first_soup is read as a list of
        // one.
        std::istringstream soups(more ? row[12] : row[6]);
        for (std::uint64_t other; soups >> other;) {
            if (other < *table.first || other - *table.first >= table.soups ||
                !table.shards.count(static_cast<int>((other - *table.first) %
                                                     static_cast<std::uint64_t>(table.shardCount))))
                throw bad(line,
                          "the soup " + std::to_string(other) + " is not one of the table's soups");
            e.firstSoups.push_back(other);
        }
        // The list must be read to its end, start with firstSoup, hold at most FirstSoupsKept
        // soups and rise strictly.
        if (!soups.eof() || e.firstSoups.empty() || e.firstSoups.front() != e.firstSoup ||
            e.firstSoups.size() > life::FirstSoupsKept ||
            !std::is_sorted(e.firstSoups.begin(), e.firstSoups.end(), std::less_equal<>()) ||
            std::adjacent_find(e.firstSoups.begin(), e.firstSoups.end()) != e.firstSoups.end())
            throw bad(line, "bad first soups '" + (more ? row[12] : row[6]) + "'");
        if (!table.table.objects.emplace(o.code, e).second)
            throw bad(line, "the code " + o.code + " twice");
    }
    // All four totals must be present; the records are optional.
    if (totals.size() != 4) throw life::FileError(path + ": not a census table (totals missing)");
    if (objects != table.table.ObjectCount())
        throw life::FileError(path + ": the objects total " + std::to_string(objects) +
                              " is not the sum of the counts");

    const auto refuse = [&](const std::string& why) {
        return life::FileError(path + ": " + why + " than the earlier tables");
    };
    // The first table sets the census. The shards are left empty here and collected in shardsSeen,
    // which Merge assigns after the last table.
    if (first) {
        census.rule = table.rule;
        census.rules = table.rules;
        census.maxGenerations = table.maxGenerations;
        census.first = table.first;
        census.soups = table.soups;
        census.shardCount = table.shardCount;
        census.shards.clear();
        census.reading = table.reading;
        census.seed = table.seed;
        census.table.reading = table.reading;
    } else if (table.reading != census.reading) {
        throw refuse(std::string("a census of another reading (") +
                     life::CensusReadingName(table.reading) + ")");
    } else if (table.seed != census.seed) {
        throw refuse("a census of other soups (another --seed)");
    } else if (RulesText(table) != RulesText(census)) {
        throw refuse("a census of other rules (" + RulesText(table) + ")");
    } else if (table.maxGenerations != census.maxGenerations) {
        throw refuse("a census with another G (" + std::to_string(table.maxGenerations) + ")");
    } else if (table.first != census.first || table.soups != census.soups) {
        throw refuse("a census of other soups");
    } else if (table.shardCount != census.shardCount) {
        throw refuse("a census in another number of shards");
    }
    // Each shard index may come from only one table across the whole merge.
    for (const int i : table.shards)
        if (!shardsSeen.insert(i).second)
            throw life::FileError(path + ": shard " + std::to_string(i) + "/" +
                                  std::to_string(census.shardCount) + " is in an earlier table");
    // A code already counted must carry the same period and cell counts, or the two tables could
    // not describe one census.
    for (const auto& [code, entry] : table.table.objects) {
        const auto known = census.table.objects.find(code);
        if (known != census.table.objects.end() && !(known->second.object == entry.object))
            throw life::FileError(path + ": the code " + code +
                                  " with other period or cells than in the earlier tables");
    }
    census.table.Add(table.table);
}

int Merge(const ParsedCommand& cmd) {
    if (cmd.arguments.empty())
        throw UsageError{"--merge needs the tables to merge", CommandUsage(*cmd.command)};
    // These options shape a new run, so they are rejected rather than ignored when merging.
    for (const char* option : {"--nth", "--soups", "--rules", "--rule", "--max", "--shard",
                               "--save", "--groups", "--seed"})
        if (cmd.Option(option))
            throw UsageError{std::string(option) + " does not go with --merge",
                             CommandUsage(*cmd.command)};
    Census census;
    std::set<int> shards;
    for (std::size_t i = 0; i < cmd.arguments.size(); ++i)
        ReadTable(cmd.arguments[i], i == 0, census, shards);
    census.shards = shards;
    // Once all the shards are merged, the result is written as the whole census, "0/1", as
    // ParseShards does.
    if (static_cast<int>(shards.size()) == census.shardCount)
        census.shards = {0}, census.shardCount = 1;
    Report(cmd, census);
    return 0;
}

// The rules to run: --rules MIN MAX BORN as the rules dialog sets them, or any
// rule with --rule, or the default.
void CensusRules(const ParsedCommand& cmd, Census& census) {
    if (const auto rule = GivenRule(cmd)) {
        if (cmd.Option("--rules"))
            throw UsageError{"give either --rules MIN MAX BORN or --rule B.../S...H",
                             CommandUsage(*cmd.command)};
        census.rule = *rule;
        census.rules = life::RuleValuesOf(*rule).value_or(life::RuleValues{});
        return;
    }
    const auto given = cmd.values.find("--rules");
    if (given == cmd.values.end()) return;
    int values[3];
    // --rules is declared with three values in CensusCommand, so indices 0 to 2 are read. Each
    // must be 1 to 6.
    for (int i = 0; i < 3; ++i)
        if (!Number(given->second[static_cast<std::size_t>(i)], values[i]) || values[i] < 1 ||
            values[i] > 6)
            throw UsageError{"invalid value for --rules: '" +
                                 given->second[static_cast<std::size_t>(i)] +
                                 "' (expected 1 to 6, as in the rules dialog)",
                             CommandUsage(*cmd.command)};
    census.rules = {values[0], values[1], values[2]};
    census.rule = life::MakeRuleTable(census.rules);
}

// Writes each object alone, in its least form, to DIR/CODE.tmb, or to
// DIR/CODE.rle under a rule that three values cannot say.
void SaveObjects(const std::string& dir, const Census& census) {
    // RLE is used when the rule table differs from the one the three values build, as for a --rule
    // those values cannot express.
    const bool rle = life::MakeRuleTable(census.rules) != census.rule;
    // The global rule values are set to the census rules while the objects are built and written,
    // then put back to what they were.
    const life::RuleValues saved = life::CurrentRules();
    life::ContinueLifeMin = census.rules.continueLifeMin;
    life::ContinueLifeMax = census.rules.continueLifeMax;
    life::BornCount = census.rules.bornCount;
    for (const auto& [code, entry] : census.table.objects) {
        const life::TCellField field = life::ObjectField(entry.object);
        WriteFile((std::filesystem::path(dir) / (code + (rle ? ".rle" : ".tmb"))).string(),
                  rle ? life::FormatRle(field, census.rule) : life::FormatPattern(field));
    }
    life::ContinueLifeMin = saved.continueLifeMin;
    life::ContinueLifeMax = saved.continueLifeMax;
    life::BornCount = saved.bornCount;
}

int CensusMain(const ParsedCommand& cmd) {
    if (cmd.Option("--merge")) return Merge(cmd);
    const unsigned cores = std::thread::hardware_concurrency();
    // Defaults to the core count, or 1 when the count is unknown, and is limited to 1 to 256.
    const int threads = static_cast<int>(cmd.Number("--threads", cores ? cores : 1, 1, 256));
    Census census;
    CensusRules(cmd, census);
    census.maxGenerations = cmd.Number("--max", DefaultMaxGenerations, 1, MostMaxGenerations);
    if (cmd.Option("--groups")) census.reading = life::CensusReading::Groups;
    census.seed = cmd.Option("--seed");
    // Called only so that SeededSoup raises its own error explaining why seeded soups cannot be
    // made.
    if (census.seed && !SeededSoupsAvailable()) SeededSoup(*census.seed, 1);  // says why
    if (const auto text = cmd.Option("--shard")) {
        // --shard must name one shard. "0+1/2" collapses to the whole census and passes; "0+1/4"
        // is rejected.
        if (!ParseShards(*text, census.shards, census.shardCount) || census.shards.size() != 1)
            throw UsageError{
                "invalid value for --shard: '" + *text + "' (expected i/n, 0 <= i < n)",
                CommandUsage(*cmd.command)};
    }
    // Without --shard, shards is {0} and shardCount is 1, so shard 0 and stride 1 cover every
    // soup.
    const std::uint64_t shard = static_cast<std::uint64_t>(*census.shards.begin());
    const std::uint64_t stride = static_cast<std::uint64_t>(census.shardCount);

    SoupList soups;
    if (!cmd.arguments.empty()) {
        for (const char* option : {"--nth", "--soups", "--seed"})
            if (cmd.Option(option))
                throw UsageError{
                    std::string(option) + " does not go with FILE (the files are the soups)",
                    CommandUsage(*cmd.command)};
        census.files = cmd.arguments;
        census.soups = census.files.size();
        // File i (0-based) is soup i + 1. This shard reads files shard, shard + stride, and so on,
        // which gives soup numbers first + m * stride.
        soups.first = 1 + shard;
        soups.stride = stride;
        for (std::size_t i = shard; i < census.files.size(); i += stride) {
            // The census runs its own rule: an RLE file without one will do.
            const LoadedPattern soup =
                ReadPatternFile(census.files[i], std::nullopt, RuleNeed::CellsOnly);
            // Values against values where both have them, as "4 3 2" and "5 3 2" differ.
            const bool bothValues = soup.values && life::MakeRuleTable(census.rules) == census.rule;
            // A rule in the file only raises a warning. The census still runs its own rule on the
            // file's cells.
            if (!soup.ruleless &&
                (bothValues ? !(*soup.values == census.rules) : soup.rule != census.rule))
                std::cerr << "tambris-cli: warning: " << census.files[i] << ": rules "
                          << RuleName(soup.rule, soup.values.value_or(life::RuleValues{}))
                          << " in the file, the census runs " << RulesText(census) << "\n";
            soups.files.emplace_back();
            life::PackRows(soup.field, soups.files.back());
        }
    } else {
        census.soups = cmd.Number("--soups", DefaultSoups, 0, DistinctRandomFields);
        // Seeded soups never come back; the generator's do after 2^30 fields.
        const std::uint64_t most = (census.seed ? MaxSeededSoup : DistinctRandomFields) -
                                   (census.soups ? census.soups - 1 : 0);
        census.first = cmd.Number("--nth", 1, 1, most);
        soups.first = *census.first + shard;
        soups.stride = stride;
        // For example, 10 soups in 3 shards give shard 1 (10 - 1 + 2) / 3 = 3 soups, numbered 2, 5
        // and 8.
        soups.count = census.soups > shard ? (census.soups - shard + stride - 1) / stride : 0;
    }
    const std::uint64_t count = soups.files.empty() ? soups.count : soups.files.size();
    if (count == 0)
        throw UsageError{census.soups ? "shard " + ShardsText(census) + " of " +
                                            std::to_string(census.soups) + " soups holds none"
                                      : "a census of 0 soups counts nothing",
                         CommandUsage(*cmd.command)};
    const auto save = cmd.Option("--save");
    if (save) {
        std::error_code error;
        // The directory is made before the census runs, so a bad DIR fails before any time is
        // spent counting.
        std::filesystem::create_directories(FsPath(*save), error);
        if (error) throw life::FileError(*save + ": " + life::IoErrorText(error));
    }

    census.table = RunCensus(census, soups, threads);
    // Objects are saved from the finished table, so each code is written once, however often it
    // was found.
    if (save) SaveObjects(*save, census);
    Report(cmd, census);
    return 0;
}

}  // namespace

CommandSpec CensusCommand() {
    return {"census",
            {"[FILE|TABLE...]"},
            "Count the objects that random fields (or the files given) leave behind, by their "
            "codes: xsN_CELLS a still life of N cells, xpQ_N_CELLS an oscillator of period Q "
            "with N cells in its least phase.",
            {{"--nth", "K", "the first soup is the K-th random field (default 1)"},
             {"--soups", "N", "how many random fields, 1 to 2^30 (default 1000)"},
             {"--rules", "MIN MAX BORN", "the rules to run, each 1 to 6 (default 3 3 2)", 3},
             RuleOption(),
             {"--max", "G", "generations to look for a repeat, 1 to 10^12 (default 100000)"},
             {"--threads", "T", "threads to work on, 1 to 256 (default: all cores)"},
             {"--csv", "OUT.csv", "write the table, with what a merge needs"},
             {"--json", "", "print one JSON object instead of the table"},
             {"--save", "DIR",
              "write each object alone to DIR/CODE.tmb (DIR/CODE.rle under a --rule that the "
              "three rule values cannot say)"},
             {"--shard", "i/n", "only every n-th soup, from the i-th (i from 0)"},
             {"--merge", "", "add up the tables of the shards of one census, named as arguments"},
             {"--groups", "",
              "count each group of cells within two steps of each other as one object, "
              "unsplit (the reading of older tables)"},
             {"--seed", "TEXT",
              "soup K is made from SHA-256 of TEXT and K (random --seed TEXT --nth K writes "
              "it) instead of the K-th random field"}},
            CensusMain};
}

}  // namespace cli
