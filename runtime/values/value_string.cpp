// ValueString: construction, assignment, appending, concatenation, access and the comparison
// families of the runtime's text type.
#include "values/value_string.h"

#include <cstdlib>
#include <cstring>

#include "values/conversion_c.h"

namespace kestrel {

// The one-byte empty text that every empty value points at while its capacity is 0. Release and
// Grow never free or reallocate it, because a capacity of 0 marks a value as owning no block.
const char ValueString::SharedEmptyBuffer[1] = {0};

namespace {

// Blocks grow to the next multiple of this power of two that lies strictly above the requested
// length, which leaves room for the terminator. Examples: n = 100 gives 512, and n = 512 gives
// 1024.
constexpr uint32_t Granule = 512;

// Casts away const only so that the char* buffer field can hold the shared empty text. Every
// writing path grows into an owned block first.
char* SharedBuffer() { return const_cast<char*>(ValueString::SharedEmptyBuffer); }

// A null raw text reads as the empty text, so the byte copies below never see null.
const char* OrEmpty(const char* text) { return text ? text : ValueString::SharedEmptyBuffer; }

// strlen of a raw text (null reads as empty), cut to the longest text a value can hold.
uint32_t RawLength(const char* text) {
    if (!text) return 0;
    size_t n = std::strlen(text);
    // Longer raw texts are cut to MaxLength, so every later count stays within what a value can
    // hold.
    return n > ValueString::MaxLength ? ValueString::MaxLength : static_cast<uint32_t>(n);
}

// The bytes of a value before its length or its first NUL, whichever comes first.
uint32_t TextBytes(const char* bytes, uint32_t length) {
    const void* nul = std::memchr(bytes, 0, length);
    // Counts up to the first NUL. For example "ab\0c" with length 4 gives 2. The copy constructor
    // and the left operand of Concat use this, so they stop at an embedded NUL.
    return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - bytes) : length;
}

// A number written as text on the stack, so that appending it allocates nothing of its own.
struct NumberText {
    // NumberTextSize covers any number text and its terminator, so the text is written on the
    // stack and no block is taken.
    char text[NumberTextSize];
    uint32_t count;
    explicit NumberText(int value) : count(static_cast<uint32_t>(WriteIntegerText(value, text))) {}
    explicit NumberText(double value) : count(static_cast<uint32_t>(WriteNumberText(value, text))) {}
    explicit NumberText(float value) : NumberText(static_cast<double>(value)) {}
};

// Comparison results are the doubles 1 and 0, as game code expects.
double Truth(bool condition) { return condition ? 1.0 : 0.0; }

// Compares with strcmp, so ordering stops at the first NUL and ignores stored lengths; null reads
// as empty.
int Order(const char* a, const char* b) { return std::strcmp(OrEmpty(a), OrEmpty(b)); }

}  // namespace

// --- storage ---

__attribute__((noinline)) void ValueString::Grow(uint32_t n) {
    // Oversized requests and failed allocations leave the value untouched. Callers find out by
    // checking the capacity afterwards, as Fit and PlaceRaw do.
    if (n > MaxLength) return;
    uint32_t newCapacity = (n & ~(Granule - 1)) + Granule;
    char* block;
    // With no block of its own, the value gets a fresh block rather than a realloc of the shared
    // empty text. The fresh block is terminated at once so that it reads as empty.
    if (capacity == 0) {
        block = static_cast<char*>(std::malloc(newCapacity));
        if (!block) return;
        block[0] = '\0';
    } else {
        // On failure realloc keeps the old block, so returning early here loses nothing.
        block = static_cast<char*>(std::realloc(buffer, newCapacity));
        if (!block) return;
    }
    buffer = block;
    capacity = newCapacity;
}

void ValueString::Reserve(uint32_t n) {
    // The capacity must exceed n, not just equal it, because the terminator goes at buffer[n].
    if (capacity <= n) Grow(n);
}

bool ValueString::Fit(uint32_t n) {
    // Returns true only when n bytes plus the terminator fit. It returns false when n exceeds
    // MaxLength or the allocation failed.
    if (capacity > n) return true;
    Grow(n);
    return capacity > n;
}

