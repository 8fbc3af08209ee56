#include "SeededSoups.h"

#include <array>
#include <vector>

#include "FileIo.h"

#ifdef TAMBRIS_HAS_SHA256
#include <openssl/sha.h>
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
    constexpr std::size_t Blocks = (life::CellCount + DrawsPerBlock - 1) / DrawsPerBlock;
    std::vector<unsigned char> message(text.begin(), text.end());
    const std::size_t fixed = message.size();
    message.resize(fixed + 12);
    for (int b = 0; b < 8; ++b) message[fixed + b] = static_cast<unsigned char>(k >> (56 - 8 * b));
    std::vector<std::uint32_t> draws(Blocks * DrawsPerBlock);
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest;
    for (std::uint32_t j = 0; j < Blocks; ++j) {
        for (int b = 0; b < 4; ++b)
            message[fixed + 8 + b] = static_cast<unsigned char>(j >> (24 - 8 * b));
        SHA256(message.data(), message.size(), digest.data());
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
