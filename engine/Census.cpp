#include "Census.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <unordered_map>

#include "Analysis.h"
#include "GollyRule.h"
#include "Trajectory.h"

namespace life {

namespace {

constexpr std::array<GollyCell, 6> Neighbours = {
    {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}}};

// Every cell at most two steps away: the neighbours and the sums of two of them.
constexpr std::array<GollyCell, 18> WithinTwo() {
    std::array<GollyCell, 18> cells{};
    int n = 0;
    const auto add = [&](GollyCell cell) {
        if (cell.x == 0 && cell.y == 0) return;
        for (int i = 0; i < n; ++i)
            if (cells[i] == cell) return;
        cells[n++] = cell;
    };
    for (const GollyCell a : Neighbours) add(a);
    for (const GollyCell a : Neighbours)
        for (const GollyCell b : Neighbours) add({a.x + b.x, a.y + b.y});
    return cells;
}
constexpr std::array<GollyCell, 18> Stencil = WithinTwo();

bool OnBorder(int c, int r) {
    return c <= 1 || c >= CellCols || r <= 2 || r >= CellRows - 1;
}

// Border cells and their neighbours.
std::array<bool, CellCount> NearBorderCells() {
    std::array<bool, CellCount> near{};
    for (int c = 1; c <= CellCols; ++c)
        for (int r = 1; r <= CellRows; ++r) {
            if (!OnBorder(c, r)) continue;
            near[CellIndex(c, r)] = true;
            const GollyCell g = ToGolly(c, r);
            for (const GollyCell d : Neighbours)
                if (const auto n = FromGolly(g.x + d.x, g.y + d.y))
                    near[CellIndex(n->c, n->r)] = true;
        }
    return near;
}

// The twelve symmetries: k turns, then the mirror when `mirrored`.
GollyCell Transform(GollyCell cell, int turns, bool mirrored) {
    for (int k = 0; k < turns; ++k) cell = {cell.x - cell.y, cell.x};
    if (mirrored) cell = {cell.y, cell.x};
    return cell;
}

void MoveToOrigin(std::vector<GollyCell>& cells) {
    if (cells.empty()) return;
    std::int64_t x = cells[0].x, y = cells[0].y;
    for (const GollyCell& c : cells) x = std::min(x, c.x), y = std::min(y, c.y);
    for (GollyCell& c : cells) c.x -= x, c.y -= y;
}

constexpr const char* Digits = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string ShortZeros(const std::string& strip) {
    std::string out;
    for (std::size_t i = 0; i < strip.size();) {
        if (strip[i] != '0') {
            out += strip[i++];
            continue;
        }
        std::size_t run = 0;
        while (i + run < strip.size() && strip[i + run] == '0') ++run;
        i += run;
        for (; run >= 4; run -= std::min<std::size_t>(run, 39)) {
            out += 'y';
            out += Digits[std::min<std::size_t>(run, 39) - 4];
        }
        if (run == 3) out += 'x';
        if (run == 2) out += 'w';
        if (run == 1) out += '0';
    }
    return out;
}

bool LessForm(const std::string& a, std::size_t aCells, const std::string& b, std::size_t bCells) {
    if (aCells != bCells) return aCells < bCells;
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// How many states are kept for the exact first repeat; longer runs are
// left to the analysis of a single field.
constexpr int HistoryLength = 4096;
constexpr std::size_t HashSlots = 2 * HistoryLength;
// Most soups repeat within a few hundred generations: their states go into a
// table small enough to stay in the first-level cache beside the states.
constexpr std::size_t SmallRun = 256, SmallSlots = 2 * SmallRun;
constexpr int EpochShift = 13;  // HistoryLength + 1 fits below
constexpr std::uint32_t EpochLow = (std::uint32_t{1} << EpochShift) - 1;
static_assert(HistoryLength + 1 <= EpochLow);

// Rows of a field, with four spare on either side: the reach of a cell in a
// group is four rows up and down. Row r is at r + ReachRows.
constexpr int ReachRows = 4;
using PaddedRows = std::array<std::uint64_t, CellRows + 2 * ReachRows + 1>;

// The cells at most two steps from a cell, as masks of columns c - 1, c and
// c + 1 (bits 0, 1, 2) in each of the rows r - 4 .. r + 4; the offsets hang
// only on whether r is odd (the screen column of (c, r) is 2(c - 1), plus 1
// on even rows).
using Reach = std::array<std::uint64_t, 2 * ReachRows + 1>;
constexpr std::array<Reach, 2> MakeReach() {
    std::array<Reach, 2> reach{};
    for (const int r : {68, 69}) {
        const GollyCell at = ToGolly(30, r);
        for (const GollyCell d : Stencil) {
            const FieldCell n = FromGolly(at.x + d.x, at.y + d.y).value();
            if (n.c < 29 || n.c > 31 || n.r < r - ReachRows || n.r > r + ReachRows)
                throw "a cell within two steps lies outside the reach";
            reach[static_cast<std::size_t>(r % 2)][static_cast<std::size_t>(n.r - r + ReachRows)] |=
                std::uint64_t{1} << (n.c - 29);
        }
    }
    return reach;
}
constexpr std::array<Reach, 2> CellReach = MakeReach();

// Beyond any coordinate of the field, for least and greatest.
constexpr std::int64_t Far = std::int64_t{1} << 20;

bool Alive(const RowBits& bits, int c, int r) {
    return (bits.Row(r) >> (c - 1)) & 1;
}

}  // namespace

std::string ObjectKindName(int period) {
    return period == 1 ? "still life" : "oscillator";
}

std::string CellsCode(std::vector<GollyCell> cells) {
    std::int64_t width = 0, height = 0;
    for (const GollyCell& c : cells)
        width = std::max(width, c.x + 1), height = std::max(height, c.y + 1);
    std::vector<int> strips(static_cast<std::size_t>((height + 4) / 5 * width), 0);
    for (const GollyCell& c : cells)
        strips[static_cast<std::size_t>(c.y / 5 * width + c.x)] |= 1 << (c.y % 5);
    std::string code;
    for (std::int64_t s = 0; s < (height + 4) / 5; ++s) {
        std::string strip;
        for (std::int64_t x = 0; x < width; ++x)
            strip += Digits[strips[static_cast<std::size_t>(s * width + x)]];
        while (!strip.empty() && strip.back() == '0') strip.pop_back();
        if (s) code += 'z';
        code += ShortZeros(strip);
    }
    return code;
}

CensusObject DescribeObject(const std::vector<std::vector<GollyCell>>& phases) {
    CensusObject object;
    object.period = static_cast<int>(phases.size());
    object.leastCells = object.greatestCells = static_cast<int>(phases.at(0).size());
    std::string best;
    for (const std::vector<GollyCell>& phase : phases) {
        const int n = static_cast<int>(phase.size());
        object.leastCells = std::min(object.leastCells, n);
        object.greatestCells = std::max(object.greatestCells, n);
        for (int turns = 0; turns < 6; ++turns)
            for (const bool mirrored : {false, true}) {
                std::vector<GollyCell> form;
                form.reserve(phase.size());
                for (const GollyCell& c : phase) form.push_back(Transform(c, turns, mirrored));
                MoveToOrigin(form);
                std::string code = CellsCode(form);
                if (object.cells.empty() ||
                    LessForm(code, form.size(), best, object.cells.size())) {
                    best = std::move(code);
                    object.cells = std::move(form);
                }
            }
    }
    std::sort(object.cells.begin(), object.cells.end(),
              [](GollyCell a, GollyCell b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const std::string n = std::to_string(object.cells.size());
    object.code = object.period == 1 ? "xs" + n + "_" + best
                                     : "xp" + std::to_string(object.period) + "_" + n + "_" + best;
    return object;
}

TCellField ObjectField(const CensusObject& object) {
    std::int64_t width = 0, height = 0;
    for (const GollyCell& c : object.cells)
        width = std::max(width, c.x + 1), height = std::max(height, c.y + 1);
    static const std::array<bool, CellCount> nearBorder = NearBorderCells();
    TCellField field;
    for (const GollyCell& c : object.cells) {
        const auto cell = FromGolly(c.x - width / 2, c.y - height / 2);
        if (!cell || nearBorder[CellIndex(cell->c, cell->r)])
            throw std::length_error("the object " + object.code + " does not fit on the field");
        field(cell->c, cell->r) = 1;
    }
    return field;
}

std::optional<TCellField> ObjectFieldInSomeTurn(const CensusObject& object) {
    for (const bool mirrored : {false, true})
        for (int turns = 0; turns < 6; ++turns) {
            CensusObject turned = object;
            for (GollyCell& c : turned.cells) c = Transform(c, turns, mirrored);
            MoveToOrigin(turned.cells);
            try {
                return ObjectField(turned);
            } catch (const std::length_error&) {
                // The next way round, then.
            }
        }
    return std::nullopt;
}

void CensusRecord::Add(std::uint64_t newValue, std::uint64_t newSoup) {
    if (newSoup == 0) return;
    if (soup == 0 || newValue > value || (newValue == value && newSoup < soup))
        value = newValue, soup = newSoup;
}

void CensusEntry::Found(std::uint64_t soup) {
    ++count;
    // Soups come in ascending order on each thread: the usual case returns here.
    if (firstSoups.size() == FirstSoupsKept && soup >= firstSoups.back()) return;
    if (firstSoups.capacity() < FirstSoupsKept) firstSoups.reserve(FirstSoupsKept);
    const auto at = std::lower_bound(firstSoups.begin(), firstSoups.end(), soup);
    if (at != firstSoups.end() && *at == soup) return;
    firstSoups.insert(at, soup);
    if (firstSoups.size() > FirstSoupsKept) firstSoups.pop_back();
    firstSoup = firstSoups.front();
}

void CensusEntry::AddSoups(const std::vector<std::uint64_t>& other) {
    std::vector<std::uint64_t> all = firstSoups;
    all.insert(all.end(), other.begin(), other.end());
    if (firstSoup) all.push_back(firstSoup);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    all.erase(std::remove(all.begin(), all.end(), std::uint64_t{0}), all.end());
    if (all.size() > FirstSoupsKept) all.resize(FirstSoupsKept);
    firstSoups = std::move(all);
    if (!firstSoups.empty()) firstSoup = firstSoups.front();
}

const char* CensusReadingName(CensusReading reading) {
    return reading == CensusReading::Groups ? "groups" : "objects";
}

std::uint64_t CensusTable::ObjectCount() const {
    std::uint64_t total = 0;
    for (const auto& entry : objects) total += entry.second.count;
    return total;
}

void CensusTable::Add(const CensusTable& other) {
    soups += other.soups;
    noRepeat += other.noRepeat;
    atBorder += other.atBorder;
    longestTransient.Add(other.longestTransient);
    longestPeriod.Add(other.longestPeriod);
    for (const auto& [code, entry] : other.objects) {
        const auto [it, fresh] = objects.try_emplace(code, entry);
        if (fresh) continue;
        it->second.count += entry.count;
        std::vector<std::uint64_t> soups = entry.firstSoups;
        if (entry.firstSoup) soups.push_back(entry.firstSoup);
        it->second.AddSoups(soups);
    }
}

std::vector<const CensusEntry*> CensusTable::Sorted() const {
    std::vector<const CensusEntry*> sorted;
    for (const auto& entry : objects) sorted.push_back(&entry.second);
    std::stable_sort(sorted.begin(), sorted.end(), [](const CensusEntry* a, const CensusEntry* b) {
        return a->count > b->count;  // the map has them by code already
    });
    return sorted;
}

namespace {

// Shapes (runs of cells, in words) with a run of 32-bit values each, in flat
// arrays: the hash finds the candidates, a full comparison of the cells proves.
// A slot holds the high half of its shape's hash beside the shape's number,
// so that a probe reads the shape only when the halves agree.
template <class Word>
class ShapeCache {
  public:
    // The values under `key`, or nullptr; their number in `count`.
    const std::uint32_t* Find(const std::vector<Word>& key, std::uint64_t hash,
                              std::size_t& count) const {
        const std::uint64_t tag = hash & TagBits;
        for (std::size_t slot = hash & (slots_.size() - 1); slots_[slot];
             slot = (slot + 1) & (slots_.size() - 1)) {
            if ((slots_[slot] & TagBits) != tag) continue;
            const Shape& s = shapes_[(slots_[slot] & ~TagBits) - 1u];
            if (s.hash == hash && s.keyLength == key.size() &&
                std::equal(key.begin(), key.end(), keys_.begin() + s.key)) {
                count = s.valueLength;
                return values_.data() + s.value;
            }
        }
        return nullptr;
    }

    void Insert(const std::vector<Word>& key, std::uint64_t hash,
                const std::vector<std::uint32_t>& values) {
        if (2 * (shapes_.size() + 1) > slots_.size()) Grow();
        shapes_.push_back({hash, static_cast<std::uint32_t>(keys_.size()),
                           static_cast<std::uint32_t>(key.size()),
                           static_cast<std::uint32_t>(values_.size()),
                           static_cast<std::uint32_t>(values.size())});
        keys_.insert(keys_.end(), key.begin(), key.end());
        values_.insert(values_.end(), values.begin(), values.end());
        Place(shapes_.size() - 1);
    }

  private:
    static constexpr std::uint64_t TagBits = ~std::uint64_t{0} << 32;

    struct Shape {
        std::uint64_t hash;
        std::uint32_t key, keyLength, value, valueLength;
    };

    void Place(std::size_t shape) {
        const std::uint64_t hash = shapes_[shape].hash;
        std::size_t slot = hash & (slots_.size() - 1);
        while (slots_[slot]) slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = (hash & TagBits) | (shape + 1);
    }

    void Grow() {
        slots_.assign(2 * slots_.size(), 0);
        for (std::size_t i = 0; i < shapes_.size(); ++i) Place(i);
    }

    std::vector<Shape> shapes_;
    // The high half of the hash, and shape + 1; 0 for none.
    std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(256, 0);
    std::vector<Word> keys_;
    std::vector<std::uint32_t> values_;
};

template <class Word>
std::uint64_t KeyHash(const std::vector<Word>& key) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = key.size() * K;
    for (const Word v : key) h = (std::rotl(h, 23) ^ v) * K;
    return h ^ (h >> 31);
}

}  // namespace

struct SoupCensus::Work {
    Work(const RuleTable& given, std::uint64_t max, CensusReading how)
        : rules(given), maxGenerations(max) {
        table.reading = how;
    }

    RuleTable rules;
    std::uint64_t maxGenerations;
    std::vector<RowBits> history = std::vector<RowBits>(HistoryLength + 1);
    std::vector<std::uint64_t> digests = std::vector<std::uint64_t>(HistoryLength + 1);
    const StateDigestFunction digest = QuickStateDigest();
    // generation + 1 in the low bits, the soup's epoch above them: a new soup
    // needs no clearing.
    std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(HashSlots);
    std::vector<std::uint32_t> smallSlots = std::vector<std::uint32_t>(SmallSlots);
    std::uint32_t epoch = 0;
    const std::array<bool, CellCount> nearBorder = NearBorderCells();
    const PaddedRows nearBorderRows = [this] {
        PaddedRows rows{};
        for (int c = 1; c <= CellCols; ++c)
            for (int r = 1; r <= CellRows; ++r)
                if (nearBorder[CellIndex(c, r)])
                    rows[static_cast<std::size_t>(r + ReachRows)] |= std::uint64_t{1} << (c - 1);
        return rows;
    }();

    struct Cell {
        GollyCell golly;
        int c, r;
        bool first;  // alive in phase 0
    };
    // The live cells of all phases not yet in a group, of phase 0, and of
    // the group being grown (its rows top to bottom).
    PaddedRows rest{}, first{}, mine{};
    int top = 0, bottom = 0;
    // New cells of the group, to grow from: a row and its cells.
    std::vector<std::pair<int, std::uint64_t>> open;
    std::vector<Cell> group;  // the cells of the group, made only to split it
    std::vector<std::uint64_t> rowKey;
    std::vector<std::uint16_t> key;
    // Groups by their rows in phase 0 (moved to the first column, the first
    // row's parity before them: rows an even number apart are a translation
    // of the lattice): the objects they hold (indices in `entries`); objects
    // by their cells in phase 0: their entry.
    ShapeCache<std::uint64_t> groups;
    ShapeCache<std::uint16_t> objects;
    std::vector<CensusEntry*> entries;
    std::unordered_map<std::string, std::uint32_t> entryOfCode;
    CensusTable table;

    // The splitting of one group, in a window of its own with two cells spare.
    struct Split {
        std::int64_t left = 0, top = 0, width = 0, height = 0;
        std::size_t words = 0;  // of phase bits per cell
        std::vector<std::uint64_t>
            alive;  // cell k alive in phase i: bit i of word k * words + i / 64
        std::vector<std::int32_t> window;     // the group's cell at each place, or -1
        std::vector<int> parent, root;        // parts
        std::vector<std::uint8_t> now, next;  // a part run alone
        std::vector<std::pair<int, int>> joins;
        std::vector<std::uint32_t> found;
        std::vector<std::vector<GollyCell>> phases;
    } split;

    // Finds the cycle; returns its first state in `history` (or nullptr for
    // no repeat) and its period.
    const RowBits* Cycle(std::uint64_t& generation, std::uint64_t& period);
    void Count(const RowBits* phases, std::uint64_t period, std::uint64_t soup);
    void CountGroup(const RowBits* phases, std::uint64_t period, std::uint64_t soup);
    template <int Odd>
    void Grow(int at, std::uint64_t cells);
    // The objects of `group`, into split.found.
    void SplitGroup(const RowBits* phases, std::uint64_t period);
    std::uint32_t PartEntry(std::uint64_t period, int part);
    bool Alive(std::size_t k, std::uint64_t phase) const {
        return (split.alive[k * split.words + phase / 64] >> (phase % 64)) & 1;
    }
    int Find(int k) {
        while (split.parent[static_cast<std::size_t>(k)] != k)
            k = split.parent[static_cast<std::size_t>(k)] =
                split.parent[static_cast<std::size_t>(split.parent[static_cast<std::size_t>(k)])];
        return k;
    }
};

const RowBits* SoupCensus::Work::Cycle(std::uint64_t& generation, std::uint64_t& period) {
    const std::uint64_t steps = std::min<std::uint64_t>(maxGenerations, HistoryLength);
    if (++epoch == std::uint32_t{1} << (32 - EpochShift)) {
        std::fill(slots.begin(), slots.end(), std::uint32_t{0});
        std::fill(smallSlots.begin(), smallSlots.end(), std::uint32_t{0});
        epoch = 1;
    }
    const std::uint32_t mark = epoch << EpochShift;
    std::uint32_t* table = smallSlots.data();
    std::size_t mask = SmallSlots - 1;
    const auto insert = [&](std::size_t n) -> std::size_t {  // the earlier equal state, or n
        std::size_t slot = digests[n] & mask;
        for (; (table[slot] & ~EpochLow) == mark; slot = (slot + 1) & mask) {
            const std::size_t j = (table[slot] & EpochLow) - 1u;
            if (digests[j] == digests[n] && history[j] == history[n]) return j;
        }
        table[slot] = mark | static_cast<std::uint32_t>(n + 1);
        return n;
    };
    digests[0] = digest(history[0]);
    insert(0);
    for (std::size_t n = 1; n <= steps; ++n) {
        if (n == SmallRun) {  // the states so far, all different, into the large table
            table = slots.data();
            mask = HashSlots - 1;
            for (std::size_t j = 0; j < n; ++j) insert(j);
        }
        StepRows(history[n - 1], history[n], rules);
        digests[n] = digest(history[n]);
        if (const std::size_t j = insert(n); j != n) {
            generation = j;
            period = n - j;
            return &history[j];
        }
    }
    if (maxGenerations <= steps) return nullptr;
    // A long run: the single-field analysis tells it exactly, then the
    // phases are made again from the first state of the cycle.
    TCellField start, reached;
    UnpackRows(history[0], start);
    const FieldAnalysis analysis = AnalyseField(start, rules, maxGenerations, &reached);
    if (analysis.verdict == Verdict::NoRepeat) return nullptr;
    generation = analysis.generation;
    period = analysis.period;
    if (history.size() < period) history.resize(period);
    PackRows(reached, history[0]);
    for (std::size_t i = 1; i < period; ++i) StepRows(history[i - 1], history[i], rules);
    return &history[0];
}

void SoupCensus::Work::Count(const RowBits* phases, std::uint64_t period, std::uint64_t soup) {
    RowBits all = phases[0];
    for (std::uint64_t i = 1; i < period; ++i) {
        for (std::size_t k = 0; k < all.odd.size(); ++k) all.odd[k] |= phases[i].odd[k];
        for (std::size_t k = 0; k < all.even.size(); ++k) all.even[k] |= phases[i].even[k];
    }
    for (int r = 1; r <= CellRows; ++r) {
        rest[static_cast<std::size_t>(r + ReachRows)] = all.Row(r);
        first[static_cast<std::size_t>(r + ReachRows)] = phases[0].Row(r);
    }
    // Each group grows from its first cell left in row order, a row of a
    // cell's reach at a time.
    for (int r = 1; r <= CellRows; ++r)
        for (std::uint64_t& seed = rest[static_cast<std::size_t>(r + ReachRows)]; seed;) {
            const std::uint64_t bit = seed & (~seed + 1);
            seed ^= bit;
            mine[static_cast<std::size_t>(r + ReachRows)] = bit;
            top = bottom = r;
            open.assign(1, {r, bit});
            while (!open.empty()) {
                const auto [at, cells] = open.back();
                open.pop_back();
                if (at % 2)
                    Grow<1>(at, cells);
                else
                    Grow<0>(at, cells);
            }
            CountGroup(phases, period, soup);
            for (int g = top; g <= bottom; ++g) mine[static_cast<std::size_t>(g + ReachRows)] = 0;
        }
}

// The cells within two steps of `cells` in row `at` that are in no group
// yet join the group, and are grown from later. The reach is known when
// compiled: each of its rows is a shift or two.
template <int Odd>
void SoupCensus::Work::Grow(int at, std::uint64_t cells) {
#pragma GCC unroll 9
    for (std::size_t d = 0; d < 2 * ReachRows + 1; ++d) {
        const std::uint64_t m = CellReach[Odd][d];
        const std::uint64_t near =
            (m & 1 ? cells >> 1 : 0) | (m & 2 ? cells : 0) | (m & 4 ? cells << 1 : 0);
        std::uint64_t& row = rest[static_cast<std::size_t>(at) + d];
        const std::uint64_t hits = row & near;
        if (!hits) continue;
        row ^= hits;
        mine[static_cast<std::size_t>(at) + d] |= hits;
        const int to = at + static_cast<int>(d) - ReachRows;
        top = std::min(top, to), bottom = std::max(bottom, to);
        open.push_back({to, hits});
    }
}

// The group in `mine`, rows `top` to `bottom`.
void SoupCensus::Work::CountGroup(const RowBits* phases, std::uint64_t period, std::uint64_t soup) {
    const auto at = [](int r) { return static_cast<std::size_t>(r + ReachRows); };
    for (int r = top; r <= bottom; ++r)
        if (mine[at(r)] & nearBorderRows[at(r)]) {
            ++table.atBorder;
            return;
        }
    // The group runs on its own: its cells in phase 0 tell all it does.
    int from = 0, to = 0, left = 64;
    for (int r = top; r <= bottom; ++r)
        if (const std::uint64_t alive = mine[at(r)] & first[at(r)]) {
            if (!from) from = r;
            to = r;
            left = std::min(left, std::countr_zero(alive));
        }
    rowKey.assign(1, static_cast<std::uint64_t>(from % 2));
    for (int r = from; r <= to && from; ++r) rowKey.push_back((mine[at(r)] & first[at(r)]) >> left);
    const std::uint64_t hash = KeyHash(rowKey);
    std::size_t count = 0;
    const std::uint32_t* found = groups.Find(rowKey, hash, count);
    if (!found) {
        group.clear();
        for (int r = top; r <= bottom; ++r)
            for (std::uint64_t row = mine[at(r)]; row; row &= row - 1) {
                const int c = std::countr_zero(row) + 1;
                group.push_back({ToGolly(c, r), c, r, ((first[at(r)] >> (c - 1)) & 1) != 0});
            }
        SplitGroup(phases, period);
        groups.Insert(rowKey, hash, split.found);
        found = split.found.data();
        count = split.found.size();
    }
    for (std::size_t i = 0; i < count; ++i) entries[found[i]]->Found(soup);
}

void SoupCensus::Work::SplitGroup(const RowBits* phases, std::uint64_t period) {
    Split& s = split;
    const std::size_t n = group.size();
    std::int64_t right = -Far, bottom = -Far;
    s.left = Far, s.top = Far;
    for (const Cell& cell : group) {
        const GollyCell g = cell.golly;
        s.left = std::min(s.left, g.x), s.top = std::min(s.top, g.y);
        right = std::max(right, g.x), bottom = std::max(bottom, g.y);
    }
    s.left -= 2, s.top -= 2;
    s.width = right - s.left + 3, s.height = bottom - s.top + 3;
    const auto place = [&](std::size_t k) {
        const GollyCell g = group[k].golly;
        return static_cast<std::size_t>((g.y - s.top) * s.width + (g.x - s.left));
    };
    s.window.assign(static_cast<std::size_t>(s.width * s.height), -1);
    s.words = (period + 63) / 64;
    s.alive.assign(n * s.words, 0);
    for (std::size_t k = 0; k < n; ++k) {
        s.window[place(k)] = static_cast<std::int32_t>(k);
        const Cell& cell = group[k];
        for (std::uint64_t i = 0; i < period; ++i)
            if (life::Alive(phases[i], cell.c, cell.r))
                s.alive[k * s.words + i / 64] |= std::uint64_t{1} << (i % 64);
    }
    const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(s.width);
    const std::array<std::ptrdiff_t, 6> around = {1, -1, w, -w, w + 1, -w - 1};
    s.parent.resize(n);
    for (std::size_t k = 0; k < n; ++k) s.parent[k] = static_cast<int>(k);
    const auto join = [&](int a, int b) {
        a = Find(a), b = Find(b);
        if (a != b) s.parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    };

    if (table.reading == CensusReading::Groups) {
        for (std::size_t k = 0; k < n; ++k) s.parent[k] = 0;
    } else {
        // First parts: neighbours alive in one phase.
        for (std::size_t k = 0; k < n; ++k)
            for (const std::ptrdiff_t d : {around[0], around[2], around[4]}) {
                const std::int32_t j =
                    s.window[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(place(k)) + d)];
                if (j < 0) continue;
                for (std::size_t word = 0; word < s.words; ++word)
                    if (s.alive[k * s.words + word] &
                        s.alive[static_cast<std::size_t>(j) * s.words + word]) {
                        join(static_cast<int>(k), j);
                        break;
                    }
            }
        // Each part alone against the group, until none differs.
        const std::size_t size = s.window.size();
        s.now.assign(size, 0);
        s.next.assign(size, 0);
        s.root.resize(n);
        do {
            s.joins.clear();
            for (std::size_t k = 0; k < n; ++k) s.root[k] = Find(static_cast<int>(k));
            for (std::size_t part = 0; part < n; ++part) {
                if (s.root[part] != static_cast<int>(part)) continue;
                std::fill(s.now.begin(), s.now.end(), std::uint8_t{0});
                std::fill(s.next.begin(), s.next.end(), std::uint8_t{0});
                // Until it first differs, the part alone lives on its own cells,
                // so one cell around them is all that can change.
                std::int64_t x0 = s.width, x1 = 0, y0 = s.height, y1 = 0;
                for (std::size_t k = 0; k < n; ++k) {
                    if (s.root[k] != static_cast<int>(part)) continue;
                    const std::int64_t at = static_cast<std::int64_t>(place(k));
                    x0 = std::min(x0, at % s.width), x1 = std::max(x1, at % s.width);
                    y0 = std::min(y0, at / s.width), y1 = std::max(y1, at / s.width);
                    if (Alive(k, 0)) s.now[place(k)] = 1;
                }
                bool differs = false;
                for (std::uint64_t t = 1; t <= period && !differs; ++t) {
                    const std::uint64_t phase = t % period;
                    for (std::int64_t yy = y0 - 1; yy <= y1 + 1; ++yy)
                        for (std::int64_t xx = x0 - 1; xx <= x1 + 1; ++xx) {
                            const std::size_t i = static_cast<std::size_t>(yy * s.width + xx);
                            int around6 = 0;
                            for (const std::ptrdiff_t d : around)
                                around6 += s.now[static_cast<std::size_t>(
                                    static_cast<std::ptrdiff_t>(i) + d)];
                            const std::uint8_t set = s.now[i] ? rules.survive : rules.born;
                            const std::uint8_t alive = (set >> around6) & 1;
                            s.next[i] = alive;
                            const std::int32_t k = s.window[i];
                            const bool expected =
                                k >= 0 &&
                                s.root[static_cast<std::size_t>(k)] == static_cast<int>(part) &&
                                Alive(static_cast<std::size_t>(k), phase);
                            if (static_cast<bool>(alive) == expected) continue;
                            // What changes it: a cell of another part it makes, or
                            // the other parts' cells on it or next to it.
                            differs = true;
                            if (k >= 0 &&
                                s.root[static_cast<std::size_t>(k)] != static_cast<int>(part))
                                s.joins.emplace_back(static_cast<int>(part), k);
                            for (const std::ptrdiff_t d :
                                 {std::ptrdiff_t{0}, around[0], around[1], around[2], around[3],
                                  around[4], around[5]}) {
                                const std::int32_t j = s.window[static_cast<std::size_t>(
                                    static_cast<std::ptrdiff_t>(i) + d)];
                                if (j >= 0 &&
                                    s.root[static_cast<std::size_t>(j)] != static_cast<int>(part) &&
                                    Alive(static_cast<std::size_t>(j), t - 1))
                                    s.joins.emplace_back(static_cast<int>(part), j);
                            }
                        }
                    std::swap(s.now, s.next);
                }
            }
            for (const auto& [a, b] : s.joins) join(a, b);
        } while (!s.joins.empty());
    }
    for (std::size_t k = 0; k < n; ++k) s.parent[k] = Find(static_cast<int>(k));
    s.found.clear();
    for (std::size_t k = 0; k < n; ++k)
        if (s.parent[k] == static_cast<int>(k))
            s.found.push_back(PartEntry(period, static_cast<int>(k)));
}

// The entry of the object that is part `part` of the split group.
std::uint32_t SoupCensus::Work::PartEntry(std::uint64_t period, int part) {
    Split& s = split;
    const std::size_t n = group.size();
    const auto cell = [&](std::size_t k) { return group[k].golly; };
    std::int64_t x = Far, y = Far;
    for (std::size_t k = 0; k < n; ++k)
        if (s.parent[k] == part && Alive(k, 0))
            x = std::min(x, cell(k).x), y = std::min(y, cell(k).y);
    key.clear();
    for (std::size_t k = 0; k < n; ++k)
        if (s.parent[k] == part && Alive(k, 0))
            key.push_back(static_cast<std::uint16_t>((cell(k).y - y) << 8 | (cell(k).x - x)));
    std::sort(key.begin(), key.end());
    const std::uint64_t hash = KeyHash(key);
    std::size_t count = 0;
    if (const std::uint32_t* known = objects.Find(key, hash, count)) return *known;

    const auto samePhase = [&](std::uint64_t a, std::uint64_t b) {
        for (std::size_t k = 0; k < n; ++k)
            if (s.parent[k] == part && Alive(k, a) != Alive(k, b)) return false;
        return true;
    };
    std::uint64_t q = 1;
    while (q < period && (period % q != 0 || !samePhase(q, 0))) ++q;
    s.phases.assign(q, {});
    for (std::uint64_t i = 0; i < q; ++i)
        for (std::size_t k = 0; k < n; ++k)
            if (s.parent[k] == part && Alive(k, i)) s.phases[i].push_back(cell(k));
    CensusObject object = DescribeObject(s.phases);
    const auto [it, fresh] =
        entryOfCode.try_emplace(object.code, static_cast<std::uint32_t>(entries.size()));
    if (fresh) {
        const std::string code = object.code;
        entries.push_back(&table.objects.try_emplace(code, CensusEntry{std::move(object), 0, 0, {}})
                               .first->second);
    }
    objects.Insert(key, hash, {it->second});
    return it->second;
}

SoupCensus::SoupCensus(const RuleValues& rules, std::uint64_t maxGenerations, CensusReading reading)
    : SoupCensus(MakeRuleTable(rules), maxGenerations, reading) {}

SoupCensus::SoupCensus(const RuleTable& rule, std::uint64_t maxGenerations, CensusReading reading)
    : work_(std::make_unique<Work>(rule, maxGenerations, reading)) {
    if (BirthOnZero(rule))
        throw std::invalid_argument("a census cannot run a rule with birth on 0 neighbours");
}

SoupCensus::~SoupCensus() = default;

void SoupCensus::Take(const RowBits& soup, std::uint64_t soupNumber) {
    Work& w = *work_;
    ++w.table.soups;
    w.history[0] = soup;
    std::uint64_t generation = 0, period = 0;
    const RowBits* cycle = w.Cycle(generation, period);
    if (!cycle) {
        ++w.table.noRepeat;
        return;
    }
    w.table.longestTransient.Add(generation, soupNumber);
    w.table.longestPeriod.Add(period, soupNumber);
    w.Count(cycle, period, soupNumber);
}

void SoupCensus::Take(const TCellField& soup, std::uint64_t soupNumber) {
    RowBits bits;
    PackRows(soup, bits);
    Take(bits, soupNumber);
}

const CensusTable& SoupCensus::Table() const {
    return work_->table;
}

}  // namespace life
