#include "tape/error_routine.h"

#include <string>
#include <utility>

#include "platform/dos/tape_name.h"
#include "platform/machine/machine.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/screen.h"

namespace {

ErrorRoutine& routine() {
  static ErrorRoutine r;
  return r;
}

void standard_box(const char* text) { kit_message(text, kPalette.box_hot); }

}  // namespace

void set_error_routine(ErrorRoutine r) { routine() = std::move(r); }

void error_box(const char* operation, const char* text) {
  // The controller can only say "bad tape" when the host failed to read or write the image
  // (a full disk, an I/O error): the host's own words go with the box, so the user sees why.
  std::string with_host;
  if (const std::string host = pc::take_tape_host_error(); !host.empty()) {
    std::string_view t = text ? text : "";
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    with_host.assign(t);
    with_host += ": ";
    with_host += hot_literal(dos::linux_name_to_cp866(host));
    with_host += ' ';
    text = with_host.c_str();
  }
  if (routine()) {
    routine()(operation, text);
  } else {
    standard_box(text);
  }
}
