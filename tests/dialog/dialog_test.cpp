// The dialog program run headless from key scripts: a confirmation, help over the box, the
// message after it, and the end of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace {

struct DemoRun {
  int exit_code = -1;
  std::vector<std::string> screens;  // the text of each dump
  std::string out;
  int dumps() const { return static_cast<int>(screens.size()); }
  const std::string& screen(int n) const { return screens.at(static_cast<std::size_t>(n)); }
};

using zep_test::slurp;

DemoRun run_dialog(const std::string& name, const std::string& script) {
  const zep_test::TempDir tmp("zep-dialog");
  const std::string dir = tmp.path() + "/";
  const std::string keys = dir + name + ".keys", dump = dir + name + ".dump",
                    out = dir + name + ".out";
  std::ofstream(keys, std::ios::binary) << script;
  std::remove(dump.c_str());
  // The help files are found beside the suite's programs, along PATH.
  const std::string cmd = "cd '" + dir + "' && env PATH=" ZEP_BIN_DIR ":/usr/bin:/bin " +
                          "ZEP_SCREEN=headless ZEP_KEYS='" + keys + "' ZEP_DUMP='" + dump + "' " +
                          DIALOG_DEMO " </dev/null >'" + out + "' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  DemoRun r;
  r.exit_code = zep_test::exit_code(status);
  r.screens = zep_test::dump_screens(slurp(dump));
  r.out = slurp(out);
  return r;
}

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

TEST(DialogRun, ConfirmHelpAndMessage) {
  const DemoRun r = run_dialog("confirm",
                           "text A.TXT\n"
                           "key Tab\n"    // the check box, ticked
                           "key Tab\n"
                           "key Enter\n"  // " ~Копирование": the confirmation
                           "key Esc\n"    // does nothing in a box
                           "dump\n"
                           "key F1\n"     // help on the box
                           "dump\n"
                           "key Esc\n"    // back to the box
                           "dump\n"
                           "key Enter\n"  // " ~Да  "
                           "dump\n"
                           "key Enter\n"  // " ~Выход " of the message
                           "key Tab\n"
                           "key Enter\n");  // the dialog's " ~Выход      "
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.dumps(), 5);
  EXPECT_TRUE(has(r.screen(0), "Копировать файл: A.TXT")) << r.screen(0);
  EXPECT_TRUE(has(r.screen(0), " Да   ")) << r.screen(0);
  EXPECT_TRUE(has(r.screen(1), "═ Справка ═")) << r.screen(1);
  EXPECT_TRUE(has(r.screen(1), "Окно подтверждения задает вопрос:")) << r.screen(1);
  EXPECT_FALSE(has(r.screen(2), "Справка ═")) << r.screen(2);
  EXPECT_EQ(r.screen(2), r.screen(0));  // the help window put the box back as it was
  EXPECT_TRUE(has(r.screen(3), "Файл скопирован")) << r.screen(3);
  EXPECT_FALSE(has(r.screen(4), "Копировать")) << r.screen(4);  // the screen after the end
  EXPECT_EQ(r.out, "\tКонец\n");
}

TEST(DialogRun, UntickedCheckBoxCopiesWithoutAsking) {
  const DemoRun r = run_dialog("untick",
                               "text B.DAT\n"
                               "key Tab\n"
                               "text  \n"      // Space: the box is no longer ticked
                               "dump\n"
                               "key Tab\n"
                               "key Enter\n"   // " ~Копирование": no question
                               "dump\n"
                               "key Enter\nkey Tab\nkey Enter\n");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.dumps(), 3);
  EXPECT_TRUE(has(r.screen(0), "[ ]  Копировать с подтверждением")) << r.screen(0);
  EXPECT_TRUE(has(r.screen(1), "Файл скопирован")) << r.screen(1);
  EXPECT_FALSE(has(r.screen(1), "Копировать файл:")) << r.screen(1);
}

TEST(DialogRun, KeysWindowOpensTheChosenTopic) {
  const DemoRun r = run_dialog("keys",
                           "key F1\n"     // the dialog's topic
                           "dump\n"
                           "key Tab\n"    // " ~Ключи "
                           "key Enter\n"
                           "dump\n"
                           "key Down\n"   // the second topic
                           "key Enter\n"
                           "dump\n"
                           "key Esc\nkey Esc\nkey Esc\n"
                           "dump\n"
                           "key Esc\n");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_GE(r.dumps(), 4);
  EXPECT_TRUE(has(r.screen(0), "Копирование файлов с ленты на диск ПЭВМ.")) << r.screen(0);
  EXPECT_TRUE(has(r.screen(1), "═ Ключи ═")) << r.screen(1);
  EXPECT_TRUE(has(r.screen(1), "Окно сообщения")) << r.screen(1);
  EXPECT_TRUE(has(r.screen(2), "Окно ключей - оглавление справки")) << r.screen(2);
  EXPECT_TRUE(has(r.screen(3), "Копировать с МЛ")) << r.screen(3);
  EXPECT_FALSE(has(r.screen(3), "Справка ═")) << r.screen(3);
}

TEST(DialogRun, HelpFilesBesideTheProgramOrNone) {
  const zep_test::TempDir tmp("zep-dialog");
  const std::string dir = tmp.path() + "/";
  auto run = [&](const std::string& program, const std::string& out) {
    const std::string cmd = "cd '" + dir + "' && env PATH=/nonexistent ZEP_SCREEN=headless " +
                            "ZEP_KEYS=/dev/null " + program + " </dev/null >'" + dir + out +
                            "' 2>&1";
    const int status = std::system(cmd.c_str());
    return zep_test::exit_code(status);
  };
  EXPECT_EQ(run(DIALOG_DEMO, "nohelp.out"), 255);
  EXPECT_EQ(slurp(dir + "nohelp.out"), "\tОшибка открытия файла справки\n");

  // A copy of the program with the help pair in its own directory finds it there.
  const std::string own = dir + "own_dir/";
  const std::string copy = "mkdir -p '" + own + "' && cp " DIALOG_DEMO " " ZEP_BIN_DIR
                           "/zep.hlp " ZEP_BIN_DIR "/zep.hdx '" + own + "'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  EXPECT_EQ(run(own + "dialog_demo", "own.out"), 86);  // waited for keys: the help was found
}

}  // namespace
