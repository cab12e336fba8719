// The text converters on any bytes: CP866 to KOI-7 with shifts and back (a round trip of
// CP866 text gives it back), EBCDIC to ASCII and back, and the CP866/UTF-8 conversions of the
// console, each fed in two pieces as the tools feed their buffers. The file checksum fed in
// the same two pieces is the sum of the words added one by one.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lador/checksum.h"
#include "platform/console/cp866.h"
#include "tools/ebcdic_ascii.h"
#include "tools/koi7.h"

namespace {

std::vector<unsigned char> convert(bool to_koi7, const unsigned char* in, std::size_t size, std::size_t cut) {
  Koi7State state;
  // the converters write at most two bytes for one (a shift and the character)
  std::vector<unsigned char> out(2 * size + 2);
  std::size_t n = 0;
  const auto step = [&](const unsigned char* p, std::size_t k) {
    n += to_koi7 ? pashen_convert(state, p, k, out.data() + n) : vostra_convert(state, p, k, out.data() + n);
  };
  step(in, cut);
  step(in + cut, size - cut);
  if (n > out.size()) std::abort();
  out.resize(n);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  convert(true, data, size, cut);
  convert(false, data, size, cut);

  for (EbcdicDirection d : {EbcdicDirection::to_ascii, EbcdicDirection::to_ebcdic}) {
    const ByteMap& map = ebcdic_byte_map(d);
    for (std::size_t i = 0; i < size; ++i) (void)map[data[i]];
  }

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = cp866::to_utf8(bytes);
  // every CP866 byte but NUL (a blank, as the PC shows it) has a glyph of its own, so the way
  // back gives the same bytes
  if (bytes.find('\0') == std::string_view::npos && cp866::from_utf8(utf8) != bytes) std::abort();
  (void)cp866::to_utf8_text(bytes);
  (void)cp866::from_utf8(bytes);

  ChecksumState state;
  checksum_feed(state, data, cut);
  checksum_feed(state, data + cut, size - cut);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < size; i += 2)
    checksum_add(sum, static_cast<std::uint16_t>(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0)));
  if (checksum_result(state) != sum) std::abort();
  return 0;
}
