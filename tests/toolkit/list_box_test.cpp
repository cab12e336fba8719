#include "toolkit/list_box.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

namespace {

Event key(std::uint16_t word) { return event_from_key_word(word); }
Event typed(char c) { return Event{EV_CHAR, static_cast<std::uint8_t>(c), 0, 0}; }
Event click(int col, int row, int type = EV_LEFT) { return Event{type, 0, col, row}; }
const Event kUp = key(0x4800), kDown = key(0x5000), kPgUp = key(0x4900), kPgDn = key(0x5100),
            kHome = key(0x4700), kEnd = key(0x4F00), kIns = key(0x5200), kLeft = key(0x4B00),
            kRight = key(0x4D00), kEnter = key(0x1C0D);

constexpr int kAttr = 0x30, kMarked = 0x3E, kCursor = 0x0F, kMarkedCursor = 0x0E, kBar = 0x31;

// A dialog framed at (5,3)-(40,16): the list in screen rows 4-13, columns 6-34 (10 rows), the
// vertical bar in column 36 over rows 4-13 (track rows 5-12), the horizontal bar in row 14
// over columns 6-34.
class ListTest : public ScreenTest {
 protected:
  static constexpr int kTop = 4, kLeftCol = 6, kBarCol = 36, kHRow = 14;

  void build(int n, bool with_marks = true, int bar_rows = 10) {
    count = n;
    lines.clear();
    for (int i = 0; i < n; ++i) lines.push_back("Item " + std::to_string(i));
    ptrs.clear();
    for (auto& s : lines) ptrs.push_back(s.c_str());
    marks.assign(static_cast<std::size_t>(std::max(n, 1)), 1);
    auto* d = new Window(nullptr, nullptr, 5, 3, 40, 16, kAttr, ' ', FRAME_SINGLE, kAttr, true,
                         nullptr);
    list = listbox_init(2, 2, 30, 11, kMarked, kAttr, kCursor, kMarkedCursor, ptrs.data(),
                        with_marks ? marks.data() : nullptr, &count,
                        [this](ClientData* target, Event& ev) {
                          calls.push_back(ev.key);
                          EXPECT_EQ(target, list);
                        });
    vbar = vscroll_init(32, 2, 1 + bar_rows, &count, kBar);
    hbar = hscroll_init(2, 12, 30, &list->widest, kBar);
    window_add(*d, list, vbar, hbar);
    ASSERT_EQ(winstack_exec(stack, d), 0);
  }
  void send(Event ev) { winstack_dispatch(stack, ev); }
  void send_all(std::initializer_list<Event> evs) {
    for (Event ev : evs) send(ev);
  }
  std::string shown(int row) { return row_text(kLeftCol, kTop + row - 1, 8); }
  // Track rows holding the thumb.
  std::vector<int> thumb_rows() {
    std::vector<int> r;
    for (int row = kTop; row <= kTop + 9; ++row)
      if (ch_at(kBarCol, row) == 0xFE) r.push_back(row);
    return r;
  }

