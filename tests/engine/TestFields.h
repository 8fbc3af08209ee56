// Small helpers for engine tests: fields written as "c r" text, and a guard
// that puts the process-wide rule values back after each test.
#pragma once

#include <sstream>
#include <string>

#include "Life.h"

namespace testing_fields {

// "10 10, 10 12" -> a field with those cells alive.
inline life::TCellField FieldOf(const std::string& cells) {
    life::TCellField field;
    std::istringstream in(cells);
    int c = 0, r = 0;
    char comma = 0;
    while (in >> c >> r) {
        field(c, r) = 1;
        in >> comma;
    }
    return field;
}

// The live cells in storage order, as "c r, c r".
inline std::string CellsOf(const life::TCellField& field) {
    std::string out;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            if (field(c, r))
                out += (out.empty() ? "" : ", ") + std::to_string(c) + " " + std::to_string(r);
    return out;
}

struct RulesGuard {
    std::int32_t min = life::ContinueLifeMin, max = life::ContinueLifeMax, born = life::BornCount;
    std::uint32_t seed = life::RandomSeed;
    RulesGuard() = default;
    RulesGuard(std::int32_t newMin, std::int32_t newMax, std::int32_t newBorn) {
        life::ContinueLifeMin = newMin;
        life::ContinueLifeMax = newMax;
        life::BornCount = newBorn;
    }
    ~RulesGuard() {
        life::ContinueLifeMin = min;
        life::ContinueLifeMax = max;
        life::BornCount = born;
        life::RandomSeed = seed;
    }
};

// The step written straight from the one-cell rule: the reference for the fast one.
inline life::TCellField ReferenceStep(const life::TCellField& field) {
    life::TCellField next;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) next(c, r) = life::NewState(c, r, field) ? 1 : 0;
    return next;
}

}  // namespace testing_fields
