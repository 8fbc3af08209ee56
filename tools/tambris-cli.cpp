// tambris-cli: the engine for scripts, tests and benchmarks. Each command is
// a file of its own (see CommandTable.cpp); this file only dispatches and
// turns failures into exit statuses.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"

int main(int argc, char** argv) {
    try {
        const cli::ParsedCommand cmd =
            cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (cmd.help) {
            std::cout << (cmd.command ? cli::CommandUsage(*cmd.command) : cli::ToolUsage());
            return 0;
        }
        if (cmd.version) {
            std::cout << cli::VersionText();
            return 0;
        }
        return cmd.command->run(cmd);
    } catch (const cli::UsageError& error) {
        std::cerr << "tambris-cli: " << error.message << "\n\n" << error.usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "tambris-cli: " << error.what() << '\n';
        return 1;
    }
}
