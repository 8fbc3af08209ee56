#include "RowBits.h"

#include <bit>
#include <cstring>

#include "Rules.h"

namespace life {

namespace {

constexpr std::uint64_t LowBitOfEachByte = 0x0101010101010101ull;
// Columns 2..59: the border columns never live on.
constexpr std::uint64_t InteriorColumns =
    ((std::uint64_t{1} << (CellCols - 1)) - 1) & ~std::uint64_t{1};

constexpr int Blocks = (CellRows + 7) / 8;  // rows in blocks of 8 share one 8-byte load
constexpr int LastBlockRows = CellRows - 8 * (Blocks - 1);

std::uint64_t LoadBytes(const std::uint8_t* p, int count) {
    std::uint64_t x = 0;
    std::memcpy(&x, p, static_cast<std::size_t>(count));
    return x;
}

void StoreBytes(std::uint8_t* p, std::uint64_t x, int count) {
    std::memcpy(p, &x, static_cast<std::size_t>(count));
}

// Each byte becomes 1 when it was nonzero, else 0.
std::uint64_t NonzeroBytesToBits(std::uint64_t x) {
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    return x & LowBitOfEachByte;
}

// The memcpy-based loads and stores above read the byte order of the machine.
static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

int ByteShift(int j) {
    return std::endian::native == std::endian::little ? 8 * j : 8 * (7 - j);
}

struct CountBits {
    std::uint64_t b0, b1, b2;
};

// Bit-sliced sum of six one-bit inputs, 0..6 in three bit planes.
inline CountBits CountSix(std::uint64_t x1, std::uint64_t x2, std::uint64_t x3, std::uint64_t x4,
                          std::uint64_t x5, std::uint64_t x6) {
    const std::uint64_t t1 = x1 ^ x2, s1 = t1 ^ x3, c1 = (x1 & x2) | (x3 & t1);
    const std::uint64_t t2 = x4 ^ x5, s2 = t2 ^ x6, c2 = (x4 & x5) | (x6 & t2);
    const std::uint64_t k = s1 & s2, tc = c1 ^ c2;
    return {s1 ^ s2, tc ^ k, (c1 & c2) | (k & tc)};
}

// The rule as eight leaves of a multiplexer tree over the count bits:
// leaf n is dead[n] ^ (flip[n] & alive).
struct RuleMasks {
    std::uint64_t dead[8];
    std::uint64_t flip[8];

    explicit RuleMasks(const RuleTable& t) {
        for (int n = 0; n < 8; ++n) {
            const bool s = (t.survive >> n) & 1, b = (t.born >> n) & 1;
            dead[n] = b ? ~std::uint64_t{0} : 0;
            flip[n] = s != b ? ~std::uint64_t{0} : 0;
        }
    }

    inline std::uint64_t Apply(const CountBits& n, std::uint64_t alive) const {
        std::uint64_t leaf[8];
        for (int i = 0; i < 8; ++i) leaf[i] = dead[i] ^ (flip[i] & alive);
        const std::uint64_t m0 = leaf[0] ^ ((leaf[0] ^ leaf[1]) & n.b0);
        const std::uint64_t m1 = leaf[2] ^ ((leaf[2] ^ leaf[3]) & n.b0);
        const std::uint64_t m2 = leaf[4] ^ ((leaf[4] ^ leaf[5]) & n.b0);
        const std::uint64_t m3 = leaf[6] ^ ((leaf[6] ^ leaf[7]) & n.b0);
        const std::uint64_t h0 = m0 ^ ((m0 ^ m1) & n.b1);
        const std::uint64_t h1 = m2 ^ ((m2 ^ m3) & n.b1);
        return h0 ^ ((h0 ^ h1) & n.b2);
    }
};

}  // namespace

RuleTable CurrentRuleTable() {
    return MakeRuleTable(CurrentRules());
}

namespace {

// Four independent lanes, so that the multiplications overlap.
template <bool WithDigest>
inline RowsMeasure MeasureKernel(const RowBits& bits) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t lane[4] = {1, 2, 3, 4};
    int live = 0;
    const auto add = [&](const auto& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            live += std::popcount(rows[i]);
            if constexpr (WithDigest) lane[i % 4] = (lane[i % 4] ^ rows[i]) * K;
        }
    };
    add(bits.odd);
    add(bits.even);
    const std::uint64_t h =
        (lane[0] ^ std::rotl(lane[1], 16) ^ std::rotl(lane[2], 32) ^ std::rotl(lane[3], 48)) * K;
    return {live, static_cast<std::uint32_t>(h >> 32)};
}

