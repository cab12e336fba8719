// The lines and the summary of the copy-to-tape list.
#include "lador/pc_list_panel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/console/cp866.h"
#include "tests/common/box_script.h"
#include "tests/common/temp_dir.h"

namespace {

TEST(PcListPanel, ListLine) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string line;
  };
  const Case cases[] = {
      {"HELLO.TXT", 12, "HELLO    TXT       12"},
      {"README", 1000, "README" + std::string(11, ' ') + "1000"},  // no extension: five blanks
      {"a.c", 0, "a          c        0"},
      {"archive.tar.gz", 5, std::string("archive→  gz        5"_cpv)},  // the last dot splits; a long part is cut
      {"longername.text", 123456789, std::string("longern→ te→ 123456789"_cpv)},  // the size widens, never cut
      {"eightchr.ext", 1, "eightchr ext        1"},
      {"x.", 7, "x" + std::string(19, ' ') + "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(pc_list_line(c.name, c.size), c.line) << c.name;
}

TEST(PcListPanel, SelectionSummary) {
  EXPECT_EQ(selection_summary(2, 2060),
            std::string(" Выбрано файлов:   2 общей длиной:      2060 байт"_cpv));
  EXPECT_EQ(selection_summary(500, 123456789012ull),
            std::string(" Выбрано файлов: 500 общей длиной: 123456789012 байт"_cpv));
}

// A failed change says why in a box and leaves the list where it was; a good one says nothing.
TEST(PcListPanel, ChangeDirectoryOrSayWhy) {
  zep_test::KeepCwd keep;
  zep_test::TempDir dir("zep-panel-dir");
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  auto list = pc_list_new("*");
  ASSERT_EQ(pc_list_init(*list), PC_LIST_OK);
  const std::string top = pc_list_dir(*list);
  zep_test::BoxScript boxes;
  std::string screen;
  boxes.look(screen);
  boxes.answer({zep_test::BoxScript::kEnter});
  EXPECT_FALSE(pc_list_chdir_or_say(*list, "missing"));
  EXPECT_NE(screen.find(" Недопустимое имя каталога "_cpv), std::string::npos) << cp866::to_utf8(screen);
  EXPECT_EQ(std::string(pc_list_dir(*list)), top);
  EXPECT_TRUE(pc_list_chdir_or_say(*list, "sub"));
  EXPECT_STREQ(pc_list_dir(*list), "sub");
}

}  // namespace
