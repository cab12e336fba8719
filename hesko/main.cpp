// hesko: lists, checksums and copies the files of DOS-11 tapes, and writes PC files to them
// behind the recorded files or from the start of the tape.
// Started with the five drive settings: type index, write, read and spacing retries, gap flag.
#include "hesko/dos11_tape.h"
#include "platform/console/cp866.h"
#include "tivra/core/tool_program.h"

int main(int argc, char** argv) {
  const ToolDescriptor hesko{
      " HESKO "_cp,
      "Copy HESKO: операции с МЛ"_cp,
      "Копирование с  МЛ"_cp,
      {hesko_catalogue, hesko_checksum, hesko_copy_from_tape, hesko_copy_to_tape, nullptr},
      {{" ~Копирование на МЛ с инициализацией "_cp, 0}, {" ~Копировать на МЛ "_cp, 1}},
      "~Коды пользователя и группы - 100"_cp,
      nullptr,
      &kFrameHesko,
      false,
  };
  return tool_program_run(hesko, argc, argv);
}
