// census [FILE...] [--nth K] [--soups N] [--rules MIN MAX BORN | --rule B.../S...H] [--max G]
//        [--threads T] [--csv OUT] [--json] [--save DIR] [--shard i/n] [--groups] [--seed TEXT]
// census --merge A.csv B.csv ... [--csv OUT] [--json]
// The objects that soups leave behind, counted by their codes (life::SoupCensus).
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "CensusTable.h"
#include "Commands.h"
#include "CsvText.h"
#include "FieldSource.h"
#include "OutputChecks.h"
#include "PatternIo.h"
#include "ProgressLine.h"
#include "SeededSoups.h"
#include "WorkerThreads.h"

namespace cli {
namespace {

constexpr std::uint64_t DefaultSoups = 1000;
constexpr std::uint64_t MostMaxGenerations = 1'000'000'000'000;

// Soups a thread takes at a time.
constexpr std::uint64_t Chunk = 64;

// The soups of this shard: their numbers (or files), in order.
struct SoupList {
    std::uint64_t first = 1, stride = 1, count = 0;  // random fields first + m * stride
    std::vector<life::RowBits> files;                // or these
};

// One thread's part: chunk after chunk of the soups, into its own table.
void CountSoups(const Census& census, const SoupList& soups, std::atomic<std::uint64_t>& next,
                life::CensusTable& table) {
    const std::uint64_t total = soups.files.empty() ? soups.count : soups.files.size();
    const life::RandomJump skip = life::JumpOfFields(soups.stride - 1);
    life::SoupCensus counter(census.rule, census.maxGenerations, census.reading);
    life::TCellField field;
    life::RowBits bits;
    for (std::uint64_t start; (start = next.fetch_add(Chunk)) < total;) {
        const std::uint64_t end = std::min(total, start + Chunk);
        if (!soups.files.empty()) {
            for (std::uint64_t m = start; m < end; ++m)
                counter.Take(soups.files[m], soups.first + m * soups.stride);
            continue;
        }
        if (census.seed) {
            for (std::uint64_t m = start; m < end; ++m) {
                const std::uint64_t number = soups.first + m * soups.stride;
                life::PackRows(SeededSoup(*census.seed, number), bits);
                counter.Take(bits, number);
            }
            continue;
        }
        std::uint32_t seed = life::SeedOfRandomField(soups.first + start * soups.stride);
        for (std::uint64_t m = start; m < end; ++m) {
            life::RandomField(field, seed);
            seed = skip(seed);
            life::PackRows(field, bits);
            counter.Take(bits, soups.first + m * soups.stride);
        }
    }
    table = counter.Table();
}

life::CensusTable RunCensus(const Census& census, const SoupList& soups, int threads) {
    const std::uint64_t total = soups.files.empty() ? soups.count : soups.files.size();
    // Each thread keeps a few megabytes of states: no more threads than chunks.
    threads = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(threads), (total + Chunk - 1) / Chunk));
    std::atomic<std::uint64_t> next{0};
    // Ctrl+C makes the threads stop at their next chunk.
    ProgressCount progress(
        total, "soups", [&] { next = total; }, &next);
    std::vector<life::CensusTable> tables(static_cast<std::size_t>(threads));
    RunOnThreads(threads, [&](int t) {
        try {
            CountSoups(census, soups, next, tables[static_cast<std::size_t>(t)]);
        } catch (...) {
            next = total;  // the others stop at their next chunk
            throw;
        }
    });
    progress.Check();
    life::CensusTable table;
    table.reading = census.reading;
    for (const life::CensusTable& part : tables) table.Add(part);
    return table;
}

// Where the reports go: the table to --csv, then JSON or the aligned table
// to standard output unless the table went there.
void Report(const ParsedCommand& cmd, const Census& census) {
    const auto csv = cmd.Option("--csv");
    if (csv) WriteFile(*csv, CensusCsv(census));
    if (cmd.Option("--json"))
        WriteOutput(std::nullopt, CensusJson(census));
    else if (csv != StandardStreamName)
        WriteOutput(std::nullopt, CensusPlain(census));
}