#if defined(__GNUC__) && defined(__x86_64__)
// The population instruction, where the processor has it.
__attribute__((target("popcnt"))) RowsMeasure MeasureWithPopcnt(const RowBits& bits) {
    return MeasureKernel<true>(bits);
}
__attribute__((target("popcnt"))) int CountWithPopcnt(const RowBits& bits) {
    return MeasureKernel<false>(bits).live;
}
bool ProcessorHasPopcnt() {
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
// Counting is a good part of a run told as it goes: where the processor
// counts eight words at once, it does.
__attribute__((target("avx512f,avx512vpopcntdq"))) int CountWithVectorPopcnt(const RowBits& bits) {
    return MeasureKernel<false>(bits).live;
}
bool ProcessorHasVectorPopcnt() {
    static const bool has =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq");
    return has;
}
#endif

}  // namespace

int LiveCellCount(const RowBits& bits) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (ProcessorHasVectorPopcnt()) return CountWithVectorPopcnt(bits);
    if (ProcessorHasPopcnt()) return CountWithPopcnt(bits);
#endif
    return MeasureKernel<false>(bits).live;
}

RowsMeasure MeasureRows(const RowBits& bits) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (ProcessorHasPopcnt()) return MeasureWithPopcnt(bits);
#endif
    return MeasureKernel<true>(bits);
}

namespace {

constexpr int FullGroups = CellCols / 8;
constexpr int LastGroupColumns = CellCols - 8 * FullGroups;

// Rows 1..135 at index r - 1, with room for the whole last block of eight.
using PlainRows = std::array<std::uint64_t, 8 * Blocks>;

// One block of eight rows across the group of columns starting at column
// 8g + 1: byte j of the result holds row 8b + j + 1, bit k column 8g + k + 1.
// The fast form takes the bytes as 0 or 1 and ORs them all into `seen`, so
// that the caller can tell whether it must start again with the careful form.
template <int Columns, int Rows, bool Careful>
std::uint64_t GatherBlock(const std::uint8_t* column, std::uint64_t& seen) {
    std::uint64_t x = 0;
    for (int k = 0; k < Columns; ++k) {
        const std::uint64_t bytes = LoadBytes(column + k * CellRows, Rows);
        if constexpr (Careful) {
            x |= NonzeroBytesToBits(bytes) << k;
        } else {
            seen |= bytes;
            x |= bytes << k;
        }
    }
    return x;
}

template <int Columns, bool Careful>
void PackGroup(const TCellField& field, int g, PlainRows& rows, std::uint64_t& seen) {
    const std::uint8_t* column = &field.bytes[CellIndex(8 * g + 1, 1)];
    for (int b = 0; b < Blocks; ++b) {
        // The last block has 7 rows; a full load there would read past the field.
        const std::uint64_t x =
            b + 1 < Blocks ? GatherBlock<Columns, 8, Careful>(column + 8 * b, seen)
                           : GatherBlock<Columns, LastBlockRows, Careful>(column + 8 * b, seen);
        for (int j = 0; j < 8; ++j) rows[8 * b + j] |= ((x >> ByteShift(j)) & 0xFF) << (8 * g);
    }
}

template <int Columns, int Rows>
void ScatterBlock(std::uint64_t x, std::uint8_t* column) {
    for (int k = 0; k < Columns; ++k)
        StoreBytes(column + k * CellRows, (x >> k) & LowBitOfEachByte, Rows);
}

template <bool Careful>
std::uint64_t PackAll(const TCellField& field, PlainRows& rows) {
    std::uint64_t seen = 0;
    rows.fill(0);
    for (int g = 0; g < FullGroups; ++g) PackGroup<8, Careful>(field, g, rows, seen);
    if constexpr (LastGroupColumns > 0)
        PackGroup<LastGroupColumns, Careful>(field, FullGroups, rows, seen);
    return seen;
}

template <int Columns>
void UnpackGroup(const PlainRows& rows, int g, TCellField& field) {
    std::uint8_t* column = &field.bytes[CellIndex(8 * g + 1, 1)];
    for (int b = 0; b < Blocks; ++b) {
        std::uint64_t x = 0;
        for (int j = 0; j < 8; ++j) x |= ((rows[8 * b + j] >> (8 * g)) & 0xFF) << ByteShift(j);
        if (b + 1 < Blocks)
            ScatterBlock<Columns, 8>(x, column + 8 * b);
        else
            ScatterBlock<Columns, LastBlockRows>(x, column + 8 * b);
    }
}

}  // namespace

