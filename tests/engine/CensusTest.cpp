// The census definition case by case, and the census of the first soups
// against a plain computation written here from the definition alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "TestFields.h"

using namespace testing_fields;

namespace {

// The cells of a code's cells part (after "xs{n}_" or "xp{q}_{n}_").
std::vector<life::GollyCell> CellsOfCode(const std::string& code) {
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::vector<life::GollyCell> cells;
    std::int64_t x = 0, strip = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == 'z') {
            ++strip, x = 0;
        } else if (c == 'w' || c == 'x') {
            x += c == 'w' ? 2 : 3;
        } else if (c == 'y') {
            x += 4 + value(code[++i]);
        } else {
            for (int k = 0; k < 5; ++k)
                if ((value(c) >> k) & 1) cells.push_back({x, 5 * strip + k});
            ++x;
        }
    }
    return cells;
}

std::string CellsPart(const std::string& code) {
    return code.substr(code.find('_', code.starts_with("xp") ? code.find('_') + 1 : 0) + 1);
}

// Cells in Golly's coordinates, turned k times and mirrored as asked, moved by (dx, dy).
void Place(life::TCellField& field, const std::vector<life::GollyCell>& cells, std::int64_t dx,
           std::int64_t dy, int turns = 0, bool mirrored = false) {
    for (life::GollyCell g : cells) {
        for (int k = 0; k < turns; ++k) g = {g.x - g.y, g.x};
        if (mirrored) g = {g.y, g.x};
        const auto cell = life::FromGolly(g.x + dx, g.y + dy);
        ASSERT_TRUE(cell.has_value());
        field(cell->c, cell->r) = 1;
    }
}

life::CensusTable CensusOf(const life::TCellField& field, const life::RuleValues& rules,
                           std::uint64_t maxGenerations = 100'000) {
    life::SoupCensus census(rules, maxGenerations);
    census.Take(field, 1);
    return census.Table();
}

const life::RuleValues Hex332{3, 3, 2};
const life::RuleValues Hex233{2, 3, 3};  // has still lifes

}  // namespace

TEST(Census, FarApartCopiesCountTwiceUnderOneCode) {
    // The pair of the design's example, once in each of its two phases.
    life::TCellField field = FieldOf("10 10, 10 12, 40 100, 41 100");
    const life::CensusTable table = CensusOf(field, Hex332);
    ASSERT_EQ(table.objects.size(), 1u);
    const life::CensusEntry& e = table.objects.begin()->second;
    EXPECT_EQ(e.object.code, "xp2_2_3");
    EXPECT_EQ(e.count, 2u);
    EXPECT_EQ(e.object.period, 2);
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
        const auto cells = CellsOfCode(CellsPart(c.code));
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
        const life::CensusTable table = CensusOf(field, Hex233);
        ASSERT_EQ(table.objects.size(), 1u);
        EXPECT_EQ(table.objects.begin()->second.count, 1u);
        EXPECT_EQ(table.objects.begin()->second.object.leastCells, 6);
        EXPECT_EQ(table.objects.begin()->second.object.period, 1);
    }
    {
        life::TCellField field;
        Place(field, triangle, 0, 0);
        Place(field, triangle, 4, 0);  // three steps apart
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
        EXPECT_EQ(life::ObjectKindName(o.period), c.period == 1 ? "still life" : "oscillator");
        EXPECT_EQ(o.leastCells, c.least) << c.code;
        EXPECT_EQ(o.greatestCells, c.greatest) << c.code;
        // Alone in the middle, as the command saves it: the same object, the same period.
        const life::TCellField alone = life::ObjectField(o);
        EXPECT_EQ(life::LiveCellCount(alone), c.least);
        EXPECT_EQ(CensusOf(alone, c.rules).objects.begin()->first, c.code);
        const life::FieldAnalysis a = life::AnalyseField(alone, c.rules, 1000);
        EXPECT_EQ(a.period, static_cast<std::uint64_t>(c.period)) << c.code;
    }
}

