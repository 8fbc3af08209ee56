#include "RleFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "ByteSources.h"

namespace life {

namespace {

constexpr std::size_t MaxLineLength = 70;
constexpr std::size_t MaxHeaderLength = 4096;
constexpr int EndOfText = -1;
// UTF-8's byte-order mark, which some editors put first.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Counts at or above this are refused outright; smaller ones that still
// reach beyond the field are refused as such.
constexpr std::int64_t TooLargeCount = std::int64_t{1} << 31;

std::string ByteText(int ch) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(ch >> 4) & 15] + digits[ch & 15];
}

// Bytes one at a time, counting lines, refusing what no text file holds.
// LF, CR LF and a lone CR all end a line and all read as '\n'.
class RleText {
  public:
    explicit RleText(ByteSource& source) : source_(source) {}

    int Peek() {
        for (;;) {
            if (pos_ == end_ && !Refill()) return EndOfText;
            const int ch = buffer_[pos_];
            if (ch == '\n' && afterCr_) {
                afterCr_ = false;
                ++pos_;
                continue;
            }
            afterCr_ = false;
            const bool control = ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r';
            if (control || ch == 0x7F) Fail("not an RLE file: it holds the byte " + ByteText(ch));
            return ch == '\r' ? '\n' : ch;
        }
    }
    // Steps over the byte that Peek gave.
    void Advance() {
        const int ch = buffer_[pos_];
        if (ch == '\n' || ch == '\r') ++line_;
        afterCr_ = ch == '\r';
        ++pos_;
    }
    bool AnyRead() const { return anyRead_; }

    // The rest of the current line without its line end (which is consumed);
    // only the first `keep` characters are kept.
    std::string ReadLine(std::size_t keep) {
        std::string text;
        for (int ch = Peek(); ch != EndOfText; ch = Peek()) {
            Advance();
            if (ch == '\n') break;
            if (text.size() < keep) text += static_cast<char>(ch);
        }
        return text;
    }

    std::int64_t Line() const { return line_; }
    [[noreturn]] void Fail(const std::string& why,
                           RleErrorKind kind = RleErrorKind::Malformed) const {
        FailAt(line_, why, kind);
    }
    [[noreturn]] static void FailAt(std::int64_t line, const std::string& why,
                                    RleErrorKind kind = RleErrorKind::Malformed) {
        RleError error(kind, "line " + std::to_string(line) + ": " + why);
        error.textLine = line;
        throw error;
    }

  private:
    bool Refill() {
        pos_ = 0;
        end_ = source_.Read(buffer_.data(), buffer_.size());
        if (end_ != 0) anyRead_ = true;
        return end_ != 0;
    }

    ByteSource& source_;
    std::array<unsigned char, 65536> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    std::int64_t line_ = 1;
    bool anyRead_ = false;
    bool afterCr_ = false;  // an LF right after a CR ends no further line
};

// A line for an error message, with anything unprintable as '?'.
std::string Printable(std::string_view line) {
    std::string out(line.substr(0, 80));
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
            ch = '?';
    return out;
}

bool IsBlank(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n';
}

// A cursor over one line, for the header and "#CXRLE".
struct LineCursor {
    std::string_view rest;

    void SkipBlanks() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
    }
    bool Take(char expected) {
        SkipBlanks();
        if (rest.empty() || std::tolower(static_cast<unsigned char>(rest.front())) != expected)
            return false;
        rest.remove_prefix(1);
        return true;
    }
    bool TakeWord(std::string_view word) {
        SkipBlanks();
        if (rest.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(rest[i])) != word[i]) return false;
        rest.remove_prefix(word.size());
        return true;
    }
    // Decimal digits with an optional minus sign; saturates beyond 2^40.
    // `digits` keeps them as written, for messages.
    std::optional<std::int64_t> Number(bool allowSign) {
        SkipBlanks();
        const std::string_view start = rest;
        bool negative = false;
        if (allowSign && !rest.empty() && rest.front() == '-') {
            negative = true;
            rest.remove_prefix(1);
        }
        if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest.front())))
            return std::nullopt;
        std::int64_t value = 0;
        while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) {
            value =
                std::min<std::int64_t>(value * 10 + (rest.front() - '0'), std::int64_t{1} << 40);
            rest.remove_prefix(1);
        }
        digits = start.substr(0, start.size() - rest.size());
        return negative ? -value : value;
    }
    // The rule after "rule =": up to a blank, or a comma that ends the line or
    // comes before a blank (one inside, ":P60,135", is the rule's); an H set
    // apart by blanks ("B2/S34 H") is the rule's too.
    std::string_view RuleWord() {
        SkipBlanks();
        const std::string_view start = rest;
        std::size_t length = 0;
        const auto ends = [&](std::size_t at) {
            return at >= rest.size() || rest[at] == ' ' || rest[at] == '\t' ||
                   (rest[at] == ',' &&
                    (at + 1 == rest.size() || rest[at + 1] == ' ' || rest[at + 1] == '\t'));
        };
        while (!ends(length)) ++length;
        std::size_t h = length;
        while (h < rest.size() && (rest[h] == ' ' || rest[h] == '\t')) ++h;
        if (h > length && h < rest.size() && (rest[h] == 'H' || rest[h] == 'h') && ends(h + 1) &&
            length > 0 && rest[length - 1] != 'H' && rest[length - 1] != 'h')
            length = h + 1;
        rest.remove_prefix(length);
        return start.substr(0, length);
    }

    // The rest of the line up to a blank or a comma.
    std::string_view Word() {
        SkipBlanks();
        std::size_t length = 0;
        while (length < rest.size() && rest[length] != ' ' && rest[length] != '\t' &&
               rest[length] != ',')
            ++length;
        const std::string_view word = rest.substr(0, length);
        rest.remove_prefix(length);
        return word;
    }

    std::string_view digits = {};
};