void ValueString::Release() {
    // Leaves the buffer null rather than pointing at the shared text. The destructor, move
    // assignment and AssignExact each set a new buffer right after.
    if (buffer && buffer != SharedBuffer()) std::free(buffer);
    buffer = nullptr;
    capacity = 0;
    length = 0;
}

// Writes count bytes at position `at` and terminates there. The bytes may lie in this value's
// own block: they are found again after a reallocation, and memmove copes with overlap.
void ValueString::PlaceRaw(uint32_t at, const char* bytes, uint32_t count) {
    uint32_t end = at + count;
    // The terminator goes at buffer[end], so growth is needed even when end equals the capacity.
    if (__builtin_expect(capacity <= end, 0)) {
        uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
        uintptr_t source = reinterpret_cast<uintptr_t>(bytes);
        // Notes before growing whether the source lies in this value's own block, because realloc
        // may move it. For example, s += s passes s's own buffer, which is found again at offset 0
        // of the new block.
        bool inside = capacity != 0 && source >= start && source < start + capacity;
        Grow(end);
        // Growth failed, so nothing is written and the value keeps its old text.
        if (capacity <= end) return;
        if (inside) bytes = buffer + (source - start);
    }
    if (count == 1) buffer[at] = *bytes;  // the usual character-at-a-time append
    else std::memmove(buffer + at, bytes, count);
    // For an assignment at position 0 this drops everything the old text had beyond count.
    length = end;
    buffer[end] = '\0';
}

inline void ValueString::AppendRaw(const char* bytes, uint32_t count) {
    // Written as MaxLength - length so the test cannot overflow. Bytes past MaxLength are dropped:
    // a length of MaxLength - 3 and a count of 10 append only 3.
    if (__builtin_expect(count > MaxLength - length, 0)) count = MaxLength - length;
    PlaceRaw(length, bytes, count);
}

void ValueString::AssignRaw(const char* bytes, uint32_t count) { PlaceRaw(0, bytes, count); }

// --- construction ---

ValueString::ValueString() : buffer(SharedBuffer()), capacity(0), length(0) {}

ValueString::ValueString(const char* text) : ValueString() {
    AssignRaw(OrEmpty(text), RawLength(text));
}

ValueString::ValueString(const ValueString& other) : ValueString() {
    Reserve(other.length);
    // Reserves first, then copies only up to any embedded NUL. Copy assignment below copies the
    // full stored length instead.
    AssignRaw(other.buffer, TextBytes(other.buffer, other.length));
}

ValueString::ValueString(ValueString&& other) noexcept
    : buffer(other.buffer), capacity(other.capacity), length(other.length) {
    // The source is left as the shared empty text, so its destructor frees nothing and it stays
    // usable.
    other.buffer = SharedBuffer();
    other.capacity = 0;
    other.length = 0;
}

// The number constructors go through assignment, which formats straight into the new block.
ValueString::ValueString(int number) : ValueString() { *this = number; }

ValueString::ValueString(float number) : ValueString() { *this = number; }

ValueString::ValueString(double number) : ValueString() { *this = number; }

ValueString::~ValueString() { Release(); }

// --- assignment ---

ValueString& ValueString::operator=(const char* text) {
    AssignRaw(OrEmpty(text), RawLength(text));
    return *this;
}

ValueString& ValueString::operator=(const ValueString& other) {
    // Reuses the existing block when it is large enough, and copies all the stored bytes, embedded
    // NULs included.
    if (this != &other) AssignRaw(other.buffer, other.length);
    return *this;
}

ValueString& ValueString::operator=(ValueString&& other) noexcept {
    if (this == &other) return *this;
    // Frees this value's own block before taking the other's. The self-check above keeps it from
    // freeing the block it is about to take.
    Release();
    buffer = other.buffer;
    capacity = other.capacity;
    length = other.length;
    other.buffer = SharedBuffer();
    other.capacity = 0;
    other.length = 0;
    return *this;
}

ValueString& ValueString::operator=(int number) {
    // Fit(64) gives far more room than any integer text needs. If it fails, the old text stays.
    if (Fit(64)) length = static_cast<uint32_t>(WriteIntegerText(number, buffer));
    return *this;
}

