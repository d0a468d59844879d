// ValueString: the runtime's one text type.
//
// An owning, NUL-terminated byte buffer with a capacity and a length. Empty values share one
// static empty buffer and allocate nothing; owned blocks grow in 512-byte granules and never
// shrink. Bytes carry no encoding (Windows-1252 by convention). Around the type stand the
// concatenation family (Concat, operator+) and the comparison families, which return the game's
// truth values 1.0 and 0.0: text with text by byte order, text with number numerically.
//
// Positions are checked: CharAt reads 0 and SetCharAt does nothing at a position that is not
// below Length(); TruncateAt stores nothing at a position outside the block (it still resyncs
// the length). A text never grows past MaxLength bytes: appends beyond it are cut there, and a
// block that cannot be had leaves the value as it was (GetBuffer then returns nullptr).
#pragma once

#include <cstdint>
#include <utility>

namespace kestrel {

class ValueString {
public:
    static constexpr uint32_t MaxLength = 0xFFFFFDFFu;  // the longest text a block can hold

    ValueString();                                  // empty, shared buffer, no allocation
    ValueString(const char* text);                  // copy of a raw text (null reads as empty)
    ValueString(const ValueString& other);          // copy of the bytes
    ValueString(ValueString&& other) noexcept;      // takes the other's block; the other becomes empty
    explicit ValueString(int number);               // decimal integer text
    explicit ValueString(float number);             // widened to double, 10 significant digits
    explicit ValueString(double number);            // 10 significant digits and the two fix-ups
    ~ValueString();

    ValueString& operator=(const char* text);       // Assign: keeps the block when it is big enough
    ValueString& operator=(const ValueString& other);
    ValueString& operator=(ValueString&& other) noexcept;
    ValueString& operator=(int number);
    ValueString& operator=(float number);
    ValueString& operator=(double number);
    ValueString& Assign(const char* text) { return *this = text; }
    ValueString& Assign(const ValueString& other) { return *this = other; }
    void AssignExact(const char* text);             // frees the block and allocates exactly strlen+1

    ValueString& operator+=(const char* text);      // Append; the text may lie in this value's buffer
    ValueString& operator+=(const ValueString& other);  // appending a value to itself doubles it
    ValueString& operator+=(int number);
    ValueString& operator+=(float number);
    ValueString& operator+=(double number);
    template <typename T> ValueString& Append(const T& operand) { return *this += operand; }
    void AppendBytes(const char* bytes, uint32_t count);  // up to count bytes, stopping at a NUL

    // The bytes of a followed by those of b, as Concat builds them (null pointers read as empty).
    static ValueString Join(const char* a, uint32_t countA, const char* b, uint32_t countB);

    void Reserve(uint32_t n);                       // capacity > n afterwards, in 512-byte granules
    const char* CStr() const;                       // the text; a static empty text when length is 0
    uint32_t Length() const { return length; }
    uint32_t Capacity() const { return capacity; }
    const char* Buffer() const { return buffer; }   // the raw buffer (the shared one when empty)
    char* GetBuffer(uint32_t n);                    // Reserve(n), then the buffer for direct writing
    void SyncLength();                              // length = bytes up to the first NUL, below capacity
    int CharAt(uint32_t pos) const;                 // signed byte at pos; 0 when empty or out of range
    void SetCharAt(uint32_t pos, int c);            // low byte of c at pos (ignored out of range)
    void TruncateAt(uint32_t pos);                  // NUL at pos, then SyncLength
    ValueString Lower() const;                      // copy with A..Z turned into a..z
    ValueString Upper() const;                      // copy with a..z turned into A..Z
    void TrimTrailingControl();                     // strips trailing bytes that read as 31 or less
    double ToNumber() const;                        // text to number of CStr()

    static const char SharedEmptyBuffer[1];         // the one shared empty buffer, never written

private:
    char* buffer;
    uint32_t capacity;
    uint32_t length;

