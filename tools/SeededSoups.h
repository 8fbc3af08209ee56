// Soups that anyone can make again from a text: soup k of TEXT takes its
// 32-bit draws, cell by cell in storage order, from SHA-256 in counter mode,
// block j being the digest of the bytes of TEXT, then k as 8 bytes and j as
// 4 bytes, both most significant first; each block gives 8 draws, read as
// 32-bit words most significant first. A cell is alive when its draw exceeds
// three quarters of the range, as in the random fields of the window.
#pragma once

#include <cstdint>
#include <string>

#include "Life.h"

namespace cli {

// The greatest soup number the options take.
inline constexpr std::uint64_t MaxSeededSoup = 1'000'000'000'000'000'000;

// False in a build without the SHA-256 library; the functions below then throw.
bool SeededSoupsAvailable();

// Soup `k` (k >= 1) of `text`. Throws life::FileError when unavailable.
life::TCellField SeededSoup(const std::string& text, std::uint64_t k);

}  // namespace cli
