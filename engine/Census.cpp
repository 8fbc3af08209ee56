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

// The padded square of Golly cells that holds the field, two cells spare on
// every side for the stencil.
constexpr std::int64_t GridLeft = -59 - 2, GridTop = -63 - 2;
constexpr std::int64_t GridWidth = GollyFieldWidth + 4, GridHeight = GollyFieldHeight + 4;

std::size_t GridIndex(GollyCell g) {
    return static_cast<std::size_t>((g.y - GridTop) * GridWidth + (g.x - GridLeft));
}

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
        it->second.firstSoup = std::min(it->second.firstSoup, entry.firstSoup);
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

struct SoupCensus::Work {
    Work(const RuleTable& given, std::uint64_t max) : rules(given), maxGenerations(max) {}

    RuleTable rules;
    std::uint64_t maxGenerations;
    std::vector<RowBits> history = std::vector<RowBits>(HistoryLength + 1);
    std::vector<std::uint64_t> digests = std::vector<std::uint64_t>(HistoryLength + 1);
    std::vector<std::uint16_t> slots = std::vector<std::uint16_t>(HashSlots);  // generation + 1
    std::vector<std::int32_t> grid = std::vector<std::int32_t>(GridWidth * GridHeight, -1);
    const std::array<bool, CellCount> nearBorder = NearBorderCells();

    struct Cell {
        GollyCell golly;
        int c, r;
    };
    std::vector<Cell> cells;        // of the union of the phases
    std::vector<int> group, queue;  // group of each cell; the cells of one group
    // Shapes seen in the first phase of a cycle, moved to the origin, and their codes.
    std::unordered_map<std::string, std::string> codes;
    CensusTable table;

    // Finds the cycle; returns its first state in `history` (or nullptr for
    // no repeat) and its period.
    const RowBits* Cycle(std::uint64_t& generation, std::uint64_t& period);
    void Count(const RowBits* phases, std::uint64_t period, std::uint64_t soup);
    void CountGroup(const RowBits* phases, std::uint64_t period, std::uint64_t soup);
};

const RowBits* SoupCensus::Work::Cycle(std::uint64_t& generation, std::uint64_t& period) {
    const std::uint64_t steps = std::min<std::uint64_t>(maxGenerations, HistoryLength);
    std::fill(slots.begin(), slots.end(), std::uint16_t{0});
    const auto insert = [&](std::size_t n) -> std::size_t {  // the earlier equal state, or n
        std::size_t slot = digests[n] & (HashSlots - 1);
        for (; slots[slot]; slot = (slot + 1) & (HashSlots - 1)) {
            const std::size_t j = slots[slot] - 1u;
            if (digests[j] == digests[n] && history[j] == history[n]) return j;
        }
        slots[slot] = static_cast<std::uint16_t>(n + 1);
        return n;
    };
    digests[0] = StateDigest(history[0]);
    insert(0);
    for (std::size_t n = 1; n <= steps; ++n) {
        StepRows(history[n - 1], history[n], rules);
        digests[n] = StateDigest(history[n]);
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
    cells.clear();
    for (int r = 1; r <= CellRows; ++r)
        for (std::uint64_t row = all.Row(r); row; row &= row - 1) {
            const int c = std::countr_zero(row) + 1;
            const GollyCell g = ToGolly(c, r);
            grid[GridIndex(g)] = static_cast<std::int32_t>(cells.size());
            cells.push_back({g, c, r});
        }
    group.assign(cells.size(), -1);
    for (std::size_t seed = 0; seed < cells.size(); ++seed) {
        if (group[seed] >= 0) continue;
        queue.assign(1, static_cast<int>(seed));
        group[seed] = static_cast<int>(seed);
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const GollyCell g = cells[static_cast<std::size_t>(queue[q])].golly;
            for (const GollyCell d : Stencil) {
                const std::int32_t k = grid[GridIndex({g.x + d.x, g.y + d.y})];
                if (k >= 0 && group[static_cast<std::size_t>(k)] < 0) {
                    group[static_cast<std::size_t>(k)] = static_cast<int>(seed);
                    queue.push_back(k);
                }
            }
        }
        CountGroup(phases, period, soup);
    }
    for (const Cell& cell : cells) grid[GridIndex(cell.golly)] = -1;
}

// The group in `queue`.
void SoupCensus::Work::CountGroup(const RowBits* phases, std::uint64_t period, std::uint64_t soup) {
    for (const int k : queue) {
        const Cell& cell = cells[static_cast<std::size_t>(k)];
        if (nearBorder[CellIndex(cell.c, cell.r)]) {
            ++table.atBorder;
            return;
        }
    }
    const auto phase = [&](std::uint64_t i) {
        std::vector<GollyCell> alive;
        for (const int k : queue) {
            const Cell& cell = cells[static_cast<std::size_t>(k)];
            if (Alive(phases[i], cell.c, cell.r)) alive.push_back(cell.golly);
        }
        return alive;
    };
    std::vector<GollyCell> first = phase(0);
    const std::vector<GollyCell> raw = first;
    MoveToOrigin(first);
    std::string key;
    std::vector<std::uint16_t> packed;
    for (const GollyCell& c : first) packed.push_back(static_cast<std::uint16_t>(c.y << 8 | c.x));
    std::sort(packed.begin(), packed.end());
    key.assign(reinterpret_cast<const char*>(packed.data()), packed.size() * sizeof packed[0]);

    auto known = codes.find(key);
    if (known == codes.end()) {
        std::uint64_t q = 1;
        while (q < period && (period % q != 0 || phase(q) != raw)) ++q;
        std::vector<std::vector<GollyCell>> cycle{raw};
        for (std::uint64_t i = 1; i < q; ++i) cycle.push_back(phase(i));
        CensusObject object = DescribeObject(cycle);
        table.objects.try_emplace(object.code, CensusEntry{object, 0, soup});
        known = codes.emplace(key, object.code).first;
    }
    CensusEntry& entry = table.objects.at(known->second);
    if (entry.count == 0 || soup < entry.firstSoup) entry.firstSoup = soup;
    ++entry.count;
}

SoupCensus::SoupCensus(const RuleValues& rules, std::uint64_t maxGenerations)
    : SoupCensus(MakeRuleTable(rules), maxGenerations) {}

SoupCensus::SoupCensus(const RuleTable& rule, std::uint64_t maxGenerations)
    : work_(std::make_unique<Work>(rule, maxGenerations)) {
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
