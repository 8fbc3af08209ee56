/*
 * Reads and writes pattern files for the commands. A read opens a file or standard input and wraps
 * it in a ReplayableSource that keeps its first bytes. It sniffs those bytes to choose between RLE
 * and the three-value pattern format, replays them into the matching reader, and turns the result
 * into a LoadedPattern. A write picks its format from --to, the output's extension, or whether
 * three values can say the rule. It refuses a pattern file for a rule those values cannot hold,
 * then sends the bytes to a file or standard output.
 */
#include "PatternIo.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#if defined(__unix__)
#include <sys/stat.h>
#endif

#include "ByteSources.h"
#include "NameEscapes.h"

namespace cli {

namespace {

constexpr const char* StandardOutputText = "standard output";

// Messages name standard output in words rather than by the stream name.
std::string OutputName(const std::string& name) {
    return name == StandardStreamName ? StandardOutputText : name;
}

// A source whose first bytes are kept, so that reading can start again from
// the first: the kind of a file is told from its start.
class ReplayableSource final : public life::ByteSource {
  public:
    explicit ReplayableSource(life::ByteSource& source) : source_(source) {}

    std::size_t Read(unsigned char* buffer, std::size_t capacity) override {
        // Kept bytes are served first, from next_; only after them does reading reach the source.
        if (next_ < kept_.size()) {
            const std::size_t count = std::min(capacity, kept_.size() - next_);
            std::memcpy(buffer, kept_.data() + next_, count);
            next_ += count;
            return count;
        }
        const std::size_t count = source_.Read(buffer, capacity);
        // While keeping, next_ moves with kept_'s end, so once Start resets it to 0 the same bytes
        // come again from the first.
        if (keeping_) {
            kept_.append(reinterpret_cast<const char*>(buffer), count);
            next_ += count;
        }
        return count;
    }

    // Reads until `enough` says of the bytes so far that they tell, or to the
    // end; then starts again from the first.
    template <typename Enough>
    std::string_view Start(Enough&& enough) {
        unsigned char chunk[4096];
        // Reads 4096 bytes at a time through Read, so every chunk is kept. A source that ends
        // before enough is satisfied also stops the loop.
        while (!enough(std::string_view(kept_)) && Read(chunk, sizeof chunk) > 0) {
        }
        next_ = 0;
        // The view holds while kept_ is unchanged, and after StopKeeping nothing more is appended.
        return kept_;
    }

    // What is read from now on is not kept (a large pattern file).
    void StopKeeping() { keeping_ = false; }

