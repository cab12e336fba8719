// The base of the view family: the rectangle and colours every view starts with, the caption,
// the group view `Window` with its child views in Tab order, and the static text `Label`.
//
// Life of a view: constructed with coordinates relative to its owner's interior (column 1,
// row 1 = the owner's top-left interior cell), added to a window (`window_add`), opened (the
// coordinates become absolute; a top-level window saves the screen under it), drawn, focused and
// unfocused any number of times, closed (children closed and deleted, screen restored), deleted.
// Top-level windows live on a window stack (window_stack.h), which opens, draws, focuses, closes
// and deletes them.
//
// The ten virtual slots, in this order: open, draw, handle_event, close, focus, unfocus,
// scroll_v, set_h, scroll_h, set_v. A control overrides the slots it needs and inherits the
// rest; the base Window passes the four scroll moves to every child, so a list and its scroll
// bars, children of one window, stay in step (a control sends its move to its owner).
//
// Texts are CP866. Attributes are console attribute bytes (low 8 bits of the int).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/event.h"

// An object a program attaches to a window (the command object of a dialog). The window stack
// deletes it, through this virtual destructor, when it drops the window it is attached to.
// Views derive from it too, so a callback gets either the client data or the view itself.
class ClientData {
 public:
  virtual ~ClientData() = default;
};

class Window;

// Callbacks of menu items, buttons, input lines and list boxes. `target` is the menu or the
// button itself; for input lines and list boxes it is the view's client data when it has one,
// else the view (use `as_view` to get a view back).
using Callback = std::function<void(ClientData* target, Event& ev)>;

Window* as_view(ClientData* target);

// Frame styles.
enum FrameStyle : int {
  FRAME_DOUBLE = 0,
  FRAME_SINGLE = 1,
  FRAME_SOLID = 2,
  FRAME_DOUBLE_TOP = 3,  // double horizontal, single vertical lines
  FRAME_NONE = 4,
};

// The caption drawn in the top frame line; '~' marks the hot letter.
struct Title {
  Title(std::string_view t, int hot, int a) : text(t), attr(a), hot_attr(hot) {}
  std::string text;
  int attr;
  int hot_attr;
};
Title* title_init(std::string_view text, int hot_attr, int attr);  // new Title
int title_attr(const Title& t);

// Rectangle and colours, the first part of every view. left/top/right/bottom bound the interior
// (inside the frame); relative to the owner's interior until the view is opened.
struct ViewRect {
  int left = 1, bottom = 1, right = 1, top = 1;
  int attr = 0x07;
  int attr2 = 0x07;     // focused or highlighted colour, as each control defines
  int hot_attr = 0x07;  // hot-letter colour, as each control defines
  char fill = ' ';
  int frame_style = FRAME_NONE;
  int frame_attr = 0x07;
  bool no_shadow = true;
  bool no_frame = true;  // true exactly when frame_style is FRAME_NONE

  // The screen under a top-level window while it is open (clipped to the screen).
  struct SavedScreen {
    int left = 0, top = 0, right = -1, bottom = -1;
    std::vector<unsigned char> cells;  // 2 bytes a cell: character, attribute
  } saved;
};

class WindowStack;

class Window : public ClientData, public ViewRect {
 public:
  // An empty window: selectable, running, no Esc lock, no title, client data, help topic or
  // saved screen, fill blank; the subclass sets coordinates and colours.
  Window() = default;
  // `title` (may be null) passes to the window. `help_topic` (may be null) must outlive the window
  // (a literal as a rule). `data` is not owned by the window (see ClientData).
  Window(ClientData* data, Title* title, int left, int top, int right, int bottom, int attr,
         char fill, int frame_style, int frame_attr, bool no_shadow, const char* help_topic);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // 0 done; 2 the interior leaves the screen (or left > right, top > bottom); 3 out of memory;
  // a child's non-zero result is passed up. Opening does not draw.
  virtual int open();
  virtual void draw();
  virtual void handle_event(Event& ev);
  virtual void close();
  virtual void focus();
  virtual void unfocus();
  virtual void scroll_v(int n);
  virtual void set_h(int n);
  virtual void scroll_h(int n);
  virtual void set_v(int n);

  // Children, in Tab and drawing order; the window owns them.
  const std::vector<std::unique_ptr<Window>>& children() const { return children_; }
  Window* owner = nullptr;           // null for a top-level window
  Window* focused = nullptr;         // the focused child, may be null
  bool running = true;               // false asks the window stack to close the window
  ClientData* client_data = nullptr; // see ClientData; deleted by the stack, not by the window
  std::unique_ptr<Title> title;      // the window's own caption, may be null
  const char* help_topic = nullptr;
  bool esc_lock = false;             // Esc goes to the focused child instead of closing
  bool selectable = true;
  Callback callback;                 // used by the controls (Button, InputLine, ListBox)
  // Set by a program that keeps the window itself (a menu it pushes again and again): the stack
  // then closes it when it leaves the stack but deletes neither it nor its client data. Closing
  // deletes the children, so a kept window should have none (a Menu has none).
  bool kept = false;

  // The window stack this window (or its top-level window) is on; null when none.
  WindowStack* stack() const;

 protected:
  friend void window_add_one(Window& w, Window* view);
  friend class WindowStack;
  // Adds the owner's interior origin; 2 when the interior is then not on the screen.
  int place();
  // Frame, title, interior, shadow (the first steps of draw, without the children).
  void draw_self();
  std::vector<std::unique_ptr<Window>> children_;
  WindowStack* stack_ = nullptr;  // set while this top-level window is on a stack
};

// Appends views (owned from now on) to the window's children, in Tab order.
void window_add_one(Window& w, Window* view);
template <typename... Views>
void window_add(Window& w, Views*... views) {
  (window_add_one(w, views), ...);
}

// Accessors under their classic names.
inline Window* view_owner(const Window& v) { return v.owner; }
inline ClientData* view_user_data(const Window& v) { return v.client_data; }
inline void view_set_user_data(Window& v, ClientData* d) { v.client_data = d; }
inline void view_set_selectable(Window& v, bool s) { v.selectable = s; }
inline void window_lock_esc(Window& w) { w.esc_lock = true; }
inline void window_end_modal(Window& w) { w.running = false; }

// Button callbacks: end the window given (a menu item of a submenu), or the window that owns
// the view (a dialog's closing button).
void stop_cb(ClientData* view, Event& ev);
void stop_owner_cb(ClientData* view, Event& ev);

// 1 when (col, row) is outside the view's interior (frames count as outside).
int rect_excludes(const Window& v, int col, int row);

// Static one-row text; '~' marks the hot letter. Not selectable.
class Label : public Window {
 public:
  Label(std::string_view text, int col, int row, int hot_attr, int attr);
  void draw() override;
  // Changes the text; draw() shows it. A longer text widens the label, as far as its owner's
  // frame allows, so a totals line whose numbers outgrow their columns is still shown whole.
  void set_text(std::string_view text);
  const std::string& text() const { return text_; }
  int open() override;

 private:
  std::string text_;
  bool placed_ = false;  // open: the coordinates are the screen's
};

Label* label_init(std::string_view text, int col, int row, int hot_attr, int attr);  // new Label
