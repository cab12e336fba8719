/*
 * Tests the event and lifetime rules of the window stack: who gets a key or a click, how the focus
 * moves, and when windows and their data are deleted. winstack_exec opens and pushes windows;
 * winstack_dispatch passes an event to the top one, drops windows that have ended and returns 1
 * when the calling loop should stop. The stack frees its windows, so they cannot be asked
 * afterwards and deletions are counted in globals that SetUp clears. Child positions are relative
 * to the owner's interior, counted from 1.
 */
#include "toolkit/window_stack.h"

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/menu.h"

namespace {

int g_deleted_windows = 0;
int g_deleted_data = 0;

// A child that records what reaches it.
class Probe : public Window {
 public:
  Probe(int col, int row, bool sel = true) {
    left = right = col;
    top = bottom = row;
    selectable = sel;
  }
  ~Probe() override { ++g_deleted_windows; }
  void handle_event(Event& ev) override {
    // Recorded before the callback runs, because on_event gets the event by reference and may
    // change it, as the quit test does.
    events.push_back(ev);
    if (on_event) on_event(ev);
  }
  void focus() override { ++focus_count; }
  void unfocus() override { ++unfocus_count; }
  std::vector<Event> events;
  std::function<void(Event&)> on_event;
  int focus_count = 0, unfocus_count = 0;
};

class Dialog : public Window {
 public:
  // The coordinates are those of the interior; the frame lies one cell outside them.
  Dialog(int l, int t, int r, int b, ClientData* data = nullptr)
      : Window(data, nullptr, l, t, r, b, 0x70, ' ', FRAME_DOUBLE, 0x7F, false, nullptr) {}
  ~Dialog() override { ++g_deleted_windows; }
  int focus_count = 0;
  void focus() override {
    ++focus_count;
    Window::focus();
  }
};

struct Command : ClientData {
  ~Command() override { ++g_deleted_data; }
};

// The high byte of the word is the scan code, the low byte the character: 0x011B is Esc, 0x0F09
// Tab, 0x1C0D Enter, and F1 is 0x3B00, with no character.
Event key(std::uint16_t word) { return event_from_key_word(word); }
Event click(int col, int row, int type = EV_LEFT) { return Event{type, 0, col, row}; }

std::vector<const char*> g_help_requests;
// Keeps the topic pointer itself, so that a null topic can be told from a text. Returning null
// gives the stack no help window to push.
Window* record_help(const char* topic) {
  g_help_requests.push_back(topic);
  return nullptr;
}

class StackTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_deleted_windows = g_deleted_data = 0;
    g_help_requests.clear();
    set_help_provider(record_help);
  }
  // The provider outlives the fixture, so it is cleared here to keep it from reaching a later
  // test.
  void TearDown() override { set_help_provider(nullptr); }
  WindowStack stack;
};

TEST_F(StackTest, ClicksOutsideTheTopWindowAreDropped) {
  auto* d = new Dialog(10, 5, 30, 10);
  auto* p = new Probe(5, 2);
  window_add(*d, p);
  ASSERT_EQ(winstack_exec(stack, d), 0);
  // The first four points lie on the frame, one cell beyond each side of the interior 10-30 by
  // 5-10, so the frame counts as outside too.
  for (const Event& e : {click(9, 5), click(10, 4), click(31, 7), click(20, 11), click(1, 1)}) {
    Event ev = e;
    EXPECT_EQ(winstack_dispatch(stack, ev), 0);
  }
  EXPECT_TRUE(p->events.empty());
  // The child at 5,2 is on the screen at column 10 + 5 - 1 = 14, row 5 + 2 - 1 = 6.
  Event inside = click(14, 6, EV_RIGHT);
  winstack_dispatch(stack, inside);
  ASSERT_EQ(p->events.size(), 1u);
  EXPECT_EQ(p->events[0].type, EV_RIGHT);
}

TEST_F(StackTest, ClickMovesTheFocusToASelectableChild) {
  auto* d = new Dialog(10, 5, 30, 10);
  auto* a = new Probe(1, 1);
  auto* label = new Probe(3, 1, false);
  auto* b = new Probe(5, 1);
  window_add(*d, a, label, b);
  winstack_exec(stack, d);
  Event ev = click(12, 5);  // the label: gets the click, keeps no focus
  winstack_dispatch(stack, ev);
  EXPECT_EQ(d->focused, a);
  EXPECT_EQ(label->events.size(), 1u);
  ev = click(14, 5);
  winstack_dispatch(stack, ev);
  EXPECT_EQ(d->focused, b);
  // The count covers both clicks, so the earlier one on the label did not unfocus a even for a
  // moment.
  EXPECT_EQ(a->unfocus_count, 1);
  EXPECT_EQ(b->focus_count, 1);
  EXPECT_EQ(b->events.size(), 1u);
}

