// atlas FILE | --nth K -o OUT.png [--csv OUT.csv] [--max G] [--threads T] [--shard i/n]
//       [--rules LIST|FILE | --all] [--rule B.../S...H]
// atlas --merge A.csv B.csv ... [-o OUT.png] [--csv OUT.csv]
// One field under every rule of the rules dialog, or under any list of rules,
// or under all of them: a contact sheet and a table.
#include <atomic>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>

#include "AtlasRules.h"
#include "AtlasTable.h"
#include "Commands.h"
#include "CsvText.h"
#include "Drawing.h"
#include "FieldSource.h"
#include "GollyRule.h"
#include "JobFeed.h"
#include "LargeHeap.h"
#include "OutputChecks.h"
#include "PatternIo.h"
#include "ProgressLine.h"

namespace cli {
namespace {

constexpr std::uint64_t DefaultMaxGenerations = 100'000;
constexpr std::uint64_t MostMaxGenerations = 1'000'000'000'000;

// More tiles than this make a sheet nobody reads (and a picture of hundreds
// of megabytes): such runs write the table alone.
constexpr std::size_t MostSheetTiles = 300;

// The shared --rule, which here only says the field's own rules.
OptionSpec AtlasRuleOption() {
    OptionSpec option = RuleOption();
    option.help =
        "the field's own rules instead of the file's, in Golly's notation (they decide "
        "the framed tile)";
    return option;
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

AtlasSheet SheetHead(const AtlasTable& run, std::size_t tiles, int threads) {
    AtlasSheet sheet;
    sheet.threads = threads;
    sheet.title = "Rule atlas of " + run.source + ", G = " + std::to_string(run.maxGenerations) +
                  (run.ownRules >= 0 ? "; framed: the field's own rules" : "");
    sheet.tileCount = static_cast<int>(tiles);
    return sheet;
}

AtlasSheet::Tile SheetTile(const AtlasTable& run, const AtlasRow& e) {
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
std::string SheetPng(const AtlasTable& run, const std::vector<AtlasRow>& entries, int threads) {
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

// The outputs checked before the work, and the format the sheet is written
// in, as its name's extension says.
std::string CheckSheetOutputs(const ParsedCommand& cmd, const std::optional<std::string>& out,
                              const std::optional<std::string>& csv) {
    const auto format = out ? PictureFormat(*out) : std::optional<std::string>("png");
    CheckOutputs(cmd.arguments, {{out, PictureKind(format.value_or("png"))}, {csv, "CSV table"}});
    if (!format) throw NoSuchPicture(cmd, *out);
    return *format;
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
    const std::string format = CheckSheetOutputs(cmd, out, csv);
    AtlasMerge merge;
    for (const std::string& table : cmd.arguments) merge.Add(table);
    AtlasTable& run = merge.table;
    if (out)
        if (const std::string why = NoSheet(run.rules.size()); !why.empty())
            throw UsageError{why, CommandUsage(*cmd.command)};
    const std::vector<AtlasRow> entries = merge.Rows();
    run.ownRules = OwnRuleIndex(run.rules, run.startRule);
    if (csv) WriteFile(*csv, AtlasCsv(run, entries));
    if (out) WriteFile(*out, LoadDrawing().pictureAs(SheetPng(run, entries, threads), format));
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

// The options that decide what is written, checked before any work: the
// shard of the rules to run.
Shards CheckAtlasOptions(const ParsedCommand& cmd, const std::optional<std::string>& out) {
    if (cmd.arguments.size() > 1)
        throw UsageError{"one FILE only (tables go with --merge)", CommandUsage(*cmd.command)};
    const Shards shards = cmd.Shard("--shard");
    if (cmd.Option("--shard")) {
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
    return shards;
}

// The field, its rules and the rules to run, as the table will say them.
AtlasTable StartTable(const ParsedCommand& cmd, const std::optional<std::string>& out) {
    AtlasTable run;
    run.maxGenerations = cmd.Number("--max", DefaultMaxGenerations, 1, MostMaxGenerations);
    CheckSheetOutputs(cmd, out, cmd.Option("--csv"));
    run.rules = RequestedRules(cmd, run.listed);
    if (out)
        if (const std::string why = NoSheet(run.rules.size()); !why.empty())
            throw UsageError{why, CommandUsage(*cmd.command)};
    const SourceField source = LoadSourceField(cmd);
    run.source = source.source;
    run.start = source.field;
    run.startRule = source.rule;
    // The file's own values where they say the rule, so that "5 2 3" stays so.
    run.startRules = life::MakeRuleTable(source.rules) == source.rule ? ValuesText(source.rules)
                                                                      : StartRulesText(source.rule);
    run.ownRules = OwnRuleIndex(run.rules, run.startRule);
    return run;
}

// The rows of this shard's rules, not yet run.
std::vector<AtlasRow> ShardRows(const AtlasTable& run, const Shards& shards) {
    std::vector<AtlasRow> entries;
    const std::uint64_t rules = run.rules.size();
    entries.reserve(shards.Holds(rules));
    for (std::uint64_t i = *shards.parts.begin(); i < rules; i += std::min(shards.count, rules))
        entries.push_back({static_cast<int>(i), {}, {}});
    return entries;
}

// The sheet drawn as the rules end, each tile once its rule has run, and the
// table made by the first thread to find every rule done. A failure to draw
// shows after the table is written.
void DrawWhileRunning(const ParsedCommand& cmd, const AtlasTable& run,
                      std::vector<AtlasRow>& entries, JobFeed& feed, int threads,
                      ProgressCount& progress) {
    const auto csv = cmd.Option("--csv");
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
                if (csv) std::call_once(tableMade, [&] { table = AtlasCsv(run, entries); });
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
    feed.Finish();  // a rule that failed (memory) fails the whole, table and all
    progress.Check();
    if (csv) {
        std::call_once(tableMade, [&] { table = AtlasCsv(run, entries); });
        WriteFile(*csv, table);
    }
    if (failure) std::rethrow_exception(failure);
    const std::string out = *cmd.Option("-o");
    WriteFile(out, LoadDrawing().pictureAs(png, PictureFormat(out).value_or("png")));
}

int Atlas(const ParsedCommand& cmd) {
    PrepareLargeHeap();
    const int threads = ThreadCount(cmd);
    const auto out = cmd.Option("-o");
    if (cmd.Option("--merge")) return Merge(cmd, out, threads);
    const Shards shards = CheckAtlasOptions(cmd, out);
    const AtlasTable run = StartTable(cmd, out);
    std::vector<AtlasRow> entries = ShardRows(run, shards);
    const int count = static_cast<int>(entries.size());
    // Rules done, shown on a terminal; after Ctrl+C the rules left are skipped
    // and the one under way stops, and nothing is written.
    ProgressCount progress(static_cast<std::uint64_t>(count), "rules");
    const auto analyse = [&](int k) {
        AtlasRow& e = entries[k];
        if (progress.Interrupted()) return;
        const auto analysed =
            life::AnalyseField(run.start, run.rules[e.index].table, run.maxGenerations, &e.reached,
                               [&](const auto&) { return !progress.Interrupted(); });
        if (analysed) e.analysis = *analysed;
        progress.Add(1);
    };
    // The rules run on threads of their own, this one joining them (Finish)
    // or, for a sheet, first loading Qt's libraries; then every tile is drawn
    // as its rule ends, and threads with nothing to draw run rules too.
    JobFeed feed(count, analyse);
    feed.Start(std::min(threads, count) - 1);
    if (out) {
        DrawWhileRunning(cmd, run, entries, feed, threads, progress);
    } else {
        feed.Finish();
        progress.Check();
        WriteFile(*cmd.Option("--csv"), AtlasCsv(run, entries));
    }
    return 0;
}

}  // namespace

CommandSpec AtlasCommand() {
    return {"atlas",
            {"[FILE|TABLE...]"},
            "Run one field under each of the 132 rules of the rules dialog, or under any list of "
            "rules, or under all 16384; draw a contact sheet and write a table.",
            {{"--nth", "K", "take the K-th random field (rules 3 3 2) instead of FILE"},
             {"-o", "OUT.png",
              "the sheet to write (at most 300 tiles): PNG, or JPEG, WebP or BMP as the "
              "extension says (.jpg, .jpeg, .webp, .bmp)"},
             {"--csv", "OUT.csv", "write the verdicts as a table (alone: no sheet is drawn)"},
             {"--max", "G", "generations to look for a repeat, 1 to 10^12 (default 100000)"},
             ThreadsOption(),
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
