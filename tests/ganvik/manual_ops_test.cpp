// The manual operations, run by their keyword on the headless console: the zone length, the
// check characters, a zone to tape and back, bytes shown as glyphs, and the ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ganvik/check_character.h"
#include "ganvik/manual_ops.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::dump_screens;

// The row after the last one that holds `row_text` starts with `next`.
bool followed_by(const std::string& screen, const std::string& row_text, const std::string& next) {
  // Starting from the last match matters when a command was run twice and both headings are still
  // on the screen.
  const std::size_t at = screen.rfind(row_text);
  if (at == std::string::npos) return false;
  const std::size_t end = screen.find('\n', at);
  // If the matched row is the last one and has no newline after it, the answer is false. With a
  // newline, end + 1 is at most the string's size, so compare cannot throw.
  return end != std::string::npos && screen.compare(end + 1, next.size(), next) == 0;
}

class ManualOpsRun : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a directory to work in.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // Runs `ganvik mt` with the key script; the last screen dumped by the script.
  std::string run(const std::string& keys, int expected_exit = 0) {
    const zep_test::HeadlessRun r = zep_test::run_headless(dir_.path(), ZEP_BIN_DIR "/ganvik", "mt", keys);
    EXPECT_EQ(r.exit_code, expected_exit) << r.out;
    const auto screens = dump_screens(r.dump);
    // A script that dumps once leaves two screens, its own and the exit's, so index size - 2 is
    // its own. With fewer than two, the empty string makes the searches for expected text fail
    // instead of reading out of range.
    return screens.size() >= 2 ? screens[screens.size() - 2] : "";  // the last is the exit's
  }

  zep_test::TempDir dir_{"zep-manual"};
};

TEST(TypedNumbers, AreReadWholeAndWide) {
  struct Case {
    const char* text;
    int base;
    long long value;  // -1: refused
  };
  // The limit is 32 bits unsigned: 4294967295 is accepted and one more is refused. 65538 must not
  // shrink to 2, its low 16 bits. Empty text, a sign, a trailing space or a stray letter refuses
  // the whole entry.
  const Case cases[] = {
      {"31744", 10, 31744}, {"65538", 10, 65538}, {"4294967295", 10, 4294967295LL},
      {"4294967296", 10, -1}, {"", 10, -1},         {"12a", 10, -1},
      {"-1", 10, -1},       {"fF", 16, 255},        {"1 ", 10, -1},
  };
  for (const Case& c : cases) {
    const auto n = parse_typed_number(c.text, c.base);
    // Widening to long long keeps an accepted 4294967295 distinct from the -1 that stands for a
    // refusal.
    EXPECT_EQ(n ? (long long)*n : -1, c.value) << c.text;
  }
}

TEST(CheckCharacterOfRepeated, AgreesWithTheBytesThemselves) {
  std::vector<std::uint8_t> bytes(3000);
  for (std::uint8_t value : {0x00, 0x55, 0xFF, 0x13}) {
    std::fill(bytes.begin(), bytes.end(), value);
    // Steps of 7 start with the empty run, mix odd and even lengths and pass through each
    // remainder modulo 8; the last length is 2996.
    for (std::size_t n = 0; n <= bytes.size(); n += 7)
      EXPECT_EQ(check_character_of_repeated(value, n), check_character_of(bytes.data(), n)) << int(value) << " " << n;
  }
}

TEST_F(ManualOpsRun, TheZoneLengthTakesTwoTo31744) {
  // Z is typed once for the four refused entries and the 2, so a refusal has to ask again rather
  // than return to the commands. 65538 is 65536 + 2 and would pass as 2 if cut to 16 bits.
  const std::string screen = run(
      "text Z\ntext 1\nkey Enter\ntext 31745\nkey Enter\ntext 65538\nkey Enter\ntext x\nkey Enter\n"
      "text 2\nkey Enter\ntext S\ntext Z\ntext 31744\nkey Enter\ntext S\ndump\ntext E\n");
  EXPECT_NE(screen.find("║ Введите длину зоны:1Зоны такой длины не бывает"), std::string::npos) << screen;
  EXPECT_NE(screen.find("║ Введите длину зоны:31745Зоны такой длины не бывает"), std::string::npos);
  EXPECT_NE(screen.find("║ Введите длину зоны:65538Зоны такой длины не бывает"), std::string::npos);
  EXPECT_NE(screen.find("║ Введите длину зоны:xЗоны такой длины не бывает"), std::string::npos);
  EXPECT_NE(screen.find("    00      2 "), std::string::npos);      // ДЛЗ after 2
  EXPECT_NE(screen.find("    00  31744 "), std::string::npos);      // and after 31744
}

