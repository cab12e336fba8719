#include "toolkit/event.h"

#include "tests/toolkit/toolkit_fixture.h"

namespace {

TEST(EventFromKeyWord, Table) {
  struct Case {
    std::uint16_t word;
    int type;
    std::uint8_t key;
  };
  const Case cases[] = {
      {0x011B, EV_CHAR, 0x1B},  // Esc
      {0x3B00, EV_KEY, 0x3B},   // F1
      {0x2E03, EV_CHAR, 0x03},  // Ctrl-C
      {0x1C0D, EV_CHAR, 0x0D},  // Enter
      {0x0F09, EV_CHAR, 0x09},  // Tab
      {0x0E08, EV_CHAR, 0x08},  // Backspace
      {0x4800, EV_KEY, 0x48},   // Up
      {0x5300, EV_KEY, 0x53},   // Del
      {0x273B, EV_CHAR, 0x3B},  // ';' has the key byte of F1
      {0x1EA0, EV_CHAR, 0xA0},  // Cyrillic а arrives as its CP866 byte
  };
  for (const Case& c : cases) {
    const Event ev = event_from_key_word(c.word);
    EXPECT_EQ(ev.type, c.type) << std::hex << c.word;
    EXPECT_EQ(ev.key, c.key) << std::hex << c.word;
  }
}

TEST(EventSource, KeyboardObjectDropsOnePendingKey) {
  FakeInput in;
  in.keys = {0x1C0D, 0x011B, 0x3B00};
  {
    Keyboard kbd(in);
    EXPECT_EQ(in.keys.size(), 2u);
    std::uint8_t key = 0;
    EXPECT_EQ(kbd_poll(kbd, key), EV_CHAR);
    EXPECT_EQ(key, 0x1B);
  }
  EXPECT_TRUE(in.keys.empty());
  Keyboard none(in);  // nothing pending: nothing taken, nothing blocks
  std::uint8_t key = 0;
  EXPECT_EQ(kbd_poll(none, key), EV_NONE);
}

TEST(EventSource, PressHeldAndReleasedElsewhereGivesOneClickThere) {
  FakeInput in;
  Mouse m(in);
  in.on_wait.assign(5, [] {});
  in.mouse = {{1, 10, 5}, {1, 11, 5}, {1, 30, 12}, {0, 31, 13}, {0, 40, 1}};
  int col = 0, row = 0;
  EXPECT_EQ(mouse_poll_click(m, col, row), EV_LEFT);
  EXPECT_EQ(col, 31);
  EXPECT_EQ(row, 13);
  EXPECT_GE(in.waits, 2);  // it waited for the release rather than spinning
  // No button: no event, one reading.
  EXPECT_EQ(mouse_poll_click(m, col, row), EV_NONE);
}

TEST(EventSource, ButtonPriority) {
  struct Case {
    int buttons, type;
  };
  const Case cases[] = {{1, EV_LEFT}, {3, EV_LEFT}, {2, EV_RIGHT}, {6, EV_RIGHT}, {4, EV_MIDDLE}, {7, EV_LEFT}};
  for (const Case& c : cases) {
    FakeInput in;
    in.on_wait.assign(5, [] {});
    Mouse m(in);
    in.mouse = {{c.buttons, 5, 6}, {0, 7, 8}};
    int col = 0, row = 0;
    EXPECT_EQ(mouse_poll_click(m, col, row), c.type) << c.buttons;
    EXPECT_EQ(col, 7);
    EXPECT_EQ(row, 8);
  }
}

TEST(EventSource, WaitBlocksAndServesTheKeyboardFirst) {
  FakeInput in;
  Keyboard kbd(in);
  Mouse m(in);
  EventSource src{&kbd, &m};
  // Nothing at first: the source waits; then a key and a click arrive together.
  in.on_wait.push_back([&] {
    in.keys.push_back(0x3B00);
    in.mouse.push_back({1, 20, 10});
    in.mouse.push_back({0, 20, 10});
  });
  Event ev;
  event_wait(src, ev);
  EXPECT_EQ(in.waits, 1);
  EXPECT_EQ(ev.type, EV_KEY);
  EXPECT_EQ(ev.key, 0x3B);
  event_wait(src, ev);
  EXPECT_EQ(ev.type, EV_LEFT);
  EXPECT_EQ(ev.col, 20);
  EXPECT_EQ(ev.row, 10);
  EXPECT_EQ(in.waits, 1);
}

}  // namespace
