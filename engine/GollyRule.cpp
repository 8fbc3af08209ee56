/*
 * Reads and writes hexagonal rule strings in Golly's B/S…H form as RuleTable masks, where bit n
 * stands for n live neighbours. ParseGollyRule trims and lower-cases the text, strips the trailing
 * H, splits the birth and survival parts in any accepted layout and lets ReadCounts validate each.
 * Refusals throw FileError, most through Refuse, which quotes the trimmed rule.
 * ParseGollyRuleValues parses first, then narrows the table to RuleValues and explains any
 * failure.
 */
#include "GollyRule.h"

#include <algorithm>
#include <bitset>
#include <cctype>

#include "FileIo.h"

namespace life {

namespace {

constexpr int MaxNeighbours = 6;

[[noreturn]] void Refuse(std::string_view rule, const std::string& why) {
    throw FileError("rule \"" + std::string(rule) + "\": " + why);
}

// "2", "2 and 3", "2, 4 and 5".
std::string CountList(const std::bitset<10>& counts) {
    // The separator depends on how many counts are already listed: for {2, 4, 5}, the 4 gets ", "
    // because only 2 of 3 are then listed, and the 5 gets " and " as the last.
    std::string out;
    const std::size_t total = counts.count();
    std::size_t listed = 0;
    for (int n = 0; n < 10; ++n) {
        if (!counts[n]) continue;
        if (listed > 0) out += listed + 1 == total ? " and " : ", ";
        out += std::to_string(n);
        ++listed;
    }
    return out;
}

// The counts of one part, "23" -> {2, 3}; `what` is "birth" or "survival".
std::bitset<10> ReadCounts(std::string_view rule, std::string_view digits, const char* what) {
    // Ten bits, so that digits 7 to 9 are recorded and reported together after the loop; "278"
    // ends in "birth on 7 and 8 neighbours". A non-digit or a repeated digit stops at once.
    std::bitset<10> counts;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9')
            Refuse(rule, std::string("the letter '") + ch +
                             "' cannot be expressed: only neighbour counts 0 to 6 can");
        if (counts[ch - '0'])
            Refuse(rule, std::string("the ") + what + " count " + ch + " is given twice");
        counts.set(ch - '0');
    }
    std::bitset<10> beyond = counts;
    for (int n = 0; n <= MaxNeighbours; ++n) beyond.reset(n);
    if (beyond.any())
        Refuse(rule, std::string(what) + " on " + CountList(beyond) +
                         " neighbours cannot be expressed: a hexagonal cell has six neighbours");
    return counts;
}

std::uint8_t CountBits(const std::bitset<10>& counts) {
    return static_cast<std::uint8_t>(counts.to_ulong() & AllCounts);
}

std::string Digits(std::uint8_t counts) {
    std::string out;
    for (int n = 0; n <= MaxNeighbours; ++n)
        if ((counts >> n) & 1) out += static_cast<char>('0' + n);
    return out;
}

}  // namespace

std::string FormatGollyRule(const RuleTable& rule) {
    return "B" + Digits(rule.born) + "/S" + Digits(rule.survive) + "H";
}

std::string FormatGollyRule(const RuleValues& rule) {
    return FormatGollyRule(MakeRuleTable(rule));
}

bool BirthOnZero(const RuleTable& rule) {
    return (rule.born & 1) != 0;
}

bool BirthOnZero(const RuleValues& rule) {
    return rule.bornCount == 0;
}

