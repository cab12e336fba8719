// The Files-11 label reader on any tape: the input is the tape image, mounted in the emulated
// drive, and its catalogue is read as solvard reads it (labels, their fields, the blocks between).
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>

#include "fuzz_file.h"
#include "platform/machine/machine.h"
#include "solvard/files11_tape.h"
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
  pc::DmaBuffer buffer(kFiles11BufferSize);
  TapeDrive drive;
  if (mt_open(drive, 0, 1, 1, 1, 0) != 0) return 0;
  LabeledTape tape;
  labeled_tape_init(tape, buffer, drive);
  int count = 0;
  std::uint64_t total = 0;
  tape_catalog(tape, nullptr, count, total);
  if (count < 0) std::abort();
  mt_close(drive);
  return 0;
}
