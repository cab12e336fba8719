// The PC file list over scratch directories.
#include "lador/pc_file_list.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::KeepCwd;
using zep_test::TempDir;

// Builds scratch directories, runs the pc_list functions over them and compares names, marks,
// sizes and directory text. A list is given no directory when it is made: it reads the one current
// at pc_list_init, so the process's working directory is shared state and must be set first. The
// helpers copy the list's arrays into vectors, so that one comparison covers a whole state. In the
// marks, 0 means the mask matched and 1 that it did not.
std::vector<std::string> names(const PcFileList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < pc_list_count(list); ++i) out.emplace_back(pc_list_names(list)[i]);
  return out;
}

std::vector<int> marks(PcFileList& list) {
  std::vector<int> out;
  for (int i = 0; i < pc_list_count(list); ++i) out.push_back(pc_list_marks(list)[i]);
  return out;
}

// A list over `dir`, made current for the test.
std::unique_ptr<PcFileList> list_in(const TempDir& dir, std::string_view mask,
                                    PcListOrder order = PcListOrder::by_extension) {
  // The ASSERT macros need a function returning void, so a failure here is only recorded and the
  // list is still returned.
  EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  auto list = pc_list_new(mask, order);
  EXPECT_EQ(pc_list_init(*list), PC_LIST_OK);
  return list;
}

TEST(PcFileList, SortByExtensionThenBaseAndByName) {
  KeepCwd keep;
  TempDir dir;
  for (const char* n : {"README", "B.TXT", "A.TXT", "A.ASM"}) dir.write(n, "x");
  auto sorted = list_in(dir, "*");
  // README has no extension and leads; ASM comes before TXT, and the two TXT names are settled by
  // their base.
  EXPECT_EQ(names(*sorted), (std::vector<std::string>{"README", "A.ASM", "A.TXT", "B.TXT"}));
  auto plain = list_in(dir, "*", PcListOrder::by_name);
  EXPECT_EQ(names(*plain), (std::vector<std::string>{"A.ASM", "A.TXT", "B.TXT", "README"}));

  // Real case, unsigned bytes, the text after the first dot, a prefix first.
  TempDir mixed;
  for (const char* n : {"b.tar.gz", "a.tar", "Z.tar", "x", "\xD0\x90.tar", "c."}) mixed.write(n, "");
  auto list = list_in(mixed, "*");
  // The extension of b.tar.gz is "tar.gz", which follows its own prefix "tar". Among the tar names
  // the bytes decide: Z is 5A, a is 61, and D0 comes last only if bytes compare as unsigned. A
  // name with no dot precedes one ending in a dot, so x is ahead of c. here.
  EXPECT_EQ(names(*list), (std::vector<std::string>{"x", "c.", "Z.tar", "a.tar", "\xD0\x90.tar",
                                                    "b.tar.gz"}));
}

TEST(PcFileList, MasksMarkAndAreCutTo12) {
  KeepCwd keep;
  TempDir dir;
  for (const char* n : {"README", "B.TXT", "A.TXT", "A.ASM"}) dir.write(n, "x");
  auto list = list_in(dir, "");  // README, A.ASM, A.TXT, B.TXT
  struct Case {
    const char* mask;
    std::vector<int> marks;
  };
  const Case cases[] = {
      {"", {1, 1, 1, 1}},
      {"*", {0, 0, 0, 0}},
      {"*.*", {0, 0, 0, 0}},  // as DOS: names without a dot too
      {"*.", {0, 1, 1, 1}},
      {"*.txt", {1, 1, 0, 0}},
      {"?.???", {1, 0, 0, 0}},
      {"README******X", {0, 1, 1, 1}},  // the X is the 13th character and is dropped
  };
  for (const Case& c : cases) {
    pc_list_apply_mask(*list, c.mask);
    EXPECT_EQ(marks(*list), c.marks) << c.mask;
  }
  // README and six stars make exactly 12 characters, and the list stores the mask already cut.
  EXPECT_EQ(list->mask, "README******");

  TempDir empty;
  auto none = list_in(empty, "*");
  EXPECT_EQ(pc_list_count(*none), 0);
  pc_list_apply_mask(*none, "*.*");
  EXPECT_EQ(pc_list_count(*none), 0);
}

