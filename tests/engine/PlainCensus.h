// A plain census written from the census's definition alone, for the tests
// and as the benchmark's reference: the one-cell step, states and cells kept
// in hash maps, every part of a group run alone on a whole field of its own.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Life.h"

namespace plain {

// The six neighbours of the design, inside the field.
inline std::vector<life::FieldCell> Neighbours(int c, int r) {
    // On an odd row the two side neighbours lie one column to the left, and on an even row one
    // column to the right. The other four share the column, one and two rows away. For (5, 3) this
    // gives (5, 1), (5, 5), (5, 2), (5, 4), (4, 2) and (4, 4). Cells outside 1..CellCols by
    // 1..CellRows are dropped, so an edge cell has fewer than six.
    const int side = r % 2 ? c - 1 : c + 1;
    std::vector<life::FieldCell> all = {{c, r - 2}, {c, r + 2},    {c, r - 1},
                                        {c, r + 1}, {side, r - 1}, {side, r + 1}};
    std::vector<life::FieldCell> inside;
    for (const auto& n : all)
        if (n.c >= 1 && n.c <= life::CellCols && n.r >= 1 && n.r <= life::CellRows)
            inside.push_back(n);
    return inside;
}

inline bool Border(int c, int r) {
    // A border cell is in the first or last column, or in the first two or last two rows.
    return c == 1 || c == life::CellCols || r <= 2 || r >= life::CellRows - 1;
}

// True for a border cell, and for any cell that has one of its in-field neighbours on the border.
inline bool NearBorder(int c, int r) {
    if (Border(c, r)) return true;
    for (const auto& n : Neighbours(c, r))
        if (Border(n.c, n.r)) return true;
    return false;
}

inline std::string Digit(int v) {
    // Maps 0..35 to one character. Callers pass five-bit column values (0..31) and zero-run
    // lengths less four (0..35).
    return std::string(1, "0123456789abcdefghijklmnopqrstuvwxyz"[v]);
}

// The cells code, written the long way: every column's digit, then the
// zeros at the ends dropped and the runs of zeros shortened.
inline std::string Code(const std::set<std::pair<std::int64_t, std::int64_t>>& cells) {
    // Width and height are one past the largest x and y, so the cells must already be shifted to
    // start at zero. An empty set gives no strip and an empty code.
    std::int64_t w = 0, h = 0;
    for (const auto& [x, y] : cells) w = std::max(w, x + 1), h = std::max(h, y + 1);
    std::vector<std::string> strips;
    // Each strip covers five rows, from y = 5s to 5s + 4.
    for (std::int64_t s = 0; s * 5 < h; ++s) {
        std::string digits;
        for (std::int64_t x = 0; x < w; ++x) {
            int v = 0;
            // Row 5s + k sets bit k, so a column with cells on rows 0 and 2 of the strip gives 5,
            // written '5'.
            for (int k = 0; k < 5; ++k) v |= cells.count({x, 5 * s + k}) ? 1 << k : 0;
            digits += Digit(v);
        }
        // Drops trailing zeros. When every digit is zero, find_last_not_of gives npos, npos + 1
        // wraps to 0, and the strip becomes empty.
        digits.erase(digits.find_last_not_of('0') + 1);
        std::string shortened;
        std::size_t i = 0;
        // A lone zero stays '0', two become 'w', three become 'x', and four to 39 become 'y'
        // followed by the run less four. Ten zeros therefore give "y6".
        while (i < digits.size()) {
            std::size_t run = 0;
            while (i + run < digits.size() && digits[i + run] == '0') ++run;
            if (run == 0) {
                shortened += digits[i++];
                continue;
            }
            // Runs above 39 are cut into pieces of 39 written "yz", because 'z' is digit 35 = 39 -
            // 4. For example, 45 zeros give "yz" and then "y2".
            i += run;
            while (run > 39) shortened += "yz", run -= 39;
            if (run <= 3) {
                shortened += run == 1 ? '0' : run == 2 ? 'w' : 'x';
            } else {
                shortened += 'y';
                shortened += Digit(int(run) - 4);
            }
        }
        strips.push_back(shortened);
    }
    std::string code;
    // Strips are joined by 'z', and an empty strip still leaves its separator. An empty strip
    // between "a" and "b" gives "azzb".
    for (std::size_t s = 0; s < strips.size(); ++s) code += (s ? "z" : "") + strips[s];
    return code;
}

struct Found {
    std::string code;
    int period, least, greatest;
};

inline Found Describe(const std::vector<std::vector<life::FieldCell>>& phases) {
    // The period is the number of phases passed in. Least and greatest start at 2^30 and 0, so the
    // first phase sets both.
    Found found{"", static_cast<int>(phases.size()), 1 << 30, 0};
    std::string best;
    std::size_t bestCells = 0;
    for (const auto& phase : phases) {
        found.least = std::min(found.least, static_cast<int>(phase.size()));
        found.greatest = std::max(found.greatest, static_cast<int>(phase.size()));
        // Each phase is tried in six turns and two mirror images, twelve forms in all. Over all
        // phases, the form kept has the fewest cells, then the shortest code, then the first code
        // in byte order.
        for (int turns = 0; turns < 6; ++turns)
            for (int mirror = 0; mirror < 2; ++mirror) {
                std::vector<std::pair<std::int64_t, std::int64_t>> moved;
                for (const auto& cell : phase) {
                    // Golly's coordinates, as the converter documents them.
                    const std::int64_t X = 2 * (cell.c - 1) + (cell.r % 2 == 0);
                    // r + X is always odd, so r + X - 127 is even and the division is exact. (30,
                    // 68) has X = 59 and lands on (0, 0); (1, 1) lands on (-59, -63).
                    std::int64_t x = X - 59, y = (cell.r + X - 127) / 2;
                    // One turn maps (x, y) to (x - y, x). From (1, 0), six turns pass through (1,
                    // 1), (0, 1), (-1, 0), (-1, -1) and (0, -1) and come back to (1, 0), walking
                    // the six neighbours in order.
                    for (int k = 0; k < turns; ++k) std::tie(x, y) = std::pair{x - y, x};
                    if (mirror) std::swap(x, y);
                    moved.emplace_back(x, y);
                }
                // Shifting by the least x and y puts the form's corner at (0, 0), as Code needs.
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
    // A still life (period 1) gets the prefix "xs", and anything else gets "xp" and its period.
    // Four cells in period 2 with code "abc" give "xp2_4_abc".
    found.code = (found.period == 1 ? "xs" : "xp" + std::to_string(found.period) + "_") +
                 std::to_string(bestCells) + "_" + best;
    return found;
}

// One record per code: how often it was counted, plus the first soup number and the period and
// cell counts that Describe gave at its first count.
struct Tally {
    std::uint64_t count = 0, firstSoup = 0;
    int period = 0, least = 0, greatest = 0;
    std::vector<std::uint64_t> soups;  // the first five distinct soups
};

struct Result {
    // noRepeat counts soups with no repeated field in time. atBorder counts groups dropped near
    // the border. objects holds the tallies, kept in code order.
    std::uint64_t noRepeat = 0, atBorder = 0;
    std::map<std::string, Tally> objects;
};

using Cells = std::vector<life::FieldCell>;

inline int Key(const life::FieldCell& x) {
    // Packs a cell into one int, distinct for each cell while rows stay below 1000.
    return x.c * 1000 + x.r;
}

inline void Count(const Cells& object, const std::vector<life::TCellField>& history, std::size_t g,
                  std::size_t p, std::uint64_t number, Result& result) {
    // Collects the object's live cells in each of the p generations of the soup's cycle, starting
    // at generation g.
    std::vector<Cells> phases;
    for (std::size_t i = g; i < g + p; ++i) {
        Cells phase;
        for (const auto& x : object)
            if (history[i](x.c, x.r)) phase.push_back(x);
        phases.push_back(phase);
    }
    std::size_t q = 1;
    while (q < p && (p % q || phases[q] != phases[0])) ++q;
    phases.resize(q);
    const Found f = Describe(phases);
    Tally& t = result.objects[f.code];
    // count is raised before the test, so a new tally is filled in with count 1 and this soup as
    // its first.
    if (t.count++ == 0) t = {1, number, f.period, f.least, f.greatest, {}};
    // Only the latest soup number is compared, so several copies of one object in the same soup
    // add that number once.
    if (t.soups.size() < 5 && (t.soups.empty() || t.soups.back() != number))
        t.soups.push_back(number);
}

// The group split as the census defines it, run alone on a whole field of
// its own with the one-cell step.
inline std::vector<Cells> Split(const Cells& group, const std::vector<life::TCellField>& history,
                                std::size_t g, std::size_t p, const life::RuleValues& rules) {
    // Every cell starts as its own part, labelled with its index in group. Merging keeps the
    // smaller label, so a part's label is always the index of one of its own cells.
    std::unordered_map<int, int> label;  // cell -> part
    for (std::size_t k = 0; k < group.size(); ++k) label[Key(group[k])] = static_cast<int>(k);
    // Relabels every cell of the larger part with the smaller label, in one pass over the whole
    // map.
    const auto merge = [&](int a, int b) {
        if (a == b) return;
        const int keep = std::min(a, b), gone = std::max(a, b);
        for (auto& entry : label)
            if (entry.second == gone) entry.second = keep;
    };
    // First, cells that are live neighbours in any generation of the cycle join one part.
    for (std::size_t i = g; i < g + p; ++i)
        for (const auto& a : group)
            if (history[i](a.c, a.r))
                for (const auto& b : Neighbours(a.c, a.r))
                    if (label.count(Key(b)) && history[i](b.c, b.r))
                        merge(label[Key(a)], label[Key(b)]);
    // Each part is then run alone and checked against the soup, and any mismatch joins the parts
    // nearby. The loop repeats until every part runs true on its own; each round with joins leaves
    // fewer parts, so it ends.
    while (true) {
        std::set<int> parts;
        for (const auto& entry : label) parts.insert(entry.second);
        std::vector<std::pair<int, int>> joins;
        for (const int part : parts) {
            life::TCellField alone, mine;
            for (const auto& x : group)
                if (label[Key(x)] == part) {
                    mine(x.c, x.r) = 1;
                    // The part starts from its own cells as they are at generation g. mine marks
                    // where it may live.
                    alone(x.c, x.r) = history[g](x.c, x.r);
                }
            for (std::size_t t = 1; t <= p; ++t) {
                life::NextGeneration(alone, rules);
                const life::TCellField& was = history[g + t - 1];
                // After t steps the part should match history[g + t]. For t = p this wraps to
                // history[g], because history holds only generations 0 to g + p - 1.
                const life::TCellField& is = history[g + t % p];
                life::TCellField expected;
                for (std::size_t i = 0; i < expected.bytes.size(); ++i)
                    expected.bytes[i] = mine.bytes[i] & is.bytes[i];
                // The part matches when it is live exactly where it owns a cell that the soup has
                // live.
                if (alone.bytes == expected.bytes) continue;
                bool differs = false;
                for (int k = 0; k < life::CellCount; ++k) {
                    const std::size_t i = static_cast<std::size_t>(k);
                    if ((alone.bytes[i] != 0) == (mine.bytes[i] && is.bytes[i])) continue;
                    differs = true;
                    // Field bytes run down each column, so index k is column k / CellRows + 1 and
                    // row k % CellRows + 1. For example, index CellRows is column 2, row 1.
                    const life::FieldCell cell{k / life::CellRows + 1, k % life::CellRows + 1};
                    const auto it = label.find(Key(cell));
                    // A wrong cell that belongs to another part joins the two parts. So does any
                    // other part's cell at or next to the wrong cell that was live one generation
                    // before.
                    if (it != label.end() && it->second != part)
                        joins.emplace_back(part, it->second);
                    Cells near = Neighbours(cell.c, cell.r);
                    near.push_back(cell);
                    for (const auto& n : near) {
                        const auto other = label.find(Key(n));
                        if (other != label.end() && other->second != part && was(n.c, n.r))
                            joins.emplace_back(part, other->second);
                    }
                }
                // Once a step differs, the later steps of this part are not checked.
                if (differs) break;
            }
        }
        if (joins.empty()) break;
        for (const auto& [a, b] : joins) {
            // The labels may have moved with the joins before.
            const int la = label[Key(group[static_cast<std::size_t>(a)])];
            const int lb = label[Key(group[static_cast<std::size_t>(b)])];
            merge(la, lb);
        }
    }
    std::map<int, Cells> objects;
    // std::map orders parts by label, so they come out in the order of their first cell in group.
    for (const auto& x : group) objects[label[Key(x)]].push_back(x);
    std::vector<Cells> split;
    for (auto& [part, cells] : objects) split.push_back(cells);
    return split;
}

// One soup into both readings: groups, and objects (groups split) unless
// `objects` is null.
inline void Soup(const life::TCellField& start, std::uint64_t number, std::uint64_t maxGenerations,
                 const life::RuleValues& rules, Result* objects, Result& groups) {
    // unused takes the object counts when none are wanted, so the steps below need no null checks.
    Result unused;
    const bool split = objects != nullptr;
    if (!objects) objects = &unused;
    std::vector<life::TCellField> history{start};
    // seen maps each field's bytes to the generation it first appeared in, to find the first
    // repeat.
    std::unordered_map<std::string, std::size_t> seen{
        {std::string(start.bytes.begin(), start.bytes.end()), 0}};
    std::size_t g = 0, p = 0;
    for (std::size_t n = 1; n <= maxGenerations; ++n) {
        life::TCellField next = history.back();
        life::NextGeneration(next, rules);
        const auto [it, fresh] = seen.emplace(std::string(next.bytes.begin(), next.bytes.end()), n);
        if (!fresh) {
            // If generation n equals generation g, the soup cycles from g with period n - g. A
            // repeat at n = 5 of generation 3 gives g = 3 and p = 2, and history then holds
            // generations 0 to n - 1.
            g = it->second, p = n - g;
            break;
        }
        history.push_back(next);
    }
    // No repeat within maxGenerations, including when maxGenerations is 0, counts the soup once as
    // noRepeat in both results.
    if (p == 0) {
        ++objects->noRepeat, ++groups.noRepeat;
        return;
    }
    std::unordered_set<int> all, done;
    // all holds every cell that is live at any point of the cycle.
    for (std::size_t i = g; i < g + p; ++i)
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r)
                if (history[i](c, r)) all.insert(Key({c, r}));
    // Groups grow from the first unused cell in column order. Each step adds any cell of all
    // within two neighbour steps of a group cell, so cells with one empty cell between them share
    // a group.
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            if (!all.count(Key({c, r})) || done.count(Key({c, r}))) continue;
            Cells group{{c, r}};
            done.insert(Key({c, r}));
            for (std::size_t i = 0; i < group.size(); ++i)
                for (const auto& n : Neighbours(group[i].c, group[i].r)) {
                    Cells near = Neighbours(n.c, n.r);
                    near.push_back(n);
                    for (const auto& m : near)
                        if (all.count(Key(m)) && done.insert(Key(m)).second) group.push_back(m);
                }
            // A group with any cell on or next to the border is counted once as atBorder in both
            // results, and is neither tallied nor split.
            if (std::any_of(group.begin(), group.end(),
                            [](const life::FieldCell& x) { return NearBorder(x.c, x.r); })) {
                ++objects->atBorder, ++groups.atBorder;
                continue;
            }
            Count(group, history, g, p, number, groups);
            if (split)
                for (const Cells& object : Split(group, history, g, p, rules))
                    Count(object, history, g, p, number, *objects);
        }
}

}  // namespace plain
