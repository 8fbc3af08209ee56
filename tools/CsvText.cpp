/*
 * Writes single CSV fields and reads a named input back as rows or as raw lines through a 64 KiB
 * buffer that Get refills. Next, NextLine and Peek share the buffer, its position and the line
 * counters, so they may be mixed on one reader. Peek and Next step back one byte with --at_, which
 * holds because the byte just taken always lies in the current buffer, even right after a refill.
 */
#include "CsvText.h"

#include "PatternIo.h"

namespace cli {

std::string CsvField(std::string_view text) {
    // Plain text passes unchanged; the field a"b comes out as "a""b".
    if (text.find_first_of(",\"\r\n#") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + '"';
}

CsvReader::CsvReader(const std::string& name)
    : name_(InputName(name)), source_(OpenInput(name)), buffer_(65536) {}

CsvReader::~CsvReader() = default;

// The next byte, or -1 at the end.
int CsvReader::Get() {
    if (at_ == size_) {
        // A read that returns no bytes ends the input.
        size_ = NamingFile(name_, [&] { return source_->Read(buffer_.data(), buffer_.size()); });
        at_ = 0;
        if (size_ == 0) return -1;
    }
    return buffer_[at_++];
}

life::FileError CsvReader::Error(const std::string& why) const {
    life::FileError error(why);
    error.file = name_;
    error.line = line_;
    return error;
}

life::FileError CsvReader::FileFault(const std::string& why) const {
    life::FileError error(why);
    error.file = name_;
    return error;
}

bool CsvReader::Next(std::vector<std::string>& row, std::size_t most) {
    int c = Get();
    if (c < 0) return false;
    // line_ keeps where this row starts, while nextLine_ runs ahead over line ends inside quoted
    // fields, so the next row's number stays right.
    line_ = nextLine_;
    row.assign(1, std::string());
    const auto tooMany = [&] { return Error("more than " + std::to_string(most) + " fields"); };
    bool quoted = false;
    for (; c >= 0; c = Get()) {
        std::string& field = row.back();
        if (c == '\n') ++nextLine_;
        if (quoted) {
            if (c != '"') {
                field += static_cast<char>(c);
            } else {
                const int after = Get();
                if (after == '"') {
                    field += '"';
                } else {
                    quoted = false;
                    if (after < 0) break;
                    // The byte after a closing quote goes through the unquoted branches, so "a"b
                    // reads as ab and "a", ends the field at the comma.
                    --at_;  // read again as it stands
                }
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Checked before the field is added: a row of exactly `most` fields passes, and the
            // comma that would start one more throws.
            if (row.size() == most) throw tooMany();
            row.emplace_back();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            field += static_cast<char>(c);
        }
        if (row.back().size() > MostFieldBytes)
            throw Error("a field of more than " + std::to_string(MostFieldBytes) + " bytes");
    }
    // The input ended inside quotes.
    if (quoted) throw Error("a quoted field that never ends");
    return true;
}

int CsvReader::Peek() {
    const int c = Get();
    if (c >= 0) --at_;  // still in the buffer
    return c;
}

bool CsvReader::NextLine(std::string& line) {
    int c = Get();
    if (c < 0) return false;
    line_ = nextLine_;
    line.clear();
    for (; c >= 0 && c != '\n'; c = Get()) {
        line += static_cast<char>(c);
        if (line.size() > MostFieldBytes)
            throw Error("a line of more than " + std::to_string(MostFieldBytes) + " bytes");
    }
    if (c == '\n') ++nextLine_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool CsvReader::NextOfWidth(std::vector<std::string>& row, std::size_t width) {
    if (!Next(row, width)) return false;
    if (row.size() != width)
        throw Error(std::to_string(row.size()) + " fields, not " + std::to_string(width));
    return true;
}

}  // namespace cli
