// The DOS-11 file header reader and the RADIX-50 names on any tape: the input is the tape
// image; it is listed, checksummed, copied to a scratch directory and searched for the place of
// the next file, as hesko does. Every header's words go through the name decoding both ways.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_tape.h"
#include "hesko/dos11_tape.h"

namespace {

// The names of the input's first bytes as header words: decoded, made a tape name, encoded.
void names(const std::uint8_t* data, std::size_t size) {
  TapeFileHeader h;
  for (std::size_t i = 0; i < h.bytes.size() && i < size; ++i) h.bytes[i] = data[i];
  const std::string pc = header_name_to_pc(h);
  (void)header_is_deleted(h);
  (void)hesko_header_date(h);
  const std::string tape = hesko_tape_name(pc);
  TapeFileHeader back;
  pc_name_to_header(tape, back);
  std::uint16_t words[8];
  const int n = static_cast<int>(size < 16 ? size / 2 : 8);
  for (int i = 0; i < n; ++i) words[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  const std::string text = rad50_decode(words, n);
  if (rad50_encode(text).size() > static_cast<std::size_t>(n)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  names(data, size);
  fuzz::TapeSession session(data, size, kToolBlock);
  if (!session.ok()) return 0;
  TapeTool tool;
  tape_tool_init(tool, session.buffer(), session.drive);
  int count = 0;
  std::int64_t bytes = 0;
  hesko_catalogue(tool, nullptr, count, bytes);
  if (count < 0 || bytes < 0) std::abort();
  std::uint16_t total = 0;
  hesko_checksum(tool, nullptr, "*.*", count, total);
  fuzz::ScratchDir dir;
  hesko_copy_from_tape(tool, "*.*", 1, dir.path(), nullptr);
  tool_rewind(tool);
  hesko_find_append_point(tool);
  return 0;
}
