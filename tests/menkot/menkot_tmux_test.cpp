// menkot on a real terminal: tmux runs it, capture-pane reads the screen back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/common/temp_dir.h"
#include "tests/common/tmux_session.h"
#include "tests/lador/lador_tapes.h"

namespace {

// The catalogue of a tape with a name holding an escape sequence; leaving the menu puts the
// terminal back.
TEST(MenkotTmux, CatalogueOnTheTerminal) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zep_test::TempDir dir{"zep-menkot-tmux"};
  ASSERT_FALSE(dir.path().empty());
  // Only HELLO has a data block, so one 100-byte pattern serves three entries. The explicit length
  // 5 covers ESC, '[', '3', '1' and 'm'.
  const zep_test::Bytes tap = zep_test::tap_bytes(ladortest::copy_tape(
      {{"AB", "HELLO", "TEXT", 1}, {"AB", std::string("\x1b[31m", 5), "DAT", 0}, {"AB", "BASE..", "PAT012", 0, true}},
      {ladortest::pattern(100, 1)}));
  dir.write("tape.tap", std::string(tap.begin(), tap.end()));
  // The shell outlives menkot to print its exit status, and prints COOKED only when stty no longer
  // lists -icanon, meaning line input is back. The final sleep keeps the session open while those
  // lines are read.
  zep_test::TmuxSession term("mk", "cd " + dir.path() +
                                       " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE ZEP_ESC_DELAY=20"
                                       " ZEP_TAPE=" + (dir / "tape.tap") + " " ZEP_BIN_DIR "/menkot 0 6 6 6 0"
                                       "; echo EXIT=$?; stty -a | grep -q -- -icanon || echo COOKED; sleep 60");
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Инициализация МЛ")) << term.capture();
  // Enter goes out only after the menu text has appeared; with no Down before it, it opens the
  // item the menu starts on.
  term.keys("Enter");
  ASSERT_TRUE(term.wait_for("Всего файлов:  3")) << term.capture();
  const std::string screen = term.capture();
  EXPECT_NE(screen.find("HELLO  TEXT   AB 1"), std::string::npos) << screen;
  // The ESC byte comes out as '?', one column wide, so this five-character name is padded exactly
  // like HELLO and the terminal never acts on the sequence.
  EXPECT_NE(screen.find("?[31m  DAT    AB 0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("BASE.. PAT012 AB 0"), std::string::npos) << screen;
  term.keys("Escape");
  ASSERT_TRUE(term.wait_for("Копировать на МЛ")) << term.capture();
  term.keys("Escape");
  ASSERT_TRUE(term.wait_for("EXIT=0")) << term.capture();
  EXPECT_TRUE(term.wait_for("COOKED")) << term.capture();
}

}  // namespace
