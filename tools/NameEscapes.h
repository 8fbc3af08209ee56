// File names as the tool prints them. A name on Linux is any bytes but "/"
// and NUL: a line break in it must not break a "key: value" line, and bytes
// that are not UTF-8 cannot go into JSON as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// `text` for one line of plain output: control characters as \n, \r, \t or
// \xHH, and bytes that are not UTF-8 as \xHH; everything else as it is.
std::string OneLine(std::string_view text);

// `text` as a JSON string literal, quotes included, losing nothing: each byte
// that is not UTF-8 becomes a lone surrogate \udc80 to \udcff (the byte plus
// 0xdc00), as Python's "surrogateescape" reads and writes file names, so that
// os.fsencode(json.loads(...)) gives the bytes back.
std::string JsonString(std::string_view text);

// The text of a JSON string literal (quotes included, nothing around them),
// as JsonString writes it back: the lone surrogates \udc80 to \udcff as the
// bytes 0x80 to 0xff. None when `literal` is no such string or holds another
// lone surrogate.
std::optional<std::string> JsonStringText(std::string_view literal);

}  // namespace cli
