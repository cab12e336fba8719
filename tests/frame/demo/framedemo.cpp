// A small format program over the start-up frame: its profile is the one of the program whose
// name it is started under (orsel, solvard, tivra, hesko, menkot, dravin, prubel; solvard for
// any other name). Its main menu rewinds the tape, lists the PC directory and ends.
//
// For the tests: ZEP_DEMO_NO_MEMORY=1 makes the allocation fail, ZEP_DEMO_LEAK=1 keeps 8 KiB
// past the exit routine, ZEP_DEMO_BUILD_FAILS=1 makes the tool objects fail.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "lador/pc_file_list.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/machine/machine.h"
#include "tape/program_frame.h"
#include "toolkit/boxes.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"

namespace {

bool env_on(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

const FrameProfile& profile_for(std::string_view argv0) {
  const std::size_t slash = argv0.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  struct Entry {
    const char* name;
    const FrameProfile* profile;
  };
  const Entry table[] = {
      {"orsel", &kFrameOrsel},   {"solvard", &kFrameSolvard}, {"tivra", &kFrameTivra},
      {"hesko", &kFrameHesko},   {"menkot", &kFrameMenkot},   {"dravin", &kFrameDravin},
      {"prubel", &kFramePrubel},
  };
  for (const Entry& e : table)
    if (name == e.name) return *e.profile;
  return kFrameSolvard;
}

// The error routine: the text alone in a message box.
void error_box(const char* text) {
  msgbox_show(msgbox_new(title_init(text, 0x4F, 0x4F), FRAME_DOUBLE, 0x4F, 0x4F, 0x2F, 0x20, 0x2E,
                         0x2E, nullptr));
}

struct Program {
  std::unique_ptr<pc::DmaBuffer> buffer;
  std::unique_ptr<PcFileList> files;
  TapeDrive* drive = nullptr;
};

Program* g_program = nullptr;

void show_result(const char* what) {
  fill_rect(1, 24, 80, 24, ' ', 0x07);
  put_hot_text_abs(2, 24, what, 0x07, 0x07);
}

void rewind_cb(ClientData*, Event&) {
  const int r = mt_command(*g_program->drive, MT_CMD_REWIND, 0);
  show_result(r < 0 ? mt_error_text(*g_program->drive, r) : "Перемотка выполнена"_cp);
}

void files_cb(ClientData*, Event&) {
  PcFileList& list = *g_program->files;
  pc_list_scan(list);
  std::string line = "Файлов: "_cp + std::to_string(pc_list_count(list));
  for (int i = 0; i < pc_list_count(list) && line.size() < 70; ++i)
    line += std::string(" ") + pc_list_shown(list)[i];
  show_result(line.c_str());
}

void run_menu(TapeDrive& drive) {
  g_program->drive = &drive;
  std::vector<MenuItem> items;
  items.push_back({" ~Перемотать МЛ "_cp, rewind_cb, false});
  items.push_back({" ~Файлы ПК "_cp, files_cb, true});
  items.push_back({" ~Выход "_cp, stop_cb, false});
  Menu* menu = menu_init(title_init(" Проба "_cp, 0x1E, 0x1F), 30, 8, 0x2F, 0x1F, 0x2E, 0x1E,
                         FRAME_DOUBLE, std::move(items), false, nullptr);
  frame_menu_loop(menu);
}

}  // namespace

// Outside the namespace, so that the compiler cannot drop the allocation.
char* g_kept = nullptr;

int main(int argc, char** argv) {
  Program program;
  g_program = &program;
  FrameHooks hooks;
  hooks.error_box = error_box;
  hooks.allocate = [&] {
    if (env_on("ZEP_DEMO_NO_MEMORY")) return false;
    program.buffer = std::make_unique<pc::DmaBuffer>(8192);
    return static_cast<bool>(*program.buffer);
  };
  hooks.build = [&](TapeDrive&) {
    if (env_on("ZEP_DEMO_BUILD_FAILS")) return -1;
    program.files = pc_list_new("*");
    return pc_list_init(*program.files) == PC_LIST_OK ? 0 : -1;
  };
  hooks.run_menu = run_menu;
  hooks.release = [&] {
    if (program.files) pc_list_free(*program.files);
    program.files.reset();
    program.buffer.reset();
    if (env_on("ZEP_DEMO_LEAK")) {
      g_kept = new char[8192];
      std::memset(g_kept, 1, 8192);
    }
  };
  return program_frame_run(profile_for(argc > 0 ? argv[0] : ""), hooks, argc, argv);
}
