// ganvik run headless: the command line and the probe, the main menu, the stop keys, the
// message log, the register display and the settings form with its store into the binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zep_test::slurp;

bool contains(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// One screen dump: 25 rows of UTF-8 text and 25 rows of attributes.
struct Screen {
  std::vector<std::u32string> text;
  std::vector<std::string> attrs;

  // The character at a cell (1-based).
  char32_t at(int col, int row) const { return text[row - 1][col - 1]; }
  int attr(int col, int row) const {
    return std::stoi(attrs[row - 1].substr(2 * (col - 1), 2), nullptr, 16);
  }
  std::string row_text(int row) const {
    std::string s;
    for (char32_t c : text[row - 1]) {
      if (c < 0x80) s += char(c);
      else if (c < 0x800) s += char(0xC0 | (c >> 6)), s += char(0x80 | (c & 0x3F));
      else s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
    }
    return s;
  }
  // The cells from..to of a row as UTF-8.
  std::string cells(int from, int to, int row) const {
    Screen part;
    part.text.push_back(text[row - 1].substr(from - 1, to - from + 1));
    return part.row_text(1);
  }
  // The screen row whose cells from..to all carry the highlight (bit 6 of the light grey
  // background toggled off: cyan).
  int highlighted_row(int from, int to, int first_row, int last_row) const {
    for (int row = first_row; row <= last_row; ++row) {
      bool all = true;
      for (int col = from; col <= to; ++col) all = all && (attr(col, row) & 0x70) == 0x30;
      if (all) return row;
    }
    return 0;
  }
};

std::u32string decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < s.size(); ++k) v = v << 6 | (s[i + k] & 0x3F);
    out += v;
    i += n;
  }
  return out;
}

std::vector<Screen> parse_dumps(const std::string& dump) {
  const std::vector<std::string> lines = zep_test::lines_of(dump);
  std::vector<Screen> screens;
  for (std::size_t i = 0; i + zep_test::kDumpLines <= lines.size(); i += zep_test::kDumpLines) {
    Screen s;
    for (int r = 0; r < 25; ++r) s.text.push_back(decode(lines[i + r]));
    for (int r = 0; r < 25; ++r) s.attrs.push_back(lines[i + 25 + r]);
    screens.push_back(s);
  }
  return screens;
}

struct RunResult {
  int exit_code = -1;
  std::vector<Screen> screens;  // every dump of the run, the one at exit last
  std::string out;
  std::string trace;
};

constexpr int kScriptEnd = 86;  // the key script ran out while the program waited

class GanvikTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  RunResult run(const std::string& words, const std::string& keys, const std::string& env = "",
                const std::string& program = ZEP_BIN_DIR "/ganvik") {
    const zep_test::HeadlessRun h = zep_test::run_headless(dir_.path(), program, words, keys, env);
    return {h.exit_code, parse_dumps(h.dump), h.out, h.trace};
  }

  std::string file(const std::string& name) const { return dir_ / name; }

  // A private copy of the program that the settings form may rewrite.
  std::string copy_of_ganvik() {
    const std::string copy = file("ganvik");
    fs::copy_file(ZEP_BIN_DIR "/ganvik", copy);
    return copy;
  }

  zep_test::TempDir dir_{"zep-ganvik"};
};

// The bytes behind a marker in a file (the marker must occur exactly once).
std::string record_behind(const std::string& bytes, const std::string& marker, std::size_t size) {
  const auto at = bytes.find(marker);
  if (at == std::string::npos || bytes.find(marker, at + 1) != std::string::npos) return "?";
  return bytes.substr(at + marker.size(), size);
}

const std::string kDriveMarker = "MaGtAPe ";
const std::string kTestMarker = "GaNvIK P";
const std::string kFactoryDrive("\x00\x20\x00\x08\x00\x08\x00\x01\x00\x02", 10);
const std::string kFactoryTest("\x01\x00\x00\x02\x02\x01\x05\x01\x01\x00\x01\x00\x00\x00\x00", 15);

