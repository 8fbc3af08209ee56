#include "GifAnimation.h"

#include <gif_lib.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "FieldPicture.h"
#include "WorkerThreads.h"

namespace cli {
namespace {

using Palette = std::vector<QRgb>;
using Indices = std::vector<std::uint8_t>;  // a picture as palette indices, row after row

// The colours of the empty grid and of a live cell: at full size the
// picture holds nothing else.
Palette PictureColours(const fieldpicture::LiveCellPainter& painter) {
    life::TCellField full;
    full.bytes.fill(1);
    Palette colours;
    for (const QImage& image : {painter.Background(), painter.MakeFieldPicture(full)})
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (std::find(colours.begin(), colours.end(), line[x] | 0xFF000000u) ==
                    colours.end())
                    colours.push_back(line[x] | 0xFF000000u);
        }
    return colours;
}

// Smooth scaling mixes the picture's colours; the mixtures in steps of a
// ninth keep the palette within 255 colours for four of them.
Palette Mixtures(const Palette& colours) {
    constexpr int Steps = 9;
    if (colours.size() != 4) return colours;
    Palette mixed;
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
                mixed.push_back(qRgb(int(std::lround(rgb[0] / Steps)),
                                     int(std::lround(rgb[1] / Steps)),
                                     int(std::lround(rgb[2] / Steps))));
            }
    return mixed;
}

// Pixels to palette indices. At full size the few exact colours are found
// by a short search; scaled pictures' mixtures go to the nearest entry,
// remembered. One per thread.
class ColourIndex {
  public:
    explicit ColourIndex(const Palette& palette) : palette_(palette) {
        if (palette.size() > ShortSearch)
            for (std::size_t i = 0; i < palette.size(); ++i) known_.emplace(palette[i], i);
    }
    std::uint8_t operator()(QRgb pixel) {
        pixel |= 0xFF000000u;
        if (pixel == lastPixel_) return lastIndex_;
        lastPixel_ = pixel;
        if (palette_.size() <= ShortSearch) {
            lastIndex_ = 0;
            for (std::size_t i = 0; i < palette_.size(); ++i)
                if (palette_[i] == pixel) return lastIndex_ = std::uint8_t(i);
            return lastIndex_ = Nearest(pixel);
        }
        auto found = known_.find(pixel);
        if (found == known_.end()) found = known_.emplace(pixel, Nearest(pixel)).first;
        return lastIndex_ = found->second;
    }

  private:
    static constexpr std::size_t ShortSearch = 8;
    std::uint8_t Nearest(QRgb pixel) const {
        std::size_t best = 0;
        int bestDistance = 1 << 30;
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const int dr = qRed(pixel) - qRed(palette_[i]),
                      dg = qGreen(pixel) - qGreen(palette_[i]),
                      db = qBlue(pixel) - qBlue(palette_[i]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        return std::uint8_t(best);
    }
    const Palette& palette_;
    std::unordered_map<QRgb, std::uint8_t> known_;
    QRgb lastPixel_ = 0;  // never a palette colour: those are opaque
    std::uint8_t lastIndex_ = 0;
};

struct GifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

int AppendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), std::size_t(length));
    return length;
}

[[noreturn]] void Fail(int error) {
    throw std::runtime_error(std::string("cannot encode the animation: ") + GifErrorString(error));
}

void Check(int status, GifFileType* gif) {
    if (status != GIF_OK) Fail(gif->Error);
}

// A GIF writer into `bytes` with the screen and the one colour table.
std::unique_ptr<GifFileType, GifCloser> OpenGif(std::string& bytes, int width, int height,
                                                const ColorMapObject* map) {
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, AppendBytes, &error));
    if (!gif) Fail(error);
    EGifSetGifVersion(gif.get(), true);
    Check(EGifPutScreenDesc(gif.get(), width, height, 8, 0, map), gif.get());
    return gif;
}

void CloseGif(std::unique_ptr<GifFileType, GifCloser> gif) {
    int error = 0;
    if (EGifCloseFile(gif.release(), &error) != GIF_OK) Fail(error);
}

// How many cells differ: what drawing one field over the other costs, near enough.
int Changes(const life::TCellField& a, const life::TCellField& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) count += a.bytes[i] != b.bytes[i];
    return count;
}

// The canvas a frame is drawn on is the frame before it, or, when that one is
// disposed of by restoring what it covered, an earlier frame: one of the last
// `CanvasAge` frames. Drawing over the best of them (an oscillator's own
// phase, two frames back) leaves far fewer pixels to write.
constexpr std::uint64_t CanvasAge = 4;
// Frames planned, drawn and encoded together.
constexpr std::size_t Batch = 32;

