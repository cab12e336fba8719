#include "toolkit/menu.h"

#include <memory>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/window_stack.h"

namespace {

Event key(std::uint16_t word) { return event_from_key_word(word); }

// Empties the stack before a kept window that lives in the test goes.
struct Drain {
  WindowStack& stack;
  ~Drain() { stack.close_all(); }
};

class MenuTest : public ScreenTest {
 protected:
  std::vector<int> ran;
  Callback record(int k) {
    return [this, k](ClientData*, Event&) { ran.push_back(k); };
  }
  // Three items; a separator after the first.
  Menu* three(bool sep_first = true) {
    return menu_init(title_init(" Menu ", 0x74, 0x74), 4, 3, 0x20, 0x70, 0x24, 0x74, FRAME_SINGLE,
                     {{"  ~One  ", record(0), sep_first},
                      {"  ~Two  ", record(1), false},
                      {"  T~hree", record(2), true}},  // the last item's separator is ignored
                     false, "Menu topic");
  }
  WindowStack stack;
};

TEST_F(MenuTest, SizeRowsAndSeparators) {
  std::unique_ptr<Menu> m(three());
  EXPECT_EQ(m->right, 4 + 8);
  EXPECT_EQ(m->bottom - m->top + 1, 4);  // three items and one separator
  std::unique_ptr<Menu> plain(three(false));
  EXPECT_EQ(plain->bottom - plain->top + 1, 3);
  EXPECT_EQ((std::array{m->item_at_row(3), m->item_at_row(4), m->item_at_row(5), m->item_at_row(6),
                        m->item_at_row(7)}),
            (std::array{0, -1, 1, 2, -1}));
}

TEST_F(MenuTest, DrawsItemsSeparatorAndHighlight) {
  Menu* m = three();
  ASSERT_EQ(winstack_exec(stack, m), 0);
  EXPECT_EQ(row_text(4, 3, 6), "  One ");
  EXPECT_EQ(attr_at(4, 3), 0x20);  // the current item, highlighted
  EXPECT_EQ(attr_at(6, 3), 0x24);  // its hot letter
  EXPECT_EQ(row_text(4, 4, 9), std::string(9, '\xC4'));  // ─ across the interior
  EXPECT_EQ(ch_at(3, 4), 0xB3);  // the frame beside it
  EXPECT_EQ(row_text(4, 5, 5), "  Two");
  EXPECT_EQ(attr_at(4, 5), 0x70);
  EXPECT_EQ(attr_at(6, 5), 0x74);
  EXPECT_EQ(row_text(4, 6, 7), "  Three");
  EXPECT_EQ(attr_at(6, 6), 0x70);
  EXPECT_EQ(attr_at(7, 6), 0x74);
}

TEST_F(MenuTest, UpAndDownWrapEnterRuns) {
  Menu* m = three();
  winstack_exec(stack, m);
  struct Step {
    std::uint16_t word;
    int current;
  };
  const Step steps[] = {{0x4800, 2}, {0x5000, 0}, {0x5000, 1}, {0x5000, 2}, {0x5000, 0}, {0x4800, 2}};
  for (const Step& s : steps) {
    Event ev = key(s.word);
    winstack_dispatch(stack, ev);
    EXPECT_EQ(m->current, s.current);
  }
  EXPECT_EQ(attr_at(4, 6), 0x20);
  EXPECT_EQ(attr_at(4, 3), 0x70);
  Event ev = key(0x1C0D);
  winstack_dispatch(stack, ev);
  EXPECT_EQ(ran, std::vector<int>{2});
  // Tab, right clicks and hot letters do nothing.
  for (Event e : {key(0x0F09), key(0x1474), Event{EV_RIGHT, 0, 6, 5}}) winstack_dispatch(stack, e);
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_EQ(m->current, 2);
}

TEST_F(MenuTest, ClicksOnItemsRunThemAndOnSeparatorsNothing) {
  Menu* m = three();
  winstack_exec(stack, m);
  Event sep{EV_LEFT, 0, 6, 4};
  winstack_dispatch(stack, sep);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(m->current, 0);
  Event two{EV_LEFT, 0, 6, 5};
  winstack_dispatch(stack, two);
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(m->current, 1);
  EXPECT_EQ(attr_at(4, 5), 0x20);
}

TEST_F(MenuTest, EmptyMenuIgnoresKeys) {
  Menu m(nullptr, 4, 3, 0x20, 0x70, 0x24, 0x74, FRAME_SINGLE, {}, true, nullptr);
  EXPECT_EQ(m.open(), 2);  // no rows at all
  for (Event e : {key(0x4800), key(0x5000), key(0x1C0D), Event{EV_LEFT, 0, 4, 3}}) m.handle_event(e);
  EXPECT_EQ(m.current, 0);
}

TEST_F(MenuTest, EscClosesAndAKeptMenuCanBePushedAgain) {
  paint_pattern();
  const std::string before = screen_bytes();
  std::unique_ptr<Menu> sub(three());
  sub->kept = true;
  Drain drain{stack};
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(winstack_exec(stack, sub.get()), 0);
    EXPECT_EQ(row_text(5, 2, 6), " Menu ");  // its title survives closing
    EXPECT_EQ(attr_at(4, 3 + (round == 0 ? 0 : 2)), 0x20);  // the current item survives too
    Event down = key(0x5000);
    if (round == 0) winstack_dispatch(stack, down);
    Event esc = key(0x011B);
    EXPECT_EQ(winstack_dispatch(stack, esc), 1);
    EXPECT_EQ(stack.size(), 0u);
    EXPECT_EQ(screen_bytes(), before);
  }
  EXPECT_EQ(sub->current, 1);
}