struct Header {
    std::int64_t width = 0, height = 0;
    std::optional<std::string> rule;
};

Header ParseHeader(const std::string& line, std::int64_t lineNumber) {
    for (const char ch : line)
        if (static_cast<unsigned char>(ch) >= 0x80)
            RleText::FailAt(lineNumber, "not an RLE file: it holds the byte " +
                                            ByteText(static_cast<unsigned char>(ch)));
    const auto bad = [&] {
        RleText::FailAt(lineNumber, "bad header \"" + Printable(line) +
                                        "\": expected \"x = W, y = H, rule = ...\"");
    };
    LineCursor cursor{line};
    Header header;
    // The size is read but, as by Golly, not held against the runs: they are
    // the pattern, whatever the header says ("x = 500" over three cells, "x = -3").
    if (!cursor.Take('x') || !cursor.Take('=')) bad();
    const auto width = cursor.Number(true);
    if (!width || !cursor.Take(',') || !cursor.Take('y') || !cursor.Take('=')) bad();
    const auto height = cursor.Number(true);
    if (!height) bad();
    cursor.SkipBlanks();
    if (!cursor.rest.empty()) {
        if (!cursor.Take(',') || !cursor.TakeWord("rule") || !cursor.Take('=')) bad();
        // What follows the rule on the line is no part of it, as Golly reads it.
        header.rule = std::string(cursor.RuleWord());
    }
    header.width = *width;
    header.height = *height;
    return header;
}

// "#CXRLE Pos=X,Y Gen=N": the position of the pattern's top-left corner.
std::optional<GollyCell> ParsePosition(const std::string& line, std::int64_t lineNumber) {
    const std::size_t at = line.find("Pos=");
    if (at == std::string::npos) return std::nullopt;
    LineCursor cursor{std::string_view(line).substr(at + 4)};
    const auto x = cursor.Number(true);
    const bool comma = cursor.Take(',');
    const auto y = cursor.Number(true);
    if (!x || !comma || !y || std::max(std::abs(*x), std::abs(*y)) > TooLargeCount)
        RleText::FailAt(lineNumber, "bad position in \"" + Printable(line) + "\"");
    return GollyCell{*x, *y};
}

// What a letter of the runs stands for, read as Golly reads it in a
// two-state rule: "b" and "." dead, "o" and "A" alive, and also a lone
// letter "p".."y", which Golly takes for a live cell unless an "A".."X"
// follows and makes the two a cell of a multi-state rule.
enum class RunLetter { Dead, Alive, Rows, End, Other };

RunLetter LetterOf(int ch) {
    switch (ch) {
        case 'b':
        case '.':
            return RunLetter::Dead;
        case 'o':
        case 'A':
            return RunLetter::Alive;
        case '$':
            return RunLetter::Rows;
        case '!':
            return RunLetter::End;
        default:
            return ch >= 'p' && ch <= 'y' ? RunLetter::Alive : RunLetter::Other;
    }
}

// "#C Tambris rule values: MIN MAX BORN", or nothing when the numbers are
// not three 32-bit integers: a comment someone has edited is only a comment.
std::optional<RuleValues> ParseRuleValues(std::string_view line) {
    line.remove_prefix(std::strlen(RleRuleValuesComment));
    std::int32_t values[3] = {};
    for (std::int32_t& value : values) {
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc() || end == line.data()) return std::nullopt;
        line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty()) return std::nullopt;
    return RuleValues{values[0], values[1], values[2]};
}

