#include "platform/console/conio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/backend.h"

namespace {

class Conio : public ::testing::Test {
 protected:
  void SetUp() override { conio::reset_screen(); }
  static std::string row_text(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(conio::read_cell(c, row).ch));
    return s;
  }
};

TEST_F(Conio, FreshScreenIsBlankInGrey) {
  for (int r : {1, 25})
    for (int c : {1, 80}) EXPECT_EQ(conio::read_cell(c, r), (conio::Cell{' ', 0x07}));
  EXPECT_EQ(conio::read_cell(0, 1), (conio::Cell{' ', 0x07}));  // off the screen
  EXPECT_EQ(conio::read_cell(81, 26), (conio::Cell{' ', 0x07}));
}

TEST_F(Conio, OutputIsRelativeToTheWindow) {
  conio::window(10, 5, 20, 8);
  EXPECT_EQ(conio::wherex(), 1);
  EXPECT_EQ(conio::wherey(), 1);
  conio::textattr(0x1E);
  conio::gotoxy(3, 2);
  conio::cputs("ab");
  EXPECT_EQ(conio::read_cell(12, 6), (conio::Cell{'a', 0x1E}));
  EXPECT_EQ(conio::read_cell(13, 6), (conio::Cell{'b', 0x1E}));
  EXPECT_EQ(conio::wherex(), 5);
  EXPECT_EQ(conio::wherey(), 2);
  // Outside the window: ignored.
  conio::gotoxy(12, 1);
  EXPECT_EQ(conio::wherex(), 5);
  conio::gotoxy(0, 1);
  EXPECT_EQ(conio::wherex(), 5);
  // A window off the screen or upside down is ignored.
  conio::window(0, 1, 10, 10);
  conio::window(5, 5, 4, 10);
  conio::window(1, 1, 81, 25);
  conio::TextInfo ti{};
  conio::gettextinfo(&ti);
  EXPECT_EQ((std::vector<int>{ti.winleft, ti.wintop, ti.winright, ti.winbottom, ti.attribute, ti.curx, ti.cury}),
            (std::vector<int>{10, 5, 20, 8, 0x1E, 5, 2}));
}

TEST_F(Conio, ControlBytesActOthersAreGlyphs) {
  conio::window(5, 3, 14, 6);
  conio::cputs("abc\x08X");  // back one cell, overwrite
  EXPECT_EQ(row_text(3, 5, 8), "abX ");
  conio::cputs("\r1");  // return to the window's left edge
  EXPECT_EQ(row_text(3, 5, 8), "1bX ");
  conio::cputs("\n2");  // line feed keeps the column
  EXPECT_EQ(conio::read_cell(6, 4).ch, '2');
  conio::cputs("\r\x08\x04\x1b");  // backspace at the left edge stays; 04h and 1Bh are glyphs
  EXPECT_EQ(conio::read_cell(5, 4).ch, 0x04);
  EXPECT_EQ(conio::read_cell(6, 4).ch, 0x1B);
  conio::putch(0x07);  // the bell writes nothing
  EXPECT_EQ(conio::wherex(), 3);
}

TEST_F(Conio, WrapsAtTheRightEdgeAndScrollsAfterTheLastCell) {
  conio::window(5, 3, 8, 4);  // 4 x 2
  conio::textattr(0x70);
  conio::cputs("abcdefgh");  // fills the window; the last cell scrolls it
  EXPECT_EQ(row_text(3, 5, 8), "efgh");
  EXPECT_EQ(row_text(4, 5, 8), "    ");
  EXPECT_EQ(conio::read_cell(5, 4).attr, 0x70);  // the new row is in the current attribute
  EXPECT_EQ(conio::wherex(), 1);
  EXPECT_EQ(conio::wherey(), 2);
  EXPECT_EQ(conio::read_cell(9, 3).ch, ' ');  // nothing outside the window moved
}

TEST_F(Conio, NoScrollWhenSwitchedOff) {
  conio::window(5, 3, 8, 4);
  conio::set_wrap_scroll(false);
  conio::cputs("abcdefgh");
  EXPECT_EQ(row_text(3, 5, 8), "abcd");
  EXPECT_EQ(row_text(4, 5, 8), "efgh");
  EXPECT_EQ(conio::wherex(), 1);
  EXPECT_EQ(conio::wherey(), 2);
  conio::cputs("\nX");  // a line feed on the last row stays there too
  EXPECT_EQ(row_text(4, 5, 8), "Xfgh");
  conio::set_wrap_scroll(true);
  // The bottom-right cell of the screen can be written without scrolling it.
  conio::window(1, 1, 80, 25);
  conio::gotoxy(1, 1);
  conio::putch('T');
  conio::set_wrap_scroll(false);
  conio::gotoxy(80, 25);
  conio::putch('Z');
  EXPECT_EQ(conio::read_cell(80, 25).ch, 'Z');
  EXPECT_EQ(conio::read_cell(1, 1).ch, 'T');
  conio::set_wrap_scroll(true);
}

