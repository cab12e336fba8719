// The PC target of a copy from tape when the file is already there, asked with the name only
// (as some programs do) and with a '~' in it; and the files chosen for a copy to tape.
#include "lador/pc_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/common/box_script.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

class ExistingPcTarget : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("a~b.txt", "old"); }
  static constexpr std::uint16_t kEnter = zep_test::BoxScript::kEnter, kTab = zep_test::BoxScript::kTab,
                                 kEnd = zep_test::BoxScript::kEnd, kRight = zep_test::BoxScript::kRight;
  zep_test::BoxScript boxes;
  zep_test::TempDir dir_{"zep-pc-transfer"};
};

TEST_F(ExistingPcTarget, AskedWithTheNameANewNameStaysInTheDirectory) {
  ExistingFilePolicy policy = existing_file_policy();
  policy.question_before = "File ";
  policy.question_after = " exists";
  policy.show_path = false;
  policy.field_size = 80;
  std::string path = dir_ / "a~b.txt", question;
  boxes.look(question);
  boxes.answer({kEnter, kEnd, kRight, '2'});
  boxes.answer({kTab, kTab, kEnter});
  PcTarget target;
  ASSERT_EQ(open_pc_target(path, policy, "op", target), PC_TARGET_OPEN);
  EXPECT_NE(question.find("File a~b.txt exists"), std::string::npos) << question;
  EXPECT_EQ(path, dir_ / "a~b.txt2");
  ASSERT_TRUE(target.commit());
  EXPECT_EQ(zep_test::slurp(dir_ / "a~b.txt"), "old");
}

TEST_F(ExistingPcTarget, NoAndAbortSkip) {
  std::string path = dir_ / "a~b.txt";
  PcTarget target;
  boxes.answer({kTab, kEnter});  // " ~Нет "
  EXPECT_EQ(open_pc_target(path, existing_file_policy(), "op", target), PC_TARGET_SKIP);
  boxes.answer({kEnter, kTab, kEnter});  // " ~Да  ", then " ~Прервать "
  EXPECT_EQ(open_pc_target(path, existing_file_policy(), "op", target), PC_TARGET_SKIP);
  EXPECT_FALSE(target.file().is_open());
  EXPECT_EQ(zep_test::slurp(path), "old");
}

}  // namespace