bool IsStateLetter(int ch) {
    return ch >= 'A' && ch <= 'X';
}

// The header's rule, a refusal marked with its kind.
RuleTable ReadRule(const std::string& rule, std::int64_t line) {
    try {
        return ParseGollyRule(rule);
    } catch (const FileError& error) {
        const bool hexagonal = rule.find_first_of("hH") != std::string::npos;
        const RleErrorKind kind = rule.find(':') != std::string::npos ? RleErrorKind::BoundedGrid
                                  : hexagonal                         ? RleErrorKind::OtherRule
                                                                      : RleErrorKind::NotHexagonal;
        RleError refusal(kind, "line " + std::to_string(line) + ": " + error.what(), rule);
        refusal.textLine = line;
        throw refusal;
    }
}

// The runs up to "!" or the end of the text: live cells relative to the
// pattern's top-left corner.
std::vector<GollyCell> ReadRuns(RleText& text) {
    std::vector<GollyCell> cells;
    std::int64_t x = 0, y = 0;
    std::int64_t count = 0;
    bool counted = false;
    bool lineStart = true;
    for (;;) {
        const int ch = text.Peek();
        if (ch == EndOfText) return cells;
        if (ch == '#' && lineStart) {
            text.ReadLine(0);
            continue;
        }
        text.Advance();
        if (ch == '\n') {
            lineStart = true;
            continue;
        }
        if (IsBlank(ch)) continue;
        lineStart = false;
        if (ch >= '0' && ch <= '9') {
            count = std::min(count * 10 + (ch - '0'), TooLargeCount);
            counted = true;
            continue;
        }
        const RunLetter letter = LetterOf(ch);
        if (letter == RunLetter::End) return cells;
        if (letter == RunLetter::Other) {
            if (IsStateLetter(ch))
                text.Fail(std::string("the multi-state cell '") + static_cast<char>(ch) +
                              "' cannot be expressed: a Tambris cell is dead or alive",
                          RleErrorKind::MultiState);
            if (ch > 0x20 && ch < 0x7F)
                text.Fail(std::string("unexpected character '") + static_cast<char>(ch) + "'");
            text.Fail("unexpected byte " + ByteText(ch));
        }
        if (ch >= 'p' && ch <= 'y' && IsStateLetter(text.Peek()))
            text.Fail(std::string("the multi-state cell '") + static_cast<char>(ch) +
                          static_cast<char>(text.Peek()) +
                          "' cannot be expressed: a Tambris cell is dead or alive",
                      RleErrorKind::MultiState);

        const std::int64_t n = counted ? count : 1;
        if (n >= TooLargeCount)
            text.Fail("run count of 2^31 or more: far beyond the field", RleErrorKind::TooLarge);
        if (counted && n == 0) text.Fail("run count 0");
        const bool rows = letter == RunLetter::Rows;
        const std::int64_t limit = rows ? GollyFieldHeight : GollyFieldWidth;
        if ((rows ? y : x) + n > limit)
            text.Fail("run count " + std::to_string(n) + " reaches beyond the field: a pattern " +
                          "on it is at most " + std::to_string(GollyFieldWidth) + " x " +
                          std::to_string(GollyFieldHeight) + " cells in Golly's coordinates",
                      RleErrorKind::TooLarge);
        if (rows) {
            y += n;
            x = 0;
        } else {
            if (letter == RunLetter::Alive) {
                if (y >= GollyFieldHeight)
                    text.Fail("the pattern reaches beyond the field: it has " +
                                  std::to_string(GollyFieldHeight) + " rows in Golly's coordinates",
                              RleErrorKind::TooLarge);
                for (std::int64_t i = 0; i < n; ++i) cells.push_back({x + i, y});
            }
            x += n;
        }
        count = 0;
        counted = false;
    }
}

