// A copy dialog as the format programs build them: a label, a name line, a check box, two
// buttons; the copy button asks in a confirmation box while the box is ticked and reports in a
// message box; F1 opens the shared help.
#include <cstdio>
#include <string>

#include "platform/console/backend.h"
#include "platform/console/cp866.h"
#include "toolkit/boxes.h"
#include "toolkit/choice.h"
#include "toolkit/help_file.h"
#include "toolkit/input_line.h"
#include "toolkit/menu.h"
#include "toolkit/window_stack.h"

namespace {

char g_name[13] = "";
std::uint16_t g_confirm = 0;  // ticked
const char* const g_confirm_text[] = {" ~Копировать с подтверждением "_cp};

void copy_cb(ClientData*, Event&) {
  const std::string ask = std::string(" Копировать файл: "_cpv) + g_name + " ";
  if (g_confirm != 0 ||
      confirm_show(confirm_new(title_init(ask, 0x7E, 0x70), FRAME_DOUBLE, 0x70, 0x7F, 0x2F, 0x20,
                               0x2E, 0x2E, "Окно подтверждения"_cp)) == 0)
    msgbox_show(msgbox_new(title_init(" Файл скопирован "_cpv, 0x4E, 0x4F), FRAME_DOUBLE, 0x4F,
                           0x4F, 0x2F, 0x20, 0x2E, 0x2E, "Окно сообщения"_cp));
}

}  // namespace

int main() {
  HelpFile help;
  if (helpfile_open(help, HelpGeometry{}, HelpColours{}, "zep") != HELP_OPEN_OK) {
    conio::print_line("\tОшибка открытия файла справки\n"_cpv);
    return 255;
  }
  Keyboard keyboard;
  Mouse mouse;
  EventSource source{&keyboard, &mouse};
  box_set_event_source(&source);

  Window* dialog = new Window(nullptr, title_init(" ~Копировать с МЛ "_cpv, 0x7E, 0x7F), 15, 8,
                              69, 17, 0x70, ' ', FRAME_DOUBLE, 0x7F, false,
                              "Копирование с МЛ"_cp);
  window_add(*dialog, new Label("~Имя ~файла"_cpv, 4, 1, 0x74, 0x70),
             new InputLine(g_name, sizeof g_name, 4, 2, 12, 0x1F, 0x30, nullptr, "", nullptr),
             new CheckGroup(10, 4, 0x1F, 0x70, 0x1E, 0x74, g_confirm_text, 1, &g_confirm),
             new Button(" ~Копирование"_cpv, 11, 6, 0x2F, 0x20, 0x2E, 0x2E, copy_cb, nullptr),
             new Button(" ~Выход      "_cpv, 29, 6, 0x2F, 0x20, 0x2E, 0x2E, stop_owner_cb, nullptr));
  winstack_run(window_stack(), dialog, source);
  box_set_event_source(nullptr);
  helpfile_close(help);
  conio::print_line("\tКонец\n"_cpv);
  return 0;
}
