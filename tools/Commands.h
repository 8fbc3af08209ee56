// The entries of the batch tool's commands, one per command file.
#pragma once

#include "CommandLine.h"

namespace cli {

CommandSpec StepCommand();
CommandSpec RandomCommand();
CommandSpec RenderCommand();
CommandSpec AnimateCommand();
CommandSpec ConvertCommand();
CommandSpec AnalyseCommand();
CommandSpec AtlasCommand();
CommandSpec CensusCommand();

}  // namespace cli
