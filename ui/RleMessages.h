// What the window says when it refuses an RLE pattern: the reader's refusal
// by its kind, in Russian, with what the user can do about it. The batch
// tool keeps the reader's own English.
#pragma once

#include <QString>

#include "RleFile.h"

namespace rlemessages {

QString Text(const life::RleError& error);

}  // namespace rlemessages
