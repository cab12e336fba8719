// The PC target of a copy from tape when the file is already there, asked with the name only
// (as some programs do) and with a '~' in it; and the files chosen for a copy to tape.
#include "lador/pc_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/console/conio.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/boxes.h"
#include "toolkit/window_stack.h"

namespace {

constexpr std::uint16_t kEnter = 0x1C0D, kTab = 0x0F09, kEnd = 0x4F00;

class PcTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZEP_SCREEN", "headless", 1);
    conio::reset_screen();
    box_set_event_source(&source);
    dir_.write("a~b.txt", "old");
  }
  void TearDown() override {
    window_stack().close_all();
    box_set_event_source(nullptr);
    EXPECT_TRUE(input.on_wait.empty()) << "answers left over";
  }
  void answer(std::initializer_list<std::uint16_t> keys) {
    for (std::uint16_t k : keys) input.on_wait.push_back([this, k] { input.keys.push_back(k); });
  }
  // The screen as text, looked at while the box waits.
  void look_at_screen(std::string& into) {
    input.on_wait.push_back([&into] {
      into.clear();
      for (int row = 1; row <= conio::kRows; ++row) into += row_text(1, row, conio::kCols) + "\n";
    });
  }
  zep_test::TempDir dir_{"zep-pc-transfer"};
  FakeInput input;
  Keyboard keyboard{input};
  Mouse mouse{input};
  EventSource source{&keyboard, &mouse};
};

TEST_F(PcTarget, AskedWithTheNameANewNameStaysInTheDirectory) {
  ExistingFilePolicy policy = existing_file_policy();
  policy.question_before = "File ";
  policy.question_after = " exists";
  policy.show_path = false;
  policy.field_size = 80;
  std::string path = dir_ / "a~b.txt", question;
  look_at_screen(question);
  answer({kEnter, kEnd, 0x4D00, '2'});
  answer({kTab, kTab, kEnter});
  dos::File file;
  ASSERT_EQ(open_pc_target(path, policy, "op", file), PC_TARGET_OPEN);
  EXPECT_NE(question.find("File a~b.txt exists"), std::string::npos) << question;
  EXPECT_EQ(path, dir_ / "a~b.txt2");
  file.close();
  EXPECT_EQ(zep_test::slurp(dir_ / "a~b.txt"), "old");
}

TEST_F(PcTarget, NoAndAbortSkip) {
  std::string path = dir_ / "a~b.txt";
  dos::File file;
  answer({kTab, kEnter});  // " ~Нет "
  EXPECT_EQ(open_pc_target(path, existing_file_policy(), "op", file), PC_TARGET_SKIP);
  answer({kEnter, kTab, kEnter});  // " ~Да  ", then " ~Прервать "
  EXPECT_EQ(open_pc_target(path, existing_file_policy(), "op", file), PC_TARGET_SKIP);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(zep_test::slurp(path), "old");
}

}  // namespace
