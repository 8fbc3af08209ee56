/*
 * Turns a finished soup census into one of three texts and reads such tables back to merge the
 * shards of one census. CensusCsv writes the `#` header lines and then one row for each object.
 * CensusJson writes the same data as JSON, and CensusPlain writes key lines followed by aligned
 * columns. TableReading parses one file in either the `#` layout or the older layout, where every
 * row repeats the census, and then checks that its totals fit its rows. CensusMerge::Add runs each
 * file through TableReading, refuses tables of another census, repeated shards or sums past 2^64,
 * and only then adds the table, so Result can report the shards that were seen.
 */
#include "CensusTable.h"

#include <algorithm>
#include <sstream>

#include "CsvText.h"
#include "FieldSource.h"
#include "NameEscapes.h"
#include "PatternIo.h"

namespace cli {
namespace {

// The table: `#` lines with what the whole census shares, its totals and
// records, then one CSV header line and a row for each object. No row starts
// with '#' and a '#' in a row (a file name's) is always quoted, which pandas'
// comment='#' takes as data; the `#` lines hold no comma and no quote at a
// field's start (texts are JSON strings, commas as \u002c), so a reader that
// skips them by count (skiprows, csvkit's --skip-lines) parses nothing there.
// All of them always, so that count is fixed.
const char* const TableMark = "# tambris census";
// ReadMarked compares the rejoined header row with this text exactly, so any change here must keep
// ObjectColumns and the writer's row layout in step.
const char* const ObjectsHeader =
    "code,kind,period,cells_least,cells_greatest,count,first_soup,first_soups";
constexpr std::size_t ObjectColumns = 8;
// Stands for an absent first soup number, seed or record. On reading, "none" as the first soup
// means a census of files, which ReadFirst refuses.
const char* const NoneText = "none";

// The table before the `#` lines: every row repeats the census; the totals
// and records are rows without a code.
const char* const CsvHeader =
    "code,kind,period,cells_least,cells_greatest,count,first_soup,rules,max_generations,"
    "first,soups,shards";
// ReadOld accepts this header exactly or with CsvMoreColumns appended, giving rows of 12 or 15
// fields.
constexpr std::size_t CsvColumns = 12;
// Tables since the groups were split say so, and keep more soups and the seed.
const char* const CsvMoreColumns = ",first_soups,reading,seed";
// When present, these columns sit at indices 12, 13 and 14, which ReadOld and ReadShared index
// directly.
constexpr std::size_t CsvMoreColumnCount = 3;

// The totals, as rows of the old table with no code, and their lines.
const char* const SoupsRow = "soups";
// In old tables these names fill the kind column of a row whose code is empty. In the `#` layout
// they are the keys of the total lines.
const char* const NoRepeatRow = "no repeat";
const char* const ObjectsRow = "objects";
const char* const AtBorderRow = "at the border";
// Records: the value in the count column, the soup in first_soup.
const char* const TransientRow = "longest transient";
const char* const PeriodRow = "longest period";
// The soups total's line, apart from the census's soups.
const char* const SoupsCountedLine = "soups counted";

// SameCensus and CensusMerge::Add compare censuses through this text, not through the rule fields.
std::string RulesOf(const Census& c) {
    return RuleName(c.rule, c.rules);
}

// A numbered census (first set) names a soup by its number. A census of files names soup n by
// files[n - 1], because soups count from 1, so soup 3 is files[2]. The at call throws
// std::out_of_range for soup 0 or a soup past the list.
std::string SoupName(const Census& census, std::uint64_t soup) {
    return census.first ? std::to_string(soup) : census.files.at(soup - 1);
}

// a + b, or none past 2^64.
std::optional<std::uint64_t> CheckedSum(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    // __builtin_add_overflow returns true when the sum wraps, so 2^64 - 1 + 1 gives nullopt
    // instead of 0.
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

std::string JsonSoup(const Census& c, std::uint64_t soup) {
    // Numbered soups become JSON numbers, and file names become JSON strings.
    return c.first ? std::to_string(soup) : JsonString(SoupName(c, soup));
}

// A text in a `#` line: a JSON string without commas.
std::string HeaderText(std::string_view text) {
    std::string out;
    for (const char ch : JsonString(text))
        out += ch == ',' ? std::string("\\u002c") : std::string(1, ch);
    return out;
}

// The first soups of an entry, by name, parted by spaces.
std::string SoupsText(const Census& census, const life::CensusEntry& e) {
    // ReadFirstSoups splits this text on single spaces and reads only numbers back.
    std::string text;
    for (const std::uint64_t soup : e.firstSoups) {
        if (!text.empty()) text += ' ';
        text += SoupName(census, soup);
    }
    return text;
}

}  // namespace

// The `#` lines must come in exactly the order in which ReadMarked calls next(), because the
// reader demands each key at its own position.
std::string CensusCsv(const Census& c) {
    std::string csv = std::string(TableMark) + "\n";
    const auto line = [&](const char* key, const std::string& value) {
        csv += std::string("# ") + key + ": " + value + "\n";
    };
    line("rules", RulesOf(c));
    line("rule", life::FormatGollyRule(c.rule));
    line("max_generations", std::to_string(c.maxGenerations));
    // "none" tells ReadFirst that this is a census of files.
    line("first", c.first ? std::to_string(*c.first) : NoneText);
    line("soups", std::to_string(c.soups));
    line("shards", c.shards.Text());
    line("reading", life::CensusReadingName(c.reading));
    // Quoting the seed as JSON lets the reader tell a real seed, even one spelled none, from the
    // bare word none.
    line("seed", c.seed ? HeaderText(*c.seed) : NoneText);
    line(SoupsCountedLine, std::to_string(c.table.soups));
    line(NoRepeatRow, std::to_string(c.table.noRepeat));
    line(ObjectsRow, std::to_string(c.table.ObjectCount()));
    line(AtBorderRow, std::to_string(c.table.atBorder));
    // A record becomes "VALUE (soup S)", for example "312 (soup 17)". ReadMarked finds " (soup "
    // and drops the closing parenthesis to get back 312 and "17". A record without a soup is
    // written as none.
    const auto record = [&](const char* name, const life::CensusRecord& r) {
        line(name,
             r.soup ? std::to_string(r.value) + " (soup " +
                          (c.first ? std::to_string(r.soup) : HeaderText(SoupName(c, r.soup))) + ")"
                    : NoneText);
    };
    record(TransientRow, c.table.longestTransient);
    record(PeriodRow, c.table.longestPeriod);
    csv += std::string(ObjectsHeader) + "\n";
    for (const life::CensusEntry* e : c.table.Sorted()) {
        const life::CensusObject& o = e->object;
        // The kind column follows from the period alone, and ReadObject checks it against
        // ObjectKindName again. CsvField applies to the two soup columns, which may hold file
        // names or spaces.
        csv += o.code + "," + life::ObjectKindName(o.period) + "," + std::to_string(o.period) +
               "," + std::to_string(o.leastCells) + "," + std::to_string(o.greatestCells) + "," +
               std::to_string(e->count) + "," + CsvField(SoupName(c, e->firstSoup)) + "," +
               CsvField(SoupsText(c, *e)) + "\n";
    }
    return csv;
}

// Keys are written in a fixed order, with first and seed as null when they are absent.
std::string CensusJson(const Census& c) {
    std::ostringstream json;
    json << "{\n  \"rules\": " << JsonString(RulesOf(c))
         << ",\n  \"rule\": " << JsonString(life::FormatGollyRule(c.rule))
         << ",\n  \"max_generations\": " << c.maxGenerations
         << ",\n  \"first\": " << (c.first ? std::to_string(*c.first) : "null")
         << ",\n  \"soups\": " << c.soups << ",\n  \"shards\": " << JsonString(c.shards.Text())
         << ",\n  \"reading\": " << JsonString(life::CensusReadingName(c.reading))
         << ",\n  \"seed\": " << (c.seed ? JsonString(*c.seed) : "null")
         << ",\n  \"totals\": {\"soups\": " << c.table.soups
         << ", \"no_repeat\": " << c.table.noRepeat << ", \"objects\": " << c.table.ObjectCount()
         << ", \"at_border\": " << c.table.atBorder << "}";
    const auto record = [&](const char* name, const life::CensusRecord& r) {
        json << ",\n  \"" << name << "\": ";
        // A record's soup of 0 means the record is absent; ReadRecord never stores 0 because
        // InTable needs a soup of at least first.
        if (!r.soup)
            json << "null";
        else
            json << "{\"generations\": " << r.value << ", \"soup\": " << JsonSoup(c, r.soup) << "}";
    };
    record("longest_transient", c.table.longestTransient);
    record("longest_period", c.table.longestPeriod);
    json << ",\n  \"objects\": [";
    // The first object follows only a newline and each later one follows ",\n", so no trailing
    // comma is left before the closing bracket.
    const char* separator = "\n";
    for (const life::CensusEntry* e : c.table.Sorted()) {
        const life::CensusObject& o = e->object;
        json << separator << "    {\"code\": " << JsonString(o.code)
             << ", \"kind\": " << JsonString(life::ObjectKindName(o.period))
             << ", \"period\": " << o.period << ", \"cells_least\": " << o.leastCells
             << ", \"cells_greatest\": " << o.greatestCells << ", \"count\": " << e->count
             << ", \"first_soup\": " << JsonSoup(c, e->firstSoup) << ", \"first_soups\": [";
        for (std::size_t i = 0; i < e->firstSoups.size(); ++i)
            json << (i ? ", " : "") << JsonSoup(c, e->firstSoups[i]);
        json << "]}";
        separator = ",\n";
    }
    // An empty object list closes as [] on the same line; otherwise the bracket goes on its own
    // indented line.
    json << (c.table.objects.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return json.str();
}

std::string CensusPlain(const Census& c) {
    std::ostringstream out;
    out << "rules: " << RulesOf(c) << "\nrule: " << life::FormatGollyRule(c.rule)
        << "\nmax_generations: " << c.maxGenerations << "\nsoups: " << c.table.soups
        << "\nno repeat: " << c.table.noRepeat << "\nobjects: " << c.table.ObjectCount()
        << "\nat the border: " << c.table.atBorder
        << "\nreading: " << life::CensusReadingName(c.reading) << "\n";
    // OneLine is applied to the seed and to soup names here, because they go into single lines of
    // text.
    if (c.seed) out << "seed: " << OneLine(*c.seed) << "\n";
    // Only the transient record is tested. For tables read by TableReading, CheckTotals requires
    // both records or neither, so the period record is present whenever this one is.
    if (c.table.longestTransient.soup)
        out << "longest transient: " << c.table.longestTransient.value << " (soup "
            << OneLine(SoupName(c, c.table.longestTransient.soup))
            << ")\nlongest period: " << c.table.longestPeriod.value << " (soup "
            << OneLine(SoupName(c, c.table.longestPeriod.soup)) << ")\n";
    std::vector<std::vector<std::string>> rows = {{"code", "kind", "period", "cells_least",
                                                   "cells_greatest", "count", "first_soup",
                                                   "first_soups"}};
    for (const life::CensusEntry* e : c.table.Sorted()) {
        const life::CensusObject& o = e->object;
        rows.push_back({o.code, life::ObjectKindName(o.period), std::to_string(o.period),
                        std::to_string(o.leastCells), std::to_string(o.greatestCells),
                        std::to_string(e->count), OneLine(SoupName(c, e->firstSoup)),
                        OneLine(SoupsText(c, *e))});
    }
    // With no objects, not even the column names are printed.
    if (rows.size() == 1) return out.str();
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
    out << "\n";
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Words to the left, numbers to the right.
            const std::string pad(width[i] - row[i].size(), ' ');
            // Columns 0 and 1 (code, kind) and 6 and 7 (soups) are padded on the right; columns 2
            // to 5 are padded on the left. With a count width of 5, the value 12 becomes "   12".
            // Columns are joined by two spaces.
            line += (i ? "  " : "") + (i < 2 || i >= 6 ? row[i] + pad : pad + row[i]);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
    return out.str();
}

namespace {

// The rules column: "MIN MAX BORN", or a rule in Golly's notation.
bool ReadRules(const std::string& text, Census& census) {
    std::istringstream rules(text);
    std::string extra;
    // Three integers with nothing after them, such as "2 3 3", are read as MIN MAX BORN. A
    // trailing token sends the text to the Golly parser instead.
    if (rules >> census.rules.continueLifeMin >> census.rules.continueLifeMax >>
            census.rules.bornCount &&
        !(rules >> extra)) {
        census.rule = life::MakeRuleTable(census.rules);
        return true;
    }
    try {
        // ParseGollyRule signals bad text with FileError, which becomes a false result here.
        census.rule = life::ParseGollyRule(text);
    } catch (const life::FileError&) {
        return false;
    }
    // This overwrites any fields the failed three-number read had already set. A rule with no MIN
    // MAX BORN form leaves default RuleValues.
    census.rules = life::RuleValuesOf(census.rule).value_or(life::RuleValues{});
    return true;
}

bool SameCensus(const Census& a, const Census& b) {
    // These are exactly the fields that every old row repeats, so ReadShared can demand that each
    // row matches the first.
    return RulesOf(a) == RulesOf(b) && a.maxGenerations == b.maxGenerations && a.first == b.first &&
           a.soups == b.soups && a.shards == b.shards && a.reading == b.reading && a.seed == b.seed;
}

// One shard's table as it is read: what each row says, and the line of each.
class TableReading {
  public:
    explicit TableReading(const std::string& path) : csv_(path) {}

    void ReadAll() {
        // Tables in the `#` layout start with TableMark, and older ones start with their header
        // "code,...".
        if (csv_.Peek() == '#')
            ReadMarked();
        else
            ReadOld();
        // Totals can only be checked once every row has been read.
        CheckTotals();
    }

    Census table;
    // Keys are the codes and the four total names. Codes start with xs or xp, so they never
    // collide with a total name.
    std::map<std::string, long long> lines;  // of each code and total

  private:
    // CsvReader has split and unquoted the fields, so they are rejoined with commas to compare the
    // row with a header text.
    static std::string Joined(const std::vector<std::string>& row) {
        std::string text;
        for (const std::string& field : row) text += (text.empty() ? "" : ",") + field;
        return text;
    }

    // The bound is the numeric_limits maximum of T and the lower bound is 0, so Field<int> refuses
    // 3000000000 and any negative number.
    template <class T>
    T Field(const std::string& text, const std::string& why) const {
        const auto value =
            WholeNumber(text, 0, static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
        if (!value) throw csv_.Error(why + " '" + text + "'");
        return static_cast<T>(*value);
    }

    bool InTable(std::uint64_t soup) const {
        // A soup belongs to this table when its offset from first lies below soups and that offset
        // modulo the shard count is one of this table's parts. With first 1, 4 shards and parts
        // {2}, soup 7 (offset 6) is in and soup 8 (offset 7) is not. Comparing the offset avoids
        // computing first + soups, which could wrap. This needs first to be set, which ReadMarked
        // and ReadShared do before any soup is checked.
        return soup >= *table.first && soup - *table.first < table.soups &&
               table.shards.parts.count((soup - *table.first) % table.shards.count);
    }

    // The table of today: its `#` lines, each where the writer puts it, then
    // the column names and the objects.
    void ReadMarked() {
        marked_ = true;
        std::string line;
        csv_.NextLine(line);
        if (line != TableMark) throw csv_.FileFault("not a census table (another header)");
        // Each call consumes one line and demands the given key at its start, so a missing, extra
        // or reordered line fails at that line.
        const auto next = [&](const char* key) {
            const std::string start = std::string("# ") + key + ": ";
            if (!csv_.NextLine(line))
                throw csv_.FileFault("a census table that ends in its '#' lines");
            if (!line.starts_with(start))
                throw csv_.Error("not the line '" + start + "...' of a census table");
            return line.substr(start.size());
        };
        ReadRulesText(next("rules"), table);
        const std::string rule = next("rule");
        std::optional<life::RuleTable> parsed;
        try {
            parsed = life::ParseGollyRule(rule);
        } catch (const life::FileError&) {
            throw csv_.Error("bad rule '" + rule + "'");
        }
        // The rule line must describe the same table as the rules line, so the two cannot
        // disagree.
        if (*parsed != table.rule)
            throw csv_.Error("the rule " + rule + " is not the rules " + RulesOf(table));
        table.maxGenerations = Field<std::uint64_t>(next("max_generations"), "bad max_generations");
        table.first = ReadFirst(next("first"), NoneText);
        table.soups = Field<std::uint64_t>(next("soups"), "bad number of soups");
        table.shards = ReadShards(next("shards"));
        table.reading = ReadReading(next("reading"));
        // The reading is kept both on the census and on its inner table.
        table.table.reading = table.reading;
        if (const std::string seed = next("seed"); seed != NoneText) {
            table.seed = JsonStringText(seed);
            // An empty seed or a text that is not a JSON string is refused.
            if (!table.seed || table.seed->empty()) throw csv_.Error("bad seed '" + seed + "'");
        }
        // The totals follow in the fixed order soups, no repeat, objects, at border. The soups
        // total is read from its "soups counted" line.
        for (const char* total : {SoupsRow, NoRepeatRow, ObjectsRow, AtBorderRow})
            ReadTotal(total, Field<std::uint64_t>(
                                 next(total == SoupsRow ? SoupsCountedLine : total), "bad count"));
        for (const char* record : {TransientRow, PeriodRow}) {
            const std::string text = next(record);
            if (text == NoneText) continue;
            const std::size_t open = text.find(" (soup ");
            if (open == std::string::npos || !text.ends_with(")"))
                throw csv_.Error("bad " + std::string(record) + " '" + text + "'");
            // The offsets 7 and 8 are the length of " (soup " and that length plus the closing
            // parenthesis.
            ReadRecord(record,
                       Field<std::uint64_t>(text.substr(0, open), "bad " + std::string(record)),
                       text.substr(open + 7, text.size() - open - 8));
        }
        std::vector<std::string> row;
        bool header = false;
        // CsvReader throws FileError when a row is wider than ObjectColumns. That case is caught
        // here so that it gets the same message as a wrong header.
        try {
            header = csv_.Next(row, ObjectColumns) && Joined(row) == ObjectsHeader;
        } catch (const life::FileError&) {
            // wider than the column names
        }
        if (!header) throw csv_.Error("not the column names of a census table");
        while (csv_.NextOfWidth(row, ObjectColumns))
            ReadObject(row, Field<std::uint64_t>(row[5], "bad count"), row[7]);
    }

    // The tables before the `#` lines, with the census on every row.
    void ReadOld() {
        std::vector<std::string> row;
        bool header = false;
        try {
            header = csv_.Next(row, CsvColumns + CsvMoreColumnCount) &&
                     (Joined(row) == CsvHeader ||
                      Joined(row) == std::string(CsvHeader) + CsvMoreColumns);
        } catch (const life::FileError&) {
            // wider than a header: no table of ours
        }
        if (!header) throw csv_.FileFault("not a census table (another header)");
        // A table of the old kind, without the last columns, holds the groups reading.
        more_ = row.size() > CsvColumns;
        const std::size_t width = CsvColumns + (more_ ? CsvMoreColumnCount : 0);
        while (csv_.NextOfWidth(row, width)) {
            // ReadShared runs first on every row, so first and shards are set before InTable is
            // used on the row's soups.
            ReadShared(row);
            const std::uint64_t count = Field<std::uint64_t>(row[5], "bad count");
            if (!row[0].empty())
                ReadObject(row, count, more_ ? row[12] : row[6]);
            else if (row[1] == TransientRow || row[1] == PeriodRow)
                ReadRecord(row[1], count, row[6]);
            else
                ReadTotal(row[1], count);
        }
    }

    void ReadRulesText(const std::string& text, Census& census) const {
        if (!ReadRules(text, census)) throw csv_.Error("bad rules '" + text + "'");
    }

    // The number of soup 1; `files` what a census of files has instead.
    std::uint64_t ReadFirst(const std::string& text, const std::string& files) const {
        if (text == files) throw csv_.Error("a census of files, whose soups have no numbers");
        const auto first = WholeNumber(text, 1, UINT64_MAX);
        if (!first) throw csv_.Error("bad first soup number '" + text + "'");
        return *first;
    }

    Shards ReadShards(const std::string& text) const {
        const auto shards = ParseShards(text);
        if (!shards) throw csv_.Error("bad shards '" + text + "'");
        return *shards;
    }

    life::CensusReading ReadReading(const std::string& text) const {
        // Only the names of Objects and Groups are accepted.
        for (const auto reading : {life::CensusReading::Objects, life::CensusReading::Groups})
            if (text == life::CensusReadingName(reading)) return reading;
        throw csv_.Error("bad reading '" + text + "'");
    }

    // What every row of an old table repeats: the census it belongs to.
    void ReadShared(const std::vector<std::string>& row) {
        Census shared;
        ReadRulesText(row[7], shared);
        shared.maxGenerations = Field<std::uint64_t>(row[8], "bad max_generations");
        shared.first = ReadFirst(row[9], "");
        shared.soups = Field<std::uint64_t>(row[10], "bad number of soups");
        shared.shards = ReadShards(row[11]);
        // Old tables without the reading column hold the groups reading.
        shared.reading = more_ ? ReadReading(row[13]) : life::CensusReading::Groups;
        if (more_ && !row[14].empty()) shared.seed = row[14];
        // firstLine_ is still 0 before the first data row. That row fixes the census, and each
        // later row must match it or the error cites that first line.
        if (!firstLine_) {
            table = shared;
            table.table.reading = shared.reading;
            firstLine_ = csv_.Line();
        } else if (!SameCensus(shared, table)) {
            throw csv_.Error("its census differs from the one of line " +
                             std::to_string(firstLine_));
        }
    }

    void ReadRecord(const std::string& name, std::uint64_t value, const std::string& soupText) {
        life::CensusRecord& r =
            name == TransientRow ? table.table.longestTransient : table.table.longestPeriod;
        // Each record may appear at most once in a table.
        if (r.soup) throw csv_.Error("the record '" + name + "' twice");
        const auto soup = WholeNumber(soupText);
        if (!soup || !InTable(*soup))
            throw csv_.Error("the soup '" + soupText + "' is not one of the table's soups");
        // A stored soup is never 0, because InTable requires at least first, which is at least 1.
        // So a nonzero soup always means the record exists.
        r.soup = *soup;
        r.value = value;
    }

    void ReadTotal(const std::string& name, std::uint64_t count) {
        if (name != SoupsRow && name != NoRepeatRow && name != ObjectsRow && name != AtBorderRow)
            throw csv_.Error("no code and no total '" + name + "'");
        // emplace refuses a second row of the same total and otherwise stores its line for the
        // error messages of CheckTotals and CensusMerge::Add.
        if (!lines.emplace(name, csv_.Line()).second)
            throw csv_.Error("the total '" + name + "' twice");
        if (name == SoupsRow) table.table.soups = count;
        if (name == NoRepeatRow) table.table.noRepeat = count;
        if (name == AtBorderRow) table.table.atBorder = count;
        // The objects total is held apart so that CheckTotals can compare it with the sum of the
        // counts.
        if (name == ObjectsRow) objects_ = count;
    }

    void ReadObject(const std::vector<std::string>& row, std::uint64_t count,
                    const std::string& firstSoups) {
        life::CensusEntry e;
        life::CensusObject& o = e.object;
        o.code = row[0];
        e.count = count;
        const std::string why = "bad numbers for " + o.code;
        o.period = Field<int>(row[2], why);
        o.leastCells = Field<int>(row[3], why);
        o.greatestCells = Field<int>(row[4], why);
        e.firstSoup = Field<std::uint64_t>(row[6], why);
        // Every period and cell number must be at least 1, the greatest cells must be no fewer
        // than the least, and the count must be at least 1.
        if (o.period < 1 || o.leastCells < 1 || o.greatestCells < o.leastCells || count < 1)
            throw csv_.Error(why);
        // Period 1 with 4 cells must start "xs4_", and period 2 with 3 cells must start "xp2_3_".
        // Only lowercase letters, digits and underscores may follow.
        const std::string prefix = o.period == 1 ? "xs" + std::to_string(o.leastCells) + "_"
                                                 : "xp" + std::to_string(o.period) + "_" +
                                                       std::to_string(o.leastCells) + "_";
        if (!o.code.starts_with(prefix) ||
            o.code.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz_") != std::string::npos)
            throw csv_.Error("the code " + o.code + " does not fit its period and cells");
        if (row[1] != life::ObjectKindName(o.period))
            throw csv_.Error("the kind '" + row[1] + "' does not fit the period");
        if (!InTable(e.firstSoup))
            throw csv_.Error("the first soup " + row[6] + " is not one of the table's soups");
        ReadFirstSoups(firstSoups, e);
        // A code may appear only once in a table.
        if (!table.table.objects.emplace(o.code, e).second)
            throw csv_.Error("the code " + o.code + " twice");
        // The sum is checked before it is stored, so counted_ never wraps.
        const auto sum = CheckedSum(counted_, count);
        if (!sum) throw csv_.Error("the counts add up to more than 2^64");
        counted_ = *sum;
        lines[o.code] = csv_.Line();
    }

    // The first soups, parted by single spaces: the first soup first, then
    // ascending, each of the table, no more than FirstSoupsKept or the count.
    void ReadFirstSoups(const std::string& text, life::CensusEntry& e) const {
        const auto bad = [&] { return csv_.Error("bad first soups '" + text + "'"); };
        // With at <= size, the last piece is also read. For "5 9 12" the pieces are 5, 9 and 12;
        // after 12, at becomes 7, past the size of 6, and the loop ends.
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            const auto soup = WholeNumber(std::string_view(text).substr(at, end - at));
            if (!soup) throw bad();
            if (!InTable(*soup))
                throw csv_.Error("the soup " + std::to_string(*soup) +
                                 " is not one of the table's soups");
            // The list is refused once it is longer than FirstSoupsKept or when a soup is not
            // above the one before it, so it stays strictly ascending.
            if (e.firstSoups.size() == life::FirstSoupsKept ||
                (!e.firstSoups.empty() && *soup <= e.firstSoups.back()))
                throw bad();
            e.firstSoups.push_back(*soup);
            at = end + 1;
        }
        // The loop either pushes at least once or throws, so front is defined here. The list must
        // start with first_soup and may hold no more soups than the count.
        if (e.firstSoups.front() != e.firstSoup || e.firstSoups.size() > e.count) throw bad();
    }

    // What the totals and records must say of the rows and of the shards.
    void CheckTotals() {
        // Each name occurs in lines at most once, so a sum of 4 means all four totals are present.
        if (lines.count(SoupsRow) + lines.count(NoRepeatRow) + lines.count(ObjectsRow) +
                lines.count(AtBorderRow) !=
            4)
            throw csv_.FileFault("not a census table (totals missing)");
        // The error is moved to the line of the named total, which is where the faulty claim was
        // read.
        const auto at = [&](const char* row, const std::string& why) {
            life::FileError error = csv_.Error(why);
            error.line = lines.at(row);
            return error;
        };
        if (objects_ != counted_)
            throw at(ObjectsRow, "the objects total " + std::to_string(objects_) +
                                     " is not the sum of the counts (" + std::to_string(counted_) +
                                     ")");
        // Holds gives how many of the census's soups fall in this table's shards, and the soups
        // total must equal that number.
        const std::uint64_t held = table.shards.Holds(table.soups);
        if (table.table.soups != held)
            throw at(SoupsRow, "the soups total " + std::to_string(table.table.soups) +
                                   " is not what shard " + table.shards.Text() + " of " +
                                   std::to_string(table.soups) + " soups holds (" +
                                   std::to_string(held) + ")");
        if (table.table.noRepeat > held)
            throw at(NoRepeatRow, "more soups without a repeat than soups");
        // If some soup repeats, both records must be present; if none repeats, neither may be. A
        // missing or extra record is reported at the no repeat line.
        const bool repeated = table.table.noRepeat < held;
        for (const char* record : {TransientRow, PeriodRow}) {
            const life::CensusRecord& r =
                record == TransientRow ? table.table.longestTransient : table.table.longestPeriod;
            // The wording follows the layout: a `#` line in the marked layout, a named row in the
            // old one.
            const std::string said = marked_
                                         ? std::string(r.soup ? "a " : "no ") + record
                                         : std::string(r.soup ? "a '" : "no '") + record + "' row";
            if (repeated && !r.soup)
                throw at(NoRepeatRow, said + ", though " +
                                          std::to_string(held - table.table.noRepeat) +
                                          " soups repeat");
            if (!repeated && r.soup) throw at(NoRepeatRow, said + ", though no soup repeats");
        }
    }

    CsvReader csv_;
    long long firstLine_ = 0;
    bool marked_ = false;  // a table of today, with `#` lines
    // This is set only for the 15-column header; it decides the indices of first_soups, reading
    // and seed.
    bool more_ = false;    // an old table with the columns first_soups, reading and seed
    // objects_ is the objects total as read, and counted_ is the running sum of the object counts.
    std::uint64_t objects_ = 0, counted_ = 0;
};

}  // namespace

void CensusMerge::Add(const std::string& path) {
    // The whole file is read and checked on its own before it is compared with earlier tables.
    TableReading reading(path);
    reading.ReadAll();
    const Census& table = reading.table;
    const auto refuse = [&](const std::string& why, long long line = 0) {
        life::FileError error(why);
        error.file = InputName(path);
        error.line = line;
        return error;
    };
    const auto differs = [&](const std::string& why) {
        return refuse(why + " than the earlier tables");
    };
    // The first table fixes the census that later ones must match. It starts with empty totals and
    // no parts, because its own totals and shards are added below like those of any later table.
    if (!any_) {
        census_ = table;
        census_.table = {};
        census_.table.reading = table.reading;
        census_.shards.parts.clear();
        any_ = true;
    } else if (table.reading != census_.reading) {
        throw differs(std::string("a census of another reading (") +
                      life::CensusReadingName(table.reading) + ")");
    } else if (table.seed != census_.seed) {
        throw differs("a census of other soups (another --seed)");
    } else if (RulesOf(table) != RulesOf(census_)) {
        throw differs("a census of other rules (" + RulesOf(table) + ")");
    } else if (table.maxGenerations != census_.maxGenerations) {
        throw differs("a census with another G (" + std::to_string(table.maxGenerations) + ")");
    } else if (table.first != census_.first || table.soups != census_.soups) {
        throw differs("a census of other soups");
    } else if (table.shards.count != census_.shards.count) {
        throw differs("a census in another number of shards");
    }
    // No shard may come from two tables, or its soups would be counted twice.
    for (const std::uint64_t i : table.shards.parts)
        if (!shardsSeen_.insert(i).second)
            throw refuse("shard " + std::to_string(i) + "/" + std::to_string(table.shards.count) +
                         " is in an earlier table");
    // Every sum checked before any is made, so that none wraps.
    const auto sum = [&](std::uint64_t a, std::uint64_t b, const char* row) {
        const auto total = CheckedSum(a, b);
        if (!total)
            throw refuse(std::string("the ") + row +
                             " total comes to more than 2^64 with the earlier tables",
                         reading.lines.at(row));
        return *total;
    };
    // These results are discarded; the calls only ensure the inner table's Add cannot wrap these
    // totals. The objects sum is kept.
    sum(census_.table.soups, table.table.soups, SoupsRow);
    sum(census_.table.noRepeat, table.table.noRepeat, NoRepeatRow);
    sum(census_.table.atBorder, table.table.atBorder, AtBorderRow);
    const std::uint64_t objects = sum(objects_, table.table.ObjectCount(), ObjectsRow);
    // A code seen before must describe the same object, and its count sum must fit in 64 bits.
    for (const auto& [code, entry] : table.table.objects) {
        const auto known = census_.table.objects.find(code);
        if (known == census_.table.objects.end()) continue;
        if (!(known->second.object == entry.object))
            throw refuse(
                "the code " + code + " with other period or cells than in the earlier tables",
                reading.lines.at(code));
        if (!CheckedSum(known->second.count, entry.count))
            throw refuse(
                "the count of " + code + " comes to more than 2^64 with the earlier tables",
                reading.lines.at(code));
    }
    // Nothing changes until every check has passed, so a table refused here leaves census_.table
    // and objects_ as they were.
    objects_ = objects;
    census_.table.Add(table.table);
}

Census CensusMerge::Result() const {
    Census census = census_;
    // The parts become every shard seen, and a set that covers the whole census is replaced by a
    // default Shards.
    census.shards.parts = shardsSeen_;
    if (census.shards.Whole()) census.shards = Shards{};
    return census;
}

}  // namespace cli