constexpr const char* kNotFound = "\r\nКонтроллер НМЛ не найден\n\r";
constexpr const char* kTimedOut = "\r\nКонтроллер НМЛ не найден (таймаут устройства)\n\r";

bool shows_menu(const RunResult& r) {
  return !r.screens.empty() && contains(r.screens.front().row_text(3), "│ Установки       │");
}

TEST_F(GanvikTest, BinaryHoldsEachMarkerOnceWithItsFactoryRecord) {
  const std::string exe = slurp(ZEP_BIN_DIR "/ganvik");
  EXPECT_EQ(record_behind(exe, kDriveMarker, 10), kFactoryDrive);
  EXPECT_EQ(record_behind(exe, kTestMarker, 15), kFactoryTest);
}

TEST_F(GanvikTest, CommandLineAndProbe) {
  struct Case {
    const char* words;
    bool probed;
    bool menu;
  };
  const Case cases[] = {
      {"", true, true},      {"no", false, true},   {"NO", false, true},
      {"No", false, true},   {"no x", true, true},  {"bogus", true, false},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.words, "dump\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 0) << c.words << r.out;
    EXPECT_EQ(!r.trace.empty(), c.probed) << c.words << r.trace;
    EXPECT_EQ(shows_menu(r), c.menu) << c.words;
    EXPECT_FALSE(fs::exists(file("ganvik.tst"))) << c.words;
  }
}

