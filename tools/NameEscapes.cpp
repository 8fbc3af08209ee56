#include "NameEscapes.h"

#include <nlohmann/json.hpp>

namespace cli {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char least = 0x80, most = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) least = 0xa0;
        if (lead == 0xed) most = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) least = 0x90;
        if (lead == 0xf4) most = 0x8f;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < least || byte(1) > most) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

std::string Hex(unsigned char byte) {
    const char* digits = "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 15]};
}

}  // namespace

std::string OneLine(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const auto ch = static_cast<unsigned char>(text[0]);
        const std::size_t length = Utf8Length(text);
        if (length == 0 || ch < 0x20 || ch == 0x7f) {
            out += ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : ch == '\t' ? "\\t" : "\\x" + Hex(ch);
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        std::size_t run = 0;
        for (std::size_t length; run < text.size() && (length = Utf8Length(text.substr(run))) != 0;)
            run += length;
        const std::string literal = nlohmann::json(std::string(text.substr(0, run))).dump();
        out.append(literal, 1, literal.size() - 2);  // without its quotes
        text.remove_prefix(run);
        if (!text.empty()) {
            out += "\\udc" + Hex(static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
        }
    }
    return out + '"';
}

}  // namespace cli
