// The template of the Ладор list dialogs over a few entries.
#include "lador/dialogs/list_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds match_template one template at a time over three fixed entries, then compares the word
// count it returns and the marks it leaves, where 0 is a match and 1 is none. The subclass gives
// refresh an empty body, so the dialog does no other work here.
class Dialog : public ListDialog {
 public:
  Dialog() : ListDialog(kTapeDirMax) {}
  void refresh() override {}
};

FileEntry entry(const char* id, const char* n1, const char* n2) {
  FileEntry e;
  std::strcpy(e.id, id);
  std::strcpy(e.name1, n1);
  std::strcpy(e.name2, n2);
  return e;
}

TEST(MatchTemplate, MarksByIdName1AndName2) {
  // With "ab pr* s?urce" only the first entry gets 0: case is ignored, PR* fits PROG but not DATA,
  // and XY fails on the ID.
  const std::vector<FileEntry> entries = {entry("AB", "PROG", "SOURCE"), entry("AB", "DATA", "DAT"),
                                          entry("XY", "PROG", "TEXT")};
  struct Case {
    const char* tmpl;
    int words;
    std::vector<std::uint16_t> marks;
  } cases[] = {
      {"AB", 1, {0, 0, 1}},
      {"*", 1, {0, 0, 0}},
      {"", 0, {1, 1, 1}},
      {"   ", 0, {1, 1, 1}},
      {"* PROG", 2, {0, 1, 0}},
      {"ab pr* s?urce", 3, {0, 1, 1}},
      {"* * TEXT EXTRA", 3, {1, 1, 0}},
      {"ABC PROG", 2, {0, 1, 1}},  // the ID cut to 2 characters
  };
  for (const Case& c : cases) {
    Dialog d;
    // The dialog points into the vector, which must outlive it.
    d.entries = entries.data();
    d.count = static_cast<int>(entries.size());
    std::strcpy(d.tmpl, c.tmpl);
    EXPECT_EQ(match_template(d), c.words) << c.tmpl;
    EXPECT_EQ(std::vector<std::uint16_t>(d.marks.begin(), d.marks.begin() + 3), c.marks) << c.tmpl;
    EXPECT_EQ(std::string(d.tmpl), c.tmpl);  // the template itself is left as typed
  }
  EXPECT_EQ(Dialog().capacity(), kTapeDirMax);
}

}  // namespace
