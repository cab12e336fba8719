/*
 * Builds and runs the modal boxes along one path: the message is cut to the width the screen
 * allows, box_layout places the pieces from its length, a window gets its views, and box_run feeds
 * it events until a flag changes. The result travels through the description itself, because each
 * button is given the address of one of its flags. The description must therefore stay in place
 * while the box runs, which holds here as each show routine keeps it as its own parameter.
 */
#include "toolkit/boxes.h"

#include <string>

#include "platform/console/cp866.h"
#include "toolkit/box_layout.h"
#include "toolkit/input_line.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

// Borrowed from the program and not deleted here, so a source that is set must live as long as
// boxes may read it; null means the built-in one.
EventSource* g_source = nullptr;

// The box window: no title, fill blank, a shadow, the box_spec's colours, frame and help topic,
// and no client data.
Window* box_window(const BoxSpec& box_spec, const BoxLayout& b) {
  return new Window(nullptr, nullptr, b.left, b.top, b.right, b.bottom, box_spec.attr, ' ',
                    box_spec.frame_style, box_spec.frame_attr, false, box_spec.help_topic);
}

// `flag` must point into the description that box_run watches, or pressing the button would not
// end the loop.
Button* box_button(const BoxSpec& box_spec, std::string_view text, int col, int row, int* flag) {
  return new Button(text, col, row, box_spec.button_focused_attr, box_spec.button_attr,
                    box_spec.button_focused_hot_attr, box_spec.button_hot_attr, stop_owner_cb, flag);
}

// The message, shortened when the box would not fit on the screen.
std::string fitted_text(const BoxSpec& box_spec, BoxKind kind) {
  // Centred on column 40 the half-width can be 38, so up to 2 * 38 - 3 = 73 cells pass unchanged.
  // The message must not be null here; the show routines test it first.
  return box_fit_text(box_spec.message->text, box_max_text(kind, box_spec.centre_col));
}

// box_layout counts screen cells, not bytes: the '~' of a hot mark takes a byte but no cell.
std::size_t text_cells(const std::string& text) { return static_cast<std::size_t>(hot_text_width(text)); }

// Takes the fitted text, the same one the layout was computed from, and uses the Title just for
// its colours.
Label* box_label(const BoxSpec& box_spec, const std::string& text, const BoxLayout& b) {
  return new Label(text, b.label_col, b.label_row, box_spec.message->hot_attr, box_spec.message->attr);
}

}  // namespace

BoxSpec boxspec_init(Title* message, int frame_style, int attr, int frame_attr,
                     int button_focused_attr, int button_attr, int button_focused_hot_attr,
                     int button_hot_attr, const char* help_topic) {
  // The centre, the event source and both flags keep the defaults of BoxSpec; a caller may change
  // them before the box is shown.
  BoxSpec s;
  s.message.reset(message);
  s.help_topic = help_topic;
  s.attr = attr;
  s.frame_attr = frame_attr;
  s.button_focused_attr = button_focused_attr;
  s.button_attr = button_attr;
  s.button_focused_hot_attr = button_focused_hot_attr;
  s.button_hot_attr = button_hot_attr;
  s.frame_style = frame_style;
  return s;
}

BoxSpec msgbox_new(Title* message, int frame_style, int attr, int frame_attr,
                   int button_focused_attr, int button_attr, int button_focused_hot_attr,
                   int button_hot_attr, const char* help_topic) {
  return boxspec_init(message, frame_style, attr, frame_attr, button_focused_attr, button_attr,
                      button_focused_hot_attr, button_hot_attr, help_topic);
}

BoxSpec confirm_new(Title* message, int frame_style, int attr, int frame_attr,
                    int button_focused_attr, int button_attr, int button_focused_hot_attr,
                    int button_hot_attr, const char* help_topic) {
  return boxspec_init(message, frame_style, attr, frame_attr, button_focused_attr, button_attr,
                      button_focused_hot_attr, button_hot_attr, help_topic);
}

InputBoxSpec inputbox_new(Title* message, char* buffer, int size, int frame_style, int attr,
                          int frame_attr, int line_focused_attr, int line_attr,
                          int button_focused_attr, int button_attr, int button_focused_hot_attr,
                          int button_hot_attr, const char* help_topic) {
  InputBoxSpec s;
  // Assigns the base part alone, which moves the message's ownership across; the input fields are
  // filled in below.
  static_cast<BoxSpec&>(s) =
      boxspec_init(message, frame_style, attr, frame_attr, button_focused_attr, button_attr,
                   button_focused_hot_attr, button_hot_attr, help_topic);
  s.buffer = buffer;
  s.size = size;
  s.line_focused_attr = line_focused_attr;
  s.line_attr = line_attr;
  return s;
}

