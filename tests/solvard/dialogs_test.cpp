// The texts and tables the dialogs build: the extension words, the PC list lines, the summaries.
#include "solvard/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console/cp866.h"

namespace {

std::vector<std::string> words_of(const std::string& text) {
  char buffer[kExtensionListSize] = {};
  std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
  const char* words[kTextWordMax] = {};
  const int n = split_words(words, buffer, kTextWordMax);
  return std::vector<std::string>(words, words + n);
}

TEST(SolvardDialogs, SplitWords) {
  using W = std::vector<std::string>;
  EXPECT_EQ(words_of(default_extensions()), (W{"TXT", "DOC", "C", "H", "CPP", "FOR", "PAS"}));
  EXPECT_EQ(words_of("TXT  DOC"), (W{"TXT", "DOC"}));
  EXPECT_EQ(words_of("  LOG   "), (W{"LOG"}));
  EXPECT_EQ(words_of(""), W{});
  EXPECT_EQ(words_of("   "), W{});
  std::string many;
  W first20;
  for (int i = 1; i <= 25; ++i) {
    many += "E" + std::to_string(i) + " ";
    if (i <= 20) first20.push_back("E" + std::to_string(i));
  }
  EXPECT_EQ(words_of(many), first20);
}

TEST(SolvardDialogs, PcListLine) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string line;
  };
  const Case cases[] = {
      {"HELLO.TXT", 12, "HELLO    TXT       12"},
      {"README", 1000, "README" + std::string(11, ' ') + "1000"},  // no extension: five blanks
      {"a.c", 0, "a          c        0"},
      {"archive.tar.gz", 5, "archive.tar  gz        5"},  // the last dot splits
      {"longername.text", 123456789, "longername text 123456789"},  // widened, not cut
      {"x.", 7, "x" + std::string(19, ' ') + "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(pc_list_line(c.name, c.size), c.line) << c.name;
}

TEST(SolvardDialogs, Summaries) {
  EXPECT_EQ(catalog_summary(3, 6144), std::string(" Всего файлов:  3 Длиной:     6144 байт "_cpv));
  EXPECT_EQ(selection_summary(2, 2060),
            std::string(" Выбрано файлов:   2 общей длиной:      2060 байт"_cpv));
}

}  // namespace
