/*
 * Builds the atlas's default list of rules, maps three rule values or a rule table onto that list,
 * and turns a --rules argument into a list of rules. AtlasRules() is the one ordered list that the
 * rest rely on. AtlasRuleIndex looks values up in it. AtlasRuleOf gives a table the values of the
 * first matching entry. DialogAtlasRules, AllAtlasRules and ReadAtlasRuleList all build their
 * AtlasRule entries through AtlasRuleOf or the same list, so equal tables always carry equal
 * values.
 */
#include "AtlasRules.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "FileIo.h"
#include "GollyRule.h"
#include "PatternIo.h"

namespace cli {

const std::vector<life::RuleValues>& AtlasRules() {
    // Built once on the first call as a function-local static, then shared by reference. The order
    // is min, then max, then born. {1,1,1} is index 0 and {1,1,2} is index 1; the six min-1 ranges
    // take 36 entries, so {2,1,1} is index 36.
    static const std::vector<life::RuleValues> rules = [] {
        std::vector<life::RuleValues> all;
        // There are 21 pairs with min <= max, plus the single pair 2,1 that stands for every empty
        // range, each times six birth counts: 132 entries.
        for (int min = 1; min <= 6; ++min)
            for (int max = 1; max <= 6; ++max)
                if (min <= max || (min == 2 && max == 1))
                    for (int born = 1; born <= 6; ++born) all.push_back({min, max, born});
        return all;
    }();
    return rules;
}

int AtlasRuleIndex(const life::RuleValues& rules) {
    const auto in = [](int v) { return v >= 1 && v <= 6; };
    if (!in(rules.continueLifeMin) || !in(rules.continueLifeMax) || !in(rules.bornCount)) return -1;
    life::RuleValues same = rules;
    // Every range with min > max maps onto the one 2,1 entry, so {5,3,4} becomes {2,1,4}, found at
    // index 36 + 3 = 39.
    if (same.continueLifeMin > same.continueLifeMax)
        same.continueLifeMin = 2, same.continueLifeMax = 1;
    const auto& all = AtlasRules();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == same) return static_cast<int>(i);
    return -1;
}

AtlasRule AtlasRuleOf(const life::RuleTable& table) {
    // The first of the 132 whose table equals this one gives the values, so a table reached
    // through several value triples always gets the same triple.
    for (const life::RuleValues& values : AtlasRules())
        if (life::MakeRuleTable(values) == table) return {table, values};
    // A table outside the dialog's rules gets whatever RuleValuesOf returns, which may be empty.
    return {table, life::RuleValuesOf(table)};
}

std::vector<AtlasRule> DialogAtlasRules() {
    std::vector<AtlasRule> rules;
    for (const life::RuleValues& values : AtlasRules())
        rules.push_back({life::MakeRuleTable(values), values});
    return rules;
}

std::vector<AtlasRule> AllAtlasRules() {
    std::vector<AtlasRule> rules;
    rules.reserve(AllRuleCount);
    // Birth bits are the outer loop and survival bits the inner, each 0..127 as a table byte, so
    // the index is born * 128 + survive. Each entry scans the 132 dialog rules for values.
    for (int born = 0; born < 128; ++born)
        for (int survive = 0; survive < 128; ++survive)
            rules.push_back(
                AtlasRuleOf({static_cast<std::uint8_t>(survive), static_cast<std::uint8_t>(born)}));
    return rules;
}

namespace {

// The whole of a small input: a file, "-", a FIFO or "<(...)".
std::string InputText(const std::string& name) {
    const std::unique_ptr<life::ByteSource> input = OpenInput(name);
    std::string text;
    unsigned char buffer[65536];
    // Reads chunks until a read returns 0 bytes; each read goes through NamingFile with the
    // input's name.
    for (std::size_t n;
         (n = NamingFile(name, [&] { return input->Read(buffer, sizeof buffer); })) > 0;)
        text.append(reinterpret_cast<const char*>(buffer), n);
    return text;
}

}  // namespace

std::vector<AtlasRule> ReadAtlasRuleList(const std::string& text) {
    // Anything there by that name is read as a file of rules, as a pattern
    // would be: standard input, a FIFO, "<(...)".
    std::error_code error;
    // The error_code overload keeps exists from throwing; a path it cannot check counts as absent,
    // so the text is read as a list.
    const bool file = text == StandardStreamName || std::filesystem::exists(FsPath(text), error);
    struct Item {
        std::string where;  // "FILE: line N", or the rule as given in the list
        std::string rule;
    };
    std::vector<Item> items;
    if (file) {
        std::istringstream lines(InputText(text));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            // Drops a trailing carriage return so that CRLF files read like LF ones.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto first = line.find_first_not_of(" \t");
            // Lines that are blank, whitespace-only, or start with '#' after leading blanks are
            // skipped, but they still count toward the line numbers in messages.
            if (first == std::string::npos || line[first] == '#') continue;
            items.push_back({InputName(text) + ": line " + std::to_string(number), line});
        }
        // A file with only blank and comment lines is refused rather than giving an empty atlas.
        if (items.empty()) throw life::FileError(InputName(text) + ": no rules in the file");
    } else {
        std::istringstream list(text);
        std::string item;
        while (std::getline(list, item, ',')) items.push_back({"\"" + item + "\"", item});
        // getline yields no item for empty text or after a final comma, so an empty item is added
        // to go through the parse like any other. "B3/S23," gives "B3/S23" and "".
        if (text.empty() || text.back() == ',') items.push_back({"\"\"", ""});
    }
    // Errors from a file are prefixed with its name and line. A list's errors get no prefix; its
    // duplicate message quotes the first item instead.
    const auto at = [&](const Item& item) { return file ? item.where + ": " : std::string(); };
    std::vector<AtlasRule> rules;
    std::map<std::pair<int, int>, std::string> seen;
    for (const Item& item : items) {
        life::RuleTable table;
        try {
            table = life::ParseGollyRule(item.rule);
        } catch (const life::FileError& e) {
            // One word that is not a rule may well be a file's name mistyped.
            if (!file && items.size() == 1)
                throw life::FileError("--rules \"" + text +
                                      "\": no such file, and not a rule: " + e.what());
            throw life::FileError(at(item) + e.what());
        }
        // Duplicates are keyed by the table's born and survive bytes, so two spellings of one rule
        // collide. The map keeps where the first one was, for the message.
        const auto [first, added] =
            seen.emplace(std::pair{int(table.born), int(table.survive)}, item.where);
        if (!added)
            throw life::FileError(at(item) + "the rule " + life::FormatGollyRule(table) +
                                  " is given twice (first as " + first->second + ")");
        rules.push_back(AtlasRuleOf(table));
    }
    return rules;
}

}  // namespace cli