  private:
    life::ByteSource& source_;
    std::string kept_;
    std::size_t next_ = 0;
    bool keeping_ = true;
};

// Whether the start of a file says whether it is RLE (life::LooksLikeRle):
// its first text after blanks, and after a first "x" the next character.
bool KindIsTold(std::string_view start) {
    const auto skip = [&](std::string_view blanks) {
        while (!start.empty() && blanks.find(start.front()) != std::string_view::npos)
            start.remove_prefix(1);
    };
    skip(" \t\r\n");
    if (start.empty()) return false;
    // Any first character but x decides. After x, the next non-blank character is needed: "  x =
    // 3" is told, while "x  " is not, so more is read.
    if (start.front() != 'x' && start.front() != 'X') return true;
    start.remove_prefix(1);
    skip(" \t");
    return !start.empty();
}

LoadedPattern ReadRleFile(ReplayableSource& source, const std::string& path,
                          const std::optional<life::RuleTable>& rule, RuleNeed need) {
    // The kind is known, so the rest of the file streams through without being kept; bytes already
    // kept are still replayed first.
    source.StopKeeping();
    life::RleReadOptions options;
    options.rule = rule;
    // Read for its cells alone, a pattern that names no rule runs none of its own.
    if (need == RuleNeed::CellsOnly) options.ruleIfNone = life::MakeRuleTable(life::RuleValues{});
    life::RlePattern pattern;
    try {
        pattern = life::ReadRle(source, options);
    } catch (const life::MissingRuleError& error) {
        life::FileError told(std::string(error.what()) +
                             "; give the rule with --rule B.../S...H, as B2/S34H");
        told.file = error.file;
        told.line = error.line;
        throw told;
    }
    if (pattern.droppedCells) Warn(InputName(path), life::DroppedCellsWarning);
    LoadedPattern loaded;
    loaded.field = pattern.field;
    loaded.rule = pattern.rule;
    loaded.values = pattern.values;
    loaded.ruleless = pattern.namesNoRule;
    return loaded;
}

LoadedPattern ReadTmbFile(ReplayableSource& source, const std::string& path,
                          const std::optional<life::RuleTable>& rule) {
    source.StopKeeping();
    const life::Pattern pattern = life::ReadPattern(source);
    if (pattern.noRuleLine)
        Warn(InputName(path),
             "no rule line (empty or only NUL bytes), read as rules 0 0 0 "
             "with no cells; the file may be truncated");
    if (pattern.droppedCells) Warn(InputName(path), life::DroppedCellsWarning);
    LoadedPattern loaded;
    loaded.field = pattern.field;
    // --rule wins over the file's three values, and the values stored are those RuleValuesOf finds
    // for it.
    if (rule) {
        loaded.rule = *rule;
        loaded.values = life::RuleValuesOf(*rule);
    } else {
        // Otherwise the file's own three values are both the values reported and the rule that
        // runs.
        loaded.values =
            life::RuleValues{pattern.continueLifeMin, pattern.continueLifeMax, pattern.bornCount};
        loaded.rule = life::MakeRuleTable(*loaded.values);
    }
    return loaded;
}

void PutRulesInForce(const life::RuleValues& values) {
    // The values go into life's globals, since FormatPattern is given only the field.
    life::ContinueLifeMin = values.continueLifeMin;
    life::ContinueLifeMax = values.continueLifeMax;
    life::BornCount = values.bornCount;
}

}  // namespace

std::filesystem::path FsPath(const std::string& arg) {
    // Built from char8_t, so the argument's bytes are read as UTF-8 rather than in the locale's
    // narrow encoding.
    return std::filesystem::path(std::u8string(arg.begin(), arg.end()));
}

std::string InputName(const std::string& name) {
    return name == StandardStreamName ? "standard input" : name;
}

std::unique_ptr<life::ByteSource> OpenInput(const std::string& name) {
    return NamingFile(name, [&]() -> std::unique_ptr<life::ByteSource> {
        if (name == StandardStreamName)
            return std::make_unique<life::FileSource>(life::StandardInput{});
        return std::make_unique<life::FileSource>(FsPath(name), life::StreamInput::Accepted);
    });
}

void Warn(const std::string& name, std::string_view text) {
    // The name goes through OneLine so that a line break in it cannot split the warning.
    std::cerr << "tambris-cli: warning: " << OneLine(name) << ": " << text << '\n';
}

LoadedPattern ReadPatternFile(const std::string& path, const std::optional<life::RuleTable>& rule,
                              RuleNeed need) {
    return NamingFile(path, [&] {
        // input is declared before source, so it outlives the ReplayableSource that refers to it.
        const std::unique_ptr<life::ByteSource> input = OpenInput(path);
        ReplayableSource source(*input);
        // The start is read until KindIsTold, or to the end for a short file, and then
        // LooksLikeRle chooses the reader. Anything not RLE is read as a pattern file.
        return life::LooksLikeRle(source.Start(KindIsTold)) ? ReadRleFile(source, path, rule, need)
                                                            : ReadTmbFile(source, path, rule);
    });
}

void WritePattern(const life::TCellField& field, const std::optional<std::string>& out) {
    WriteOutput(out, life::FormatPattern(field));
}

bool NamesRle(const std::string& name) {
    return FormatOfPath(name) == PatternFormat::Rle;
}

std::optional<PatternFormat> FormatOfName(std::string name) {
    // Case is ignored, so RLE and Rle both give Rle.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (name == "tmb") return PatternFormat::Tmb;
    if (name == "rle") return PatternFormat::Rle;
    return std::nullopt;
}

std::optional<PatternFormat> FormatOfPath(const std::string& path) {
    if (path == StandardStreamName) return std::nullopt;
    // extension() keeps the dot, which substr(1) drops. a.Tmb gives Tmb; a, a.txt and .rle give
    // none, since a name starting with a dot is all stem.
    const std::string extension = FsPath(path).extension().string();
    return extension.empty() ? std::nullopt : FormatOfName(extension.substr(1));
}

OptionSpec ToOption() {
    return {"--to", "rle|tmb",
            "the format to write, over what the output's name says: Golly's RLE or a pattern "
            "file, which holds only a rule that three rule values can say"};
}

std::optional<PatternFormat> GivenFormat(const ParsedCommand& cmd,
                                         const std::optional<std::string>& out) {
    const auto given = cmd.Option("--to");
    if (!given) return std::nullopt;
    const auto format = FormatOfName(*given);
    if (!format)
        throw UsageError{"--to takes rle or tmb, not '" + *given + "'", CommandUsage(*cmd.command)};
    // A known other extension contradicts --to, as --to rle with a.tmb does. An unknown one, such
    // as a.txt, is let through.
    if (out && FormatOfPath(*out) && FormatOfPath(*out) != format)
        throw UsageError{*out + " is not a ." + *given + " file", CommandUsage(*cmd.command)};
    return format;
}

std::string RleText(const life::TCellField& field, const life::RuleTable& rule,
                    const std::optional<life::RuleValues>& values) {
    if (life::BirthOnZero(rule))
        std::cerr << "tambris-cli: warning: Golly will not run "
                  << (values ? life::FormatGollyRule(*values) : life::FormatGollyRule(rule))
                  << " as Tambris does: birth on 0 neighbours would fill its endless plane\n";
    // Written from the three values where they are known, else from the rule table itself.
    return values ? life::FormatRle(field, *values) : life::FormatRle(field, rule);
}

namespace {

bool IsNullDevice(const std::string& name) {
#if defined(__unix__)
    // Compared by device number, so any name for the null device counts, not only /dev/null.
    struct stat info, null;
    return stat(FsPath(name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           stat("/dev/null", &null) == 0 && info.st_rdev == null.st_rdev;
#else
    return name == "NUL";
#endif
}

// Where a pattern under this rule goes: RLE or a pattern file.
PatternFormat WrittenFormat(const std::optional<life::RuleValues>& values,
                            const std::optional<std::string>& out,
                            std::optional<PatternFormat> format) {
    // --to comes first. Next comes the output's name: .rle gives RLE, and anything else, such as
    // out.txt, a pattern file. On standard output it is a pattern file when three values say the
    // rule, else RLE.
    if (format) return *format;
    if (out && *out != StandardStreamName)
        return NamesRle(*out) ? PatternFormat::Rle : PatternFormat::Tmb;
    return values ? PatternFormat::Tmb : PatternFormat::Rle;
}

}  // namespace

void CheckPatternOutput(const life::RuleTable& rule, const std::optional<life::RuleValues>& values,
                        const std::optional<std::string>& out,
                        std::optional<PatternFormat> format) {
    // Only a rule without three values, headed for a pattern file, is refused.
    if (values || WrittenFormat(values, out, format) == PatternFormat::Rle) return;
    if (out && IsNullDevice(*out)) return;  // it keeps nothing, of any format
    life::FileError error("the rule " + life::FormatGollyRule(rule) +
                          " cannot be written in a .tmb file, whose three rule values say one "
                          "birth count and one range of survival counts; " +
                          (format ? "give --to rle" : "name the output *.rle"));
    error.file = OutputName(out.value_or(StandardStreamName));
    throw error;
}

void WritePattern(const life::TCellField& field, const life::RuleTable& rule,
                  const std::optional<life::RuleValues>& values,
                  const std::optional<std::string>& out, std::optional<PatternFormat> format) {
    // Checked before any byte is written, so a refused rule leaves the output untouched.
    CheckPatternOutput(rule, values, out, format);
    if (WrittenFormat(values, out, format) == PatternFormat::Rle) {
        WriteOutput(out, RleText(field, rule, values));
        return;
    }
    PutRulesInForce(*values);
    WriteOutput(out, life::FormatPattern(field));
}

void WriteFile(const std::string& out, std::string_view bytes) {
    try {
        if (out == StandardStreamName)
            life::WriteStandardOutput(bytes);
        else
            life::ReplaceFileContents(FsPath(out), bytes);
    } catch (life::FileError& error) {
        // A file name the writer already set is kept; a plain throw rethrows the same object with
        // its own type.
        if (error.file.empty()) error.file = OutputName(out);
        throw;
    }
}

void WriteOutput(const std::optional<std::string>& out, std::string_view bytes) {
    // No output named means standard output.
    WriteFile(out.value_or(StandardStreamName), bytes);
}

std::string ErrorMessage(const std::exception& error) {
    std::string message = "tambris-cli: ";
    if (const auto* file = dynamic_cast<const life::FileError*>(&error)) {
        // Each part appears only when set: the file after OneLine, and the line when above 0.
        if (!file->file.empty()) message += OneLine(file->file) + ": ";
        if (file->line > 0) message += "line " + std::to_string(file->line) + ": ";
        // The window's "Invalid filename" stands for this too; here, plain words.
        if (file->errorNumber == ENAMETOOLONG) return message + "File name too long";
    }
    return message + error.what();
}

}  // namespace cli
