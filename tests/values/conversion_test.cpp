// Number and text conversion: number text, integer text, reading numbers, fixed-width
// formatting, character codes and hexadecimal bytes.
#include "values/conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "values/conversion_c.h"

namespace kestrel {
namespace {

// Builds the string from the pointer and Length, so the comparison sees exactly the value's bytes,
// including any zero bytes inside it.
std::string Str(const ValueString& v) { return std::string(v.CStr(), v.Length()); }

TEST(NumberToText, TenSignificantDigitsWithoutTrailingPoint) {
    struct Case { double value; const char* text; };
    // Values are rounded to ten significant digits and trailing zeros are dropped: 2/3 ends in 7,
    // and 123456.789012 becomes 123456.7890, shown as "123456.789".
    for (Case c : {Case{100, "100"}, Case{0.5, "0.5"}, Case{-2, "-2"}, Case{1.0 / 3, "0.3333333333"},
                   Case{2.0 / 3, "0.6666666667"}, Case{1234.5, "1234.5"}, Case{0, "0"},
                   Case{1234567890, "1234567890"}, Case{-9999999999.0, "-9999999999"},
                   Case{123456.789012, "123456.789"}, Case{0.0001, "0.0001"},
                   Case{2147483648.0, "2147483648"}, Case{1e-300, "1e-300"}}) {
        EXPECT_EQ(Str(NumberToText(c.value)), c.text) << c.value;
        // The length is returned as a double and must equal the length of the text NumberToText
        // produces.
        EXPECT_EQ(NumberTextLength(c.value), double(std::strlen(c.text))) << c.value;
    }
    // Even a short result is given a 512-byte buffer.
    EXPECT_EQ(NumberToText(0.5).Capacity(), 512u);
}

// Where exponent notation starts and how the exponent looks are glibc's %.10g: from a decimal
// exponent of -5 or of 10 on, with a sign and at least two digits ("1e-05", not Windows' "1e-005").
TEST(NumberToText, ExponentFormsAreThoseOfGlibcPercentG) {
    struct Case { double value; const char* text; };
    // 9.99999999996e9 rounds to ten digits as 1e10, which reaches exponent 10 and so is written in
    // exponent form.
    for (Case c : {Case{1e-5, "1e-05"}, Case{1e15, "1e+15"}, Case{1e10, "1e+10"},
                   Case{12345678901.0, "1.23456789e+10"}, Case{-2.5e-7, "-2.5e-07"},
                   Case{1e100, "1e+100"}, Case{9.99999999996e9, "1e+10"},
                   Case{-0.0, "-0"}, Case{HUGE_VAL, "inf"}, Case{-HUGE_VAL, "-inf"}}) {
        EXPECT_EQ(Str(NumberToText(c.value)), c.text) << c.value;
    }
    EXPECT_EQ(Str(NumberToText(std::nan(""))), "nan");
}

TEST(NumberToText, SingleFloatShowsItsBinaryExpansion) {
    // 0.1f widened to double is 0.10000000149..., and ten digits of that give 0.1000000015. 0.25f
    // is exact in binary and prints plainly.
    EXPECT_EQ(Str(NumberToText(0.1f)), "0.1000000015");
    EXPECT_EQ(Str(ValueString(0.1f)), "0.1000000015");
    EXPECT_EQ(Str(NumberToText(0.25f)), "0.25");
}

TEST(IntegerToText, SignedDecimal) {
    struct Case { int value; const char* text; };
    // INT_MIN is written in full, with all ten digits after the sign.
    for (Case c : {Case{0, "0"}, Case{-7, "-7"}, Case{42, "42"}, Case{INT_MAX, "2147483647"},
                   Case{INT_MIN, "-2147483648"}}) {
        EXPECT_EQ(Str(IntegerToText(c.value)), c.text);
    }
}

TEST(TextToNumber, LeadingDecimalNumberLikeAtof) {
    struct Case { const char* text; double value; };
    // Reading follows atof: leading whitespace including tab, CR and LF, an optional sign, then
    // digits with an optional fraction. An exponent counts only if digits follow it, so "2e+x"
    // gives 2. Hexadecimal, "inf", "nan", a comma, or a space after the sign stop the reading, and
    // such inputs give 0.
    for (Case c : {Case{"  -3.5e2xyz", -350}, Case{"x1", 0}, Case{"", 0}, Case{"12abc", 12},
                   Case{"\t\r\n 7", 7}, Case{"+4.25", 4.25}, Case{".5", 0.5}, Case{"5.", 5},
                   Case{"1.5e+003", 1500}, Case{"1.5E-003", 0.0015}, Case{"2e", 2},
                   Case{"2e+", 2}, Case{"2e+x", 2}, Case{"-", 0}, Case{".", 0}, Case{"+.e1", 0},
                   Case{"1,5", 1}, Case{"0x1A", 0}, Case{"inf", 0}, Case{"nan", 0},
                   Case{"- 1", 0}, Case{"00012", 12}, Case{"1e-999", 0}}) {
        EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
    }
    // A null pointer and a default ValueString both read as 0.
    EXPECT_EQ(TextToNumber(static_cast<const char*>(nullptr)), 0.0);
    EXPECT_EQ(TextToNumber(ValueString()), 0.0);
    EXPECT_EQ(TextToNumber(ValueString(" 9.75 m")), 9.75);
    // Overflow gives plus or minus HUGE_VAL, while "1e-999" underflows to 0.
    EXPECT_EQ(TextToNumber("1e999"), HUGE_VAL);
    EXPECT_EQ(TextToNumber("-1e999"), -HUGE_VAL);
    // A 30-digit mantissa scaled by e-300 must round to the nearest double, not lose digits.
    EXPECT_EQ(TextToNumber("123456789012345678901234567890e-300"), 1.2345678901234568e-271);
}

TEST(TextToNumber, NumberTextReadsBack) {
    for (double v : {1.0 / 3, -2.5e-7, 12345678901.0, 0.1000000015, 1e300}) {
        ValueString text = NumberToText(v);
        // Ten significant digits bring the value back to within a relative error of 1e-9.
        EXPECT_NEAR(TextToNumber(text), v, std::fabs(v) * 1e-9) << text.CStr();
    }
}

TEST(FormatNumber, WidthAndDecimals) {
    struct Case { double width, decimals, value; const char* text; };
    // Width and decimals are truncated, so 6.9 and 2.7 act as 6 and 2. A negative width aligns
    // left, and negative decimals act as 0: 9.4 becomes "    9". A NaN width adds no padding.
    // 1.005 is stored slightly below 1.005, so it gives "1.00".
    for (Case c : {Case{6, 2, 3.14159, "  3.14"}, Case{-6, 1, 2, "2.0   "}, Case{2, 0, 7, " 7"},
                   Case{2, 0, 12, "12"}, Case{2, 0, 123, "123"}, Case{6.9, 2.7, 1.005, "  1.00"},
                   Case{0, 0, 2.6, "3"}, Case{0, 3, -0.5, "-0.500"}, Case{5, -3, 9.4, "    9"},
                   Case{std::nan(""), 1, 4, "4.0"}}) {
        EXPECT_EQ(Str(FormatNumber(c.width, c.decimals, c.value)), c.text)
            << c.width << ' ' << c.decimals << ' ' << c.value;
    }
    FormatNumber(8, 2, 1);
    // The format string that was built stays in the shared buffer afterwards, where
    // SharedFormatBuffer reads it.
    EXPECT_STREQ(SharedFormatBuffer(), "%8.2f");
}

// Whole numbers without decimals take a shorter way than printf: the text must not differ.
TEST(FormatNumber, WholeNumbersAsPrintfWritesThem) {
    // The values cover signed zero, halves where printf's rounding decides the digit, 2^52 + 1,
    // NaN and infinity. The widths include negatives and widths long enough to hit the
    // 511-character clip.
    const double values[] = {0, -0.0, 7, -7, 59, 2026, -123456, 999999999999999.0, 1e15, -1e15,
                             1e300, 2.5, -0.5, 4503599627370497.0, std::nan(""), INFINITY};
    const int widths[] = {0, 1, 2, 5, -5, 20, 300, -511, 511};
    for (double value : values)
        for (int width : widths) {
            char expected[1024];
            std::snprintf(expected, sizeof expected, "%*.0f", width, value);
            // printf's text is cut to 511 characters, the most a result holds.
            EXPECT_EQ(Str(FormatNumber(width, 0, value)), std::string(expected).substr(0, 511))
                << width << ' ' << value;
            EXPECT_EQ(std::string(SharedFormatBuffer()), "%" + std::to_string(width) + ".0f");
        }
}

TEST(FormatNumber, OutputIsClippedTo511Characters) {
    // A width or precision of 1e9, or 400 decimals of 1e300, all stop at 511 characters in a
    // 512-byte buffer.
    for (ValueString v : {FormatNumber(1e9, 0, 1), FormatNumber(-1e9, 0, 1),
                          FormatNumber(0, 1e9, 1), FormatNumber(0, 400, 1e300)}) {
        EXPECT_EQ(v.Length(), 511u);
        EXPECT_EQ(v.Capacity(), 512u);
    }
    // A negative width pads on the right, so the clipped text starts with the digit.
    EXPECT_EQ(Str(FormatNumber(-1e9, 0, 1)).substr(0, 2), "1 ");
}

TEST(HexBytes, UpperCaseHighNibbleFirst) {
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    EXPECT_EQ(Str(HexBytes(bytes, 2)), "0AFF");
    EXPECT_EQ(Str(HexBytes(bytes, 4)), "0AFF007C");
    // A count of zero or less, or a null pointer, gives the empty text.
    EXPECT_EQ(Str(HexBytes(bytes, 0)), "");
    EXPECT_EQ(Str(HexBytes(bytes, -3)), "");
    EXPECT_EQ(Str(HexBytes(nullptr, 5)), "");
    unsigned char many[300] = {};
    // 300 bytes give 600 digits, longer than the 512-byte default buffer.
    EXPECT_EQ(HexBytes(many, 300).Length(), 600u);
}

TEST(CharText, LowByteOfTruncatedCode) {
    struct Case { double code; const char* text; };
    // The code is truncated toward zero and its low byte is kept: 321 = 256 + 65 and -191 + 256 =
    // 65 both give "A". A zero byte gives the empty text. Codes outside -32767 to 32767, and NaN,
    // also give the empty text, while -32767 (0x8001) leaves 0x01.
    for (Case c : {Case{65.9, "A"}, Case{65, "A"}, Case{321, "A"}, Case{-191, "A"}, Case{0, ""},
                   Case{256, ""}, Case{233, "\xE9"}, Case{-1, "\xFF"}, Case{32767, "\xFF"},
                   Case{32767.9, "\xFF"}, Case{32768, ""}, Case{-32768, ""}, Case{-32767, "\x01"},
                   Case{-32769, ""}, Case{1e12, ""}, Case{std::nan(""), ""}}) {
        EXPECT_EQ(Str(CharText(c.code)), c.text) << c.code;
    }
}

TEST(CharCode, FirstByteReadSigned) {
    EXPECT_EQ(CharCode(ValueString("A")), 65.0);
    // The first byte is read as signed: 0xC8 is 200, which reads as 200 - 256 = -56. Empty text
    // gives 0.
    EXPECT_EQ(CharCode(ValueString("\xC8xyz")), -56.0);
    EXPECT_EQ(CharCode(ValueString()), 0.0);
    EXPECT_EQ(CharCode(ValueString("")), 0.0);
    EXPECT_EQ(CharCode(CharText(200)), -56.0);
}

TEST(RawConversion, WritesTerminatedTextIntoCallerBuffer) {
    char text[NumberTextSize];
    // Filling the buffer with 'x' first shows that the terminator is really written.
    std::memset(text, 'x', sizeof text);
    // The returned count leaves out the terminator: "-1.5e-300" is 9 characters and
    // "-1.234567891e-300" is 17.
    EXPECT_EQ(WriteNumberText(-1.5e-300, text), 9);
    EXPECT_STREQ(text, "-1.5e-300");
    EXPECT_EQ(WriteNumberText(-1.234567891e-300, text), 17);
    EXPECT_STREQ(text, "-1.234567891e-300");
    EXPECT_EQ(WriteIntegerText(INT_MIN, text), 11);
    EXPECT_STREQ(text, "-2147483648");
}

}  // namespace
}  // namespace kestrel
