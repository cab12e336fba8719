#include "toolkit/input_line.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/window_stack.h"

namespace {

Event k(std::uint8_t scan) { return Event{EV_KEY, scan, 0, 0}; }
Event c(std::uint8_t ch) { return Event{EV_CHAR, ch, 0, 0}; }
const Event kLeft = k(KEY_LEFT), kRight = k(KEY_RIGHT), kHome = k(KEY_HOME), kEnd = k(KEY_END),
            kDel = k(KEY_DEL), kBack = c(CH_BACKSPACE);

std::vector<Event> typed(std::string_view s) {
  std::vector<Event> v;
  for (char ch : s) v.push_back(c(static_cast<std::uint8_t>(ch)));
  return v;
}
std::vector<Event> times(int n, Event e) { return std::vector<Event>(static_cast<std::size_t>(n), e); }
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class InputLineTest : public ScreenTest {};

TEST_F(InputLineTest, EditingTable) {
  struct Case {
    const char* name;
    std::string text;  // initial buffer contents
    int size, width;
    std::string mask;
    std::uint8_t case_flag;
    std::vector<Event> events;
    std::string result;
    int cursor, first;
    std::string shown;  // the field's `width` cells after the events; empty: not checked
  };
  const Case cases[] = {
      {"mask 99 in 13 bytes", "", 13, 10, "99", 0, typed("1a23x"), "13", 2, 0, "13        "},
      {"mask X9", "", 13, 10, "X9", 0, typed("?a7"), "?7", 2, 0, ""},
      {"mask refuses other letters", "", 13, 10, "9A", 0, typed("1A"), "1", 2, 0, ""},
      {"full buffer insert drops the last", "abcde", 6, 10, "", 0, std::vector{kHome} + typed("X"),
       "Xabcd", 2, 0, "Xabcd     "},
      {"typing at the last position replaces", "abcde", 6, 10, "", 0, times(9, kRight) + typed("Z"),
       "abcdZ", 5, 0, ""},
      {"right past the text, then typing fills blanks", "ab", 8, 10, "", 0,
       times(4, kRight) + typed("Z"), "ab  Z", 6, 0, "ab  Z     "},
      {"right stops at size - 2", "", 4, 10, "", 0, times(5, kRight), "", 3, 0, ""},
      {"right at the field's edge scrolls", "abcdefgh", 20, 4, "", 0, times(5, kRight), "abcdefgh",
       4, 2, "cdef"},
      {"left at column 1 scrolls back", "abcdefgh", 20, 4, "", 0, times(5, kRight) + times(4, kLeft),
       "abcdefgh", 1, 1, "bcde"},
      {"left at position 0 does nothing", "abc", 20, 4, "", 0, times(3, kLeft), "abc", 1, 0, "abc "},
      {"end on an empty line", "", 20, 10, "", 0, {kEnd}, "", 1, 0, "          "},
      {"end on a short line", "abc", 20, 10, "", 0, {kEnd}, "abc", 3, 0, ""},
      {"end on a long line", "abcdefghijklmnopqrst", 30, 10, "", 0, {kEnd},
       "abcdefghijklmnopqrst", 1, 19, "t         "},
      {"home", "abcdefghijklmnopqrst", 30, 10, "", 0, {kEnd, kHome}, "abcdefghijklmnopqrst", 1, 0,
       "abcdefghij"},
      {"backspace at column 1 of a scrolled field", "abcdefghijklmnopqrst", 30, 10, "", 0,
       {kEnd, kBack}, "abcdefghijklmnopqrt", 1, 18, "t         "},
      {"backspace inside", "abcdef", 20, 10, "", 0, times(3, kRight) + std::vector{kBack},
       "abdef", 3, 0, "abdef     "},
      {"backspace at position 0", "abc", 20, 10, "", 0, {kBack}, "abc", 1, 0, ""},
      {"del", "abcdef", 20, 10, "", 0, times(2, kRight) + std::vector{kDel, kDel}, "abef", 3, 0,
       "abef      "},
      {"del past the end", "ab", 20, 10, "", 0, times(4, kRight) + std::vector{kDel}, "ab", 5, 0, ""},
      {"typing scrolls at the field's end", "", 10, 3, "", 0, typed("abcd"), "abcd", 3, 2, "cd "},
      {"upper case flag", "", 20, 10, "", CASE_UPPER, typed("aBz1"), "ABZ1", 5, 0, ""},
      {"lower case flag", "", 20, 10, "", CASE_LOWER, typed("aBZ1"), "abz1", 5, 0, ""},
      {"upper wins over lower", "", 20, 10, "", CASE_UPPER | CASE_LOWER, typed("ab"), "AB", 3, 0, ""},
      {"0x7F and control bytes refused, Cyrillic taken as it is", "", 20, 10, "", CASE_UPPER,
       {c(0x7F), c(0xA0), c(0x80), c(0xE0), c(0x01), c(0x0A), c('q')}, "\xA0\x80\xE0Q", 5, 0, ""},
      {"size 1 takes nothing", "", 1, 10, "", 0,
       typed("ab") + std::vector{kRight, kEnd, kBack, kDel, kLeft, kHome}, "", 1, 0, "          "},
      {"size 2 takes one character", "", 2, 10, "", 0, typed("ab") + std::vector{kRight}, "b", 1, 0, ""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    conio::reset_screen();
    std::vector<char> buf(static_cast<std::size_t>(std::max(t.size, 1)) + 8, '#');
    std::memcpy(buf.data(), t.text.c_str(), t.text.size() + 1);
    WindowStack stack;
    auto* d = new Window(nullptr, nullptr, 10, 5, 60, 10, 0x70, ' ', FRAME_DOUBLE, 0x7F, true, nullptr);
    auto* line = input_init(buf.data(), t.size, 2, 2, t.width, 0x1F, 0x30, nullptr, t.mask, nullptr,
                            t.case_flag);
    window_add(*d, line);
    ASSERT_EQ(winstack_exec(stack, d), 0);
    for (Event e : t.events) winstack_dispatch(stack, e);
    EXPECT_EQ(std::string(buf.data()), t.result);
    EXPECT_EQ(line->length, static_cast<int>(t.result.size()));
    EXPECT_EQ(line->cursor, t.cursor);
    EXPECT_EQ(line->first, t.first);
    // Nothing written past the buffer's (possibly reduced) size.
    for (std::size_t i = static_cast<std::size_t>(std::max(t.size, 1)); i < buf.size(); ++i)
      EXPECT_EQ(buf[i], '#') << i;
    if (!t.shown.empty()) {
      EXPECT_EQ(row_text(11, 6, t.width), t.shown);
      EXPECT_EQ(attr_at(11, 6), 0x1F);  // focused colour
    }
    EXPECT_EQ(ch_at(11 + t.width, 6), ' ');  // the cell after the field is never written
    conio::TextInfo ti{};
    conio::gettextinfo(&ti);
    EXPECT_EQ(ti.winleft + ti.curx - 1, 10 + t.cursor);  // the text cursor at the cursor column
  }
}

TEST_F(InputLineTest, SizeZeroIsHarmless) {
  char buf[2] = {'x', '\0'};
  InputLine line(buf, 0, 1, 1, 5, 0x1F, 0x30, nullptr, "", nullptr);
  for (Event e : typed("ab") + std::vector{kRight, kEnd, kBack, kDel, Event{EV_LEFT, 0, 4, 1}})
    line.handle_event(e);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(line.length, 0);
}

TEST_F(InputLineTest, ClickPlacesTheCursorAndFillsBlanks) {
  std::vector<char> buf(12, '\0');
  std::strcpy(buf.data(), "ab");
  WindowStack stack;
  auto* d = new Window(nullptr, nullptr, 10, 5, 60, 10, 0x70, ' ', FRAME_DOUBLE, 0x7F, true, nullptr);
  auto* line = input_init(buf.data(), 12, 2, 2, 20, 0x1F, 0x30, nullptr, "", nullptr);
  window_add(*d, line);
  winstack_exec(stack, d);
  Event click{EV_LEFT, 0, 16, 6};  // column 6 of the field: position 5
  winstack_dispatch(stack, click);
  EXPECT_EQ(line->cursor, 6);
  EXPECT_STREQ(buf.data(), "ab   ");
  click.col = 30;  // past size - 2: held at position 10
  winstack_dispatch(stack, click);
  EXPECT_EQ(line->cursor, 11);
  EXPECT_STREQ(buf.data(), "ab        ");
}

TEST_F(InputLineTest, EnterCallsBackWithClientDataAndFocusRedrawsTheShownPart) {
  char buf[30] = "abcdefghijklmnopqrst";
  struct Cmd : ClientData {};
  Cmd cmd;
  ClientData* got = nullptr;
  WindowStack stack;
  auto* d = new Window(nullptr, nullptr, 10, 5, 60, 10, 0x70, ' ', FRAME_DOUBLE, 0x7F, true, nullptr);
  auto* line = input_init(buf, 30, 2, 2, 10, 0x1F, 0x30,
                          [&](ClientData* target, Event&) { got = target; }, "", nullptr);
  auto* other = input_init(buf, 30, 2, 3, 10, 0x1F, 0x30, nullptr, "", nullptr);
  window_add(*d, line, other);
  winstack_exec(stack, d);
  Event e = k(KEY_END);
  winstack_dispatch(stack, e);
  e = c(CH_ENTER);
  winstack_dispatch(stack, e);
  EXPECT_EQ(got, line);
  line->client_data = &cmd;
  e = Event{EV_KEY, CH_ENTER, 0, 0};  // Enter as an extended key too
  winstack_dispatch(stack, e);
  EXPECT_EQ(got, &cmd);
  line->client_data = nullptr;
  // Tab away: the scrolled line is redrawn in its normal colour from its first shown character.
  e = c(CH_TAB);
  winstack_dispatch(stack, e);
  EXPECT_EQ(row_text(11, 6, 10), "t         ");
  EXPECT_EQ(attr_at(11, 6), 0x30);
  EXPECT_EQ(attr_at(11, 7), 0x1F);
  e = c(CH_TAB);
  winstack_dispatch(stack, e);
  EXPECT_EQ(row_text(11, 6, 10), "t         ");
  EXPECT_EQ(attr_at(11, 6), 0x1F);
}

}  // namespace

namespace {

TEST_F(InputLineTest, DrawShowsABufferTheCallerRewrote) {
  char buf[20] = "/home/user/long/dir";
  WindowStack stack;
  auto* d = new Window(nullptr, nullptr, 10, 5, 60, 10, 0x70, ' ', FRAME_DOUBLE, 0x7F, true, nullptr);
  auto* line = input_init(buf, 20, 2, 2, 10, 0x1F, 0x30, nullptr, "", nullptr);
  window_add(*d, line);
  winstack_exec(stack, d);
  std::strcpy(buf, "/tmp");
  line->draw();
  EXPECT_EQ(line->length, 4);
  EXPECT_EQ(row_text(11, 6, 10), "/tmp      ");
  Event end = k(KEY_END);
  winstack_dispatch(stack, end);
  EXPECT_EQ(line->cursor, 4);
}

}  // namespace
