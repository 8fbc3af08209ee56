// tambris-cli: the engine for scripts, tests and benchmarks.
//   step FILE [-n N] [-o OUT]   advance a pattern file
//   random [--nth K] [-o OUT]   the K-th random field after start
//   render FILE -o OUT.png      the window's picture of a pattern file
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FieldPicture.h"
#include "Life.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr std::uint64_t MaxGenerations = 1'000'000'000;
constexpr std::uint64_t MaxRandomField = 1'000'000;

std::filesystem::path FsPath(const std::string& arg) {
    return std::filesystem::path(std::u8string(arg.begin(), arg.end()));
}

void WritePattern(const life::TCellField& field, const std::optional<std::string>& out) {
    if (out) {
        life::SaveField(field, FsPath(*out));
        return;
    }
    const std::string text = life::FormatPattern(field);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // keep CR LF as written
#endif
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw life::FileError(life::IoErrorText(errno));
}

void Load(life::TCellField& field, const std::string& path) {
    if (life::LoadField(field, FsPath(path)).droppedCells)
        std::cerr << life::DroppedCellsWarning << '\n';
}

int Step(const cli::ParsedCommand& cmd) {
    const std::uint64_t generations = cmd.Number("-n", 1, 0, MaxGenerations);
    life::TCellField field;
    Load(field, cmd.arguments[0]);
    life::AdvanceGenerations(field, generations);
    WritePattern(field, cmd.Option("-o"));
    return 0;
}

int Random(const cli::ParsedCommand& cmd) {
    const std::uint64_t nth = cmd.Number("--nth", 1, 1, MaxRandomField);
    life::TCellField field;
    for (std::uint64_t i = 0; i < nth; ++i) life::RandomField(field);
    life::ContinueLifeMin = life::DefaultContinueLifeMin;
    life::ContinueLifeMax = life::DefaultContinueLifeMax;
    life::BornCount = life::DefaultBornCount;
    WritePattern(field, cmd.Option("-o"));
    return 0;
}

int Render(const cli::ParsedCommand& cmd, char* program) {
    const auto out = cmd.Option("-o");
    if (!out) throw cli::UsageError{"render needs -o OUT.png", cli::CommandUsage(*cmd.command)};
    life::TCellField field;
    Load(field, cmd.arguments[0]);

    qputenv("QT_QPA_PLATFORM", "offscreen");  // no display needed
    int argc = 1;
    char* argv[] = {program, nullptr};
    QGuiApplication app(argc, argv);

    life::TCellField empty;
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeBackground(empty));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!painter.MakeFieldPicture(field).save(&buffer, "PNG"))
        throw life::FileError("I/O error " + std::to_string(EIO));
    life::ReplaceFileContents(FsPath(*out), std::string_view(png.constData(), png.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const cli::ParsedCommand cmd =
            cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (cmd.help) {
            std::cout << (cmd.command ? cli::CommandUsage(*cmd.command) : cli::ToolUsage());
            return 0;
        }
        if (cmd.command->name == "step") return Step(cmd);
        if (cmd.command->name == "random") return Random(cmd);
        return Render(cmd, argv[0]);
    } catch (const cli::UsageError& error) {
        std::cerr << "tambris-cli: " << error.message << "\n\n" << error.usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "tambris-cli: " << error.what() << '\n';
        return 1;
    }
}
