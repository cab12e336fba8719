#include "platform/console/cp866.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

TEST(Cp866, LiteralsConvertAtCompileTime) {
  static_assert("Выход"_cpv.size() == 5);
  static_assert("Выход"_cpv[0] == '\x82');
  static_assert("Ёё №"_cpv == std::string_view("\xF0\xF1\x20\xFC", 4));
  EXPECT_STREQ("Конец ленты"_cp, "\x8A\xAE\xAD\xA5\xE6 \xAB\xA5\xAD\xE2\xEB");
}

TEST(Cp866, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    const std::string utf8 = cp866::to_utf8(one);
    // No control byte reaches a terminal: every byte is shown as a printable glyph.
    for (unsigned char c : utf8) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << b;
    // NUL is shown as a blank; every other byte comes back as itself.
    if (b != 0) {
      EXPECT_EQ(cp866::from_utf8(utf8), one) << "byte " << b;
    }
  }
}

TEST(Cp866, UpperHalfMatchesIconv) {
  std::string all;
  for (int b = 0x80; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string path = ::testing::TempDir() + "cp866_upper." + std::to_string(::getpid()) + ".bin";
  {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    ASSERT_TRUE(f);
    std::fwrite(all.data(), 1, all.size(), f.get());
  }
  const std::string cmd = "iconv -f CP866 -t UTF-8 " + path;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(p);
  std::string got;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) got.append(buf, n);
  if (got.empty()) GTEST_SKIP() << "iconv not available";
  EXPECT_EQ(cp866::to_utf8(all), got);
}

TEST(Cp866, MalformedUtf8NeverStalls) {
  EXPECT_EQ(cp866::from_utf8("\xFF\xC3"), "??");
  EXPECT_EQ(cp866::from_utf8("a\xD0"), "a?");
}

// Console lines keep their tab, line feed and return; every other byte (a name read from a tape
// may hold ESC) is shown as its glyph and never acts on the terminal.
TEST(Cp866, ConsoleLinesCarryNoControlSequences) {
  const std::string out = cp866::to_utf8_text(std::string("\t\x8F\x1b[2J\x07\x9b\r\n", 10));
  EXPECT_EQ(out, "\tП←[2J•Ы\r\n");
}
