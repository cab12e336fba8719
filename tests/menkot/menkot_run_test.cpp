// menkot run headless from key scripts on tape images in a scratch directory: a tape
// initialised, a directory copied to it, listed, checksummed and copied back; Esc in the
// middle of a copy to tape; the command line refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"
#include "tests/lador/lador_tapes.h"

namespace {

using ladortest::Bytes;
using ladortest::padded;
using zep_test::slurp;
namespace fs = std::filesystem;

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class MenkotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "back");
  }
  zep_test::HeadlessRun run(const std::string& keys, const std::string& words = "0 1 1 1 0",
                            const std::string& env = "") {
    return zep_test::run_headless(dir_.path(), ZEP_BIN_DIR "/menkot", words, keys, env);
  }
  zep_test::Tape tape() const { return zep_test::parse_tap(bytes(slurp(dir_ / "tape.tap"))); }

  zep_test::TempDir dir_{"zep-menkot"};
};

// Keys that append `tail` to the directory field in hand: End stands on the last character,
// which is taken away and typed again with the tail.
std::string append_to_field(const std::string& field, const std::string& tail) {
  return "key End\nkey Del\ntext " + field.substr(field.size() - 1) + tail + "\n";
}

// The copy to tape of the files of in/ under ID AB, from the menu item before it.
std::string copy_in_keys(const std::string& dir) {
  return "key Up\nkey Enter\n"                 // " ~Копировать на МЛ "
         "text AB\nkey Tab\nkey Tab\n" +         // the ID, on to the directory
         append_to_field(dir, "/in") + "key Enter\n"
         "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n"  // round to the mask
         "text *.*\nkey Enter\n"
         "key Tab\nkey Tab\nkey Tab\n";          // on " ~Копировать "
}

TEST_F(MenkotRun, InitialiseCopyListChecksumAndCopyBack) {
  const Bytes a = bytes("A text file\r\n"), b = ladortest::pattern(1500, 1), c = ladortest::pattern(600, 2);
  dir_.write("in/A.TXT", str(a));
  dir_.write("in/B.DAT", str(b));
  dir_.write("in/C12.PAT", str(c));
  const std::string keys = std::string(
      "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"  // " ~Инициализация МЛ "
      "key Tab\nkey Enter\n") +                              // " ~Да  "
      copy_in_keys(dir_.path()) + "key Enter\ndump\nkey Esc\n"
      "key Up\nkey Up\nkey Up\nkey Enter\ndump\nkey Esc\n"     // " ~Каталог МЛ "
      "key Down\nkey Enter\ntext *\nkey Enter\n"             // " ~Контрольная сумма МЛ ", all
      "key Tab\nkey Tab\nkey Tab\nkey Enter\ndump\nkey Esc\n"
      "key Down\nkey Enter\ntext *\nkey Enter\n"             // " ~Копировать с МЛ ", all
      "key Tab\n" + append_to_field(dir_.path(), "/back") +
      "key Tab\nkey Tab\nkey Tab\nkey Enter\ndump\nkey Esc\n"
      "key Esc\n";
  const zep_test::HeadlessRun r = run(keys);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 4u) << r.dump;

  // In the list's order (by extension): B.DAT, C12.PAT, A.TXT.
  EXPECT_EQ(tape(), ladortest::copy_tape({{"AB", "B", "DAT", 3},
                                          {"AB", "C.....", "PAT012", 2, true},
                                          {"AB", "A", "TEXT", 1}},
                                         {b, c, a}));
  EXPECT_TRUE(contains(screens[0], "Выбрано файлов:   3 общей длиной:      2113 байт")) << screens[0];
  EXPECT_TRUE(contains(screens[1], "B      DAT    AB 3")) << screens[1];
  EXPECT_TRUE(contains(screens[1], "C..... PAT012 AB 2")) << screens[1];
  EXPECT_TRUE(contains(screens[1], "A      TEXT   AB 1")) << screens[1];
  EXPECT_TRUE(contains(screens[1], "Всего файлов:  3 Длиной:     3072 байт")) << screens[1];

  std::uint32_t total = 0;
  for (const Bytes* f : {&b, &c, &a}) {
    const std::uint16_t sum = ladortest::word_sum(*f);
    char text[8];
    std::snprintf(text, sizeof text, "%5u", sum);
    EXPECT_TRUE(contains(screens[2], text)) << text << "\n" << screens[2];
    total += sum;
    if (total > 0xFFFF) total = (total & 0xFFFF) + 1;
  }
  char want[64];
  std::snprintf(want, sizeof want, "Общая контрольная сумма: %5u", total);
  EXPECT_TRUE(contains(screens[2], want)) << screens[2];

  EXPECT_EQ(bytes(slurp(dir_ / "back/B.DAT")), padded(b));
  EXPECT_EQ(bytes(slurp(dir_ / "back/C12.PAT")), padded(c));
  EXPECT_EQ(bytes(slurp(dir_ / "back/A.TXT")), padded(a));
}

// Esc while the second file goes to tape: the tape ends where that file began, and its
// directory lists the first.
TEST_F(MenkotRun, EscInTheMiddleOfACopyToTape) {
  const Bytes a = ladortest::pattern(1024, 3), b = ladortest::pattern(5000, 4);
  dir_.write("in/A.DAT", str(a));
  dir_.write("in/B.DAT", str(b));
  dir_.write("tape.tap", str(zep_test::tap_bytes(ladortest::copy_tape({}, {}))));
  // The driver takes one waiting key after each record and each piece of a skip: the four
  // directory records, the skip to the end of the files, the header and two records of A (and
  // its tape mark, if the driver looks then), then Esc while B is written.
  std::string keys = copy_in_keys(dir_.path()).substr(std::string("key Up\n").size());
  keys = "key Down\nkey Down\nkey Down\n" + keys + "key Enter\n";
  for (int i = 0; i < 9; ++i) keys += "async key Space\n";
  keys += "async key Esc\nkey Enter\nkey Esc\nkey Esc\n";
  const zep_test::HeadlessRun r = run(keys);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(tape(), ladortest::copy_tape({{"AB", "A", "DAT", 2}}, {a}));
}

// A write-protected tape: the driver's message, and the dialog stays for another try.
TEST_F(MenkotRun, InitialisingAWriteProtectedTapeKeepsTheDialog) {
  dir_.write("tape.tap", str(zep_test::tap_bytes(ladortest::copy_tape({{"AB", "A", "DAT", 0}}, {}))), 0444);
  const zep_test::Tape before = tape();
  const zep_test::HeadlessRun r = run(
      "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\n"
      "dump\nkey Enter\ndump\nkey Esc\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 2u) << r.dump;
  EXPECT_TRUE(contains(screens[0], "Защита записи")) << screens[0];
  EXPECT_TRUE(contains(screens[1], "инициализацию МЛ ?")) << screens[1];
  EXPECT_EQ(tape(), before);
}

TEST_F(MenkotRun, CommandLineRefused) {
  struct Case {
    const char* words;
    const char* text;
  } cases[] = {{"0 1 1 1", "Недопустимое число параметров"},
               {"4 1 1 1 0", "Недопустимые параметры"},
               {"0 1 1 1 2", "Недопустимые параметры"}};
  for (const Case& c : cases) {
    const zep_test::HeadlessRun r = run("dump\nkey Enter\n", c.words);
    EXPECT_EQ(r.exit_code, 255) << c.words;
    EXPECT_TRUE(contains(r.dump, c.text)) << c.words << "\n" << r.dump;
  }
}

}  // namespace