// The outputs checked before the work: one report on standard output, and
// no table over a soup it counts.
void CheckReports(const ParsedCommand& cmd, bool merge) {
    if (cmd.Option("--csv") == StandardStreamName && cmd.Option("--json"))
        throw UsageError{"--csv - and --json both write to standard output: give one of them",
                         CommandUsage(*cmd.command)};
    // A merged table may replace one of its own tables, read whole first.
    CheckOutputs(cmd.arguments, {{cmd.Option("--csv"), merge ? "" : "CSV table"}});
}

int Merge(const ParsedCommand& cmd) {
    if (cmd.arguments.empty())
        throw UsageError{"--merge needs the tables to merge", CommandUsage(*cmd.command)};
    for (const char* option : {"--nth", "--soups", "--rules", "--rule", "--max", "--shard",
                               "--save", "--groups", "--seed", "--to"})
        if (cmd.Option(option))
            throw UsageError{std::string(option) + " does not go with --merge",
                             CommandUsage(*cmd.command)};
    CheckReports(cmd, true);
    CensusMerge merge;
    for (const std::string& table : cmd.arguments) merge.Add(table);
    Report(cmd, merge.Result());
    return 0;
}

// The rules to run: --rules MIN MAX BORN as the rules dialog sets them, or any
// rule with --rule, or the default.
void CensusRules(const ParsedCommand& cmd, Census& census) {
    const std::optional<life::RuleValues> values = GivenDialogRules(cmd);  // not with --rule
    if (const auto rule = GivenRule(cmd)) {
        if (life::BirthOnZero(*rule))
            throw UsageError{
                "a census cannot run a rule with birth on 0 (B0): empty cells are "
                "born there, so groups that are apart can meet",
                CommandUsage(*cmd.command)};
        census.rule = *rule;
        census.rules = life::RuleValuesOf(*rule).value_or(life::RuleValues{});
        return;
    }
    if (!values) return;
    census.rules = *values;
    census.rule = life::MakeRuleTable(census.rules);
}

// Longer codes are cut short in file names: with ".tmb" and a hash they stay
// within the 255 bytes most file systems allow a name.
constexpr std::size_t MostCodeInName = 200;

// The name an object's file is saved under, without its extension: the code,
// or for a code too long for a file name, its start and a hash of the whole
// (64-bit FNV-1a), which index.csv ties back to the code.
std::string SavedName(const std::string& code) {
    if (code.size() <= MostCodeInName) return code;
    std::uint64_t hash = 14695981039346656037u;
    for (const unsigned char ch : code) hash = (hash ^ ch) * 1099511628211u;
    char hex[17];
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 15];
    hex[16] = '\0';
    return code.substr(0, MostCodeInName - 17) + "_" + hex;
}

