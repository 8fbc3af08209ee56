/*
 * Encodes an animation as GIF bytes held in a string. Each frame is a field picture from the
 * live-cell painter, turned into palette indices and written through giflib. The palette holds the
 * picture's own colours, or their mixtures when the picture is scaled, plus one more entry that
 * serves as the transparent colour. A second thread draws and indexes the next frame while the
 * current one is encoded, and both share one ColourIndex. After the first frame, each frame holds
 * only the rectangle that changed, with unchanged pixels transparent over the frame before.
 */
#include "GifAnimation.h"

#include <gif_lib.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "FieldPicture.h"

namespace cli {
namespace {

using Palette = std::vector<QRgb>;

// The colours of the empty grid and of a live cell: at full size the
// picture holds nothing else.
Palette PictureColours(const fieldpicture::LiveCellPainter& painter) {
    life::TCellField full;
    // A field with every byte set to 1, drawn after the background, so the background's colours
    // come first in the list.
    full.bytes.fill(1);
    Palette colours;
    for (const QImage& image : {painter.Background(), painter.MakeFieldPicture(full)})
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (std::find(colours.begin(), colours.end(), line[x]) == colours.end())
                    colours.push_back(line[x]);
        }
    return colours;
}

// Smooth scaling mixes the picture's colours; the mixtures in steps of a
// ninth keep the palette within 255 colours for four of them.
Palette Mixtures(const Palette& colours) {
    constexpr int Steps = 9;
    // Any other count is used as it is, even for a scaled picture.
    if (colours.size() != 4) return colours;
    Palette mixed;
    // Every split of 9 into four weights a+b+c+d, none below 0, gives 220 entries (12 choose 3).
    // The ends are the colours themselves: a=9 gives colours[0]. Equal mixtures are not merged.
    for (int a = 0; a <= Steps; ++a)
        for (int b = 0; a + b <= Steps; ++b)
            for (int c = 0; a + b + c <= Steps; ++c) {
                const int d = Steps - a - b - c;
                const int w[4] = {a, b, c, d};
                double rgb[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    rgb[0] += w[k] * qRed(colours[k]);
                    rgb[1] += w[k] * qGreen(colours[k]);
                    rgb[2] += w[k] * qBlue(colours[k]);
                }
                // Each channel is the weighted sum divided by 9 and rounded. For example, weights
                // 3,3,3,0 over reds 0, 90, 255 and any fourth give (0+270+765)/9 = 115.
                mixed.push_back(qRgb(int(std::lround(rgb[0] / Steps)),
                                     int(std::lround(rgb[1] / Steps)),
                                     int(std::lround(rgb[2] / Steps))));
            }
    return mixed;
}

// Pixels to palette indices; exact colours map to themselves, others to the
// nearest entry, remembered since a picture holds few distinct colours.
class ColourIndex {
  public:
    explicit ColourIndex(const Palette& palette) : palette_(palette) {
        // Alpha is forced to 0xFF on keys and lookups alike, so pixels that differ only in alpha
        // share an index. emplace keeps the first index of a colour listed twice.
        for (std::size_t i = 0; i < palette.size(); ++i) known_.emplace(palette[i] | 0xFF000000u, i);
    }
    std::uint8_t operator()(QRgb pixel) {
        // With alpha set, pixel is never 0, so the initial lastPixel_ of 0 cannot match by
        // accident.
        pixel |= 0xFF000000u;
        // A one-entry cache, so runs of equal pixels along a row skip the hash lookup.
        if (pixel == lastPixel_) return lastIndex_;
        auto found = known_.find(pixel);
        // A colour not met before is resolved once by Nearest and remembered, so known_ grows with
        // each new colour that smooth scaling produces.
        if (found == known_.end()) found = known_.emplace(pixel, Nearest(pixel)).first;
        lastPixel_ = pixel;
        lastIndex_ = found->second;
        return lastIndex_;
    }

