// The save-set reader on any tape: the input is the tape image, mounted in the emulated drive,
// its labels as they stand; every record that starts like a save-set block has its size field
// and check values made right first (as a writer would have sealed it), so the records,
// summaries, file records, attribute lists, names and times inside are reached too. The
// summary, the file list and the copy to a scratch directory read it as orsel does. The names
// of the input's first bytes are checked as well: no PC name made of them leaves the directory
// it is made for.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_tape.h"
#include "orsel/backup/block.h"
#include "orsel/backup/records.h"
#include "orsel/backup/vms_names.h"
#include "orsel/save_set.h"

namespace {

using namespace vmsbackup;

// Seals the block records of a tape image in place, up to its first damaged stretch.
void seal_blocks(std::vector<std::uint8_t>& tap) {
  std::size_t pos = 0;
  while (pos + 4 <= tap.size()) {
    const std::uint32_t n = get32(&tap[pos]);
    if (n == 0) {
      pos += 4;
      continue;
    }
    if (n > kMaxBlockSize) return;
    const std::size_t padded = n + (n & 1);
    if (pos + 8 + padded > tap.size()) return;
    std::uint8_t* block = &tap[pos + 4];
    const bool framed = get32(&tap[pos + 4 + padded]) == n;
    if (!framed && !(n & 1 && pos + 8 + n <= tap.size() && get32(&tap[pos + 4 + n]) == n)) return;
    if (n >= kBlockHeaderSize && get16(block) == kBlockHeaderSize) {
      put32(block + 40, n);
      bb_seal_block(block, n, (get32(block + 44) & kBlockFlagNoCrc) != 0);
    }
    pos += 8 + (framed ? padded : n);
  }
}

bool safe_level(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
         s.find('\0') == std::string::npos;
}

void names(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 300));
  const VmsName name = parse_vms_name(text);
  (void)vms_file_part(text);
  (void)vms_name_to_dos(name);
  if (!safe_level(vms_name_to_linux(name))) std::abort();
  if (const auto levels = vms_dirs_to_linux(name.dirs))
    for (const std::string& l : *levels)
      if (!safe_level(l)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  names(data, size);
  std::vector<std::uint8_t> tap(data, data + size);
  seal_blocks(tap);
  fuzz::TapeSession session(tap.data(), tap.size(), kSaveSetBufferSize);
  if (!session.ok()) return 0;
  pc::DmaBuffer xor_buffer(kWriteBlockSize);
  VmsSaveSet s;
  save_set_init(s, session.buffer(), xor_buffer, session.drive);
  s.now = [] { return std::uint64_t{0x007C95674BEB4000}; };

  ss_summary_scan(s, "*", [] {}, [](const SummaryInfo& i) {
    if (i.set_name.size() > 65535) std::abort();
  });
  mt_command(session.drive, MT_CMD_REWIND, 0);
  int count = 0;
  std::uint64_t total = 0;
  ss_list_files(s, "*", "*.*;*", [](const std::string& line) {
    if (line.empty()) std::abort();
  }, count, total);
  if (count < 0) std::abort();
  mt_command(session.drive, MT_CMD_REWIND, 0);
  fuzz::ScratchDir out;
  CopyFromOptions options;
  options.make_dirs = (size & 1) != 0;
  options.eight_bit = (size & 2) != 0;
  ss_copy_from_tape(s, "*", "*.*;*", options, out.path());
  return 0;
}
