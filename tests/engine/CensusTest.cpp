// The census definition case by case, and the census of the first soups
// against a plain computation written here from the definition alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "PlainCensus.h"
#include "TestFields.h"

using namespace testing_fields;

namespace {

// The cells of a code's cells part (after "xs{n}_" or "xp{q}_{n}_").
std::vector<life::GollyCell> CellsOfCode(const std::string& code) {
    // Digits give 0 to 9 and letters from 'a' give 10 upward, so 'g' gives 16.
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::vector<life::GollyCell> cells;
    // x is the column within the current strip; strip counts the 'z' marks, each of which starts a
    // band five rows lower, back at column 0.
    std::int64_t x = 0, strip = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == 'z') {
            ++strip, x = 0;
        } else if (c == 'w' || c == 'x') {
            // 'w' and 'x' skip two and three empty columns; 'y' skips four plus the value of the
            // following character, which the loop then steps over.
            x += c == 'w' ? 2 : 3;
        } else if (c == 'y') {
            x += 4 + value(code[++i]);
        } else {
            // Any other character is one column, and bit k of its value sets row 5*strip + k. For
            // "13", '1' gives (0,0) and '3' gives (1,0) and (1,1).
            for (int k = 0; k < 5; ++k)
                if ((value(c) >> k) & 1) cells.push_back({x, 5 * strip + k});
            ++x;
        }
    }
    return cells;
}

std::string CellsPart(const std::string& code) {
    // Skips one '_' for an "xs" code and two for an "xp" code. "xs7_357" gives "357". In
    // "xp4_3_29" the search starts after the first '_' at index 3, finds the second at 5 and gives
    // "29".
    return code.substr(code.find('_', code.starts_with("xp") ? code.find('_') + 1 : 0) + 1);
}

// Cells in Golly's coordinates, turned k times and mirrored as asked, moved by (dx, dy).
void Place(life::TCellField& field, const std::vector<life::GollyCell>& cells, std::int64_t dx,
           std::int64_t dy, int turns = 0, bool mirrored = false) {
    for (life::GollyCell g : cells) {
        // Each step maps (x, y) to (x - y, x). Three steps give (-x, -y), so six steps return the
        // cell unchanged, which is why the tests try turns 0 to 5.
        for (int k = 0; k < turns; ++k) g = {g.x - g.y, g.x};
        // Mirroring swaps x and y after the turns.
        if (mirrored) g = {g.y, g.x};
        const auto cell = life::FromGolly(g.x + dx, g.y + dy);
        // A cell that falls off the field fails the test and ends Place, leaving the field partly
        // filled.
        ASSERT_TRUE(cell.has_value());
        field(cell->c, cell->r) = 1;
    }
}

life::CensusTable CensusOf(const life::TCellField& field, const life::RuleValues& rules,
                           std::uint64_t maxGenerations = 100'000,
                           life::CensusReading reading = life::CensusReading::Objects) {
    // The field is taken as soup number 1, so a single call yields a table of one soup.
    life::SoupCensus census(rules, maxGenerations, reading);
    census.Take(field, 1);
    return census.Table();
}

const life::RuleValues Hex332{3, 3, 2};
const life::RuleValues Hex233{2, 3, 3};  // has still lifes

}  // namespace

TEST(Census, FarApartCopiesCountTwiceUnderOneCode) {
    // The pair of the design's example, once in each of its two phases.
    life::TCellField field = FieldOf("10 10, 10 12, 40 100, 41 100");
    // Both copies must land in one table entry.
    const life::CensusTable table = CensusOf(field, Hex332);
    ASSERT_EQ(table.objects.size(), 1u);
    const life::CensusEntry& e = table.objects.begin()->second;
    EXPECT_EQ(e.object.code, "xp2_2_3");
    EXPECT_EQ(e.count, 2u);
    EXPECT_EQ(e.object.period, 2);
    // Least and greatest are both 2, so the pair has two live cells in each of its phases.
    EXPECT_EQ(e.object.leastCells, 2);
    EXPECT_EQ(e.object.greatestCells, 2);
    EXPECT_EQ(table.atBorder, 0u);
    EXPECT_EQ(table.soups, 1u);
}

