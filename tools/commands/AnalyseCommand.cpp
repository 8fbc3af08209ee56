// analyse FILE | --nth K [--rules MIN MAX BORN | --rule B.../S...H] [--max G] [--json]
// [--series OUT.csv] [--plot OUT.png]:
// what becomes of a field, as "key: value" lines or one JSON object.
#include <atomic>
#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "Commands.h"
#include "Drawing.h"
#include "FieldSource.h"
#include "NameEscapes.h"
#include "OutputChecks.h"
#include "PatternIo.h"
#include "ProgressLine.h"
#include "WorkerThreads.h"

namespace cli {
namespace {

constexpr std::uint64_t DefaultMaxGenerations = 1'000'000;
constexpr std::uint64_t MostMaxGenerations = 1'000'000'000'000;

// The report in key order; the period is null when nothing repeats.
nlohmann::ordered_json Report(const SourceField& source, const life::FieldAnalysis& a) {
    nlohmann::ordered_json report;
    report["source"] = source.source;
    report["rules"] = RuleName(source);
    report["verdict"] = life::VerdictName(a.verdict);
    report["generation"] = a.generation;
    report["period"] = a.period ? nlohmann::ordered_json(a.period) : nlohmann::ordered_json();
    report["max_generations"] = a.maxGenerations;
    report["population_start"] = a.startPopulation;
    report["population_at_generation"] = a.populationAtGeneration;
    report["population_least"] = a.leastPopulation;
    report["population_greatest"] = a.greatestPopulation;
    return report;
}

std::string PlainLines(const nlohmann::ordered_json& report) {
    std::ostringstream out;
    for (const auto& [key, value] : report.items())
        out << key << ": "
            << (value.is_string() ? OneLine(value.get<std::string>())
                : value.is_null() ? std::string("none")
                                  : value.dump())
            << '\n';
    return out.str();
}

// The report as JSON. A file's name is any bytes, which the JSON library
// takes only as UTF-8: it goes in as a stand-in (a control character no
// other value holds) that is then replaced by the name's own literal.
std::string JsonText(nlohmann::ordered_json report) {
    const std::string name = report["source"].get<std::string>();
    report["source"] = "\x01";
    std::string text = report.dump(2);
    const std::string standIn = "\"\\u0001\"";
    text.replace(text.find(standIn), standIn.size(), JsonString(name));
    return text + '\n';
}

// One row of the table, its numbers written without a stream.
void AppendRow(std::string& out, const life::GenerationCounts& c) {
    char text[96];
    char* at = text;
    const auto put = [&](auto value, char end) {
        at = std::to_chars(at, text + sizeof text - 1, value).ptr;
        *at++ = end;
    };
    put(c.generation, ',');
    put(c.live, ',');
    put(c.born, ',');
    put(c.died, '\n');
    out.append(text, at);
}

constexpr const char* SeriesHeader = "generation,live,born,died\n";

// The table to a file, made on a thread of its own while the analysis runs,
// as far as G: the analysis tells only at its end where the table stops (the
// end of the first cycle). Should the table have passed that point by then,
// it is dropped, the file left as it was, and made again to that point.
class SeriesAhead {
  public:
    SeriesAhead(const SourceField& source, std::uint64_t max, const std::filesystem::path& path)
        : limit_(max) {
        writer_.emplace(path);
        writer_->Write(SeriesHeader);
        if (thread_.Start(1, [this, field = source.field, rule = source.rule, max](int) {
                Trace(field, rule, max);
            }) == 0)
            writer_.reset();  // no thread to be had: made after the analysis instead
    }
    ~SeriesAhead() {
        limit_ = 0;
        thread_.Join();
    }
    SeriesAhead(const SeriesAhead&) = delete;
    SeriesAhead& operator=(const SeriesAhead&) = delete;

    // Whether the table up to `last` is written; false when it is to be made again.
    bool Finish(std::uint64_t last) {
        if (!writer_) return false;
        limit_ = std::min(limit_.load(), last);
        thread_.Finish();
        if (written_ > last) {
            writer_.reset();
            return false;
        }
        writer_->Commit();
        return true;
    }

  private:
    struct Enough {};

    // A failure goes back through the runner to Finish.
    void Trace(const life::TCellField& field, const life::RuleTable& rule, std::uint64_t max) {
        std::string rows;
        try {
            life::TraceGenerations(field, rule, max, [&](const life::GenerationCounts& c) {
                if (c.generation > limit_.load(std::memory_order_relaxed)) throw Enough{};
                AppendRow(rows, c);
                written_ = c.generation;
                if (rows.size() >= RowsAtOnce) {
                    writer_->Write(rows);
                    rows.clear();
                }
            });
        } catch (const Enough&) {
        }
        writer_->Write(rows);
    }