TEST_F(GanvikTest, ProbeFailuresEndWithExitCodeOneBeforeTheScreen) {
  struct Case {
    const char* env;
    const char* message;
  };
  const Case cases[] = {
      {"ZEP_NO_CONTROLLER=1", kNotFound},
      {"ZEP_FAULTS='reset always no-irq'", kTimedOut},
  };
  for (const Case& c : cases) {
    for (const char* words : {"", "mtcom", "no x"}) {
      const RunResult r = run(words, "key Esc\n", c.env);
      EXPECT_EQ(r.exit_code, 1) << c.env << " " << words;
      EXPECT_EQ(r.out, c.message) << c.env << " " << words;
      EXPECT_TRUE(r.screens.empty()) << c.env << " " << words;
    }
  }
  // "no" alone never asks the controller.
  const RunResult r = run("no", "key Esc\n", "ZEP_NO_CONTROLLER=1");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(GanvikTest, MenuMovesWrapAndSkipTheSeparators) {
  struct Case {
    const char* keys;
    int row;  // the highlighted screen row afterwards
  };
  const Case cases[] = {
      {"", 3},
      {"key Up\n", 12},             // from Установки up to Выход
      {"key Up\nkey Down\n", 3},    // and down again
      {"key Down\n", 5},            // over the separator
      {"key Up\nkey Up\n", 10},
      {"text H\n", 12},             // a letter with an arrow's code moves like it
      {"text P\ntext P\n", 6},
      {"click 10 4\n", 3},          // a separator is not selected
      {"click 10 13\n", 3},         // nor the frame under the last item
      {"click 30 7\n", 3},          // nor beside the menu
  };
  for (const Case& c : cases) {
    const RunResult r = run("no", std::string(c.keys) + "dump\n");
    EXPECT_EQ(r.exit_code, kScriptEnd) << c.keys;
    ASSERT_FALSE(r.screens.empty()) << c.keys;
    EXPECT_EQ(r.screens.front().highlighted_row(4, 20, 2, 13), c.row) << c.keys;
  }
}

TEST_F(GanvikTest, StopKeysAndExitLeaveTheProgram) {
  for (const char* keys : {"key Esc\n", "key Ctrl-C\n", "key Break\n", "key 2B1C\n",
                           "rclick 40 20\n", "click 8 12\n", "key Up\nkey Enter\n"}) {
    const RunResult r = run("no", keys);
    EXPECT_EQ(r.exit_code, 0) << keys;
    // The exit leaves a cleared screen behind.
    ASSERT_FALSE(r.screens.empty()) << keys;
    EXPECT_EQ(r.screens.back().row_text(3), std::string(80, ' ')) << keys;
  }
  // Other keys do not stop it.
  EXPECT_EQ(run("no", "key Left\nkey Tab\ntext c\nkey 1E01\n").exit_code, kScriptEnd);
  // Without a mouse the keys work alone and clicks do nothing.
  EXPECT_EQ(run("no", "rclick 40 20\nclick 8 12\n", "ZEP_MOUSE=0").exit_code, kScriptEnd);
  EXPECT_EQ(run("no", "key Up\nkey Enter\n", "ZEP_MOUSE=0").exit_code, 0);
}

TEST_F(GanvikTest, ItemRunsOnATestScreenAndComesBackToTheMenu) {
  // A click on "Регистры УУНМЛ" opens the register display; Esc ends it and the menu is back.
  const RunResult r = run("no", "click 10 6\ndump\nkey Esc\ndump\n");
  EXPECT_EQ(r.exit_code, kScriptEnd);
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(contains(r.screens[0].row_text(1), " * Регистры УУНМЛ * "));
  EXPECT_TRUE(contains(r.screens[0].row_text(2), "║"));
  EXPECT_TRUE(contains(r.screens[1].row_text(6), "│ Регистры УУНМЛ  │"));
  EXPECT_EQ(r.screens[1].highlighted_row(4, 20, 2, 13), 6);
}

TEST_F(GanvikTest, RegisterDisplayDigitsStandUnderTheirArrows) {
  const RunResult r = run("mtreg", "dump\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_GE(r.screens.size(), 2u);
  const Screen& s = r.screens.front();
  int digits = 0;
  for (int col = 2; col <= 74; ++col) {
    const char32_t d = s.at(col, 5);
    const bool digit = d == U'0' || d == U'1';
    digits += digit;
    EXPECT_EQ(digit, s.at(col, 6) == U'↑') << col;
  }
  EXPECT_EQ(digits, 16);
  EXPECT_EQ(s.attr(4, 5) & 0x0F, 12);  // light red digits
  // At the load point, ready and selected: status bits 0, 4, 5, 6.
  EXPECT_EQ(s.cells(4, 37, 5), "0 0 0 0 0 0 0 0    0 1 1 1 0 0 0 1");
  EXPECT_TRUE(contains(s.row_text(7), "│ └────(0)─────  НМЛ готов"));
  EXPECT_TRUE(contains(s.row_text(16), "  │ │ │ │ │ │ │ └───────────────────────(0)─────  Плохая лента"));
  EXPECT_TRUE(contains(s.row_text(23), "  └─────────────────────────────────────(7)─────  Ошибка программирования"));
}

TEST_F(GanvikTest, LogIsRemovedWhenEmptyAndMadeAnewWhenSwitchedOn) {
  const std::string copy = copy_of_ganvik();
  // Logging on (the factory setting), switched off in the form: the empty log goes at once.
  const std::string toggle_log = "key Enter\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n";
  const std::string save = "key End\nkey Left\nkey Enter\n";
  const std::string leave = "key End\nkey Enter\n";
  RunResult r = run("no", toggle_log + leave, "", copy);
  EXPECT_EQ(r.exit_code, kScriptEnd);
  EXPECT_FALSE(fs::exists(file("ganvik.tst")));

  // Stored off: a log that is there is left alone.
  r = run("no", toggle_log + save + "key Esc\n", "", copy);
  EXPECT_EQ(r.exit_code, 0);
  std::ofstream(file("ganvik.tst")) << "old";
  r = run("no", "key Esc\n", "", copy);
  EXPECT_EQ(slurp(file("ganvik.tst")), "old");

  // Switched on again: a fresh log, which the exit removes while it is empty.
  r = run("no", toggle_log + leave, "", copy);
  EXPECT_EQ(r.exit_code, kScriptEnd);
  EXPECT_TRUE(fs::exists(file("ganvik.tst")));
  EXPECT_EQ(slurp(file("ganvik.tst")), "");
  r = run("no", toggle_log + leave + "key Esc\n", "", copy);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(fs::exists(file("ganvik.tst")));
}

// The settings form: the marks of one screen.
struct FormMarks {
  int type_row;       // screen row of the diamond among 5300..5309
  char32_t write;     // the number after "Попыток записи"
  bool log;
};
FormMarks marks_of(const Screen& s) {
  FormMarks m{};
  for (int row = 6; row <= 9; ++row)
    if (s.at(13, row) == U'♦') m.type_row = row;
  m.write = s.at(42, 5);
  m.log = s.at(73, 5) == U'X';
  return m;
}

TEST_F(GanvikTest, SettingsFormLeavesAppliesOrStores) {
  const std::string copy = copy_of_ganvik();
  const std::string before = slurp(copy);
  // 5309, 7 write retries (9 is refused), logging off.
  const std::string edit =
      "key Enter\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Tab\ntext 7\ntext 9\n"
      "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n";
  const std::string reopen = "key Enter\ndump\n";
  struct Case {
    const char* name;
    std::string leave;
    bool applied;
    bool stored;
  };
  const Case cases[] = {
      {"Esc", "key Esc\n", false, false},
      {"stop by the right button", "rclick 70 23\n", false, false},
      {"click beside the fields", "key End\nkey Left\nclick 41 23\nclick 2 2\nkey Esc\n", false, false},
      {"Выход", "key End\nkey Enter\n", true, false},
      {"Выход by a click", "click 49 22\n", true, false},
      {"Сохpанить", "key End\nkey Left\nkey Enter\n", true, true},
  };
  for (const Case& c : cases) {
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << before;
    const RunResult r = run("no", edit + c.leave + reopen, "", copy);
    EXPECT_EQ(r.exit_code, kScriptEnd) << c.name;
    ASSERT_EQ(r.screens.size(), 2u) << c.name;  // the reopened form, and the one at the end
    const FormMarks m = marks_of(r.screens.front());
    EXPECT_EQ(m.type_row, c.applied ? 9 : 7) << c.name;
    EXPECT_EQ(m.write, c.applied ? U'7' : U'8') << c.name;
    EXPECT_EQ(m.log, !c.applied) << c.name;

    const std::string after = slurp(copy);
    if (!c.stored) {
      EXPECT_EQ(after, before) << c.name;
      continue;
    }
    EXPECT_EQ(record_behind(after, kDriveMarker, 10),
              std::string("\x00\x80\x00\x07\x00\x08\x00\x01\x00\x02", 10));
    std::string test = kFactoryTest;
    test[0] = 0;
    EXPECT_EQ(record_behind(after, kTestMarker, 15), test);
    // Nothing else in the file changed.
    ASSERT_EQ(after.size(), before.size());
    const std::size_t drive_at = after.find(kDriveMarker) + 8, test_at = after.find(kTestMarker) + 8;
    for (std::size_t i = 0; i < after.size(); ++i) {
      const bool in_records = (i >= drive_at && i < drive_at + 10) || (i >= test_at && i < test_at + 15);
      if (!in_records) {
        ASSERT_EQ(after[i], before[i]) << i;
      }
    }
  }

  // The stored values are what the next start loads: 5309 sets bit 7 of every command byte.
  const RunResult next = run("", "key Enter\ndump\n", "", copy);
  ASSERT_FALSE(next.screens.empty());
  EXPECT_EQ(marks_of(next.screens.front()).type_row, 9);
}

TEST_F(GanvikTest, UnattendedCommandTest) {
  const RunResult r = run("MTCOM", "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // A good emulated drive: every subtest passes and the log keeps the test's lines.
  const std::string log = cp866::to_utf8(slurp(file("ganvik.tst")));
  EXPECT_TRUE(contains(log, "Тест команд.")) << log;
  EXPECT_TRUE(contains(log, "Конец теста команд")) << log;
  EXPECT_FALSE(contains(log, "Тест 1.")) << log;
}

}  // namespace
