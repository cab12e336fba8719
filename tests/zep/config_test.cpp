// zep.cnf: what each kind of file gives, the messages it shows, and a save that fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"
#include "zep/settings.h"

namespace {

using zep_test::KeepCwd;
using zep_test::TempDir;

// The expected messages are compared byte for byte in the console's code page, and their leading
// blanks count.
const std::string kReadError = " Ошибка чтения файла конфигурации"_cp;
const std::string kInvalid = " Недопустимые параметры в файле конфигурации"_cp;
const std::string kWriteError = " Ошибка записи в файл конфигурации"_cp;
const std::string kOperation = " Файл конфигурации "_cp;

// Collects message texts in the order they are shown, so a test can check both how many boxes
// appeared and which.
struct Reports {
  std::vector<std::string> texts;
  // The callback holds a pointer to this object, so the object has to outlive it and must not be
  // moved meanwhile.
  ConfigReport sink() {
    return [this](const char* op, const char* text) {
      EXPECT_EQ(op, kOperation);
      texts.emplace_back(text);
    };
  }
};

// The order is that of the lines in the file: drive type, write retries, read retries, op retries,
// gap.
constexpr DriveValues kDefaults{0, 6, 6, 6, 0};

// Runs `fn` in a scratch current directory with an empty PATH.
class ConfigDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // With PATH empty, a zep.cnf somewhere on the user's own PATH can't be picked up by a test.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "", 1);
    std::filesystem::current_path(dir_.path());
  }
  // The environment belongs to the whole process, so a PATH changed by one test would otherwise
  // reach the next.
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }
  KeepCwd keep_;
  TempDir dir_;
  std::string old_path_;
};

TEST(ZepConfig, ContentsTable) {
  struct Case {
    const char* name;
    std::string contents;
    DriveValues values;
    std::vector<std::string> boxes;
  };
  // One bad value discards the whole set and shows a single box, while each missing line shows its
  // own read error: three lines give two boxes, an empty file five. A line that is there but empty
  // counts as 0. Numbers are decimal despite leading zeros, so 012 is 12. The largest values
  // accepted are 3 for the type, 99 for retries and 1 for the gap.
  const std::vector<Case> cases = {
      {"valid", "2\n10\n8\n12\n1\n", {2, 10, 8, 12, 1}, {}},
      {"type 4", "4\n10\n8\n12\n1\n", kDefaults, {kInvalid}},
      {"three lines only", "2\n10\n8\n", kDefaults, {kReadError, kReadError}},
      {"empty retry line", "1\n\n7\n8\n0\n", {1, 0, 7, 8, 0}, {}},
      {"CR LF", "2\r\n10\r\n8\r\n12\r\n1\r\n", {2, 10, 8, 12, 1}, {}},
      {"leading zero", "3\n012\n08\n099\n0\n", {3, 12, 8, 99, 0}, {}},
      {"-1", "0\n-1\n6\n6\n0\n", kDefaults, {kInvalid}},
      {"garbage", "0\n6\nabc\n6\n0\n", kDefaults, {kInvalid}},
      {"digits then garbage", "0\n6x\n6\n6\n0\n", kDefaults, {kInvalid}},
      {"retries 100", "0\n6\n6\n100\n0\n", kDefaults, {kInvalid}},
      {"gap 2", "0\n6\n6\n6\n2\n", kDefaults, {kInvalid}},
      // A long line is one value, never spilt into the next field.
      {"long line", "0\n1234567890123456789012345\n6\n6\n0\n", kDefaults, {kInvalid}},
      {"blanks and tabs", " 1 \n\t5\t\n 0\n 9 \r\n 1\n", {1, 5, 0, 9, 1}, {}},
      {"no last line end", "1\n2\n3\n4\n1", {1, 2, 3, 4, 1}, {}},
      {"lines after the fifth", "1\n2\n3\n4\n0\nwhatever\n", {1, 2, 3, 4, 0}, {}},
      {"empty file", "", kDefaults, {kReadError, kReadError, kReadError, kReadError, kReadError}},
  };
  for (const Case& c : cases) {
    ZepSettings s;
    // Every value here differs from its default, so a field that loading leaves alone shows up in
    // the comparison.
    zep_settings_set(s, DriveValues{3, 1, 2, 3, 1});  // loading must replace all of it
    Reports r;
    zep_config_parse(s, c.contents, r.sink());
    EXPECT_EQ(zep_settings_values(s), c.values) << c.name;
    EXPECT_EQ(r.texts, c.boxes) << c.name;
  }
}

