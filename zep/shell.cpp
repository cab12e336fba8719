#include "zep/shell.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/dos/heap.h"
#include "platform/dos/tape_name.h"
#include "toolkit/boxes.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/event.h"
#include "toolkit/help_file.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

// Bytes the platform keeps once it has handed the terminal to a child (the environment entry
// that names the hand-over file, its path); they are not the shell's and are left out of the
// exit report.
std::uint64_t g_handover_bytes = 0;

// Colours of the menus (and of the bars' texts).
constexpr int kMenuHi = kPalette.menu_hi, kMenu = kPalette.menu, kMenuHiHot = kPalette.menu_hi_hot,
              kMenuHot = kPalette.menu_hot;
constexpr int kBar = kPalette.menu_hot;

const char* topic_shell() { return " О программе zep "_cp; }

Callback launcher(const char* name) {
  return [name](ClientData*, Event&) { zep_run_program(name); };
}

void zep_quit_cb(ClientData* menu, Event&) {
  if (Window* w = as_view(menu)) window_end_modal(*w);
}

// The title bar and the key line.
void zep_draw_bars() {
  MouseHidden hidden;
  fill_rect(1, 1, conio::kCols, 1, ' ', kBar);
  put_hot_text_abs(1, 1, "                         ~Z~E~P - интегратор"_cpv, kBar, kMenu);
  fill_rect(1, conio::kRows, conio::kCols, conio::kRows, ' ', kBar);
  put_hot_text_abs(1, conio::kRows, "      ~F1 - справка  ~Esc - выход  "_cpv, kBar, kMenu);
  conio::window(1, 1, conio::kCols, conio::kRows);
}

}  // namespace

void error_box(const char* /*operation*/, const char* text) {
  kit_message(text);
}

const char* zep_launch_message(dos::ExecResult::Status status) {
  switch (status) {
    case dos::ExecResult::Status::not_found:
      return " Не найдена программа для данного формата"_cp;
    case dos::ExecResult::Status::no_memory:
      return " Нет памяти для  выполнения "_cp;
    case dos::ExecResult::Status::ok:
    case dos::ExecResult::Status::failed:
      break;
  }
  return nullptr;
}

void zep_run_program(const char* name) {
  const std::vector<std::string> argv = zep_program_argv(name, zep_settings());
  dos::ExecResult result;
  if (dos::find_program(name).empty()) {
    // Nothing to run: the screen stays as it is.
    result.status = dos::ExecResult::Status::not_found;
  } else {
    const auto in_use = [] { return static_cast<std::int64_t>(dos::heap_in_use()); };
    std::int64_t inside = 0;
    const std::int64_t before = in_use();
    conio::run_suspended([&] {
      const std::int64_t start = in_use();
      result = dos::exec_wait(argv);
      inside = in_use() - start;
      return 0;
    });
    const std::int64_t kept = in_use() - before - inside;
    if (kept > 0) g_handover_bytes += static_cast<std::uint64_t>(kept);
  }
  if (const char* text = zep_launch_message(result.status)) {
    error_box(" Ошибка выполнения "_cp, text);
  } else if (result.status == dos::ExecResult::Status::failed && result.error != 0) {
    // Any other reason it did not start (not an executable, no permission): said with the
    // system's words, never passed over as if the program had run.
    const std::string why = std::string(" ") + hot_literal(dos::linux_name_to_cp866(name)) + ": " +
                            hot_literal(dos::linux_name_to_cp866(std::strerror(result.error))) + " ";
    error_box(" Ошибка выполнения "_cp, why.c_str());
  }
}

namespace {

// The submenus, while the menus exist.
Menu* g_lador = nullptr;
Menu* g_vms = nullptr;

}  // namespace

void zep_menu_lador(ClientData*, Event&) {
  if (g_lador != nullptr) winstack_exec(window_stack(), g_lador);
}

void zep_menu_vms(ClientData*, Event&) {
  if (g_vms != nullptr) winstack_exec(window_stack(), g_vms);
}

