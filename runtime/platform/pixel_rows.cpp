// Four pixels a step with one SSSE3 byte shuffle where the processor has it (asked once).
#include "platform/pixel_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kestrel::platform {

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Each step reads 16 bytes for its 12, so it runs only while six pixels are left.
__attribute__((target("ssse3"))) int32_t ConvertBgrSsse3(const uint8_t* row, uint8_t* out,
                                                         int32_t width, int32_t key) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const __m128i keys = _mm_set1_epi32(key);
    int32_t x = 0;
    for (; x + 6 <= width; x += 4, row += 12, out += 16) {
        __m128i rgb = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), order);
        __m128i keyed = _mm_cmpeq_epi32(rgb, keys);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_andnot_si128(keyed, _mm_or_si128(rgb, alpha)));
    }
    return x;
}

bool HaveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

}  // namespace

int32_t BgrToRgbaVector(const uint8_t* row, uint8_t* out, int32_t width, int32_t key) {
    return HaveSsse3() ? ConvertBgrSsse3(row, out, width, key) : 0;
}
#else
int32_t BgrToRgbaVector(const uint8_t*, uint8_t*, int32_t, int32_t) { return 0; }
#endif

}  // namespace kestrel::platform