  private:
    // Uses squared distance in red, green and blue. On a tie the lower index wins, since only a
    // strictly smaller distance replaces best. The result fits a byte because GifAnimation refuses
    // palettes over 255 entries.
    std::uint8_t Nearest(QRgb pixel) const {
        std::size_t best = 0;
        int bestDistance = 1 << 30;
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const int dr = qRed(pixel) - qRed(palette_[i]), dg = qGreen(pixel) - qGreen(palette_[i]),
                      db = qBlue(pixel) - qBlue(palette_[i]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        return std::uint8_t(best);
    }
    Palette palette_;
    std::unordered_map<QRgb, std::uint8_t> known_;
    QRgb lastPixel_ = 0;
    std::uint8_t lastIndex_ = 0;
};

// Lets the unique_ptr close the encoder when an exception leaves GifAnimation. The normal path
// releases it and closes it itself, so that it can read the error.
struct GifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

// giflib's output function. UserData is the std::string given to EGifOpen, and returning length
// reports every byte as written.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes),
                                                     std::size_t(length));
    return length;
}

// Any status but GIF_OK becomes a runtime_error carrying the encoder's own error text.
void Check(int status, GifFileType* gif) {
    if (status != GIF_OK)
        throw std::runtime_error(std::string("cannot encode the animation: ") +
                                 GifErrorString(gif->Error));
}

}  // namespace