void box_set_event_source(EventSource* source) { g_source = source; }

EventSource& box_event_source() {
  // Tested on each call, so a source set later takes over even after the built-in one has been
  // made.
  if (g_source) return *g_source;
  static Keyboard keyboard;
  static Mouse mouse;
  static EventSource source{&keyboard, &mouse};
  return source;
}

int box_run(BoxSpec& box_spec, Window* window) {
  WindowStack& stack = window_stack();
  // The answer comes from the buttons' flags, so Esc must not take the window away without one.
  window_lock_esc(*window);
  NestedLoop nested(stack);
  // No event is read in this case, and `window` must not be touched again; the caller sees the
  // same 1 as for a refusal.
  if (winstack_exec(stack, window) != 0) return 1;  // the stack has deleted the window
  EventSource& source = box_spec.source ? *box_spec.source : box_event_source();
  Event ev;
  // Both flags have to start at 1: a description whose flag has already changed would end the loop
  // before the first event.
  while (box_spec.first_flag == 1 && box_spec.second_flag == 1) {
    event_wait(source, ev);
    // 1: the box's window has left the stack some other way (the loop is to end).
    if (winstack_dispatch(stack, ev) != 0) break;
  }
  // The first flag alone decides, so the second button and a window that left the stack both give
  // 1.
  return box_spec.first_flag == 0 ? 0 : 1;
}

int msgbox_show(BoxSpec box_spec) {
  // Refused before anything is built, since the fitting and the label both dereference the
  // message.
  if (!box_spec.message) return 1;
  const std::string text = fitted_text(box_spec, BoxKind::message);
  // A text of 20 cells around column 40, row 12 gives half = 24 / 2 = 12: columns 28 to 52, rows
  // 10 to 14, the label at 12 - 10 = 2 and the button at 8.
  const BoxLayout b = box_layout(BoxKind::message, text_cells(text), 0, box_spec.centre_col, box_spec.centre_row);
  Window* w = box_window(box_spec, b);
  // No view is tied to second_flag, so it stays 1 and the first button alone ends the loop by a
  // flag.
  window_add(*w, box_label(box_spec, text, b),
             box_button(box_spec, " ~Выход "_cpv, b.first_col, b.button_row, &box_spec.first_flag));
  return box_run(box_spec, w);
}

int confirm_show(BoxSpec box_spec) {
  if (!box_spec.message) return 1;
  const std::string text = fitted_text(box_spec, BoxKind::confirm);
  // A short text of 4 cells is held at half = 10 by the buttons, which then stand at columns 1 and
  // 12.
  const BoxLayout b = box_layout(BoxKind::confirm, text_cells(text), 0, box_spec.centre_col, box_spec.centre_row);
  Window* w = box_window(box_spec, b);
  window_add(*w, box_label(box_spec, text, b),
             box_button(box_spec, " ~Да  "_cpv, b.first_col, b.button_row, &box_spec.first_flag),
             box_button(box_spec, " ~Нет "_cpv, b.second_col, b.button_row, &box_spec.second_flag));
  return box_run(box_spec, w);
}

int inputbox_show(InputBoxSpec box_spec) {
  // A size below 1 leaves no room even for the closing NUL.
  if (!box_spec.message || !box_spec.buffer || box_spec.size < 1) return 1;
  const std::string text = fitted_text(box_spec, BoxKind::input);
  // The edit line may be narrower than the buffer: size 80 gives min(84, 50) - 4 = 46 columns,
  // while size 13 gives 13.
  const BoxLayout b =
      box_layout(BoxKind::input, text_cells(text), box_spec.size, box_spec.centre_col, box_spec.centre_row);
  Window* w = box_window(box_spec, b);
  // The buttons stand the other way round from the confirmation: second_col is on the left here,
  // and its button still clears the second flag.
  window_add(*w, box_label(box_spec, text, b),
             new InputLine(box_spec.buffer, box_spec.size, b.line_col, b.line_row, b.line_width,
                           box_spec.line_focused_attr, box_spec.line_attr, nullptr, "", nullptr),
             box_button(box_spec, " ~Прервать "_cpv, b.second_col, b.button_row, &box_spec.second_flag),
             box_button(box_spec, "    ~Да    "_cpv, b.first_col, b.button_row, &box_spec.first_flag));
  return box_run(box_spec, w);
}
