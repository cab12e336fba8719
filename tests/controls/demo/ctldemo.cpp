// An options dialog of the controls: drive type (radio group), two switches (check group), a
// file list with marks and a vertical scroll bar, and a closing button. At the end it prints
// what the dialog left in the caller's variables.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "toolkit/choice.h"
#include "toolkit/list_box.h"
#include "toolkit/menu.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

// Builds the dialog over main's own variables, runs it, and prints them once it has closed. The
// controls are given pointers to the choice, the flags, the texts, the marks and the count, and
// the list's callback holds a reference to chosen, so all of these must outlive the run.
int main() {
  const char* const types[] = {" 5300 ", " 5003 ", " 5306 ", " 5309 "};
  const char* const switches[] = {" ~Перезапись "_cp, " ~Контроль "_cp};
  int type = 2;
  // Zero means ticked: the first switch starts clear and the second ticked.
  std::uint16_t flags[2] = {1, 0};
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) names.push_back("FILE" + std::to_string(i) + ".DAT");
  std::vector<const char*> texts;
  // Taken only after names is full, since growing the vector moves the strings and would leave
  // these pointers dangling.
  for (const auto& n : names) texts.push_back(n.c_str());
  // One entry a file, 1 for unmarked; marking sets it to 0.
  std::vector<std::uint16_t> marks(names.size(), 1);
  int count = static_cast<int>(names.size());
  std::string chosen;

  auto* dialog = new Window(nullptr, title_init(" Параметры "_cpv, 0x1E, 0x1F), 10, 4, 70, 20,
                            0x1F, ' ', FRAME_DOUBLE, 0x1F, false, nullptr);
  auto* pane = new Window(nullptr, nullptr, 30, 2, 58, 12, 0x1F, ' ', FRAME_NONE, 0x1F, true,
                          nullptr);
  // Each Enter on the list overwrites chosen, so the last one counts; a file can be chosen without
  // being marked.
  auto* list = listbox_init(1, 1, 27, 11, 0x1E, 0x1F, 0x70, 0x7E, texts.data(), marks.data(),
                            &count, [&](ClientData* target, Event& ev) {
                              if (ev.key == CH_ENTER)
                                chosen = listbox_selected_text(*static_cast<ListBox*>(
                                    as_view(target)));
                            });
  // The bar reads the same count as the list beside it.
  window_add(*pane, list, vscroll_init(28, 1, 11, &count, 0x1B));
  // Tab follows the order of these arguments: radio group, check group, file list, button.
  window_add(*dialog, label_init("Тип НМЛ:"_cpv, 2, 1, 0x1F, 0x1F),
             radio_init(2, 2, 0x70, 0x1F, 0x74, 0x1E, types, 4, &type),
             check_init(2, 8, 0x70, 0x1F, 0x74, 0x1E, switches, 2, flags), pane,
             button_init("  ~Да  "_cpv, 2, 14, 0x70, 0x2F, 0x74, 0x2E, stop_owner_cb, nullptr));

  Keyboard keyboard;
  Mouse mouse;
  EventSource source{&keyboard, &mouse};
  winstack_run(window_stack(), dialog, source);

  std::string marked;
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i] == 0) marked += (marked.empty() ? "" : ",") + names[i];
  std::printf("type %d\nflags %u %u\nmarked %s\nchosen %s\n", type, flags[0], flags[1],
              marked.c_str(), chosen.c_str());
  return 0;
}
