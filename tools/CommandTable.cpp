#include "Commands.h"

namespace cli {

const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> commands = {
        StepCommand(), RandomCommand(), RenderCommand(), AnalyseCommand(), AtlasCommand(),
    };
    return commands;
}

}  // namespace cli
