// solvard: lists, copies from and appends to Files-11 labelled tapes, and initialises them.
// Started with the five drive settings: type index, write, read and spacing retries, gap flag.
#include "platform/console/cp866.h"
#include "solvard/dialogs.h"
#include "tape/error_routine.h"
#include "tape/program_frame.h"
#include "tape/labels.h"

int main(int argc, char** argv) {
  SolvardProgram program;
  FrameHooks hooks;
  hooks.error_box = [](const char* text) { solvard_error(nullptr, text); };
  hooks.allocate = [&] {
    program.buffer = std::make_unique<pc::DmaBuffer>(kFiles11BufferSize);
    if (!*program.buffer) return false;
    program.list_lines.reserve(kPcListMax);
    program.files = pc_list_new("");
    return pc_list_init(*program.files) == PC_LIST_OK;
  };
  hooks.build = [&](TapeDrive& drive) {
    labeled_tape_init(program.tape, *program.buffer, drive);
    set_error_routine(solvard_error);
    return 0;
  };
  hooks.run_menu = [&](TapeDrive&) { frame_menu_loop(main_menu_new(program)); };
  hooks.release = [&] {
    set_error_routine(nullptr);
    if (program.files) pc_list_free(*program.files);
    program.files.reset();
    program.list_lines.release();
    program.buffer.reset();
  };
  return program_frame_run(kFrameSolvard, hooks, argc, argv);
}
