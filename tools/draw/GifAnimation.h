// The generations of a field as an animated GIF, through giflib.
#pragma once

#include <string>

#include "Drawing.h"

namespace cli {

// A GIF that loops for ever, its bytes given to `animation.write` as they are encoded: one palette
// for all frames, the first frame whole and each later one only the rectangle that differs from the
// canvas it is drawn on, its other pixels transparent. Frames are drawn and encoded on up to
// `threads` threads; the bytes do not depend on how many. Needs a Qt application object for
// painting.
void GifAnimation(const Animation& animation, int threads);

}  // namespace cli
