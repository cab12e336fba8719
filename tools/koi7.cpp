#include "tools/koi7.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/break_signal.h"
#include "tools/tool_output.h"

namespace {
// pashen, per input byte: the byte to write (bits 0-7); whether it puts the reader in a set
// (bit 8) and which (bit 9: 1 for the second set); whether it is itself SO or SI (bit 10), so
// that no shift code goes before it. A shift code goes first when the byte wants the other set.
// The state after a byte depends on the byte alone, which keeps the loop free of branches.
constexpr uint16_t kSetsState = 0x100, kSecondSet = 0x200, kIsShiftCode = 0x400;

constexpr uint16_t pashen_entry(int b) {
  if (pashen_char_class(b) == 1)
    return static_cast<uint16_t>(pashen_koi7_code(static_cast<unsigned char>(b)) | kSetsState | kSecondSet);
  if (b == KOI7_SO) return static_cast<uint16_t>(b | kSetsState | kSecondSet | kIsShiftCode);
  if (b == KOI7_SI) return static_cast<uint16_t>(b | kSetsState | kIsShiftCode);
  if (b >= 0x40 && b <= 0x7E) return static_cast<uint16_t>(b | kSetsState);
  return static_cast<uint16_t>(b);
}

constexpr auto kPashen = [] {
  std::array<uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = pashen_entry(b);
  return t;
}();

// Per set: 1 for the bytes that change it (and so may need a shift code first).
constexpr auto kPashenStops = [] {
  std::array<std::array<unsigned char, 256>, 2> t{};
  for (unsigned s = 0; s < 2; ++s)
    for (int b = 0; b < 256; ++b) {
      const uint16_t e = kPashen[b];
      t[s][b] = (e & kSetsState) && ((e >> 9) & 1) != s;
    }
  return t;
}();

// vostra, per input byte: what to write in the first set (bits 0-7) and in the second (bits
// 8-15); whether anything is written (bit 16: not for NUL, SO, SI); whether it switches the set
// (bit 17) and to which (bit 18: 1 for the second set).
constexpr uint32_t kWrites = 1u << 16, kSwitches = 1u << 17, kToSecond = 1u << 18;

constexpr uint32_t vostra_entry(int b) {
  if (b == 0) return 0;
  if (b == KOI7_SO) return kSwitches | kToSecond;
  if (b == KOI7_SI) return kSwitches;
  int second = b;
  for (int k = 0; k < 63; ++k)
    if (KOI7_TO_PC_PAIRS[k] == b) second = KOI7_TO_PC_PAIRS[63 + k];
  return static_cast<uint32_t>(b) | static_cast<uint32_t>(second) << 8 | kWrites;
}

constexpr auto kVostra = [] {
  std::array<uint32_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = vostra_entry(b);
  return t;
}();

// The same as byte maps per set, and the bytes that end a run (NUL, SO, SI).
constexpr auto kVostraMaps = [] {
  std::array<std::array<unsigned char, 256>, 2> t{};
  for (int b = 0; b < 256; ++b) {
    t[0][b] = static_cast<unsigned char>(kVostra[b]);
    t[1][b] = static_cast<unsigned char>(kVostra[b] >> 8);
  }
  return t;
}();

constexpr auto kVostraStops = [] {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = (kVostra[b] & kWrites) == 0;
  return t;
}();

constexpr std::size_t kChunk = 1 << 20;

std::string with_default_ext(std::string name, const char* ext) {
  const auto slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', base) == std::string::npos) name += ext;
  return name;
}

[[noreturn]] void pashen_usage() {
  put_text(stdout, " pashen input.fil output.fil\n");
  std::exit(1);
}

[[noreturn]] void vostra_usage() {
  put_text(stdout, " Format :\n");
  put_text(stdout, "      vostra  input.fil output.fil \n");
  std::exit(1);
}

bool write_all(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}
}  // namespace

