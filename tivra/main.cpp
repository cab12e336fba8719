// tivra: lists, checksums and copies the files of RT-11 tapes both ways, and initialises them.
// Started with the five drive settings: type index, write, read and spacing retries, gap flag.
#include "platform/console/cp866.h"
#include "tivra/core/tool_program.h"
#include "tivra/rt11_tape.h"

namespace {

int copy_to_tape(TapeTool& tool, const std::string& dir, const char* const* names, const std::uint64_t* sizes,
                 int count, const std::uint16_t* marks, int confirm, int, ProgressBar* progress) {
  return tivra_copy_to_tape(tool, dir, names, sizes, count, marks, confirm, progress);
}

}  // namespace

int main(int argc, char** argv) {
  const ToolDescriptor tivra{
      "  TIVRA "_cp,
      "Copy TIVRA: операции с МЛ"_cp,
      "Копирование с МЛ"_cp,
      {tivra_catalogue, tivra_checksum, tivra_copy_from_tape, copy_to_tape, tivra_initialise_tape},
      {{" ~Копировать на МЛ "_cp, 1}},
      nullptr,
      "Окно сообщения"_cp,
      &kFrameTivra,
      true,
  };
  return tool_program_run(tivra, argc, argv);
}