TEST_F(MenuTest, SubmenuStoppedByItsItemAndPushedFromTheMainMenu) {
  std::unique_ptr<Menu> sub(menu_init(nullptr, 10, 6, 0x20, 0x70, 0x24, 0x74, FRAME_SINGLE,
                                      {{" ~Copy ", record(7)}, {" ~Exit ", stop_cb}}, false, nullptr));
  sub->kept = true;
  Drain drain{stack};
  Menu* main_menu = menu_init(nullptr, 4, 3, 0x20, 0x70, 0x24, 0x74, FRAME_SINGLE,
                              {{" ~Sub ", [&](ClientData*, Event&) { winstack_exec(stack, sub.get()); }},
                               {" ~Quit ", stop_cb}},
                              false, nullptr);
  winstack_exec(stack, main_menu);
  for (int round = 0; round < 2; ++round) {
    Event enter = key(0x1C0D);
    winstack_dispatch(stack, enter);
    ASSERT_EQ(stack.top(), sub.get());
    Event down = key(0x5000);
    if (round == 0) winstack_dispatch(stack, down);
    enter = key(0x1C0D);
    winstack_dispatch(stack, enter);  // " Exit "
    ASSERT_EQ(stack.top(), main_menu);
  }
  Event down = key(0x5000), enter = key(0x1C0D);
  winstack_dispatch(stack, down);
  EXPECT_EQ(winstack_dispatch(stack, enter), 1);
  EXPECT_TRUE(ran.empty());
}

class ButtonTest : public ScreenTest {};

TEST_F(ButtonTest, WidthShadowAndColours) {
  WindowStack stack;
  auto* d = new Window(nullptr, nullptr, 10, 5, 50, 12, 0x7E, ' ', FRAME_DOUBLE, 0x7F, false, nullptr);
  auto* b = button_init(" ~Copy file", 3, 2, 0x2F, 0x20, 0x2E, 0x24, nullptr, nullptr);
  auto* c = button_init(" ~Exit ", 3, 5, 0x2F, 0x20, 0x2E, 0x24, nullptr, nullptr);
  window_add(*d, b, c);
  EXPECT_EQ(b->right - b->left + 1, 12);  // 11 characters with one '~'
  ASSERT_EQ(winstack_exec(stack, d), 0);
  // Button at (12,6)-(23,6); text from column 12; its shadow below and beside it.
  EXPECT_EQ(row_text(12, 6, 10), " Copy file");
  EXPECT_EQ(attr_at(12, 6), 0x2F);  // focused (first selectable)
  EXPECT_EQ(attr_at(13, 6), 0x2E);  // focused hot letter
  EXPECT_EQ(attr_at(24, 6), 0x70);  // ▄ in the owner's background
  EXPECT_EQ(ch_at(24, 6), 0xDC);
  for (int x = 13; x <= 24; ++x) {
    EXPECT_EQ(ch_at(x, 7), 0xDF) << x;
    EXPECT_EQ(attr_at(x, 7), 0x70) << x;
  }
  EXPECT_EQ(ch_at(12, 7), ' ');
  EXPECT_EQ(attr_at(12, 9), 0x20);  // the other button, normal
  EXPECT_EQ(attr_at(13, 9), 0x24);
  Event tab = event_from_key_word(0x0F09);
  winstack_dispatch(stack, tab);
  EXPECT_EQ(attr_at(12, 6), 0x20);
  EXPECT_EQ(attr_at(12, 9), 0x2F);
  EXPECT_EQ(attr_at(13, 9), 0x2E);
}

TEST_F(ButtonTest, OverlongTextIsCut) {
  Button b("0123456789012345678901234", 1, 1, 0x2F, 0x20, 0x2E, 0x24, nullptr, nullptr);
  EXPECT_EQ(b.text(), "0123456789012345678");
  EXPECT_EQ(b.right, 1 + 19);
}

TEST_F(ButtonTest, PressRunsTheCallbackThenClearsTheFlag) {
  WindowStack stack;
  int flag = 1;
  int flag_during_callback = -1;
  auto* d = new Window(nullptr, nullptr, 10, 5, 50, 12, 0x70, ' ', FRAME_DOUBLE, 0x7F, false, nullptr);
  auto* b = button_init(" ~Ok ", 3, 2, 0x2F, 0x20, 0x2E, 0x24,
                        [&](ClientData* target, Event& ev) {
                          flag_during_callback = flag;
                          stop_owner_cb(target, ev);
                        },
                        &flag);
  window_add(*d, b);
  winstack_exec(stack, d);
  for (Event e : {event_from_key_word(0x3920), Event{EV_RIGHT, 0, 13, 6}}) {
    winstack_dispatch(stack, e);  // Space and right clicks do nothing
  }
  EXPECT_EQ(flag, 1);
  Event enter = event_from_key_word(0x1C0D);
  EXPECT_EQ(winstack_dispatch(stack, enter), 1);  // the dialog ended and was dropped
  EXPECT_EQ(flag_during_callback, 1);
  EXPECT_EQ(flag, 0);
  // A left click presses too; without a callback only the flag changes.
  Button lone(" ~X ", 1, 1, 0x2F, 0x20, 0x2E, 0x24, nullptr, &flag);
  flag = 1;
  Event left{EV_LEFT, 0, 1, 1};
  lone.handle_event(left);
  EXPECT_EQ(flag, 0);
}

}  // namespace
