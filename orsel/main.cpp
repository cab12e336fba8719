// orsel: reads VMS BACKUP save sets on labelled tapes, appends new ones and initialises tapes.
// Started with the five drive settings: type index, write, read and spacing retries, gap flag.
#include "orsel/dialogs.h"
#include "platform/console/cp866.h"
#include "tape/error_routine.h"
#include "tape/program_frame.h"

int main(int argc, char** argv) {
  OrselProgram program;
  FrameHooks hooks;
  hooks.error_box = [](const char* text) { orsel_error(nullptr, text); };
  hooks.allocate = [&] {
    program.block_buffer = std::make_unique<pc::DmaBuffer>(kSaveSetBufferSize);
    program.xor_buffer = std::make_unique<pc::DmaBuffer>(vmsbackup::kWriteBlockSize);
    return *program.block_buffer && *program.xor_buffer;
  };
  hooks.build = [&](TapeDrive& drive) {
    save_set_init(program.save_set, *program.block_buffer, *program.xor_buffer, drive);
    set_error_routine(orsel_error);
    return 0;
  };
  hooks.run_menu = [&](TapeDrive&) { frame_menu_loop(main_menu_new(program)); };
  hooks.release = [&] {
    set_error_routine(nullptr);
    program.xor_buffer.reset();
    program.block_buffer.reset();
  };
  return program_frame_run(kFrameOrsel, hooks, argc, argv);
}
