/*
 * Makes the soups described in the header: SeededSoup hashes the text and k once into a per-thread
 * SHA-256 state, then copies that state for each block, adds the counter, and unpacks each digest
 * into big-endian 32-bit draws that FieldFromDraws turns into a field. Without TAMBRIS_HAS_SHA256,
 * SeededSoupsAvailable is false and SeededSoup throws.
 */
#include "SeededSoups.h"

#include <array>
#include <vector>

#include "FileIo.h"

#ifdef TAMBRIS_HAS_SHA256
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#endif

namespace cli {

bool SeededSoupsAvailable() {
#ifdef TAMBRIS_HAS_SHA256
    return true;
#else
    return false;
#endif
}

life::TCellField SeededSoup(const std::string& text, std::uint64_t k) {
#ifdef TAMBRIS_HAS_SHA256
    constexpr std::size_t DrawsPerBlock = SHA256_DIGEST_LENGTH / 4;
    // Blocks rounds up, so a CellCount of 100 would need 13 blocks and 104 draws, and the last
    // block is only partly used.
    constexpr std::size_t Blocks = (life::CellCount + DrawsPerBlock - 1) / DrawsPerBlock;
    // TEXT and k are hashed once; each block goes on from a copy of that state.
    using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
    static const EVP_MD* const sha256 = EVP_sha256();
    // Per-thread contexts are reused across calls, so threads making soups at the same time never
    // share a hashing state.
    thread_local Context prefix(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    thread_local Context block(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char number[8];
    for (int b = 0; b < 8; ++b) number[b] = static_cast<unsigned char>(k >> (56 - 8 * b));
    // Reinitialising `prefix` on every call drops the previous call's text and number.
    if (!prefix || !block || !EVP_DigestInit_ex(prefix.get(), sha256, nullptr) ||
        !EVP_DigestUpdate(prefix.get(), text.data(), text.size()) ||
        !EVP_DigestUpdate(prefix.get(), number, sizeof number))
        throw life::FileError("SHA-256 is not available");
    std::vector<std::uint32_t> draws(Blocks * DrawsPerBlock);
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest;
    for (std::uint32_t j = 0; j < Blocks; ++j) {
        unsigned char counter[4];
        for (int b = 0; b < 4; ++b) counter[b] = static_cast<unsigned char>(j >> (24 - 8 * b));
        unsigned int length = 0;
        // Copying `prefix` avoids hashing the text again for each block.
        if (!EVP_MD_CTX_copy_ex(block.get(), prefix.get()) ||
            !EVP_DigestUpdate(block.get(), counter, sizeof counter) ||
            !EVP_DigestFinal_ex(block.get(), digest.data(), &length))
            throw life::FileError("SHA-256 failed");
        for (std::size_t w = 0; w < DrawsPerBlock; ++w)
            draws[j * DrawsPerBlock + w] =
                std::uint32_t{digest[4 * w]} << 24 | std::uint32_t{digest[4 * w + 1]} << 16 |
                std::uint32_t{digest[4 * w + 2]} << 8 | std::uint32_t{digest[4 * w + 3]};
    }
    life::TCellField field;
    life::FieldFromDraws(draws.data(), field);
    return field;
#else
    (void)text, (void)k;
    throw life::FileError("--seed needs SHA-256, which this build of tambris-cli lacks");
#endif
}

}  // namespace cli
