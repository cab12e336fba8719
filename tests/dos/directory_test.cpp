/*
 * Checks the DOS-style directory services against a real Linux file system: wildcard matching,
 * listing with attribute filters, making and changing directories, the search along PATH and the
 * joining of paths. The Listing fixture builds a fresh temporary directory with regular files,
 * links, a fifo and a socket before each of its tests, and the expected lists are written against
 * exactly that content. Tests that change the working directory create a KeepCwd first, and the
 * PATH test puts the saved value back as its last step.
 */
#include "platform/dos/directory.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::KeepCwd;
using zep_test::TempDir;

// Keeps the order of the entries, so comparing the result with a literal list also checks the
// sorting.
std::vector<std::string> names_of(const std::vector<dos::FindEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

TEST(MaskMatch, DosRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README", true},       // "*.*" takes names without a dot too
      {"*.*", "a.txt", true},
      {"*.*", "archive.tar.gz", true},
      {"*", "README", true},
      {"*", "a.txt", true},          // no dot in the mask: the whole name
      {"READ*", "README.TXT", true},
      {"READ?", "README", false},
      {"*.", "README", true},
      {"*.", "a.txt", false},
      {"*.TXT", "a.txt", true},      // case-insensitive
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false}, // the extension is what follows the last dot
      {"*.gz", "archive.tar.gz", true},
      {"*.tar.gz", "archive.tar.gz", true},
      {"A?C.*", "ABC.DAT", true},
      {"A?C.*", "AC.DAT", false},
      {"FILE????.TXT", "FILE.TXT", true},  // trailing '?' may match nothing
      {"FILE????.TXT", "FILE12345.TXT", false},
      {"F*E.T?T", "FOOBARE.TXT", true},
      {"F*E.T?T", "FOOBAR.TXT", false},
      {"*.?", "a.c", true},
      {"*.?", "a", true},
      {"ABC", "ABC", true},
      {"ABC", "ABCD", false},
      {"", "", true},
      {"", "a", false},
      {"Привет.*", "Привет.txt", true},  // bytes beyond ASCII compare exactly
      {"привет.*", "Привет.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::mask_match(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The five bytes here are the size that OrdinaryFilesByName expects, both for b.txt and for
    // the link to it.
    dir_.write("b.txt", "12345");
    dir_.write("A.TXT", "");
    dir_.write("zz", "x");
    dir_.write(".hidden", "h");
    // Mode 0444 is what should turn into the read-only attribute; the other files stay writable
    // for contrast.
    dir_.write("ro.dat", "r", 0444);
    ASSERT_TRUE(dos::mkdir(dir_ / "sub"));
    // The fifo, like the socket below, is neither a regular file nor a directory, and no expected
    // list contains it.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("b.txt", (dir_ / "link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir_ / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir_ / "sublink").c_str()), 0);
    // bind() makes the socket's name in the file system, and the name stays after the descriptor
    // is closed.
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = dir_ / "sock";
    // sun_path is a short fixed array. With a long temporary path the socket is simply not made,
    // and the tests still hold because they expect it nowhere. The strict comparison leaves room
    // for the final zero, which addr{} has already put there.
    if (sock.size() < sizeof addr.sun_path) {
      sock.copy(addr.sun_path, sock.size());
      ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ::close(s);
  }
  TempDir dir_;
};

TEST_F(Listing, OrdinaryFilesByName) {
  // Starts at a value that is not the expected one, so the 0 below proves that the call stored a
  // result.
  int err = -1;
  const auto files = dos::list_directory(dir_.path(), "*.*", dos::kAttrArchive, &err);
  EXPECT_EQ(err, 0);  // the dangling link is left out, not reported
  // The indexes further down rest on this order: files[1] is b.txt and files[2] is link.txt. The
  // hidden file and the directories are absent because their attributes were not asked for.
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"A.TXT", "b.txt", "link.txt", "ro.dat", "zz"}));
  for (const auto& e : files) {
    // The read-only bit is reported although the call did not ask for it; it describes an entry
    // and does not filter it out.
    const unsigned want = dos::kAttrArchive | (e.name == "ro.dat" ? dos::kAttrReadOnly : 0u);
    EXPECT_EQ(e.attrib, want) << e.name;
  }
  EXPECT_EQ(files[1].size, 5u);
  EXPECT_EQ(files[2].size, 5u);  // the link's target
  EXPECT_GE(files[1].modified.year, 2000);
}

