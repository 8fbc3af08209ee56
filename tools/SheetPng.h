// The atlas sheet as a PNG file, made fast: the sheet is large (some
// 3400 x 2400 pixels), and a PNG writer of one row after another (Qt's
// spends most of its time choosing a filter for each row) takes longer than
// everything else the atlas draws. Here the picture comes in horizontal
// bands, each drawn and compressed on a thread of its own, the rows left
// unfiltered at a low compression level, and the pieces joined into one
// stream as zlib allows.
#pragma once

#include <QImage>
#include <functional>
#include <string>
#include <vector>

namespace cli {

struct PngBand {
    int top = 0, height = 0;
};

// The bytes of a PNG file (8-bit RGB, no alpha) `width` pixels wide, made of
// `bands` from top to bottom without gaps. `draw(i)` returns band i as an
// image `width` x bands[i].height of any format without alpha; it is called
// on up to `threads` threads at once. Throws std::runtime_error when zlib
// fails, and what `draw` throws.
std::string BandedPngBytes(int width, const std::vector<PngBand>& bands,
                           const std::function<QImage(int band)>& draw, int threads);

}  // namespace cli
