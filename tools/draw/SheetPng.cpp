#include "SheetPng.h"

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace cli {
namespace {

// Measured on the sheet: level 2 unfiltered takes a third of the time of
// Qt's writer (level 1 with every filter tried), and the file is smaller.
constexpr int CompressionLevel = 2;

}  // namespace

// The band's rows as PNG wants them (filter byte 0, then R, G, B), compressed
// as a part of one deflate stream: the last part ends it.
PngPiece DeflateBand(const QImage& drawn, bool last) {
    const QImage band = drawn.format() == QImage::Format_RGB32
                            ? drawn
                            : drawn.convertToFormat(QImage::Format_RGB32);
    const std::size_t length = std::size_t(band.height()) * (1 + 3 * std::size_t(band.width()));
    const std::unique_ptr<Bytef[]> rows(new Bytef[length]);
    Bytef* out = rows.get();
    const int width = band.width(), height = band.height();
    for (int y = 0; y < height; ++y) {
        *out++ = 0;
        const QRgb* pixels = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        for (int x = 0; x < width; ++x, out += 3) {
            const QRgb pixel = pixels[x];
            out[0] = static_cast<Bytef>(qRed(pixel));
            out[1] = static_cast<Bytef>(qGreen(pixel));
            out[2] = static_cast<Bytef>(qBlue(pixel));
        }
    }
    PngPiece piece;
    piece.width = band.width();
    piece.height = band.height();
    piece.length = static_cast<uLong>(length);
    piece.adler = adler32(1, rows.get(), piece.length);
    z_stream z{};
    if (deflateInit2(&z, CompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot encode the picture as PNG");
    const uLong room = deflateBound(&z, piece.length) + 16;
    const std::unique_ptr<Bytef[]> deflated(new Bytef[room]);
    z.next_in = rows.get();
    z.avail_in = static_cast<uInt>(length);
    z.next_out = deflated.get();
    z.avail_out = static_cast<uInt>(room);
    // A flush that ends on a byte boundary lets the next band's stream follow.
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done =
        last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    piece.deflated.assign(reinterpret_cast<const char*>(deflated.get()), room - z.avail_out);
    deflateEnd(&z);
    if (!done) throw std::runtime_error("cannot encode the picture as PNG");
    return piece;
}

namespace {

void AppendNumber(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The chunk's length, type and data, then the CRC of type and data; the
// data is written in place, by `write`.
template <class Write>
void AppendChunk(std::string& out, const char* type, std::uint32_t length, Write write) {
    AppendNumber(out, length);
    const std::size_t typeAt = out.size();
    out += type;
    write(out);
    const auto* typed = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    AppendNumber(
        out, static_cast<std::uint32_t>(crc32(0, typed, static_cast<uInt>(out.size() - typeAt))));
}

}  // namespace

std::string JoinedPng(const std::vector<PngPiece>& pieces) {
    if (pieces.empty()) throw std::runtime_error("cannot encode a picture of no rows as PNG");
    int height = 0;
    std::size_t deflated = 0;
    uLong adler = 1;
    for (const PngPiece& piece : pieces) {
        height += piece.height;
        deflated += piece.deflated.size();
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.length));
    }
    const std::string signature = "\x89PNG\r\n\x1a\n";
    std::string png;
    png.reserve(signature.size() + 3 * 12 + 13 + 2 + deflated + 4);
    png += signature;
    AppendChunk(png, "IHDR", 13, [&](std::string& out) {
        AppendNumber(out, static_cast<std::uint32_t>(pieces.front().width));
        AppendNumber(out, static_cast<std::uint32_t>(height));
        out += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace
    });
    AppendChunk(png, "IDAT", static_cast<std::uint32_t>(2 + deflated + 4), [&](std::string& out) {
        out += "\x78\x01";  // zlib's header: deflate, 32K window, fast
        for (const PngPiece& piece : pieces) out += piece.deflated;
        AppendNumber(out, static_cast<std::uint32_t>(adler));
    });
    AppendChunk(png, "IEND", 0, [](std::string&) {});
    return png;
}

}  // namespace cli