TEST_F(Listing, DirectoriesAndHiddenOnRequest) {
  // kAttrArchive is left out on purpose: ordinary files are listed all the same, and the two flags
  // only add to them.
  const auto all = dos::list_directory(dir_.path(), "*.*", dos::kAttrDirectory | dos::kAttrHidden);
  EXPECT_EQ(names_of(all), (std::vector<std::string>{".hidden", "A.TXT", "b.txt", "link.txt",
                                                      "ro.dat", "sub", "sublink", "zz"}));
  EXPECT_EQ(all[0].attrib, dos::kAttrArchive | dos::kAttrHidden);
  EXPECT_EQ(all[5].attrib, dos::kAttrDirectory);
  // Entry 6 is sublink: a link to a directory is reported as a directory.
  EXPECT_EQ(all[6].attrib, dos::kAttrDirectory);

  // find-first/find-next over a pattern with a directory part walk the same list.
  dos::FindData fd;
  std::vector<std::string> found;
  for (bool ok = dos::findfirst(dir_ / "*.TXT", dos::kAttrArchive, fd); ok; ok = dos::findnext(fd))
    found.push_back(fd.entry.name);
  EXPECT_EQ(found, (std::vector<std::string>{"A.TXT", "b.txt", "link.txt"}));
  EXPECT_FALSE(dos::findfirst(dir_ / "*.none", dos::kAttrArchive, fd));
}

TEST_F(Listing, UnreadableDirectoryReportsError) {
  int err = 0;
  // A missing directory and an empty one both give an empty list; only err tells them apart.
  EXPECT_TRUE(dos::list_directory(dir_ / "none", "*.*", dos::kAttrArchive, &err).empty());
  EXPECT_EQ(err, ENOENT);
  // err still holds ENOENT from the call above, so the 0 shows that success overwrites it. The
  // unnamed TempDir lives until the end of the full expression, so its directory exists during the
  // call.
  EXPECT_TRUE(dos::list_directory(TempDir().path(), "*.*", dos::kAttrArchive, &err).empty());
  EXPECT_EQ(err, 0);
}

TEST(CurrentDirectory, ChangeMakeAndErrors) {
  KeepCwd keep;
  TempDir dir;
  dir.write("file", "x");
  // The doubled and the trailing slash must not count as components of their own; the result is
  // plain a/b/c.
  ASSERT_TRUE(dos::mkdir_all(dir / "a/b//c/"));
  EXPECT_TRUE(dos::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(dos::mkdir(dir / "a"));     // already there
  EXPECT_FALSE(dos::mkdir(dir / "file"));  // a file is in the way
  EXPECT_FALSE(dos::mkdir_all(dir / "file/x"));

  EXPECT_EQ(dos::chdir(dir / "a/b"), dos::ChdirResult::ok);
  // Relative to the a/b entered by the line before, so these two calls cannot change places.
  EXPECT_EQ(dos::chdir("c"), dos::ChdirResult::ok);
  // The temporary path may itself lead through a symbolic link, while getcwd() is expected to give
  // the resolved path. With a null buffer realpath() allocates the result, hence the free() below.
  char* real = ::realpath((dir / "a/b/c").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(dos::getcwd(), real);
  std::free(real);

  EXPECT_EQ(dos::chdir(dir / "missing"), dos::ChdirResult::invalid_name);
  EXPECT_EQ(dos::chdir(dir / "file"), dos::ChdirResult::invalid_name);
  EXPECT_EQ(dos::chdir("A:"), dos::ChdirResult::invalid_name);  // no drive letters
  EXPECT_EQ(dos::chdir(""), dos::ChdirResult::invalid_name);
}

TEST(SearchPath, CurrentDirectoryThenPath) {
  KeepCwd keep;
  TempDir here, p1, p2;
  p1.write("zep.cnf", "p1");
  p2.write("zep.cnf", "p2");
  p2.write("only2", "p2");
  ASSERT_TRUE(dos::mkdir(p1 / "only2"));  // a directory of that name is skipped
  const char* old = std::getenv("PATH");
  // Copied at once, because the pointer from getenv() may no longer be valid after setenv().
  const std::string saved = old ? old : "";
  ::setenv("PATH", ("::" + p1.path() + ":" + p2.path()).c_str(), 1);
  ASSERT_EQ(dos::chdir(here.path()), dos::ChdirResult::ok);

  // The current directory is still empty and PATH begins with two empty entries, so p1 is the
  // first place that has the file.
  EXPECT_EQ(dos::search_path("zep.cnf"), p1 / "zep.cnf");
  EXPECT_EQ(dos::search_path("only2"), p2 / "only2");
  EXPECT_EQ(dos::search_path("none"), "");
  // The same search now has to prefer the current directory, with PATH unchanged.
  here.write("zep.cnf", "here");
  EXPECT_EQ(zep_test::slurp(dos::search_path("zep.cnf")), "here");
  EXPECT_EQ(dos::search_path("zep.cnf").front(), '/');  // absolute, so it stays valid
  EXPECT_EQ(dos::search_path(p2 / "only2"), p2 / "only2");  // a path is taken as it stands

  ::setenv("PATH", saved.c_str(), 1);
}

TEST(JoinPath, OneSeparator) {
  // An empty directory adds no slash, which would turn the relative "a" into the absolute "/a".
  EXPECT_EQ(dos::join_path("", "a"), "a");
  EXPECT_EQ(dos::join_path("/", "a"), "/a");
  EXPECT_EQ(dos::join_path("d", "a"), "d/a");
  EXPECT_EQ(dos::join_path("d/", "a"), "d/a");
}

}  // namespace