struct Screen {
    int width, height;
    const ColorMapObject* map;
    int transparent;
    int delay;
};

// Frame `next` drawn over `shown` (none for the first, whole frame), as the
// bytes of its control block and image. giflib encodes each frame in a file
// of its own, so that frames are encoded side by side; what follows that
// file's screen descriptor is the frame.
std::string EncodeFrame(const Screen& screen, const Indices* shown, const Indices& next,
                        bool keep) {
    const int width = screen.width, height = screen.height;
    const auto row = [width](const Indices& picture, int y) {
        return picture.data() + std::size_t(y) * std::size_t(width);
    };
    // The rectangle that changed; an unchanged frame still needs a pixel to
    // carry its delay.
    int left = 0, top = 0, right = width - 1, bottom = height - 1;
    if (shown) {
        left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* a = row(*shown, y);
            const std::uint8_t* b = row(next, y);
            if (std::equal(a, a + width, b)) continue;
            top = std::min(top, y), bottom = y;
            int x0 = 0, x1 = width - 1;
            while (a[x0] == b[x0]) ++x0;
            while (a[x1] == b[x1]) --x1;
            left = std::min(left, x0), right = std::max(right, x1);
        }
        if (right < 0) left = top = right = bottom = 0;
    }

    std::string bytes;
    auto gif = OpenGif(bytes, width, height, screen.map);
    const std::size_t head = bytes.size();
    GraphicsControlBlock control{};
    // Kept, the frame is the canvas for the next; else what it covered is
    // restored, and the next is drawn over the canvas this one had.
    control.DisposalMode = keep ? DISPOSE_DO_NOT : DISPOSE_PREVIOUS;
    control.DelayTime = screen.delay;
    control.TransparentColor = shown ? screen.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionLength = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension),
          gif.get());
    const int w = right - left + 1;
    Check(EGifPutImageDesc(gif.get(), left, top, w, bottom - top + 1, false, nullptr), gif.get());
    // Pixels that stay as they are go transparent, so LZW sees long runs.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(w));
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* b = row(next, y) + left;
        if (shown) {
            const std::uint8_t* a = row(*shown, y) + left;
            for (int x = 0; x < w; ++x)
                line[std::size_t(x)] = a[x] == b[x] ? std::uint8_t(screen.transparent) : b[x];
        } else {
            std::copy(b, b + w, line.begin());
        }
        Check(EGifPutLine(gif.get(), line.data(), w), gif.get());
    }
    CloseGif(std::move(gif));
    if (bytes.size() <= head || bytes.back() != ';')
        throw std::runtime_error("cannot encode the animation: unexpected frame bytes");
    return bytes.substr(head, bytes.size() - head - 1);  // without the trailer
}

// For the frames of a batch, which frame's picture each is drawn over and
// whether it is kept as the next one's canvas: the least cells drawn in
// all, found by dynamic programming over the canvases within reach.
struct Plan {
    std::uint64_t shown;  // frame whose picture the canvas holds
    bool keep;
};

std::vector<Plan> PlanBatch(std::uint64_t first, const std::vector<life::TCellField>& fields,
                            std::uint64_t canvas, const life::TCellField& canvasField) {
    struct State {
        std::uint64_t canvas;  // after the frame
        std::uint64_t cost;
        int from;  // state before the frame
    };
    const auto fieldOf = [&](std::uint64_t frame) -> const life::TCellField& {
        return frame < first ? canvasField : fields[std::size_t(frame - first)];
    };
    std::vector<std::vector<State>> states(fields.size());
    std::vector<State> before = {{canvas, 0, -1}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::uint64_t frame = first + i;
        std::vector<State>& after = states[i];
        const auto relax = [&after](std::uint64_t c, std::uint64_t cost, int from) {
            for (State& s : after)
                if (s.canvas == c) {
                    if (cost < s.cost) s.cost = cost, s.from = from;
                    return;
                }
            after.push_back({c, cost, from});
        };
        for (std::size_t p = 0; p < before.size(); ++p) {
            const State& s = before[p];
            const std::uint64_t cost =
                s.cost + std::uint64_t(Changes(fieldOf(s.canvas), fields[i]));
            relax(frame, cost, int(p));
            if (frame - s.canvas < CanvasAge) relax(s.canvas, cost, int(p));
        }
        before = after;
    }
    std::vector<Plan> plans(fields.size());
    std::size_t at = 0;
    for (std::size_t s = 1; s < before.size(); ++s)
        if (before[s].cost < before[at].cost) at = s;
    for (std::size_t i = fields.size(); i-- > 0;) {
        const State& s = states[i][at];
        const int from = s.from;
        plans[i].keep = s.canvas == first + i;
        plans[i].shown = i > 0 ? states[i - 1][std::size_t(from)].canvas : canvas;
        at = std::size_t(from);
    }
    return plans;
}