// Writes each object alone, in its least form (turned where only that fits),
// to DIR/NAME.tmb, or to DIR/NAME.rle under a rule that three values cannot
// say or when `format` asks for RLE, NAME being the code or, for a long code,
// a short name for it; and
// DIR/index.csv from every file name to its code. The files are written
// whole each, with one sync of the disk for all. Returns whether all were;
// each failure is told, naming its file, and the rest are saved.
bool SaveObjects(const std::string& dir, const Census& census,
                 std::optional<PatternFormat> format) {
    const bool values = life::MakeRuleTable(census.rules) == census.rule;
    const bool rle = format ? *format == PatternFormat::Rle : !values;
    const std::string extension = rle ? ".rle" : ".tmb";
    const life::RuleValues saved = life::CurrentRules();
    life::ContinueLifeMin = census.rules.continueLifeMin;
    life::ContinueLifeMax = census.rules.continueLifeMax;
    life::BornCount = census.rules.bornCount;
    bool all = true;
    const auto fail = [&all](const std::exception& error) {
        std::cerr << ErrorMessage(error) << '\n';
        all = false;
    };
    life::FileBatch batch;
    std::set<std::string> names;
    std::string index = "file,code\n";
    for (const auto& [code, entry] : census.table.objects) {
        std::string name = SavedName(code);
        for (int again = 2; !names.insert(name + extension).second; ++again)
            name = SavedName(code) + "_" + std::to_string(again);  // a hash shared by two codes
        const std::string file = name + extension;
        const std::string path = (std::filesystem::path(FsPath(dir)) / FsPath(file)).string();
        const std::optional<life::TCellField> field = life::ObjectFieldInSomeTurn(entry.object);
        if (!field) {
            Warn(path, "not saved: the object " + code + " does not fit on the field in any turn");
            continue;
        }
        try {
            batch.Add(FsPath(path),
                      !rle      ? life::FormatPattern(*field)
                      : values ? life::FormatRle(*field, census.rules)
                               : life::FormatRle(*field, census.rule));
            index += CsvField(file) + "," + CsvField(code) + "\n";
        } catch (const life::FileError& error) {
            fail(error);
        }
    }
    life::ContinueLifeMin = saved.continueLifeMin;
    life::ContinueLifeMax = saved.continueLifeMax;
    life::BornCount = saved.bornCount;
    try {
        batch.Add(std::filesystem::path(FsPath(dir)) / "index.csv", index);
    } catch (const life::FileError& error) {
        fail(error);
    }
    for (const life::FileError& error : batch.Commit()) fail(error);
    return all;
}

// The soups that are files: those of this shard read, each warned of whose
// rules differ from the census's.
SoupList FileSoups(const ParsedCommand& cmd, Census& census) {
    for (const char* option : {"--nth", "--soups", "--seed"})
        if (cmd.Option(option))
            throw UsageError{
                std::string(option) + " does not go with FILE (the files are the soups)",
                CommandUsage(*cmd.command)};
    census.files = cmd.arguments;
    census.soups = census.files.size();
    const std::uint64_t shard = *census.shards.parts.begin(), stride = census.shards.count;
    SoupList soups;
    soups.first = 1 + shard;
    soups.stride = stride;
    for (std::uint64_t i = shard; i < census.soups; i += std::min(stride, census.soups)) {
        // The census runs its own rule: an RLE file without one will do.
        const LoadedPattern soup =
            ReadPatternFile(census.files[i], std::nullopt, RuleNeed::CellsOnly);
        // Values against values where both have them, as "4 3 2" and "5 3 2" differ.
        const bool bothValues = soup.values && life::MakeRuleTable(census.rules) == census.rule;
        if (!soup.ruleless &&
            (bothValues ? !(*soup.values == census.rules) : soup.rule != census.rule))
            Warn(census.files[i],
                 "rules " + RuleName(soup.rule, soup.values.value_or(life::RuleValues{})) +
                     " in the file, the census runs " + RuleName(census.rule, census.rules));
        soups.files.emplace_back();
        life::PackRows(soup.field, soups.files.back());
    }
    return soups;
}

// The soups that are random fields (or soups of the seed): --nth K on,
// --soups N of them, those of this shard.
SoupList RandomSoups(const ParsedCommand& cmd, Census& census) {
    census.soups = cmd.Number("--soups", DefaultSoups, 1, MaxRandomField);
    // Seeded soups never come back; the generator's do after 2^30 fields.
    const std::uint64_t most =
        (census.seed ? MaxSeededSoup : MaxRandomField) - (census.soups ? census.soups - 1 : 0);
    census.first = cmd.Number("--nth", 1, 1, most);
    SoupList soups;
    soups.first = *census.first + *census.shards.parts.begin();
    soups.stride = census.shards.count;
    soups.count = census.shards.Holds(census.soups);
    return soups;
}

