#include "RowBits.h"

#include <bit>
#include <cstring>

#include "Rules.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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

    static RuleMasks Of(const RuleTable& t) {
        RuleMasks m{};
        for (int n = 0; n < 8; ++n) {
            const bool s = (t.survive >> n) & 1, b = (t.born >> n) & 1;
            m.dead[n] = b ? ~std::uint64_t{0} : 0;
            m.flip[n] = s != b ? ~std::uint64_t{0} : 0;
        }
        return m;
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

// The masks of the last rule stepped on this thread: made once per rule, not
// once per generation.
struct RuleCache {
    RuleTable rule;
    bool made;
    RuleMasks masks;
};
thread_local RuleCache ruleCache{};

inline const RuleMasks& MasksFor(const RuleTable& rules) {
    RuleCache& cache = ruleCache;
    if (!cache.made || !(cache.rule == rules)) {
        cache.masks = RuleMasks::Of(rules);
        cache.rule = rules;
        cache.made = true;
    }
    return cache.masks;
}

}  // namespace

RuleTable CurrentRuleTable() {
    return MakeRuleTable(CurrentRules());
}

namespace {

inline int CountKernel(const RowBits& bits) {
    int live = 0;
    for (const std::uint64_t row : bits.odd) live += std::popcount(row);
    for (const std::uint64_t row : bits.even) live += std::popcount(row);
    return live;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The population instruction, where the processor has it.
__attribute__((target("popcnt"))) int CountWithPopcnt(const RowBits& bits) {
    return CountKernel(bits);
}
bool ProcessorHasPopcnt() {
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
// Counting is a good part of a run told as it goes: where the processor
// counts eight words at once, it does.
__attribute__((target("avx512f,avx512vpopcntdq"))) int CountWithVectorPopcnt(const RowBits& bits) {
    return CountKernel(bits);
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
    return CountKernel(bits);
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

void PackRowsPortable(const TCellField& field, RowBits& bits) {
    PlainRows rows;
    // The program stores only 0 and 1; any other nonzero byte still counts as alive.
    if (PackAll<false>(field, rows) & ~LowBitOfEachByte) PackAll<true>(field, rows);
    for (int k = 0; k < RowBits::OddRows; ++k)
        bits.odd[RowBits::Pad + k] = rows[2 * k];  // row 2k+1
    for (int k = 1; k <= RowBits::EvenRows; ++k)
        bits.even[RowBits::Pad + k] = rows[2 * k - 1];  // row 2k
}

void UnpackRowsPortable(const RowBits& bits, TCellField& field) {
    PlainRows rows{};
    for (int k = 0; k < RowBits::OddRows; ++k) rows[2 * k] = bits.odd[RowBits::Pad + k];
    for (int k = 1; k <= RowBits::EvenRows; ++k) rows[2 * k - 1] = bits.even[RowBits::Pad + k];
    for (int g = 0; g < FullGroups; ++g) UnpackGroup<8>(rows, g, field);
    if constexpr (LastGroupColumns > 0) UnpackGroup<LastGroupColumns>(rows, FullGroups, field);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TAMBRIS_PACK512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

// The vector pack works on chunks of 64 rows of all 60 columns. A column's
// 64 bytes give 64 row bits at once (test and mask); eight columns make one
// byte per row (group g is byte g of the row word); then the 8 x 64 bytes of
// the groups are turned into 64 row words by three rounds of two-vector byte
// permutes, the first of which also puts odd rows before even ones.
constexpr int ChunkRows = 64;
constexpr int Chunks = (CellRows + ChunkRows - 1) / ChunkRows;
constexpr int Groups = (CellCols + 7) / 8;
static_assert(Groups == 8);

struct PermuteIndex {
    alignas(64) std::uint8_t byte[64];
};

// Round one: output h of a pair of groups (a, b) holds rows j = 2t + h as
// the byte pairs (a[j], b[j]), t = 0..31.
constexpr PermuteIndex PairIndex(int h) {
    PermuteIndex x{};
    for (int t = 0; t < 32; ++t)
        for (int s = 0; s < 2; ++s)
            x.byte[2 * t + s] = static_cast<std::uint8_t>(64 * s + 2 * t + h);
    return x;
}

// Later rounds: units of u bytes from two vectors, half h of their rows,
// interleaved into units of 2u.
constexpr PermuteIndex MergeIndex(int u, int h) {
    PermuteIndex x{};
    const int rows = 32 / u;
    for (int t = 0; t < rows; ++t)
        for (int s = 0; s < 2; ++s)
            for (int b = 0; b < u; ++b)
                x.byte[2 * u * t + s * u + b] =
                    static_cast<std::uint8_t>(64 * s + (h * rows + t) * u + b);
    return x;
}

// The reverse of MergeIndex: part s of each unit of 2u bytes.
constexpr PermuteIndex SplitIndex(int u, int s) {
    PermuteIndex x{};
    for (int t = 0; t < 64 / u; ++t)
        for (int b = 0; b < u; ++b)
            x.byte[u * t + b] = static_cast<std::uint8_t>(2 * u * t + s * u + b);
    return x;
}

// The reverse of PairIndex: byte j of group s from the odd-row and even-row halves.
constexpr PermuteIndex UnpairIndex(int s) {
    PermuteIndex x{};
    for (int j = 0; j < 64; ++j) x.byte[j] = static_cast<std::uint8_t>((j % 2 ? 63 + j : j) + s);
    return x;
}

constexpr PermuteIndex Pair[2] = {PairIndex(0), PairIndex(1)};
constexpr PermuteIndex Merge2[2] = {MergeIndex(2, 0), MergeIndex(2, 1)};
constexpr PermuteIndex Merge4[2] = {MergeIndex(4, 0), MergeIndex(4, 1)};
constexpr PermuteIndex Split4[2] = {SplitIndex(4, 0), SplitIndex(4, 1)};
constexpr PermuteIndex Split2[2] = {SplitIndex(2, 0), SplitIndex(2, 1)};
constexpr PermuteIndex Unpair[2] = {UnpairIndex(0), UnpairIndex(1)};

TAMBRIS_PACK512 inline __m512i LoadIndex(const PermuteIndex& x) {
    return _mm512_load_si512(x.byte);
}

TAMBRIS_PACK512 inline __m512i Permute(__m512i a, const PermuteIndex& x, __m512i b) {
    return _mm512_permutex2var_epi8(a, LoadIndex(x), b);
}

// Rows of chunk k: the last one is short.
constexpr std::uint64_t ChunkMask(int k) {
    const int rows = CellRows - ChunkRows * k < ChunkRows ? CellRows - ChunkRows * k : ChunkRows;
    return rows == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << rows) - 1;
}

// Odd rows of chunk k go to odd[OddSlot(k) ..], even rows to even[EvenSlot(k) ..],
// 32 words each (past the field's end only zero words, within the padding).
constexpr int OddSlot(int k) {
    return RowBits::Pad + 32 * k;
}
constexpr int EvenSlot(int k) {
    return RowBits::Pad + 32 * k + 1;
}

// Word vector v of chunk k (v < 4: odd rows j = 16v + 2m; else even rows
// j = 16(v - 4) + 2m + 1) holds a row of the field; the others are left alone.
constexpr bool VectorUsed(int k, int v) {
    const int rows = CellRows - ChunkRows * k;
    return (v < 4 ? 16 * v : 16 * (v - 4) + 1) < rows;
}
constexpr int LastChunk = Chunks - 1;
static_assert(VectorUsed(LastChunk, 0) && !VectorUsed(LastChunk, 1) && VectorUsed(LastChunk, 4) &&
              !VectorUsed(LastChunk, 5));
static_assert(OddSlot(LastChunk) + 8 <= RowBits::Pad + RowBits::Slots + 1 &&
              EvenSlot(LastChunk) + 8 <= RowBits::Pad + RowBits::Slots + 1);

TAMBRIS_PACK512 void PackRows512(const TCellField& field, RowBits& bits) {
    for (int k = 0; k < Chunks; ++k) {
        const __mmask64 rows = ChunkMask(k);
        __m512i group[Groups];
        for (int g = 0; g < Groups; ++g) {
            __m512i x = _mm512_setzero_si512();
            for (int i = 0; i < 8 && 8 * g + i < CellCols; ++i) {
                const std::uint8_t* p = &field.bytes[CellIndex(8 * g + i + 1, ChunkRows * k + 1)];
                const __m512i v = _mm512_maskz_loadu_epi8(rows, p);
                x = _mm512_mask_add_epi8(x, _mm512_test_epi8_mask(v, v), x,
                                         _mm512_set1_epi8(static_cast<char>(1 << i)));
            }
            group[g] = x;
        }
        __m512i pair[8];  // pairs of groups (2a, 2a+1): odd rows, then even rows
        for (int a = 0; a < 4; ++a)
            for (int h = 0; h < 2; ++h)
                pair[2 * a + h] = Permute(group[2 * a], Pair[h], group[2 * a + 1]);
        __m512i quad[8];  // groups 0..3 in quad[0..3], 4..7 in quad[4..7], 16 rows a vector
        for (int q = 0; q < 2; ++q)
            for (int v = 0; v < 4; ++v)
                quad[4 * q + v] =
                    Permute(pair[4 * q + v / 2], Merge2[v % 2], pair[4 * q + 2 + v / 2]);
        for (int v = 0; v < 8; ++v) {
            const __m512i words = Permute(quad[v / 2], Merge4[v % 2], quad[4 + v / 2]);
            if (!VectorUsed(k, v)) continue;
            std::uint64_t* to =
                v < 4 ? &bits.odd[OddSlot(k) + 8 * v] : &bits.even[EvenSlot(k) + 8 * (v - 4)];
            _mm512_storeu_si512(to, words);
        }
    }
}

TAMBRIS_PACK512 inline __m512i LoadWords(const RowBits& bits, int k, int v) {
    if (!VectorUsed(k, v)) return _mm512_setzero_si512();
    return _mm512_loadu_si512(v < 4 ? &bits.odd[OddSlot(k) + 8 * v]
                                    : &bits.even[EvenSlot(k) + 8 * (v - 4)]);
}

TAMBRIS_PACK512 void UnpackRows512(const RowBits& bits, TCellField& field) {
    for (int k = 0; k < Chunks; ++k) {
        const __mmask64 rows = ChunkMask(k);
        __m512i quad[8];
        for (int m = 0; m < 4; ++m) {
            const __m512i a = LoadWords(bits, k, 2 * m), b = LoadWords(bits, k, 2 * m + 1);
            quad[m] = Permute(a, Split4[0], b);
            quad[4 + m] = Permute(a, Split4[1], b);
        }
        __m512i pair[8];
        for (int q = 0; q < 2; ++q)
            for (int s = 0; s < 2; ++s)
                for (int half = 0; half < 2; ++half)
                    pair[4 * q + 2 * s + half] =
                        Permute(quad[4 * q + 2 * half], Split2[s], quad[4 * q + 2 * half + 1]);
        for (int g = 0; g < Groups; ++g) {
            const int a = g / 2;
            const __m512i x = Permute(pair[2 * a], Unpair[g % 2], pair[2 * a + 1]);
            for (int i = 0; i < 8 && 8 * g + i < CellCols; ++i) {
                const __mmask64 live =
                    _mm512_test_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(1 << i)));
                std::uint8_t* p = &field.bytes[CellIndex(8 * g + i + 1, ChunkRows * k + 1)];
                _mm512_mask_storeu_epi8(p, rows, _mm512_maskz_mov_epi8(live, _mm512_set1_epi8(1)));
            }
        }
    }
}

bool ProcessorPacks512() {
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}

}  // namespace
#endif

bool PackRowsAvx512(const TCellField& field, RowBits& bits) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (!ProcessorPacks512()) return false;
    PackRows512(field, bits);
    return true;
#else
    (void)field, (void)bits;
    return false;
#endif
}

