// tambris-cli: the engine for scripts, tests and benchmarks. Each command is
// a file of its own (see CommandTable.cpp); this file only dispatches and
// turns failures into exit statuses.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

#include "CommandLine.h"
#include "FileIo.h"
#include "PatternIo.h"
#include "ProgressLine.h"

#ifndef _WIN32
#include <pthread.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#endif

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

constexpr char StoppedText[] = "tambris-cli: stopped; nothing written\n";

// Ends the process for the signal `number` as a shell counts it (128 + N),
// leaving every file as it was before the write that was under way.
[[noreturn]] void StopFor(int number) {
    life::AbandonUnfinishedWrites();
#ifdef _WIN32
    _write(2, StoppedText, sizeof StoppedText - 1);
#else
    if (::write(STDERR_FILENO, StoppedText, sizeof StoppedText - 1) < 0) {
        // Standard error is gone: the exit status still tells.
    }
#endif
    std::_Exit(128 + number);
}

#ifdef _WIN32
// Windows runs these on a thread of their own, as the thread below does.
extern "C" void OnSignal(int number) {
    if (number == SIGINT && cli::ProgressLine::TakeInterrupt()) {
        std::signal(SIGINT, OnSignal);
        return;
    }
    StopFor(number);
}

void StopCleanlyOnSignals() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}
#else
extern "C" void OnInterruptAlone(int number) {
    if (cli::ProgressLine::TakeInterrupt()) return;  // lock-free atomics alone
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// Ctrl+C, SIGTERM (batch queues, timeout) and a closed terminal are taken by
// one thread that waits for them, outside any signal handler, so that it may
// put back what a write had begun (under the writer's lock) before the
// process ends. Blocked before any other thread starts, so that every thread
// leaves them to this one.
void StopCleanlyOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, number);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    try {
        std::thread([signals] {
            for (;;) {
                int number = 0;
                if (sigwait(&signals, &number) != 0) continue;
                if (number == SIGINT && cli::ProgressLine::TakeInterrupt()) continue;
                StopFor(number);
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): Ctrl+C still stops a
        // progress line's work, and the rest end the process as they would.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        std::signal(SIGINT, OnInterruptAlone);
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write beyond the file-size limit then fails ("Disk full") and the
    // writer cleans up, instead of the process being killed half way.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    StopCleanlyOnSignals();
    try {
        const cli::ParsedCommand cmd = cli::ParseCommandLine(Arguments(argc, argv));
        if (cmd.help) {
            // Checked as any output is: into a full disk this fails.
            cli::WriteOutput(std::nullopt,
                             cmd.command ? cli::CommandUsage(*cmd.command) : cli::ToolUsage());
            return 0;
        }
        if (cmd.version) {
            cli::WriteOutput(std::nullopt, cli::VersionText());
            return 0;
        }
        return cmd.command->run(cmd);
    } catch (const cli::Interruption& error) {
        std::cerr << "tambris-cli: " << error.what() << '\n';
        return cli::InterruptedStatus;
    } catch (const cli::UsageError& error) {
        std::cerr << cli::UsageErrorText(error);
        return 2;
    } catch (const std::exception& error) {
        std::cerr << cli::ErrorMessage(error) << '\n';
        return 1;
    }
}
