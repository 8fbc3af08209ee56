// render FILE -o OUT.png: the window's picture of a pattern file.
#include "Commands.h"
#include "Drawing.h"
#include "OutputChecks.h"
#include "PatternIo.h"

namespace cli {
namespace {

int Render(const ParsedCommand& cmd) {
    const auto out = cmd.Option("-o");
    CheckOutputs({cmd.arguments[0]}, {{out, "PNG picture"}});
    // The picture shows cells alone: an RLE file without a rule will do.
    const LoadedPattern pattern =
        ReadPatternFile(cmd.arguments[0], std::nullopt, RuleNeed::CellsOnly);
    WriteFile(*cmd.Option("-o"), LoadDrawing().fieldPicture(pattern.field));
    return 0;
}

}  // namespace

CommandSpec RenderCommand() {
    return {"render",
            {"FILE"},
            "Draw a pattern file's field as the window shows it, a 1080 x 675 PNG.",
            {{"-o", "OUT.png", "the picture file to write, - for standard output", 1, true}},
            Render};
}

}  // namespace cli