std::size_t pashen_convert(Koi7State& state, const unsigned char* in, std::size_t size, unsigned char* out) {
  unsigned char* o = out;
  unsigned shifted = state.shifted ? 1 : 0;
  std::size_t i = 0;
  while (i < size) {
    // A run of bytes that leave the set as it is: each is written as its code.
    const auto& stop = kPashenStops[shifted];
    while (i + 4 <= size && !(stop[in[i]] | stop[in[i + 1]] | stop[in[i + 2]] | stop[in[i + 3]])) {
      o[0] = static_cast<unsigned char>(kPashen[in[i]]);
      o[1] = static_cast<unsigned char>(kPashen[in[i + 1]]);
      o[2] = static_cast<unsigned char>(kPashen[in[i + 2]]);
      o[3] = static_cast<unsigned char>(kPashen[in[i + 3]]);
      o += 4;
      i += 4;
    }
    // Then byte by byte up to and past the next change of set.
    const std::size_t end = std::min(size, i + 4);
    for (; i < end; ++i) {
      const unsigned e = kPashen[in[i]];
      const unsigned sets = (e >> 8) & 1, wants = (e >> 9) & 1, literal = (e >> 10) & 1;
      *o = shifted ? KOI7_SI : KOI7_SO;  // kept only when the byte wants the other set
      o += sets & (wants ^ shifted) & (literal ^ 1);
      *o++ = static_cast<unsigned char>(e);
      shifted = sets ? wants : shifted;
    }
  }
  state.shifted = shifted != 0;
  return static_cast<std::size_t>(o - out);
}

std::size_t vostra_convert(Koi7State& state, const unsigned char* in, std::size_t size, unsigned char* out) {
  unsigned char* o = out;
  unsigned shifted = state.shifted ? 1 : 0;
  std::size_t i = 0;
  while (i < size) {
    // A run without NUL, SO and SI: each byte is written as the current set gives it.
    const auto& map = kVostraMaps[shifted];
    while (i + 4 <= size && !(kVostraStops[in[i]] | kVostraStops[in[i + 1]] | kVostraStops[in[i + 2]] | kVostraStops[in[i + 3]])) {
      o[0] = map[in[i]];
      o[1] = map[in[i + 1]];
      o[2] = map[in[i + 2]];
      o[3] = map[in[i + 3]];
      o += 4;
      i += 4;
    }
    const std::size_t end = std::min(size, i + 4);
    for (; i < end; ++i) {
      const uint32_t e = kVostra[in[i]];
      *o = static_cast<unsigned char>(e >> (shifted * 8));  // kept only when the byte is written
      o += (e >> 16) & 1;
      shifted = (e & kSwitches) ? (e >> 18) & 1 : shifted;
    }
  }
  state.shifted = shifted != 0;
  return static_cast<std::size_t>(o - out);
}

int koi7_tool_main(int argc, char** argv, Koi7Direction direction) {
  if (argc < 3 || argv[1][0] == '-') {
    if (direction == Koi7Direction::to_koi7) pashen_usage();
    vostra_usage();
  }
  const std::string in_name = with_default_ext(argv[1], ".txt");
  const std::string out_name = with_default_ext(argv[2], ".cnv");

  const int in = open_no_wait(in_name, O_RDONLY);
  struct stat in_st {};
  if (in < 0 || fstat(in, &in_st) != 0) tool_fail("\n?vostra-F-File not found", in_name, errno);
  if (S_ISDIR(in_st.st_mode)) tool_fail("\n?vostra-F-File not found", in_name, EISDIR);

  // Opened without truncating, so that an output that is the input itself is refused before
  // anything of it is lost.
  const int out = open_no_wait(out_name, O_WRONLY | O_CREAT, 0666);
  struct stat out_st {};
  if (out < 0 || fstat(out, &out_st) != 0) tool_fail("\n?vostra-F-Can't open output file", out_name, errno);
  if (out_st.st_dev == in_st.st_dev && out_st.st_ino == in_st.st_ino) kirbet_fail("\n?vostra-F-Can't open output file");
  if (S_ISREG(out_st.st_mode) && ftruncate(out, 0) != 0) tool_fail("\n?vostra-F-Can't open output file", out_name, errno);

  break_install();
  std::vector<unsigned char> in_buf(kChunk), out_buf(2 * kChunk);
  Koi7State state;
  for (;;) {
    if (break_requested()) kirbet_fail("\n?kirbet-F-User break");
    const ssize_t n = read(in, in_buf.data(), in_buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) tool_fail("\n?vostra-F-Error read", in_name, errno);
    if (n == 0) break;
    const std::size_t m = direction == Koi7Direction::to_koi7
                              ? pashen_convert(state, in_buf.data(), static_cast<std::size_t>(n), out_buf.data())
                              : vostra_convert(state, in_buf.data(), static_cast<std::size_t>(n), out_buf.data());
    if (!write_all(out, out_buf.data(), m)) tool_fail("\n?vostra-F-Error write", out_name, errno);
  }
  close(in);
  if (close(out) != 0) tool_fail("\n?vostra-F-Error write", out_name, errno);
  return 0;
}
