#include "tape/error_routine.h"

#include <string_view>
#include <utility>

#include "platform/console/cp866.h"
#include "toolkit/boxes.h"

namespace {

ErrorRoutine& routine() {
  static ErrorRoutine r;
  return r;
}

void standard_box(const char* text) {
  msgbox_show(msgbox_new(title_init(text ? std::string_view(text) : std::string_view(), 0x4E, 0x4F),
                         FRAME_DOUBLE, 0x4F, 0x4F, 0x2F, 0x20, 0x2E, 0x2E, "Окно сообщения"_cp));
}

}  // namespace

void set_error_routine(ErrorRoutine r) { routine() = std::move(r); }

void error_box(const char* operation, const char* text) {
  if (routine()) {
    routine()(operation, text);
  } else {
    standard_box(text);
  }
}