void PackRows(const TCellField& field, RowBits& bits) {
    PlainRows rows;
    // The program stores only 0 and 1; any other nonzero byte still counts as alive.
    if (PackAll<false>(field, rows) & ~LowBitOfEachByte) PackAll<true>(field, rows);
    for (int k = 0; k < RowBits::OddRows; ++k)
        bits.odd[RowBits::Pad + k] = rows[2 * k];  // row 2k+1
    for (int k = 1; k <= RowBits::EvenRows; ++k)
        bits.even[RowBits::Pad + k] = rows[2 * k - 1];  // row 2k
}

void UnpackRows(const RowBits& bits, TCellField& field) {
    PlainRows rows{};
    for (int k = 0; k < RowBits::OddRows; ++k) rows[2 * k] = bits.odd[RowBits::Pad + k];
    for (int k = 1; k <= RowBits::EvenRows; ++k) rows[2 * k - 1] = bits.even[RowBits::Pad + k];
    for (int g = 0; g < FullGroups; ++g) UnpackGroup<8>(rows, g, field);
    if constexpr (LastGroupColumns > 0) UnpackGroup<LastGroupColumns>(rows, FullGroups, field);
}

// The step itself: both loops vectorise, so it is built twice, portable and
// (on x86-64 with GCC or Clang) for AVX2, and the widest the processor has is used.
#if defined(__GNUC__) && defined(__x86_64__)
#define TAMBRIS_HAS_AVX2_PATH 1
#define TAMBRIS_INLINE_KERNEL inline __attribute__((always_inline))
#else
#define TAMBRIS_INLINE_KERNEL inline
#endif

namespace {

TAMBRIS_INLINE_KERNEL void StepKernel(const RowBits& from, RowBits& to, const RuleTable& rules) {
    const RuleMasks masks(rules);
    const std::uint64_t* odd = from.odd.data() + RowBits::Pad;
    const std::uint64_t* even = from.even.data() + RowBits::Pad;
    std::uint64_t* newOdd = to.odd.data() + RowBits::Pad;
    std::uint64_t* newEven = to.even.data() + RowBits::Pad;

    // Odd row 2k+1: rows 2k and 2k+2 are even, their column c-1 is a neighbour.
    newOdd[0] = 0;
    for (int k = 1; k <= 66; ++k) {
        const CountBits n =
            CountSix(odd[k - 1], odd[k + 1], even[k], even[k + 1], even[k] << 1, even[k + 1] << 1);
        newOdd[k] = masks.Apply(n, odd[k]) & InteriorColumns;
    }
    newOdd[67] = 0;  // row 135

    // Even row 2k: rows 2k-1 and 2k+1 are odd, their column c+1 is a neighbour.
    newEven[1] = 0;  // row 2
    for (int k = 2; k <= 66; ++k) {
        const CountBits n =
            CountSix(even[k - 1], even[k + 1], odd[k - 1], odd[k], odd[k - 1] >> 1, odd[k] >> 1);
        newEven[k] = masks.Apply(n, even[k]) & InteriorColumns;
    }
    newEven[67] = 0;  // row 134
}

#ifdef TAMBRIS_HAS_AVX2_PATH
__attribute__((target("avx2"))) void StepKernelAvx2(const RowBits& from, RowBits& to,
                                                    const RuleTable& rules) {
    StepKernel(from, to, rules);
}

bool ProcessorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

void StepRowsPortable(const RowBits& from, RowBits& to, const RuleTable& rules) {
    StepKernel(from, to, rules);
}

bool StepRowsAvx2(const RowBits& from, RowBits& to, const RuleTable& rules) {
#ifdef TAMBRIS_HAS_AVX2_PATH
    if (!ProcessorHasAvx2()) return false;
    StepKernelAvx2(from, to, rules);
    return true;
#else
    (void)from, (void)to, (void)rules;
    return false;
#endif
}

void StepRows(const RowBits& from, RowBits& to, const RuleTable& rules) {
    if (!StepRowsAvx2(from, to, rules)) StepRowsPortable(from, to, rules);
}

}  // namespace life