std::string GifAnimation(const Animation& animation) {
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeEmptyGrid());
    const QImage& ground = painter.Background();
    // Rounded and at least 1 pixel a side. A 300-pixel-wide background gives 150 at scale 0.5, and
    // still 1 at scale 0.001.
    const int width = std::max(1, int(std::lround(ground.width() * animation.scale)));
    const int height = std::max(1, int(std::lround(ground.height() * animation.scale)));
    const bool scaled = width != ground.width() || height != ground.height();
    const Palette colours = PictureColours(painter);
    // Mixtures are needed only when smooth scaling blends neighbouring colours.
    const Palette palette = scaled ? Mixtures(colours) : colours;
    if (palette.size() > 255) throw std::runtime_error("too many colours for a GIF palette");
    // The colours take indices 0 to size-1, and the 255 limit above keeps this index within a
    // byte.
    const int transparent = int(palette.size());  // the entry after the colours

    // A GIF colour table has a power-of-two size of at least 2; this picks the smallest that holds
    // the colours and the transparent entry. 220 mixtures need 221 entries and get 256; two
    // colours need 3 and get 4. Spare entries, the transparent one among them, stay black.
    int tableSize = 2;
    while (tableSize < transparent + 1) tableSize *= 2;
    std::vector<GifColorType> table(std::size_t(tableSize), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        table[i] = {GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])),
                    GifByteType(qBlue(palette[i]))};

    std::string bytes;
    int error = 0;
    // Bytes go to the string through AppendBytes, not to a file.
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, AppendBytes, &error));
    if (!gif)
        throw std::runtime_error(std::string("cannot encode the animation: ") + GifErrorString(error));
    // Marks the stream as GIF89, the version that has the graphics control and application
    // extensions written below.
    EGifSetGifVersion(gif.get(), true);
    {
        const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
            GifMakeMapObject(tableSize, table.data()), GifFreeMapObject);
        // Colour resolution 8, background index 0, and the table as the global colour map that
        // every frame uses.
        Check(EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()), gif.get());
    }
    // Loop for ever: the application block browsers read, count 0.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE), gif.get());
    // Only the 11 characters are written, not the array's closing NUL. The next block is sub-block
    // 1, followed by the loop count as two little-endian bytes.
    Check(EGifPutExtensionBlock(gif.get(), 11, netscape), gif.get());
    Check(EGifPutExtensionBlock(gif.get(), 3, loop), gif.get());
    Check(EGifPutExtensionTrailer(gif.get()), gif.get());

    ColourIndex toIndex(palette);
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // A frame's palette indices, one byte per pixel.
    const auto indices = [&](const life::TCellField& field) {
        QImage picture = painter.MakeFieldPicture(field);
        // Smooth scaling followed by conversion to RGB32 leaves every pixel a 32-bit QRgb, which
        // the row reads below rely on.
        if (scaled)
            picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
        std::vector<std::uint8_t> result(pixels);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            std::uint8_t* out = &result[std::size_t(y) * std::size_t(width)];
            for (int x = 0; x < width; ++x) out[x] = toIndex(row[x]);
        }
        return result;
    };
    std::vector<std::uint8_t> shown(pixels), next, line(static_cast<std::size_t>(width));
    life::TCellField field = animation.start;
    // The next frame is drawn on a second thread while this one is encoded;
    // one drawing at a time, so the colour lookup needs no lock.
    std::future<std::vector<std::uint8_t>> drawn = std::async(std::launch::async, indices, field);
    for (std::uint64_t k = 0; k < animation.frames; ++k) {
        // get waits for the drawing and rethrows anything it threw. The next drawing starts only
        // after it, so at most one drawing uses toIndex at a time.
        next = drawn.get();
        // The last frame starts no drawing, so field is advanced frames - 1 times.
        if (k + 1 < animation.frames) {
            animation.advance(field);
            drawn = std::async(std::launch::async, indices, field);
        }

        // The rectangle that changed; the first frame is whole, and an
        // unchanged one still needs a pixel to carry its delay.
        int left = 0, top = 0, right = width - 1, bottom = height - 1;
        if (k > 0) {
            left = width, top = height, right = -1, bottom = -1;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* a = &shown[std::size_t(y) * std::size_t(width)];
                const std::uint8_t* b = &next[std::size_t(y) * std::size_t(width)];
                // Rows equal to the frame before are skipped; top ends at the first changed row
                // and bottom at the last.
                if (std::equal(a, a + width, b)) continue;
                top = std::min(top, y), bottom = y;
                // Both scans stop inside the row, since the row has at least one differing pixel.
                int x0 = 0, x1 = width - 1;
                while (a[x0] == b[x0]) ++x0;
                while (a[x1] == b[x1]) --x1;
                // For example, changes at (5,3) and (7,4) give left 5, right 7, top 3 and bottom
                // 4: a 3 by 2 rectangle.
                left = std::min(left, x0), right = std::max(right, x1);
            }
            // If no pixel changed, this leaves a 1 by 1 rectangle at the corner, which the
            // transparent fill below leaves as it was.
            if (right < 0) left = top = right = bottom = 0;
        }

        GraphicsControlBlock control{};
        // Each frame is left in place, so a transparent pixel shows what earlier frames drew
        // there.
        control.DisposalMode = DISPOSE_DO_NOT;
        // GIF delays count hundredths of a second.
        control.DelayTime = animation.delay;
        // The first frame is whole and has no transparency; later frames mark unchanged pixels
        // with the spare entry.
        control.TransparentColor = k > 0 ? transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t extensionLength = EGifGCBToExtension(&control, extension);
        Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension),
              gif.get());
        const int w = right - left + 1, h = bottom - top + 1;
        // Not interlaced and with no local colour map, so the global table serves every frame.
        Check(EGifPutImageDesc(gif.get(), left, top, w, h, false, nullptr), gif.get());
        for (int y = top; y <= bottom; ++y) {
            const std::uint8_t* a = &shown[std::size_t(y) * std::size_t(width) + std::size_t(left)];
            const std::uint8_t* b = &next[std::size_t(y) * std::size_t(width) + std::size_t(left)];
            for (int x = 0; x < w; ++x)
                line[std::size_t(x)] = k > 0 && a[x] == b[x] ? std::uint8_t(transparent) : b[x];
            Check(EGifPutLine(gif.get(), line.data(), w), gif.get());
        }
        // shown takes this frame's indices; the old buffer left in next is replaced by the next
        // get.
        shown.swap(next);
    }
    // release hands the encoder to EGifCloseFile, which writes the end of the stream and frees it,
    // so GifCloser does not close it a second time.
    const int status = EGifCloseFile(gif.release(), &error);
    if (status != GIF_OK)
        throw std::runtime_error(std::string("cannot encode the animation: ") + GifErrorString(error));
    return bytes;
}

}  // namespace cli
