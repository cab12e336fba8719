// The drive-settings dialog. Its controls edit the settings in place, so a value changed here is
// used by the next program start whether or not it was saved.
#include "platform/console/cp866.h"
#include "toolkit/choice.h"
#include "toolkit/input_line.h"
#include "toolkit/menu.h"
#include "toolkit/window_stack.h"
#include "zep/shell.h"

namespace {

constexpr int kDialog = 112, kFrame = 0x7F, kTitle = 126;
constexpr int kLabelHot = 0x7E, kLabel = 0x7F;
constexpr int kChoiceHi = 0x3F, kChoice = 0x30, kChoiceHot = 0x3E;
constexpr int kLine = 0x1F;
constexpr int kButtonFocused = 0x2F, kButton = 0x20, kButtonHot = 0x2E;

const char* const kDriveTypes[] = {" ~5300 "_cp, " ~5003 "_cp, " ~5306 "_cp, " ~5309 "_cp};
const char* const kGapBox[] = {" ~Запись с РМП "_cp};

Label* label(const char* text, int col, int row) {
  return new Label(text, col, row, kLabelHot, kLabel);
}

InputLine* retries_line(char* text, int size, int row) {
  return new InputLine(text, size, 42, row, 5, kLine, kLine, nullptr, "99", nullptr);
}

Button* button(const char* text, int col, Callback cb) {
  return new Button(text, col, 10, kButtonFocused, kButton, kButtonHot, kButtonHot,
                    std::move(cb), nullptr);
}

}  // namespace

Window* zep_params_dialog_new() {
  ZepSettings& s = zep_settings();
  auto* w = new Window(nullptr, title_init(" Установка параметров "_cpv, kTitle, kTitle), 15, 7,
                       65, 17, kDialog, ' ', FRAME_DOUBLE, kFrame, false,
                       "Установка параметров"_cp);
  window_add(*w, label(" ~Тип НМЛ "_cp, 4, 2), label(" ~Попыток записи "_cp, 22, 2),
             label(" ~Попыток чтения "_cp, 22, 4), label(" ~Попыток операции "_cp, 22, 6),
             new RadioGroup(4, 3, kChoiceHi, kChoice, kChoiceHot, kChoiceHot, kDriveTypes, 4,
                            &s.drive_type),
             retries_line(s.write_retries_text, sizeof s.write_retries_text, 2),
             retries_line(s.read_retries_text, sizeof s.read_retries_text, 4),
             retries_line(s.op_retries_text, sizeof s.op_retries_text, 6),
             new CheckGroup(18, 8, kChoiceHi, kChoice, kChoiceHot, kChoiceHot, kGapBox, 1,
                            &s.gap_box),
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
