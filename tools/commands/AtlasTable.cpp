/*
 * Writes an atlas's results as one CSV table and reads such tables back, one shard at a time, into
 * a single AtlasTable and its rows. AtlasCsv writes a header, then for each row: the rule's values
 * and Golly name, the analysis figures, the columns every row shares, and the field at g as hex,
 * plus the row's index and the list size for rule lists. AtlasMerge::Add runs a TableReading over
 * each file. The first table decides between the dialog's rules and a list, the first row read
 * fixes the shared columns, and every later row is checked against both. Rows() then places each
 * row by its index and refuses duplicates and gaps.
 */
#include "AtlasTable.h"

#include <limits>
#include <sstream>

#include "CommandLine.h"
#include "CsvText.h"
#include "GollyRule.h"
#include "PatternIo.h"

namespace cli {
namespace {

// A row carries what its tile needs (the field at g), so that a merge draws
// without stepping, and what the field is (its cells and rules), so that
// shards of one field merge whatever its name was spelled like.
const char* const CsvHeader =
    "min,max,born,golly_rule,verdict,g,p,population_at_g,population_least,population_greatest,"
    "own_rules,source,max_generations,start_field,start_rules,field_at_g";
// One per header field, so a dialog table's rows are read as exactly this many fields, indices 0
// to 15.
constexpr std::size_t CsvColumns = 16;

// The header of the tables before the field at g was in them.
const char* const OlderCsvHeader =
    "min,max,born,golly_rule,verdict,g,p,population_at_g,population_least,population_greatest,"
    "own_rules,source,max_generations,start_field";

// A table of a list of rules (--rules, --all) says where in the list each row
// stands, so that its shards merge; the table of the dialog's rules stays as
// it always was.
const char* const ListColumns = ",list_index,list_size";
// list_index and list_size come last, at indices 16 and 17.
constexpr std::size_t ListCsvColumns = CsvColumns + 2;

// The start field, four cells to a hex digit in storage order.
std::string FieldHex(const life::TCellField& field) {
    std::string hex;
    // Bit k of each digit is byte i + k, so bytes 1,0,1,1 give 1 + 4 + 8 = 13, written 'd'. A last
    // group shorter than four is padded with zero bits.
    for (std::size_t i = 0; i < field.bytes.size(); i += 4) {
        int digit = 0;
        for (std::size_t k = 0; k < 4 && i + k < field.bytes.size(); ++k)
            digit |= (field.bytes[i + k] ? 1 : 0) << k;
        hex += "0123456789abcdef"[digit];
    }
    return hex;
}

bool FieldFromHex(const std::string& hex, life::TCellField& field) {
    // The field's size decides the length: the text must hold exactly ceil(n / 4) lower-case
    // digits. Padding bits past the last cell must be zero, so only text that FieldHex would write
    // is taken.
    if (hex.size() != (field.bytes.size() + 3) / 4) return false;
    for (std::size_t j = 0; j < hex.size(); ++j) {
        const char c = hex[j];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        for (std::size_t k = 0; k < 4; ++k)
            if (4 * j + k < field.bytes.size())
                field.bytes[4 * j + k] = (digit >> k) & 1;
            else if ((digit >> k) & 1)
                return false;
    }
    return true;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Always quotes, doubling each quote inside: a"b becomes "a""b".
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + '"';
}

template <class T>
bool Number(const std::string& text, T& value) {
    // Accepts only what WholeNumber reads within 0 to the largest T; value is left alone on
    // failure.
    const auto read =
        WholeNumber(text, 0, static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
    if (read) value = static_cast<T>(*read);
    return read.has_value();
}

life::Verdict VerdictOf(const std::string& name, bool& ok) {
    for (const life::Verdict v : {life::Verdict::DiesOut, life::Verdict::Freezes,
                                  life::Verdict::Cycles, life::Verdict::NoRepeat})
        if (life::VerdictName(v) == name) return v;
    // An unknown name only clears ok and never sets it, so the caller's earlier checks still
    // count. NoRepeat is returned just to have a value.
    ok = false;
    return life::Verdict::NoRepeat;
}

// The start rules of a table: three values, or a rule in Golly's notation.
bool RulesFromText(const std::string& text, life::RuleTable& rule) {
    std::istringstream in(text);
    life::RuleValues values;
    std::string rest;
    // The values form is taken only when nothing follows the three numbers and ValuesText writes
    // them back identically. So "3  3 2" or "03 3 2" falls through to the Golly parse.
    if (in >> values.continueLifeMin >> values.continueLifeMax >> values.bornCount &&
        !(in >> rest) && ValuesText(values) == text) {
        rule = life::MakeRuleTable(values);
        return true;
    }
    try {
        rule = life::ParseGollyRule(text);
        // A Golly rule must also be in the exact form FormatGollyRule writes, so each start rule
        // has one accepted text.
        return life::FormatGollyRule(rule) == text;
    } catch (const life::FileError&) {
        return false;
    }
}

// The rule of a row: Golly's name, with the three values beside it exactly
// as the atlas writes them (none for a rule they cannot say).
bool RuleFromRow(const std::vector<std::string>& row, AtlasRule& rule) {
    try {
        rule = AtlasRuleOf(life::ParseGollyRule(row[3]));
    } catch (const life::FileError&) {
        return false;
    }
    // Golly's name must be in its canonical form, as AtlasCsv writes it.
    if (life::FormatGollyRule(rule.table) != row[3]) return false;
    // A rule the values cannot say must leave min, max and born empty. One they can say must give
    // exactly the triple AtlasRuleOf picks, so "5 3 2" is refused where the row's rule maps to 2 1
    // 2.
    if (!rule.values) return row[0].empty() && row[1].empty() && row[2].empty();
    life::RuleValues values;
    return Number(row[0], values.continueLifeMin) && Number(row[1], values.continueLifeMax) &&
           Number(row[2], values.bornCount) && values == *rule.values;
}

// Why a row's figures cannot all be true, or empty when they can.
std::string RowFault(const life::FieldAnalysis& a, const life::TCellField& reached) {
    const std::string g = "g = " + std::to_string(a.generation);
    // Checked first, which also keeps maxGenerations - generation in the Cycles case from going
    // below zero.
    if (a.generation > a.maxGenerations)
        return g + " is beyond G = " + std::to_string(a.maxGenerations);
    // The stored field at g must hold the population the row claims.
    if (life::LiveCellCount(reached) != a.populationAtGeneration)
        return "the field at g has " + std::to_string(life::LiveCellCount(reached)) +
               " live cells, not " + std::to_string(a.populationAtGeneration);
    const std::string p = a.period ? "p = " + std::to_string(a.period) : "no p";
    const auto doesNotGo = [&] {
        return "'" + life::VerdictName(a.verdict) + "' does not go with " + g + ", " + p +
               " and population " + std::to_string(a.populationAtGeneration);
    };
    // Each verdict bounds period and population. Dying out and freezing are period 1 with zero or
    // some cells. A cycle needs a period of 2 or more that fits in the generations left: g = 98
    // and G = 100 allow at most p = 2. No repeat means no period and g equal to G.
    switch (a.verdict) {
        case life::Verdict::DiesOut:
            if (a.period != 1 || a.populationAtGeneration != 0) return doesNotGo();
            break;
        case life::Verdict::Freezes:
            if (a.period != 1 || a.populationAtGeneration == 0) return doesNotGo();
            break;
        case life::Verdict::Cycles:
            if (a.period < 2 || a.period > a.maxGenerations - a.generation) return doesNotGo();
            break;
        case life::Verdict::NoRepeat:
            if (a.period != 0 || a.generation != a.maxGenerations) return doesNotGo();
            break;
    }
    if (a.leastPopulation > a.populationAtGeneration ||
        a.populationAtGeneration > a.greatestPopulation)
        return "the population at g lies outside its least and greatest";
    return {};
}

}  // namespace

int OwnRuleIndex(const std::vector<AtlasRule>& rules, const life::RuleTable& own) {
    // Returns the first match by table, or -1 when the rule is not in the list.
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (rules[i].table == own) return static_cast<int>(i);
    return -1;
}

std::string ValuesText(const life::RuleValues& r) {
    return std::to_string(r.continueLifeMin) + " " + std::to_string(r.continueLifeMax) + " " +
           std::to_string(r.bornCount);
}

// The start rules as the table writes them: the three values where they can
// say the rule, else Golly's notation.
std::string StartRulesText(const life::RuleTable& rule) {
    if (const auto values = life::RuleValuesOf(rule)) return ValuesText(*values);
    return life::FormatGollyRule(rule);
}

std::string AtlasCsv(const AtlasTable& run, const std::vector<AtlasRow>& entries) {
    // List columns are added only for a listed table, so a dialog table keeps its 16-column
    // layout.
    std::string csv = std::string(CsvHeader) + (run.listed ? ListColumns : "") + "\n";
    // Source, G, start field and start rules are the same on every row, so they are built once.
    // The source is quoted because it is free text.
    const std::string shared = Quoted(run.source) + "," + std::to_string(run.maxGenerations) + "," +
                               FieldHex(run.start) + "," + run.startRules;
    const std::string size = "," + std::to_string(run.rules.size());
    for (const AtlasRow& e : entries) {
        const AtlasRule& rule = run.rules[e.index];
        const life::FieldAnalysis& a = e.analysis;
        // A rule the three values cannot say gets empty min, max and born, as RuleFromRow expects.
        if (const auto& r = rule.values)
            csv += std::to_string(r->continueLifeMin) + "," + std::to_string(r->continueLifeMax) +
                   "," + std::to_string(r->bornCount) + ",";
        else
            csv += ",,,";
        // A period of 0 is written as an empty field, which ReadRow accepts without parsing.
        // own_rules is 1 only on the row whose index equals run.ownRules.
        csv += life::FormatGollyRule(rule.table) + "," + life::VerdictName(a.verdict) + "," +
               std::to_string(a.generation) + "," +
               (a.period ? std::to_string(a.period) : std::string()) + "," +
               std::to_string(a.populationAtGeneration) + "," + std::to_string(a.leastPopulation) +
               "," + std::to_string(a.greatestPopulation) + "," +
               (e.index == run.ownRules ? "1" : "0") + "," + shared + "," + FieldHex(e.reached);
        // The index and list size let a merge place a list's rows without searching by rule.
        if (run.listed) csv += "," + std::to_string(e.index) + size;
        csv += "\n";
    }
    return csv;
}

namespace {

// One shard's table as it is read, into the merge's table and rows.
class TableReading {
  public:
    // run and rows belong to the merge and are shared by every table read; first marks the first
    // table added.
    TableReading(const std::string& path, bool first, AtlasTable& run, std::vector<AtlasRow>& rows)
        : csv_(path), first_(first), run_(run), rows_(rows) {}

