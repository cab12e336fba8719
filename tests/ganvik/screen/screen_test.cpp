// The screen layer of ganvik in-process: the stop pop-up's answers and the title line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ganvik/ganvik.h"
#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"

namespace {

// The answers of the pop-up, each after the keys and clicks of its case, in script order.
struct PopupCase {
  const char* script;
  int answer;
};
const PopupCase kPopupCases[] = {
    {"key Enter\n", 1},                              // "Прервать подтест"
    {"key Down\nkey Enter\n", 2},                    // "Прервать тест"
    {"key Up\nkey Enter\n", 0},                      // up from the first is "Продолжение"
    {"key Down\nkey Down\nkey Down\nkey Enter\n", 1},  // down from the last is the first
    {"key Esc\n", 0},
    {"key Ctrl-C\n", 0},
    {"rclick 10 4\n", 0},
    {"click 10 4\n", 2},
    {"click 20 5\n", 0},
    {"click 21 4\nclick 10 6\nkey Enter\n", 1},      // clicks beside the items do nothing
};

std::string g_script_path = "/tmp/zep-ganvik-screen-XXXXXX";

// The script is read when the input is first used, so it is in place before main.
const bool kScriptReady = [] {
  std::string& path = g_script_path;
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return false;
  ::close(fd);
  std::ofstream out(path);
  for (const PopupCase& c : kPopupCases) out << c.script;
  ::setenv("ZEP_SCREEN", "headless", 1);
  ::setenv("ZEP_KEYS", path.c_str(), 1);
  ::unsetenv("ZEP_DUMP");
  ::unsetenv("ZEP_MOUSE");
  return true;
}();

std::vector<conio::Cell> whole_screen() {
  std::vector<conio::Cell> cells;
  for (int row = 1; row <= conio::kRows; ++row)
    for (int col = 1; col <= conio::kCols; ++col) cells.push_back(conio::read_cell(col, row));
  return cells;
}

TEST(GanvikScreen, StopPopupAnswers) {
  ASSERT_TRUE(kScriptReady);
  conio::reset_screen();
  ganvik::mouse_reset();
  ganvik::stop_filter_install(true);
  ganvik::test_screen_open(1);
  ganvik::mscr_printf("%s", "\n\rТест 3. что-то\n\r"_cp);
  for (const PopupCase& c : kPopupCases) {
    const std::vector<conio::Cell> before = whole_screen();
    conio::TextInfo info_before{}, info_after{};
    conio::gettextinfo(&info_before);
    ganvik::abort_flag = 1;  // the stop request that brings the pop-up
    EXPECT_EQ(ganvik::abort_popup(), c.answer) << c.script;
    EXPECT_EQ(ganvik::abort_flag.load(), 0) << c.script;
    EXPECT_TRUE(whole_screen() == before) << c.script;
    conio::gettextinfo(&info_after);
    EXPECT_EQ(info_after.winleft, info_before.winleft);
    EXPECT_EQ(info_after.cury, info_before.cury);
    EXPECT_EQ(info_after.attribute, info_before.attribute);
  }
  ganvik::stop_filter_install(false);
  std::remove(g_script_path.c_str());
}

TEST(GanvikScreen, TitleIsCentredOnColumnForty) {
  conio::reset_screen();
  struct Case {
    const char* title;
    int first_col;
  };
  for (const Case& c : {Case{"ABC", 39}, Case{"ABCD", 38}, Case{"", 40}}) {
    conio::reset_screen();
    conio::window(10, 2, 69, 23);
    conio::gotoxy(5, 7);
    ganvik::show_test_title(c.title);
    const std::string shown = std::string(" * ") + c.title + " * ";
    for (std::size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(conio::read_cell(c.first_col + static_cast<int>(i), 1).ch, shown[i]) << c.title;
    EXPECT_EQ(conio::read_cell(c.first_col - 1, 1).ch, ' ') << c.title;
    EXPECT_EQ(conio::wherex(), 5);
    EXPECT_EQ(conio::wherey(), 7);
  }
}

TEST(GanvikScreen, StopKeys) {
  struct Case {
    std::uint16_t key;
    bool stop;
  };
  const Case cases[] = {
      {0x011B, true},  {0x2E03, true},  {0x4600, true},  {0x2B1C, true},   // Esc, ^C, Break, Ctrl-\ (1C)
      {0x4800, false}, {0x5000, false}, {0x1C0D, false}, {0x2E63, false},  // Up, Down, Enter, c
      {0x2E43, false}, {0x0300, false}, {0x3B00, false},                   // C, Ctrl-@, F1
  };
  for (const Case& c : cases) EXPECT_EQ(ganvik::is_stop_key(c.key), c.stop) << std::hex << c.key;
}

}  // namespace
