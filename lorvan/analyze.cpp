// A: lists the records of the tape, as R reads them, without a file.
#include "lorvan/lorvan.h"
#include "platform/console/cp866.h"

namespace lorvan {

int analyze_tape(Session& s) {
  const ResultActions actions{
      .take_record = [&](unsigned length) -> Exit {
        out(format("\nЗона %lu, длина %u"_cp, s.record_number, length));
        return std::nullopt;
      },
  };
  return read_tape(s, actions, [&]() -> Exit {
    out(format("\nЗона %lu, конец файла"_cp, s.record_number));
    return std::nullopt;
  });
}

}  // namespace lorvan
