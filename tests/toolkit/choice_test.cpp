#include "toolkit/choice.h"

#include <cstdint>
#include <string>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/window_stack.h"

namespace {

Event key(std::uint16_t word) { return event_from_key_word(word); }
Event click(int col, int row) { return Event{EV_LEFT, 0, col, row}; }

constexpr int kNormal = 0x70, kHigh = 0x1F, kHot = 0x74, kHighHot = 0x1E;
const char* const kItems[] = {" ~One", " ~Two", " T~hree"};

// A dialog at (10,5) with the group at its interior's (2,2): items in screen rows 6-8, the
// marker in column 13, the texts from column 16.
class ChoiceTest : public ScreenTest {
 protected:
  Window* dialog() {
    return new Window(nullptr, nullptr, 10, 5, 40, 12, kNormal, ' ', FRAME_SINGLE, kNormal, true,
                      nullptr);
  }
  void send(Event ev) { winstack_dispatch(stack, ev); }
  std::string markers() { return row_text(13, 6, 1) + row_text(13, 7, 1) + row_text(13, 8, 1); }
  WindowStack stack;
};

TEST_F(ChoiceTest, GeometryAndRows) {
  Window* d = dialog();
  RadioGroup* r = radio_init(2, 2, kHigh, kNormal, kHighHot, kHot, kItems, 3, nullptr);
  EXPECT_EQ(r->right - r->left, 7 + 5);  // the longest text, '~' counted, and the prefix
  EXPECT_EQ(r->bottom - r->top, 2);
  window_add(*d, r);
  ASSERT_EQ(winstack_exec(stack, d), 0);
  EXPECT_EQ(row_text(11, 6, 9), " (\x04)  One");  // focused: the current item is marked
  EXPECT_EQ(attr_at(11, 6), kHigh);
  EXPECT_EQ(attr_at(17, 6), kHighHot);  // 'O'
  EXPECT_EQ(row_text(11, 8, 11), " ( )  Three");
  EXPECT_EQ(attr_at(11, 8), kNormal);
  EXPECT_EQ(attr_at(18, 8), kHot);  // 'h'
}

TEST_F(ChoiceTest, RadioWritesTheIndexAfterEveryMove) {
  int index = 2;
  Window* d = dialog();
  window_add(*d, radio_init(2, 2, kHigh, kNormal, kHighHot, kHot, kItems, 3, &index));
  winstack_exec(stack, d);
  EXPECT_EQ(markers(), "  \x04");
  struct Step {
    Event ev;
    int index;
    const char* markers;
  };
  const Step steps[] = {
      {key(0x5000), 0, "\x04  "},        // Down from the last wraps to the first
      {key(0x4800), 2, "  \x04"},        // Up from the first wraps to the last
      {key(0x4800), 1, " \x04 "},
      {click(20, 6), 0, "\x04  "},       // a click chooses
      {key(0x3920), 0, "\x04  "},        // Space means nothing here
      {Event{EV_CHAR, 'P', 0, 0}, 0, "\x04  "},  // nor a typed letter
  };
  for (const Step& s : steps) {
    index = -5;  // written again after every event
    send(s.ev);
    EXPECT_EQ(index, s.index);
    EXPECT_EQ(markers(), s.markers);
  }
  EXPECT_EQ(attr_at(11, 6), kHigh);
  EXPECT_EQ(attr_at(11, 7), kNormal);
}

TEST_F(ChoiceTest, RadioIndexOutOfRangeStartsOnTheFirstItem) {
  for (int bad : {3, -1, 30000}) {
    int index = bad;
    Window* d = dialog();
    window_add(*d, radio_init(2, 2, kHigh, kNormal, kHighHot, kHot, kItems, 3, &index));
    winstack_exec(stack, d);
    EXPECT_EQ(index, 0) << bad;
    EXPECT_EQ(markers(), "\x04  ") << bad;
    send(key(0x5000));
    EXPECT_EQ(index, 1) << bad;
    stack.close_all();
  }
}

TEST_F(ChoiceTest, CheckWordsTickedByZero) {
  std::uint16_t flags[] = {0, 1, 7};
  Window* d = dialog();
  window_add(*d, check_init(2, 2, kHigh, kNormal, kHighHot, kHot, kItems, 3, flags));
  winstack_exec(stack, d);
  EXPECT_EQ(row_text(11, 6, 5), " [X] ");
  EXPECT_EQ(markers(), "X  ");
  send(key(0x3920));  // Space on the current item
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(markers(), "   ");
  EXPECT_EQ(attr_at(11, 6), kHigh);
  send(key(0x3920));
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(markers(), "X  ");
  // A click on an unticked item ticks it and moves the highlight to it.
  send(click(15, 8));
  EXPECT_EQ(flags[2], 0);
  EXPECT_EQ(markers(), "X X");
  EXPECT_EQ(attr_at(11, 8), kHigh);
  EXPECT_EQ(attr_at(11, 6), kNormal);
  // Up and Down move without ticking.
  send(key(0x4800));
  EXPECT_EQ(attr_at(11, 7), kHigh);
  EXPECT_EQ((std::array{flags[0], flags[1], flags[2]}), (std::array<std::uint16_t, 3>{0, 1, 0}));
}

TEST_F(ChoiceTest, EmptyGroupIgnoresEverything) {
  std::uint16_t flags[1] = {1};
  int index = 4;
  CheckGroup c(2, 2, kHigh, kNormal, kHighHot, kHot, nullptr, 3, flags);
  RadioGroup r(2, 2, kHigh, kNormal, kHighHot, kHot, kItems, 0, &index);
  for (Event ev : {key(0x5000), key(0x3920), click(11, 6)}) {
    c.handle_event(ev);
    r.handle_event(ev);
  }
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(index, 0);
}

}  // namespace
