// The RT-11 and DOS-11 readers on any tape: the input is the tape image, mounted in the emulated
// drive; tivra's catalogue and checksums and hesko's catalogue and checksums read it as the
// programs do (labels and headers, their fields, names and dates, the records between).
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>

#include "fuzz_file.h"
#include "hesko/dos11_tape.h"
#include "platform/machine/machine.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"
#include "tivra/rt11_tape.h"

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
  pc::DmaBuffer buffer(kToolBlock);
  TapeDrive drive;
  if (mt_open(drive, 0, 1, 1, 1, 0) != 0) return 0;
  TapeTool tool;
  tape_tool_init(tool, buffer, drive);
  int count = 0;
  std::int64_t bytes = 0;
  std::uint16_t total = 0;
  tivra_catalogue(tool, nullptr, count, bytes);
  if (count < 0 || bytes < 0) std::abort();
  tivra_checksum(tool, nullptr, "*.*", count, total);
  hesko_catalogue(tool, nullptr, count, bytes);
  if (count < 0 || bytes < 0) std::abort();
  hesko_checksum(tool, nullptr, "*", count, total);
  mt_close(drive);
  return 0;
}