RuleTable ParseGollyRule(std::string_view text) {
    const auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) throw FileError("the rule is empty");

    // Parsing uses this lower-cased copy, while messages quote the trimmed text.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (const auto colon = text.find(':'); colon != std::string_view::npos)
        Refuse(text, "the bounded grid \"" + std::string(text.substr(colon)) +
                         "\" is not read, nor is any: even the Tambris field's own 60 x 135 "
                         "hexagons, whose border cells always die, make no rectangle of Golly's");
    // "B2/S34 H", as the H is sometimes set apart.
    if (lower.size() > 1 && lower.back() == 'h') {
        // For "b2/s34 h", blanks walks back from 7 to 6 and one blank is erased, leaving
        // "b2/s34h".
        std::size_t blanks = lower.size() - 1;
        while (blanks > 0 && blank(static_cast<unsigned char>(lower[blanks - 1]))) --blanks;
        lower.erase(blanks, lower.size() - 1 - blanks);
    }
    // The first h must be the last character, so "b2h/s3h" is refused as text after the rule.
    const std::size_t h = lower.find('h');
    if (h == std::string::npos)
        Refuse(text, "not a hexagonal rule: only rules ending in H can be expressed");
    if (h + 1 != lower.size())
        Refuse(text, "text after the rule: \"" + std::string(text.substr(h + 1)) + "\"");
    lower.pop_back();

    const std::size_t slash = lower.find('/');
    if (slash != std::string::npos && lower.find('/', slash + 1) != std::string::npos)
        Refuse(text,
               "more than two parts: multi-state rules cannot be expressed, a Tambris cell "
               "is dead or alive");
    std::string_view first, second;
    const std::string_view body(lower);
    // Neither letter anywhere means the old survival/birth form, which needs the slash to separate
    // the parts.
    if (body.find_first_of("bs") == std::string_view::npos) {
        // The old form "S/B": survival counts, a slash, birth counts.
        if (slash == std::string::npos)
            Refuse(text, "expected a B part and an S part, as in B2/S34H or 34/2H");
        first = body.substr(slash + 1);
        second = body.substr(0, slash);
    } else {
        // "B../S..", "S../B..", with or without the slash; beside the slash
        // one part may go without its letter, "B2/34H" and "2/S34H".
        std::size_t split = slash;
        // Without a slash the text splits where the letter opposite its first one appears: "b2s34"
        // splits at 2 into "b2" and "s34".
        if (split == std::string::npos && !body.empty())
            split = body.find(body.front() == 'b' ? 's' : 'b', 1);
        if (split == std::string::npos) Refuse(text, "expected the parts B... and S...");
        std::string_view parts[2] = {body.substr(0, split),
                                     body.substr(split + (split == slash ? 1 : 0))};
        char letters[2] = {};
        for (int i = 0; i < 2; ++i)
            if (!parts[i].empty() && (parts[i].front() == 'b' || parts[i].front() == 's')) {
                letters[i] = parts[i].front();
                parts[i].remove_prefix(1);
            }
        const auto other = [](char letter) { return letter == 'b' ? 's' : 'b'; };
        // Only beside a slash may one letter be missing; it becomes the opposite of the letter
        // present, so "b2/34" reads as "b2/s34".
        if (split == slash && !letters[0] && letters[1]) letters[0] = other(letters[1]);
        if (split == slash && letters[0] && !letters[1]) letters[1] = other(letters[0]);
        // Refuses two parts with the same letter, as in "b2/b3", and a slashless rule not starting
        // with b or s.
        if (!letters[0] || letters[1] != other(letters[0]))
            Refuse(text, "expected the parts B... and S...");
        first = parts[letters[0] == 'b' ? 0 : 1];
        second = parts[letters[0] == 'b' ? 1 : 0];
    }
    const std::bitset<10> births = ReadCounts(text, first, "birth");
    const std::bitset<10> survivals = ReadCounts(text, second, "survival");
    // The brace order must match RuleTable's member order: survival mask first, then birth.
    return {CountBits(survivals), CountBits(births)};
}

RuleValues ParseGollyRuleValues(std::string_view text) {
    const RuleTable rule = ParseGollyRule(text);
    // When RuleValuesOf cannot express the table, the failure is explained: several birth counts
    // first, otherwise a gap in the survival counts, so "B2/S135H" gives "survival on 1, 3 and 5
    // neighbours".
    if (const auto values = RuleValuesOf(rule)) return *values;
    const std::bitset<10> births(rule.born), survivals(rule.survive);
    if (births.count() > 1)
        Refuse(text, "birth on " + CountList(births) +
                         " neighbours: only one birth count can be expressed");
    Refuse(text, "survival on " + CountList(survivals) +
                     " neighbours: only a contiguous range of survival counts can be expressed");
}

}  // namespace life
