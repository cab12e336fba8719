// The lines and the summary of the copy-to-tape list.
#include "lador/pc_list_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp866.h"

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

}  // namespace
