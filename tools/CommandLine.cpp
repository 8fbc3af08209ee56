/*
 * Parses a command-line word list for a multi-command tool and builds its help, version and error
 * texts. ParseCommandLine takes args[0] as either a top-level --help or --version, or a command
 * found in Commands(). It then walks the remaining words against that command's OptionSpec list
 * and fills the options, values and arguments of a ParsedCommand, throwing a UsageError that
 * carries a usage text on any fault. Afterwards ParsedCommand::Number and Shard read single
 * options back, converting them through WholeNumber and ParseShards and throwing with the
 * command's usage when a value is bad. UsageErrorText turns a caught UsageError into the printed
 * message, finding the command again by comparing usage texts.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <sstream>

namespace cli {

namespace {

// Edits (insert, delete, replace, swap two neighbours) between two words.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] holds the distance between the first i letters of a and the first j letters of b;
    // row 0 and column 0 are the cost of deleting or inserting everything.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The three choices are delete, insert, and keep or replace the letter.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of neighbours costs one: for "hlep" against "help", d[3][3] becomes d[1][1] +
            // 1 = 1, so the whole distance is 1 rather than 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// " (did you mean 'X'?)" for the one known word within two edits of `word`,
// and shorter than it by more than those edits; otherwise nothing.
std::string Suggestion(const std::string& word, const std::vector<std::string>& known) {
    std::string best;
    // Starting at 3 admits only distances 0 to 2, and the strict < keeps the first of several
    // equally close candidates.
    std::size_t bestDistance = 3;
    for (const std::string& candidate : known) {
        const std::size_t distance = EditDistance(word, candidate);
        // The second bound scales with the candidate's length: a two-letter candidate such as "-h"
        // allows one edit (2/2+1 = 2), while a four-letter one allows two (4/2+1 = 3).
        if (distance < bestDistance && distance < candidate.size() / 2 + 1) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

// "-12", "3": what picks an option's form of numbers.
bool IsWholeNumber(const std::string& word) {
    // A leading '-' is skipped, but at least one digit must follow, so "" and "-" fail; '+',
    // blanks and any other sign fail too.
    const std::size_t digits = word.starts_with('-') ? 1 : 0;
    return word.size() > digits &&
           word.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Gives "NAME VALUE" for an option that takes a value, and the bare name for a switch.
std::string OptionText(const OptionSpec& option) {
    return option.name + (option.valueName.empty() ? "" : " ") + option.valueName;
}

}  // namespace

std::string ToolUsage() {
    // Names padded with blanks, not a tab: help2man takes a line for an item
    // only where two blanks part the name from its text.
    std::size_t width = 0;
    // The widest command name sets the column where every summary starts.
    for (const CommandSpec& command : Commands()) width = std::max(width, command.name.size());
    std::ostringstream out;
    out << "Usage: tambris-cli COMMAND [OPTIONS]\n"
           "Batch tool for the hexagonal Life fields of Tambris.\n\nCommands:\n";
    // width + 2 - size is at least 2: with names of 4 and 6 letters, the shorter gets 4 blanks and
    // the longer 2, which lines the summaries up.
    for (const CommandSpec& command : Commands())
        out << "  " << command.name << std::string(width + 2 - command.name.size(), ' ')
            << command.summary << "\n";
    out << "\nOptions:\n  --help\tshow this help\n  --version\tshow the version\n"
           "Options take their values as \"--opt value\", \"--opt=value\" or \"-n5\"; a long\n"
           "option may be shortened to any beginning no other shares (\"--js\" for\n"
           "\"--json\"). An option given again counts as last given, except a file to\n"
           "write given under two names. \"--\" ends the options, so that every later\n"
           "word is a file.\n"
           "\nFiles:\n"
           "A pattern read from - is standard input; FIFOs, \"<(...)\" and /dev/stdin are read\n"
           "as streams too, of at most 64 MiB. An output written to - is standard output;\n"
           "/dev/null takes any output, other devices are refused.\n"
           "Errors name the file and, in a pattern file, the line where reading\n"
           "stopped: \"tambris-cli: bad.tmb: line 2: Invalid numeric input\".\n"
           "\nRules:\n"
           "Every command that reads a pattern takes a pattern file or an RLE file (Golly's,\n"
           "with a hexagonal rule such as B2/S34H), told apart by its content. The commands\n"
           "that run a rule take --rule B.../S...H, any rule in Golly's notation, over the\n"
           "file's: the neighbour counts 0 to 6 of births and of survival (B24/S135H). A\n"
           "pattern file holds one birth count and one range of survival counts; a result\n"
           "under another rule goes to RLE: to OUT.rle, or to standard output. Rules with\n"
           "birth on 0 (B0) run as Tambris defines them, the border staying dead; Golly\n"
           "emulates them differently.\n"
           "\nProgress:\n"
           "Long work (census, atlas, analyse, animate's --from, step) shows one line on\n"
           "standard error, refreshed in place: what is done of how much, the rate and the\n"
           "time left; only when standard error is a terminal and the work looks like taking\n"
           "more than about a second. Ctrl+C then stops the work, writing nothing, with exit\n"
           "status 130.\n"
           "\nRun 'tambris-cli COMMAND --help' for the options of a command.\n";
    return out.str();
}

std::string VersionText() {
    // The version macro must expand to a string literal, since it is joined with the text around
    // it at compile time.
    return "tambris-cli " TAMBRIS_VERSION "\n";
}

// The synopsis lists positional names, then required options bare, then optional ones in brackets;
// options marked shared stay out of the synopsis but are still listed under Options.
std::string CommandUsage(const CommandSpec& command) {
    std::ostringstream out;
    out << "Usage: tambris-cli " << command.name;
    for (const std::string& name : command.positional) out << " " << name;
    for (const OptionSpec& option : command.options)
        if (option.required) out << " " << OptionText(option);
    for (const OptionSpec& option : command.options)
        if (!option.required && !option.shared) out << " [" << OptionText(option) << "]";
    out << "\n" << command.summary << "\n\nOptions:\n";
    for (const OptionSpec& option : command.options)
        out << "  " << OptionText(option) << "\t" << option.help
            << (option.required ? " (required)" : "") << "\n";
    out << "  --help\tshow this help\n";
    return out.str();
}

// A switch is stored as an empty string, so a given switch yields "" rather than nothing.
std::optional<std::string> ParsedCommand::Option(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

// Decimal only, through std::from_chars: no sign, no blanks and no trailing text, and values above
// UINT64_MAX fail as out of range; leading zeros pass, so "007" is 7.
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t least,
                                         std::uint64_t most) {
    const auto value = WholeNumber(text);
    // Both bounds are inclusive.
    if (!value || *value < least || *value > most) return std::nullopt;
    return value;
}

std::optional<std::int64_t> SignedNumber(std::string_view text, std::int64_t least,
                                         std::int64_t most) {
    const bool negative = text.starts_with('-');
    const auto magnitude = WholeNumber(negative ? text.substr(1) : text);
    if (!magnitude) return std::nullopt;
    // A negative magnitude may reach 2^63 so that INT64_MIN parses, while a positive one stops at
    // INT64_MAX; a second '-' fails because WholeNumber takes no sign.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : INT64_MAX;
    if (*magnitude > limit) return std::nullopt;
    // For a negative, the unsigned 0 - magnitude wraps to the two's-complement pattern that the
    // cast reads back: 5 becomes 2^64 - 5, then -5.
    const std::int64_t value = negative ? static_cast<std::int64_t>(0 - *magnitude)
                                        : static_cast<std::int64_t>(*magnitude);
    if (value < least || value > most) return std::nullopt;
    return value;
}

std::string Shards::Text() const {
    // Other splits join their indices with '+' in the order parts yields them, so parts {1, 3} of
    // 4 read "1+3/4".
    if (Whole()) return "0/1";
    std::string text;
    for (const std::uint64_t i : parts) {
        if (!text.empty()) text += '+';
        text += std::to_string(i);
    }
    return text + "/" + std::to_string(count);
}

// Counts the indices below total that leave a held remainder modulo count. For total 10, count 4
// and parts {1, 3}: part 1 holds 1, 5, 9 ((10-1-1)/4+1 = 3) and part 3 holds 3, 7 (2), giving 5. A
// part at or above total holds none.
std::uint64_t Shards::Holds(std::uint64_t total) const {
    std::uint64_t held = 0;
    for (const std::uint64_t i : parts)
        if (total > i) held += (total - i - 1) / count + 1;
    return held;
}

// Accepts "i/n" or "i+j+.../n" with n at least 1 and each index below n. A missing slash, an empty
// index as in "1+/4", a repeated index, a second slash or text after the count all fail.
std::optional<Shards> ParseShards(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    Shards shards;
    const auto count = WholeNumber(text.substr(slash + 1), 1, UINT64_MAX);
    if (!count) return std::nullopt;
    shards.count = *count;
    // Cleared so that only the parsed indices are held, whatever a default Shards starts with.
    shards.parts.clear();
    std::string_view rest = text.substr(0, slash);
    while (true) {
        const auto plus = rest.find('+');
        // find gives npos on the last piece, and substr(0, npos) then takes the rest whole.
        const auto i = WholeNumber(rest.substr(0, plus), 0, shards.count - 1);
        if (!i || !shards.parts.insert(*i).second) return std::nullopt;
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    // A split that Whole() accepts is replaced by the default Shards.
    if (shards.Whole()) shards = Shards{};
    return shards;
}

// An absent option returns fallback without checking it against least and most; a present one
// outside the range throws with the command's usage.
std::uint64_t ParsedCommand::Number(const std::string& name, std::uint64_t fallback,
                                    std::uint64_t least, std::uint64_t most) const {
    const auto text = Option(name);
    if (!text) return fallback;
    const auto value = WholeNumber(*text, least, most);
    if (!value)
        throw UsageError{"invalid value for " + name + ": '" + *text + "' (expected " +
                             std::to_string(least) + " to " + std::to_string(most) + ")",
                         CommandUsage(*command)};
    return *value;
}

Shards ParsedCommand::Shard(const std::string& name) const {
    const auto text = Option(name);
    if (!text) return {};
    const auto shards = ParseShards(*text);
    // The text is checked for '+' as well as for the part count, since ParseShards may replace a
    // multi-part list by the default Shards, and only the count of that default would then be
    // seen.
    if (!shards || shards->parts.size() != 1 || text->find('+') != std::string::npos)
        throw UsageError{
            "invalid value for " + name + ": '" + *text + "' (expected i/n, 0 <= i < n)",
            CommandUsage(*command)};
    return *shards;
}

namespace {

// The long option that `word` names: itself, or the one long option it begins
// as getopt_long takes "--js" for "--json". Empty when none; throws when
// several begin so.
std::string LongOption(const std::string& word, const std::vector<std::string>& names,
                       const std::function<UsageError(const std::string&)>& usageError) {
    // An exact name wins even when it also begins a longer name.
    if (std::find(names.begin(), names.end(), word) != names.end()) return word;
    std::vector<std::string> candidates;
    // Words of two letters or fewer never abbreviate, and only names starting with "--" qualify,
    // so a short option is never chosen. A name listed twice, as an option with several forms is,
    // counts once.
    if (word.size() > 2)
        for (const std::string& name : names)
            if (name.starts_with("--") && name.starts_with(word) &&
                std::find(candidates.begin(), candidates.end(), name) == candidates.end())
                candidates.push_back(name);
    if (candidates.size() > 1) {
        std::string list;
        for (const std::string& name : candidates) list += " '" + name + "'";
        throw usageError("option '" + word + "' is ambiguous; possibilities:" + list);
    }
    return candidates.empty() ? "" : candidates.front();
}

// Whether a repeated option names a file to write: two such names would
// leave one of the files silently unwritten.
bool NamesOutput(const OptionSpec& option) {
    return option.valueName.starts_with("OUT") || option.valueName == "DIR";
}

}  // namespace

ParsedCommand ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommand parsed;
    const auto toolError = [](const std::string& message) {
        return UsageError{message, ToolUsage()};
    };
    if (args.empty()) throw toolError("no command given");
    // Only args[0] may be a top-level --help or --version, abbreviated as in "--v". A word with
    // '=', or "--" alone, finds no name and falls through, to fail below as an unknown option.
    if (args[0] == "-h" || (args[0].starts_with("--") && args[0].find('=') == std::string::npos)) {
        const std::string name =
            args[0] == "-h" ? "--help" : LongOption(args[0], {"--help", "--version"}, toolError);
        if (name == "--help") parsed.help = true;
        if (name == "--version") parsed.version = true;
        if (!name.empty()) return parsed;
    }
    std::vector<std::string> commandNames;
    for (const CommandSpec& command : Commands()) {
        if (command.name == args[0]) parsed.command = &command;
        commandNames.push_back(command.name);
    }
    if (!parsed.command)
        throw toolError(
            args[0].starts_with('-')
                ? "unknown option '" + args[0] + "'" + Suggestion(args[0], {"--help", "--version"})
                : "unknown command '" + args[0] + "'" + Suggestion(args[0], commandNames));

    const CommandSpec& command = *parsed.command;
    const std::function<UsageError(const std::string&)> usageError =
        [&](const std::string& message) {
            return UsageError{message, CommandUsage(command)};
        };
    // "--help" is among the names so that it too can be abbreviated, as in "--he".
    std::vector<std::string> optionNames{"--help"};
    for (const OptionSpec& option : command.options) optionNames.push_back(option.name);
    bool onlyArguments = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        // After "--", every word becomes an argument, even another "--" or "-x".
        if (!onlyArguments && arg == "--") {
            onlyArguments = true;
            continue;
        }
        // A lone "-" is only one letter long, so it stays an argument, meaning standard input or
        // output.
        if (!onlyArguments && arg.size() > 1 && arg[0] == '-') {
            std::optional<std::string> attached;  // "--opt=value", "-n5"
            if (arg.starts_with("--")) {
                if (const auto equals = arg.find('='); equals != arg.npos) {
                    attached = arg.substr(equals + 1);
                    arg.resize(equals);
                }
                // A word that names no option is kept as written, so that it fails below as
                // unknown with a suggestion.
                if (const std::string name = LongOption(arg, optionNames, usageError);
                    !name.empty())
                    arg = name;
            } else if (arg.size() > 2 && arg != "-h") {
                const std::string name = arg.substr(0, 2);
                for (const OptionSpec& option : command.options)
                    if (option.name == name && !option.valueName.empty()) {
                        attached = arg.substr(2);
                        arg = name;
                        break;
                    }
            }
            // --help stops parsing at once: later words are ignored and required options are not
            // checked.
            if (arg == "--help" || arg == "-h") {
                if (attached) throw usageError("option --help takes no value");
                parsed.help = true;
                return parsed;
            }
            // Several specs may share one name and differ in whether they take numbers; the
            // value's form picks one. "-x -3" picks the form with numbers set, and "-x abc" or a
            // final "-x" keeps the first form when none fits.
            std::vector<const OptionSpec*> forms;
            for (const OptionSpec& option : command.options)
                if (option.name == arg) forms.push_back(&option);
            const OptionSpec* known = forms.empty() ? nullptr : forms.front();
            if (forms.size() > 1 && (attached || i + 1 < args.size())) {
                const bool number = IsWholeNumber(attached ? *attached : args[i + 1]);
                for (const OptionSpec* form : forms)
                    if (form->numbers == number) {
                        known = form;
                        break;
                    }
            }
            if (!known)
                throw usageError("unknown option '" + arg + "'" + Suggestion(arg, optionNames));
            // A switch is recorded only in options, never in values.
            if (known->valueName.empty()) {  // a switch
                if (attached) throw usageError("option " + arg + " takes no value");
                parsed.options[arg] = "";
                continue;
            }
            // Given again, the last one counts, as in GNU tools.
            std::vector<std::string> values;
            if (attached) values.push_back(*attached);
            // An attached value counts as the first of arity values, and the rest are the next
            // words taken as they are, even with a leading '-'. With arity 2 at i = 2 and five
            // words, the values are args[3] and args[4]; at i = 3 the same option throws.
            const std::size_t more = static_cast<std::size_t>(known->arity) - values.size();
            if (i + more >= args.size())
                throw usageError("option " + arg + " needs " +
                                 (known->arity == 1 ? "a value" : known->valueName));
            values.insert(values.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          args.begin() + static_cast<std::ptrdiff_t>(i + more) + 1);
            i += more;
            // A file to write given twice with different values throws; giving the same value
            // again is accepted.
            if (const auto earlier = parsed.values.find(arg);
                earlier != parsed.values.end() && NamesOutput(*known) && earlier->second != values)
                throw usageError("option " + arg + " given twice, as '" + earlier->second.front() +
                                 "' and '" + values.front() + "': one " +
                                 (known->valueName == "DIR" ? "folder" : "file") + " to write");
            parsed.values[arg] = values;
            // options keeps the first value for Option(), and values keeps them all.
            parsed.options[arg] = values.front();
            continue;
        }
        // Extra words throw unless the last positional name ends in "...]", which takes any number
        // of words.
        if (parsed.arguments.size() >= command.positional.size() &&
            !(command.positional.size() && command.positional.back().ends_with("...]")))
            throw usageError("unexpected argument '" + arg + "'");
        parsed.arguments.push_back(arg);
    }
    // Only the first unfilled positional is checked, and a name starting with '[' is optional.
    if (parsed.arguments.size() < command.positional.size() &&
        command.positional[parsed.arguments.size()].front() != '[')
        throw usageError("missing " + command.positional[parsed.arguments.size()]);
    // Required options are looked up by their full name, which is where abbreviated long options
    // were stored.
    for (const OptionSpec& option : command.options)
        if (option.required && !parsed.options.count(option.name))
            throw usageError("missing " + OptionText(option));
    return parsed;
}

// Prints the message, the first line of the usage, and a hint naming the command; a tool-level
// usage matches no command, so the hint is plain "--help".
std::string UsageErrorText(const UsageError& error) {
    std::string name;
    for (const CommandSpec& command : Commands())
        if (error.usage == CommandUsage(command)) name = command.name + " ";
    // Without a '\n', find gives npos and the whole usage text is printed.
    return "tambris-cli: " + error.message + "\n" + error.usage.substr(0, error.usage.find('\n')) +
           "\nTry 'tambris-cli " + name + "--help' for more.\n";
}

}  // namespace cli
