/*
 * Checks the text-mode progress bar by the characters and colours it leaves on a headless screen.
 * The fixture opens one bar window on a window stack; a test then starts a job with a label and a
 * total, reports amounts, and compares the bar row with a picture built by expect(). A screen
 * column is the interior column plus 10, so bar column 2 is screen column 12.
 */
#include "toolkit/progress_bar.h"

#include <cstdint>
#include <limits>
#include <string>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

constexpr int kLabel = 0x70, kBar = 0x1F;

// Interior columns 11-50 (W = 39, 40 columns), rows 10-11; bar columns 2..W are screen 12-49.
class ProgressTest : public ScreenTest {
 protected:
  // The base SetUp must run first, since it resets the screen the bar is then drawn on. If the
  // ASSERT fails, the test body does not run on a bar that never opened.
  void SetUp() override {
    ScreenTest::SetUp();
    bar = progress_init(title_init(" Copy ", kLabel, kLabel), "first.dat", 11, 10, 50, 11, kLabel,
                        ' ', FRAME_DOUBLE, kLabel, kBar, false);
    ASSERT_EQ(winstack_exec(stack, bar), 0);
  }
  // The bar row from interior column 1 to W + 1: '#' filled, '.' blank in the bar colour,
  // ' ' anything else.
  std::string bar_row() {
    // The outer two interior columns keep the label colour and so come out as ' '; a bar that
    // spills over either end shows up as a mismatch.
    std::string s;
    for (int col = 11; col <= 50; ++col) {
      const conio::Cell c = cell(col, 11);
      s += c.ch == 0xB0 && c.attr == kBar ? '#' : c.ch == ' ' && c.attr == kBar ? '.' : ' ';
    }
    return s;
  }
  static std::string expect(int filled_to) {  // columns 2..filled_to filled, the rest to W blank
    std::string s = " ";
    for (int col = 2; col <= 39; ++col) s += col <= filled_to ? '#' : '.';
    return s + " ";
  }
  ProgressBar* bar = nullptr;
  WindowStack stack;
};

TEST_F(ProgressTest, LabelAndEmptyBar) {
  EXPECT_EQ(row_text(14, 10, 9), "first.dat");
  EXPECT_EQ(attr_at(14, 10), kLabel);
  EXPECT_EQ(bar_row(), expect(1));
  EXPECT_FALSE(bar->selectable);
}

TEST_F(ProgressTest, FillsInProportion) {
  progress_start(*bar, "second.dat", 370);
  EXPECT_EQ(row_text(14, 10, 11), "second.dat ");
  struct Step {
    std::int64_t amount;
    int filled_to;
  };
  // The last filled column is 2 + 37 * amount / total, rounded down, except that amount 0 fills
  // nothing. For 37 of 370 that is 2 + 3 = 5, for 369 it is 2 + 36 = 38; 5000 is held at the
  // total.
  const Step steps[] = {{0, 1}, {37, 5}, {36, 5}, {100, 12}, {369, 38}, {370, 39}, {5000, 39}};
  for (const Step& s : steps) {
    progress_set(*bar, s.amount);
    EXPECT_EQ(bar_row(), expect(s.filled_to)) << s.amount;
  }
}

TEST_F(ProgressTest, TheSameAmountTwiceWritesNothing) {
  progress_start(*bar, "x", 370);
  progress_set(*bar, 37);
  // Amount 37 fills bar columns 2-5, screen 12-15, so the marks at 13 and 16 lie on either side of
  // the edge and a repaint of either part would wipe one.
  put_cell(13, 11, 'Z', 0x07);  // a cell the bar already filled
  put_cell(16, 11, 'Z', 0x07);  // one it has not reached
  const std::string before = screen_bytes();
  progress_set(*bar, 37);
  progress_set(*bar, 10);  // smaller: nothing new
  progress_set(*bar, -3);
  EXPECT_EQ(screen_bytes(), before);
}

TEST_F(ProgressTest, ClampedAndSixtyFourBit) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  progress_start(*bar, "big", big);
  // This total times 37 does not fit in 64 bits, yet half of it must still land on column 2 + 18 =
  // 20.
  progress_set(*bar, big / 2);
  EXPECT_EQ(bar_row(), expect(2 + 37 / 2));
  progress_set(*bar, big);
  EXPECT_EQ(bar_row(), expect(39));
  EXPECT_EQ(ch_at(50, 11), ' ');  // never past column W
  EXPECT_EQ(ch_at(51, 11), 0xBA);  // the frame
  progress_start(*bar, "huge file", 6'000'000'000LL);
  progress_set(*bar, 3'000'000'000LL);
  EXPECT_EQ(bar_row(), expect(2 + 37 / 2));
}

TEST_F(ProgressTest, ZeroTotalDrawsNothing) {
  for (std::int64_t total : {0LL, -5LL}) {
    progress_start(*bar, "none", total);
    const std::string before = screen_bytes();
    progress_set(*bar, 10);
    progress_set(*bar, 0);
    EXPECT_EQ(screen_bytes(), before);
  }
}

TEST_F(ProgressTest, ResetThenStartClearsTheOldBar) {
  progress_start(*bar, "a-long-file-name.txt", 10);
  progress_set(*bar, 10);
  progress_reset(*bar);
  EXPECT_EQ(row_text(14, 10, 20), std::string(20, ' '));
  EXPECT_EQ(bar_row(), expect(1));
  progress_start(*bar, "b.txt", 4);
  EXPECT_EQ(row_text(14, 10, 8), "b.txt   ");
  EXPECT_EQ(bar_row(), expect(1));
  progress_set(*bar, 2);
  EXPECT_EQ(bar_row(), expect(2 + 37 / 2));
}

TEST_F(ProgressTest, LabelIsClippedAndShownAsGlyphs) {
  // Five bytes, then 60 letters. The label has the 36 cells from column 14 to 49, so 31 of the
  // letters show.
  const std::string name = std::string("\x1B[2J\x07") + std::string(60, 'n');
  progress_start(*bar, name.c_str(), 1);
  EXPECT_EQ(ch_at(14, 10), 0x1B);  // a glyph, not an escape
  EXPECT_EQ(ch_at(49, 10), 'n');
  EXPECT_EQ(ch_at(50, 10), ' ');   // the last interior column stays unwritten
  EXPECT_EQ(ch_at(51, 10), 0xBA);
}

}  // namespace
