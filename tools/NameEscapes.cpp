/*
 * Turns file-name bytes into printable forms and back. OneLine escapes control characters and
 * bytes that are not UTF-8 for plain output. JsonString writes a JSON literal in which each stray
 * byte becomes a lone surrogate, and JsonStringText reads such a literal back to the same bytes.
 * For both writers, Utf8Length, which measures one well-formed UTF-8 sequence, decides which bytes
 * pass as they are.
 */
#include "NameEscapes.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace cli {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // text must not be empty; every caller passes a non-empty view.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char least = 0x80, most = 0xbf;  // the range of the second byte
    // 0xc0 and 0xc1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xe0 the second byte must be at least 0xa0, ruling out overlong forms. After 0xed
        // it must be at most 0x9f, ruling out the surrogates, so ed a0 80 gives 0.
        if (lead == 0xe0) least = 0xa0;
        if (lead == 0xed) most = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // After 0xf0, at least 0x90 rules out overlong forms; after 0xf4, at most 0x8f keeps the
        // code at or below U+10FFFF. Leads above 0xf4 fall to the else.
        if (lead == 0xf0) least = 0x90;
        if (lead == 0xf4) most = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut off by the end of text counts as malformed. The remaining bytes must be 0x80
    // to 0xbf, so e2 82 ac gives 3.
    if (text.size() < length || byte(1) < least || byte(1) > most) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

std::string Hex(unsigned char byte) {
    const char* digits = "0123456789abcdef";
    // Two lower-case digits, high nibble first: 0xc3 gives c3.
    return {digits[byte >> 4], digits[byte & 15]};
}

}  // namespace

std::string OneLine(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const auto ch = static_cast<unsigned char>(text[0]);
        const std::size_t length = Utf8Length(text);
        // A malformed lead byte is escaped alone and the bytes after it are judged afresh. A
        // cut-off e2 82 gives \xe2\x82, since 0x82 starts nothing either.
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
        // The longest run of well-formed sequences. It stops at the first byte Utf8Length rejects,
        // which is always 0x80 or above.
        for (std::size_t length; run < text.size() && (length = Utf8Length(text.substr(run))) != 0;)
            run += length;
        // Only well-formed UTF-8 reaches the library, whose dump throws on other bytes by default.
        // The library escapes quotes, backslashes and control characters.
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

std::optional<std::string> JsonStringText(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
    literal = literal.substr(1, literal.size() - 2);
    std::string out;
    // Four hex digits of either case starting at at. Gives none when fewer than four remain or one
    // of them is not hex.
    const auto hex4 = [&](std::size_t at) -> std::optional<unsigned> {
        if (literal.size() < at + 4) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const char ch = literal[i];
            const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    };
    const auto utf8 = [&](unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    };
    for (std::size_t i = 0; i < literal.size();) {
        const auto ch = static_cast<unsigned char>(literal[i]);
        // An unescaped quote means the literal ended early, as in "a"b", and JSON allows no raw
        // control character.
        if (ch == '"' || ch < 0x20) return std::nullopt;
        // Other raw bytes, UTF-8 or not, are copied unchecked.
        if (ch != '\\') {
            out += static_cast<char>(ch);
            ++i;
            continue;
        }
        if (i + 1 == literal.size()) return std::nullopt;
        const char escape = literal[i + 1];
        const char* const simple = "\"\\/bfnrt";
        const char* const meant = "\"\\/\b\f\n\r\t";
        // For a NUL escape character, strchr would find the string's own terminator, hence the
        // extra test. simple and meant line up position by position.
        if (const char* at = std::strchr(simple, escape); at && escape) {
            out += meant[at - simple];
            i += 2;
            continue;
        }
        if (escape != 'u') return std::nullopt;
        const auto code = hex4(i + 2);
        if (!code) return std::nullopt;
        i += 6;
        if (*code >= 0xd800 && *code < 0xdc00) {  // the first of a pair
            const auto low = literal.substr(i, 2) == "\\u" ? hex4(i + 2) : std::nullopt;
            if (!low || *low < 0xdc00 || *low >= 0xe000) return std::nullopt;
            utf8(0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00));
            i += 6;
        } else if (*code >= 0xdc80 && *code < 0xdd00) {
            out += static_cast<char>(*code - 0xdc00);  // a byte that is not UTF-8
        } else if (*code >= 0xdc00 && *code < 0xe000) {
            return std::nullopt;
        } else {
            utf8(*code);
        }
    }
    return out;
}

}  // namespace cli
