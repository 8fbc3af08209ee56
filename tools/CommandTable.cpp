#include "Commands.h"

namespace cli {

const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> commands = {
        StepCommand(),
        RandomCommand(),
#ifdef TAMBRIS_CLI_RENDER
        RenderCommand(),
#endif
    };
    return commands;
}

}  // namespace cli
