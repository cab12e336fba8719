/*
 * Builds the two help windows, one showing a topic's text and one listing the topic names, both
 * from the program's open help file. The factories only construct a window; its text is loaded and
 * its children are made in open(). The list holds pointers to strings kept by the window or the
 * help file, so those must stay put while it is shown. Enter on a name puts a new topic window on
 * the stack the list belongs to.
 */
#include "toolkit/help.h"

#include "platform/console/cp866.h"
#include "toolkit/list_box.h"
#include "toolkit/menu.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

namespace {

const char* const kTopicHelp = "Окно справки"_cp;  // help topic of the topic window
const char* const kTopicKeys = "Окно ключей"_cp;   // help topic of the keys window

WindowStack& stack_of(const Window* v) {
  // A null view, or one that is on no stack, falls back to window_stack().
  WindowStack* s = v ? v->stack() : nullptr;
  return s ? *s : window_stack();
}

void push(const Window* from, Window* w) {
  if (w) winstack_exec(stack_of(from), w);
}

Button* help_button(const HelpColours& c, std::string_view text, int col, int row, Callback cb) {
  return new Button(text, col, row, c.button_focused, c.button, c.button_focused_hot,
                    c.button_hot, std::move(cb), nullptr);
}

}  // namespace

HelpWindow::HelpWindow(const HelpFile& help, const char* topic)
    : Window(nullptr,
             title_init(topic ? " Справка "_cpv : " Ключи "_cpv, help.colours.title,
                        help.colours.title),
             help.geometry.left, help.geometry.top, help.geometry.right, help.geometry.bottom,
             help.colours.interior, ' ', FRAME_DOUBLE, help.colours.frame, false,
             topic ? kTopicHelp : kTopicKeys),
      help_(help),
      keys_(topic == nullptr),
      topic_(topic ? topic : "") {}

int HelpWindow::open() {
  lines_.clear();
  if (keys_) {
    for (const std::string& name : help_.names) lines_.push_back(name.c_str());
  } else {
    // A failed load returns here, before any child is made; a topic missing from the index is
    // noticed only at this point, not in the factories.
    if (helpfile_load_topic(help_, topic_, text_) != 1) return 4;
    for (const std::string& line : text_.lines) lines_.push_back(line.c_str());
  }
  count_ = static_cast<int>(lines_.size());

  const HelpColours& c = help_.colours;
  // With the default geometry w is 64, h 15 and m 8: the pane spans columns 4 to 51, the list in
  // it ends at column 47 and the buttons start at column 54.
  const int w = right - left;
  const int h = bottom - top;
  const int m = (h + 1) / 2;
  auto* pane = new Window(nullptr, nullptr, 4, 2, w - 13, h, c.list, ' ', FRAME_NONE, c.list,
                          true, nullptr);
  // The list keeps the address of the table and of count_, so lines_ must be complete here and
  // must not grow afterwards.
  ListBox* list =
      keys_ ? listbox_init(2, 2, w - 17, h - 2, c.list, c.list, c.list_mark, c.list_mark,
                           lines_.data(), nullptr, &count_, help_open_selected_cb)
            : listbox_init_text(2, 2, w - 17, h - 2, c.list, c.list_mark, lines_.data(), &count_,
                                widest_);
  // listbox_init has no parameter for the width, so the keys list would otherwise keep its default
  // of 80.
  list->widest = widest_;
  window_add(*pane, list, vscroll_init(w - 16, 1, h - 2, &count_, c.list),
             hscroll_init(1, h - 1, w - 17, &widest_, c.list));
  if (keys_) {
    window_add(*this, pane, help_button(c, " ~Выход  "_cpv, w - 10, m - 2, stop_owner_cb),
               help_button(c, " ~Справка"_cpv, w - 10, m + 2, help_on_help_cb));
  } else {
    window_add(*this, pane, help_button(c, " ~Ключи "_cpv, w - 10, m - 3, help_open_keys_cb),
               help_button(c, " ~Выход  "_cpv, w - 10, m, stop_owner_cb),
               help_button(c, " ~Справка"_cpv, w - 10, m + 3, help_on_help_cb));
  }
  return Window::open();
}

void HelpWindow::close() {
  // The window closes first, because its list still points into the tables cleared below.
  Window::close();
  lines_.clear();
  text_.lines.clear();
}

Window* helpwin_new_topic(const char* topic) {
  const HelpFile* help = help_file();
  return help && topic ? new HelpWindow(*help, topic) : nullptr;
}

Window* helpwin_new_keys() {
  const HelpFile* help = help_file();
  return help ? new HelpWindow(*help, nullptr) : nullptr;
}

Window* help_window_for(const char* topic) {
  return topic ? helpwin_new_topic(topic) : helpwin_new_keys();
}

void help_open_keys_cb(ClientData* view, Event&) {
  push(as_view(view), helpwin_new_keys());
}

void help_on_help_cb(ClientData* view, Event&) {
  if (Window* v = as_view(view)) help_for_view(*v);
}

void help_open_selected_cb(ClientData* view, Event&) {
  auto* list = dynamic_cast<ListBox*>(as_view(view));
  if (!list || listbox_selected_index(*list) < 0) return;
  // The name may carry the index's leading blanks; the topic lookup ignores them.
  push(list, helpwin_new_topic(listbox_selected_text(*list)));
}