  int count = 0;
  std::vector<std::string> lines;
  std::vector<const char*> ptrs;
  std::vector<std::uint16_t> marks;
  std::vector<int> calls;
  ListBox* list = nullptr;
  VScrollBar* vbar = nullptr;
  HScrollBar* hbar = nullptr;
  WindowStack stack;
};

TEST_F(ListTest, DrawsRowsCursorAndBars) {
  build(100);
  EXPECT_EQ(shown(1), "Item 0  ");
  EXPECT_EQ(shown(10), "Item 9  ");
  EXPECT_EQ(attr_at(kLeftCol, kTop), kCursor);  // focused by the stack
  EXPECT_EQ(attr_at(34, kTop), kCursor);         // across the whole row
  EXPECT_EQ(attr_at(kLeftCol, kTop + 1), kAttr);
  EXPECT_EQ(ch_at(kBarCol, kTop), 0x1E);
  EXPECT_EQ(ch_at(kBarCol, kTop + 9), 0x1F);
  EXPECT_EQ(ch_at(kBarCol, kTop + 2), 0xB0);
  EXPECT_EQ(thumb_rows(), std::vector<int>{kTop + 1});
  EXPECT_EQ(row_text(kLeftCol, kHRow, 2), "\x11\xFE");
  EXPECT_EQ(ch_at(34, kHRow), 0x10);
}

TEST_F(ListTest, EndShowsTheLastPageWithTheThumbInTheLastTrackRow) {
  build(100);
  send(kEnd);
  EXPECT_EQ(listbox_selected_index(*list), 99);
  EXPECT_EQ(shown(1), "Item 90 ");
  EXPECT_EQ(shown(10), "Item 99 ");
  EXPECT_EQ(attr_at(kLeftCol, kTop + 9), kCursor);
  EXPECT_EQ(attr_at(kLeftCol, kTop + 8), kAttr);
  EXPECT_EQ(thumb_rows(), std::vector<int>{kTop + 8});
  EXPECT_STREQ(listbox_selected_text(*list), "Item 99");
  send(kHome);
  EXPECT_EQ(shown(1), "Item 0  ");
  EXPECT_EQ(thumb_rows(), std::vector<int>{kTop + 1});
}

TEST_F(ListTest, MovesTable) {
  struct Case {
    const char* name;
    int count;
    std::vector<Event> events;
    int cursor, first;
  };
  const Case cases[] = {
      {"down on the last item", 100, {kEnd, kDown}, 99, 90},
      {"up on the first item", 100, {kUp}, 0, 0},
      {"PgDn with 3 items left", 100, {kEnd, kUp, kUp, kUp, kPgDn}, 99, 90},
      {"PgDn inside the page", 100, {kPgDn}, 8, 0},
      {"PgDn past the page scrolls", 100, {kPgDn, kPgDn}, 16, 7},
      {"PgUp past the top", 100, {kDown, kDown, kPgUp}, 0, 0},
      {"up above the page", 100, {kEnd, kPgUp, kPgUp}, 83, 83},
      {"short list: End inside the rows", 4, {kEnd}, 3, 0},
      {"typed P moves like Down", 100, {typed('P'), typed('P')}, 2, 0},
      {"typed O, G, Q, I, H", 100, {typed('O'), typed('G'), typed('Q'), typed('I'), typed('Q'),
                                    typed('H')}, 7, 0},
      {"a click on a row", 100, {click(10, kTop + 6)}, 6, 0},
      {"a click on the row of no item", 4, {click(10, kTop + 6)}, 0, 0},
      {"track click", 100, {click(kBarCol, kTop + 9 - 1)}, 99, 90},
      {"arrow clicks", 100, {click(kBarCol, kTop + 9), click(kBarCol, kTop + 9),
                             click(kBarCol, kTop)}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.count);
    for (Event ev : c.events) send(ev);
    EXPECT_EQ(listbox_selected_index(*list), c.cursor);
    EXPECT_EQ(list->first, c.first);
    EXPECT_EQ(vbar->position, c.cursor);
    stack.close_all();
  }
}

TEST_F(ListTest, BarPositionFollowsTheCursorAfterRandomInput) {
  build(57);
  std::mt19937 rng(7);
  const Event pool[] = {kUp, kDown, kPgUp, kPgDn, kHome, kEnd, kIns, typed('P'), typed('H'),
                        click(kBarCol, kTop), click(kBarCol, kTop + 9), click(kBarCol, kTop + 4),
                        click(12, kTop + 3), click(12, kTop + 8, EV_RIGHT), kLeft, kRight};
  for (int i = 0; i < 400; ++i) {
    Event ev = pool[rng() % std::size(pool)];
    send(ev);
    const int at = listbox_selected_index(*list);
    ASSERT_EQ(vbar->position, at) << "step " << i;
    ASSERT_EQ(thumb_rows().size(), 1u);
    const int row = kTop + list->cursor_row - 1;
    const std::string& text = lines[static_cast<std::size_t>(at)];
    const std::string rest = static_cast<std::size_t>(list->offset) < text.size()
                                 ? text.substr(static_cast<std::size_t>(list->offset))
                                 : "";
    ASSERT_EQ(shown(list->cursor_row), (rest + std::string(8, ' ')).substr(0, 8));
    ASSERT_EQ(attr_at(kLeftCol, row), marks[static_cast<std::size_t>(at)] == 0 ? kMarkedCursor
                                                                              : kCursor);
    ASSERT_EQ(hbar->position, list->offset);
  }
}

TEST_F(ListTest, MarksWithInsAndRightClick) {
  build(5);
  send(kIns);  // marks item 0 and moves on
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(listbox_selected_index(*list), 1);
  EXPECT_EQ(attr_at(kLeftCol, kTop), kMarked);
  EXPECT_EQ(calls, std::vector<int>{0x52});
  send(kEnd);
  send(kIns);  // on the last item: marked, the cursor stays
  EXPECT_EQ(marks[4], 0);
  EXPECT_EQ(listbox_selected_index(*list), 4);
  EXPECT_EQ(attr_at(kLeftCol, kTop + 4), kMarkedCursor);
  send(kIns);
  EXPECT_EQ(marks[4], 1);
  EXPECT_EQ(attr_at(kLeftCol, kTop + 4), kCursor);
  calls.clear();
  send(click(12, kTop + 4, EV_RIGHT));  // right click on the last item
  EXPECT_EQ(marks[4], 0);
  EXPECT_EQ(attr_at(kLeftCol, kTop + 4), kMarkedCursor);
  send(click(12, kTop + 2, EV_RIGHT));  // on another item: toggled, the cursor stays
  EXPECT_EQ(marks[2], 0);
  EXPECT_EQ(attr_at(kLeftCol, kTop + 2), kMarked);
  EXPECT_EQ(listbox_selected_index(*list), 4);
  EXPECT_EQ(calls.size(), 2u);
  const std::string before = screen_bytes();
  send(click(12, kTop + 7, EV_RIGHT));  // an empty row below the last item
  send(click(12, kTop + 7));
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ((std::vector<std::uint16_t>(marks.begin(), marks.end())),
            (std::vector<std::uint16_t>{0, 1, 0, 1, 0}));
  send(kEnter);
  EXPECT_EQ(calls.back(), 0x0D);
}

TEST_F(ListTest, WithoutMarksInsAndRightClickDoNothing) {
  build(5, false);
  send_all({kIns, click(12, kTop + 2, EV_RIGHT)});
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(listbox_selected_index(*list), 0);
}

TEST_F(ListTest, SidewaysPastShortLines) {
  build(0);
  lines = {"ab", std::string(100, 'x') + "end"};
  ptrs = {lines[0].c_str(), lines[1].c_str()};
  list->texts = ptrs.data();
  marks.assign(2, 1);
  list->marks = marks.data();
  count = 2;
  list->draw();
  for (int i = 0; i < 5; ++i) send(kRight);
  EXPECT_EQ(list->offset, 5);
  EXPECT_EQ(hbar->position, 5);
  EXPECT_EQ(row_text(kLeftCol, kTop, 4), "    ");  // the short line shows nothing
  EXPECT_EQ(row_text(kLeftCol, kTop + 1, 4), "xxxx");
  for (int i = 0; i < 200; ++i) send(kRight);
  EXPECT_EQ(list->offset, 79);  // below the widest line
  EXPECT_EQ(hbar->position, 79);
  EXPECT_EQ(ch_at(33, kHRow), 0xFE);  // the thumb in the last track cell
  send(click(kLeftCol, kHRow));       // the left arrow
  EXPECT_EQ(list->offset, 78);
  EXPECT_EQ(hbar->position, 78);
}

TEST_F(ListTest, EmptyListAndNullCallbackAreHarmless) {
  build(0);
  const std::string before = screen_bytes();
  send_all({kDown, kEnd, kIns, kEnter, click(12, kTop), click(12, kTop, EV_RIGHT),
            click(kBarCol, kTop + 3), click(kBarCol, kTop)});
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_TRUE(thumb_rows().empty());
  EXPECT_EQ(listbox_selected_index(*list), -1);
  EXPECT_STREQ(listbox_selected_text(*list), "");
  stack.close_all();

  count = 3;
  lines = {"a", "b", "c"};
  ptrs = {lines[0].c_str(), nullptr, lines[2].c_str()};  // a missing string shows as empty
  auto* d = new Window(nullptr, nullptr, 5, 3, 40, 16, kAttr, ' ', FRAME_SINGLE, kAttr, true,
                       nullptr);
  ListBox* plain = listbox_init_text(2, 2, 30, 11, kAttr, kCursor, ptrs.data(), &count, 80);
  window_add(*d, plain);
  winstack_exec(stack, d);
  send_all({kEnter, kIns, kDown});
  EXPECT_EQ(listbox_selected_index(*plain), 1);
  EXPECT_STREQ(listbox_selected_text(*plain), "");
}

TEST_F(ListTest, ShortScrollBars) {
  // A bar of two rows has no track: no thumb over its arrows, clicks only step.
  build(30, true, 2);
  EXPECT_EQ(ch_at(kBarCol, kTop), 0x1E);
  EXPECT_EQ(ch_at(kBarCol, kTop + 1), 0x1F);
  send_all({kEnd, click(kBarCol, kTop + 1), click(kBarCol, kTop)});
  EXPECT_EQ(listbox_selected_index(*list), 28);
  EXPECT_EQ(vbar->position, 28);
  EXPECT_EQ(ch_at(kBarCol, kTop + 1), 0x1F);
  stack.close_all();
  build(30, true, 3);  // one track cell: the thumb always there
  EXPECT_EQ(ch_at(kBarCol, kTop + 1), 0xFE);
  send(click(kBarCol, kTop + 1));  // the one track cell stands for the last item
  EXPECT_EQ(listbox_selected_index(*list), 29);
  EXPECT_EQ(ch_at(kBarCol, kTop + 1), 0xFE);
}

TEST_F(ListTest, CountShrinkingUnderTheCursorKeepsEverythingInRange) {
  build(100);
  send(kEnd);
  count = 5;  // the caller's list changed without a redraw
  EXPECT_EQ(listbox_selected_index(*list), 4);
  EXPECT_STREQ(listbox_selected_text(*list), "Item 4");
  send(kUp);
  EXPECT_EQ(listbox_selected_index(*list), 3);
  EXPECT_EQ(vbar->position, 3);
  EXPECT_EQ(shown(1), "Item 0  ");
  EXPECT_EQ(shown(6), "        ");  // rows past the new count are blank
  send_all({kIns, click(12, kTop + 8, EV_RIGHT), kEnd, kPgDn});
  EXPECT_EQ(listbox_selected_index(*list), 4);
  EXPECT_EQ(vbar->position, 4);
  count = 0;
  send_all({kUp, kIns, kEnter});
  EXPECT_EQ(listbox_selected_index(*list), -1);
}

TEST_F(ListTest, CallbackGetsTheClientData) {
  build(3);
  struct Data : ClientData {};
  Data data;
  list->client_data = &data;
  ClientData* got = nullptr;
  list->callback = [&](ClientData* t, Event&) { got = t; };
  send(kEnter);
  EXPECT_EQ(got, &data);
  list->client_data = nullptr;
}

}  // namespace
