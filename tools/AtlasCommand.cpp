// atlas FILE | --nth K -o OUT.png [--csv OUT.csv] [--max G] [--threads T] [--shard i/n]
//       [--rules LIST|FILE | --all] [--rule B.../S...H]
// atlas --merge A.csv B.csv ... [-o OUT.png] [--csv OUT.csv]
// One field under every rule of the rules dialog, or under any list of rules,
// or under all of them: a contact sheet and a table.
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>

#include "AtlasRules.h"
#include "Commands.h"
#include "CsvText.h"
#include "Drawing.h"
#include "FieldSource.h"
#include "GollyRule.h"
#include "JobFeed.h"
#include "LargeHeap.h"
#include "OutputChecks.h"
#include "PatternIo.h"

namespace cli {
namespace {

constexpr std::uint64_t DefaultMaxGenerations = 100'000;
constexpr std::uint64_t MostMaxGenerations = 1'000'000'000'000;

// A row carries what its tile needs (the field at g), so that a merge draws
// without stepping, and what the field is (its cells and rules), so that
// shards of one field merge whatever its name was spelled like.
const char* const CsvHeader =
    "min,max,born,golly_rule,verdict,g,p,population_at_g,population_least,population_greatest,"
    "own_rules,source,max_generations,start_field,start_rules,field_at_g";
constexpr std::size_t CsvColumns = 16;

// The header of the tables before the field at g was in them.
const char* const OlderCsvHeader =
    "min,max,born,golly_rule,verdict,g,p,population_at_g,population_least,population_greatest,"
    "own_rules,source,max_generations,start_field";

// A table of a list of rules (--rules, --all) says where in the list each row
// stands, so that its shards merge; the table of the dialog's rules stays as
// it always was.
const char* const ListColumns = ",list_index,list_size";
constexpr std::size_t ListCsvColumns = CsvColumns + 2;

// More tiles than this make a sheet nobody reads (and a picture of hundreds
// of megabytes): such runs write the table alone.
constexpr std::size_t MostSheetTiles = 300;

struct Entry {
    int index = -1;  // in Run::rules
    life::FieldAnalysis analysis;
    life::TCellField reached;  // the field at g, or at G
};

// What every row of a table shares.
struct Run {
    std::string source;
    std::uint64_t maxGenerations = 0;
    life::TCellField start;
    life::RuleTable startRule;  // the field's rules: they decide the framed tile
    std::string startRules;     // as the table writes them
    std::vector<AtlasRule> rules;
    bool listed = false;  // a list of rules: the table says where each row stands
    int ownRules = -1;    // the tile of the field's own rules, if among them
};

int OwnRuleIndex(const std::vector<AtlasRule>& rules, const life::RuleTable& own) {
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (rules[i].table == own) return static_cast<int>(i);
    return -1;
}

// The start field, four cells to a hex digit in storage order.
std::string FieldHex(const life::TCellField& field) {
    std::string hex;
    for (std::size_t i = 0; i < field.bytes.size(); i += 4) {
        int digit = 0;
        for (std::size_t k = 0; k < 4 && i + k < field.bytes.size(); ++k)
            digit |= (field.bytes[i + k] ? 1 : 0) << k;
        hex += "0123456789abcdef"[digit];
    }
    return hex;
}

bool FieldFromHex(const std::string& hex, life::TCellField& field) {
    if (hex.size() != (field.bytes.size() + 3) / 4) return false;
    for (std::size_t j = 0; j < hex.size(); ++j) {
        const char c = hex[j];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        for (std::size_t k = 0; k < 4; ++k)
            if (4 * j + k < field.bytes.size())
                field.bytes[4 * j + k] = (digit >> k) & 1;
            else if ((digit >> k) & 1)
                return false;
    }
    return true;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + '"';
}

std::string RulesText(const life::RuleValues& r) {
    return std::to_string(r.continueLifeMin) + " " + std::to_string(r.continueLifeMax) + " " +
           std::to_string(r.bornCount);
}

// The start rules as the table writes them: the three values where they can
// say the rule, else Golly's notation.
std::string StartRulesText(const life::RuleTable& rule) {
    if (const auto values = life::RuleValuesOf(rule)) return RulesText(*values);
    return life::FormatGollyRule(rule);
}

// The shared --rule, which here only says the field's own rules.
OptionSpec AtlasRuleOption() {
    OptionSpec option = RuleOption();
    option.help =
        "the field's own rules instead of the file's, in Golly's notation (they decide "
        "the framed tile)";
    return option;
}

std::string Table(const Run& run, const std::vector<Entry>& entries) {
    std::string csv = std::string(CsvHeader) + (run.listed ? ListColumns : "") + "\n";
    const std::string shared = Quoted(run.source) + "," + std::to_string(run.maxGenerations) + "," +
                               FieldHex(run.start) + "," + run.startRules;
    const std::string size = "," + std::to_string(run.rules.size());
    for (const Entry& e : entries) {
        const AtlasRule& rule = run.rules[e.index];
        const life::FieldAnalysis& a = e.analysis;
        if (const auto& r = rule.values)
            csv += std::to_string(r->continueLifeMin) + "," + std::to_string(r->continueLifeMax) +
                   "," + std::to_string(r->bornCount) + ",";
        else
            csv += ",,,";
        csv += life::FormatGollyRule(rule.table) + "," + life::VerdictName(a.verdict) + "," +
               std::to_string(a.generation) + "," +
               (a.period ? std::to_string(a.period) : std::string()) + "," +
               std::to_string(a.populationAtGeneration) + "," + std::to_string(a.leastPopulation) +
               "," + std::to_string(a.greatestPopulation) + "," +
               (e.index == run.ownRules ? "1" : "0") + "," + shared + "," + FieldHex(e.reached);
        if (run.listed) csv += "," + std::to_string(e.index) + size;
        csv += "\n";
    }
    return csv;
}

template <class T>
bool Number(const std::string& text, T& value) {
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && rest == text.data() + text.size();
}

life::Verdict VerdictOf(const std::string& name, bool& ok) {
    for (const life::Verdict v : {life::Verdict::DiesOut, life::Verdict::Freezes,
                                  life::Verdict::Cycles, life::Verdict::NoRepeat})
        if (life::VerdictName(v) == name) return v;
    ok = false;
    return life::Verdict::NoRepeat;
}

// The start rules of a table: three values, or a rule in Golly's notation.
bool RulesFromText(const std::string& text, life::RuleTable& rule) {
    std::istringstream in(text);
    life::RuleValues values;
    std::string rest;
    if (in >> values.continueLifeMin >> values.continueLifeMax >> values.bornCount &&
        !(in >> rest) && RulesText(values) == text) {
        rule = life::MakeRuleTable(values);
        return true;
    }
    try {
        rule = life::ParseGollyRule(text);
        return life::FormatGollyRule(rule) == text;
    } catch (const life::FileError&) {
        return false;
    }
}

// The rule of a row: Golly's name, with the three values beside it exactly
// as the atlas writes them (none for a rule they cannot say).
bool RuleFromRow(const std::vector<std::string>& row, AtlasRule& rule) {
    try {
        rule = AtlasRuleOf(life::ParseGollyRule(row[3]));
    } catch (const life::FileError&) {
        return false;
    }
    if (life::FormatGollyRule(rule.table) != row[3]) return false;
    if (!rule.values) return row[0].empty() && row[1].empty() && row[2].empty();
    life::RuleValues values;
    return Number(row[0], values.continueLifeMin) && Number(row[1], values.continueLifeMax) &&
           Number(row[2], values.bornCount) && values == *rule.values;
}

// Why a row's figures cannot all be true, or empty when they can.
std::string RowFault(const life::FieldAnalysis& a, const life::TCellField& reached) {
    const std::string g = "g = " + std::to_string(a.generation);
    if (a.generation > a.maxGenerations)
        return g + " is beyond G = " + std::to_string(a.maxGenerations);
    if (life::LiveCellCount(reached) != a.populationAtGeneration)
        return "the field at g has " + std::to_string(life::LiveCellCount(reached)) +
               " live cells, not " + std::to_string(a.populationAtGeneration);
    const std::string p = a.period ? "p = " + std::to_string(a.period) : "no p";
    const auto doesNotGo = [&] {
        return "'" + life::VerdictName(a.verdict) + "' does not go with " + g + ", " + p +
               " and population " + std::to_string(a.populationAtGeneration);
    };
    switch (a.verdict) {
        case life::Verdict::DiesOut:
            if (a.period != 1 || a.populationAtGeneration != 0) return doesNotGo();
            break;
        case life::Verdict::Freezes:
            if (a.period != 1 || a.populationAtGeneration == 0) return doesNotGo();
            break;
        case life::Verdict::Cycles:
            if (a.period < 2 || a.period > a.maxGenerations - a.generation) return doesNotGo();
            break;
        case life::Verdict::NoRepeat:
            if (a.period != 0 || a.generation != a.maxGenerations) return doesNotGo();
            break;
    }
    if (a.leastPopulation > a.populationAtGeneration ||
        a.populationAtGeneration > a.greatestPopulation)
        return "the population at g lies outside its least and greatest";
    return {};
}

// Reads one shard's table into `run` (checked against what came before) and
// `entries`, refusing any row whose figures do not fit, by file and line.
void ReadTable(const std::string& path, bool first, Run& run, std::vector<Entry>& entries) {
    const std::string text = ReadTextFile(path);
    const auto rows = ParseCsv(text);
    const auto bad = [&](const std::string& why) {
        return life::FileError(path + ": not an atlas table (" + why + ")");
    };
    if (!rows.empty() && text.compare(0, std::strlen(OlderCsvHeader), OlderCsvHeader) == 0 &&
        rows[0].size() == 14)
        throw life::FileError(path +
                              ": a table of an older tambris-cli, without the fields at g; "
                              "run its shard again");
    if (rows.empty() || (rows[0].size() != CsvColumns && rows[0].size() != ListCsvColumns))
        throw bad("no header");
    const bool listed = rows[0].size() == ListCsvColumns;
    const std::size_t columns = rows[0].size();
    if (first) {
        run.listed = listed;
        if (!listed) run.rules = DialogAtlasRules();
    } else if (listed != run.listed) {
        throw life::FileError(path + ": a table of " +
                              (listed ? "a list of rules" : "the dialog's rules") +
                              ", not of the rules of the tables before it");
    }
    for (std::size_t line = 1; line < rows.size(); ++line) {
        const auto& row = rows[line];
        const std::string where = path + ": line " + std::to_string(line + 1) + ": ";
        if (row.size() != columns) throw bad("line " + std::to_string(line + 1));
        AtlasRule rule;
        life::RuleTable startRule;
        Entry e;
        life::FieldAnalysis& a = e.analysis;
        bool ok = RuleFromRow(row, rule) && Number(row[5], a.generation) &&
                  (row[6].empty() || Number(row[6], a.period)) &&
                  Number(row[7], a.populationAtGeneration) && Number(row[8], a.leastPopulation) &&
                  Number(row[9], a.greatestPopulation) && Number(row[12], a.maxGenerations) &&
                  (row[10] == "0" || row[10] == "1");
        a.verdict = VerdictOf(row[4], ok);
        std::size_t index = 0, size = 0;
        if (listed)
            ok = ok && Number(row[16], index) && Number(row[17], size) && index < size &&
                 size <= std::size_t(AllRuleCount);
        life::TCellField start;
        if (!ok || !FieldFromHex(row[13], start) || !RulesFromText(row[14], startRule) ||
            !FieldFromHex(row[15], e.reached))
            throw bad("line " + std::to_string(line + 1));
        // The first row of all (a shard may have none) sets what the rest must share.
        const bool firstRow = entries.empty();
        if (listed) {
            if (firstRow) run.rules.assign(size, AtlasRule{});
            if (size != run.rules.size())
                throw life::FileError(where + "a table of a list of " + std::to_string(size) +
                                      " rules, not " + std::to_string(run.rules.size()));
            run.rules[index] = rule;
            e.index = static_cast<int>(index);
        } else {
            e.index = OwnRuleIndex(run.rules, rule.table);
            if (e.index < 0) throw life::FileError(where + "no such rule in the atlas");
        }
        if (const std::string fault = RowFault(a, e.reached); !fault.empty())
            throw life::FileError(where + fault);
        if ((row[10] == "1") != (rule.table == startRule))
            throw life::FileError(where + "own_rules does not go with the start rules " + row[14]);
        if (firstRow) {
            run.source = row[11];
            run.maxGenerations = a.maxGenerations;
            run.start = start;
            run.startRule = startRule;
            run.startRules = row[14];
        } else if (!(start == run.start) || row[14] != run.startRules) {
            throw life::FileError(where + "a table of another field or other rules than " +
                                  run.source);
        } else if (a.maxGenerations != run.maxGenerations) {
            throw life::FileError(where + "a table for G = " + std::to_string(a.maxGenerations) +
                                  ", not " + std::to_string(run.maxGenerations));
        }
        entries.push_back(e);
    }
}

std::string ShortVerdict(const life::FieldAnalysis& a) {
    std::ostringstream text;
    switch (a.verdict) {
        case life::Verdict::DiesOut:
            text << "dies at " << a.generation;
            break;
        case life::Verdict::Freezes:
            text << "still from " << a.generation;
            break;
        case life::Verdict::Cycles:
            text << 'p' << a.period << " from " << a.generation;
            break;
        case life::Verdict::NoRepeat:
            text << "no repeat";
            break;
    }
    return text.str();
}

AtlasSheet SheetHead(const Run& run, std::size_t tiles, int threads) {
    AtlasSheet sheet;
    sheet.threads = threads;
    sheet.title = "Rule atlas of " + run.source + ", G = " + std::to_string(run.maxGenerations) +
                  (run.ownRules >= 0 ? "; framed: the field's own rules" : "");
    sheet.tileCount = static_cast<int>(tiles);
    return sheet;
}

AtlasSheet::Tile SheetTile(const Run& run, const Entry& e) {
    const AtlasRule& rule = run.rules[e.index];
    AtlasSheet::Tile tile;
    tile.field = e.reached;
    if (AtlasRuleIndex(rule.values.value_or(life::RuleValues{0, 0, 0})) >= 0) {
        // The values as the status line shows them, then Golly's name and the verdict.
        const life::RuleValues& r = *rule.values;
        tile.label[0] = "от " + std::to_string(r.continueLifeMin) + " до " +
                        std::to_string(r.continueLifeMax) + ", зарождение при " +
                        std::to_string(r.bornCount);
        tile.label[1] = life::FormatGollyRule(r) + "   " + ShortVerdict(e.analysis);
    } else {
        // A rule the dialog cannot set: Golly's name alone.
        tile.label[0] = life::FormatGollyRule(rule.table);
        tile.label[1] = ShortVerdict(e.analysis);
    }
    tile.marked = e.index == run.ownRules;
    return tile;
}

// The sheet of entries all known.
std::string SheetPng(const Run& run, const std::vector<Entry>& entries, int threads) {
    AtlasSheet sheet = SheetHead(run, entries.size(), threads);
    std::atomic<std::size_t> next{0};
    sheet.nextTile = [&](int& index, AtlasSheet::Tile& tile) {
        const std::size_t k = next++;
        if (k >= entries.size()) return false;
        index = static_cast<int>(k);
        tile = SheetTile(run, entries[k]);
        return true;
    };
    return LoadDrawing().atlasSheet(sheet);
}

// Why a sheet of `rules` cannot be drawn, or empty when it can.
std::string NoSheet(std::size_t rules) {
    if (rules <= MostSheetTiles) return {};
    return "a sheet takes at most " + std::to_string(MostSheetTiles) + " tiles, not " +
           std::to_string(rules) + ": write the table alone with --csv OUT.csv";
}

int Merge(const ParsedCommand& cmd, const std::optional<std::string>& out, int threads) {
    if (cmd.arguments.empty())
        throw UsageError{"--merge needs the tables to merge", CommandUsage(*cmd.command)};
    for (const char* option : {"--nth", "--max", "--shard", "--rules", "--all", "--rule"})
        if (cmd.Option(option))
            throw UsageError{std::string(option) + " does not go with --merge",
                             CommandUsage(*cmd.command)};
    const auto csv = cmd.Option("--csv");
    if (!out && !csv)
        throw UsageError{
            "--merge needs -o OUT.png for the sheet, --csv OUT.csv for the table, or both",
            CommandUsage(*cmd.command)};
    CheckOutputs(cmd.arguments, {{out, "PNG picture"}, {csv, "CSV table"}});
    Run run;
    std::vector<Entry> read;
    for (std::size_t i = 0; i < cmd.arguments.size(); ++i)
        ReadTable(cmd.arguments[i], i == 0, run, read);
    if (out)
        if (const std::string why = NoSheet(run.rules.size()); !why.empty())
            throw UsageError{why, CommandUsage(*cmd.command)};
    std::vector<Entry> entries(run.rules.size());
    for (const Entry& e : read) {
        if (entries[e.index].index >= 0)
            throw life::FileError("the tables give the rule " +
                                  (run.listed ? life::FormatGollyRule(run.rules[e.index].table)
                                              : RulesText(AtlasRules()[e.index])) +
                                  " twice");
        entries[e.index] = e;
    }
    if (read.size() != entries.size())
        throw life::FileError("the tables hold " + std::to_string(read.size()) + " of the " +
                              std::to_string(entries.size()) + " rules");
    run.ownRules = OwnRuleIndex(run.rules, run.startRule);
    if (csv) WriteFile(*csv, Table(run, entries));
    if (out) WriteFile(*out, SheetPng(run, entries, threads));
    return 0;
}

// The rules the command line asks for: --all, --rules, or the dialog's.
std::vector<AtlasRule> RequestedRules(const ParsedCommand& cmd, bool& listed) {
    const auto list = cmd.Option("--rules");
    const bool all = cmd.Option("--all").has_value();
    if (all && list)
        throw UsageError{"give --rules or --all, not both", CommandUsage(*cmd.command)};
    listed = all || list;
    if (all) return AllAtlasRules();
    if (list) return ReadAtlasRuleList(*list);
    return DialogAtlasRules();
}

int Atlas(const ParsedCommand& cmd) {
    PrepareLargeHeap();
    const unsigned cores = std::thread::hardware_concurrency();
    const int threads = static_cast<int>(cmd.Number("--threads", cores ? cores : 1, 1, 256));
    const auto out = cmd.Option("-o");
    if (cmd.Option("--merge")) return Merge(cmd, out, threads);
    if (cmd.arguments.size() > 1)
        throw UsageError{"one FILE only (tables go with --merge)", CommandUsage(*cmd.command)};

    int shard = 0, shards = 1;
    if (const auto text = cmd.Option("--shard")) {
        const auto slash = text->find('/');
        if (slash == std::string::npos || !Number(text->substr(0, slash), shard) ||
            !Number(text->substr(slash + 1), shards) || shards < 1 || shard < 0 || shard >= shards)
            throw UsageError{
                "invalid value for --shard: '" + *text + "' (expected i/n, 0 <= i < n)",
                CommandUsage(*cmd.command)};
        if (!cmd.Option("--csv"))
            throw UsageError{"--shard writes only the table: give --csv OUT.csv",
                             CommandUsage(*cmd.command)};
        if (out)
            throw UsageError{"--shard draws no sheet: leave out -o", CommandUsage(*cmd.command)};
    } else if (!out && !cmd.Option("--csv")) {
        throw UsageError{
            "atlas needs -o OUT.png for the sheet, --csv OUT.csv for the table, or both",
            CommandUsage(*cmd.command)};
    }
    if (out && cmd.Option("--all"))
        throw UsageError{"--all writes only the table (a sheet of " + std::to_string(AllRuleCount) +
                             " tiles helps nobody): give --csv OUT.csv and leave out -o",
                         CommandUsage(*cmd.command)};
    const std::uint64_t max = cmd.Number("--max", DefaultMaxGenerations, 1, MostMaxGenerations);

    CheckOutputs(cmd.arguments, {{out, "PNG picture"}, {cmd.Option("--csv"), "CSV table"}});
    Run run;
    run.rules = RequestedRules(cmd, run.listed);
    if (out)
        if (const std::string why = NoSheet(run.rules.size()); !why.empty())
            throw UsageError{why, CommandUsage(*cmd.command)};
    const SourceField source = LoadSourceField(cmd);
    run.source = source.source;
    run.maxGenerations = max;
    run.start = source.field;
    run.startRule = source.rule;
    // The file's own values where they say the rule, so that "5 2 3" stays so.
    run.startRules = life::MakeRuleTable(source.rules) == source.rule ? RulesText(source.rules)
                                                                      : StartRulesText(source.rule);
    run.ownRules = OwnRuleIndex(run.rules, run.startRule);
    std::vector<Entry> entries;
    entries.reserve((run.rules.size() + shards - 1) / shards);
    for (int i = shard; i < static_cast<int>(run.rules.size()); i += shards)
        entries.push_back({i, {}, {}});
    const auto analyse = [&](int k) {
        Entry& e = entries[k];
        e.analysis = life::AnalyseField(run.start, run.rules[e.index].table, max, &e.reached);
    };
    const int count = static_cast<int>(entries.size());
    const auto csv = cmd.Option("--csv");
    // The rules run on threads of their own, this one joining them (Finish)
    // or, for a sheet, first loading Qt's libraries; then every tile is drawn
    // as its rule ends, and threads with nothing to draw run rules too. A
    // failure to draw shows after the table.
    JobFeed feed(count, analyse);
    feed.Start(std::min(threads, count) - 1);
    if (!out) {
        feed.Finish();
        WriteFile(*csv, Table(run, entries));
        return 0;
    }

    std::string png, table;
    std::once_flag tableMade;
    std::exception_ptr failure;
    try {
        const Drawing& drawing = LoadDrawing();
        AtlasSheet sheet = SheetHead(run, entries.size(), threads);
        sheet.nextTile = [&](int& index, AtlasSheet::Tile& tile) {
            const int k = feed.Next();
            if (k < 0) {
                // Every rule has run: the first thread to know makes the
                // table while the others draw the last rows.
                if (csv) std::call_once(tableMade, [&] { table = Table(run, entries); });
                return false;
            }
            index = k;
            tile = SheetTile(run, entries[k]);
            return true;
        };
        png = drawing.atlasSheet(sheet);
    } catch (...) {
        failure = std::current_exception();
    }
    feed.Finish();
    if (csv) {
        std::call_once(tableMade, [&] { table = Table(run, entries); });
        WriteFile(*csv, table);
    }
    if (failure) std::rethrow_exception(failure);
    WriteFile(*out, png);
    return 0;
}

}  // namespace

CommandSpec AtlasCommand() {
    return {"atlas",
            {"[FILE|TABLE...]"},
            "Run one field under each of the 132 rules of the rules dialog, or under any list of "
            "rules, or under all 16384; draw a contact sheet and write a table.",
            {{"--nth", "K", "take the K-th random field (rules 3 3 2) instead of FILE"},
             {"-o", "OUT.png", "the sheet to write (at most 300 tiles)"},
             {"--csv", "OUT.csv", "write the verdicts as a table (alone: no sheet is drawn)"},
             {"--max", "G", "generations to look for a repeat, 1 to 10^12 (default 100000)"},
             {"--threads", "T", "threads to work on, 1 to 256 (default: all cores)"},
             {"--shard", "i/n", "only the rules with index = i mod n; writes only the table"},
             {"--merge", "",
              "draw the sheet (-o) or write the table (--csv) from the tables of all shards, "
              "named as arguments"},
             {"--rules", "LIST|FILE",
              "run these rules in Golly's notation instead of the dialog's: comma-separated "
              "(B2/S34H,B24/S135H) or a file of one rule a line; B0 rules run as the field "
              "defines them (its border stays dead), which Golly emulates differently"},
             {"--all", "", "run all 16384 rules B.../S...H; writes only the table (--csv)"},
             AtlasRuleOption()},
            Atlas};
}

}  // namespace cli
