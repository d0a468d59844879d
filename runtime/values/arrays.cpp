// Number and text arrays: dimensioning, bounds-checked element access, dimension sizes,
// copying and filling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "base/errors.h"
#include "values/arrays.h"
#include "values/arrays_c.h"
#include "values/maths_c.h"

namespace kestrel {

namespace {

// Largest element count whose storage granule still fits a 32-bit capacity.
constexpr double kMaxElements = std::numeric_limits<int>::max() - 64;

// The sizes of a dimensioning request, worked out once for both kinds of array.
struct Shape {
    int64_t elements;  // product of the effective sizes, truncated
    int size[4];
    int dimensions;
    bool empty;        // the first size is below 1
};

int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Sizes below 1 count as 1 in the element count (the first one as 0); NaN counts as 0.
Shape PlanShape(double a, double b, double c, double d) {
    double sizes[4] = {a, b, c, d};
    for (double& s : sizes) {
        if (std::isnan(s)) s = 0;
    }
    if (sizes[0] < 1) sizes[0] = 0;
    double product = sizes[0];
    // An empty first dimension keeps the product 0 (0 times an infinite size would be NaN).
    for (int k = 1; k < 4 && product > 0; ++k) product *= std::max(sizes[k], 1.0);
    if (product > kMaxElements) RuntimeError(kErrorNoStorage);

    Shape shape;
    shape.elements = static_cast<int64_t>(product);
    shape.empty = sizes[0] < 1;
    shape.dimensions = 0;
    for (int k = 0; k < 4; ++k) {
        shape.size[k] = TruncateToInt32OrMin(sizes[k]);
        if (sizes[k] != 0) shape.dimensions = k + 1;
    }
    return shape;
}

template <typename Array>
void ApplyShape(Array& array, const Shape& shape) {
    array.size0 = shape.size[0];
    array.size1 = shape.size[1];
    array.size2 = shape.size[2];
    array.size3 = shape.size[3];
    array.dimensions = shape.dimensions;
    int64_t stride2 = int64_t{shape.size[0]} * shape.size[1];
    array.stride1 = shape.size[0];
    array.stride2 = ClampToInt(stride2);
    array.stride3 = ClampToInt(stride2 * shape.size[2]);
}

// Storage position of (i, j), or -1 when the element does not exist. A second index on a
// one-dimensional array does not exist either.
template <typename Array>
int64_t Position(const Array& array, int i, int j) {
    if (array.data == nullptr || i < 0 || j < 0 || i >= array.size0) return -1;
    if (array.size1 == 0 ? j != 0 : j >= array.size1) return -1;
    return i + int64_t{j} * array.stride1;
}

template <typename Array>
double DimensionSize(const Array& array, double k) {
    if (!(k >= 0 && k < 4)) return 0;
    const int sizes[4] = {array.size0, array.size1, array.size2, array.size3};
    return sizes[static_cast<int>(k)];
}

// Dimensions a number array and returns its element count.
int64_t DimNumberStorage(NumberArray& array, double a, double b, double c, double d) {
    Shape shape = PlanShape(a, b, c, d);
    int needed = static_cast<int>((shape.elements & ~int64_t{7}) + 8);
    if (array.capacity < needed || shape.empty || array.data == nullptr) {
        double* block = needed <= 16 ? array.inlineStorage : new (std::nothrow) double[needed];
        if (block == nullptr) RuntimeError(kErrorNoStorage);
        if (array.data != array.inlineStorage) delete[] array.data;
        array.data = block;
        array.capacity = needed;
    }
    std::fill_n(array.data, array.capacity, 0.0);
    ApplyShape(array, shape);
    return shape.elements;
}

}  // namespace

NumberArray::~NumberArray() {
    if (data != inlineStorage) delete[] data;
    data = nullptr;
}

// Element (i, j); runtime error 9 when it does not exist.
double& NumberArray::At(int i, int j) {
    int64_t position = Position(*this, i, j);
    if (position < 0) RuntimeError(kErrorBadIndex);
    return data[position];
}

TextArray::~TextArray() {
    delete[] data;
    data = nullptr;
}

// Element (i, j); runtime error 9 when it does not exist.
ValueString& TextArray::At(int i, int j) {
    int64_t position = Position(*this, i, j);
    if (position < 0) RuntimeError(kErrorBadIndex);
    return data[position];
}

// Dimensions a number array; every element becomes 0.
void DimNumberArray(NumberArray& array, double size0, double size1, double size2, double size3) {
    DimNumberStorage(array, size0, size1, size2, size3);
}

// Dimensions a text array; every element becomes empty. A block of the right size is kept
// even for an empty array, so that arrays dimensioned over and over (as splitting does) keep
// their elements' buffers.
void DimTextArray(TextArray& array, double size0, double size1, double size2, double size3) {
    DimTextArrayForOverwrite(array, size0, size1, size2, size3, 0);
}

void DimTextArrayForOverwrite(TextArray& array, double size0, double size1, double size2,
                              double size3, int overwritten) {
    Shape shape = PlanShape(size0, size1, size2, size3);
    int needed = TextArrayCapacityFor(shape.elements);
    bool replace = array.data == nullptr || array.capacity < needed ||
                   (shape.empty && array.capacity != needed);
    if (replace) {
        ValueString* block = new (std::nothrow) ValueString[needed];
        if (block == nullptr) RuntimeError(kErrorNoStorage);
        delete[] array.data;
        array.data = block;
        array.capacity = needed;
    } else {
        ValueString* elements = array.data;
        const int capacity = array.capacity;
        for (int k = std::max(overwritten, 0); k < capacity; ++k) {
            if (elements[k].Length() != 0) elements[k] = "";
        }
    }
    ApplyShape(array, shape);
}

// Size of dimension k (0..3) of a number array; 0 for any other k.
double ArrayDimension(const NumberArray& array, double k) { return DimensionSize(array, k); }

// Size of dimension k (0..3) of a text array; 0 for any other k.
double ArrayDimension(const TextArray& array, double k) { return DimensionSize(array, k); }

// Makes target an element-for-element copy of source, sizes included.
void CopyNumberArray(NumberArray& target, const NumberArray& source) {
    if (&target == &source) return;
    int64_t elements = DimNumberStorage(target, source.size0, source.size1, source.size2,
                                        source.size3);
    if (source.data == nullptr) return;
    int64_t count = std::min<int64_t>(elements, source.capacity);
    std::copy_n(source.data, count, target.data);
}

// Makes array one-dimensional with the count values given.
void FillNumberArray(NumberArray& array, double count, const double* values) {
    DimNumberArray(array, count);
    if (values == nullptr) return;
    std::copy_n(values, std::max(array.size0, 0), array.data);
}

}  // namespace kestrel
