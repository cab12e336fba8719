// The text-extension list of the dialogs: its words and the names it takes for text.
#include "toolkit/dialog_kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The words are copied into strings before `buffer` goes out of scope. Copying at most size - 1
// bytes into a zeroed buffer keeps the terminator, so an overlong text is cut.
std::vector<std::string> words_of(const std::string& text) {
  char buffer[kExtensionListSize] = {};
  std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
  const char* words[kTextWordMax] = {};
  const int n = split_words(words, buffer, kTextWordMax);
  return std::vector<std::string>(words, words + n);
}

TEST(DialogKit, SplitWords) {
  using W = std::vector<std::string>;
  EXPECT_EQ(words_of(default_extensions()), (W{"TXT", "DOC", "C", "H", "CPP", "FOR", "PAS"}));
  EXPECT_EQ(words_of("TXT  DOC"), (W{"TXT", "DOC"}));
  EXPECT_EQ(words_of("  LOG   "), (W{"LOG"}));
  EXPECT_EQ(words_of(""), W{});
  EXPECT_EQ(words_of("   "), W{});
  // Of 25 words the first 20 come back and the rest are dropped without an error.
  std::string many;
  W first20;
  for (int i = 1; i <= 25; ++i) {
    many += "E" + std::to_string(i) + " ";
    if (i <= 20) first20.push_back("E" + std::to_string(i));
  }
  EXPECT_EQ(words_of(many), first20);
}

// Only what follows the last dot counts, and it must match a whole word: "a.txt.gz" is judged by
// "gz", and "a.cppx" does not pass as CPP. A name that is all extension, ".h", still counts.
TEST(DialogKit, TextExtensionsTakeTheLastExtensionInAnyCase) {
  TextExtensions ext;
  ext.reset();
  ext.split();
  struct Case {
    const char* name;
    bool text;
  };
  const Case cases[] = {
      {"a.txt", true},     {"A.TXT", true},   {"notes.Doc", true}, {"x.tar.c", true},
      {"txt", false},      {"a.txt.gz", false}, {"a.", false},      {".h", true},
      {"a.cp", false},     {"a.cppx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ext.is_text(c.name), c.text) << c.name;
  // Editing `text` needs another split() before is_text() follows it; the new words replace the
  // old ones, so TXT is no longer taken.
  std::strcpy(ext.text, "  log ");
  ext.split();
  EXPECT_TRUE(ext.is_text("X.LOG"));
  EXPECT_FALSE(ext.is_text("X.TXT"));
}

}  // namespace