TEST(Census, NoRepeatWithinG) {
    const life::TCellField pair = FieldOf("10 10, 10 12");  // g = 0, p = 2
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

TEST(Census, TablesAddUpKeepingTheEarliestFirstSoup) {
    life::SoupCensus a(Hex332, 1000), b(Hex332, 1000);
    a.Take(FieldOf("10 10, 10 12"), 7);
    b.Take(FieldOf("10 10, 10 12, 40 100, 41 100"), 3);
    life::CensusTable sum = a.Table();
    sum.Add(b.Table());
    EXPECT_EQ(sum.soups, 2u);
    EXPECT_EQ(sum.objects.at("xp2_2_3").count, 3u);
    EXPECT_EQ(sum.objects.at("xp2_2_3").firstSoup, 3u);
}

// ---- the plain computation -------------------------------------------------

namespace plain {

// The six neighbours of the design, inside the field.
std::vector<life::FieldCell> Neighbours(int c, int r) {
    const int side = r % 2 ? c - 1 : c + 1;
    std::vector<life::FieldCell> all = {{c, r - 2}, {c, r + 2},    {c, r - 1},
                                        {c, r + 1}, {side, r - 1}, {side, r + 1}};
    std::vector<life::FieldCell> inside;
    for (const auto& n : all)
        if (n.c >= 1 && n.c <= life::CellCols && n.r >= 1 && n.r <= life::CellRows)
            inside.push_back(n);
    return inside;
}

bool Border(int c, int r) {
    return c == 1 || c == life::CellCols || r <= 2 || r >= life::CellRows - 1;
}

bool NearBorder(int c, int r) {
    if (Border(c, r)) return true;
    for (const auto& n : Neighbours(c, r))
        if (Border(n.c, n.r)) return true;
    return false;
}

std::string Digit(int v) {
    return std::string(1, "0123456789abcdefghijklmnopqrstuvwxyz"[v]);
}

// The cells code, written the long way: every column's digit, then the
// zeros at the ends dropped and the runs of zeros shortened.
std::string Code(const std::set<std::pair<std::int64_t, std::int64_t>>& cells) {
    std::int64_t w = 0, h = 0;
    for (const auto& [x, y] : cells) w = std::max(w, x + 1), h = std::max(h, y + 1);
    std::vector<std::string> strips;
    for (std::int64_t s = 0; s * 5 < h; ++s) {
        std::string digits;
        for (std::int64_t x = 0; x < w; ++x) {
            int v = 0;
            for (int k = 0; k < 5; ++k) v |= cells.count({x, 5 * s + k}) ? 1 << k : 0;
            digits += Digit(v);
        }
        digits.erase(digits.find_last_not_of('0') + 1);
        std::string shortened;
        std::size_t i = 0;
        while (i < digits.size()) {
            std::size_t run = 0;
            while (i + run < digits.size() && digits[i + run] == '0') ++run;
            if (run == 0) {
                shortened += digits[i++];
                continue;
            }
            i += run;
            while (run > 39) shortened += "yz", run -= 39;
            shortened += run == 1   ? "0"
                         : run == 2 ? "w"
                         : run == 3 ? "x"
                                    : "y" + Digit(int(run) - 4);
        }
        strips.push_back(shortened);
    }
    std::string code;
    for (std::size_t s = 0; s < strips.size(); ++s) code += (s ? "z" : "") + strips[s];
    return code;
}

struct Found {
    std::string code;
    int period, least, greatest;
};

Found Describe(const std::vector<std::vector<life::FieldCell>>& phases) {
    Found found{"", static_cast<int>(phases.size()), 1 << 30, 0};
    std::string best;
    std::size_t bestCells = 0;
    for (const auto& phase : phases) {
        found.least = std::min(found.least, static_cast<int>(phase.size()));
        found.greatest = std::max(found.greatest, static_cast<int>(phase.size()));
        for (int turns = 0; turns < 6; ++turns)
            for (int mirror = 0; mirror < 2; ++mirror) {
                std::vector<std::pair<std::int64_t, std::int64_t>> moved;
                for (const auto& cell : phase) {
                    // Golly's coordinates, as the converter documents them.
                    const std::int64_t X = 2 * (cell.c - 1) + (cell.r % 2 == 0);
                    std::int64_t x = X - 59, y = (cell.r + X - 127) / 2;
                    for (int k = 0; k < turns; ++k) std::tie(x, y) = std::pair{x - y, x};
                    if (mirror) std::swap(x, y);
                    moved.emplace_back(x, y);
                }
                std::int64_t mx = moved[0].first, my = moved[0].second;
                for (const auto& [x, y] : moved) mx = std::min(mx, x), my = std::min(my, y);
                std::set<std::pair<std::int64_t, std::int64_t>> form;
                for (const auto& [x, y] : moved) form.insert({x - mx, y - my});
                const std::string code = Code(form);
                const auto key = std::tuple(form.size(), code.size(), code);
                if (best.empty() || key < std::tuple(bestCells, best.size(), best))
                    best = code, bestCells = form.size();
            }
    }
    found.code = (found.period == 1 ? "xs" : "xp" + std::to_string(found.period) + "_") +
                 std::to_string(bestCells) + "_" + best;
    return found;
}

struct ByBytes {
    bool operator()(const life::TCellField& a, const life::TCellField& b) const {
        return a.bytes < b.bytes;
    }
};

struct Tally {
    std::uint64_t count = 0, firstSoup = 0;
    int period = 0, least = 0, greatest = 0;
};

struct Result {
    std::uint64_t noRepeat = 0, atBorder = 0;
    std::map<std::string, Tally> objects;
};

void Soup(const life::TCellField& start, std::uint64_t number, std::uint64_t maxGenerations,
          const life::RuleValues& rules, Result& result) {
    std::vector<life::TCellField> history{start};
    std::map<life::TCellField, std::size_t, ByBytes> seen{{start, 0}};
    std::size_t g = 0, p = 0;
    for (std::size_t n = 1; n <= maxGenerations; ++n) {
        life::TCellField next = history.back();
        life::NextGeneration(next, rules);
        const auto [it, fresh] = seen.emplace(next, n);
        if (!fresh) {
            g = it->second, p = n - g;
            break;
        }
        history.push_back(next);
    }
    if (p == 0) {
        ++result.noRepeat;
        return;
    }
    life::TCellField all;
    for (std::size_t i = g; i < g + p; ++i)
        for (int k = 0; k < life::CellCount; ++k) all.bytes[k] |= history[i].bytes[k];
    life::TCellField done;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            if (!all(c, r) || done(c, r)) continue;
            std::vector<life::FieldCell> group{{c, r}};
            done(c, r) = 1;
            for (std::size_t i = 0; i < group.size(); ++i)
                for (const auto& n : Neighbours(group[i].c, group[i].r)) {
                    std::vector<life::FieldCell> near = Neighbours(n.c, n.r);
                    near.push_back(n);
                    for (const auto& m : near)
                        if (all(m.c, m.r) && !done(m.c, m.r)) {
                            done(m.c, m.r) = 1;
                            group.push_back(m);
                        }
                }
            if (std::any_of(group.begin(), group.end(),
                            [](const life::FieldCell& x) { return NearBorder(x.c, x.r); })) {
                ++result.atBorder;
                continue;
            }
            std::vector<std::vector<life::FieldCell>> phases;
            for (std::size_t i = g; i < g + p; ++i) {
                std::vector<life::FieldCell> phase;
                for (const auto& x : group)
                    if (history[i](x.c, x.r)) phase.push_back(x);
                phases.push_back(phase);
            }
            std::size_t q = 1;
            while (q < p && (p % q || phases[q] != phases[0])) ++q;
            phases.resize(q);
            const Found f = Describe(phases);
            Tally& t = result.objects[f.code];
            if (t.count++ == 0) t = {1, number, f.period, f.least, f.greatest};
        }
}

}  // namespace plain

