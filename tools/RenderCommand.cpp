// render FILE -o OUT.png: the window's picture of a pattern file.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <cerrno>

#include "Commands.h"
#include "FieldPicture.h"
#include "PatternIo.h"

namespace cli {
namespace {

int Render(const ParsedCommand& cmd) {
    const auto out = cmd.Option("-o");
    if (!out) throw UsageError{"render needs -o OUT.png", CommandUsage(*cmd.command)};
    life::TCellField field;
    LoadPattern(field, cmd.arguments[0]);

    qputenv("QT_QPA_PLATFORM", "offscreen");  // no display needed
    static char program[] = "tambris-cli";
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
    WriteFile(*out, std::string_view(png.constData(), png.size()));
    return 0;
}

}  // namespace

CommandSpec RenderCommand() {
    return {"render",
            {"FILE"},
            "Draw a pattern file's field as the window shows it, a 1080 x 675 PNG.",
            {{"-o", "OUT.png", "the picture file to write (required)"}},
            Render};
}

}  // namespace cli
