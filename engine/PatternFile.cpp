#include "PatternFile.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "ByteSources.h"
#include "FileIo.h"
#include "Rules.h"

namespace life {

namespace {

constexpr std::size_t MaxTokenLength = 32;
constexpr int EndOfText = -1;

// Characters from a buffered source; blanks and the rests of lines are
// skipped a block at a time.
class TextReader {
  public:
    explicit TextReader(ByteSource& source) : source_(source) {}

    int Peek() {
        if (pos_ == end_ && !Refill()) return EndOfText;
        return buffer_[pos_];
    }
    void Advance() {
        if (buffer_[pos_++] == '\n') ++line_;
    }
    bool AtEnd() { return Peek() == EndOfText; }
    // The line the next character is on, counted from 1.
    long long Line() const { return line_; }
    // Whether any number (or what should have been one) was met.
    bool SawToken() const { return sawToken_; }

    // A UTF-8 byte-order mark at the very start is no part of the text.
    void SkipByteOrderMark() {
        static constexpr unsigned char Mark[] = {0xEF, 0xBB, 0xBF};
        while (end_ < sizeof Mark) {
            const std::size_t count = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
            if (count == 0) break;
            end_ += count;
        }
        if (end_ >= sizeof Mark && std::memcmp(buffer_.data(), Mark, sizeof Mark) == 0)
            pos_ = sizeof Mark;
    }

    // Skips to just after the next LF, or to the end.
    void SkipLine() {
        while (pos_ != end_ || Refill()) {
            const unsigned char* from = buffer_.data() + pos_;
            const void* lf = std::memchr(from, '\n', end_ - pos_);
            if (lf) {
                pos_ += static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - from) + 1;
                ++line_;
                return;
            }
            pos_ = end_;
        }
    }

    // Skips every character with code 32 or less, counting the line ends:
    // whole blocks at a time while they hold nothing else.
    void SkipBlanks() {
        while (pos_ != end_ || Refill()) {
            const unsigned char* p = buffer_.data() + pos_;
            const unsigned char* const end = buffer_.data() + end_;
            constexpr int Block = 64;
            while (end - p >= Block) {
                // Byte-wide tallies, so that the loop runs a vector at a time.
                unsigned char above = 0, ends = 0;
                for (int i = 0; i < Block; ++i) {
                    above |= static_cast<unsigned char>(p[i] > ' ');
                    ends = static_cast<unsigned char>(ends + (p[i] == '\n'));
                }
                if (above) break;
                line_ += ends;
                p += Block;
            }
            for (; p != end && *p <= ' '; ++p)
                if (*p == '\n') ++line_;
            pos_ = static_cast<std::size_t>(p - buffer_.data());
            if (p != end) return;
        }
    }

    std::int32_t ReadInteger() {
        SkipBlanks();
        int ch = Peek();
        if (ch == EndOfText) return 0;
        sawToken_ = true;
        // The character that ends the number stays unread: a line end there
        // belongs to the number's own line.
        std::array<char, MaxTokenLength> token;
        std::size_t length = 0;
        while (ch != EndOfText && ch > ' ' && length < MaxTokenLength) {
            token[length++] = static_cast<char>(ch);
            Advance();
            ch = Peek();
        }
        const auto value = ParseInteger(std::string_view(token.data(), length));
        if (!value) throw FileError(InvalidNumericInputText);
        return *value;
    }

    // An optional sign, then decimal digits or hexadecimal digits after
    // "$", "x" or "0x"; nothing else, and nothing outside 32 bits.
    static std::optional<std::int32_t> ParseInteger(std::string_view s) {
        bool negative = false;
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
            negative = s[0] == '-';
            s.remove_prefix(1);
        }
        int base = 10;
        if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
            base = 16;
            s.remove_prefix(1);
        } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
        std::uint64_t magnitude = 0;
        const auto [rest, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
        if (error != std::errc() || rest != s.data() + s.size()) return std::nullopt;
        const std::uint64_t limit =
            std::uint64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
        if (magnitude > limit) return std::nullopt;
        const std::int64_t value =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        return static_cast<std::int32_t>(value);
    }

  private:
    bool Refill() {
        pos_ = 0;
        end_ = source_.Read(buffer_.data(), buffer_.size());
        return end_ != 0;
    }

    ByteSource& source_;
    std::array<unsigned char, 65536> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    long long line_ = 1;
    bool sawToken_ = false;
};

void AppendLine(std::string& out, std::initializer_list<std::int32_t> numbers) {
    bool first = true;
    for (const std::int32_t n : numbers) {
        if (!first) out += ' ';
        first = false;
        out += std::to_string(n);
    }
    out += "\r\n";
}

}  // namespace

Pattern ReadPattern(ByteSource& source) {
    TextReader reader(source);
    Pattern pattern;
    try {
        reader.SkipByteOrderMark();
        pattern.continueLifeMin = reader.ReadInteger();
        pattern.continueLifeMax = reader.ReadInteger();
        pattern.bornCount = reader.ReadInteger();
        pattern.noRuleLine = !reader.SawToken();
        reader.SkipLine();
        while (!reader.AtEnd()) {
            const std::int32_t c = reader.ReadInteger();
            const std::int32_t r = reader.ReadInteger();
            reader.SkipLine();
            if (c < 1 && r < 1) continue;  // "0 0", a blank line, the end of the file
            if (c < 1 || r < 1 || c > CellCols || r > CellRows)
                pattern.droppedCells = true;
            else
                pattern.field(c, r) = 1;
        }
    } catch (FileError& error) {
        // Only once reading has got anywhere: a refused stream is no line's fault.
        if (error.line == 0 && (reader.SawToken() || reader.Line() > 1)) error.line = reader.Line();
        throw;
    }
    return pattern;
}

Pattern ParsePattern(std::string_view text) {
    MemorySource source(text);
    return ReadPattern(source);
}

std::string FormatPattern(const TCellField& field) {
    std::string out;
    AppendLine(out, {ContinueLifeMin, ContinueLifeMax, BornCount});
    for (int c = 1; c <= CellCols; ++c)
        for (int r = 1; r <= CellRows; ++r)
            if (field(c, r) != 0) AppendLine(out, {c, r});
    return out;
}

void SaveField(const TCellField& field, const std::filesystem::path& path) {
    ReplaceFileContents(path, FormatPattern(field));
}

LoadReport LoadField(TCellField& field, const std::filesystem::path& path) {
    Pattern pattern;
    {
        FileSource source(path);  // closed before anything is reported
        pattern = ReadPattern(source);
    }
    ContinueLifeMin = pattern.continueLifeMin;
    ContinueLifeMax = pattern.continueLifeMax;
    BornCount = pattern.bornCount;
    field = pattern.field;
    return {pattern.droppedCells, pattern.noRuleLine};
}

}  // namespace life
