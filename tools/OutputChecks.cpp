/*
 * Checks each named output before work starts. It checks that the output can be written and, when
 * its kind differs from the inputs' format, that it is not one of the input files.
 */
#include "OutputChecks.h"

#include <filesystem>

#include "Life.h"
#include "PatternIo.h"

namespace cli {

void CheckOutputs(const std::vector<std::string>& inputs, const std::vector<NamedOutput>& outputs) {
    for (const NamedOutput& output : outputs) {
        if (!output.name || *output.name == "-") continue;
        const std::string& name = *output.name;
        try {
            life::CheckWritable(FsPath(name));
        } catch (const life::FileError& error) {
            throw life::FileError(name + ": " + error.what());
        }
        if (output.kind.empty()) continue;
        for (const std::string& input : inputs) {
            std::error_code error;
            // The error_code form counts any failure, such as an output not yet existing, as a
            // different file instead of throwing.
            if (input != "-" && std::filesystem::equivalent(FsPath(input), FsPath(name), error))
                throw life::FileError(name + ": is the input " + input + "; a " + output.kind +
                                      " there would replace it");
        }
    }
}

}  // namespace cli