bool UnpackRowsAvx512(const RowBits& bits, TCellField& field) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (!ProcessorPacks512()) return false;
    UnpackRows512(bits, field);
    return true;
#else
    (void)bits, (void)field;
    return false;
#endif
}

void PackRows(const TCellField& field, RowBits& bits) {
    if (!PackRowsAvx512(field, bits)) PackRowsPortable(field, bits);
}

void UnpackRows(const RowBits& bits, TCellField& field) {
    if (!UnpackRowsAvx512(bits, field)) UnpackRowsPortable(bits, field);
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

constexpr int StepSlots = 68;  // the slots the plain loops cover: every row, a multiple of 4

// Per slot, the columns that may live in the next generation: none on rows
// 1, 2, 134, 135 and on the padding.
struct SlotMasks {
    std::uint64_t odd[StepSlots], even[StepSlots];
};
constexpr SlotMasks MakeSlotMasks() {
    SlotMasks m{};
    for (int k = 0; k < StepSlots; ++k) {
        m.odd[k] = k >= 1 && 2 * k + 1 <= CellRows - 2 ? InteriorColumns : 0;
        m.even[k] = k >= 1 && 2 * k >= 3 && 2 * k <= CellRows - 2 ? InteriorColumns : 0;
    }
    return m;
}
constexpr SlotMasks Keep = MakeSlotMasks();

// Whole rows of the padded layout, with no tail: the loops vectorise as they stand.
TAMBRIS_INLINE_KERNEL void StepKernel(const RowBits& from, RowBits& to, const RuleMasks& masks) {
    const std::uint64_t* odd = from.odd.data() + RowBits::Pad;
    const std::uint64_t* even = from.even.data() + RowBits::Pad;
    std::uint64_t* newOdd = to.odd.data() + RowBits::Pad;
    std::uint64_t* newEven = to.even.data() + RowBits::Pad;

    // Odd row 2k+1: rows 2k and 2k+2 are even, their column c-1 is a neighbour.
    for (int k = 0; k < StepSlots; ++k) {
        const CountBits n =
            CountSix(odd[k - 1], odd[k + 1], even[k], even[k + 1], even[k] << 1, even[k + 1] << 1);
        newOdd[k] = masks.Apply(n, odd[k]) & Keep.odd[k];
    }
    // Even row 2k: rows 2k-1 and 2k+1 are odd, their column c+1 is a neighbour.
    for (int k = 0; k < StepSlots; ++k) {
        const CountBits n =
            CountSix(even[k - 1], even[k + 1], odd[k - 1], odd[k], odd[k - 1] >> 1, odd[k] >> 1);
        newEven[k] = masks.Apply(n, even[k]) & Keep.even[k];
    }
}

#ifdef TAMBRIS_HAS_AVX2_PATH
__attribute__((target("avx2"))) void StepKernelAvx2(const RowBits& from, RowBits& to,
                                                    const RuleMasks& masks) {
    StepKernel(from, to, masks);
}

bool ProcessorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Eight rows a vector, nine vectors a half, every slot of the padding
// written. The sixteen leaves of the rule (alive or not, 0..7 neighbours)
// stay in registers beside the working values: AVX-512 has 32 of them, and
// each three-input step of the sum and of the multiplexer is one instruction.
#define TAMBRIS_AVX512 __attribute__((target("avx512f"))) inline __attribute__((always_inline))

struct Leaves512 {
    __m512i leaf[2][8];  // [alive][neighbours]
};

constexpr int Xor3 = 0x96, Majority = 0xE8, Select = 0xE4;  // Select: C ? A : B

// The shifts as vector arithmetic: GCC 12's shift intrinsics warn of an
// uninitialised value of their own.
typedef unsigned long long U64x8 __attribute__((vector_size(64)));
TAMBRIS_AVX512 __m512i Left1(__m512i x) {
    return reinterpret_cast<__m512i>(reinterpret_cast<U64x8>(x) << 1);
}
TAMBRIS_AVX512 __m512i Right1(__m512i x) {
    return reinterpret_cast<__m512i>(reinterpret_cast<U64x8>(x) >> 1);
}

TAMBRIS_AVX512 __m512i Load512(const std::uint64_t* p) {
    return _mm512_loadu_si512(static_cast<const void*>(p));
}

// The bits of the count of six inputs.
struct Count512 {
    __m512i b0, b1, b2;
};
TAMBRIS_AVX512 Count512 CountSix512(__m512i x1, __m512i x2, __m512i x3, __m512i x4, __m512i x5,
                                    __m512i x6) {
    const __m512i s1 = _mm512_ternarylogic_epi64(x1, x2, x3, Xor3);
    const __m512i c1 = _mm512_ternarylogic_epi64(x1, x2, x3, Majority);
    const __m512i s2 = _mm512_ternarylogic_epi64(x4, x5, x6, Xor3);
    const __m512i c2 = _mm512_ternarylogic_epi64(x4, x5, x6, Majority);
    const __m512i k = _mm512_and_si512(s1, s2);
    return {_mm512_xor_si512(s1, s2), _mm512_ternarylogic_epi64(c1, c2, k, Xor3),
            _mm512_ternarylogic_epi64(c1, c2, k, Majority)};
}

// Any rule: a multiplexer over the sixteen leaves.
struct AnyRule512 {
    Leaves512 l;
    TAMBRIS_AVX512 __m512i operator()(const Count512& n, __m512i alive) const {
        __m512i half[2];
        for (int a = 0; a < 2; ++a) {
            __m512i m[4];
            for (int p = 0; p < 4; ++p)
                m[p] =
                    _mm512_ternarylogic_epi64(l.leaf[a][2 * p + 1], l.leaf[a][2 * p], n.b0, Select);
            const __m512i h0 = _mm512_ternarylogic_epi64(m[1], m[0], n.b1, Select);
            const __m512i h1 = _mm512_ternarylogic_epi64(m[3], m[2], n.b1, Select);
            half[a] = _mm512_ternarylogic_epi64(h1, h0, n.b2, Select);
        }
        return _mm512_ternarylogic_epi64(half[1], half[0], alive, Select);
    }
};

// A rule known when compiled: its survival and birth sets are the truth
// tables of the count bits (bit n for count n), one instruction each.
template <int Survive, int Born>
struct FixedRule512 {
    TAMBRIS_AVX512 __m512i operator()(const Count512& n, __m512i alive) const {
        const __m512i s = _mm512_ternarylogic_epi64(n.b2, n.b1, n.b0, Survive);
        const __m512i b = _mm512_ternarylogic_epi64(n.b2, n.b1, n.b0, Born);
        return _mm512_ternarylogic_epi64(s, b, alive, Select);
    }
};

// Per vector of eight slots, the rows that may live: not rows 1 and 135
// (odd), 2 and 134 (even), nor the padding.
constexpr __mmask8 OddKeep512[] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
constexpr __mmask8 EvenKeep512[] = {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
static_assert(sizeof(OddKeep512) * 8 == RowBits::Slots && 8 * 8 + 2 == (CellRows - 3) / 2);

template <class Rule>
__attribute__((target("avx512f"))) void Kernel512(const RowBits& from, RowBits& to,
                                                  const Rule& rule) {
    const __m512i interior = _mm512_set1_epi64(static_cast<long long>(InteriorColumns));
    const std::uint64_t* odd = from.odd.data() + RowBits::Pad;
    const std::uint64_t* even = from.even.data() + RowBits::Pad;
    std::uint64_t* newOdd = to.odd.data() + RowBits::Pad;
    std::uint64_t* newEven = to.even.data() + RowBits::Pad;
    constexpr int Vectors = RowBits::Slots / 8;
    for (int v = 0; v < Vectors; ++v) {
        const int k = 8 * v;
        const __m512i e0 = Load512(even + k), e1 = Load512(even + k + 1);
        const __m512i r = rule(
            CountSix512(Load512(odd + k - 1), Load512(odd + k + 1), e0, e1, Left1(e0), Left1(e1)),
            Load512(odd + k));
        _mm512_store_si512(static_cast<void*>(newOdd + k),
                           _mm512_maskz_and_epi64(OddKeep512[v], r, interior));
    }
    for (int v = 0; v < Vectors; ++v) {
        const int k = 8 * v;
        const __m512i o0 = Load512(odd + k - 1), o1 = Load512(odd + k);
        const __m512i r = rule(CountSix512(Load512(even + k - 1), Load512(even + k + 1), o0, o1,
                                           Right1(o0), Right1(o1)),
                               Load512(even + k));
        _mm512_store_si512(static_cast<void*>(newEven + k),
                           _mm512_maskz_and_epi64(EvenKeep512[v], r, interior));
    }
}

// The rules most run (the default, the never-repeating 2 2 2 and the
// census's 2 3 3) have kernels of their own; any other rule takes the
// multiplexer.
__attribute__((target("avx512f"))) void StepKernelAvx512(const RowBits& from, RowBits& to,
                                                         const RuleTable& rules,
                                                         const RuleMasks& masks) {
    const int survive = rules.survive & AllCounts, born = rules.born & AllCounts;
    const auto is = [&](int s, int b) { return survive == s && born == b; };
    if (is(0b0001000, 0b0000100)) return Kernel512(from, to, FixedRule512<0b0001000, 0b0000100>{});
    if (is(0b0000100, 0b0000100)) return Kernel512(from, to, FixedRule512<0b0000100, 0b0000100>{});
    if (is(0b0001100, 0b0001000)) return Kernel512(from, to, FixedRule512<0b0001100, 0b0001000>{});
    AnyRule512 any;
    for (int n = 0; n < 8; ++n) {
        any.l.leaf[0][n] = _mm512_set1_epi64(static_cast<long long>(masks.dead[n]));
        any.l.leaf[1][n] = _mm512_set1_epi64(static_cast<long long>(masks.dead[n] ^ masks.flip[n]));
    }
    Kernel512(from, to, any);
}

bool ProcessorHasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#endif

}  // namespace

void StepRowsPortable(const RowBits& from, RowBits& to, const RuleTable& rules) {
    StepKernel(from, to, MasksFor(rules));
}

bool StepRowsAvx2(const RowBits& from, RowBits& to, const RuleTable& rules) {
#ifdef TAMBRIS_HAS_AVX2_PATH
    if (!ProcessorHasAvx2()) return false;
    StepKernelAvx2(from, to, MasksFor(rules));
    return true;
#else
    (void)from, (void)to, (void)rules;
    return false;
#endif
}

bool StepRowsAvx512(const RowBits& from, RowBits& to, const RuleTable& rules) {
#ifdef TAMBRIS_HAS_AVX2_PATH
    if (!ProcessorHasAvx512()) return false;
    StepKernelAvx512(from, to, rules, MasksFor(rules));
    return true;
#else
    (void)from, (void)to, (void)rules;
    return false;
#endif
}

void StepRows(const RowBits& from, RowBits& to, const RuleTable& rules) {
#ifdef TAMBRIS_HAS_AVX2_PATH
    const RuleMasks& masks = MasksFor(rules);
    if (ProcessorHasAvx512())
        StepKernelAvx512(from, to, rules, masks);
    else if (ProcessorHasAvx2())
        StepKernelAvx2(from, to, masks);
    else
        StepKernel(from, to, masks);
#else
    StepRowsPortable(from, to, rules);
#endif
}

}  // namespace life
