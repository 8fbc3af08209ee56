// Tables as comma-separated text: a field quoted only when it must be, and
// rows read back one at a time with quoted fields that may hold commas,
// quotes and line ends, checked as they come so that a file that is no such
// table costs no more than a row before it is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Life.h"

namespace cli {

// `text` as one field: in quotes, doubled inside, when it holds a comma, a
// quote, a line end or a '#' (so that readers taking '#' for the start of a
// comment, as pandas' comment='#' does, keep it as part of the field).
std::string CsvField(std::string_view text);

// The rows of a table named on the command line ("-" standard input; FIFOs
// and "<(...)" as streams), one at a time. Every failure is a life::FileError
// naming the file and, for what is in it, the line.
class CsvReader {
  public:
    // The most bytes a field may hold: more is no table of ours.
    static constexpr std::size_t MostFieldBytes = std::size_t{1} << 20;

    explicit CsvReader(const std::string& name);
    ~CsvReader();

    // The next row into `row`, of at most `most` fields (a row with more is
    // refused as soon as they show); false at the end. CR before LF is
    // dropped; an empty line is a row of one empty field.
    bool Next(std::vector<std::string>& row, std::size_t most);

    // The same, for a row that must have exactly `width` fields.
    bool NextOfWidth(std::vector<std::string>& row, std::size_t width);

    // The first byte of the next row or line, without taking it; -1 at the end.
    int Peek();

    // The next line as it stands, no CSV (quotes and commas are bytes like
    // any), into `line` without its line end (CR before LF dropped); false
    // at the end. A line longer than MostFieldBytes is refused.
    bool NextLine(std::string& line);

    // The line the last row started on, from 1.
    long long Line() const { return line_; }

    // A failure at the last row's line.
    life::FileError Error(const std::string& why) const;
    // A failure of the whole file.
    life::FileError FileFault(const std::string& why) const;

  private:
    int Get();

    std::string name_;
    std::unique_ptr<life::ByteSource> source_;
    std::vector<unsigned char> buffer_;
    std::size_t at_ = 0, size_ = 0;
    long long line_ = 0, nextLine_ = 1;
};

}  // namespace cli