TEST(ZepConfig, TextsAndArgvComeFromTheNumbers) {
  ZepSettings s;
  EXPECT_EQ(zep_program_argv("solvard", s),
            (std::vector<std::string>{"solvard", "0", "6", "6", "6", "0"}));
  // What the dialog's lines may hold: blanks before or after the digits, or nothing.
  std::strcpy(s.write_retries_text, " 7");
  std::strcpy(s.read_retries_text, "");
  std::strcpy(s.op_retries_text, "05");
  s.drive_type = 2;
  // gap_box holds a choice, not the value itself: 0 here comes out as gap 1.
  s.gap_box = 0;
  // The retry texts are read as numbers: " 7" gives 7, an empty text 0 and "05" gives 5.
  EXPECT_EQ(zep_program_argv("hesko", s),
            (std::vector<std::string>{"hesko", "2", "7", "0", "5", "1"}));
  // The test never wrote these two texts; building the arguments brought them up to date from
  // drive_type and gap_box.
  EXPECT_STREQ(s.drive_type_text, "2");
  EXPECT_STREQ(s.gap_text, "1");
  EXPECT_EQ(zep_config_text(s), "2\n7\n0\n5\n1\n");
  zep_config_defaults(s);
  EXPECT_EQ(zep_config_text(s), "0\n6\n6\n6\n0\n");
}

TEST_F(ConfigDir, NoFileGivesTheDefaultsSilently) {
  ZepSettings s;
  // Starting away from the defaults proves that a missing file resets the settings and does not
  // just leave them.
  zep_settings_set(s, DriveValues{1, 2, 3, 4, 1});
  Reports r;
  zep_config_load(s, r.sink());
  EXPECT_EQ(zep_settings_values(s), kDefaults);
  EXPECT_TRUE(r.texts.empty());
}

TEST_F(ConfigDir, LoadsFromTheCurrentDirectoryThenPath) {
  TempDir on_path;
  on_path.write("zep.cnf", "3\n1\n2\n3\n1\n");
  ::setenv("PATH", ("/nonexistent:" + on_path.path()).c_str(), 1);
  ZepSettings s;
  Reports r;
  zep_config_load(s, r.sink());
  EXPECT_EQ(zep_settings_values(s), (DriveValues{3, 1, 2, 3, 1}));

  // A save goes back to the file found.
  zep_settings_set(s, DriveValues{1, 9, 9, 9, 0});
  // The search runs again with the same PATH, past a directory that does not exist, and must end
  // at the file that was loaded.
  EXPECT_TRUE(zep_config_save(s, r.sink()));
  EXPECT_EQ(zep_test::slurp(on_path / "zep.cnf"), "1\n9\n9\n9\n0\n");
  // A stray copy here would hide the one on PATH at the next load.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "zep.cnf"));

  // The current directory comes first.
  dir_.write("zep.cnf", "2\r\n10\r\n8\r\n12\r\n1\r\n");
  zep_config_load(s, r.sink());
  EXPECT_EQ(zep_settings_values(s), (DriveValues{2, 10, 8, 12, 1}));
  EXPECT_TRUE(r.texts.empty());
}

TEST_F(ConfigDir, SaveWritesTheCurrentDirectoryWhenThereIsNoFile) {
  ZepSettings s;
  zep_settings_set(s, DriveValues{2, 10, 8, 12, 1});
  Reports r;
  EXPECT_TRUE(zep_config_save(s, r.sink()));
  EXPECT_EQ(zep_test::slurp(dir_ / "zep.cnf"), "2\n10\n8\n12\n1\n");
  // The saved values all differ from those of fresh settings, so equality can only come from
  // reading the file.
  ZepSettings back;
  zep_config_load(back, r.sink());
  EXPECT_EQ(zep_settings_values(back), (DriveValues{2, 10, 8, 12, 1}));
  EXPECT_TRUE(r.texts.empty());
}

TEST_F(ConfigDir, UnreadableFileShowsTheReadError) {
  // Root is not held back by permission bits, so the read would succeed and the test would fail
  // for no reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  dir_.write("zep.cnf", "1\n1\n1\n1\n1\n", 0);
  ZepSettings s;
  Reports r;
  zep_config_load(s, r.sink());
  EXPECT_EQ(zep_settings_values(s), kDefaults);
  // A file that can't be read is reported once, not once for each of its five values as an empty
  // file is.
  EXPECT_EQ(r.texts, std::vector<std::string>{kReadError});
}

// A write that fails half-way (here: the file size limit) leaves the old file whole, shows the
// write error and keeps the settings in memory.
TEST_F(ConfigDir, FailedSaveKeepsTheOldFile) {
  const std::string old = "3\n1\n2\n3\n1\n";
  dir_.write("zep.cnf", old);
  // EXPECT_EXIT runs this in a child process, so the size limit and the ignored signal don't touch
  // the other tests.
  const auto save_with_a_size_limit = [] {
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The new text is 12 bytes long, so a limit of four stops the write part of the way through.
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const DriveValues wanted{2, 10, 8, 12, 1};
    ZepSettings s;
    zep_settings_set(s, wanted);
    std::vector<std::string> texts;
    const bool saved = zep_config_save(s, [&](const char*, const char* t) { texts.emplace_back(t); });
    const bool kept = zep_settings_values(s) == wanted;
    // The child's results reach the parent only through its exit code. 7 means all three held: the
    // save failed, just the write error was shown and the settings were kept.
    std::exit(!saved && texts == std::vector<std::string>{kWriteError} && kept ? 7 : 1);
  };
  EXPECT_EXIT(save_with_a_size_limit(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(zep_test::slurp(dir_ / "zep.cnf"), old);
  // No temporary file is left beside it.
  int entries = 0;
  // The old zep.cnf must be the only entry, so a leftover under any name is caught.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
