#include "SheetPng.h"

#include <zlib.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "WorkerThreads.h"

namespace cli {
namespace {

// Measured on the sheet: level 2 unfiltered takes a third of the time of
// Qt's writer (level 1 with every filter tried), and the file is smaller.
constexpr int CompressionLevel = 2;

struct Piece {
    std::string deflated;  // raw deflate, ending on a byte boundary
    uLong adler = 1;       // of the rows' bytes
    uLong length = 0;
};

// The band's rows as PNG wants them (filter byte 0, then R, G, B), compressed
// as a part of one deflate stream: the last part ends it.
Piece Compress(const QImage& drawn, bool last) {
    const QImage band = drawn.format() == QImage::Format_RGB32
                            ? drawn
                            : drawn.convertToFormat(QImage::Format_RGB32);
    const std::size_t length = std::size_t(band.height()) * (1 + 3 * std::size_t(band.width()));
    const std::unique_ptr<Bytef[]> rows(new Bytef[length]);
    Bytef* out = rows.get();
    for (int y = 0; y < band.height(); ++y) {
        *out++ = 0;
        const QRgb* pixels = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        for (int x = 0; x < band.width(); ++x) {
            *out++ = static_cast<Bytef>(qRed(pixels[x]));
            *out++ = static_cast<Bytef>(qGreen(pixels[x]));
            *out++ = static_cast<Bytef>(qBlue(pixels[x]));
        }
    }
    Piece piece;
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

void AppendNumber(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char* type, const std::string& data) {
    AppendNumber(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    AppendNumber(out,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string BandedPngBytes(int width, const std::vector<PngBand>& bands,
                           const std::function<QImage(int band)>& draw, int threads) {
    if (bands.empty()) throw std::runtime_error("cannot encode a picture of no rows as PNG");
    const int count = static_cast<int>(bands.size());
    std::vector<Piece> pieces(bands.size());
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failing;
    RunOnThreads(std::min(threads, count), [&] {
        for (int i = next++; i < count; i = next++) {
            try {
                const QImage band = draw(i);
                if (band.width() != width || band.height() != bands[i].height)
                    throw std::runtime_error("a band of the picture has the wrong size");
                pieces[i] = Compress(band, i + 1 == count);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failing);
                if (!failure) failure = std::current_exception();
            }
        }
    });
    if (failure) std::rethrow_exception(failure);

    int height = 0;
    std::string stream = "\x78\x01";  // zlib's header: deflate, 32K window, fast
    uLong adler = 1;
    for (int i = 0; i < count; ++i) {
        height += bands[i].height;
        stream += pieces[i].deflated;
        adler = adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(pieces[i].length));
        pieces[i] = {};
    }
    AppendNumber(stream, static_cast<std::uint32_t>(adler));

    std::string header;
    AppendNumber(header, static_cast<std::uint32_t>(width));
    AppendNumber(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", stream);
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace cli
