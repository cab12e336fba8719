/*
 * Both check values run a register over the bytes by way of tables built at compile time. For long
 * input on a capable processor, crc32 first hands the largest multiple of 16 bytes to the folding
 * code, then takes the rest in steps of eight and last of one. The register passes between these
 * stages uncomplemented; it is inverted once, at the return. crc16_arc works the same way without
 * the folding stage.
 */
#include "orsel/backup/crc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEP_CRC_FOLDING 1
#endif

namespace vmsbackup {

namespace {

using Table32 = std::array<std::array<std::uint32_t, 256>, 8>;

// Row 0 holds the register after one byte; row s holds it after that byte and s zero bytes, which
// lets look-ups for different positions be joined by XOR. For i = 128 seven shifts leave 1 and the
// eighth gives 0xEDB88320, so t[0][128] is the polynomial.
constexpr Table32 make_crc32_tables() {
  Table32 t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  // Row 0 must be complete first: each later row pushes one more zero byte through it.
  for (std::size_t s = 1; s < 8; ++s)
    for (std::size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

using Table16 = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Table16 make_crc16_tables() {
  Table16 t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[0][i] = static_cast<std::uint16_t>(c);
  }
  for (std::size_t s = 1; s < 8; ++s)
    for (std::size_t i = 0; i < 256; ++i)
      t[s][i] = static_cast<std::uint16_t>((t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF]);
  return t;
}

constexpr Table32 kCrc32 = make_crc32_tables();
constexpr Table16 kCrc16 = make_crc16_tables();

std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

#if ZEP_CRC_FOLDING
// Moves x ahead to the position of `next`: low half times low constant, high half times high
// constant, both XORed into the new data. The target attribute permits these instructions here
// only, so the processor must be checked before the call.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold16(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

inline __m128i load16(const std::uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// Carry-less multiplication folds 64 bytes a step and reduces the rest by Barrett's method;
// `crc` is the running register (not complemented). n is a multiple of 16, at least 64.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t crc32_fold(std::uint32_t crc, const std::uint8_t* p,
                                                                  std::size_t n) {
  // k12 carries a lane 64 bytes ahead, k34 16 bytes; the pairs are not interchangeable.
  const __m128i k12 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k34 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  // The register goes into the first four message bytes, where a reflected CRC would combine it
  // anyway.
  __m128i x0 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = load16(p + 16), x2 = load16(p + 32), x3 = load16(p + 48);
  // The first 64 bytes are already in the lanes. With n below 64 the subtraction would wrap.
  p += 64;
  n -= 64;
  while (n >= 64) {
    x0 = fold16(x0, k12, load16(p));
    x1 = fold16(x1, k12, load16(p + 16));
    x2 = fold16(x2, k12, load16(p + 32));
    x3 = fold16(x3, k12, load16(p + 48));
    p += 64;
    n -= 64;
  }
  // The lanes are joined oldest first, since x0 lies 16 bytes before x1 in the data.
  __m128i x = fold16(x0, k34, x1);
  x = fold16(x, k34, x2);
  x = fold16(x, k34, x3);
  while (n >= 16) {
    x = fold16(x, k34, load16(p));
    p += 16;
    n -= 16;
  }
  // 128 bits to 64, 64 to 32, then Barrett.
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, k34, 0x10), _mm_srli_si128(x, 8));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

bool have_folding() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
#if ZEP_CRC_FOLDING
  if (n >= 64 && have_folding()) {
    // For n = 100, m is 96 and the last 4 bytes go through the byte loop below.
    const std::size_t m = n & ~std::size_t{15};
    c = crc32_fold(c, data, m);
    data += m;
    n -= m;
  }
#endif
  // Slicing by eight: one table look-up per byte, eight independent look-ups per step.
  while (n >= 8) {
    // Only the first word meets the 32-bit register. The first byte uses row 7 because seven bytes
    // follow it in the step, the last one row 0.
    const std::uint32_t a = load_le32(data) ^ c;
    const std::uint32_t b = load_le32(data + 4);
    c = kCrc32[7][a & 0xFF] ^ kCrc32[6][(a >> 8) & 0xFF] ^ kCrc32[5][(a >> 16) & 0xFF] ^
        kCrc32[4][a >> 24] ^ kCrc32[3][b & 0xFF] ^ kCrc32[2][(b >> 8) & 0xFF] ^
        kCrc32[1][(b >> 16) & 0xFF] ^ kCrc32[0][b >> 24];
    data += 8;
    n -= 8;
  }
  while (n-- > 0) c = (c >> 8) ^ kCrc32[0][(c ^ *data++) & 0xFF];
  // Empty input gives 0, the complement of the start value.
  return ~c;
}

std::uint16_t crc16_arc(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0;
  // Slicing by eight, as for the CRC-32: the 16-bit register sits in the low half of the word.
  while (n >= 8) {
    // The register never exceeds 16 bits, so it touches only the first two bytes of the step, and
    // the cast at the return loses nothing.
    const std::uint32_t a = load_le32(data) ^ c;
    const std::uint32_t b = load_le32(data + 4);
    c = std::uint32_t{kCrc16[7][a & 0xFF]} ^ kCrc16[6][(a >> 8) & 0xFF] ^ kCrc16[5][(a >> 16) & 0xFF] ^
        kCrc16[4][a >> 24] ^ kCrc16[3][b & 0xFF] ^ kCrc16[2][(b >> 8) & 0xFF] ^ kCrc16[1][(b >> 16) & 0xFF] ^
        kCrc16[0][b >> 24];
    data += 8;
    n -= 8;
  }
  while (n-- > 0) c = (c >> 8) ^ kCrc16[0][(c ^ *data++) & 0xFF];
  return static_cast<std::uint16_t>(c);
}

}  // namespace vmsbackup
