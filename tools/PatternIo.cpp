#include "PatternIo.h"

#include <iostream>

#include "ByteSources.h"
#include "NameEscapes.h"

namespace cli {

namespace {

constexpr const char* StandardOutputText = "standard output";

std::string OutputName(const std::string& name) {
    return name == StandardStreamName ? StandardOutputText : name;
}

}  // namespace

std::filesystem::path FsPath(const std::string& arg) {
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
    std::cerr << "tambris-cli: warning: " << OneLine(name) << ": " << text << '\n';
}

void LoadPattern(life::TCellField& field, const std::string& path) {
    const life::Pattern pattern = NamingFile(path, [&] {
        const std::unique_ptr<life::ByteSource> source = OpenInput(path);
        return life::ReadPattern(*source);
    });
    life::ContinueLifeMin = pattern.continueLifeMin;
    life::ContinueLifeMax = pattern.continueLifeMax;
    life::BornCount = pattern.bornCount;
    field = pattern.field;
    if (pattern.noRuleLine)
        Warn(InputName(path),
             "no rule line (empty or only NUL bytes), read as rules 0 0 0 "
             "with no cells; the file may be truncated");
    if (pattern.droppedCells) Warn(InputName(path), life::DroppedCellsWarning);
}

void WritePattern(const life::TCellField& field, const std::optional<std::string>& out) {
    WriteOutput(out, life::FormatPattern(field));
}

void WriteFile(const std::string& out, std::string_view bytes) {
    try {
        if (out == StandardStreamName)
            life::WriteStandardOutput(bytes);
        else
            life::ReplaceFileContents(FsPath(out), bytes);
    } catch (life::FileError& error) {
        if (error.file.empty()) error.file = OutputName(out);
        throw;
    }
}

void WriteOutput(const std::optional<std::string>& out, std::string_view bytes) {
    WriteFile(out.value_or(StandardStreamName), bytes);
}

std::string ErrorMessage(const std::exception& error) {
    std::string message = "tambris-cli: ";
    if (const auto* file = dynamic_cast<const life::FileError*>(&error)) {
        if (!file->file.empty()) message += OneLine(file->file) + ": ";
        if (file->line > 0) message += "line " + std::to_string(file->line) + ": ";
    }
    return message + error.what();
}

}  // namespace cli
