// Arrays of numbers and texts with up to four dimensions, data lists and CallByName.
//
// Arrays are dimensioned at run time and every element access is bounds-checked: an index
// outside the bounds is runtime error 9, storage that cannot be had is error 7. Elements are
// stored with the first index varying fastest: element (i, j) is data[i + j * stride1].
// Dimensioning never keeps contents; the storage is kept when it is big enough. Number arrays
// grow in granules of 8 elements and hold up to 16 inline; text arrays grow in granules of 64.
//
// Data lists are constant tables that a program declares next to its code and reads item by
// item (error 20 past the end); CallByName calls one of the program's routines by its name.
#pragma once

#include <cstddef>

#include "values/value_string.h"

namespace kestrel {

struct NumberArray {
    double* data = inlineStorage;   // inlineStorage or a heap block
    double inlineStorage[16] = {};  // used while the capacity is 16 elements or fewer
    int stride1 = 0;                // size0: step of the second index
    int stride2 = 0;                // size0 * size1: step of the third index
    int stride3 = 0;                // stride2 * size2: step of the fourth index
    int size0 = 0, size1 = 0, size2 = 0, size3 = 0;  // sizes as given; 0 for an unused dimension
    int dimensions = 0;             // dimensions in use, 0..4
    int capacity = 0;               // elements the storage holds

    NumberArray() = default;
    NumberArray(const NumberArray&) = delete;
    NumberArray& operator=(const NumberArray&) = delete;
    ~NumberArray();

    double& At(int i, int j = 0);   // bounds-checked element (i, j); error 9 outside
};

struct TextArray {
    ValueString* data = nullptr;    // heap block of capacity elements; null until dimensioned
    int stride1 = 0;                // size0: step of the second index
    int stride2 = 0;                // size0 * size1: step of the third index
    int stride3 = 0;                // stride2 * size2: step of the fourth index
    int size0 = 0, size1 = 0, size2 = 0, size3 = 0;  // sizes as given; 0 for an unused dimension
    int dimensions = 0;             // dimensions in use, 0..4
    int capacity = 0;               // elements the block holds, a multiple of 64

    TextArray() = default;
    TextArray(const TextArray&) = delete;
    TextArray& operator=(const TextArray&) = delete;
    ~TextArray();

    ValueString& At(int i, int j = 0);  // bounds-checked element (i, j); error 9 outside
};

void DimNumberArray(NumberArray& array, double size0, double size1 = 0, double size2 = 0,
                    double size3 = 0);                     // all elements 0.0
void DimTextArray(TextArray& array, double size0, double size1 = 0, double size2 = 0,
                  double size3 = 0);                       // all elements empty
double ArrayDimension(const NumberArray& array, double k); // size of dimension k (0..3), else 0
double ArrayDimension(const TextArray& array, double k);   // size of dimension k (0..3), else 0
void CopyNumberArray(NumberArray& target, const NumberArray& source);  // sizes and elements
void FillNumberArray(NumberArray& array, double count, const double* values);  // 1-D of count values

// One item of a data list: a number, or a text when `text` is not null.
struct DataItem {
    double number;     // the value of a numeric item
    const char* text;  // the text of a text item; null for a numeric item
};
constexpr DataItem DataNumber(double number) { return {number, nullptr}; }  // a numeric item
constexpr DataItem DataText(const char* text) { return {0, text}; }         // a text item

// A constant data list and its read position, e.g.
//   const DataItem kColours[] = {DataText("red"), DataNumber(255)};
//   DataList Colours(kColours);
struct DataList {
    const DataItem* items;  // the items, in reading order
    int count;              // number of items
    int readIndex = 0;      // the item the next read takes

    DataList(const DataItem* items, int count) : items(items), count(count) {}
    template <size_t N>
    explicit DataList(const DataItem (&list)[N]) : items(list), count(static_cast<int>(N)) {}
};

void RestoreData(DataList& list);             // reads come from this list, from its first item
void ReadDataNumber(double& value);           // next item as a number; error 20 past the end
void ReadDataText(ValueString& value);        // next item as a text; error 20 past the end

// One routine that CallByName may call; a table ends with an entry whose function is null.
struct CallableRoutine {
    void (*function)();  // called without arguments
    const char* name;    // matched byte for byte
};
void SetCallableRoutines(const CallableRoutine* table);  // the program's table for CallByName
double CallByName(const ValueString& name);   // 1 when a routine of that name was called, else 0

}  // namespace kestrel