ValueString& ValueString::operator=(float number) { return *this = static_cast<double>(number); }

ValueString& ValueString::operator=(double number) {
    if (Fit(64)) length = static_cast<uint32_t>(WriteNumberText(number, buffer));
    return *this;
}

void ValueString::AssignExact(const char* text) {
    uint32_t n = RawLength(text);
    // Allocates exactly n + 1 bytes, not a Granule multiple. The copy is made before Release, so
    // text may point into this value's own block. A failed allocation leaves the value unchanged.
    char* block = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!block) return;
    std::memcpy(block, OrEmpty(text), n);
    block[n] = '\0';
    Release();
    buffer = block;
    capacity = n + 1;
    length = n;
}

// --- appending ---

ValueString& ValueString::operator+=(const char* text) {
    AppendRaw(OrEmpty(text), RawLength(text));
    return *this;
}

ValueString& ValueString::operator+=(const ValueString& other) {
    AppendRaw(other.buffer, other.length);
    return *this;
}

ValueString& ValueString::operator+=(int number) {
    // Formatting on the stack means the append allocates only if this value's block must grow.
    NumberText t(number);
    AppendRaw(t.text, t.count);
    return *this;
}

ValueString& ValueString::operator+=(float number) { return *this += static_cast<double>(number); }

ValueString& ValueString::operator+=(double number) {
    NumberText t(number);
    AppendRaw(t.text, t.count);
    return *this;
}

void ValueString::AppendBytes(const char* bytes, uint32_t count) {
    if (!bytes) count = 0;
    // A null pointer appends nothing, and the count is cut at the first NUL within it.
    AppendRaw(OrEmpty(bytes), TextBytes(OrEmpty(bytes), count));
}

ValueString ValueString::Join(const char* a, uint32_t countA, const char* b, uint32_t countB) {
    ValueString result;
    if (!a) countA = 0;
    if (!b) countB = 0;
    // The first operand is clamped first and the second gets whatever room remains. If countA is
    // MaxLength, no byte of b is copied.
    if (countA > MaxLength) countA = MaxLength;
    if (countB > MaxLength - countA) countB = MaxLength - countA;
    uint32_t total = countA + countB;
    // When the block cannot be obtained, the result is the empty text.
    if (!result.Fit(total)) return result;
    std::memcpy(result.buffer, OrEmpty(a), countA);
    std::memcpy(result.buffer + countA, OrEmpty(b), countB);
    result.buffer[total] = '\0';
    result.length = total;
    return result;
}

// --- concatenation ---

ValueString Concat(const ValueString& a, const ValueString& b) {
    // The left operand stops at an embedded NUL, but the right operand is copied to its full
    // stored length.
    return ValueString::Join(a.Buffer(), TextBytes(a.Buffer(), a.Length()), b.Buffer(), b.Length());
}

ValueString Concat(const ValueString& a, const char* b) {
    return ValueString::Join(a.Buffer(), TextBytes(a.Buffer(), a.Length()), b, RawLength(b));
}

// Each number type gets four overloads, one for each pairing of a text with the number on either
// side. Each overload formats the number on the stack and joins once.
#define KESTREL_CONCAT_VALUE_NUMBER(Type)                                                   \
    ValueString Concat(const ValueString& a, Type b) {                                      \
        NumberText t(b);                                                                    \
        return ValueString::Join(a.Buffer(), TextBytes(a.Buffer(), a.Length()), t.text, t.count); \
    }                                                                                       \
    ValueString Concat(const char* a, Type b) {                                             \
        NumberText t(b);                                                                    \
        return ValueString::Join(a, RawLength(a), t.text, t.count);                         \
    }                                                                                       \
    ValueString Concat(Type a, const ValueString& b) {                                      \
        NumberText t(a);                                                                    \
        return ValueString::Join(t.text, t.count, b.Buffer(), b.Length());                  \
    }                                                                                       \
    ValueString Concat(Type a, const char* b) {                                             \
        NumberText t(a);                                                                    \
        return ValueString::Join(t.text, t.count, b, RawLength(b));                         \
    }