TEST(Census, FirstSoupsAgreeWithAPlainComputation) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    constexpr std::uint64_t Soups = 500;  // the plain way is slow under the sanitizers
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    constexpr std::uint64_t Soups = 500;
#else
    constexpr std::uint64_t Soups = 10'000;
#endif
#else
    constexpr std::uint64_t Soups = 10'000;
#endif
    constexpr std::uint64_t G = 100'000;
    life::SoupCensus census(Hex332, G);
    plain::Result expected;
    std::uint32_t seed = 0;
    life::TCellField soup;
    for (std::uint64_t k = 1; k <= Soups; ++k) {
        life::RandomField(soup, seed);
        census.Take(soup, k);
        plain::Soup(soup, k, G, Hex332, expected);
    }
    const life::CensusTable& table = census.Table();
    EXPECT_EQ(table.soups, Soups);
    EXPECT_EQ(table.noRepeat, expected.noRepeat);
    EXPECT_EQ(table.atBorder, expected.atBorder);
    ASSERT_EQ(table.objects.size(), expected.objects.size());
    for (const auto& [code, t] : expected.objects) {
        ASSERT_TRUE(table.objects.count(code)) << code;
        const life::CensusEntry& e = table.objects.at(code);
        EXPECT_EQ(e.count, t.count) << code;
        EXPECT_EQ(e.firstSoup, t.firstSoup) << code;
        EXPECT_EQ(e.object.period, t.period) << code;
        EXPECT_EQ(e.object.leastCells, t.least) << code;
        EXPECT_EQ(e.object.greatestCells, t.greatest) << code;
    }
}

// The field is 60 columns wide and 135 rows tall: a line of 80 cells along
// Golly's y does not fit, and is put on the field along another direction.
TEST(Census, ObjectsThatFitOnlyTurnedAreTurned) {
    life::CensusObject line;
    line.code = "a line";
    for (std::int64_t y = 0; y < 80; ++y) line.cells.push_back({0, y});
    EXPECT_THROW(life::ObjectField(line), std::length_error);
    const std::optional<life::TCellField> field = life::ObjectFieldInSomeTurn(line);
    ASSERT_TRUE(field.has_value());
    int live = 0;
    for (const auto cell : field->bytes) live += cell != 0;
    EXPECT_EQ(live, 80);

    life::CensusObject small;
    small.cells = {{0, 0}, {1, 0}, {1, 1}};  // fits as it is, and is left so
    EXPECT_EQ(life::ObjectFieldInSomeTurn(small)->bytes, life::ObjectField(small).bytes);

    life::CensusObject huge;
    for (std::int64_t y = 0; y < 200; ++y) huge.cells.push_back({0, y});
    EXPECT_FALSE(life::ObjectFieldInSomeTurn(huge).has_value());
}
