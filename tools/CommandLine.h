// The batch tool's commands and options, kept in one table that both parses
// the arguments and prints the usage. Each command lives in a file of its own
// and hands its entry to the table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct OptionSpec {
    std::string name;       // "-n", "--nth"
    std::string valueName;  // "N"; empty for a switch that takes no value
    std::string help;
    int arity = 1;          // how many values follow the option, "C R" takes 2
    bool required = false;  // the command cannot run without it
    // The values are whole numbers. Where two forms of an option share its
    // name ("--rule MIN MAX BORN", "--rule B2/S3H"), a first value that is not
    // a whole number picks the other form.
    bool numbers = false;
    // An option several commands share, as --help is: the list of options
    // shows it, the usage line leaves it out.
    bool shared = false;
};

struct ParsedCommand;

// `text` as a whole number in 64 bits: digits only, no sign, no blanks, no
// more than fits. The one reader of numbers for options and tables alike.
std::optional<std::uint64_t> WholeNumber(std::string_view text);

// The same, in [least, most].
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t least,
                                         std::uint64_t most);

// `text` as a whole number with an optional "-", in [least, most].
std::optional<std::int64_t> SignedNumber(std::string_view text, std::int64_t least,
                                         std::int64_t most);

// Some of the n shards of a run: "i/n" one of them, "i+j+.../n" several
// (i from 0). All n of them are the whole run, "0/1".
struct Shards {
    std::uint64_t count = 1;
    std::set<std::uint64_t> parts{0};

    bool Whole() const { return parts.size() == count; }
    std::string Text() const;  // "0/1", "2/8", "0+3+5/8"
    // How many of the items 0 .. total - 1 that go round the shards in turn
    // these ones hold.
    std::uint64_t Holds(std::uint64_t total) const;
    friend bool operator==(const Shards&, const Shards&) = default;
};

// "i/n" or "i+j+.../n", no shard twice; none when malformed or out of range.
// All n shards come back as "0/1".
std::optional<Shards> ParseShards(std::string_view text);

struct CommandSpec {
    std::string name;
    // Argument names; "[FILE]" may be left out, a last "[FILE...]" repeated.
    std::vector<std::string> positional;
    std::string summary;
    std::vector<OptionSpec> options;
    int (*run)(const ParsedCommand&) = nullptr;  // returns the exit status; may throw
};

// Every command, in the order the usage lists them (CommandTable.cpp).
const std::vector<CommandSpec>& Commands();

std::string ToolUsage();
std::string CommandUsage(const CommandSpec& command);
std::string VersionText();  // "tambris-cli 1.0\n", the project's version

// A bad command line: the message, then the usage line, then exit status 2.
struct UsageError {
    std::string message;
    std::string usage;  // the whole usage of the command (CommandUsage) or the tool
};

struct ParsedCommand {
    const CommandSpec* command = nullptr;  // null with `help` set: the tool's own help
    bool help = false;
    bool version = false;  // --version: neither command nor help
    std::vector<std::string> arguments;
    std::map<std::string, std::string> options;              // the first value of each
    std::map<std::string, std::vector<std::string>> values;  // all values of each

    std::optional<std::string> Option(const std::string& name) const;
    // The option as a whole number in [least, most], or `fallback` when absent.
    std::uint64_t Number(const std::string& name, std::uint64_t fallback, std::uint64_t least,
                         std::uint64_t most) const;
    // --shard i/n, one shard; "0/1" when absent. Throws UsageError.
    Shards Shard(const std::string& name) const;
};

// Options as "--opt value", "--opt=value" or "-n5", a long one also as any
// beginning that no other shares ("--js" for "--json"); "--" ends the options,
// so that every later word is an argument. An option given again replaces its
// values, except a file to write given under two names. Throws UsageError,
// suggesting the nearest command or option for a misspelt one.
ParsedCommand ParseCommandLine(const std::vector<std::string>& args);

// What a usage error prints: "tambris-cli: MESSAGE", the usage line, and
// where the whole help is.
std::string UsageErrorText(const UsageError& error);

}  // namespace cli