KESTREL_CONCAT_VALUE_NUMBER(int)
KESTREL_CONCAT_VALUE_NUMBER(float)
KESTREL_CONCAT_VALUE_NUMBER(double)
#undef KESTREL_CONCAT_VALUE_NUMBER

namespace {

// A temporary left operand lends its block to the result.
template <typename T>
ValueString AppendToTemporary(ValueString&& a, const T& b) {
    // The result takes over the temporary's block, so the append reallocates only when that block
    // is too small.
    ValueString result(std::move(a));
    result += b;
    return result;
}

}  // namespace

ValueString Concat(ValueString&& a, const ValueString& b) {
    // When both operands are the same object, moving a would empty b before it is read, so both
    // sides are copied instead.
    if (&a == &b) return Concat(static_cast<const ValueString&>(a), b);
    return AppendToTemporary(std::move(a), b);
}

ValueString Concat(ValueString&& a, const char* b) { return AppendToTemporary(std::move(a), b); }

ValueString Concat(ValueString&& a, int b) { return AppendToTemporary(std::move(a), b); }

ValueString Concat(ValueString&& a, float b) { return AppendToTemporary(std::move(a), b); }

ValueString Concat(ValueString&& a, double b) { return AppendToTemporary(std::move(a), b); }

ValueString Concat(const char* a, const ValueString& b) {
    return ValueString::Join(a, RawLength(a), b.Buffer(), b.Length());
}

ValueString Concat(const char* a, const char* b) {
    return ValueString::Join(a, RawLength(a), b, RawLength(b));
}

// --- access ---

const char* ValueString::CStr() const { return length ? buffer : SharedEmptyBuffer; }

// Returns null when the block cannot hold n bytes plus a terminator. A caller writes into the
// block and then calls SyncLength.
char* ValueString::GetBuffer(uint32_t n) { return Fit(n) ? buffer : nullptr; }

// A writer that filled the whole block leaves no terminator: the text is cut before its end.
void ValueString::SyncLength() {
    // A value without a block of its own is empty.
    if (capacity == 0) {
        length = 0;
        return;
    }
    const void* nul = std::memchr(buffer, 0, capacity);
    if (nul) {
        length = static_cast<uint32_t>(static_cast<const char*>(nul) - buffer);
    } else {
        // No terminator was found, so the last byte is overwritten with one. A capacity of 512
        // gives a length of 511.
        length = capacity - 1;
        buffer[length] = '\0';
    }
}

int ValueString::CharAt(uint32_t pos) const {
    // Bytes are read signed, so 0xE9 gives -23. Positions at or past the length give 0.
    return pos < length ? static_cast<int>(static_cast<signed char>(buffer[pos])) : 0;
}

void ValueString::SetCharAt(uint32_t pos, int c) {
    // Only the low byte is stored. Writing 0 embeds a NUL but keeps the stored length.
    if (pos < length) buffer[pos] = static_cast<char>(c & 0xFF);
}

void ValueString::TruncateAt(uint32_t pos) {
    // SyncLength then measures to the first NUL, which may lie before pos. A pos at or past the
    // capacity only re-measures.
    if (pos < capacity) buffer[pos] = '\0';
    SyncLength();
}

ValueString ValueString::Lower() const {
    // Works on a copy, which stops at any embedded NUL. Only ASCII letters change, and bytes above
    // 127 stay as they are.
    ValueString result(*this);
    for (uint32_t i = 0; i < result.length; ++i) {
        char c = result.buffer[i];
        if (c >= 'A' && c <= 'Z') result.buffer[i] = static_cast<char>(c + 32);
    }
    return result;
}

ValueString ValueString::Upper() const {
    ValueString result(*this);
    for (uint32_t i = 0; i < result.length; ++i) {
        char c = result.buffer[i];
        if (c >= 'a' && c <= 'z') result.buffer[i] = static_cast<char>(c - 32);
    }
    return result;
}

void ValueString::TrimTrailingControl() {
    // As signed bytes, 128..255 are negative, so trailing bytes in that range are removed along
    // with control bytes 0..31.
    while (length > 0 && static_cast<signed char>(buffer[length - 1]) <= 31) {
        buffer[--length] = '\0';
    }
}

