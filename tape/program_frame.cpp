// The start-up and exit routine of the format programs.
#include "tape/program_frame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/dos/heap.h"
#include "platform/dos/tape_name.h"
#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_model.h"
#include "platform/machine/tap_image.h"
#include "toolkit/boxes.h"
#include "toolkit/help_file.h"
#include "toolkit/window_stack.h"

namespace {

void hide_cursor() { conio::setcursortype(conio::CursorShape::hidden); }

}  // namespace

void frame_menu_loop(Window* main_menu) { winstack_run(window_stack(), main_menu, box_event_source()); }

int program_frame_run(const FrameProfile& profile, const FrameHooks& hooks, int argc,
                      char** argv) {
  // The free-memory figures compare what the program holds. The platform's own state (console,
  // screen buffer, key source, the full screen) and what the run-time library keeps after its
  // first file is opened are made before the figure is noted; the help file counts as open in
  // both figures.
  conio::backend();
  // ended by a signal: the records the tape image collected still go to its file
  conio::set_fatal_signal_hook(&pc::TapImage::flush_on_signal);
  conio::read_cell(1, 1);
  bios::shift_flags();

  if (profile.hide_cursor_first) hide_cursor();
  HelpFile help;
  if (helpfile_open(help, HelpGeometry{}, HelpColours{}, "zep") != HELP_OPEN_OK) {
    helpfile_close(help);
    conio::print_line("\tОшибка открытия файла справки\n"_cpv);
    return kFrameFailureExitCode;
  }
  if (!profile.hide_cursor_first) hide_cursor();

  // The full screen comes up here rather than in the first box, before the figure is noted:
  // what the terminal library keeps of it until the process ends is not the program's.
  conio::refresh();
  const std::uint64_t heap_at_start = dos::heap_in_use();

  const auto box = [&](const char* text) {
    if (hooks.error_box) hooks.error_box(text);
  };

  TapeDrive drive{};
  std::optional<pc::MachineScope> machine;
  bool help_open = true;
  const auto close_help = [&] {
    if (help_open) helpfile_close(help);
    help_open = false;
  };
  const auto exit_routine = [&](int code) {
    // A box of a failed start leaves the window stack's storage behind; it goes with the stack.
    winstack_close_all(window_stack());
    if (profile.close_help_first) close_help();
    if (hooks.release) hooks.release();
    // The note is kept on the stack, so that the figure at exit counts only what the program
    // still holds.
    std::array<char, 8192> machine_note;
    std::size_t note_size = 0;
    if (machine) {
      mt_close(drive);  // does nothing when the driver was not opened
      // What the emulated machine could not set up (an unreadable tape image, a bad fault
      // rule) goes to the console with the other exit lines.
      if (const pc::Machine* m = pc::current_machine(); m != nullptr && !m->setup_error().empty()) {
        const std::string text = "\t" + dos::linux_name_to_cp866(m->setup_error()) + "\n";
        note_size = std::min(text.size(), machine_note.size());
        std::memcpy(machine_note.data(), text.data(), note_size);
        machine_note[note_size - 1] = '\n';
      }
      machine.reset();
    }
    // Noted with the help file still open, as at start.
    const std::uint64_t heap_at_exit = dos::heap_in_use();
    close_help();
    const std::string lines = frame_heap_lines(profile.check_heap, profile.report_free_memory,
                                               heap_at_start, heap_at_exit);
    if (note_size > 0) conio::print_line(std::string_view(machine_note.data(), note_size));
    if (!lines.empty()) conio::print_line(lines);  // shown once the full screen is left
    return code;
  };

  DriveArgs args;
  switch (frame_parse_args(argc, argv, args)) {
    case ArgsCheck::too_few:
      box(" Недопустимое число параметров "_cp);
      if (!profile.count_check_via_exit) {
        helpfile_close(help);
        return kFrameFailureExitCode;
      }
      return exit_routine(kFrameFailureExitCode);
    case ArgsCheck::out_of_range:
      box(" Недопустимые параметры "_cp);
      return exit_routine(kFrameFailureExitCode);
    case ArgsCheck::ok:
      break;
  }

  machine.emplace(pc::MachineConfig::from_environment());

  const auto allocate = [&] {
    if (hooks.allocate && !hooks.allocate()) {
      box(profile.memory_message);
      return false;
    }
    return true;
  };
  const auto open_driver = [&] {
    const int result = mt_open(drive, args.type_index, args.write_retries, args.read_retries,
                               args.op_retries, args.rewrite_with_gap);
    if (result < 0) {
      box(mt_error_text(drive, result));
      return false;
    }
    return true;
  };
  const bool started =
      profile.allocate_first ? allocate() && open_driver() : open_driver() && allocate();
  if (!started) return exit_routine(kFrameFailureExitCode);

  if (hooks.build && hooks.build(drive) < 0) return exit_routine(kFrameFailureExitCode);

  if (hooks.run_menu) hooks.run_menu(drive);
  return exit_routine(profile.normal_exit_code);
}
