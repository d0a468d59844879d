// Number and text conversion: number and integer text, reading numbers from text, fixed-width
// formatting, character codes and hexadecimal text of bytes.
#include "values/conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "values/conversion_c.h"

namespace kestrel {

namespace {

char FormatBuffer[SharedFormatBufferSize];

// Decimal digits of a magnitude, written backwards from `end`; returns the first digit.
char* WriteDigitsBackwards(unsigned long long magnitude, char* end) {
    do {
        *--end = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return end;
}

int WriteSigned(long long value, char* out) {
    char digits[24];
    char* end = digits + sizeof digits;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    char* first = WriteDigitsBackwards(magnitude, end);
    if (value < 0) *--first = '-';
    int n = static_cast<int>(end - first);
    std::memcpy(out, first, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

// A lone ".0" becomes "0" and a trailing point goes; a point before an exponent stays.
int FixUpNumberText(char* text, int n) {
    if (n == 2 && text[0] == '.' && text[1] == '0') {
        text[0] = '0';
        text[1] = '\0';
        return 1;
    }
    if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
    return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal exponent of the first significant digit of a number text that did not fit a
// double: at or above 0 it overflowed, below it underflowed.
long ScaleOf(const char* mantissa, const char* mantissaEnd, const char* end) {
    long scale = 0;
    bool seenPoint = false, significant = false;
    for (const char* p = mantissa; p < mantissaEnd; ++p) {
        if (*p == '.') { seenPoint = true; continue; }
        if (!significant && *p == '0') { if (seenPoint) --scale; continue; }
        if (!significant) { significant = true; if (seenPoint) --scale; }
        if (significant && !seenPoint) ++scale;
    }
    if (scale > 0) --scale;
    long exponent = 0;
    bool negative = false;
    const char* p = mantissaEnd;
    if (p < end) {
        ++p;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        for (; p < end && exponent < 100000000L; ++p) exponent = exponent * 10 + (*p - '0');
    }
    return scale + (negative ? -exponent : exponent);
}

int TruncateClamped(double value, int low, int high) {
    if (!(value == value)) return 0;
    if (value <= low) return low;
    if (value >= high) return high;
    return static_cast<int>(value);
}

}  // namespace

// --- raw conversions ---

int WriteIntegerText(int value, char* out) { return WriteSigned(value, out); }

int WriteNumberText(double value, char* out) {
    // Whole numbers below 10 digits print as plain integers under %.10g: skip the float printer.
    if (value > -1e10 && value < 1e10) {
        long long whole = static_cast<long long>(value);
        if (static_cast<double>(whole) == value) {
            if (whole == 0 && std::signbit(value)) {
                std::memcpy(out, "-0", 3);
                return 2;
            }
            return WriteSigned(whole, out);
        }
    }
    std::to_chars_result r =
        std::to_chars(out, out + NumberTextSize - 1, value, std::chars_format::general, 10);
    int n = r.ec == std::errc() ? static_cast<int>(r.ptr - out) : 0;
    out[n] = '\0';
    return FixUpNumberText(out, n);
}

double ReadNumberText(const char* text) {
    if (!text) return 0.0;
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* mantissa = p;
    int digits = 0;
    for (; IsDigit(*p); ++p) ++digits;
    if (*p == '.') {
        for (++p; IsDigit(*p); ++p) ++digits;
    }
    if (digits == 0) return 0.0;
    const char* mantissaEnd = p;
    const char* end = p;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            end = q;
        }
    }
    double value = 0.0;
    std::from_chars_result r = std::from_chars(mantissa, end, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        value = ScaleOf(mantissa, mantissaEnd, end) >= 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

char* SharedFormatBuffer() { return FormatBuffer; }

// --- commands ---

ValueString NumberToText(double value) { return ValueString(value); }

ValueString IntegerToText(int value) { return ValueString(value); }

double TextToNumber(const ValueString& text) { return ReadNumberText(text.CStr()); }

double TextToNumber(const char* text) { return ReadNumberText(text); }

namespace {

constexpr double kExactIntegerLimit = 1e15;

// The format "%<width>.<decimals>f" into the shared buffer, where formatting leaves it.
void KeepFormatText(int width, int decimals) {
    char* p = FormatBuffer;
    *p++ = '%';
    p += WriteSigned(width, p);
    *p++ = '.';
    p += WriteSigned(decimals, p);
    *p++ = 'f';
    *p = '\0';
}

// A whole number without decimals comes out as its digits, padded to the width: the text
// printf gives, without its floating-point formatting, which a clock pays every frame.
bool FormatWholeNumber(int width, int decimals, double value, char* out, uint32_t capacity) {
    if (decimals != 0 || !(std::fabs(value) < kExactIntegerLimit) || value != std::trunc(value) ||
        (value == 0 && std::signbit(value)))
        return false;
    char digits[24];
    int length = WriteSigned(static_cast<long long>(value), digits);
    int pad = std::max(std::abs(width) - length, 0);
    if (static_cast<uint32_t>(length + pad) >= capacity) return false;
    char* at = out;
    if (width > 0) at = std::fill_n(at, pad, ' ');
    at = std::copy_n(digits, length, at);
    if (width < 0) at = std::fill_n(at, pad, ' ');
    *at = '\0';
    return true;
}

}  // namespace

// Width and decimals beyond 511 could only pad past the result's 511 characters.
ValueString FormatNumber(double width, double decimals, double value) {
    int w = TruncateClamped(width, -511, 511);
    int d = TruncateClamped(decimals, 0, 511);
    KeepFormatText(w, d);
    ValueString result;
    char* out = result.GetBuffer(256);
    if (!out) return result;
    if (!FormatWholeNumber(w, d, value, out, result.Capacity())) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(out, result.Capacity(), FormatBuffer, value);
#pragma GCC diagnostic pop
    }
    result.SyncLength();
    return result;
}

ValueString HexBytes(const void* bytes, int count) {
    static const char Digits[] = "0123456789ABCDEF";
    ValueString result;
    if (!bytes || count <= 0) return result;
    uint32_t n = static_cast<uint32_t>(count);
    if (n > ValueString::MaxLength / 2) n = ValueString::MaxLength / 2;
    char* out = result.GetBuffer(2 * n);
    if (!out) return result;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (uint32_t i = 0; i < n; ++i) {
        out[2 * i] = Digits[in[i] >> 4];
        out[2 * i + 1] = Digits[in[i] & 15];
    }
    out[2 * n] = '\0';
    result.SyncLength();
    return result;
}

ValueString CharText(double code) {
    if (!(code > -32769.0 && code < 32768.0)) return ValueString();
    char c = static_cast<char>(static_cast<int>(code) & 0xFF);
    if (c == '\0') return ValueString();
    return ValueString::Join(&c, 1, nullptr, 0);
}

double CharCode(const ValueString& text) {
    return static_cast<double>(static_cast<signed char>(text.CStr()[0]));
}

double NumberTextLength(double value) {
    char text[NumberTextSize];
    return static_cast<double>(WriteNumberText(value, text));
}

}  // namespace kestrel
