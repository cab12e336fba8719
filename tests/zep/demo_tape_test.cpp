// The demo tape the build lays out beside the help files: a well-formed SIMH image of a
// Files-11 labelled volume. The test makes its own with the build's tool, since the user may
// have put a tape of their own in build/demo.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

// The image as records; a tape mark is "".
std::vector<std::string> records_of(const std::string& tap, bool* ok) {
  std::vector<std::string> out;
  std::size_t at = 0;
  const auto length = [&](std::uint32_t* n) {
    if (at + 4 > tap.size()) return false;
    *n = 0;
    for (int i = 3; i >= 0; --i) *n = *n << 8 | static_cast<unsigned char>(tap[at + i]);
    at += 4;
    return true;
  };
  *ok = true;
  while (at < tap.size()) {
    std::uint32_t n = 0, again = 0;
    if (!length(&n)) return *ok = false, out;
    if (n == 0) {
      out.emplace_back();
      continue;
    }
    if (at + n + n % 2 > tap.size()) return *ok = false, out;
    out.push_back(tap.substr(at, n));
    at += n + n % 2;
    if (!length(&again) || again != n) return *ok = false, out;
  }
  return out;
}

TEST(DemoTape, IsALabelledVolumeOfThreeFiles) {
  const zep_test::TempDir dir("zep-demo-tape");
  const std::string path = dir / "tape.tap";
  ASSERT_EQ(std::system(("'" ZEP_MAKE_DEMO_TAPE "' '" + path + "'").c_str()), 0);
  ASSERT_TRUE(std::filesystem::exists(path));
  bool ok = false;
  const std::vector<std::string> r = records_of(zep_test::slurp(path), &ok);
  ASSERT_TRUE(ok);
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0].substr(0, 10), "VOL1PC    ");
  EXPECT_EQ(r[0].size(), 80u);
  EXPECT_EQ(r[r.size() - 1], "");
  EXPECT_EQ(r[r.size() - 2], "");

  std::vector<std::string> names;
  std::size_t i = 1;
  while (i < r.size() && !r[i].empty()) {
    const std::string& hdr1 = r[i];
    ASSERT_EQ(hdr1.substr(0, 4), "HDR1");
    names.push_back(hdr1.substr(4, 17));
    EXPECT_EQ(hdr1.substr(31, 4), std::string(4 - std::to_string(names.size()).size(), '0') +
                                      std::to_string(names.size()));
    const std::string hdr2 = r[i + 1];
    ASSERT_EQ(hdr2.substr(0, 4), "HDR2");
    EXPECT_EQ(r[i + 2].substr(0, 4), "HDR3");
    ASSERT_EQ(r[i + 3], "");
    i += 4;
    long blocks = 0;
    std::vector<std::string> data;
    for (; i < r.size() && !r[i].empty(); ++i, ++blocks) {
      EXPECT_LE(r[i].size(), 2048u);
      data.push_back(r[i]);
    }
    ASSERT_LT(i, r.size());
    ++i;  // the tape mark after the data
    ASSERT_EQ(r[i].substr(0, 4), "EOF1");
    EXPECT_EQ(std::stol(r[i].substr(54, 6)), blocks);
    EXPECT_EQ(r[i + 1].substr(0, 4), "EOF2");
    EXPECT_EQ(r[i + 2].substr(0, 4), "EOF3");
    ASSERT_EQ(r[i + 3], "");
    i += 4;
    for (const std::string& block : data) {
      if (hdr2[4] == 'D') {
        // Every 'D' record's length counts its four digits and stays inside its block; '^'
        // fills the rest of a full block.
        std::size_t at = 0;
        while (at < block.size() && block[at] != '^') {
          const int n = std::stoi(block.substr(at, 4));
          ASSERT_GE(n, 4);
          at += static_cast<std::size_t>(n);
          ASSERT_LE(at, block.size());
        }
        EXPECT_EQ(block.find_first_not_of('^', at), std::string::npos);
      } else {
        EXPECT_EQ(block.size() % 512, 0u);
      }
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT       ", "LISTING.DOC      ",
                                             "TABLE.DAT        "}));
  EXPECT_EQ(i, r.size() - 2);  // then the two closing tape marks
}

}  // namespace