// Floor division for the centring below.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The Golly offset that puts the cells where the options or the file say.
GollyCell Placement(const std::vector<GollyCell>& cells, const std::optional<GollyCell>& position,
                    const RleReadOptions& options) {
    if (position && !options.topLeft) return *position;
    // Moving by (tx, ty) moves every cell's screen column X by tx and its row
    // by u = 2ty - tx; u and tx must have the same parity.
    std::int64_t minX = cells.front().x, maxX = minX;
    std::int64_t minU = 2 * cells.front().y - cells.front().x, maxU = minU;
    for (const GollyCell& cell : cells) {
        minX = std::min(minX, cell.x);
        maxX = std::max(maxX, cell.x);
        minU = std::min(minU, 2 * cell.y - cell.x);
        maxU = std::max(maxU, 2 * cell.y - cell.x);
    }
    std::int64_t u = 0, tx = 0;
    if (options.topLeft) {
        // The top row is R; the least column is C, i.e. the least screen
        // column 2C - 2 or 2C - 1, whichever has the parity of u.
        u = options.topLeft->r - GollyOriginRow - minU;
        const std::int64_t leastColumn = 2 * std::int64_t{options.topLeft->c} - 2;
        tx = leastColumn - minX - GollyOriginColumn;
        if ((tx - u) % 2 != 0) ++tx;
    } else {
        // Interior rows 3..133 centre on 68, screen columns 2..117 on 59.5.
        const std::int64_t middleRow = (3 + CellRows - 2) / 2;
        u = middleRow - GollyOriginRow - FloorDiv(minU + maxU, 2);
        const std::int64_t twiceTarget = 2 + (2 * CellCols - 3) - 2 * GollyOriginColumn;
        tx = FloorDiv(twiceTarget - minX - maxX, 2);
        // The moves that keep every cell on the field, when there are any:
        // rounding and the parity must not push a cell that fits off it.
        const std::int64_t txLow = -GollyOriginColumn - minX;
        const std::int64_t txHigh = 2 * CellCols - 1 - GollyOriginColumn - maxX;
        const std::int64_t uLow = 1 - GollyOriginRow - minU;
        const std::int64_t uHigh = CellRows - GollyOriginRow - maxU;
        if (txLow <= txHigh && uLow <= uHigh) {
            tx = std::clamp(tx, txLow, txHigh);
            u = std::clamp(u, uLow, uHigh);
            if ((tx - u) % 2 != 0) {
                if (tx < txHigh)
                    ++tx;
                else if (tx > txLow)
                    --tx;
                else if (u < uHigh)
                    ++u;
                else if (u > uLow)
                    --u;
                else
                    ++tx;  // one place, of the wrong parity: some cells drop
            }
        } else if ((tx - u) % 2 != 0) {
            ++tx;
        }
    }
    return {tx, (u + tx) / 2};
}

// Appends the tokens of the runs, breaking lines before they grow too long.
class RunWriter {
  public:
    explicit RunWriter(std::string& out) : out_(out) {}
    void Token(std::int64_t count, char what) {
        std::string token = count > 1 ? std::to_string(count) : std::string();
        token += what;
        if (lineLength_ + token.size() > MaxLineLength) {
            out_ += '\n';
            lineLength_ = 0;
        }
        out_ += token;
        lineLength_ += token.size();
    }
    void End() { out_ += '\n'; }

  private:
    std::string& out_;
    std::size_t lineLength_ = 0;
};

// The writer for any rule; `comment` lines follow the first.
std::string FormatRleText(const TCellField& field, const RuleTable& rule,
                          const std::string& comment) {
    std::vector<GollyCell> cells;
    for (int c = 1; c <= CellCols; ++c)
        for (int r = 1; r <= CellRows; ++r)
            if (field(c, r) != 0) cells.push_back(ToGolly(c, r));

    std::string out = RleOriginComment;
    out += '\n';
    out += comment;
    if (cells.empty()) {
        out += "x = 0, y = 0, rule = " + FormatGollyRule(rule) + "\n!\n";
        return out;
    }
    std::int64_t minX = cells.front().x, maxX = minX, minY = cells.front().y, maxY = minY;
    for (const GollyCell& cell : cells) {
        minX = std::min(minX, cell.x);
        maxX = std::max(maxX, cell.x);
        minY = std::min(minY, cell.y);
        maxY = std::max(maxY, cell.y);
    }
    const std::int64_t width = maxX - minX + 1, height = maxY - minY + 1;
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(width * height));
    for (const GollyCell& cell : cells)
        grid[static_cast<std::size_t>((cell.y - minY) * width + (cell.x - minX))] = 1;

    out += "#CXRLE Pos=" + std::to_string(minX) + "," + std::to_string(minY) + "\n";
    out += "x = " + std::to_string(width) + ", y = " + std::to_string(height) +
           ", rule = " + FormatGollyRule(rule) + "\n";
    RunWriter runs(out);
    std::int64_t rowsToEnd = 0;  // row ends not yet written
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = &grid[static_cast<std::size_t>(y * width)];
        std::int64_t last = width;
        while (last > 0 && row[last - 1] == 0) --last;  // no dead run at a row's end
        if (last > 0 && rowsToEnd > 0) {
            runs.Token(rowsToEnd, '$');
            rowsToEnd = 0;
        }
        for (std::int64_t x = 0; x < last;) {
            std::int64_t run = 1;
            while (x + run < last && row[x + run] == row[x]) ++run;
            runs.Token(run, row[x] ? 'o' : 'b');
            x += run;
        }
        ++rowsToEnd;
    }
    runs.Token(1, '!');
    runs.End();
    return out;
}

}  // namespace

