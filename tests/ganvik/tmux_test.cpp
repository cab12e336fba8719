// ganvik on a real terminal: tmux runs it, capture-pane reads it back. An arrow's escape
// sequence moves the menu (it is not Esc); Ctrl-\ stops like Break; Ctrl-C leaves the menu.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/tmux_session.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::shell_quote;

TEST(GanvikTmux, ArrowsMoveStopKeysStop) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const zep_test::TempDir dir("zep-ganvik-tmux");
  ASSERT_FALSE(dir.path().empty());
  const zep_test::TmuxSession term(
      "gv", "cd " + shell_quote(dir.path()) +
                " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_FAULTS ZEP_ESC_DELAY=20"
                " ZEP_TAPE=" + shell_quote(dir / "tape.tap") + " " ZEP_BIN_DIR "/ganvik no; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Установки")) << term.capture();
  // Up twice and Down four times: from "Установки" round to "Регистры УУНМЛ".
  term.keys("Up Up Down Down Down Down");
  term.keys("Enter");
  ASSERT_TRUE(term.wait_for("* Регистры УУНМЛ *")) << term.capture();
  term.keys("C-\\\\");  // stops the display, back in the menu
  ASSERT_TRUE(term.wait_for("│ Выход           │")) << term.capture();
  term.keys("C-c");
  ASSERT_TRUE(term.wait_for("EXIT=0")) << term.capture();
}

}  // namespace
