#include "tape/error_routine.h"

#include <utility>

#include "toolkit/dialog_kit.h"

namespace {

ErrorRoutine& routine() {
  static ErrorRoutine r;
  return r;
}

void standard_box(const char* text) { kit_message(text, kPalette.box_hot); }

}  // namespace

void set_error_routine(ErrorRoutine r) { routine() = std::move(r); }

void error_box(const char* operation, const char* text) {
  if (routine()) {
    routine()(operation, text);
  } else {
    standard_box(text);
  }
}
