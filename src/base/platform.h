// platform.h - everything that depends on the compiler or the processor, in
// one place: function attributes, branch hints, prefetch, bit scans, the
// host's byte order and the 16-byte vector operations of the SSE2 paths.
// GCC and Clang are mapped to their built-ins, MSVC to its intrinsics, and
// any other compiler to plain C++.  No other file of the library names a
// built-in, an intrinsic or a compiler's own attribute.
//
// XMLPARSER_PORTABLE (a build option) takes the plain C++ of every piece
// that computes (bit scans, byte order, vector paths, prefetch) even where
// the compiler offers better, so that the fallbacks a processor without the
// vector path runs are built and tested on x86-64 too.
#ifndef XMLPARSER_BASE_PLATFORM_H
#define XMLPARSER_BASE_PLATFORM_H

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
#define XMLPARSER_COMPILER_GNU 1
#define XMLPARSER_COMPILER_MSVC 0
#elif defined(_MSC_VER)
#define XMLPARSER_COMPILER_GNU 0
#define XMLPARSER_COMPILER_MSVC 1
#else
#define XMLPARSER_COMPILER_GNU 0
#define XMLPARSER_COMPILER_MSVC 0
#endif

// The built-ins and intrinsics that change how a result is computed (bit
// scans, the byte order, prefetch); XMLPARSER_PORTABLE turns them off.
// Function attributes and branch hints stay: they only change the layout.
#if !defined(XMLPARSER_PORTABLE) && XMLPARSER_COMPILER_GNU
#define XMLPARSER_GNU_BUILTINS 1
#else
#define XMLPARSER_GNU_BUILTINS 0
#endif
#if !defined(XMLPARSER_PORTABLE) && XMLPARSER_COMPILER_MSVC
#define XMLPARSER_MSVC_INTRINSICS 1
#else
#define XMLPARSER_MSVC_INTRINSICS 0
#endif

