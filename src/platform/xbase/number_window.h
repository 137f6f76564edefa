#pragma once
// The exact fast path for the text of an N or F field, kept in a header so
// that the inline number reader of Table compiles it into a data pass.
// Internal to the table engine.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xbase::detail {

inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

#if defined(__SSE2__)
// 16 bytes loaded from kByteMasks + 16 + n are 0 in the first 16 - n lanes
// and all ones after: the last n bytes of a window. Loaded from
// kByteMasks + 15 - k they are all ones in lanes 0..k.
alignas(64) inline constexpr signed char kByteMasks[48] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

// The rule of parseScalar() (number_text.cpp) for a field of at most 16
// bytes, without its trailing blanks: blanks, an optional sign, digits with
// at most one point.
// Reads the 16 bytes that end where the field ends (those before `first`
// must be readable and are ignored) and classifies them all at once, so
// that the varying numbers of blanks and digits cost no mispredicted
// branches. False when the text is anything else or has 16 digits.
[[gnu::always_inline]] inline bool parseWindow(const char *first, const char *end, double &value)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
    const auto width = static_cast<std::size_t>(end - first);
    const __m128i inField = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kByteMasks + 16 + width));
    // Bit i of the masks below stands for byte i of the window.
    const unsigned outside = 0xFFFFu >> width;
    const auto mask = [&](char c) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))) & ~outside;
    };
    // byte - '0' with the top bit flipped: below 10 - 128 (signed) for digits
    const __m128i biased = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>('0' + 128)));
    const __m128i isDigit =
        _mm_and_si128(_mm_cmplt_epi8(biased, _mm_set1_epi8(static_cast<char>(10 - 128))), inField);
    const auto digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
    const unsigned blanks = mask(' ') | outside;
    const unsigned point = mask('.');
    const unsigned minus = mask('-');
    const unsigned sign = minus | mask('+');
    // Blanks are the leading run, a sign the byte right after it; then only
    // digits and at most one point.
    const bool plain = (digits | blanks | point | sign) == 0xFFFFu && (blanks & (blanks + 1)) == 0
                       && (sign == 0 || sign == blanks + 1) && (point & (point - 1)) == 0 && digits != 0
                       && digits != 0xFFFFu;
    if (!plain)
        return false;
    // Digit values (0 elsewhere) with the bytes ahead of the point moved
    // one place up over it: the digits of the number without the point.
    __m128i d = _mm_and_si128(_mm_xor_si128(biased, _mm_set1_epi8(static_cast<char>(0x80))), isDigit);
    const int at = point ? __builtin_ctz(point) : -1;
    const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kByteMasks + 15 - at));
    d = _mm_or_si128(_mm_and_si128(ahead, _mm_slli_si128(d, 1)), _mm_andnot_si128(ahead, d));
    // Pairs of digits, then groups of four, then of eight; the first byte is
    // the most significant digit.
    const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
                                        _mm_srli_epi16(d, 8));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));               // 100, 1
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710)); // 10000, 1
    const auto both = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
    const uint64_t mantissa = (both & 0xFFFFFFFFu) * 100000000u + (both >> 32);
    if (mantissa == 0 && minus)
        return false; // "-0": parseScalar() keeps the sign of the zero
    // At most 15 digits: exact as a double, so one correctly rounded division.
    const auto m = static_cast<int64_t>(mantissa);
    value = static_cast<double>(minus ? -m : m) / kPowersOfTen[point ? 15 - at : 0];
    return true;
}
#endif

} // namespace xbase::detail