    static constexpr std::size_t RowsAtOnce = 1 << 16;
    std::optional<life::FileWriter> writer_;
    std::atomic<std::uint64_t> limit_;
    std::uint64_t written_ = 0;  // the last generation in the table; read once joined
    WorkerThreads thread_;
};

int Analyse(const ParsedCommand& cmd) {
    const std::uint64_t max = cmd.Number("--max", DefaultMaxGenerations, 1, MostMaxGenerations);
    const bool json = cmd.Option("--json").has_value();
    const auto series = cmd.Option("--series");
    const auto plotFile = cmd.Option("--plot");
    const std::optional<std::string> plotFormat =
        plotFile ? PictureFormat(*plotFile) : std::optional<std::string>("png");
    CheckOutputs(cmd.arguments,
                 {{series, "CSV table"}, {plotFile, PictureKind(plotFormat.value_or("png"))}});
    if (!plotFormat) throw NoSuchPicture(cmd, *plotFile);
    if (series == StandardStreamName && plotFile == StandardStreamName)
        throw UsageError{"--series and --plot cannot both go to standard output",
                         CommandUsage(*cmd.command)};
    const SourceField source = LoadSourceField(cmd);
    std::optional<SeriesAhead> ahead;
    if (series && *series != StandardStreamName && !plotFile)
        ahead.emplace(source, max, FsPath(*series));
    const life::FieldAnalysis a = [&] {
        ProgressLine progress;
        const auto analysed = life::AnalyseField(
            source.field, source.rule, max, nullptr, [&](const life::AdvanceProgress& p) {
                return progress.Show(p.done, p.done + p.left, "steps");
            });
        if (!analysed) throw Interruption();  // the table under way is dropped with its writer
        return *analysed;
    }();
    // Up to the end of the first cycle, or G when nothing repeats.
    const std::uint64_t last = a.period ? a.generation + a.period : max;
    const bool seriesDone = ahead && ahead->Finish(last);

    if ((series && !seriesDone) || plotFile) {
        // The table goes out as it is made: its memory stays the same whatever G.
        std::optional<life::FileWriter> csv;
        if (series && !seriesDone) {
            if (*series == StandardStreamName)
                csv.emplace(life::StandardOutput{});
            else
                csv.emplace(FsPath(*series));
            csv->Write(SeriesHeader);
        }
        PopulationPlot plot;
        plot.title =
            source.source + ", rules " + RuleName(source) + ": " + life::VerdictName(a.verdict);
        if (a.period) plot.cycleStart = a.generation, plot.period = a.period;
        // The run up to the cycle's start, and the cycle, each as many points as the picture
        // shows: the plot's memory too stays the same whatever G.
        const std::uint64_t runEnd = a.period ? a.generation : last;
        PlotCurve run(0, runEnd), cycle(runEnd, last);
        std::string line;
        ProgressLine progress;
        life::TraceGenerations(
            source.field, source.rule, last, [&](const life::GenerationCounts& c) {
                if (c.generation % 4096 == 0 && !progress.Show(c.generation, last, "generations"))
                    throw Interruption();
                if (csv) {
                    line.clear();
                    AppendRow(line, c);
                    csv->Write(line);
                }
                if (plotFile) {
                    if (c.generation <= runEnd) run.Add(c.generation, c.live);
                    if (a.period && c.generation >= runEnd) cycle.Add(c.generation, c.live);
                }
            });
        if (csv) csv->Commit();
        if (plotFile) {
            plot.run = run.Points();
            if (a.period) plot.cycle = cycle.Points();
            const Drawing& drawing = LoadDrawing();
            WriteFile(*plotFile, drawing.pictureAs(drawing.populationPlot(plot), *plotFormat));
        }
    }

    const nlohmann::ordered_json report = Report(source, a);
    // Standard output taken by a table or picture ("-") holds only that.
    if (series != StandardStreamName && plotFile != StandardStreamName)
        WriteOutput(std::nullopt, json ? JsonText(report) : PlainLines(report));
    return 0;
}

}  // namespace

CommandSpec AnalyseCommand() {
    return {"analyse",
            {"[FILE]"},
            "Tell whether a field dies out, freezes, cycles or does not repeat within G "
            "generations.",
            {{"--nth", "K", "take the K-th random field (rules 3 3 2) instead of FILE"},
             {"--max", "G",
              "generations to look for a repeat, 1 to 10^12 (default 1000000); a long run shows "
              "a progress line on a terminal (Ctrl+C stops, writing nothing)"},
             {"--json", "",
              "print one JSON object instead of key: value lines (a file name's bytes that are "
              "not UTF-8 as \\udc80 to \\udcff, as Python's surrogateescape reads them)"},
             {"--series", "OUT.csv",
              "write generation, live, born, died up to the cycle's end (- for standard output, "
              "which then holds only the table)"},
             {"--plot", "OUT.png",
              "draw the population over the generations (- for standard output, alone): PNG, "
              "or JPEG, WebP or BMP as the extension says (.jpg, .jpeg, .webp, .bmp)"},
             RuleValuesOption("run these rules instead of the file's, each 1 to 6, as the rules "
                              "dialog sets them (--nth: instead of 3 3 2)"),
             RuleOption()},
            Analyse};
}

}  // namespace cli
