// Internals of the string functions: the token list that splitting collects into.
#pragma once

#include <cstdint>

namespace kestrel {

// Where one token lies in the text being split.
struct TokenSpan {
    uint32_t start;
    uint32_t length;
};

// A growable list of token spans. Its capacity starts at 0 and grows whenever count + 1
// reaches it: to 512 while count + 1 is at most 512, else to the next multiple of 128 above
// count + 1. Runtime error 7 when a block cannot be obtained.
class TokenList {
public:
    TokenList() = default;
    TokenList(const TokenList&) = delete;
    TokenList& operator=(const TokenList&) = delete;
    ~TokenList() { delete[] items; }

    void Add(uint32_t start, uint32_t length);
    void Clear() { count = 0; }  // keeps the block
    int Count() const { return count; }
    int Capacity() const { return capacity; }
    const TokenSpan& operator[](int k) const { return items[k]; }

private:
    TokenSpan* items = nullptr;
    int count = 0;
    int capacity = 0;
};

}  // namespace kestrel