TEST_F(StackTest, TabSkipsUnselectableChildrenAndWraps) {
  auto* d = new Dialog(10, 5, 30, 10);
  auto* a = new Probe(1, 1);
  auto* label = new Probe(2, 1, false);
  auto* b = new Probe(3, 1);
  window_add(*d, a, label, b);
  winstack_exec(stack, d);
  EXPECT_EQ(d->focused, a);
  std::vector<Window*> seen;
  for (int i = 0; i < 3; ++i) {
    Event ev = key(0x0F09);
    winstack_dispatch(stack, ev);
    seen.push_back(d->focused);
  }
  // Three Tabs from a: past the label to b, round to a, and to b again. The key is used up by the
  // focus move, so the children record nothing.
  EXPECT_EQ(seen, (std::vector<Window*>{b, a, b}));
  EXPECT_TRUE(a->events.empty() && b->events.empty() && label->events.empty());

  // A window whose only selectable child has the focus keeps it there.
  auto* single = new Dialog(40, 5, 60, 10);
  auto* only = new Probe(1, 1);
  window_add(*single, new Probe(2, 1, false), only);
  winstack_exec(stack, single);
  // Opening may already have focused the child, so only a change from here on counts.
  const int before = only->focus_count;
  Event ev = key(0x0F09);
  winstack_dispatch(stack, ev);
  EXPECT_EQ(single->focused, only);
  EXPECT_EQ(only->unfocus_count, 0);
  EXPECT_EQ(only->focus_count, before);
}

TEST_F(StackTest, EscClosesUnlessLocked) {
  auto* d = new Dialog(10, 5, 30, 10, new Command);
  auto* p = new Probe(1, 1);
  window_add(*d, p);
  winstack_exec(stack, d);
  window_lock_esc(*d);
  Event ev = key(0x011B);
  EXPECT_EQ(winstack_dispatch(stack, ev), 0);
  ASSERT_EQ(p->events.size(), 1u);  // went to the focused child
  EXPECT_EQ(stack.size(), 1u);
  d->esc_lock = false;
  ev = key(0x011B);
  EXPECT_EQ(winstack_dispatch(stack, ev), 1);  // closed; the stack is empty
  EXPECT_EQ(stack.size(), 0u);
  // The dialog and its child. From here on d and p are dangling and only the counters may be read.
  EXPECT_EQ(g_deleted_windows, 2);
  EXPECT_EQ(g_deleted_data, 1);
}

TEST_F(StackTest, HelpKeysAndTopicsUpTheWholeOwnerChain) {
  auto* d = new Dialog(10, 5, 40, 15);
  d->help_topic = "Dialog";
  auto* inner = new Window(nullptr, nullptr, 1, 1, 10, 5, 0x30, ' ', FRAME_NONE, 0, true, nullptr);
  auto* group = new Window(nullptr, nullptr, 1, 1, 8, 3, 0x30, ' ', FRAME_NONE, 0, true, nullptr);
  auto* p = new Probe(1, 1);
  window_add(*group, p);
  window_add(*inner, group);
  window_add(*d, inner);
  winstack_exec(stack, d);
  // F1 and a typed ';' both ask help: three levels up to the dialog's topic.
  for (std::uint16_t word : {0x3B00, 0x273B}) {
    // Both words hold 0x3B, F1 as the scan code and ';' as the character.
    Event ev = key(word);
    winstack_dispatch(stack, ev);
  }
  ASSERT_EQ(g_help_requests.size(), 2u);
  EXPECT_STREQ(g_help_requests[0], "Dialog");
  EXPECT_STREQ(g_help_requests[1], "Dialog");
  EXPECT_TRUE(p->events.empty());
  // The nearest topic wins; with none anywhere the keys window (null topic) is asked for.
  group->help_topic = "Group";
  Event ev = key(0x3B00);
  winstack_dispatch(stack, ev);
  EXPECT_STREQ(g_help_requests.back(), "Group");
  group->help_topic = nullptr;
  d->help_topic = nullptr;
  ev = key(0x3B00);
  winstack_dispatch(stack, ev);
  EXPECT_EQ(g_help_requests.back(), nullptr);
}

TEST_F(StackTest, HelpWindowIsPushedOnTheViewsStack) {
  // Replaces the recorder set in SetUp. The new dialog belongs to the stack once it is pushed.
  set_help_provider([](const char*) -> Window* { return new Dialog(20, 8, 50, 12); });
  auto* d = new Dialog(10, 5, 60, 15);
  winstack_exec(stack, d);
  Event ev = key(0x3B00);
  winstack_dispatch(stack, ev);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_NE(stack.top(), d);
  ev = key(0x011B);  // Esc closes the help and focuses the dialog again
  winstack_dispatch(stack, ev);
  EXPECT_EQ(stack.top(), d);
  // Once when it was opened and once when the help above it closed.
  EXPECT_EQ(d->focus_count, 2);
}