    void ReadAll() {
        ReadHeader();
        std::vector<std::string> row;
        // Each row must have exactly columns_ fields, as set by the header. Its line number is
        // kept at the same position among this table's rows.
        while (csv_.NextOfWidth(row, columns_)) {
            ReadRow(row);
            lines_.push_back(csv_.Line());
        }
    }

    // The line of each row read.
    const std::vector<long long>& Lines() const { return lines_; }

  private:
    life::FileError NotATable(const std::string& why) const {
        return csv_.FileFault("not an atlas table (" + why + ")");
    }

    // The header says which table it is, before any row is read.
    void ReadHeader() {
        std::vector<std::string> row;
        bool read = false;
        try {
            // Read with the list table's width so that either header can be compared; any read
            // error here is reported as a missing header.
            read = csv_.Next(row, ListCsvColumns);
        } catch (const life::FileError&) {
            throw NotATable("no header");
        }
        std::string header;
        // The fields are joined back with commas to compare against the known headers.
        for (const std::string& field : row) header += (header.empty() ? "" : ",") + field;
        // The older 14-column header gets its own message, telling the user to run the shard
        // again.
        if (read && header == OlderCsvHeader)
            throw csv_.FileFault(
                "a table of an older tambris-cli, without the fields at g; run its shard again");
        const bool listed = header == std::string(CsvHeader) + ListColumns;
        if (!read || (header != CsvHeader && !listed)) throw NotATable("no header");
        columns_ = listed ? ListCsvColumns : CsvColumns;
        // The first table decides whether the merge is of the dialog's 132 rules or of a list;
        // every later table must be of the same kind.
        if (first_) {
            run_.listed = listed;
            // The dialog's rules are known up front, while a list's rules are filled in from its
            // rows.
            if (!listed) run_.rules = DialogAtlasRules();
        } else if (listed != run_.listed) {
            throw csv_.FileFault(std::string("a table of ") +
                                 (listed ? "a list of rules" : "the dialog's rules") +
                                 ", not of the rules of the tables before it");
        }
    }

