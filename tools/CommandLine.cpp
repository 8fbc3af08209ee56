#include "CommandLine.h"

#include <charconv>
#include <sstream>

namespace cli {

std::string ToolUsage() {
    std::ostringstream out;
    out << "Usage: tambris-cli COMMAND [OPTIONS]\n"
           "Batch tool for the hexagonal Life fields of Tambris.\n\nCommands:\n";
    for (const CommandSpec& command : Commands())
        out << "  " << command.name << "\t" << command.summary << "\n";
    out << "\nOptions:\n  --help\tshow this help\n  --version\tshow the version\n"
           "\nRun 'tambris-cli COMMAND --help' for the options of a command.\n";
    return out.str();
}

std::string VersionText() {
    return "tambris-cli " TAMBRIS_VERSION "\n";
}

std::string CommandUsage(const CommandSpec& command) {
    std::ostringstream out;
    out << "Usage: tambris-cli " << command.name;
    for (const std::string& name : command.positional) out << " " << name;
    for (const OptionSpec& option : command.options)
        out << " [" << option.name << (option.valueName.empty() ? "" : " ") << option.valueName
            << "]";
    out << "\n" << command.summary << "\n\nOptions:\n";
    for (const OptionSpec& option : command.options)
        out << "  " << option.name << (option.valueName.empty() ? "" : " ") << option.valueName
            << "\t" << option.help << "\n";
    out << "  --help\tshow this help\n";
    return out.str();
}

std::optional<std::string> ParsedCommand::Option(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

std::uint64_t ParsedCommand::Number(const std::string& name, std::uint64_t fallback,
                                    std::uint64_t least, std::uint64_t most) const {
    const auto text = Option(name);
    if (!text) return fallback;
    std::uint64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [rest, error] = std::from_chars(text->data(), end, value);
    if (text->empty() || error != std::errc() || rest != end || value < least || value > most)
        throw UsageError{"invalid value for " + name + ": '" + *text + "' (expected " +
                             std::to_string(least) + " to " + std::to_string(most) + ")",
                         CommandUsage(*command)};
    return value;
}

ParsedCommand ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommand parsed;
    if (args.empty()) throw UsageError{"no command given", ToolUsage()};
    if (args[0] == "--help" || args[0] == "-h") {
        parsed.help = true;
        return parsed;
    }
    if (args[0] == "--version") {
        parsed.version = true;
        return parsed;
    }
    for (const CommandSpec& command : Commands())
        if (command.name == args[0]) parsed.command = &command;
    if (!parsed.command) throw UsageError{"unknown command '" + args[0] + "'", ToolUsage()};

    const CommandSpec& command = *parsed.command;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            return parsed;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            const OptionSpec* known = nullptr;
            for (const OptionSpec& option : command.options)
                if (option.name == arg) known = &option;
            if (!known) throw UsageError{"unknown option '" + arg + "'", CommandUsage(command)};
            if (parsed.options.count(arg))
                throw UsageError{"option " + arg + " given twice", CommandUsage(command)};
            if (known->valueName.empty()) {  // a switch
                parsed.options[arg] = "";
                continue;
            }
            const std::size_t arity = static_cast<std::size_t>(known->arity);
            if (i + arity >= args.size())
                throw UsageError{
                    "option " + arg + " needs " + (arity == 1 ? "a value" : known->valueName),
                    CommandUsage(command)};
            parsed.options[arg] = args[i + 1];
            parsed.values[arg].assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      args.begin() + static_cast<std::ptrdiff_t>(i + arity) + 1);
            i += arity;
            continue;
        }
        if (parsed.arguments.size() >= command.positional.size() &&
            !(command.positional.size() && command.positional.back().ends_with("...]")))
            throw UsageError{"unexpected argument '" + arg + "'", CommandUsage(command)};
        parsed.arguments.push_back(arg);
    }
    if (parsed.arguments.size() < command.positional.size() &&
        command.positional[parsed.arguments.size()].front() != '[')
        throw UsageError{"missing " + command.positional[parsed.arguments.size()],
                         CommandUsage(command)};
    return parsed;
}

}  // namespace cli