TEST(Census, TurnedMirroredShiftedAndLaterCopiesShareTheCode) {
    struct Case {
        life::RuleValues rules;
        std::string code;
    };
    for (const Case& c :
         {Case{Hex233, "xs7_357"}, Case{Hex332, "xp4_3_29"}, Case{Hex332, "xp12_5_1gi8"}}) {
        // Each case starts from the cells written in its own code, so the census must report the
        // code it was built from.
        const auto cells = CellsOfCode(CellsPart(c.code));
        // Six turns, two mirrorings and three offsets give 36 placements per code.
        for (int turns = 0; turns < 6; ++turns)
            for (const bool mirrored : {false, true})
                for (const auto& [dx, dy] :
                     {std::pair{0, 0}, std::pair{-17, 9}, std::pair{13, 21}}) {
                    life::TCellField field;
                    Place(field, cells, dx, dy, turns, mirrored);
                    // A few generations on: another phase of the same object.
                    life::AdvanceGenerations(field, static_cast<std::uint64_t>(turns), c.rules);
                    const life::CensusTable table = CensusOf(field, c.rules);
                    ASSERT_EQ(table.objects.size(), 1u) << c.code;
                    EXPECT_EQ(table.objects.begin()->first, c.code)
                        << "turns " << turns << " mirrored " << mirrored << " at " << dx << ","
                        << dy;
                }
    }
}

TEST(Census, ObjectsTwoStepsApartAreOneGroup) {
    const auto triangle = CellsOfCode("13");  // (0,0), (1,0), (1,1): a still life under 2 3 3
    {
        life::TCellField field;
        Place(field, triangle, 0, 0);
        Place(field, triangle, 3, 0);  // (1,0) and (3,0): two steps apart
        // Read as groups, the two triangles count once, as one six-cell still life.
        const life::CensusTable table =
            CensusOf(field, Hex233, 100'000, life::CensusReading::Groups);
        ASSERT_EQ(table.objects.size(), 1u);
        EXPECT_EQ(table.objects.begin()->second.count, 1u);
        EXPECT_EQ(table.objects.begin()->second.object.leastCells, 6);
        EXPECT_EQ(table.objects.begin()->second.object.period, 1);
    }
    {
        life::TCellField field;
        Place(field, triangle, 0, 0);
        Place(field, triangle, 4, 0);  // three steps apart
        // Read as objects, with three steps between them, the same triangles are two copies of one
        // code.
        const life::CensusTable table = CensusOf(field, Hex233);
        ASSERT_EQ(table.objects.size(), 1u);
        EXPECT_EQ(table.objects.begin()->first, "xs3_13");
        EXPECT_EQ(table.objects.begin()->second.count, 2u);
    }
}

TEST(Census, AnObjectNextToTheBorderIsAtTheBorder) {
    struct Case {
        const char* cells;
        bool atBorder;
    };
    for (const Case& c : {Case{"10 3, 10 5", true},   // row 3 is a neighbour of row 1
                          Case{"10 5, 10 7", false},  // rows 5 to 7, and 6
                          Case{"2 10, 2 12", true},   // becomes 2 11, 3 11: next to column 1
                          Case{"3 10, 3 12", false},
                          Case{"58 130, 58 132", true},  // row 132 is a neighbour of row 134
                          Case{"58 128, 58 130", false}}) {
        // Each case is a Hex332 pair. A pair at the border goes to atBorder and is left out of
        // objects.
        const life::CensusTable table = CensusOf(FieldOf(c.cells), Hex332);
        EXPECT_EQ(table.atBorder, c.atBorder ? 1u : 0u) << c.cells;
        EXPECT_EQ(table.objects.size(), c.atBorder ? 0u : 1u) << c.cells;
    }
}

TEST(Census, StillLifesAndOscillatorsOfKnownPeriod) {
    struct Case {
        life::RuleValues rules;
        std::string code;
        int period, least, greatest;
    };
    for (const Case& c :
         {Case{Hex233, "xs3_13", 1, 3, 3}, Case{Hex233, "xs4_33", 1, 4, 4},
          Case{Hex332, "xp2_2_3", 2, 2, 2}, Case{Hex332, "xp3_6_356", 3, 6, 12},
          Case{Hex332, "xp4_3_29", 4, 3, 4}, Case{Hex332, "xp12_5_1gi8", 12, 5, 8}}) {
        life::TCellField field;
        Place(field, CellsOfCode(CellsPart(c.code)), 0, 0);
        const life::CensusTable table = CensusOf(field, c.rules);
        ASSERT_EQ(table.objects.size(), 1u) << c.code;
        const life::CensusObject& o = table.objects.begin()->second.object;
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.period, c.period) << c.code;
        // Period 1 must be named a still life, and the other periods here an oscillator.
        EXPECT_EQ(life::ObjectKindName(o.period), c.period == 1 ? "still life" : "oscillator");
        EXPECT_EQ(o.leastCells, c.least) << c.code;
        EXPECT_EQ(o.greatestCells, c.greatest) << c.code;
        // Alone in the middle, as the command saves it: the same object, the same period.
        const life::TCellField alone = life::ObjectField(o);
        // The saved field must hold as many live cells as leastCells.
        EXPECT_EQ(life::LiveCellCount(alone), c.least);
        EXPECT_EQ(CensusOf(alone, c.rules).objects.begin()->first, c.code);
        // The single-field analysis, limited to 1000 generations, must find the same period on the
        // saved field.
        const life::FieldAnalysis a = life::AnalyseField(alone, c.rules, 1000);
        EXPECT_EQ(a.period, static_cast<std::uint64_t>(c.period)) << c.code;
    }
}