    // One row: its figures, which must all be true, and what it shares with the others.
    void ReadRow(const std::vector<std::string>& row) {
        const bool listed = run_.listed;
        AtlasRule rule;
        life::RuleTable startRule;
        AtlasRow e;
        life::FieldAnalysis& a = e.analysis;
        // The checks short-circuit, so later fields are parsed only if earlier ones were;
        // own_rules must be exactly "0" or "1".
        bool ok = RuleFromRow(row, rule) && Number(row[5], a.generation) &&
                  (row[6].empty() || Number(row[6], a.period)) &&
                  Number(row[7], a.populationAtGeneration) && Number(row[8], a.leastPopulation) &&
                  Number(row[9], a.greatestPopulation) && Number(row[12], a.maxGenerations) &&
                  (row[10] == "0" || row[10] == "1");
        a.verdict = VerdictOf(row[4], ok);
        std::size_t index = 0, size = 0;
        // For a list the row must have 0 <= index < size <= 16,384, the count of all rules of the
        // kind.
        if (listed)
            ok = ok && Number(row[16], index) && Number(row[17], size) && index < size &&
                 size <= std::size_t(AllRuleCount);
        life::TCellField start;
        // start_field and field_at_g must be exact FieldFromHex texts, and start_rules an exact
        // RulesFromText one.
        if (!ok || !FieldFromHex(row[13], start) || !RulesFromText(row[14], startRule) ||
            !FieldFromHex(row[15], e.reached))
            throw csv_.Error("not an atlas table row");
        // The first row of all (a shard may have none) sets what the rest must share.
        const bool firstRow = rows_.empty();
        if (listed) {
            // The first row of the whole merge sizes the list. Every later row, from any table,
            // must give the same size, and it fills its own slot with its rule.
            if (firstRow) run_.rules.assign(size, AtlasRule{});
            if (size != run_.rules.size())
                throw csv_.Error("a table of a list of " + std::to_string(size) + " rules, not " +
                                 std::to_string(run_.rules.size()));
            run_.rules[index] = rule;
            e.index = static_cast<int>(index);
        } else {
            // A dialog row finds its index by looking its table up among the 132.
            e.index = OwnRuleIndex(run_.rules, rule.table);
            if (e.index < 0) throw csv_.Error("no such rule in the atlas");
        }
        if (const std::string fault = RowFault(a, e.reached); !fault.empty())
            throw csv_.Error(fault);
        // own_rules must be 1 exactly when the row's rule equals the start field's own rule.
        if ((row[10] == "1") != (rule.table == startRule))
            throw csv_.Error("own_rules does not go with the start rules " + row[14]);
        // The first row of the merge fixes the shared columns. Later rows are compared on start
        // field, start rules as text, and G; the source is taken from the first row only.
        if (firstRow) {
            run_.source = row[11];
            run_.maxGenerations = a.maxGenerations;
            run_.start = start;
            run_.startRule = startRule;
            run_.startRules = row[14];
        } else if (!(start == run_.start) || row[14] != run_.startRules) {
            throw csv_.Error("a table of another field or other rules than " + run_.source);
        } else if (a.maxGenerations != run_.maxGenerations) {
            throw csv_.Error("a table for G = " + std::to_string(a.maxGenerations) + ", not " +
                             std::to_string(run_.maxGenerations));
        }
        rows_.push_back(e);
    }