TEST(PcFileList, OnlyRegularFilesNamesWholeAndShownSafely) {
  KeepCwd keep;
  TempDir dir;
  dir.write("plain.dat", "12345");
  dir.write("a_rather_long_file_name.document", "");
  dir.write("esc\x1b[2Jname", "");
  dir.write(".hidden", "");
  dir.write("readonly.txt", "ro", 0444);
  ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  // Relative link targets resolve from the directory of the link, so link.dat reaches plain.dat.
  // The other two links lead to nothing and to a directory, and neither may be listed.
  ASSERT_EQ(::symlink("plain.dat", (dir / "link.dat").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("subdir", (dir / "dirlink").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = dir / "sock";
  // A socket path has a small fixed size. Under a long scratch path the socket is left out of the
  // test; otherwise the zeroed addr keeps the copied path terminated.
  if (sock_path.size() < sizeof addr.sun_path) {
    sock_path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }

  auto list = list_in(dir, "*", PcListOrder::by_name);
  EXPECT_EQ(names(*list), (std::vector<std::string>{"a_rather_long_file_name.document",
                                                    "esc\x1b[2Jname", "link.dat", "plain.dat",
                                                    "readonly.txt"}));
  // The link's own size would be 9, the length of the text "plain.dat"; 5 shows that the link was
  // followed.
  EXPECT_EQ(pc_list_sizes(*list)[2], 5u);  // the link's target
  EXPECT_EQ(pc_list_sizes(*list)[3], 5u);
  // The escape byte becomes one question mark in the shown text, while the real name keeps it for
  // opening the file.
  EXPECT_STREQ(pc_list_shown(*list)[1], "esc?[2Jname");
  pc_list_apply_mask(*list, "esc?[*");  // matched against the shown name
  EXPECT_EQ(pc_list_marks(*list)[1], 0);
  ::close(sock);
}

TEST(PcFileList, KeepsFiveHundredAndSaysSo) {
  KeepCwd keep;
  TempDir dir;
  // Three digits make the name order equal the number order, so F499 is the last of the 500.
  for (int i = 0; i < 500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.DAT", i);
    dir.write(name, "");
  }
  auto list = list_in(dir, "*.*");
  EXPECT_EQ(pc_list_count(*list), 500);
  // Exactly 500 files is a full list but not a truncated one; the flag needs a 501st.
  EXPECT_FALSE(pc_list_truncated(*list));

  dir.write("F500.DAT", "");
  pc_list_scan(*list);
  EXPECT_EQ(pc_list_count(*list), 500);
  EXPECT_TRUE(pc_list_truncated(*list));
  // The system returns directory entries in no promised order, so this expects the limit to follow
  // the sorted order.
  EXPECT_STREQ(pc_list_names(*list)[499], "F499.DAT");  // the one past the limit is left out
  // The new scan applies the stored mask again, leaving every kept name matched.
  EXPECT_EQ(marks(*list), std::vector<int>(500, 0));
  EXPECT_NE(std::string(pc_list_truncated_text()).find("500"), std::string::npos);
}

TEST(PcFileList, ChangeOfDirectory) {
  KeepCwd keep;
  TempDir dir;
  dir.write("TOP.TXT", "");
  ASSERT_EQ(::mkdir((dir / "work").c_str(), 0755), 0);
  dir.write("work/FILE.DAT", "payload");
  dir.write("work/OTHER", "");
  auto list = list_in(dir, "*.DAT");
  // The system reports the working directory with links resolved, so the expected path is resolved
  // too, in case the scratch path runs through a link.
  const std::string top = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(std::string(pc_list_dir(*list)), top);

  // Failures leave the directory, its text and the list as they were.
  for (const char* bad : {"missing", "A:", "TOP.TXT", ""}) {
    EXPECT_EQ(pc_list_chdir(*list, bad), PC_LIST_BAD_DIR) << bad;
    EXPECT_EQ(dos::getcwd(), top);
    EXPECT_EQ(std::string(pc_list_dir(*list)), top);
    EXPECT_EQ(names(*list), std::vector<std::string>{"TOP.TXT"});
  }

  // A relative change: the text stays as typed, the paths come from the real directory.
  ASSERT_EQ(pc_list_chdir(*list, "work"), PC_LIST_OK);
  EXPECT_STREQ(pc_list_dir(*list), "work");
  // OTHER has no extension and sorts ahead of FILE.DAT, so the file looked up below is at index 1.
  EXPECT_EQ(names(*list), (std::vector<std::string>{"OTHER", "FILE.DAT"}));
  EXPECT_EQ(marks(*list), (std::vector<int>{1, 0}));  // the mask is kept
  EXPECT_EQ(pc_list_path(*list, 1), top + "/work/FILE.DAT");
  EXPECT_EQ(zep_test::slurp(pc_list_path(*list, 1)), "payload");
  // The change is relative to the directory now current, which is already work.
  EXPECT_EQ(pc_list_chdir(*list, "work"), PC_LIST_BAD_DIR);  // no work/work
  EXPECT_EQ(pc_list_chdir(*list, ".."), PC_LIST_OK);
  EXPECT_EQ(pc_list_path(*list, 0), top + "/TOP.TXT");
}

TEST(PcFileList, CyrillicDirectoryShownInCp866AndFoundAgain) {
  KeepCwd keep;
  TempDir dir;
  const std::string utf8 = "Документы";
  ASSERT_EQ(::mkdir((dir / utf8).c_str(), 0755), 0);
  dir.write(utf8 + "/Отчёт.txt", "");
  const std::string top = std::filesystem::canonical(dir.path()).string();
  ASSERT_EQ(::chdir((top + "/" + utf8).c_str()), 0);
  auto list = pc_list_new("*");
  ASSERT_EQ(pc_list_init(*list), PC_LIST_OK);
  const std::string shown = pc_list_dir(*list);
  // Nine letters give nine CP866 bytes here, against eighteen in the UTF-8 name on disk.
  EXPECT_EQ(shown, dos::linux_name_to_cp866(top) + "/\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2\xEB");
  EXPECT_STREQ(pc_list_shown(*list)[0], "\x8E\xE2\xE7\xF1\xE2.txt");
  // The stored name stays in the system's own bytes, since those are what opens the file.
  EXPECT_EQ(pc_list_names(*list)[0], std::string("Отчёт.txt"));

  // Back to it by the text shown, and by the path the system gives.
  ASSERT_EQ(pc_list_chdir(*list, ".."), PC_LIST_OK);
  // The shown CP866 bytes are not the name on disk, so the change must find the directory they
  // stand for.
  ASSERT_EQ(pc_list_chdir(*list, shown), PC_LIST_OK);
  EXPECT_EQ(dos::getcwd(), top + "/" + utf8);
  ASSERT_EQ(pc_list_chdir(*list, ".."), PC_LIST_OK);
  ASSERT_EQ(pc_list_chdir(*list, top + "/" + utf8), PC_LIST_OK);
  EXPECT_EQ(dos::getcwd(), top + "/" + utf8);
  EXPECT_EQ(pc_list_count(*list), 1);
}

}  // namespace
