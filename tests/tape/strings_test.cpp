/*
 * Checks the helpers for fixed-width text and the wildcard match on plain C strings. The first
 * three tests cover cutting, testing and padding with blanks, including width 0 and text longer
 * than the field. The matcher is checked by a table, then against the C library's fnmatch on
 * random input, and last with patterns that would make a backtracking search explode. Its result
 * is 0 for a match and 1 for a mismatch, so the expected values read the other way round from a
 * bool.
 */
#include "tape/strings.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/console/cp866.h"

namespace {

// Cuts in place at the first blank or at the width, whichever comes first: "AB CD" gives "AB", and
// a leading blank leaves nothing.
TEST(StrCutAtBlank, Table) {
  struct Case {
    const char* text;
    int width;
    const char* result;
  };
  const Case cases[] = {
      {"ABC   ", 6, "ABC"}, {"ABCDEFGH", 6, "ABCDEF"}, {"", 6, ""},   {"AB CD", 6, "AB"},
      {" ABC", 6, ""},      {"ABC", 6, "ABC"},         {"ABC", 0, ""}, {"ABCDEF", 6, "ABCDEF"},
  };
  for (const Case& c : cases) {
    char buf[16] = {};
    std::strcpy(buf, c.text);
    str_cut_at_blank(buf, c.width);
    EXPECT_STREQ(buf, c.result) << '"' << c.text << "\" " << c.width;
  }
}

// Only the space character counts as blank; a tab makes the string filled.
TEST(StrIsBlank, OnlyBlanksOrNothing) {
  for (const char* blank : {"", " ", "      "}) EXPECT_TRUE(str_is_blank(blank)) << '"' << blank << '"';
  for (const char* filled : {"A", "  A", "A  ", " \t "}) EXPECT_FALSE(str_is_blank(filled)) << '"' << filled << '"';
}

TEST(StrPadCopy, Table) {
  struct Case {
    const char* src;
    int width;
    const char* result;
  };
  const Case cases[] = {
      {"AB", 5, "AB   "}, {"ABCDEFG", 5, "ABCDE"}, {"", 3, "   "}, {"ABC", 3, "ABC"}, {"AB", 0, ""},
  };
  for (const Case& c : cases) {
    char buf[16];
    // Filled with '#' rather than zeros, so that a missing terminator shows in the comparison.
    std::memset(buf, '#', sizeof buf);
    str_pad_copy(buf, c.src, c.width);
    EXPECT_STREQ(buf, c.result) << c.src;
    EXPECT_EQ(buf[c.width + 1], '#');  // width + 1 bytes written, no more
  }
}

// '*' takes any run, even an empty one, and '?' exactly one character. A dot is ordinary, so "*.*"
// does not match "abc". For "abcabd" against "*abd" the first try fails at 'c', and the star has
// to take more and try again.
TEST(WildcardMismatch, Table) {
  struct Case {
    const char* name;
    const char* tmpl;
    int result;
  };
  const Case cases[] = {
      {"readme.txt", "*.TXT", 0}, {"README", "READ?E", 0}, {"A", "*", 0},      {"", "*", 0},
      {"", "", 0},                {"ab.x", "*.*", 0},      {"READ", "READ?", 1}, {"ABC", "", 1},
      {"abc", "*.*", 1},          {"abc", "ABC", 0},       {"abc", "a*c", 0},  {"abc", "a*b", 1},
      {"aXbXc", "*b*c", 0},       {"abc", "**", 0},        {"", "?", 1},       {"ab", "a", 1},
      {"a", "ab", 1},             {"abcabd", "*abd", 0},   {"mississippi", "*sip*", 0},
      {"[a]", "[A]", 0},          {"a-b", "A?B", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_mismatch(c.name, c.tmpl), c.result) << c.name << " / " << c.tmpl;
  // Cyrillic letters differing only in case do not match; equal bytes do.
  EXPECT_EQ(wildcard_mismatch("файл"_cp, "ФАЙЛ"_cp), 1);
  EXPECT_EQ(wildcard_mismatch("ФАЙЛ.txt"_cp, "ФАЙЛ.*"_cp), 0);
  // The two bytes differ by 0x20, just as 'a' and 'A' do, so folding by that bit alone would
  // wrongly match them.
  EXPECT_EQ(wildcard_mismatch("\xE0", "\xC0"), 1);  // no folding outside ASCII
}

TEST(WildcardMismatch, AgreesWithFnmatchOnRandomNames) {
  // The fixed seed gives the same names on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  // Leaves out '[' and the backslash, which fnmatch treats as special.
  const std::string alphabet = "aAbB.*?xX";
  auto random_string = [&](bool tmpl) {
    std::string s;
    const int len = static_cast<int>(rng() % 8);
    for (int i = 0; i < len; ++i) {
      char ch = alphabet[rng() % alphabet.size()];
      if (!tmpl && (ch == '*' || ch == '?')) ch = 'a';
      s += ch;
    }
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string name = random_string(false);
    const std::string tmpl = random_string(true);
    // fnmatch returns 0 for a match and other values otherwise, which are brought to 1 here.
    const int expected = fnmatch(tmpl.c_str(), name.c_str(), FNM_CASEFOLD) == 0 ? 0 : 1;
    ASSERT_EQ(wildcard_mismatch(name.c_str(), tmpl.c_str()), expected) << name << " / " << tmpl;
  }
}

TEST(WildcardMismatch, ManyStarsStayFast) {
  // A recursive matcher takes exponential time here; this finishes at once.
  const std::string tmpl = std::string(60, '*') + std::string(1, 'b') + std::string(60, '*') + "c";
  const std::string name(200, 'a');
  EXPECT_EQ(wildcard_mismatch(name.c_str(), tmpl.c_str()), 1);
  // With "bac" appended the pattern can match: the stars take the 200 letters before 'b' and the
  // 'a' between 'b' and 'c'.
  EXPECT_EQ(wildcard_mismatch((name + "bac").c_str(), tmpl.c_str()), 0);
  const std::string stars_q = "*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?x";
  // Each '?' finds a letter, but the final 'x' does not occur in the name, so each way of sharing
  // out the letters fails.
  EXPECT_EQ(wildcard_mismatch(std::string(100, 'y').c_str(), stars_q.c_str()), 1);
}

}  // namespace
