// The RT-11 label reader on any tape: the input is the tape image; it is listed, checksummed,
// copied to a scratch directory and searched for the place of the next file, as tivra does.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz_tape.h"
#include "tivra/rt11_tape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TapeSession session(data, size, kToolBlock);
  if (!session.ok()) return 0;
  TapeTool tool;
  tape_tool_init(tool, session.buffer(), session.drive);
  int count = 0;
  std::int64_t bytes = 0;
  tivra_catalogue(tool, nullptr, count, bytes);
  if (count < 0 || bytes < 0) std::abort();
  std::uint16_t total = 0;
  tivra_checksum(tool, nullptr, "*.*", count, total);
  fuzz::ScratchDir dir;
  tivra_copy_from_tape(tool, "*.*", 1, dir.path(), nullptr);
  tool_rewind(tool);
  int sequence = 0;
  std::set<std::string> names;
  tivra_find_append_point(tool, sequence, &names);
  return 0;
}