    void Release();
    bool Fit(uint32_t n);                           // Reserve(n); false when the block is still too small
    void Grow(uint32_t n);                          // the allocating part of Reserve
    void PlaceRaw(uint32_t at, const char* bytes, uint32_t count);  // bytes at `at`, then NUL
    void AppendRaw(const char* bytes, uint32_t count);  // count bytes without a NUL among them
    void AssignRaw(const char* bytes, uint32_t count);
};

// Concatenation: the left operand becomes a new value and the right one is appended.
ValueString Concat(const ValueString& a, const ValueString& b);
ValueString Concat(const ValueString& a, const char* b);
ValueString Concat(const ValueString& a, int b);
ValueString Concat(const ValueString& a, float b);
ValueString Concat(const ValueString& a, double b);
ValueString Concat(const char* a, const ValueString& b);
ValueString Concat(const char* a, const char* b);
ValueString Concat(const char* a, int b);
ValueString Concat(const char* a, float b);
ValueString Concat(const char* a, double b);
ValueString Concat(int a, const ValueString& b);
ValueString Concat(int a, const char* b);
ValueString Concat(float a, const ValueString& b);
ValueString Concat(float a, const char* b);
ValueString Concat(double a, const ValueString& b);
ValueString Concat(double a, const char* b);
// A temporary left operand lends its block to the result instead of being copied.
ValueString Concat(ValueString&& a, const ValueString& b);
ValueString Concat(ValueString&& a, const char* b);
ValueString Concat(ValueString&& a, int b);
ValueString Concat(ValueString&& a, float b);
ValueString Concat(ValueString&& a, double b);

inline ValueString operator+(const ValueString& a, const ValueString& b) { return Concat(a, b); }
inline ValueString operator+(const ValueString& a, const char* b) { return Concat(a, b); }
inline ValueString operator+(const ValueString& a, int b) { return Concat(a, b); }
inline ValueString operator+(const ValueString& a, float b) { return Concat(a, b); }
inline ValueString operator+(const ValueString& a, double b) { return Concat(a, b); }
inline ValueString operator+(ValueString&& a, const ValueString& b) { return Concat(std::move(a), b); }
inline ValueString operator+(ValueString&& a, const char* b) { return Concat(std::move(a), b); }
inline ValueString operator+(ValueString&& a, int b) { return Concat(std::move(a), b); }
inline ValueString operator+(ValueString&& a, float b) { return Concat(std::move(a), b); }
inline ValueString operator+(ValueString&& a, double b) { return Concat(std::move(a), b); }
inline ValueString operator+(const char* a, const ValueString& b) { return Concat(a, b); }
inline ValueString operator+(int a, const ValueString& b) { return Concat(a, b); }
inline ValueString operator+(float a, const ValueString& b) { return Concat(a, b); }
inline ValueString operator+(double a, const ValueString& b) { return Concat(a, b); }

// Comparisons return 1.0 or 0.0. Text with text compares bytes as unsigned (a proper prefix
// first); text with number converts the text and compares numerically, NaN unequal to all.
// CompareEqual of two values also requires equal lengths. Null raw texts read as empty.
#define KESTREL_DECLARE_COMPARISON(Name)                    \
    double Name(const ValueString& a, const ValueString& b); \
    double Name(const char* a, const char* b);               \
    double Name(const char* a, const ValueString& b);        \
    double Name(const ValueString& a, const char* b);        \
    double Name(const ValueString& a, double b);             \
    double Name(const ValueString& a, float b);              \
    double Name(const ValueString& a, int b);                \
    double Name(double a, const ValueString& b);             \
    double Name(float a, const ValueString& b);              \
    double Name(int a, const ValueString& b);                \
    double Name(const char* a, double b);                    \
    double Name(const char* a, float b);                     \
    double Name(const char* a, int b);                       \
    double Name(double a, const char* b);                    \
    double Name(float a, const char* b);                     \
    double Name(int a, const char* b);
KESTREL_DECLARE_COMPARISON(CompareEqual)
KESTREL_DECLARE_COMPARISON(CompareNotEqual)
KESTREL_DECLARE_COMPARISON(CompareLess)
KESTREL_DECLARE_COMPARISON(CompareGreater)
KESTREL_DECLARE_COMPARISON(CompareLessEqual)
KESTREL_DECLARE_COMPARISON(CompareGreaterEqual)
#undef KESTREL_DECLARE_COMPARISON

// The C++ operators compare texts only, as the commands compare two texts; `!=` is the
// opposite of `==` (CompareNotEqual of two values is not, for texts cut by a NUL byte).
#define KESTREL_TEXT_OPERATOR(op, expression)                                                   \
    inline bool operator op(const ValueString& a, const ValueString& b) { return expression; } \
    inline bool operator op(const ValueString& a, const char* b) { return expression; }        \
    inline bool operator op(const char* a, const ValueString& b) { return expression; }
KESTREL_TEXT_OPERATOR(==, CompareEqual(a, b) != 0)
KESTREL_TEXT_OPERATOR(!=, CompareEqual(a, b) == 0)
KESTREL_TEXT_OPERATOR(<, CompareLess(a, b) != 0)
KESTREL_TEXT_OPERATOR(>, CompareGreater(a, b) != 0)
KESTREL_TEXT_OPERATOR(<=, CompareLessEqual(a, b) != 0)
KESTREL_TEXT_OPERATOR(>=, CompareGreaterEqual(a, b) != 0)
#undef KESTREL_TEXT_OPERATOR

int CompareThreeWay(const ValueString& a, const char* b);      // the byte-wise result itself
int CompareThreeWay(const ValueString& a, double b);           // -1, 0 or 1; 0 when either is NaN

double TextLength(const ValueString& text);                    // length as a number

}  // namespace kestrel
