// The Ладор copy tape on any tape: the input is the tape image; its directory (EBCDIC and
// CP866 names, hidden entries, the end marker) is read and searched, and every listed file is
// copied to a scratch directory and checksummed through its file header, as menkot does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_tape.h"
#include "lador/copy_transfer.h"
#include "lador/tape_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TapeSession session(data, size, kCopyBufferSize);
  if (!session.ok()) return 0;
  pc::DmaBuffer dir_buffer(kTapeDirBytes);
  TapeDirectory dir;
  tape_dir_create(dir, session.drive, dir_buffer);
  if (tape_dir_read(dir) < 0) return 0;
  if (dir.count < 0 || dir.count > kTapeDirMax) std::abort();
  for (int i = 0; i < dir.count; ++i)
    if (std::strlen(dir.lines[i]) >= kTapeDirLineSize) std::abort();

  CopyTransfer transfer;
  copy_transfer_create(transfer, session.drive, session.buffer());
  const std::vector<std::uint16_t> marks(kTapeDirMax, 0);
  fuzz::ScratchDir out;
  copy_files_from_tape(transfer, dir.entries, dir.count, marks.data(), out.path());
  char texts[kTapeDirMax][6] = {};
  std::uint16_t total = 0;
  checksum_tape_files(transfer, marks.data(), dir.entries, dir.count, texts, total, {});

  // The first listed entry is found again by its names; the count takes in the hidden ones.
  if (dir.count > 0) {
    FileEntry e = dir.entries[0];
    tape_dir_find(dir, e.id, e.name1, e.name2);
  }
  const int listed = dir.count;
  if (tape_dir_count(dir) < listed) std::abort();
  return 0;
}