std::string FormatRle(const TCellField& field, const RuleValues& rule) {
    const RuleTable table = MakeRuleTable(rule);
    std::string comment;
    if (RuleValuesOf(table) != rule)
        comment = std::string(RleRuleValuesComment) + std::to_string(rule.continueLifeMin) + " " +
                  std::to_string(rule.continueLifeMax) + " " + std::to_string(rule.bornCount) +
                  "\n";
    return FormatRleText(field, table, comment);
}

std::string FormatRle(const TCellField& field, const RuleTable& rule) {
    return FormatRleText(field, rule, "");
}

RlePattern ReadRle(ByteSource& source, const RleReadOptions& options) {
    RleText text(source);
    if (text.Peek() == static_cast<unsigned char>(ByteOrderMark[0])) {
        for (const char mark : ByteOrderMark) {
            if (text.Peek() != static_cast<unsigned char>(mark))
                text.Fail("not an RLE file: it holds the byte " + ByteText(text.Peek()));
            text.Advance();
        }
    }
    std::optional<GollyCell> position;
    std::optional<RuleValues> recorded;
    std::string headerLine;
    std::int64_t headerLineNumber = 1;
    for (;;) {
        const int ch = text.Peek();
        if (ch == EndOfText)
            text.Fail(text.AnyRead() ? "no header \"x = W, y = H, rule = ...\": the file is "
                                       "truncated or not an RLE file"
                                     : "the file is empty");
        if (IsBlank(ch)) {
            text.Advance();
            continue;
        }
        headerLineNumber = text.Line();
        if (ch == '#') {
            const std::string line = text.ReadLine(MaxHeaderLength);
            if (line.rfind("#CXRLE", 0) == 0) position = ParsePosition(line, headerLineNumber);
            if (line.rfind(RleRuleValuesComment, 0) == 0) recorded = ParseRuleValues(line);
            continue;
        }
        headerLine = text.ReadLine(MaxHeaderLength);
        break;
    }
    const Header header = ParseHeader(headerLine, headerLineNumber);

    RlePattern pattern;
    if (options.ruleValues) {
        pattern.rule = MakeRuleTable(*options.ruleValues);
        pattern.values = options.ruleValues;
    } else if (options.rule) {
        pattern.rule = *options.rule;
        pattern.values = RuleValuesOf(pattern.rule);
    } else if (!header.rule && options.ruleIfNone) {
        pattern.rule = *options.ruleIfNone;
        pattern.values = RuleValuesOf(pattern.rule);
        pattern.namesNoRule = true;
    } else if (!header.rule) {
        throw MissingRuleError(
            "the pattern names no rule, so it is Golly's default B3/S23 on square cells");
    } else {
        pattern.rule = ReadRule(*header.rule, headerLineNumber);
        // The values written beside the rule, unless the rule has been changed since.
        pattern.values = recorded && MakeRuleTable(*recorded) == pattern.rule
                             ? recorded
                             : RuleValuesOf(pattern.rule);
    }

    const std::vector<GollyCell> cells = ReadRuns(text);
    if (cells.empty()) return pattern;
    const GollyCell offset = Placement(cells, position, options);
    for (const GollyCell& cell : cells) {
        const auto at = FromGolly(cell.x + offset.x, cell.y + offset.y);
        if (at)
            pattern.field(at->c, at->r) = 1;
        else
            pattern.droppedCells = true;
    }
    return pattern;
}

bool LooksLikeRle(std::string_view start) {
    if (start.starts_with(ByteOrderMark)) start.remove_prefix(ByteOrderMark.size());
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!start.empty() && blank(start.front())) start.remove_prefix(1);
    if (start.empty()) return false;
    if (start.front() == '#') return true;
    if (start.front() != 'x' && start.front() != 'X') return false;
    start.remove_prefix(1);
    while (!start.empty() && (start.front() == ' ' || start.front() == '\t'))
        start.remove_prefix(1);
    return !start.empty() && start.front() == '=';
}

RlePattern ParseRle(std::string_view text, const RleReadOptions& options) {
    MemorySource source(text);
    return ReadRle(source, options);
}

RlePattern LoadRle(const std::filesystem::path& path, const RleReadOptions& options) {
    FileSource source(path);
    return ReadRle(source, options);
}

}  // namespace life