    CsvReader csv_;
    const bool first_;
    AtlasTable& run_;
    std::vector<AtlasRow>& rows_;
    // Stays at the dialog width until ReadHeader sets it.
    std::size_t columns_ = CsvColumns;
    std::vector<long long> lines_;
};

}  // namespace

void AtlasMerge::Add(const std::string& path) {
    const std::size_t before = read_.size();
    // tables_ counts every Add, so only the first call reads as the first table. Its rows are
    // appended after those of earlier tables.
    TableReading reading(path, tables_++ == 0, table, read_);
    reading.ReadAll();
    // Lines() holds only this table's rows, so its positions start from before.
    for (std::size_t i = before; i < read_.size(); ++i)
        where_.push_back({InputName(path), reading.Lines()[i - before]});
}

std::vector<AtlasRow> AtlasMerge::Rows() const {
    // One slot per rule, each starting at index -1, so a slot that already holds a row marks a
    // second row of that rule.
    std::vector<AtlasRow> rows(table.rules.size());
    for (std::size_t i = 0; i < read_.size(); ++i) {
        const AtlasRow& e = read_[i];
        if (rows[e.index].index >= 0) {
            // A list names the rule in Golly's notation; the dialog names it by its three values.
            life::FileError error("the tables give the rule " +
                                  (table.listed ? life::FormatGollyRule(table.rules[e.index].table)
                                                : ValuesText(AtlasRules()[e.index])) +
                                  " twice");
            // The error points at the second row's file and line.
            error.file = where_[i].file;
            error.line = where_[i].line;
            throw error;
        }
        rows[e.index] = e;
    }
    // With no duplicates, equal counts mean every slot is filled. For example, 130 rows from the
    // shards of a dialog atlas give "the tables hold 130 of the 132 rules".
    if (read_.size() != rows.size())
        throw life::FileError("the tables hold " + std::to_string(read_.size()) + " of the " +
                              std::to_string(rows.size()) + " rules");
    return rows;
}

}  // namespace cli
