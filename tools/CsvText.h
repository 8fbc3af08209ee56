// Tables as comma-separated text: a field quoted only when it must be, and
// rows read back with quoted fields that may hold commas, quotes and line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// `text` as one field: in quotes, doubled inside, when it holds a comma, a
// quote or a line end.
std::string CsvField(std::string_view text);

// The rows of a table, each a list of fields; CR before LF is dropped.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);

// The whole of a file named on the command line. Throws life::FileError.
std::string ReadTextFile(const std::string& path);

}  // namespace cli
