// menkot: the directory, checksums and copies of Ладор copy tapes, and their initialisation.
// Started with the five drive settings: type index, write, read and spacing retries, gap flag.
#include "menkot/dialogs.h"
#include "tape/error_routine.h"
#include "tape/program_frame.h"

int main(int argc, char** argv) {
  MenkotProgram program;
  FrameHooks hooks;
  hooks.error_box = [](const char* text) { error_box(nullptr, text); };
  hooks.allocate = [&] {
    program.dir_buffer = std::make_unique<pc::DmaBuffer>(kTapeDirBytes);
    program.transfer_buffer = std::make_unique<pc::DmaBuffer>(kCopyBufferSize);
    return static_cast<bool>(*program.dir_buffer) && static_cast<bool>(*program.transfer_buffer);
  };
  hooks.build = [&](TapeDrive& drive) {
    tape_dir_create(program.dir, drive, *program.dir_buffer);
    copy_transfer_create(program.transfer, drive, *program.transfer_buffer, kCopyRecordsPerStep);
    program.files = pc_list_new("");
    return pc_list_init(*program.files) == PC_LIST_OK ? 0 : -1;
  };
  hooks.run_menu = [&](TapeDrive&) { frame_menu_loop(main_menu_new(program)); };
  // The windows are closed by the menu loop before this runs, so nothing that a window's
  // destructor uses is gone yet when it runs.
  hooks.release = [&] {
    if (program.files) pc_list_free(*program.files);
    program.files.reset();
    program.transfer_buffer.reset();
    program.dir_buffer.reset();
  };
  return program_frame_run(kFrameMenkot, hooks, argc, argv);
}
