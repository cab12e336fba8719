#include "toolkit/window.h"

#include <memory>

#include "platform/console/cp866.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

using WindowDraw = ScreenTest;

Window* framed(int l, int t, int r, int b, int style, Title* title = nullptr, bool no_shadow = true) {
  return new Window(nullptr, title, l, t, r, b, 0x70, ' ', style, 0x7F, no_shadow, nullptr);
}

TEST_F(WindowDraw, FrameCharactersOfEachStyle) {
  struct Case {
    int style;
    const char* glyphs;  // top-left, top-right, bottom-left, bottom-right, vertical, horizontal
  };
  const Case cases[] = {
      {0, "╔╗╚╝║═"_cp}, {1, "┌┐└┘│─"_cp}, {2, "██████"_cp}, {3, "╒╕╘╛│═"_cp}};
  for (const Case& c : cases) {
    conio::reset_screen();
    std::unique_ptr<Window> w(framed(10, 5, 14, 7, c.style));
    ASSERT_EQ(w->open(), 0);
    w->draw();
    const auto g = [&](int i) { return static_cast<unsigned char>(c.glyphs[i]); };
    SCOPED_TRACE(c.style);
    EXPECT_EQ(ch_at(9, 4), g(0));
    EXPECT_EQ(ch_at(15, 4), g(1));
    EXPECT_EQ(ch_at(9, 8), g(2));
    EXPECT_EQ(ch_at(15, 8), g(3));
    for (int y = 5; y <= 7; ++y) {
      EXPECT_EQ(ch_at(9, y), g(4));
      EXPECT_EQ(ch_at(15, y), g(4));
    }
    for (int x = 10; x <= 14; ++x) {
      EXPECT_EQ(ch_at(x, 4), g(5));
      EXPECT_EQ(ch_at(x, 8), g(5));
      EXPECT_EQ(attr_at(x, 6), 0x70);  // interior
    }
    EXPECT_EQ(attr_at(9, 4), 0x7F);
    EXPECT_EQ(ch_at(8, 4), ' ');   // nothing outside the frame
    EXPECT_EQ(ch_at(16, 9), ' ');
    w->close();
  }
  // Style 4 has no frame at all.
  conio::reset_screen();
  std::unique_ptr<Window> w(framed(10, 5, 14, 7, FRAME_NONE));
  EXPECT_TRUE(w->no_frame);
  ASSERT_EQ(w->open(), 0);
  w->draw();
  EXPECT_EQ(cell(9, 4), conio::Cell{});
  EXPECT_EQ(attr_at(10, 5), 0x70);
  w->close();
}

TEST_F(WindowDraw, ChildPlacedInOwnersInterior) {
  std::unique_ptr<Window> w(framed(10, 5, 40, 15, 0));
  auto* child = new Window(nullptr, nullptr, 1, 1, 3, 2, 0x1F, ' ', FRAME_NONE, 0, true, nullptr);
  auto* second = new Window(nullptr, nullptr, 5, 4, 6, 4, 0x1F, ' ', FRAME_NONE, 0, true, nullptr);
  window_add(*w, child, second);
  ASSERT_EQ(w->open(), 0);
  EXPECT_EQ(child->owner, w.get());
  EXPECT_EQ((std::array{child->left, child->top, child->right, child->bottom}),
            (std::array{10, 5, 12, 6}));
  EXPECT_EQ((std::array{second->left, second->top, second->right, second->bottom}),
            (std::array{14, 8, 15, 8}));
  EXPECT_EQ(w->focused, child);  // the first selectable child
  w->close();
}