int CensusMain(const ParsedCommand& cmd) {
    if (cmd.Option("--merge")) return Merge(cmd);
    const int threads = ThreadCount(cmd);
    Census census;
    CensusRules(cmd, census);
    census.maxGenerations = cmd.Number("--max", DefaultCensusMaxGenerations, 1, MostMaxGenerations);
    census.shards = cmd.Shard("--shard");
    if (cmd.Option("--groups")) census.reading = life::CensusReading::Groups;
    census.seed = cmd.Option("--seed");
    // A table writes no seed as an empty one: an empty text would merge as
    // the random fields.
    if (census.seed && census.seed->empty())
        throw UsageError{"--seed needs a text that is not empty", CommandUsage(*cmd.command)};
    if (census.seed && !SeededSoupsAvailable()) SeededSoup(*census.seed, 1);  // says why
    CheckReports(cmd, false);
    const SoupList soups =
        cmd.arguments.empty() ? RandomSoups(cmd, census) : FileSoups(cmd, census);
    const std::uint64_t count = soups.files.empty() ? soups.count : soups.files.size();
    if (count == 0)
        throw UsageError{census.soups ? "shard " + census.shards.Text() + " of " +
                                            std::to_string(census.soups) + " soups holds none"
                                      : "a census of 0 soups counts nothing",
                         CommandUsage(*cmd.command)};
    const auto save = cmd.Option("--save");
    const std::optional<PatternFormat> format = GivenFormat(cmd, std::nullopt);
    if (format && !save)
        throw UsageError{"--to goes with --save, the objects' files", CommandUsage(*cmd.command)};
    if (format == PatternFormat::Tmb && life::MakeRuleTable(census.rules) != census.rule)
        throw UsageError{"the rule " + life::FormatGollyRule(census.rule) +
                             " cannot be written in a .tmb file, whose three rule values say "
                             "one birth count and one range of survival counts; give --to rle",
                         CommandUsage(*cmd.command)};
    if (save) {
        if (*save == StandardStreamName)
            throw UsageError{"--save takes a folder; - (standard output) cannot hold files",
                             CommandUsage(*cmd.command)};
        std::error_code error;
        std::filesystem::create_directories(FsPath(*save), error);
        if (error) {
            life::FileError failure(life::IoErrorText(error));
            failure.file = *save;
            if (error.default_error_condition().category() == std::generic_category())
                failure.errorNumber = error.default_error_condition().value();
            throw failure;
        }
    }

    census.table = RunCensus(census, soups, threads);
    // The table first: a file that cannot be saved loses nothing else.
    Report(cmd, census);
    if (save && !SaveObjects(*save, census, format)) return 1;
    return 0;
}

}  // namespace

CommandSpec CensusCommand() {
    return {"census",
            {"[FILE|TABLE...]"},
            "Count the objects that random fields (or the files given) leave behind, by their "
            "codes: xsN_CELLS a still life of N cells, xpQ_N_CELLS an oscillator of period Q "
            "with N cells in its least phase.",
            {{"--nth", "K", "the first soup is the K-th field, random or of --seed (default 1)"},
             {"--soups", "N", "how many random fields, 1 to 2^30 (default 1000)"},
             RuleValuesOption("the rules to run, each 1 to 6 (default 3 3 2)"),
             RuleOption(),
             {"--max", "G", "generations to look for a repeat, 1 to 10^12 (default 100000)"},
             ThreadsOption(),
             {"--csv", "OUT.csv",
              "write the table: '#' lines with the census, its totals and records, then CSV, "
              "a row per object"},
             {"--json", "", "print one JSON object instead of the table"},
             {"--save", "DIR",
              "write each object alone to DIR/CODE.tmb (DIR/CODE.rle under a --rule that the "
              "three rule values cannot say, or with --to rle), and DIR/index.csv from each "
              "file's name to its code"},
             ToOption(),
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
