// render FILE -o OUT: the window's picture of a pattern file, as PNG, JPEG,
// WebP or BMP as OUT's extension says.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Drawing.h"
#include "OutputChecks.h"
#include "PatternIo.h"

namespace cli {
namespace {

// The extensions of the pictures written, each with the format Qt's writer calls it.
constexpr std::pair<const char*, const char*> PictureExtensions[] = {
    {"png", "png"}, {"jpg", "jpeg"}, {"jpeg", "jpeg"}, {"webp", "webp"}, {"bmp", "bmp"}};

}  // namespace

std::optional<std::string> PictureFormat(const std::string& out) {
    std::string extension = out == StandardStreamName ? "" : FsPath(out).extension().string();
    if (extension.empty()) return "png";
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    const std::vector<std::string> formats = LoadDrawing().pictureFormats();
    for (const auto& [name, format] : PictureExtensions)
        if (extension == std::string(".") + name &&
            std::find(formats.begin(), formats.end(), format) != formats.end())
            return format;
    return std::nullopt;
}

// "render writes no .gif pictures here: name the picture .png, .jpg, ...".
UsageError NoSuchPicture(const ParsedCommand& cmd, const std::string& out) {
    std::string extension = FsPath(out).extension().string();
    std::string list;
    const std::vector<std::string> formats = LoadDrawing().pictureFormats();
    for (const auto& [name, format] : PictureExtensions)
        if (std::find(formats.begin(), formats.end(), format) != formats.end())
            list += std::string(list.empty() ? "" : ", ") + "." + name;
    return UsageError{cmd.command->name + " writes no " + extension +
                          " pictures here: name the picture " + list +
                          ", or give no extension for PNG",
                      CommandUsage(*cmd.command)};
}

std::string PictureKind(const std::string& format) {
    std::string kind = format;
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return (kind == "WEBP" ? "WebP" : kind) + " picture";
}

namespace {

int Render(const ParsedCommand& cmd) {
    const std::string out = *cmd.Option("-o");
    const std::optional<std::string> format = PictureFormat(out);
    // An input named as the output is the worse mistake: told first.
    CheckOutputs({cmd.arguments[0]}, {{out, PictureKind(format.value_or("png"))}});
    if (!format) throw NoSuchPicture(cmd, out);
    // The picture shows cells alone: an RLE file without a rule will do.
    const LoadedPattern pattern =
        ReadPatternFile(cmd.arguments[0], std::nullopt, RuleNeed::CellsOnly);
    WriteFile(out, LoadDrawing().fieldPicture(pattern.field, *format));
    return 0;
}

}  // namespace

CommandSpec RenderCommand() {
    return {"render",
            {"FILE"},
            "Draw a pattern file's field as the window shows it, a 1080 x 675 picture.",
            {{"-o", "OUT.png",
              "the picture file to write, - for standard output: PNG, or JPEG, WebP or BMP as "
              "the extension says (.jpg, .jpeg, .webp, .bmp; without the plug-ins of Qt's "
              "image formats no .webp)",
              1, true}},
            Render};
}

}  // namespace cli