TEST(Census, NoRepeatWithinG) {
    const life::TCellField pair = FieldOf("10 10, 10 12");  // g = 0, p = 2
    // With a limit of 1 the period-2 pair at g = 0 is a no-repeat, and with a limit of 2 it is an
    // object. Its repeat, at 0 + 2, counts only once the limit reaches 2.
    EXPECT_EQ(CensusOf(pair, Hex332, 1).noRepeat, 1u);
    EXPECT_EQ(CensusOf(pair, Hex332, 1).objects.size(), 0u);
    EXPECT_EQ(CensusOf(pair, Hex332, 2).noRepeat, 0u);
    EXPECT_EQ(CensusOf(pair, Hex332, 2).objects.size(), 1u);
    // Beyond the states kept for the first repeat: the first random field
    // under 2 2 2 does not repeat for millions of generations.
    life::RandomSeed = 0;
    life::TCellField soup;
    std::uint32_t seed = 0;
    life::RandomField(soup, seed);
    const life::CensusTable table = CensusOf(soup, {2, 2, 2}, 6000);
    EXPECT_EQ(table.noRepeat, 1u);
    EXPECT_EQ(table.objects.size(), 0u);
    EXPECT_EQ(table.atBorder, 0u);
}

// Each soup alone: its first repeat where the single-field analysis finds it,
// for short runs and for runs past the small table of states (soups 23169
// under 2 4 3 and 26375 under 2 3 2 repeat after 872 and 397 generations),
// and for cycles that start inside it and end past it (soups 7 and 14 under
// 2 3 2 enter their period 60 at generations 241 and 253).
TEST(Census, EachSoupRepeatsWhereTheAnalysisSays) {
    struct Case {
        life::RuleValues rules;
        std::uint64_t first, soups;
    };
    int longRuns = 0, acrossTheSmallTable = 0;
    // The ranges cover the soups named above: 23160 to 23179, 26370 to 26379, and 7 to 14. Soup 7
    // enters its period 60 at 241 and repeats at 301, crossing 256.
    for (const Case& c : {Case{Hex332, 1, 150}, Case{{2, 4, 3}, 23160, 20},
                          Case{{2, 3, 2}, 26370, 10}, Case{{2, 3, 2}, 7, 8}}) {
        // The loop numbers the draws c.first, c.first + 1 and so on, starting from the seed that
        // SeedOfRandomField returns for c.first.
        std::uint32_t seed = life::SeedOfRandomField(c.first);
        life::TCellField soup;
        for (std::uint64_t k = c.first; k < c.first + c.soups; ++k) {
            life::RandomField(soup, seed);
            const life::FieldAnalysis expected = life::AnalyseField(soup, c.rules, 100'000);
            // A fresh census for each soup, so its longest transient and longest period belong to
            // this soup alone.
            life::SoupCensus census(c.rules, 100'000);
            census.Take(soup, k);
            const life::CensusTable& table = census.Table();
            ASSERT_EQ(table.noRepeat, expected.verdict == life::Verdict::NoRepeat ? 1u : 0u) << k;
            if (table.noRepeat) continue;
            EXPECT_EQ(table.longestTransient.value, expected.generation) << k;
            EXPECT_EQ(table.longestPeriod.value, expected.period) << k;
            // Bools add as 0 or 1. A run counts as long when transient plus period pass 256, and
            // as crossing the table when it also starts before 256.
            longRuns += expected.generation + expected.period > 256;
            acrossTheSmallTable +=
                expected.generation < 256 && expected.generation + expected.period > 256;
        }
    }
    // At least two of each, so the chosen soups really reach both kinds of run.
    EXPECT_GE(longRuns, 2);
    EXPECT_GE(acrossTheSmallTable, 2);
}

TEST(Census, TablesAddUpKeepingTheEarliestFirstSoup) {
    life::SoupCensus a(Hex332, 1000), b(Hex332, 1000);
    // One pair as soup 7 here and two copies as soup 3 there, so the sum has 2 soups, 3 copies and
    // a first soup of min(7, 3) = 3.
    a.Take(FieldOf("10 10, 10 12"), 7);
    b.Take(FieldOf("10 10, 10 12, 40 100, 41 100"), 3);
    life::CensusTable sum = a.Table();
    sum.Add(b.Table());
    EXPECT_EQ(sum.soups, 2u);
    EXPECT_EQ(sum.objects.at("xp2_2_3").count, 3u);
    EXPECT_EQ(sum.objects.at("xp2_2_3").firstSoup, 3u);
}

// A group is split where a part alone does what it does beside the others;
// the groups reading keeps it whole.
TEST(Census, GroupsSplitIntoObjectsThatRunAlone) {
    struct Case {
        const char* what;
        life::RuleValues rules;
        std::vector<std::pair<std::string, life::GollyCell>> placed;  // cells codes, where
        std::map<std::string, std::uint64_t> objects, groups;
    };
    // Each case lists codes with offsets, laid out together as one arrangement, and the counts it
    // expects under the objects reading and under the groups reading.
    const std::vector<Case> cases = {
        {"two blinking pairs side by side",
         Hex332,
         {{"1p", {0, 0}}},
         {{"xp2_2_3", 2}},
         {{"xp2_4_1p", 1}}},
        {"a blinking pair beside a period 3 oscillator",
         Hex332,
         {{"oj", {0, 0}}},
         {{"xp2_2_3", 1}, {"xp2_3_13", 1}},
         {{"xp2_5_oj", 1}}},
        {"periods 2 and 4 side by side",
         Hex332,
         {{"1o21", {0, 0}}},
         {{"xp2_2_3", 1}, {"xp4_3_29", 1}},
         {{"xp4_5_1o21", 1}}},
        {"a square beside a triangle",
         Hex233,
         {{"8r3", {0, 0}}},
         {{"xs4_33", 1}, {"xs3_13", 1}},
         {{"xs7_8r3", 1}}},
        {"two triangles two steps apart",
         Hex233,
         {{"13", {0, 0}}, {"13", {3, 0}}},
         {{"xs3_13", 2}},
         {{"xs6_9r", 1}}},
        // Each triangle is still alone as well: a pseudo-object, one object.
        {"two touching triangles",
         Hex233,
         {{"13", {0, 0}}, {"13", {2, 0}}},
         {{"xs6_5f", 1}},
         {{"xs6_5f", 1}}},
        // Its two phases share no live neighbours: two first parts that only run together.
        {"one blinking pair", Hex332, {{"3", {0, 0}}}, {{"xp2_2_3", 1}}, {{"xp2_2_3", 1}}},
        {"a period 12 oscillator",
         Hex332,
         {{"1gi8", {0, 0}}},
         {{"xp12_5_1gi8", 1}},
         {{"xp12_5_1gi8", 1}}},
    };
    for (const Case& c : cases)
        for (int turns = 0; turns < 6; ++turns)
            for (const bool mirrored : {false, true}) {
                life::TCellField field;
                for (const auto& [cells, at] : c.placed) {
                    auto moved = CellsOfCode(cells);
                    // The offset is added before Place, so the whole arrangement turns and mirrors
                    // as one piece about the origin.
                    for (auto& g : moved) g = {g.x + at.x, g.y + at.y};
                    Place(field, moved, 0, 0, turns, mirrored);
                }
                for (const auto reading :
                     {life::CensusReading::Objects, life::CensusReading::Groups}) {
                    // Both readings share the field and the 1000-generation limit, and each table
                    // must report the reading that made it.
                    const life::CensusTable table = CensusOf(field, c.rules, 1000, reading);
                    EXPECT_EQ(table.reading, reading);
                    std::map<std::string, std::uint64_t> found;
                    // Only code and count are compared, folded into a map shaped like the case's.
                    for (const auto& [code, e] : table.objects) found[code] = e.count;
                    EXPECT_EQ(found, reading == life::CensusReading::Objects ? c.objects : c.groups)
                        << c.what << ", " << life::CensusReadingName(reading) << ", turns " << turns
                        << (mirrored ? " mirrored" : "");
                }
            }
}

TEST(Census, TheFirstFiveSoupsOfEachObjectAreKept) {
    life::SoupCensus census(Hex332, 1000);
    const life::TCellField pair = FieldOf("10 10, 10 12");
    // Nine takes, with soup numbers out of order and 4 twice. The count is 9, firstSoup is the
    // least number, 2, and firstSoups holds the five least distinct numbers in order, with 4 kept
    // once.
    for (const std::uint64_t soup : {9, 4, 4, 12, 7, 30, 5, 2, 40}) census.Take(pair, soup);
    const life::CensusEntry& e = census.Table().objects.at("xp2_2_3");
    EXPECT_EQ(e.count, 9u);
    EXPECT_EQ(e.firstSoup, 2u);
    EXPECT_EQ(e.firstSoups, (std::vector<std::uint64_t>{2, 4, 5, 7, 9}));
    // Two tables: the least five of both, each soup once.
    life::SoupCensus other(Hex332, 1000);
    // other adds two copies from soup 3 and one from soup 1. That gives 9 + 3 = 12 copies, and the
    // merged five least are 1 to 5.
    other.Take(FieldOf("10 10, 10 12, 40 100, 41 100"), 3);
    other.Take(pair, 1);
    life::CensusTable sum = census.Table();
    sum.Add(other.Table());
    EXPECT_EQ(sum.objects.at("xp2_2_3").count, 12u);
    EXPECT_EQ(sum.objects.at("xp2_2_3").firstSoups, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sum.objects.at("xp2_2_3").firstSoup, 1u);
}

TEST(Census, FirstSoupsAgreeWithAPlainComputation) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    // Under a sanitizer each soup count is divided by 20, so 10'000 and 2'000 become 500 and 100.
    constexpr std::uint64_t Scale = 20;  // the plain way is slow under the sanitizers
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    constexpr std::uint64_t Scale = 20;
#else
    constexpr std::uint64_t Scale = 1;
#endif
#else
    constexpr std::uint64_t Scale = 1;
#endif
    // The generation limit for both censuses and for the plain computation.
    constexpr std::uint64_t G = 100'000;
    struct Case {
        life::RuleValues rules;
        std::uint64_t soups, splitSoups;  // the plain split is the slow part: on the first ones
    };
    for (const Case& c :
         {Case{Hex332, 10'000 / Scale, 2'000 / Scale}, Case{Hex233, 2'000 / Scale, 600 / Scale}}) {
        // Two censuses on the same soups: objects takes only the first splitSoups soups, while
        // groups takes all of them.
        life::SoupCensus objects(c.rules, G), groups(c.rules, G, life::CensusReading::Groups);
        plain::Result expectedObjects, expectedGroups;
        std::uint32_t seed = 0;
        life::TCellField soup;
        for (std::uint64_t k = 1; k <= c.soups; ++k) {
            life::RandomField(soup, seed);
            if (k <= c.splitSoups) objects.Take(soup, k);
            groups.Take(soup, k);
            // Past splitSoups the plain computation gets a null objects result, so it then fills
            // only the groups result.
            plain::Soup(soup, k, G, c.rules, k <= c.splitSoups ? &expectedObjects : nullptr,
                        expectedGroups);
        }
        // Each census is paired with its plain result and with the number of soups it took.
        for (const auto& [census, expected, soups] :
             {std::tuple{&objects, &expectedObjects, c.splitSoups},
              std::tuple{&groups, &expectedGroups, c.soups}}) {
            const life::CensusTable& table = census->Table();
            // Labels each failure with the reading and the three rule values.
            const std::string what = std::string(life::CensusReadingName(table.reading)) +
                                     " under " + std::to_string(c.rules.continueLifeMin) + " " +
                                     std::to_string(c.rules.continueLifeMax) + " " +
                                     std::to_string(c.rules.bornCount);
            EXPECT_EQ(table.soups, soups) << what;
            EXPECT_EQ(table.noRepeat, expected->noRepeat) << what;
            EXPECT_EQ(table.atBorder, expected->atBorder) << what;
            // A size mismatch stops the comparison here, before the per-code checks.
            ASSERT_EQ(table.objects.size(), expected->objects.size()) << what;
            for (const auto& [code, t] : expected->objects) {
                ASSERT_TRUE(table.objects.count(code)) << code << ", " << what;
                const life::CensusEntry& e = table.objects.at(code);
                EXPECT_EQ(e.count, t.count) << code << ", " << what;
                EXPECT_EQ(e.firstSoup, t.firstSoup) << code << ", " << what;
                EXPECT_EQ(e.firstSoups, t.soups) << code << ", " << what;
                EXPECT_EQ(e.object.period, t.period) << code << ", " << what;
                EXPECT_EQ(e.object.leastCells, t.least) << code << ", " << what;
                EXPECT_EQ(e.object.greatestCells, t.greatest) << code << ", " << what;
            }
        }
    }
}

// The field is 60 columns wide and 135 rows tall: a line of 80 cells along
// Golly's y does not fit, and is put on the field along another direction.
TEST(Census, ObjectsThatFitOnlyTurnedAreTurned) {
    life::CensusObject line;
    line.code = "a line";
    for (std::int64_t y = 0; y < 80; ++y) line.cells.push_back({0, y});
    // Laid out as given, the 80-cell line exceeds the field, and ObjectField throws.
    EXPECT_THROW(life::ObjectField(line), std::length_error);
    // Some other direction fits, and the resulting field holds all 80 cells.
    const std::optional<life::TCellField> field = life::ObjectFieldInSomeTurn(line);
    ASSERT_TRUE(field.has_value());
    int live = 0;
    for (const auto cell : field->bytes) live += cell != 0;
    EXPECT_EQ(live, 80);

    life::CensusObject small;
    small.cells = {{0, 0}, {1, 0}, {1, 1}};  // fits as it is, and is left so
    // An object that fits unturned is placed exactly as ObjectField places it.
    EXPECT_EQ(life::ObjectFieldInSomeTurn(small)->bytes, life::ObjectField(small).bytes);

    life::CensusObject huge;
    for (std::int64_t y = 0; y < 200; ++y) huge.cells.push_back({0, y});
    // 200 cells exceed even the 135 rows, and no turn is expected to fit.
    EXPECT_FALSE(life::ObjectFieldInSomeTurn(huge).has_value());
}
