// Conversion between Windows-1252 bytes and UTF-8 through one table of the bytes 0x80..0x9F.
#include "platform/code_page.h"

namespace kestrel::platform {

namespace {

// Bytes from 0x80 up to 0x80 + kTableSize (0x9F) are looked up in kHighBytes; every other byte is
// its own code point, in both directions.
constexpr unsigned char kFirstTableByte = 0x80;
constexpr int kTableSize = 32;
constexpr unsigned kMaxCodePoint = 0x10FFFF;
constexpr unsigned kMalformed = 0xFFFFFFFF;
constexpr char kReplacement = '?';

// Characters of the bytes 0x80..0x9F; an unassigned byte stands for its own C1 control.
constexpr unsigned short kHighBytes[kTableSize] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Never returns more than 0xFFFF, because the table holds unsigned shorts and other bytes map to
// themselves, so AppendUtf8 never needs a four-byte form.
unsigned CodePointOf(unsigned char byte) {
    bool inTable = byte >= kFirstTableByte && byte < kFirstTableByte + kTableSize;
    return inTable ? kHighBytes[byte - kFirstTableByte] : byte;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Number of bytes a sequence with this lead byte has; 0 for a byte that cannot lead one.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The code point of the well-formed sequence at the start of text, or kMalformed; `length`
// is the bytes it takes (1 for a malformed start, so a reader always moves on).
unsigned DecodeOne(std::string_view text, size_t& length) {
    static constexpr unsigned kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t needed = SequenceLength(lead);
    length = 1;
    if (needed == 0 || needed > text.size()) return kMalformed;
    if (needed == 1) return lead;
    unsigned codePoint = lead & (0x7F >> needed);
    for (size_t i = 1; i < needed; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(byte)) return kMalformed;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // kSmallest rejects overlong forms that the lead byte alone cannot catch, such as 0xE0 0x80
    // 0x80, which decodes to 0, below 0x800.
    if (codePoint < kSmallest[needed] || surrogate || codePoint > kMaxCodePoint) return kMalformed;
    length = needed;
    return codePoint;
}

void AppendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

// Returns 0 both for a missing character and for U+0000 itself, so callers that must keep NUL
// bytes test the code point as well.
int Cp1252FromCodePoint(unsigned codePoint) {
    if (codePoint < kFirstTableByte || (codePoint >= 0xA0 && codePoint < 0x100))
        return static_cast<int>(codePoint);
    for (int i = 0; i < kTableSize; ++i)
        if (kHighBytes[i] == codePoint) return kFirstTableByte + i;
    return 0;
}

int Cp1252FromUtf8(const char* text) {
    // Null and the empty string both give 0; only the first character is converted, and a
    // malformed start also gives 0.
    if (!text || !*text) return 0;
    std::string_view view(text);
    size_t length = 0;
    unsigned codePoint = DecodeOne(view, length);
    return codePoint == kMalformed ? 0 : Cp1252FromCodePoint(codePoint);
}

std::string Cp1252TextFromUtf8(const char* text) { return Cp1252FromUtf8Bytes(text ? text : ""); }

std::string Utf8FromCp1252(const char* text) { return Utf8FromCp1252Bytes(text ? text : ""); }

bool IsWellFormedUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t length = 0;
        if (DecodeOne(bytes, length) == kMalformed) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

// Each malformed byte is replaced on its own, because DecodeOne then advances by 1, so a broken
// three-byte sequence can produce up to three '?'.
std::string Cp1252FromUtf8Bytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        size_t length = 0;
        unsigned codePoint = DecodeOne(utf8, length);
        int byte = codePoint == kMalformed ? 0 : Cp1252FromCodePoint(codePoint);
        // A NUL character passes through as byte 0; any other character that gives 0 becomes
        // kReplacement.
        out += byte != 0 || codePoint == 0 ? static_cast<char>(byte) : kReplacement;
        utf8.remove_prefix(length);
    }
    return out;
}

std::string Utf8FromCp1252Bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

// The conversion is all or nothing: the first character that is malformed or missing from the code
// page, a NUL included, returns the input bytes untouched.
std::string Cp1252NameFromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::string_view rest = utf8; !rest.empty();) {
        size_t length = 0;
        unsigned codePoint = DecodeOne(rest, length);
        int byte = codePoint == kMalformed ? 0 : Cp1252FromCodePoint(codePoint);
        if (byte == 0) return std::string(utf8);
        out += static_cast<char>(byte);
        rest.remove_prefix(length);
    }
    return out;
}

}  // namespace kestrel::platform