TEST_F(StackTest, QuitEventDeletesEveryWindowAndItsDataOnce) {
  auto* a = new Dialog(5, 3, 70, 20, new Command);
  auto* b = new Dialog(10, 5, 60, 15, new Command);
  auto* probe = new Probe(1, 1);
  probe->on_event = [](Event& ev) { ev.type = EV_QUIT; };
  window_add(*b, probe);
  auto* c = new Dialog(15, 8, 50, 12);  // no client data
  auto* p2 = new Probe(1, 1);
  // The key goes to the top window c, so this is the callback that turns it into a quit.
  p2->on_event = [](Event& ev) { ev.type = EV_QUIT; };
  window_add(*c, p2);
  ASSERT_EQ(winstack_exec(stack, a, b, c), 0);
  EXPECT_EQ(stack.size(), 3u);
  Event ev = key(0x1C0D);
  // Here 1 means quit, not that the last window was closed by Esc. The counts are read only after
  // close_all: three dialogs and two children make 5, and a and b had data.
  EXPECT_EQ(winstack_dispatch(stack, ev), 1);
  winstack_close_all(stack);
  EXPECT_EQ(stack.size(), 0u);
  EXPECT_EQ(g_deleted_windows, 5);
  EXPECT_EQ(g_deleted_data, 2);
}

TEST_F(StackTest, CallbackEndingTwoWindowsClosesBothAndFocusesTheNext) {
  auto* a = new Dialog(5, 3, 70, 20);
  auto* b = new Dialog(10, 5, 60, 15, new Command);
  auto* c = new Dialog(15, 8, 50, 12, new Command);
  auto* p = new Probe(1, 1);
  // The callback only clears flags and leaves the deleting to the stack: deleting c here would
  // destroy p, and with it this function while it runs.
  p->on_event = [=](Event&) {
    c->running = false;
    b->running = false;
  };
  window_add(*c, p);
  winstack_exec(stack, a, b, c);
  const int a_focus = a->focus_count;
  Event ev = key(0x1C0D);
  EXPECT_EQ(winstack_dispatch(stack, ev), 0);
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.top(), a);
  // Two windows closed, but the one that comes to the top is focused just once.
  EXPECT_EQ(a->focus_count, a_focus + 1);
  EXPECT_EQ(g_deleted_windows, 3);
  EXPECT_EQ(g_deleted_data, 2);
}

TEST_F(StackTest, FailedOpenDeletesTheWindowAndStopsThePush) {
  auto* good = new Dialog(5, 3, 20, 8);
  // Columns 70-90 run past column 80, so the window cannot open; the result 2 is passed on to the
  // caller.
  auto* off = new Dialog(70, 3, 90, 8, new Command);
  auto* never = new Dialog(5, 10, 20, 12, new Command);
  EXPECT_EQ(winstack_exec(stack, good, off, never), 2);
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.top(), good);
  EXPECT_EQ(g_deleted_windows, 1);
  EXPECT_EQ(g_deleted_data, 1);
  // A window behind the failed one was not taken over by the stack and stays with the caller. Its
  // data goes first, because the pointer is read from the window, whose own destructor does not
  // delete it.
  delete never->client_data;
  delete never;
}

TEST_F(StackTest, NestedLoopKeepsTheWindowWhoseCallbackRunsIt) {
  paint_pattern();
  const std::string before = screen_bytes();
  auto* dialog = new Dialog(10, 5, 60, 15, new Command);
  auto* p = new Probe(1, 1);
  window_add(*dialog, p);
  winstack_exec(stack, dialog);
  bool dialog_alive_after_box = false;
  // The callback ends its dialog, then runs a modal box in a loop of its own.
  p->on_event = [&](Event&) {
    dialog->running = false;
    // Made before the box is pushed, so the box lies above this loop's floor and the dialog below
    // it. If the inner dispatch dropped the ended dialog, it would destroy p and the callback that
    // is still running.
    NestedLoop nested(stack);
    auto* box = new Dialog(20, 8, 40, 10);
    auto* ok = new Probe(1, 1);
    int flag = 1;
    ok->on_event = [&](Event&) {
      box->running = false;
      flag = 0;
    };
    window_add(*box, ok);
    winstack_exec(stack, box);
    int loops = 0;
    // The limit of five rounds makes a lost event fail the test instead of hanging it.
    while (flag == 1 && loops++ < 5) {
      Event e = key(0x1C0D);
      EXPECT_EQ(winstack_dispatch(stack, e), 1);  // the box is gone: back at the loop's floor
    }
    // The dialog is still on the stack although its running flag is 0.
    dialog_alive_after_box = stack.size() == 1 && stack.top() == dialog && p->events.size() == 1;
  };
  Event ev = key(0x1C0D);
  EXPECT_EQ(winstack_dispatch(stack, ev), 1);  // the outer loop drops the dialog
  EXPECT_TRUE(dialog_alive_after_box);
  EXPECT_EQ(stack.size(), 0u);
  // The dialog, p, the box and ok; only the dialog had data.
  EXPECT_EQ(g_deleted_windows, 4);
  EXPECT_EQ(g_deleted_data, 1);
  EXPECT_EQ(screen_bytes(), before);
}

}  // namespace