TEST_F(Conio, ClearWindowAndToEndOfLine) {
  conio::cputs("0123456789");
  conio::window(3, 1, 6, 2);
  conio::textattr(0x4F);
  conio::gotoxy(2, 1);
  conio::clreol();
  EXPECT_EQ(row_text(1, 1, 10), "012   6789");
  EXPECT_EQ(conio::read_cell(4, 1).attr, 0x4F);
  EXPECT_EQ(conio::read_cell(3, 1).attr, 0x07);
  conio::gotoxy(3, 2);
  conio::clrscr();
  EXPECT_EQ(conio::read_cell(3, 2), (conio::Cell{' ', 0x4F}));
  EXPECT_EQ(conio::read_cell(7, 1).ch, '6');
  EXPECT_EQ(conio::wherex(), 1);
  EXPECT_EQ(conio::wherey(), 1);
}

TEST_F(Conio, TextColourAndBackgroundKeepTheOtherBits) {
  conio::textattr(0x17);
  conio::textcolor(0x8E);  // yellow, blinking
  conio::textbackground(4);
  conio::TextInfo ti{};
  conio::gettextinfo(&ti);
  EXPECT_EQ(ti.attribute, 0xCE);
}

// Rectangles at and beyond the screen's edges: every on-screen cell round-trips, the bytes of
// off-screen cells are left alone in the buffer and ignored when written back.
TEST_F(Conio, GetTextPutTextRoundTripAndClip) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      conio::gotoxy(c, r);
      conio::textattr((c + r) & 0xFF);
      conio::set_wrap_scroll(false);
      conio::putch('A' + (c * 7 + r) % 26);
    }
  conio::set_wrap_scroll(true);
  struct Rect { int l, t, r, b; };
  for (const Rect& rc : {Rect{1, 1, 80, 25}, Rect{78, 23, 82, 27}, Rect{-1, -1, 2, 2}, Rect{80, 1, 80, 25}}) {
    SCOPED_TRACE(std::to_string(rc.l) + "," + std::to_string(rc.t));
    const int w = rc.r - rc.l + 1, h = rc.b - rc.t + 1;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(w * h * 2), 0xEE);
    ASSERT_TRUE(conio::gettext(rc.l, rc.t, rc.r, rc.b, buf.data()));
    for (int r = rc.t; r <= rc.b; ++r)
      for (int c = rc.l; c <= rc.r; ++c) {
        const std::size_t i = static_cast<std::size_t>(((r - rc.t) * w + (c - rc.l)) * 2);
        const bool on = c >= 1 && c <= 80 && r >= 1 && r <= 25;
        const conio::Cell cell = conio::read_cell(c, r);
        EXPECT_EQ(buf[i], on ? cell.ch : 0xEE);
        EXPECT_EQ(buf[i + 1], on ? cell.attr : 0xEE);
      }
    // Write it back shifted by one cell, then the original back again.
    std::vector<std::uint8_t> saved(4000);
    ASSERT_TRUE(conio::gettext(1, 1, 80, 25, saved.data()));
    ASSERT_TRUE(conio::puttext(rc.l + 1, rc.t, rc.r + 1, rc.b, buf.data()));
    if (rc.l + 1 >= 1 && rc.l + 1 <= 80 && rc.t >= 1) {
      EXPECT_EQ(conio::read_cell(rc.l + 1, rc.t).ch, buf[0]);
    }
    ASSERT_TRUE(conio::puttext(1, 1, 80, 25, saved.data()));
    std::vector<std::uint8_t> again(4000);
    conio::gettext(1, 1, 80, 25, again.data());
    EXPECT_EQ(again, saved);
  }
  std::uint8_t one[2];
  EXPECT_FALSE(conio::gettext(5, 1, 4, 1, one));
  EXPECT_FALSE(conio::puttext(1, 5, 1, 4, one));
}

TEST_F(Conio, DumpShowsTextAttributesAndCursor) {
  conio::gotoxy(3, 2);
  conio::textattr(0x1E);
  conio::cputs("\xC9\xCD\x8F");  // ╔═П
  conio::setcursortype(conio::CursorShape::hidden);
  const std::string d = conio::dump_text();
  std::vector<std::string> lines;
  for (std::size_t p = 0, n; (n = d.find('\n', p)) != std::string::npos; p = n + 1) lines.push_back(d.substr(p, n - p));
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[1], "  ╔═П" + std::string(75, ' '));
  EXPECT_EQ(lines[26].substr(0, 10), "07071E1E1E");
  EXPECT_EQ(lines[26].size(), 160u);
  EXPECT_EQ(lines[50], "cursor 6 2 hidden");
}

}  // namespace
