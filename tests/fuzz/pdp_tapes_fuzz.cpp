// The RT-11 and DOS-11 readers on any tape: the input is the tape image, mounted in the emulated
// drive; tivra's catalogue, checksums, copy to a scratch directory and search for the place of
// the next file read it as RT-11 labels, then hesko's as DOS-11 headers (labels and headers,
// their fields, names and dates, the records between). The input's first bytes also go through
// the RADIX-50 names both ways as header words.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz_tape.h"
#include "hesko/dos11_tape.h"
#include "tivra/rt11_tape.h"

namespace {

void names(const std::uint8_t* data, std::size_t size) {
  TapeFileHeader h;
  for (std::size_t i = 0; i < h.bytes.size() && i < size; ++i) h.bytes[i] = data[i];
  const std::string pc = header_name_to_pc(h);
  (void)header_is_deleted(h);
  (void)hesko_header_date(h);
  TapeFileHeader back;
  pc_name_to_header(hesko_tape_name(pc), back);
  std::uint16_t words[8];
  const int n = static_cast<int>(size < 16 ? size / 2 : 8);
  for (int i = 0; i < n; ++i) words[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  // three characters a word: the text of n words never needs more than n words again
  if (rad50_encode(rad50_decode(words, n)).size() > static_cast<std::size_t>(n)) std::abort();
}

void rt11(TapeTool& tool, const std::string& dir) {
  int count = 0;
  std::int64_t bytes = 0;
  tivra_catalogue(tool, nullptr, count, bytes);
  if (count < 0 || bytes < 0) std::abort();
  std::uint16_t total = 0;
  tivra_checksum(tool, nullptr, "*.*", count, total);
  tivra_copy_from_tape(tool, "*.*", 1, dir, nullptr);
  tool_rewind(tool);
  int sequence = 0;
  std::set<std::string> names;
  tivra_find_append_point(tool, sequence, &names);
  tool_rewind(tool);
}

void dos11(TapeTool& tool, const std::string& dir) {
  int count = 0;
  std::int64_t bytes = 0;
  hesko_catalogue(tool, nullptr, count, bytes);
  if (count < 0 || bytes < 0) std::abort();
  std::uint16_t total = 0;
  hesko_checksum(tool, nullptr, "*", count, total);
  hesko_copy_from_tape(tool, "*.*", 1, dir, nullptr);
  tool_rewind(tool);
  hesko_find_append_point(tool);
  tool_rewind(tool);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  names(data, size);
  fuzz::TapeSession session(data, size, kToolBlock);
  if (!session.ok()) return 0;
  TapeTool tool;
  tape_tool_init(tool, session.buffer(), session.drive);
  fuzz::ScratchDir dir;
  rt11(tool, dir.path());
  dos11(tool, dir.path());
  return 0;
}