// Reads the leading decimal number, and text without one gives 0.
double ValueString::ToNumber() const { return ReadNumberText(CStr()); }

double TextLength(const ValueString& text) { return static_cast<double>(text.Length()); }

// --- comparisons ---

#define KESTREL_DEFINE_COMPARISON(Name, OP)                                                  \
    double Name(const char* a, const char* b) { return Truth(Order(a, b) OP 0); }            \
    double Name(const char* a, const ValueString& b) { return Truth(Order(a, b.Buffer()) OP 0); } \
    double Name(const ValueString& a, const char* b) { return Truth(Order(a.Buffer(), b) OP 0); } \
    double Name(const ValueString& a, double b) { return Truth(a.ToNumber() OP b); }         \
    double Name(const ValueString& a, float b) { return Truth(a.ToNumber() OP double(b)); }  \
    double Name(const ValueString& a, int b) { return Truth(a.ToNumber() OP double(b)); }    \
    double Name(double a, const ValueString& b) { return Truth(a OP b.ToNumber()); }         \
    double Name(float a, const ValueString& b) { return Truth(double(a) OP b.ToNumber()); }  \
    double Name(int a, const ValueString& b) { return Truth(double(a) OP b.ToNumber()); }    \
    double Name(const char* a, double b) { return Truth(ReadNumberText(a) OP b); }           \
    double Name(const char* a, float b) { return Truth(ReadNumberText(a) OP double(b)); }    \
    double Name(const char* a, int b) { return Truth(ReadNumberText(a) OP double(b)); }      \
    double Name(double a, const char* b) { return Truth(a OP ReadNumberText(b)); }           \
    double Name(float a, const char* b) { return Truth(double(a) OP ReadNumberText(b)); }    \
    double Name(int a, const char* b) { return Truth(double(a) OP ReadNumberText(b)); }
// Two raw texts compare by strcmp, while a text paired with a number compares numerically.
// CompareLess("9", "10") is 0, but CompareLess("9", 10) is 1.
KESTREL_DEFINE_COMPARISON(CompareEqual, ==)
KESTREL_DEFINE_COMPARISON(CompareNotEqual, !=)
KESTREL_DEFINE_COMPARISON(CompareLess, <)
KESTREL_DEFINE_COMPARISON(CompareGreater, >)
KESTREL_DEFINE_COMPARISON(CompareLessEqual, <=)
KESTREL_DEFINE_COMPARISON(CompareGreaterEqual, >=)
#undef KESTREL_DEFINE_COMPARISON

// Two values are equal only with equal lengths as well as equal bytes.
double CompareEqual(const ValueString& a, const ValueString& b) {
    // Stored lengths are checked too. With "ab\0c" against "ab", this gives 0, and
    // CompareNotEqual, which uses strcmp alone, also gives 0.
    return Truth(a.Length() == b.Length() && Order(a.Buffer(), b.Buffer()) == 0);
}

double CompareNotEqual(const ValueString& a, const ValueString& b) {
    return Truth(Order(a.Buffer(), b.Buffer()) != 0);
}

double CompareLess(const ValueString& a, const ValueString& b) {
    return Truth(Order(a.Buffer(), b.Buffer()) < 0);
}

double CompareGreater(const ValueString& a, const ValueString& b) {
    return Truth(Order(a.Buffer(), b.Buffer()) > 0);
}

double CompareLessEqual(const ValueString& a, const ValueString& b) {
    return Truth(Order(a.Buffer(), b.Buffer()) <= 0);
}

double CompareGreaterEqual(const ValueString& a, const ValueString& b) {
    return Truth(Order(a.Buffer(), b.Buffer()) >= 0);
}

// Returns the strcmp sign; only its sign, not its size, is meaningful.
int CompareThreeWay(const ValueString& a, const char* b) { return Order(a.Buffer(), b); }

int CompareThreeWay(const ValueString& a, double b) {
    // A NaN on either side is neither less nor greater than the other, so the result is 0.
    double x = a.ToNumber();
    if (x < b) return -1;
    if (x > b) return 1;
    return 0;
}

}  // namespace kestrel
