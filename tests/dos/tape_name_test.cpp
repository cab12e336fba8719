/*
 * Checks the conversion of names between the CP866 bytes of a tape and UTF-8 file names, in both
 * directions. On the way to Linux a name must become a single path component of at most 255 bytes,
 * with underscores for what cannot stand in it. On the way back, control characters and whatever
 * CP866 cannot express become '?'. One test also creates files from awkward names and then lists
 * the directories, so it judges where the files land and not just the strings.
 */
#include "platform/dos/tape_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/file.h"
#include "tests/common/temp_dir.h"

namespace {

// Strings rather than char pointers, because a name may contain a zero byte, as "a\0b" with its
// explicit length does.
struct NameCase {
  std::string in;
  std::string out;
};

TEST(TapeName, HostileNamesBecomeSafe) {
  // Only "." and ".." have a meaning to the file system, so their dots are replaced, while "..."
  // and ".hidden" stay. An empty name becomes "_" because a file needs a name.
  const NameCase cases[] = {
      {"../x", ".._x"},
      {"a/b", "a_b"},
      {"/etc/passwd", "_etc_passwd"},
      {"\x1b[2J", "_[2J"},
      {std::string("a\0b", 3), "a_b"},
      {"tab\there\r\n", "tab_here__"},
      {"del\x7f", "del_"},
      {"", "_"},
      {".", "_"},
      {"..", "__"},
      {"...", "..."},
      {".hidden", ".hidden"},
      {"FILE.TXT", "FILE.TXT"},
      {"a\\b", "a\\b"},  // not a separator on Linux
      {std::string("\x8F\xE0\xA8\xA2\xA5\xE2.\x92\x95\x92"), "Привет.ТХТ"},
      {std::string("\xB3\xC4\xDB"), "│─█"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(dos::tape_name_to_linux(c.in), c.out) << c.in;
}

TEST(TapeName, LengthIsBoundedAtWholeCharacters) {
  const std::string ascii(300, 'A');
  EXPECT_EQ(dos::tape_name_to_linux(ascii), std::string(255, 'A'));

  // Cyrillic letters are two bytes in UTF-8: 127 of them fit, the 128th would cut a letter.
  const std::string cyrillic(300, '\xA0');  // а
  // 127 * 2 = 254 bytes; one letter more would make 256, over the limit of 255.
  const std::string name = dos::tape_name_to_linux(cyrillic);
  EXPECT_EQ(name.size(), 254u);
  EXPECT_EQ(name.substr(0, 4), "аа");
  // Box glyphs are three bytes: 85 of them are exactly 255 bytes.
  EXPECT_EQ(dos::tape_name_to_linux(std::string(100, '\xC4')).size(), 255u);
}

TEST(TapeName, EveryByteStaysInsideTheChosenDirectory) {
  zep_test::TempDir top;
  // Lies inside top so that a name climbing out with ".." would leave its file in top, where the
  // listing below finds it.
  const std::string chosen = top / "chosen";
  ASSERT_TRUE(dos::mkdir(chosen));
  std::vector<std::string> names = {"..", "../../escape", "/abs", "a/../../b", "../chosen2",
                                    std::string(1, '\0'), std::string(400, '/')};
  // The zero byte is already in the list above, so the loop starts at 1.
  for (int b = 1; b < 256; ++b) names.push_back(std::string(1, char(b)) + "x");
  for (const std::string& n : names) {
    dos::File f = dos::File::create(dos::tape_name_path(chosen, n));
    ASSERT_TRUE(f.is_open()) << n;
  }
  // Nothing beside the chosen directory, and only plain files in it.
  const auto outside = dos::list_directory(top.path(), "*.*", dos::kAttrHidden | dos::kAttrDirectory);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0].name, "chosen");
  const auto inside = dos::list_directory(chosen, "*.*", dos::kAttrHidden | dos::kAttrDirectory);
  // Not an exact count, since several bytes give the same name: a tab, an escape and a '/' all
  // lead to "_x".
  EXPECT_GT(inside.size(), 200u);
  for (const auto& e : inside) EXPECT_EQ(e.attrib & dos::kAttrDirectory, 0u) << e.name;
}

TEST(TapeName, LinuxNamesShowWithoutControlBytes) {
  const NameCase cases[] = {
      {"README", "README"},
      {"Привет.txt", "\x8F\xE0\xA8\xA2\xA5\xE2.txt"},
      {"a\x1b[2Jb", "a?[2Jb"},
      {"bell\x07", "bell?"},
      {"c1\xC2\x9B" "31m", "c1?31m"},     // U+009B, the 8-bit CSI
      {"bad\xFF\xFEutf", "bad??utf"},     // malformed UTF-8
      {"smile\xE2\x98\xBA", "smile?"},    // ☺ shares the byte 0x01
      {"del\x7F", "del?"},
      {"日本", "??"},                      // no CP866 code
      {"│─█", "\xB3\xC4\xDB"},
  };
  for (const NameCase& c : cases) {
    const std::string shown = dos::linux_name_to_cp866(c.in);
    EXPECT_EQ(shown, c.out) << c.in;
    // unsigned char matters: as signed values the CP866 letters from 0x80 up would be negative and
    // fail the comparison.
    for (unsigned char b : shown) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << c.in;
  }
}

}  // namespace