// RunOnThreads, with the first failure of any thread thrown on this one.
void SideBySide(int threads, const std::function<void()>& work) {
    std::exception_ptr failure;
    std::mutex lock;
    RunOnThreads(threads, [&] {
        try {
            work();
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!failure) failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

void GifAnimation(const Animation& animation, int threads) {
    const fieldpicture::LiveCellPainter painter(fieldpicture::MakeEmptyGrid());
    const QImage& ground = painter.Background();
    const int width = std::max(1, int(std::lround(ground.width() * animation.scale)));
    const int height = std::max(1, int(std::lround(ground.height() * animation.scale)));
    const bool scaled = width != ground.width() || height != ground.height();
    const Palette colours = PictureColours(painter);
    const Palette palette = scaled ? Mixtures(colours) : colours;
    if (palette.size() > 255) throw std::runtime_error("too many colours for a GIF palette");
    const int transparent = int(palette.size());  // the entry after the colours

    int tableSize = 2;
    while (tableSize < transparent + 1) tableSize *= 2;
    std::vector<GifColorType> table(std::size_t(tableSize), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        table[i] = {GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])),
                    GifByteType(qBlue(palette[i]))};
    const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
        GifMakeMapObject(tableSize, table.data()), GifFreeMapObject);
    if (!map) throw std::runtime_error("cannot encode the animation: out of memory");
    const Screen screen{width, height, map.get(), transparent, animation.delay};

    std::string bytes;
    auto gif = OpenGif(bytes, width, height, map.get());
    // Loop for ever: the application block browsers read, count 0.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loop[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE), gif.get());
    Check(EGifPutExtensionBlock(gif.get(), 11, netscape), gif.get());
    Check(EGifPutExtensionBlock(gif.get(), 3, loop), gif.get());
    Check(EGifPutExtensionTrailer(gif.get()), gif.get());

    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // A frame's palette indices, one byte per pixel.
    const auto draw = [&](const life::TCellField& field, ColourIndex& toIndex, Indices& out) {
        QImage picture = painter.MakeFieldPicture(field);
        if (scaled)
            picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
        out.resize(pixels);
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            std::uint8_t* to = &out[std::size_t(y) * std::size_t(width)];
            for (int x = 0; x < width; ++x) to[x] = toIndex(line[x]);
        }
    };

    // What the canvas holds before the batch: the picture of a frame.
    std::uint64_t canvas = 0;
    life::TCellField canvasField = animation.start;
    Indices canvasPicture;
    life::TCellField field = animation.start;
    std::vector<life::TCellField> fields;
    std::vector<Indices> pictures(Batch);
    std::vector<std::string> encoded(Batch);
    for (std::uint64_t first = 0; first < animation.frames; first += Batch) {
        const std::size_t count =
            std::size_t(std::min<std::uint64_t>(Batch, animation.frames - first));
        fields.clear();
        for (std::size_t i = 0; i < count; ++i) {
            if (first + i > 0) animation.advance(field);
            fields.push_back(field);
        }
        std::vector<Plan> plans = PlanBatch(first, fields, canvas, canvasField);
        if (first == 0) plans[0] = {0, true};  // drawn whole

        std::atomic<std::size_t> next{0};
        SideBySide(threads, [&] {
            ColourIndex toIndex(palette);
            for (std::size_t i = next++; i < count; i = next++)
                draw(fields[i], toIndex, pictures[i]);
        });
        next = 0;
        SideBySide(threads, [&] {
            for (std::size_t i = next++; i < count; i = next++) {
                const std::uint64_t frame = first + i;
                const Plan& plan = plans[i];
                const Indices* shown = frame == 0 ? nullptr
                                       : plan.shown < first
                                           ? &canvasPicture
                                           : &pictures[std::size_t(plan.shown - first)];
                encoded[i] = EncodeFrame(screen, shown, pictures[i], plan.keep);
            }
        });
        for (std::size_t i = 0; i < count; ++i) bytes += encoded[i];
        animation.write(bytes);
        bytes.clear();

        const Plan& last = plans[count - 1];
        const std::uint64_t after = last.keep ? first + count - 1 : last.shown;
        if (after >= first) {
            canvasField = fields[std::size_t(after - first)];
            canvasPicture.swap(pictures[std::size_t(after - first)]);
        }
        canvas = after;
    }
    CloseGif(std::move(gif));
    animation.write(bytes);  // the trailer
}

}  // namespace cli
