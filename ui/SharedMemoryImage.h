// Whether an image's pixels lie in memory that another process maps too.
#pragma once

#include <QImage>

// True when every byte of `image` lies in one shared mapping of this
// process, as a window's backing store does when Qt hands its pixels to the
// X server in place (MIT-SHM). False when it cannot be told, off Linux.
bool InSharedMemory(const QImage& image);
