// ValueString: storage policy, assignment, appending, concatenation, access and comparisons.
#include "values/value_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace kestrel {
namespace {

// Builds the text from CStr and Length rather than up to the first NUL. A byte zeroed inside the
// value, or a length that SyncLength has not yet updated, therefore shows up in the compared
// string.
std::string Str(const ValueString& v) { return std::string(v.CStr(), v.Length()); }

// A default value holds no block: capacity 0 and a pointer to SharedEmptyBuffer. Moving it hands
// the same shared pointer on, so neither side allocates.
TEST(ValueStringStorage, DefaultValueUsesSharedBufferWithoutBlock) {
    ValueString v;
    EXPECT_EQ(v.Capacity(), 0u);
    EXPECT_EQ(v.Length(), 0u);
    EXPECT_EQ(v.Buffer(), ValueString::SharedEmptyBuffer);
    EXPECT_STREQ(v.CStr(), "");
    ValueString moved(std::move(v));
    EXPECT_EQ(moved.Buffer(), ValueString::SharedEmptyBuffer);
}

// Capacity is a multiple of 512 with room for n bytes plus the terminator. For example, n = 511
// needs 512 bytes and gets 512, while n = 512 needs 513 and gets 1024. Even n = 0 allocates a
// first granule, and a later smaller Reserve leaves the block as it is.
TEST(ValueStringStorage, ReserveGrowsInGranulesAndNeverShrinks) {
    struct Case { uint32_t n; uint32_t capacity; };
    for (Case c : {Case{0, 512}, Case{1, 512}, Case{511, 512}, Case{512, 1024}, Case{1023, 1024},
                   Case{1024, 1536}}) {
        SCOPED_TRACE(c.n);
        ValueString v;
        v.Reserve(c.n);
        EXPECT_EQ(v.Capacity(), c.capacity);
        EXPECT_STREQ(v.Buffer(), "");
        v.Reserve(0);
        EXPECT_EQ(v.Capacity(), c.capacity);
    }
}

// 5000 bytes plus the terminator need 5001, which rounds up to ten granules (5120). The existing
// text is copied into the new block.
TEST(ValueStringStorage, ReserveKeepsContentWhenMoving) {
    ValueString v("hello");
    v.Reserve(5000);
    EXPECT_EQ(v.Capacity(), 5120u);
    EXPECT_EQ(Str(v), "hello");
}

// Rounding 0xFFFFFE00 plus the terminator up to 512 would reach 2^32 and wrap in 32 bits. The
// request fails with nullptr instead, and the old 512-byte block and its text stay.
TEST(ValueStringStorage, SizesNearFourGigabytesAreRefusedNotWrapped) {
    ValueString v("keep");
    v.Reserve(0xFFFFFFFFu);
    EXPECT_EQ(v.Capacity(), 512u);
    EXPECT_EQ(v.GetBuffer(0xFFFFFE00u), nullptr);
    EXPECT_EQ(Str(v), "keep");
}

// Only the default constructor uses the shared buffer. Empty text, a null pointer, a copy of an
// empty default value and an int each get at least one granule. 600 characters need 601 bytes and
// so 1024.
TEST(ValueStringStorage, EveryConstructorButTheDefaultOwnsABlock) {
    EXPECT_EQ(ValueString("").Capacity(), 512u);
    EXPECT_EQ(ValueString("").Length(), 0u);
    EXPECT_EQ(ValueString(static_cast<const char*>(nullptr)).Capacity(), 512u);
    const ValueString empty;
    EXPECT_EQ(ValueString(empty).Capacity(), 512u);
    EXPECT_EQ(ValueString(7).Capacity(), 512u);
    EXPECT_EQ(ValueString(std::string(600, 'a').c_str()).Capacity(), 1024u);
}

// Assignment reuses a block that is already large enough. Shorter text, or a double written as
// text, keeps the 1024-byte block.
TEST(ValueStringAssign, KeepsLargerBlockForShorterText) {
    ValueString v("");
    v = std::string(600, 'q').c_str();
    EXPECT_EQ(v.Capacity(), 1024u);
    EXPECT_EQ(v.Length(), 600u);
    v = "x";
    EXPECT_EQ(v.Capacity(), 1024u);
    EXPECT_EQ(Str(v), "x");
    v = 2.5;
    EXPECT_EQ(Str(v), "2.5");
    EXPECT_EQ(v.Capacity(), 1024u);
}

// Each source here points into v's own buffer. The result must equal the source text as it was
// before the assignment, such as the suffix from offset 2.
TEST(ValueStringAssign, SelfAndOverlappingSources) {
    ValueString v("abcdef");
    const ValueString& same = v;
    v = same;
    EXPECT_EQ(Str(v), "abcdef");
    v = v.CStr() + 2;
    EXPECT_EQ(Str(v), "cdef");
    v.Assign(v.CStr());
    EXPECT_EQ(Str(v), "cdef");
}

// Move assignment takes the source's block pointer unchanged. The source falls back to
// SharedEmptyBuffer and stays usable for a later assignment.
TEST(ValueStringAssign, MoveTakesBlockAndEmptiesSource) {
    ValueString a("abc");
    const char* block = a.Buffer();
    ValueString b("zz");
    b = std::move(a);
    EXPECT_EQ(b.Buffer(), block);
    EXPECT_EQ(Str(b), "abc");
    EXPECT_EQ(a.Buffer(), ValueString::SharedEmptyBuffer);  // NOLINT(bugprone-use-after-move)
    a = "again";
    EXPECT_EQ(Str(a), "again");
}

// AssignExact sizes the block to Length + 1, here 6, with no granule rounding. The next append
// rounds again: "hello!" needs 7 bytes and gets 512.
TEST(ValueStringAssign, AssignExactAllocatesJustTheText) {
    ValueString v(std::string(900, 'a').c_str());
    v.AssignExact("hello");
    EXPECT_EQ(v.Capacity(), 6u);
    EXPECT_EQ(Str(v), "hello");
    v += "!";
    EXPECT_EQ(v.Capacity(), 512u);
    EXPECT_EQ(Str(v), "hello!");
    v.AssignExact(v.CStr() + 1);
    EXPECT_EQ(Str(v), "ello!");
}

// Doubling 400 characters gives 800, which needs 801 bytes and moves from 512 to 1024. The
// appended half is read from the value itself, so its text must still be intact once the block has
// grown.
TEST(ValueStringAppend, SelfAppendDoubles) {
    ValueString v("ab");
    v += v;
    EXPECT_EQ(Str(v), "abab");
    std::string big(400, 'x');
    big[0] = 'A';
    ValueString w(big.c_str());
    w += w;  // grows from 512 to 1024 while reading itself
    EXPECT_EQ(w.Capacity(), 1024u);
    EXPECT_EQ(Str(w), big + big);
}

// The suffix at offset 1 holds 399 characters, for a total of 799 plus the terminator, giving
// 1024. The pointer refers into the block that the append replaces.
TEST(ValueStringAppend, RawTextFromOwnBufferSurvivesGrowth) {
    std::string big(400, 'y');
    big[1] = 'B';
    ValueString v(big.c_str());
    v += v.CStr() + 1;
    EXPECT_EQ(Str(v), big + big.substr(1));
    EXPECT_EQ(v.Capacity(), 1024u);
}

// Growth happens only when the terminator no longer fits. At length 511 the 512-byte block is
// full, and length 512 moves it to 1024. 1100 characters need 1101 bytes, so 1536.
TEST(ValueStringAppend, CharacterByCharacterGrowsOncePer512Bytes) {
    ValueString line;
    std::string expected;
    for (int i = 0; i < 1100; ++i) {
        char piece[2] = {static_cast<char>('a' + i % 26), '\0'};
        line += piece;
        expected += piece;
        if (line.Length() == 511) {
            EXPECT_EQ(line.Capacity(), 512u);
        }
        if (line.Length() == 512) {
            EXPECT_EQ(line.Capacity(), 1024u);
        }
    }
    EXPECT_EQ(line.Capacity(), 1536u);
    EXPECT_EQ(Str(line), expected);
}

// Numbers are appended as their text, and a null pointer adds nothing. AppendBytes takes at most
// the count given, but the value's length ends at the first NUL in it: "xyz" with 2 adds "xy", and
// "a\0b" with 3 adds only "a".
TEST(ValueStringAppend, NumbersAndNull) {
    ValueString v("n=");
    v += -7;
    v += 0.5;
    v += 0.1f;
    v += static_cast<const char*>(nullptr);
    v.Append(ValueString("!"));
    v.AppendBytes("xyz", 2);
    v.AppendBytes("a\0b", 3);
    EXPECT_EQ(Str(v), "n=-70.50.1000000015!xya");
}

TEST(ValueStringConcat, OperandMixes) {
    const ValueString ab("ab"), x("x"), empty;
    struct Case { ValueString result; const char* expected; };
    Case cases[] = {
        {Concat(ab, 3.0), "ab3"},
        {Concat(0.5, x), "0.5x"},
        {Concat(-7, empty), "-7"},
        {Concat(ab, x), "abx"},
        {Concat(ab, "cd"), "abcd"},
        {Concat(ab, 12), "ab12"},
        {Concat(ab, 0.1f), "ab0.1000000015"},
        {Concat("p", ab), "pab"},
        {Concat("p", "q"), "pq"},
        {Concat("p", 1), "p1"},
        {Concat("p", 1.5f), "p1.5"},
        {Concat("p", 1e20), "p1e+20"},
        {Concat(INT_MIN, "|"), "-2147483648|"},
        {Concat(2.0f, ab), "2ab"},
        {Concat(100.0, "%"), "100%"},
        {Concat(static_cast<const char*>(nullptr), ab), "ab"},
        {"<" + ab + ">" + 1 + 2.5, "<ab>12.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(c.result), c.expected);
    // Concat leaves both operands unchanged, so an empty default value still holds no block.
    EXPECT_EQ(Str(ab), "ab");
    EXPECT_EQ(empty.Capacity(), 0u);
    // 602 characters need 603 bytes, so 1024. Joining two blockless values still yields a block of
    // 512.
    EXPECT_EQ(Concat(ValueString(std::string(600, 'a').c_str()), ab).Capacity(), 1024u);
    EXPECT_EQ(Concat(empty, empty).Capacity(), 512u);
}

// The temporary left operand may be grown in place. Its result must match the Concat path: 1001
// characters need 1002 bytes, so 1024.
TEST(ValueStringConcat, TemporaryLeftOperandGivesSameTextAndCapacity) {
    ValueString a(std::string(500, 'a').c_str());
    ValueString joined = ValueString(a) + a + "!";
    EXPECT_EQ(joined.Length(), 1001u);
    EXPECT_EQ(joined.Capacity(), Concat(Concat(a, a), "!").Capacity());
    ValueString self("ab");
    // std::move only casts, so both operands refer to self. The right side's text must survive the
    // append to the left.
    ValueString doubled = std::move(self) + self;  // operand aliases the temporary
    EXPECT_EQ(Str(doubled), "abab");
}

// GetBuffer(100) grows the block to fit 101 bytes, here 512. Writes through the pointer leave
// Length unchanged until SyncLength counts the bytes up to the first NUL.
TEST(ValueStringAccess, BufferWritesNeedSyncLength) {
    ValueString v;
    char* out = v.GetBuffer(100);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(v.Capacity(), 512u);
    std::memcpy(out, "hello", 6);
    EXPECT_STREQ(v.CStr(), "");  // length still 0
    v.SyncLength();
    EXPECT_EQ(v.Length(), 5u);
    EXPECT_STREQ(v.CStr(), "hello");
}

// With no NUL in all 512 bytes, SyncLength stops at 511 and a terminator stands at the last byte.
// For a blockless value it leaves the length at 0.
TEST(ValueStringAccess, SyncLengthOfFullBlockKeepsTerminator) {
    ValueString v;
    std::memset(v.GetBuffer(0), 'z', 512);
    v.SyncLength();
    EXPECT_EQ(v.Length(), 511u);
    EXPECT_EQ(std::strlen(v.CStr()), 511u);
    ValueString shared;
    shared.SyncLength();
    EXPECT_EQ(shared.Length(), 0u);
}

// CharAt returns the byte as a signed char (0xC8 → -56), and 0 at or past Length. SetCharAt stores
// the low byte (321 = 256 + 65 → 'A') and ignores positions at or past Length. On the shared
// buffer, SetCharAt and TruncateAt leave it untouched, and TruncateAt past the end does nothing.
TEST(ValueStringAccess, CharPositionsAreChecked) {
    ValueString v("A\xC8z");
    EXPECT_EQ(v.CharAt(0), 65);
    EXPECT_EQ(v.CharAt(1), -56);
    EXPECT_EQ(v.CharAt(3), 0);
    EXPECT_EQ(v.CharAt(100000), 0);
    EXPECT_EQ(ValueString().CharAt(0), 0);

    v.SetCharAt(2, 321);  // low byte
    v.SetCharAt(3, 'q');  // at the terminator: ignored
    v.SetCharAt(9999, 'q');
    EXPECT_EQ(Str(v), "A\xC8" "A");

    ValueString empty;
    empty.SetCharAt(0, 'x');
    empty.TruncateAt(0);
    EXPECT_EQ(empty.Buffer(), ValueString::SharedEmptyBuffer);
    EXPECT_STREQ(ValueString::SharedEmptyBuffer, "");

    ValueString t("hello");
    t.TruncateAt(99999);
    EXPECT_EQ(Str(t), "hello");
    t.TruncateAt(2);
    EXPECT_EQ(Str(t), "he");
    t.TruncateAt(0);
    EXPECT_EQ(t.Length(), 0u);
}

// Only A-Z and a-z change; their neighbours '@', '[', '`', '{' and bytes such as 0xC9 and 0xE9
// stay. Lower and Upper return a new value and leave the original as it was.
TEST(ValueStringAccess, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(Str(ValueString("\xC9" "BC").Lower()), "\xC9" "bc");
    EXPECT_EQ(Str(ValueString("\xE9" "bc").Upper()), "\xE9" "BC");
    EXPECT_EQ(Str(ValueString("@AZ[`az{").Lower()), "@az[`az{");
    EXPECT_EQ(Str(ValueString("@AZ[`az{").Upper()), "@AZ[`AZ{");
    ValueString original("Mixed");
    original.Lower();
    EXPECT_EQ(Str(original), "Mixed");
}

// Bytes are removed from the end until one that stops the trim. Control bytes, 0xE9 and 0x80 are
// removed, while a space and 0x7F stop it. The length always matches strlen of the buffer
// afterwards.
TEST(ValueStringAccess, TrimTrailingControl) {
    struct Case { const char* in; const char* out; };
    for (Case c : {Case{"ab\r\n", "ab"}, Case{"ab\xE9", "ab"}, Case{"ab \x01", "ab "},
                   Case{"x\xFF\x7F\x80", "x\xFF\x7F"}, Case{"\x01\x02", ""}, Case{"", ""}}) {
        ValueString v(c.in);
        v.TrimTrailingControl();
        EXPECT_EQ(Str(v), c.out) << c.in;
        EXPECT_EQ(std::strlen(v.Buffer()), v.Length());
    }
    ValueString shared;
    shared.TrimTrailingControl();
    EXPECT_EQ(shared.Length(), 0u);
}

// ToNumber skips leading spaces and reads the leading number, ignoring the "kg" after it.
// TextLength gives the length as a double.
TEST(ValueStringAccess, NumbersAndLength) {
    EXPECT_EQ(ValueString("  12.5kg").ToNumber(), 12.5);
    EXPECT_EQ(TextLength(ValueString("four")), 4.0);
    EXPECT_EQ(TextLength(ValueString()), 0.0);
    EXPECT_EQ(Str(ValueString(INT_MIN)), "-2147483648");
    EXPECT_EQ(Str(ValueString(0.1f)), "0.1000000015");
    EXPECT_EQ(Str(ValueString(100.0)), "100");
}

// Two texts are compared byte by byte as unsigned values, and the answers are 1.0 or 0.0. 'B' (66)
// sorts before 'a' (97), 0xE9 after 'z', and "10" before "10.0" as its prefix. A null pointer
// reads as "".
TEST(ValueStringCompare, TextWithTextByUnsignedBytes) {
    const ValueString b("B"), a("a"), ten("10"), tenPoint("10.0"), empty, high("\xE9");
    EXPECT_EQ(CompareLess(b, a), 1.0);
    EXPECT_EQ(CompareLess(empty, a), 1.0);
    EXPECT_EQ(CompareLess("", "a"), 1.0);
    EXPECT_EQ(CompareEqual(ten, tenPoint), 0.0);
    EXPECT_EQ(CompareLess(ten, tenPoint), 1.0);
    EXPECT_EQ(CompareGreater(high, "z"), 1.0);
    EXPECT_EQ(CompareGreaterEqual("z", high), 0.0);
    EXPECT_EQ(CompareLessEqual(a, "a"), 1.0);
    EXPECT_EQ(CompareNotEqual("a", a), 0.0);
    EXPECT_EQ(CompareEqual(ValueString(""), empty), 1.0);
    EXPECT_EQ(CompareEqual(static_cast<const char*>(nullptr), ""), 1.0);
    EXPECT_LT(CompareThreeWay(a, "b"), 0);
    EXPECT_EQ(CompareThreeWay(a, "a"), 0);
    EXPECT_GT(CompareThreeWay(high, "a"), 0);
}

// The operators answer as the commands do for two texts, whichever side holds the raw text.
TEST(ValueStringCompare, OperatorsCompareTextsAsTheCommands) {
    const ValueString name("NO_DATA"), b("B"), a("a"), high("\xE9"), empty;
    EXPECT_TRUE(name == "NO_DATA");
    EXPECT_TRUE("NO_DATA" == name);
    EXPECT_FALSE(name != "NO_DATA");
    EXPECT_TRUE(name != "no_data") << "bytes, not letters without case";
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(empty < "a");
    EXPECT_TRUE("z" < high) << "bytes above 127 sort last";
    EXPECT_TRUE(high > "z");
    EXPECT_TRUE(a <= "a");
    EXPECT_TRUE("a" >= a);
    EXPECT_FALSE(ValueString("10") == "10.0") << "texts, not numbers";
    ValueString cut("abc");
    cut.SetCharAt(1, 0);  // bytes read "a", length stays 3
    // Between two values equality also needs equal lengths, and cut's length is 3 against a's 1.
    EXPECT_FALSE(cut == a);
    EXPECT_TRUE(cut != a) << "the opposite of ==, unlike CompareNotEqual";
    EXPECT_TRUE(cut == "a") << "a raw text ends at its NUL, as for CompareEqual";
}

// cut keeps length 3 with bytes "a\0c". Against a value both answers are 0.0. Against raw text
// only the bytes up to the NUL count, so it equals "a".
TEST(ValueStringCompare, EqualityOfTwoValuesNeedsEqualLengths) {
    ValueString cut("abc");
    cut.SetCharAt(1, 0);  // bytes read "a", length stays 3
    const ValueString a("a");
    EXPECT_EQ(CompareEqual(cut, a), 0.0);
    EXPECT_EQ(CompareNotEqual(cut, a), 0.0);
    EXPECT_EQ(CompareEqual(cut, "a"), 1.0);
    EXPECT_EQ(CompareEqual("a", cut), 1.0);
}

// When one side is a number, the text's leading number is used: "abc" → 0, "12abc" → 12, "1e1" →
// 10, "3x" → 3. CompareThreeWay gives exactly -1, 0 or 1.
TEST(ValueStringCompare, TextWithNumberNumerically) {
    const ValueString ten("10"), tenPoint("10.0"), abc("abc"), mixed("12abc");
    EXPECT_EQ(CompareEqual(ten, 10), 1.0);
    EXPECT_EQ(CompareEqual(tenPoint, 10.0), 1.0);
    EXPECT_EQ(CompareEqual(abc, 0.0f), 1.0);
    EXPECT_EQ(CompareEqual(mixed, 12), 1.0);
    EXPECT_EQ(CompareLess(9, ten), 1.0);
    EXPECT_EQ(CompareLess(ten, 9.5), 0.0);
    EXPECT_EQ(CompareGreater("2", 10), 0.0);  // numeric, not byte order
    EXPECT_EQ(CompareGreater(11.0, "1e1"), 1.0);
    EXPECT_EQ(CompareLessEqual(2.5f, "2.5"), 1.0);
    EXPECT_EQ(CompareGreaterEqual("-1", -1), 1.0);
    EXPECT_EQ(CompareNotEqual(3, "3x"), 0.0);
    EXPECT_EQ(CompareThreeWay(ten, 11.0), -1);
    EXPECT_EQ(CompareThreeWay(ten, 10.0), 0);
    EXPECT_EQ(CompareThreeWay(ten, -1.0), 1);
}

// With NaN on either side, every ordered or equal comparison gives 0.0 and CompareThreeWay gives
// 0. Only CompareNotEqual gives 1.0.
TEST(ValueStringCompare, NaNIsOnlyNotEqual) {
    const ValueString five("5");
    const double nan = std::nan("");
    EXPECT_EQ(CompareNotEqual(five, nan), 1.0);
    EXPECT_EQ(CompareNotEqual(nan, "5"), 1.0);
    for (double r : {CompareEqual(five, nan), CompareLess(five, nan), CompareGreater(nan, five),
                     CompareLessEqual("5", nan), CompareGreaterEqual(nan, "5")}) {
        EXPECT_EQ(r, 0.0);
    }
    EXPECT_EQ(CompareThreeWay(five, nan), 0);
}

}  // namespace
}  // namespace kestrel
