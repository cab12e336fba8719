// A test-side save-set generator, written apart from the library: check values bit by bit,
// block headers, records and attributes byte by byte, straight from the published layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gen {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t crc32_bitwise(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
inline std::uint16_t crc16_bitwise(const std::uint8_t* p, std::size_t n) {
  std::uint16_t c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = static_cast<std::uint16_t>((c & 1) ? (c >> 1) ^ 0xA001 : c >> 1);
  }
  return c;
}

inline void w16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline void w32(Bytes& b, std::size_t at, std::uint32_t v) {
  w16(b, at, v & 0xFFFF);
  w16(b, at + 2, v >> 16);
}
inline unsigned r16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
inline std::uint32_t r32(const Bytes& b, std::size_t at) {
  return r16(b, at) | (std::uint32_t{r16(b, at + 2)} << 16);
}

// A block of `size` bytes: header fields, then the records laid one after another; the rest
// is a null record. Not sealed.
struct Block {
  Bytes b;
  std::size_t at = 256;
  explicit Block(std::size_t size = 8192, std::uint32_t number = 1, unsigned kind = 1,
                 std::string_view set = "SET1") : b(size, 0) {
    w16(b, 0, 256);
    w16(b, 2, 0x0400);
    w16(b, 4, 1);
    w16(b, 6, kind);
    w32(b, 8, number);
    w16(b, 32, 0x0101);
    w16(b, 34, 1);
    w32(b, 40, static_cast<std::uint32_t>(size));
    b[48] = static_cast<std::uint8_t>(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) b[49 + i] = static_cast<std::uint8_t>(set[i]);
  }
  Block& record(unsigned type, const Bytes& data, std::uint32_t vbn = 0) {
    w16(b, at, static_cast<unsigned>(data.size()));
    w16(b, at + 2, type);
    w32(b, at + 8, vbn);
    for (std::size_t i = 0; i < data.size(); ++i) b[at + 16 + i] = data[i];
    at += 16 + data.size();
    return *this;
  }
  // Null record over the rest, then both check values (flag 1 leaves the block CRC out).
  Bytes sealed(bool no_crc = false) {
    Bytes out = b;
    if (at + 16 <= out.size()) {
      w16(out, at, static_cast<unsigned>(out.size() - at - 16));
      w16(out, at + 2, 0);
    }
    w32(out, 44, no_crc ? 1 : 0);
    w32(out, 36, 0);
    w16(out, 254, 0);
    const std::uint32_t crc = no_crc ? 0 : crc32_bitwise(out.data(), out.size());
    const std::uint16_t sum = crc16_bitwise(out.data(), 256);
    w32(out, 36, crc);
    w16(out, 254, sum);
    return out;
  }
};

// Attribute lists: structure level, then (length, code, value) each.
struct Attrs {
  Bytes d;
  Attrs() : d(2, 0x01) {}
  Attrs& add(unsigned code, const Bytes& value) {
    d.push_back(static_cast<std::uint8_t>(value.size() & 0xFF));
    d.push_back(static_cast<std::uint8_t>(value.size() >> 8));
    d.push_back(static_cast<std::uint8_t>(code & 0xFF));
    d.push_back(static_cast<std::uint8_t>(code >> 8));
    d.insert(d.end(), value.begin(), value.end());
    return *this;
  }
  Attrs& text(unsigned code, std::string_view s) { return add(code, Bytes(s.begin(), s.end())); }
  Bytes padded() const {
    Bytes out = d;
    while (out.size() % 16) out.push_back(0);
    return out;
  }
};

inline Bytes le(std::uint64_t v, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

// Record attributes: format, attribute byte, record size, end-of-file block and first free
// byte (high word first for the 32-bit fields), VFC size, longest record.
inline Bytes recattr(unsigned rfm, unsigned rat, unsigned rsize, std::uint32_t efblk,
                     unsigned ffbyte, unsigned vfc = 0, std::uint32_t hiblk = 0) {
  Bytes r(32, 0);
  r[0] = static_cast<std::uint8_t>(rfm);
  r[1] = static_cast<std::uint8_t>(rat);
  w16(r, 2, rsize);
  w16(r, 4, hiblk >> 16);
  w16(r, 6, hiblk & 0xFFFF);
  w16(r, 8, efblk >> 16);
  w16(r, 10, efblk & 0xFFFF);
  w16(r, 12, ffbyte);
  r[15] = static_cast<std::uint8_t>(vfc);
  w16(r, 16, rsize);
  return r;
}

inline Bytes summary(std::string_view set, std::uint32_t block_size = 8192, unsigned group = 10) {
  return Attrs().text(1, set).add(13, le(block_size, 4)).add(14, le(group, 2)).padded();
}
inline Bytes file_record(std::string_view name, const Bytes& ra, std::uint64_t date = 0) {
  return Attrs().text(42, name).add(44, {10, 0, 1, 0, 1, 0}).add(52, ra).add(54, le(date, 8)).padded();
}

}  // namespace gen
