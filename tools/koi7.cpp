#include "tools/koi7.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/break_signal.h"
#include "tools/tool_output.h"

namespace {
// pashen's step for one byte in one state: the byte to write (low 8 bits), whether a shift
// code goes first (bit 8: SO when unshifted, SI when shifted) and the state after it (bit 9).
constexpr uint16_t kPrefix = 0x100;
constexpr uint16_t kShifted = 0x200;

constexpr uint16_t pashen_entry(bool shifted, int b) {
  if (pashen_char_class(b) == 1)
    return static_cast<uint16_t>(pashen_koi7_code(static_cast<unsigned char>(b)) | (shifted ? 0 : kPrefix) | kShifted);
  if (b == KOI7_SO) return static_cast<uint16_t>(b | kShifted);
  if (b == KOI7_SI) return static_cast<uint16_t>(b);
  if (shifted && b >= 0x40 && b <= 0x7E) return static_cast<uint16_t>(b | kPrefix);
  return static_cast<uint16_t>(b | (shifted ? kShifted : 0));
}

constexpr auto kPashen = [] {
  std::array<std::array<uint16_t, 256>, 2> t{};
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b < 256; ++b) t[s][b] = pashen_entry(s == 1, b);
  return t;
}();

// vostra's step for one byte in one state: the byte to write, or one of these.
constexpr int16_t kDrop = -1, kToShifted = -2, kToUnshifted = -3;

constexpr auto kVostra = [] {
  std::array<std::array<int16_t, 256>, 2> t{};
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b < 256; ++b) {
      int v = b;
      if (s == 1 && b >= 0x40 && b <= 0x7E)
        for (int k = 0; k < 63; ++k)
          if (KOI7_TO_PC_PAIRS[k] == b) v = KOI7_TO_PC_PAIRS[63 + k];
      t[s][b] = static_cast<int16_t>(v == 0 ? kDrop : v == KOI7_SO ? kToShifted : v == KOI7_SI ? kToUnshifted : v);
    }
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
  for (std::size_t i = 0; i < size; ++i) {
    const uint16_t e = kPashen[shifted][in[i]];
    if (e & kPrefix) *o++ = shifted ? KOI7_SI : KOI7_SO;
    *o++ = static_cast<unsigned char>(e);
    shifted = e >> 9;
  }
  state.shifted = shifted != 0;
  return static_cast<std::size_t>(o - out);
}

std::size_t vostra_convert(Koi7State& state, const unsigned char* in, std::size_t size, unsigned char* out) {
  unsigned char* o = out;
  bool shifted = state.shifted;
  for (std::size_t i = 0; i < size; ++i) {
    const int16_t v = kVostra[shifted][in[i]];
    if (v >= 0)
      *o++ = static_cast<unsigned char>(v);
    else if (v != kDrop)
      shifted = v == kToShifted;
  }
  state.shifted = shifted;
  return static_cast<std::size_t>(o - out);
}

int koi7_tool_main(int argc, char** argv, Koi7Direction direction) {
  if (argc < 3 || argv[1][0] == '-') {
    if (direction == Koi7Direction::to_koi7) pashen_usage();
    vostra_usage();
  }
  const std::string in_name = with_default_ext(argv[1], ".txt");
  const std::string out_name = with_default_ext(argv[2], ".cnv");

  const int in = open(in_name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat in_st {};
  if (in < 0 || fstat(in, &in_st) != 0 || S_ISDIR(in_st.st_mode)) kirbet_fail("\n?vostra-F-File not found");

  // Opened without truncating, so that an output that is the input itself is refused before
  // anything of it is lost.
  const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct stat out_st {};
  if (out < 0 || fstat(out, &out_st) != 0 || (out_st.st_dev == in_st.st_dev && out_st.st_ino == in_st.st_ino))
    kirbet_fail("\n?vostra-F-Can't open output file");
  if (S_ISREG(out_st.st_mode) && ftruncate(out, 0) != 0) kirbet_fail("\n?vostra-F-Can't open output file");

  break_install();
  std::vector<unsigned char> in_buf(kChunk), out_buf(2 * kChunk);
  Koi7State state;
  for (;;) {
    if (break_requested()) kirbet_fail("\n?kirbet-F-User break");
    const ssize_t n = read(in, in_buf.data(), in_buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) kirbet_fail("\n?vostra-F-Error read");
    if (n == 0) break;
    const std::size_t m = direction == Koi7Direction::to_koi7
                              ? pashen_convert(state, in_buf.data(), static_cast<std::size_t>(n), out_buf.data())
                              : vostra_convert(state, in_buf.data(), static_cast<std::size_t>(n), out_buf.data());
    if (!write_all(out, out_buf.data(), m)) kirbet_fail("\n?vostra-F-Error write");
  }
  close(in);
  if (close(out) != 0) kirbet_fail("\n?vostra-F-Error write");
  return 0;
}
