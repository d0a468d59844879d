// String functions: MidText, FindText, ReplaceText and SplitText.
#include "values/strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "values/arrays_c.h"
#include "values/strings_c.h"

namespace kestrel {

namespace {


// A text of count bytes; the empty text when they cannot be held (a text stays below 4 GiB).
ValueString FromBytes(const char* bytes, size_t count) {
    ValueString result;
    if (count == 0 || count >= UINT32_MAX - 512) return result;
    char* out = result.GetBuffer(static_cast<uint32_t>(count));
    if (out == nullptr) return result;
    std::memcpy(out, bytes, count);
    out[count] = '\0';
    result.SyncLength();
    return result;
}

std::string_view View(const ValueString& text) { return {text.CStr(), text.Length()}; }
std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

double Find(std::string_view haystack, std::string_view needle) {
    size_t at = haystack.find(needle);
    return at == std::string_view::npos ? -1.0 : static_cast<double>(at);
}

int GrownTokenCapacity(int needed) { return needed <= 512 ? 512 : 128 * (needed / 128 + 1); }

// A set of delimiter bytes, one bit a byte.
class DelimiterSet {
public:
    explicit DelimiterSet(const ValueString& delimiters) {
        const char* bytes = delimiters.CStr();
        for (uint32_t k = 0; k < delimiters.Length(); ++k) {
            unsigned char b = static_cast<unsigned char>(bytes[k]);
            bits[b >> 5] |= 1u << (b & 31);
        }
    }
    bool operator()(char c) const {
        unsigned char b = static_cast<unsigned char>(c);
        return (bits[b >> 5] >> (b & 31)) & 1u;
    }

private:
    uint32_t bits[8] = {};
};

// Builds the result in one pass over the text. After a replacement that changes the length
// the next search starts up to findLen - 1 bytes back inside the result (its "tail"), so a
// match may begin there and run on into the rest of the text; such a match is looked for in a
// small window of tail and following bytes before the rest of the text is searched.
void ReplaceAll(std::string& result, std::string_view text, std::string_view find,
                std::string_view replacement) {
    const size_t findLen = find.size();
    auto nextTail = [&] {
        return findLen == replacement.size() ? 0 : std::min(findLen - 1, result.size());
    };
    size_t in = 0;    // start of the part of text not yet copied
    size_t tail = 0;  // bytes at the end of result where the next search starts
    std::string window;
    for (;;) {
        if (tail > 0) {
            window.assign(result, result.size() - tail, tail);
            window.append(text.substr(in, findLen - 1));
            size_t w = std::string_view(window).find(find);
            if (w != std::string_view::npos && w < tail) {
                result.resize(result.size() - tail + w);
                result.append(replacement);
                in += findLen - (tail - w);
                tail = nextTail();
                continue;
            }
        }
        size_t at = text.find(find, in);
        if (at == std::string_view::npos) {
            result.append(text.substr(in));
            return;
        }
        result.append(text.substr(in, at - in));
        result.append(replacement);
        in = at + findLen;
        tail = nextTail();
    }
}

// The token list of SplitText, kept between calls so that splitting every frame allocates
// nothing (game thread only).
TokenList& SplitTokens() {
    static TokenList tokens;
    return tokens;
}

}  // namespace

void TokenList::Add(uint32_t start, uint32_t length) {
    if (count + 1 >= capacity) {
        int grown = GrownTokenCapacity(count + 1);
        if (grown != capacity) {
            TokenSpan* block = new (std::nothrow) TokenSpan[grown];
            if (block == nullptr) RuntimeError(kErrorNoStorage);
            std::copy(items, items + count, block);
            delete[] items;
            items = block;
            capacity = grown;
        }
    }
    items[count++] = {start, length};
}

// count bytes of text from position start; the empty text for positions outside the text.
ValueString MidText(const ValueString& text, double start, double count) {
    double length = text.Length();
    if (std::isnan(start) || std::isnan(count)) return ValueString();
    if (std::trunc(start + count) > length) count = length - start;
    if (count <= 0 || start > length || start < 0) return ValueString();
    size_t from = static_cast<size_t>(start);
    size_t take = std::min(static_cast<size_t>(std::min(count, length)), text.Length() - from);
    return FromBytes(text.CStr() + from, take);
}

// Position of the first occurrence of needle in haystack, or -1; an empty needle is at 0.
double FindText(const ValueString& haystack, const ValueString& needle) {
    return Find(View(haystack), View(needle));
}

// Position of the first occurrence of needle in haystack, or -1; an empty needle is at 0.
double FindText(const ValueString& haystack, const char* needle) {
    return Find(View(haystack), View(needle));
}

// Position of the first occurrence of needle in haystack, or -1; an empty needle is at 0.
double FindText(const char* haystack, const ValueString& needle) {
    return Find(View(haystack), View(needle));
}

// Position of the first occurrence of needle in haystack, or -1; an empty needle is at 0.
double FindText(const char* haystack, const char* needle) {
    return Find(View(haystack), View(needle));
}

// Replaces every occurrence of find. After a replacement that changes the length, the search
// goes on findLen - 1 bytes before the end of the replacement, so a match made of the
// replacement's tail and the bytes after it is replaced too. An empty find changes nothing.
ValueString ReplaceText(const ValueString& text, const ValueString& find,
                        const ValueString& replacement) {
    if (find.Length() == 0) return text;
    std::string work;
    try {
        ReplaceAll(work, View(text), View(find), View(replacement));
    } catch (const std::exception&) {
        return ValueString();  // out of memory: the empty text rather than an exception
    }
    return FromBytes(work.data(), work.size());
}

// Splits text at any of the delimiter bytes into array; runs of delimiters make no empty
// tokens. Returns the number of tokens.
double SplitText(const ValueString& text, TextArray& array, const ValueString& delimiters) {
    // Tokens are cut out of a private copy, which also keeps them safe when the text is an
    // element of the array being dimensioned.
    const uint32_t length = text.Length();
    char local[256];
    std::unique_ptr<char[]> heap;
    char* work = local;
    if (length >= sizeof local) {
        heap.reset(new (std::nothrow) char[length + 1]);
        if (!heap) RuntimeError(kErrorNoStorage);
        work = heap.get();
    }
    std::memcpy(work, text.CStr(), length + 1);

    DelimiterSet isDelimiter(delimiters);
    TokenList& tokens = SplitTokens();
    tokens.Clear();
    uint32_t i = 0;
    for (;;) {
        while (i < length && isDelimiter(work[i])) ++i;
        if (i == length) break;
        uint32_t start = i;
        while (i < length && !isDelimiter(work[i])) ++i;
        work[i] = '\0';
        tokens.Add(start, i - start);
        if (i < length) ++i;
    }

    const int count = tokens.Count();
    // Emptying the array first only matters when it leaves a block of another size behind.
    if (array.data == nullptr || array.capacity != TextArrayCapacityFor(count)) {
        DimTextArray(array, 0);
    }
    DimTextArrayForOverwrite(array, count, 0, 0, 0, count);
    for (int k = 0; k < count; ++k) array.At(k) = work + tokens[k].start;
    return count;
}

}  // namespace kestrel
