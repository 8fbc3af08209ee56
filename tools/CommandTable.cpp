/*
 * Gathers every command's entry into one table, built on the first call and kept; the drawing
 * commands join only in builds defining TAMBRIS_CLI_DRAWING.
 */
#include "Commands.h"

namespace cli {

const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> commands = {
        StepCommand(),
        RandomCommand(),
#ifdef TAMBRIS_CLI_DRAWING
        RenderCommand(),
        AnimateCommand(),
#endif
        ConvertCommand(),
        AnalyseCommand(),
        AtlasCommand(),
        CensusCommand(),
    };
    return commands;
}

}  // namespace cli