ZepMenus::ZepMenus() {
  lador = new Menu(title_init(" Ладор "_cpv, kMenuHot, kMenu), 7, 6, kMenuHi, kMenu, kMenuHiHot,
                   kMenuHot, FRAME_SINGLE,
                   {{"   ~Copy             "_cp, launcher("menkot"), false},
                    {"   ~Klemb            "_cp, launcher("prubel"), false},
                    {"   ~Backup           "_cp, launcher("dravin"), false},
                    {"   ~Выход            "_cp, stop_cb, false}},
                   false, topic_shell());
  lador->kept = true;
  vms = new Menu(title_init(" VMS "_cpv, kMenuHot, kMenu), 7, 6, kMenuHi, kMenu, kMenuHiHot,
                 kMenuHot, FRAME_SINGLE,
                 {{"   ~Copy             "_cp, launcher("solvard"), false},
                  {"   ~Backup           "_cp, launcher("orsel"), false},
                  {"   ~Выход            "_cp, stop_cb, false}},
                 false, topic_shell());
  vms->kept = true;
  g_lador = lador;
  g_vms = vms;
  main = new Menu(nullptr, 4, 3, kMenuHi, kMenu, kMenuHiHot, kMenuHot, FRAME_SINGLE,
                  {{"   ~Параметры        "_cp, zep_params_dialog, true},
                   {"   ~Ладор            "_cp, zep_menu_lador, false},
                   {"   ~Vms              "_cp, zep_menu_vms, false},
                   {"   ~EC ЭВМ           "_cp, launcher("esvar"), false},
                   {"   ~Dos-11           "_cp, launcher("hesko"), false},
                   {"   ~Rt-11            "_cp, launcher("tivra"), true},
                   {"   ~Выход            "_cp, zep_quit_cb, false}},
                  false, topic_shell());
}

ZepMenus::~ZepMenus() {
  g_lador = g_vms = nullptr;
  delete lador;
  delete vms;
}

int zep_main() {
  // The console and the toolkit's keyboard, mouse and event source are made first, so that they
  // do not count as the program's memory.
  conio::backend();
  Keyboard keyboard;
  Mouse mouse;
  EventSource source{&keyboard, &mouse};
  box_set_event_source(&source);
  const std::uint64_t heap_at_start = dos::heap_in_use();

  auto help = std::make_unique<HelpFile>();
  if (helpfile_open(*help, HelpGeometry{8, 5, 72, 20},
                    HelpColours{112, 127, 48, 62, 47, 32, 46, 46, 126}, "zep") != HELP_OPEN_OK) {
    helpfile_close(*help);
    help.reset();
    conio::print_line("\tОшибка открытия файла справки\n"_cpv);
    box_set_event_source(nullptr);
    return 1;
  }

  // The full screen comes up here; what the terminal library keeps of it until the process
  // ends is left out of the free-memory comparison.
  const std::uint64_t before_screen = dos::heap_in_use();
  conio::setcursortype(conio::CursorShape::hidden);
  fill_rect(1, 1, conio::kCols, conio::kRows, 176, 31);
  conio::refresh();
  const std::uint64_t after_screen = dos::heap_in_use();
  const std::uint64_t console_bytes = after_screen > before_screen ? after_screen - before_screen : 0;

  int code = 0;
  {
    ZepMenus menus;
    zep_draw_bars();
    if (winstack_exec(window_stack(), menus.main) != 0) {
      conio::print_line("Ошибка\n"_cpv);
      code = 1;
    } else {
      tk_mouse_call(mouse, 0);
      tk_mouse_call(mouse, 1);
      zep_config_load(zep_settings(), error_box);
      Event ev;
      do event_wait(source, ev);
      while (!winstack_dispatch(window_stack(), ev));
    }
    winstack_close_all(window_stack());
  }

  conio::textattr(7);
  conio::window(1, 1, conio::kCols, conio::kRows);
  tk_mouse_call(mouse, 0);
  conio::clrscr();
  conio::setcursortype(conio::CursorShape::normal);
  helpfile_close(*help);
  help.reset();
  box_set_event_source(nullptr);

  const dos::HeapStatus heap = dos::heap_check();
  const std::uint64_t at_exit = dos::heap_in_use() - console_bytes - g_handover_bytes;
  std::string lines;
  if (heap == dos::HeapStatus::corrupt) lines += "\tHeap corrupt\n";
  if (at_exit != heap_at_start)
    lines += "\tFree memory: " + std::to_string(heap_at_start) + " " + std::to_string(at_exit) + "\n";
  if (!lines.empty()) conio::print_line(lines);
  return code;
}