// The SSE2 paths: on every x86-64 processor, and on 32-bit x86 when the
// compiler is told it may use SSE2.
#if !defined(XMLPARSER_PORTABLE) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64) || \
                                     (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define XMLPARSER_SSE2 1
#include <emmintrin.h>
#else
#define XMLPARSER_SSE2 0
#endif

#if XMLPARSER_MSVC_INTRINSICS
#include <intrin.h>
#endif

// The host's byte order where the compiler tells it (every target of MSVC is
// little-endian); neither is set when it is unknown, and the code that
// needs it then takes a path that does not depend on it.
#if XMLPARSER_GNU_BUILTINS && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define XMLPARSER_LITTLE_ENDIAN 1
#define XMLPARSER_BIG_ENDIAN 0
#elif XMLPARSER_GNU_BUILTINS && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define XMLPARSER_LITTLE_ENDIAN 0
#define XMLPARSER_BIG_ENDIAN 1
#elif XMLPARSER_MSVC_INTRINSICS
#define XMLPARSER_LITTLE_ENDIAN 1
#define XMLPARSER_BIG_ENDIAN 0
#else
#define XMLPARSER_LITTLE_ENDIAN 0
#define XMLPARSER_BIG_ENDIAN 0
#endif

// Function attributes: kept out of line (a cold or a register-hungry
// function), always in line (a small helper of a hot loop).  Both are only
// hints: without them the code is the same, only laid out differently.
// XMLPARSER_FLATTEN takes every call a function makes in line where it can
// (a hot loop whose helpers the compiler would otherwise weigh one by one).
#if XMLPARSER_COMPILER_GNU
#define XMLPARSER_NOINLINE __attribute__((noinline))
#define XMLPARSER_ALWAYS_INLINE __attribute__((always_inline)) inline
#define XMLPARSER_FLATTEN __attribute__((flatten))
#elif XMLPARSER_COMPILER_MSVC
#define XMLPARSER_NOINLINE __declspec(noinline)
#define XMLPARSER_ALWAYS_INLINE __forceinline
#define XMLPARSER_FLATTEN
#else
#define XMLPARSER_NOINLINE
#define XMLPARSER_ALWAYS_INLINE inline
#define XMLPARSER_FLATTEN
#endif

// Branch hints: the condition's value, with the expected outcome told to
// the compiler where it takes such a hint.
#if XMLPARSER_COMPILER_GNU
#define XMLPARSER_LIKELY(condition) __builtin_expect(!!(condition), 1)
#define XMLPARSER_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#else
#define XMLPARSER_LIKELY(condition) (!!(condition))
#define XMLPARSER_UNLIKELY(condition) (!!(condition))
#endif

// What the library's shared form exports (XMLPARSER_API) and what it keeps
// inside (XMLPARSER_LOCAL), for its own build (XMLPARSER_BUILDING): this
// header comes before the public header, which gives the marks its users
// see (a DLL's import, or nothing).
#if defined(XMLPARSER_BUILDING) && !defined(XMLPARSER_API)
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(XMLPARSER_SHARED)
#define XMLPARSER_API __declspec(dllexport)
#else
#define XMLPARSER_API
#endif
#elif XMLPARSER_COMPILER_GNU
#define XMLPARSER_API __attribute__((visibility("default")))
#define XMLPARSER_LOCAL __attribute__((visibility("hidden")))
#else
#define XMLPARSER_API
#endif
#endif

namespace xml_internal {

// The size of a cache line, the unit a prefetch asks for.
constexpr uintptr_t kCacheLineBytes = 64;

// Asks for the cache line holding `p` to be loaded.  Never faults, so any
// address (null included) may be given; does nothing where there is no
// such instruction.
inline void prefetch(const void* p) {
#if XMLPARSER_GNU_BUILTINS
    __builtin_prefetch(p);
#elif XMLPARSER_MSVC_INTRINSICS && XMLPARSER_SSE2
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
    (void)p;
#endif
}

// The number of zero bits below the lowest set bit of `x`; x is not zero.
inline int countTrailingZeros(uint32_t x) {
#if XMLPARSER_GNU_BUILTINS
    return __builtin_ctz(x);
#elif XMLPARSER_MSVC_INTRINSICS
    unsigned long i;
    _BitScanForward(&i, x);
    return static_cast<int>(i);
#else
    int n = 0;
    while (!(x & 1u)) {
        x >>= 1;
        n++;
    }
    return n;
#endif
}

inline int countTrailingZeros64(uint64_t x) {
#if XMLPARSER_GNU_BUILTINS
    return __builtin_ctzll(x);
#else
    const uint32_t low = static_cast<uint32_t>(x);
    return low ? countTrailingZeros(low) : 32 + countTrailingZeros(static_cast<uint32_t>(x >> 32));
#endif
}

// The number of set bits in `x`.
inline int countSetBits(uint32_t x) {
#if XMLPARSER_GNU_BUILTINS
    return __builtin_popcount(x);
#else
    int n = 0;
    for (; x; x &= x - 1) n++;
    return n;
#endif
}

// The number of zero bits above the highest set bit of `x`; x is not zero.
inline int countLeadingZeros64(uint64_t x) {
#if XMLPARSER_GNU_BUILTINS
    return __builtin_clzll(x);
#elif XMLPARSER_MSVC_INTRINSICS
    unsigned long i;
    const uint32_t high = static_cast<uint32_t>(x >> 32);
    if (high) {
        _BitScanReverse(&i, high);
        return 31 - static_cast<int>(i);
    }
    _BitScanReverse(&i, static_cast<uint32_t>(x));
    return 63 - static_cast<int>(i);
#else
    int n = 0;
    while (!(x & (uint64_t{1} << 63))) {
        x <<= 1;
        n++;
    }
    return n;
#endif
}

#if XMLPARSER_SSE2
// Sixteen bytes in a vector register, and the few operations the SSE2 paths
// use, named for what they do.
using ByteVector = __m128i;

// The 16 bytes at p, which need no alignment.
inline ByteVector vectorLoad(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
// The 8 bytes at p in the low half, zeros in the high half.
inline ByteVector vectorLoadLow8(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
inline void vectorStore(void* p, ByteVector v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// Every byte `c`.
inline ByteVector vectorSplat(char c) { return _mm_set1_epi8(c); }
inline ByteVector vectorZero() { return _mm_setzero_si128(); }
// 0xFF in each byte where a and b are equal, 0 elsewhere.
inline ByteVector vectorEqual(ByteVector a, ByteVector b) { return _mm_cmpeq_epi8(a, b); }
inline ByteVector vectorOr(ByteVector a, ByteVector b) { return _mm_or_si128(a, b); }
// Bit i set when byte i has its top bit set.
inline int vectorMask(ByteVector v) { return _mm_movemask_epi8(v); }
// The low 8 bytes of a, then the low 8 bytes of b.
inline ByteVector vectorJoinLow8(ByteVector a, ByteVector b) { return _mm_unpacklo_epi64(a, b); }
// The low 4 bytes of a, then those of b, then the next 4 of a and of b.
inline ByteVector vectorJoinLow4(ByteVector a, ByteVector b) { return _mm_unpacklo_epi32(a, b); }
// The 4 bytes of x in the low bytes, zeros above.
inline ByteVector vectorFrom32(int32_t x) { return _mm_cvtsi32_si128(x); }
// The 8 bytes of x in the low bytes, zeros above (loaded from memory, which
// 32-bit x86 can do as well).
inline ByteVector vectorFrom64(uint64_t x) { return vectorLoadLow8(&x); }
#endif

}  // namespace xml_internal

#endif  // XMLPARSER_BASE_PLATFORM_H
