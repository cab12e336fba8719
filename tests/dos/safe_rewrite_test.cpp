#include "platform/dos/safe_rewrite.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/directory.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::slurp;
using zep_test::TempDir;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Names in the directory other than `keep` (left-over temporary files show up here).
std::vector<std::string> others(const TempDir& dir, const std::string& keep) {
  std::vector<std::string> out;
  for (const auto& e : dos::list_directory(dir.path(), "*.*", dos::kAttrHidden | dos::kAttrDirectory))
    if (e.name != keep) out.push_back(e.name);
  return out;
}

// Makes every write past `limit` bytes of a file fail with EFBIG, as a full disk would, for
// the lifetime of the object. Works as root, where a directory without write permission
// would not stop anything.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit now = old_;
    now.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(SafeRewrite, CommitReplacesContentsAndKeepsMode) {
  TempDir dir;
  const std::string path = dir.write("zep.cnf", "old contents\n", 0640);
  {
    dos::SafeRewrite out(path);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out.write("0\n6\n6\n6\n0\n"));
    EXPECT_EQ(slurp(path), "old contents\n");  // untouched until the commit
    EXPECT_TRUE(out.commit());
  }
  EXPECT_EQ(slurp(path), "0\n6\n6\n6\n0\n");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_TRUE(others(dir, "zep.cnf").empty());
}

TEST(SafeRewrite, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string old(100, 'o');
  const std::string path = dir.write("data.bin", old, 0600);
  {
    FileSizeLimit limit(200);
    dos::SafeRewrite out(path);
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out.write(std::string(1000, 'n')));
    EXPECT_EQ(out.error(), EFBIG);
    EXPECT_FALSE(out.commit());
  }
  EXPECT_EQ(slurp(path), old);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_TRUE(others(dir, "data.bin").empty());

  // The convenience reports the same failure.
  {
    FileSizeLimit limit(200);
    EXPECT_EQ(dos::rewrite_file(path, std::string(1000, 'n')), EFBIG);
  }
  EXPECT_EQ(slurp(path), old);
  EXPECT_TRUE(others(dir, "data.bin").empty());
}

TEST(SafeRewrite, AbandonedRewriteLeavesNoTrace) {
  TempDir dir;
  const std::string path = dir.write("keep.txt", "keep");
  {
    dos::SafeRewrite out(path);
    out.write("half written");
    EXPECT_FALSE(out.temp_path().empty());
    EXPECT_TRUE(dos::is_regular_file(out.temp_path()));
  }  // destroyed without commit
  EXPECT_EQ(slurp(path), "keep");
  EXPECT_TRUE(others(dir, "keep.txt").empty());
}

TEST(SafeRewrite, NewFileLinkAndMissingDirectory) {
  TempDir dir;
  // A file that does not exist yet is created.
  EXPECT_EQ(dos::rewrite_file(dir / "new.cnf", "x"), 0);
  EXPECT_EQ(slurp(dir / "new.cnf"), "x");

  // A symbolic link stays a link; the file it names gets the new contents.
  dir.write("real.cnf", "old", 0604);
  ASSERT_EQ(::symlink("real.cnf", (dir / "link.cnf").c_str()), 0);
  EXPECT_EQ(dos::rewrite_file(dir / "link.cnf", "new"), 0);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "link.cnf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(dir / "real.cnf"), "new");
  EXPECT_EQ(mode_of(dir / "real.cnf"), 0604u);

  // No directory to put the temporary file in: an error, nothing made.
  EXPECT_NE(dos::rewrite_file(dir / "no/such/dir.cnf", "x"), 0);
  // A directory is never replaced.
  ASSERT_TRUE(dos::mkdir(dir / "sub"));
  EXPECT_EQ(dos::rewrite_file(dir / "sub", "x"), EISDIR);
  EXPECT_TRUE(dos::is_directory(dir / "sub"));
}

TEST(SafeRewrite, PatchesChangeOnlyTheirBytes) {
  TempDir dir;
  // Larger than one copy chunk, so a patch can straddle two of them.
  std::string original(200000, '\0');
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 7);
  const std::string path = dir.write("ganvik", original, 0755);

  const std::uint8_t rec1[10] = {0, 0x80, 0, 3, 0, 8, 0, 1, 0, 8};
  const std::uint8_t rec2[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  const dos::BytePatch patches[] = {{1000, rec1}, {65534, rec2}};
  ASSERT_EQ(dos::rewrite_with_patches(path, patches), 0);

  std::string expected = original;
  for (int i = 0; i < 10; ++i) expected[1000 + i] = static_cast<char>(rec1[i]);
  for (int i = 0; i < 4; ++i) expected[65534 + i] = static_cast<char>(rec2[i]);
  EXPECT_EQ(slurp(path), expected);
  EXPECT_EQ(mode_of(path), 0755u);

  // A patch past the end is refused and nothing changes.
  const dos::BytePatch beyond[] = {{expected.size() - 2, rec2}};
  EXPECT_EQ(dos::rewrite_with_patches(path, beyond), EINVAL);
  EXPECT_EQ(slurp(path), expected);
  EXPECT_TRUE(others(dir, "ganvik").empty());
}

}  // namespace
