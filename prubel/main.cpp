// prubel: reads KLEMB volume tapes: the choice of a volume, then copies and checksums of its
// files in the order of their start blocks. It never writes to tape.
// Started with the five drive settings: type index, write, read and spacing retries, gap flag.
#include "prubel/dialogs.h"
#include "tape/error_routine.h"
#include "tape/program_frame.h"

int main(int argc, char** argv) {
  PrubelProgram program;
  FrameHooks hooks;
  hooks.error_box = [](const char* text) { error_box(nullptr, text); };
  hooks.allocate = [&] {
    program.dir_buffer = std::make_unique<pc::DmaBuffer>(kTapeDirBytes);
    program.record_buffer = std::make_unique<pc::DmaBuffer>(kBackupRecordSize);
    return static_cast<bool>(*program.dir_buffer) && static_cast<bool>(*program.record_buffer) &&
           start_list_alloc(program.order, kKlembMaxEntries) > 0;
  };
  hooks.build = [&](TapeDrive& drive) {
    tape_dir_create(program.dir, drive, *program.dir_buffer);
    backup_catalog_create(program.catalog, drive, *program.record_buffer, kKlembMaxEntries);
    backup_transfer_create(program.transfer, drive, *program.record_buffer);
    program.files = pc_list_new("", PcListOrder::by_name);
    return pc_list_init(*program.files) == PC_LIST_OK ? 0 : -1;
  };
  hooks.run_menu = [&](TapeDrive&) { frame_menu_loop(volume_window_new(program)); };
  // The window loop closes the windows before this runs.
  hooks.release = [&] {
    if (program.files) pc_list_free(*program.files);
    program.files.reset();
    program.order.nodes.reset();
    program.record_buffer.reset();
    program.dir_buffer.reset();
  };
  return program_frame_run(kFramePrubel, hooks, argc, argv);
}