TEST_F(WindowDraw, OpenRefusesInteriorsOffTheScreen) {
  struct Case {
    int l, t, r, b, result;
  };
  const Case cases[] = {
      {1, 1, 80, 25, 0},  {0, 5, 10, 6, 2},   {5, 0, 10, 6, 2},  {5, 5, 81, 6, 2},
      {5, 5, 10, 26, 2},  {10, 5, 9, 6, 2},   {5, 6, 10, 5, 2},  {80, 25, 80, 25, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Window> w(framed(c.l, c.t, c.r, c.b, 0));
    EXPECT_EQ(w->open(), c.result) << c.l << "," << c.t << "-" << c.r << "," << c.b;
    if (c.result == 0) w->close();
  }
  // A child that lands off the screen fails its owner's open with 2.
  std::unique_ptr<Window> w(framed(70, 5, 79, 10, 0));
  window_add(*w, new Window(nullptr, nullptr, 5, 1, 15, 1, 0x07, ' ', FRAME_NONE, 0, true, nullptr));
  EXPECT_EQ(w->open(), 2);
}

TEST_F(WindowDraw, PushThenPopRestoresTheScreen) {
  struct Case {
    int l, t, r, b, style;
    bool shadow;
  };
  // Inside, at each edge and corner, full width: frames and shadows partly off the screen.
  const Case cases[] = {
      {10, 5, 30, 10, 0, true}, {1, 1, 20, 5, 1, true},    {60, 20, 80, 25, 0, true},
      {1, 1, 80, 25, 0, true},  {2, 2, 79, 24, 3, true},   {1, 10, 80, 12, 2, true},
      {70, 3, 80, 8, FRAME_NONE, false}, {5, 24, 20, 25, FRAME_NONE, true},
  };
  for (const Case& c : cases) {
    conio::reset_screen();
    paint_pattern();
    const std::string before = screen_bytes();
    WindowStack stack;
    auto* w = framed(c.l, c.t, c.r, c.b, c.style, title_init("~Title"_cpv, 0x74, 0x70), !c.shadow);
    ASSERT_EQ(winstack_exec(stack, w), 0);
    EXPECT_NE(screen_bytes(), before);
    stack.close_all();
    EXPECT_EQ(screen_bytes(), before) << c.l << "," << c.t << "-" << c.r << "," << c.b;
  }
}

TEST_F(WindowDraw, TitleColumns) {
  struct Case {
    int l, r;
    const char* text;
    int col;  // first cell of the title
  };
  // col = left + (right - left + 2) / 2 - L / 2 - 1, L counting the '~' marks.
  const Case cases[] = {
      {10, 29, " Menu ", 16},
      {10, 29, " ~Menu ", 16},  // the mark counts: L = 7
      {20, 24, " A very long title ", 13},
      {70, 75, " A title running off the screen ", 56},
  };
  for (const Case& c : cases) {
    conio::reset_screen();
    const int len = static_cast<int>(std::string_view(c.text).size());
    ASSERT_EQ(c.col, c.l + (c.r - c.l + 2) / 2 - len / 2 - 1) << c.text;
    std::unique_ptr<Window> w(framed(c.l, 5, c.r, 8, 0, title_init(c.text, 0x7E, 0x71)));
    ASSERT_EQ(w->open(), 0);
    w->draw();
    const std::string shown = [&] {
      std::string s;
      for (char ch : std::string_view(c.text))
        if (ch != '~') s += ch;
      return s;
    }();
    const int visible = std::min(static_cast<int>(shown.size()), 80 - c.col + 1);
    EXPECT_EQ(row_text(c.col, 4, visible), shown.substr(0, static_cast<std::size_t>(visible)));
    EXPECT_EQ(attr_at(c.col, 4), 0x71);
    EXPECT_NE(attr_at(c.col - 1, 4), 0x71);  // the title starts exactly there
    w->close();
  }
  // The hot letter takes the hot attribute.
  conio::reset_screen();
  std::unique_ptr<Window> w(framed(10, 5, 29, 8, 0, title_init(" ~Menu ", 0x7E, 0x71)));
  ASSERT_EQ(w->open(), 0);
  w->draw();
  EXPECT_EQ(ch_at(17, 4), 'M');
  EXPECT_EQ(attr_at(17, 4), 0x7E);
  EXPECT_EQ(attr_at(18, 4), 0x71);
  w->close();
}

TEST_F(WindowDraw, ShadowStrips) {
  struct Case {
    int style;
    int l, t, r, b;
    // the two strips: row (from col, to col), column (from row, to row)
    int row, row_from, row_to, col, col_from, col_to;
  };
  const Case cases[] = {
      {0, 10, 5, 20, 8, 10, 11, 22, 22, 5, 10},
      {FRAME_NONE, 10, 5, 20, 8, 9, 11, 21, 21, 6, 9},
      {0, 2, 2, 79, 23, 25, 3, 80, 81, 2, 25},  // column strip off the screen
      {0, 1, 1, 80, 22, 24, 2, 80, 82, 1, 24},  // a full-width frame: 81 cells, clipped
  };
  for (const Case& c : cases) {
    conio::reset_screen();
    paint_pattern();
    const std::string before = screen_bytes();
    std::unique_ptr<Window> w(framed(c.l, c.t, c.r, c.b, c.style, nullptr, false));
    ASSERT_EQ(w->open(), 0);
    w->draw();
    SCOPED_TRACE(c.l);
    auto untouched_char = [&](int x, int y) {
      return static_cast<unsigned char>(before[static_cast<std::size_t>(((y - 1) * 80 + x - 1) * 2)]);
    };
    for (int x = c.row_from; x <= std::min(c.row_to, 80); ++x) {
      EXPECT_EQ(attr_at(x, c.row), 0x07) << x;
      EXPECT_EQ(ch_at(x, c.row), untouched_char(x, c.row)) << x;  // characters kept
    }
    if (c.col <= 80) {
      for (int y = c.col_from; y <= c.col_to; ++y) EXPECT_EQ(attr_at(c.col, y), 0x07) << y;
    }
    // The cell before the row strip keeps its colour.
    if (c.row_from - 1 >= 1 && c.row <= 25 && c.style != FRAME_NONE) {
      EXPECT_EQ(attr_at(c.row_from - 1, c.row),
                static_cast<unsigned char>(before[static_cast<std::size_t>(((c.row - 1) * 80 + c.row_from - 2) * 2 + 1)]));
    }
    w->close();
    EXPECT_EQ(screen_bytes(), before);
  }
}

TEST_F(WindowDraw, LabelWidthAndHotLetter) {
  std::unique_ptr<Window> w(framed(10, 5, 40, 10, 0));
  auto* label = new Label("~Abc", 2, 3, 0x7E, 0x70);
  window_add(*w, label);
  EXPECT_EQ(label->right, 2 + 3);
  EXPECT_FALSE(label->selectable);
  ASSERT_EQ(w->open(), 0);
  EXPECT_EQ(w->focused, nullptr);  // nothing selectable: no focus
  w->draw();
  EXPECT_EQ(row_text(11, 7, 3), "Abc");
  EXPECT_EQ(attr_at(11, 7), 0x7E);
  EXPECT_EQ(attr_at(12, 7), 0x70);
  w->close();
}

// A totals line whose numbers outgrow the columns it was made for is shown whole, as far as
// the frame, before the window opens and after.
TEST_F(WindowDraw, LabelWidensForALongerTextUpToTheFrame) {
  std::unique_ptr<Window> w(framed(10, 5, 40, 10, 0));
  auto* label = new Label("ab", 2, 3, 0x7E, 0x70);
  window_add(*w, label);
  label->set_text("0123456789");
  ASSERT_EQ(w->open(), 0);
  w->draw();
  EXPECT_EQ(row_text(11, 7, 11), "0123456789 ");
  label->set_text("x");  // a shorter text keeps the width, so the old one is wiped
  label->draw();
  EXPECT_EQ(row_text(11, 7, 11), "x          ");
  label->set_text(std::string(40, 'y'));
  label->draw();
  EXPECT_EQ(row_text(11, 7, 30), std::string(30, 'y'));  // to the interior's end, column 40
  EXPECT_NE(row_text(41, 7, 1), "y");                      // the frame stays
  w->close();
}

TEST_F(WindowDraw, NamesInHotTextShowTheirTildes) {
  // A path such as ~/x~y inside a message: shown whole, and the hot letter of the text around it
  // still works.
  const std::string text = "~File " + hot_literal("~/x~y") + " ~~~Q";
  EXPECT_EQ(text, "~File ~~/x~~y ~~~Q");
  std::unique_ptr<Window> w(framed(10, 5, 40, 10, 0));
  auto* label = new Label(text, 2, 3, 0x7E, 0x70);
  window_add(*w, label);
  EXPECT_EQ(hot_text_width(text), 13);
  EXPECT_EQ(label->right, 2 + 13);
  ASSERT_EQ(w->open(), 0);
  w->draw();
  EXPECT_EQ(row_text(11, 7, 14), "File ~/x~y ~Q ");
  EXPECT_EQ(attr_at(11, 7), 0x7E);
  EXPECT_EQ(attr_at(16, 7), 0x70);  // the first ~ of the path is plain text
  EXPECT_EQ(attr_at(22, 7), 0x70);
  EXPECT_EQ(attr_at(23, 7), 0x7E);  // "~~~Q": a '~', then Q hot
  w->close();
}

TEST_F(WindowDraw, TextPrimitivesClipAndNeverReadPastTheEnd) {
  Window v(nullptr, nullptr, 10, 5, 15, 5, 0x1E, ' ', FRAME_NONE, 0, true, nullptr);
  conio::textattr(0x1E);
  // Clipped before the view's right column (15): columns 10-14.
  put_text_clipped(v, 1, 1, "abcdefghij", 0);
  EXPECT_EQ(row_text(10, 5, 6), "abcde ");
  // From an index, and from an index past the end (writes nothing).
  put_text_clipped(v, 1, 1, "abcdefghij", 7);
  EXPECT_EQ(row_text(10, 5, 3), "hij");
  put_text_clipped(v, 1, 1, "ab", 5);
  EXPECT_EQ(row_text(10, 5, 3), "hij");
  // A tab is six blanks and counts seven towards the clip.
  conio::reset_screen();
  Window wide(nullptr, nullptr, 1, 3, 20, 3, 0x07, ' ', FRAME_NONE, 0, true, nullptr);
  put_text_clipped(wide, 1, 1, "a\tbcdefghijklmnop", 0);
  EXPECT_EQ(row_text(1, 3, 20), "a      bcdefghijkl  ");
  // Bytes that are control characters elsewhere are glyphs here.
  conio::reset_screen();
  put_text_clipped(v, 1, 1, std::string_view("\x0A\x0D\x07\x08", 4), 0);
  EXPECT_EQ(row_text(10, 5, 4), std::string("\x0A\x0D\x07\x08"));
  // put_hot_text counts the marks and stops left of the right column.
  conio::reset_screen();
  EXPECT_EQ(put_hot_text(v, 1, 1, "~a~bcdefgh", 0x4F, 0x1E), 10);
  EXPECT_EQ(row_text(10, 5, 6), "abcde ");
  EXPECT_EQ(attr_at(10, 5), 0x4F);
  EXPECT_EQ(attr_at(11, 5), 0x4F);
  EXPECT_EQ(attr_at(12, 5), 0x1E);
}

TEST_F(WindowDraw, FillRect) {
  fill_rect(78, 24, 82, 27, 0xB0, 0x1F);  // clipped to the screen
  EXPECT_EQ(cell(80, 25), (conio::Cell{0xB0, 0x1F}));
  EXPECT_EQ(cell(77, 24), conio::Cell{});
  fill_rect(2, 2, 3, 3, ' ', 0x4E);
  EXPECT_EQ(cell(3, 3), (conio::Cell{' ', 0x4E}));
  conio::TextInfo ti{};
  conio::gettextinfo(&ti);
  EXPECT_EQ((std::array{ti.winleft, ti.wintop, ti.winright, ti.winbottom}), (std::array{2, 2, 3, 3}));
  fill_rect(5, 5, 4, 4, 'x', 0x4E);  // empty: nothing
  EXPECT_EQ(cell(5, 5), conio::Cell{});
}

}  // namespace