TEST_F(ManualOpsRun, CheckCharacters) {
  // The count 4000000000 is above the signed 32-bit maximum of 2147483647 but still fits unsigned.
  // Commands are typed in both cases, v and k as well as K.
  const std::string screen = run(
      "text v\ntext k\ntext 0\nkey Enter\ntext 512\nkey Enter\ntext K\ntext 0\nkey Enter\ntext 4\nkey Enter\n"
      "text K\ntext 55\nkey Enter\ntext 4000000000\nkey Enter\ndump\ntext e\n");
  EXPECT_TRUE(followed_by(screen, "Подсчет КЦК буфера", "║ КЦК = 17 ")) << screen;
  EXPECT_NE(screen.find("║ Введите количество байт (DEC):512 "), std::string::npos);
  EXPECT_NE(screen.find("║ КЦК = 17 "), std::string::npos);
  EXPECT_NE(screen.find("║ Введите количество байт (DEC):4 "), std::string::npos);
  EXPECT_NE(screen.find("║ КЦК = 27 "), std::string::npos);
  EXPECT_NE(screen.find("║ Введите количество байт (DEC):4000000000 "), std::string::npos);
}

TEST_F(ManualOpsRun, AZoneToTapeAndBack) {
  const std::string screen =
      run("text Z\ntext 6\nkey Enter\ntext 2\ntext W\ntext B\ntext 0\ntext R\ntext L\ntext O\ntext B\ntext R\ndump\ntext E\n");
  EXPECT_NE(screen.find("║  00   01   02   03   04   05 "), std::string::npos) << screen;
  // The script reads more than once; the search from the end picks the last read, which must meet
  // the end of the file and not the zone.
  EXPECT_TRUE(followed_by(screen, "║ Введите команду: Чтение", "║ Конец файла ")) << screen;
}

TEST_F(ManualOpsRun, BytesFromAFileOrTheTapeAreShownAsGlyphs) {
  // The literal is split before A because a hex escape takes as many hex digits as follow, so
  // \x1BA would be one escape. The zone length typed below, 6, matches these six bytes.
  dir_.write("bytes", std::string("\x07\x08\x0A\x0D\x1B" "A", 6));
  const std::string screen = run("text Z\ntext 6\nkey Enter\ntext I\ntext bytes\nkey Enter\ntext A\n"
                                 "text I\ntext missing\nkey Enter\ndump\ntext E\n");
  // Bell, backspace, line feed, carriage return and escape must each fill one cell as a glyph;
  // acted on as controls, they would break up this row.
  EXPECT_NE(screen.find("║ •◘◙♪←A "), std::string::npos) << screen;
  EXPECT_NE(screen.find("║ Файл не найден missing "), std::string::npos) << screen;
}

TEST_F(ManualOpsRun, TheWaysOut) {
  // Each leaves the program normally (a script that ran out would end it with 86).
  for (const char* keys : {"text e\n", "key Esc\n", "key Ctrl-C\n", "click 74 18\n", "rclick 10 10\n"}) {
    SCOPED_TRACE(keys);
    // This calls run_headless directly because the scripts dump nothing and only the exit code
    // counts.
    const zep_test::HeadlessRun r = zep_test::run_headless(dir_.path(), ZEP_BIN_DIR "/ganvik", "mt", keys);
    EXPECT_EQ(r.exit_code, 0) << r.out;
  }
}

}  // namespace
