// Any rule of the kind against Golly: soups in the middle of the field,
// stepped by the engine and by Golly's batch tool bgolly, must give the same
// cells, mapped through HexSkew.h, for as long as no cell has come near the
// border, where ours always die and Golly's plane goes on. B0 rules are left
// out: Golly does not run them as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "TempDir.h"
#include "TestFields.h"

using namespace testing_fields;

namespace {

std::filesystem::path FindBgolly() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "bgolly";
        if (!folder.empty() && std::filesystem::exists(candidate)) return candidate;
    }
    return {};
}

// The live cells in Golly's coordinates, moved so that the least x and y are 0:
// Golly writes no position, so patterns are compared up to a translation.
using Shape = std::set<std::pair<std::int64_t, std::int64_t>>;

Shape ShapeOf(const life::TCellField& field) {
    Shape cells;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            if (field(c, r)) {
                const life::GollyCell g = life::ToGolly(c, r);
                minX = std::min(minX, g.x);
                minY = std::min(minY, g.y);
                cells.insert({g.x, g.y});
            }
    Shape shape;
    for (const auto& cell : cells) shape.insert({cell.first - minX, cell.second - minY});
    return shape;
}

// No live cell where the next step could reach the border: the border cells
// and their neighbours (columns 1, 2, 59, 60 and rows 1..4, 132..135).
bool AwayFromTheBorder(const life::TCellField& field) {
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            if (field(c, r) && (c < 3 || c > 58 || r < 5 || r > 131)) return false;
    return true;
}

// Golly's generation `generations` of the RLE file `in`.
life::RlePattern RunBgolly(const std::filesystem::path& bgolly, const TempDir& dir,
                           const std::filesystem::path& in, int generations) {
    const std::filesystem::path out = dir / "theirs.rle";
    std::filesystem::remove(out);
    const std::string command = "'" + bgolly.string() + "' -q -q -m " +
                                std::to_string(generations) + " -o '" + out.string() + "' '" +
                                in.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return life::LoadRle(out);
}

TEST(GollyComparison, RandomRulesGiveTheSameCellsAsBgolly) {
    const std::filesystem::path bgolly = FindBgolly();
    if (bgolly.empty()) GTEST_SKIP() << "bgolly is not installed (Debian package golly)";
    constexpr int Rules = 300;
    constexpr int MostGenerations = 40;
    TempDir dir;
    std::mt19937 random(25);
    int compared = 0, generationsCompared = 0, diedOut = 0, reachedTheBorder = 0;
    for (int trial = 0; trial < Rules; ++trial) {
        // Any of the 16,384 rules but those with birth on 0 neighbours.
        const life::RuleTable rule{static_cast<std::uint8_t>(random() & 0x7F),
                                   static_cast<std::uint8_t>(random() & 0x7E)};
        life::TCellField field;
        for (int c = 25; c <= 35; ++c)
            for (int r = 58; r <= 78; ++r) field(c, r) = random() % 3 == 0;

        // Ours, as far as the comparison holds: generation `last` is the
        // first with a cell near the border, or MostGenerations.
        life::TCellField ours = field, atOne;
        int last = 0;
        while (last < MostGenerations && AwayFromTheBorder(ours) && life::LiveCellCount(ours) > 0) {
            life::NextGeneration(ours, rule);
            if (++last == 1) atOne = ours;
        }
        if (last == 0) continue;
        if (!AwayFromTheBorder(ours)) ++reachedTheBorder;
        if (life::LiveCellCount(ours) == 0) ++diedOut;

        const std::filesystem::path in = dir / "soup.rle";
        WriteFile(in, life::FormatRle(field, rule));
        const std::string name = life::FormatGollyRule(rule);
        for (const int g : {1, last}) {
            const life::RlePattern theirs = RunBgolly(bgolly, dir, in, g);
            ASSERT_EQ(theirs.rule, rule) << name;
            ASSERT_FALSE(theirs.droppedCells) << name << " generation " << g;
            ASSERT_EQ(ShapeOf(theirs.field), ShapeOf(g == 1 ? atOne : ours))
                << name << " generation " << g;
            if (g == last) break;
        }
        ++compared;
        generationsCompared += last;
    }
    std::cout << compared << " rules agree with bgolly at generation 1 and at the last "
              << "generation before a cell comes near the border (at most " << MostGenerations
              << "): " << generationsCompared << " generations stepped, " << reachedTheBorder
              << " soups reached the border, " << diedOut << " died out\n";
    EXPECT_GE(compared, Rules * 9 / 10);
}

}  // namespace
