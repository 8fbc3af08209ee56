// The atlas sheet as a PNG file, made fast: the sheet is large (some
// 3400 x 2400 pixels), and a PNG writer of one row after another (Qt's
// spends most of its time choosing a filter for each row) takes longer than
// everything else the atlas draws. Here the picture comes in horizontal
// bands, each compressed on its own, any band on any thread, the rows left
// unfiltered at a low compression level, and the pieces joined into one
// stream as zlib allows.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace cli {

// One band's rows, compressed as a part of the picture's one deflate stream.
struct PngPiece {
    std::string deflated;     // raw deflate, ending on a byte boundary
    unsigned long adler = 1;  // of the rows' bytes
    unsigned long length = 0;
    int width = 0, height = 0;
};

// Band `band` of any format without alpha; `last` says it is the bottom one,
// whose piece ends the stream. Throws std::runtime_error when zlib fails.
PngPiece DeflateBand(const QImage& band, bool last);

// The bytes of a PNG file (8-bit RGB, no alpha) of `pieces` from top to
// bottom, all of one width, the last made with `last` set.
std::string JoinedPng(const std::vector<PngPiece>& pieces);

}  // namespace cli
