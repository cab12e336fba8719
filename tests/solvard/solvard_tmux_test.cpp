// solvard on a real terminal: tmux runs it, capture-pane reads the screen back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/common/temp_dir.h"
#include "tests/common/tmux_session.h"
#include "tests/solvard/tap_fixture.h"

namespace {

using namespace solvard_test;

class SolvardTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_FALSE(dir_.path().empty());
  }
  std::string capture() const { return term_->capture(); }
  bool wait_for(const std::string& text) const { return term_->wait_for(text); }

  zep_test::TempDir dir_{"zep-solvard-tmux"};
  std::optional<zep_test::TmuxSession> term_;
};

// The catalogue of a foreign tape on the terminal, a name with control bytes among its files;
// leaving the menu puts the terminal back.
TEST_F(SolvardTmux, CatalogueOnTheTerminal) {
  dir_.write("tape.tap", tap_text(foreign_tape({{"HELLO.TXT", "0005A"}, {"\x1b[31mRED.TXT", "0005B"}})));
  term_.emplace("sv", "cd " + dir_.path() +
                          " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE ZEP_ESC_DELAY=20"
                          " ZEP_TAPE=" + (dir_ / "tape.tap") + " " ZEP_BIN_DIR "/solvard 0 6 6 6 0"
                          "; echo EXIT=$?; stty -a | grep -q -- -icanon || echo COOKED; sleep 60");
  ASSERT_TRUE(term_->started());
  ASSERT_TRUE(wait_for("Копировать на МЛ")) << capture();
  term_->keys("Enter");
  ASSERT_TRUE(wait_for("Всего файлов:  2")) << capture();
  const std::string screen = capture();
  EXPECT_NE(screen.find("HELLO   .TXT       4    03/05/85"), std::string::npos) << screen;
  EXPECT_NE(screen.find("?[31mRED.TXT"), std::string::npos) << screen;
  term_->keys("Escape");
  ASSERT_TRUE(wait_for("Инициализация МЛ")) << capture();
  term_->keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=1")) << capture();
  EXPECT_TRUE(wait_for("COOKED")) << capture();
}

}  // namespace
