// tambris-cli: the engine for scripts, tests and benchmarks. Each command is
// a file of its own (see CommandTable.cpp); this file only dispatches and
// turns failures into exit statuses.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

#include "CommandLine.h"
#include "PatternIo.h"

namespace {

// The arguments after the program's name, as UTF-8. Windows hands main() its
// arguments in the ANSI code page, which cannot spell every file name.
std::vector<std::string> Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? size : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        argument.pop_back();  // the terminating zero
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write beyond the file-size limit then fails ("Disk full") and the
    // writer cleans up, instead of the process being killed half way.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    try {
        const cli::ParsedCommand cmd = cli::ParseCommandLine(Arguments(argc, argv));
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
        std::cerr << cli::UsageErrorText(error);
        return 2;
    } catch (const std::exception& error) {
        std::cerr << cli::ErrorMessage(error) << '\n';
        return 1;
    }
}
