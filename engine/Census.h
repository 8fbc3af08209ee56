// A census of the objects that soups (random fields) leave behind, after the
// way the Life community learns a rule. The definition, so that any two
// correct censuses agree:
// - a soup runs to its first repeated state, within G generations (the cycle
//   is the p states from generation g on, g + p <= G), else it counts as
//   "no repeat";
// - the live cells of all p phases together are split into groups: two cells
//   are in one group when they are at most two steps apart on the lattice,
//   and groups are the connected parts of that relation; such groups never
//   meet, so each one runs on its own;
// - a group with a cell, in some phase, on the border or next to it is
//   counted "at the border" and no further;
// - every other group is split into objects (the groups reading, kept for
//   comparison, counts each group as one object):
//   1. its first parts are the connected parts of the relation "neighbours,
//      both alive in one phase";
//   2. each part is run alone from its cells of phase 0 for p generations;
//      a part that, at the first generation t where it differs from its
//      cells in the group, differs at a cell m is joined with the part m
//      belongs to, if another, and with every other part that has a cell
//      alive at t - 1 on m or next to it (those cells are what changes it);
//      all parts are run, then all joins made at once, so the outcome
//      depends on no order and no turn of the field;
//   3. step 2 again until every part, run alone, does in every phase exactly
//      what it does in the group; each part is then one object. A part that
//      cannot be split stays one object: touching still lifes (a
//      pseudo-object) are one part from step 1 and stay one;
// - an object's period q is the least q with its cells q phases apart the
//   same (1: a still life, more: an oscillator), its size the least and
//   greatest number of its live cells over its phases;
// - its code is the same whatever its place, turn or phase (ObjectCode).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CellField.h"
#include "HexSkew.h"
#include "RowBits.h"
#include "Rules.h"

namespace life {

// One object as the census names it.
struct CensusObject {
    std::string code;
    int period = 1;
    int leastCells = 0, greatestCells = 0;
    // Its least form (the cells its code encodes): a phase of least cells,
    // in Golly's hexagonal coordinates, with least x and least y 0.
    std::vector<GollyCell> cells;

    friend bool operator==(const CensusObject&, const CensusObject&) = default;
};

// "still life" for period 1, else "oscillator".
std::string ObjectKindName(int period);

// The code of an object, given its q phases in order (cells in Golly's
// coordinates, anywhere). Of the forms of its cells under the 12 symmetries
// of the lattice (the turn (x, y) -> (x - y, x) six times, with and without
// the mirror (x, y) -> (y, x)) in each phase, moved to least x = least y = 0,
// the least is the one with fewest cells, then the shortest cells code, then
// the first cells code in ASCII order. The code is
//   xs{n}_{cells}       a still life of n cells
//   xp{q}_{n}_{cells}   an oscillator of period q, n cells in its least form
// where {cells} encodes the least form in strips of five rows (y = 0..4,
// 5..9, ...), joined by "z": in each strip one character per column x, the
// digits 0-9 and letters a-v for the values 0 to 31 of its five cells
// (bit k: row 5s + k), zeros at the end of a strip left out, and runs of
// zeros written short: "w" two, "x" three, "y" then a digit or letter of
// 0 to 35 for 4 to 39 of them.
CensusObject DescribeObject(const std::vector<std::vector<GollyCell>>& phases);

// The cells part of a code for cells with least x = least y = 0.
std::string CellsCode(std::vector<GollyCell> cells);

// The field holding only `object` in its least form, around the middle of
// the field. Throws std::length_error when it does not fit well inside.
TCellField ObjectField(const CensusObject& object);

// The same for the first of the least form's twelve turns and mirrors (the
// least form itself first) that fits well inside; none when none does. The
// field is 135 rows tall but 60 columns wide: a long object may fit only
// along one of the grid's directions.
std::optional<TCellField> ObjectFieldInSomeTurn(const CensusObject& object);

// How many of the soups an object was found in a table keeps, least first.
inline constexpr std::size_t FirstSoupsKept = 5;

struct CensusEntry {
    CensusObject object;
    std::uint64_t count = 0;
    std::uint64_t firstSoup = 0;  // the least soup number it was found in
    // The least soup numbers it was found in, each once, ascending, at most
    // FirstSoupsKept; firstSoups[0] is firstSoup.
    std::vector<std::uint64_t> firstSoups;

    // Counts one more of it, found in `soup`.
    void Found(std::uint64_t soup);
    // Adds the soups of `other` to firstSoups (and firstSoup).
    void AddSoups(const std::vector<std::uint64_t>& other);
};

// What one counted thing is: an object (groups split as above) or a whole group.
enum class CensusReading { Objects, Groups };

// "objects" or "groups", as tables write it.
const char* CensusReadingName(CensusReading reading);

// The soup that holds a record: the greatest value, the least soup number among equals.
struct CensusRecord {
    std::uint64_t value = 0;
    std::uint64_t soup = 0;  // 0: none yet

    void Add(std::uint64_t newValue, std::uint64_t newSoup);
    void Add(const CensusRecord& other) { Add(other.value, other.soup); }
    friend bool operator==(const CensusRecord&, const CensusRecord&) = default;
};

struct CensusTable {
    CensusReading reading = CensusReading::Objects;
    std::uint64_t soups = 0;
    std::uint64_t noRepeat = 0;
    std::uint64_t atBorder = 0;
    // Of the soups that repeat: the longest way into the cycle (g) and the
    // longest cycle of the whole field (p), for soups worth watching.
    CensusRecord longestTransient, longestPeriod;
    std::map<std::string, CensusEntry> objects;  // by code

    std::uint64_t ObjectCount() const;
    // Adds the counts of `other` (of the same reading), keeping the earliest soups.
    void Add(const CensusTable& other);
    // By count, most first, then by code.
    std::vector<const CensusEntry*> Sorted() const;
};

// Takes soups one by one under one set of rules and counts what they leave;
// one per thread. Not for rules with birth on 0 neighbours (B0), under which
// empty cells are born, so that groups apart can meet: the constructor throws
// std::invalid_argument. Memory: the table, a cache of the groups and objects
// seen (by their cells in phase 0, so that a group seen before costs a lookup
// and no string) and a few thousand states.
class SoupCensus {
  public:
    SoupCensus(const RuleValues& rules, std::uint64_t maxGenerations,
               CensusReading reading = CensusReading::Objects);
    SoupCensus(const RuleTable& rule, std::uint64_t maxGenerations,
               CensusReading reading = CensusReading::Objects);
    ~SoupCensus();
    SoupCensus(const SoupCensus&) = delete;
    SoupCensus& operator=(const SoupCensus&) = delete;

    // Runs `soup` and adds what it leaves, under the number `soupNumber`.
    void Take(const RowBits& soup, std::uint64_t soupNumber);
    void Take(const TCellField& soup, std::uint64_t soupNumber);

    const CensusTable& Table() const;

  private:
    struct Work;
    std::unique_ptr<Work> work_;
};

}  // namespace life
