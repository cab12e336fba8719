// The save-set reader on any tape: the input is the tape image, mounted in the emulated drive;
// the summary and the file list are read as orsel reads them (labels, blocks with their check
// values, records, attribute lists, names and times).
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>

#include "fuzz_file.h"
#include "orsel/save_set.h"
#include "platform/machine/machine.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ZEP_SCREEN", "headless", 1);
  set_error_routine([](const char*, const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScratchFile file("tap");
  if (!file.write(data, size)) return 0;
  pc::MachineConfig config;
  config.tape_path = file.path();
  pc::MachineScope machine(config);
  pc::DmaBuffer block(kSaveSetBufferSize), xor_block(vmsbackup::kWriteBlockSize);
  TapeDrive drive;
  if (mt_open(drive, 0, 1, 1, 1, 0) != 0) return 0;
  VmsSaveSet s;
  save_set_init(s, block, xor_block, drive);
  ss_summary_scan(s, "*", [] {}, [](const vmsbackup::SummaryInfo& i) {
    if (i.set_name.size() > 65535) std::abort();
  });
  int count = 0;
  std::uint64_t total = 0;
  ss_list_files(s, "*", "*.*;*", [](const std::string& line) {
    if (line.empty()) std::abort();
  }, count, total);
  if (count < 0) std::abort();
  mt_close(drive);
  return 0;
}
