// dravin: backup files on Ладор tapes: the tape directory, the restore and checksums of a
// backup file's files, the backup of PC files, and the initialisation of a tape.
// Started with the five drive settings: type index, write, read and spacing retries, gap flag.
#include "dravin/dialogs.h"
#include "tape/error_routine.h"
#include "tape/program_frame.h"

int main(int argc, char** argv) {
  DravinProgram program;
  FrameHooks hooks;
  hooks.error_box = [](const char* text) { error_box(nullptr, text); };
  hooks.allocate = [&] {
    program.dir_buffer = std::make_unique<pc::DmaBuffer>(kTapeDirBytes);
    program.record_buffer = std::make_unique<pc::DmaBuffer>(kBackupRecordSize);
    return static_cast<bool>(*program.dir_buffer) && static_cast<bool>(*program.record_buffer);
  };
  hooks.build = [&](TapeDrive& drive) {
    tape_dir_create(program.dir, drive, *program.dir_buffer);
    backup_catalog_create(program.catalog, drive, *program.record_buffer, kDravinEntries);
    backup_transfer_create(program.transfer, drive, *program.record_buffer);
    program.files = pc_list_new("");
    return pc_list_init(*program.files) == PC_LIST_OK ? 0 : -1;
  };
  hooks.run_menu = [&](TapeDrive&) { frame_menu_loop(dravin_menu_new(program)); };
  // The menu loop closes the windows before this runs.
  hooks.release = [&] {
    if (program.files) pc_list_free(*program.files);
    program.files.reset();
    program.record_buffer.reset();
    program.dir_buffer.reset();
  };
  return program_frame_run(kFrameDravin, hooks, argc, argv);
}
