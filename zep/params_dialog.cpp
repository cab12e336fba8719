// The drive-settings dialog. Its controls edit the settings in place, so a value changed here is
// used by the next program start whether or not it was saved.
#include "platform/console/cp866.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/window_stack.h"
#include "zep/shell.h"

namespace {

// The settings dialog's own colours: labels white, the choices on cyan, the retry lines white on
// blue whether focused or not.
constexpr Palette kZep = [] {
  Palette p;
  p.label = 0x7F;
  p.choice = 0x30;
  p.choice_hi_hot = 0x3E;
  p.choice_hot = 0x3E;
  p.line = 0x1F;
  return p;
}();

const char* const kDriveTypes[] = {" ~5300 "_cp, " ~5003 "_cp, " ~5306 "_cp, " ~5309 "_cp};
const char* const kGapBox[] = {" ~Запись с РМП "_cp};

Label* label(const char* text, int col, int row) { return kit_label(text, col, row, kZep); }

InputLine* retries_line(char* text, int size, int row) {
  return kit_input(text, size, 42, row, 5, nullptr, "99", kZep);
}

Button* button(const char* text, int col, Callback cb) { return kit_button(text, col, 10, std::move(cb), kZep); }

}  // namespace

Window* zep_params_dialog_new() {
  ZepSettings& s = zep_settings();
  Window* w = kit_dialog(nullptr, " Установка параметров "_cpv, 15, 7, 65, 17, "Установка параметров"_cp, kZep);
  window_add(*w, label(" ~Тип НМЛ "_cp, 4, 2), label(" ~Попыток записи "_cp, 22, 2),
             label(" ~Попыток чтения "_cp, 22, 4), label(" ~Попыток операции "_cp, 22, 6),
             kit_radio(4, 3, kDriveTypes, 4, &s.drive_type, kZep),
             retries_line(s.write_retries_text, sizeof s.write_retries_text, 2),
             retries_line(s.read_retries_text, sizeof s.read_retries_text, 4),
             retries_line(s.op_retries_text, sizeof s.op_retries_text, 6),
             kit_check(18, 8, kGapBox, 1, &s.gap_box, kZep),
             button(" ~Сохранить "_cp, 4, zep_save_cb),
             button(" ~По умолчанию "_cp, 20, zep_defaults_cb),
             button(" ~Выход   "_cp, 39, stop_owner_cb));
  return w;
}

void zep_save_cb(ClientData*, Event&) { zep_config_save(zep_settings(), error_box); }

void zep_defaults_cb(ClientData* button, Event& ev) {
  zep_config_defaults(zep_settings());
  stop_owner_cb(button, ev);
}

void zep_params_dialog(ClientData*, Event&) {
  winstack_exec(window_stack(), zep_params_dialog_new());
}
