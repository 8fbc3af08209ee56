// Outputs named on the command line, checked before a command's long work,
// so that a missing folder fails at once and no output replaces an input
// with bytes of another kind (a PNG picture over the pattern it shows).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct NamedOutput {
    std::optional<std::string> name;  // absent: not asked for
    // What is written there, "PNG picture", "CSV table"; empty when it is
    // the inputs' own format, so that the input itself may be rewritten.
    std::string kind;
};

// Throws life::FileError "OUT: File not found" and the like for an output
// that cannot be written (as far as shows without writing), and refuses an
// output that is the same file as an input (same device and inode) when its
// kind differs. "-" (a standard stream) is left to the writer.
void CheckOutputs(const std::vector<std::string>& inputs, const std::vector<NamedOutput>& outputs);

}  // namespace cli
