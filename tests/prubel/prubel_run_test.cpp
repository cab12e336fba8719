// prubel run headless from key scripts on KLEMB tapes built here, and once in tmux.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/backup/backup_fixture.h"
#include "tests/common/files.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmux_session.h"

namespace {

using namespace bktest;

const std::string kPrubel = std::string(ZEP_BIN_DIR) + "/prubel";

using zep_test::key_script;

// A directory listing one unlisted entry and then the volume (tape file 2), whose catalogue
// lists X (start 300), Y (start 24) and Z (start 24), Y and Z in the second record.
Tape klemb_tape() {
  Tape t = directory_tape({{"\x18OLD", "DAT", "DM", 1}, {"VOLUME", "KLEMB", "DM", 21}});
  t.resize(7);  // the directory and the unlisted entry's file; the volume follows
  std::vector<Bytes> blocks(304, Bytes(512, 0));
  const Bytes cat = catalog_block({{2, 300, "X", "DAT", "DM"}, {3, 24, "Y", "TEXT", "DM"}, {1, 24, "Z", "", "DM"}});
  blocks[1] = cat;
  for (int k = 0; k < 3; ++k) blocks[static_cast<std::size_t>(24 + k)] = data_block(1, k);
  for (int k = 0; k < 2; ++k) blocks[static_cast<std::size_t>(300 + k)] = data_block(0, k);
  for (Obj& o : pack(blocks)) t.push_back(std::move(o));
  t.push_back(mark());
  t.push_back(mark());
  return t;
}

std::string blocks_of(int file, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    const Bytes b = data_block(file, k);
    s.append(b.begin(), b.end());
  }
  return s;
}

class PrubelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bytes(dir_ / "tape.tap", zep_test::tap_bytes(klemb_tape()));
    ::chmod((dir_ / "tape.tap").c_str(), 0444);  // a write-protected tape
    before_ = zep_test::slurp(dir_ / "tape.tap");
  }
  zep_test::HeadlessRun run(const std::vector<std::string>& keys) {
    return zep_test::run_headless(dir_.path(), kPrubel, "0 1 1 1 0", key_script(keys));
  }
  zep_test::TempDir dir_{"zep-prubel"};
  std::string before_;
};

// The volume listed, every file copied through the template, the tape untouched.
TEST_F(PrubelRun, CopiesAVolumeInStartOrder) {
  const auto r = run({"dump", "key Enter", "key Tab", "key Tab", "text DM", "key Enter", "dump",
                      "click 58 11", "dump", "key Esc", "key Esc"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const auto screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 3u) << r.dump;
  EXPECT_NE(screens[0].find("VOLUME KLEMB  DM 21"), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("Y      TEXT   DM 3"), std::string::npos) << screens[1];
  EXPECT_NE(screens[1].find("Файлов:   3 длиной:      3072 байт"), std::string::npos) << screens[1];
  EXPECT_EQ(zep_test::slurp(dir_ / "X.DAT"), blocks_of(0, 2));
  EXPECT_EQ(zep_test::slurp(dir_ / "Y.TXT"), blocks_of(1, 3));
  EXPECT_EQ(zep_test::slurp(dir_ / "Z"), blocks_of(1, 1));
  EXPECT_EQ(zep_test::slurp(dir_ / "tape.tap"), before_);
  // The volume is tape file 2 (the unlisted entry keeps tape file 1); reading moves forward only.
  EXPECT_EQ(r.trace.find("space-back"), std::string::npos) << r.trace;
}

// In a directory whose path is longer than 80 bytes the files still go there, not to a path
// cut short (which may name another directory that exists).
TEST_F(PrubelRun, ADeepDirectoryIsUsedWhole) {
  const std::filesystem::path deep = std::filesystem::path(dir_.path()) / std::string(60, 'd') / std::string(60, 'e');
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(dir_ / "tape.tap", deep / "tape.tap");
  const auto r = zep_test::run_headless(deep.string(), kPrubel, "0 1 1 1 0",
                                        key_script({"key Enter", "key Down", "key Enter", "key Esc", "key Esc"}));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(zep_test::slurp(deep / "Y.TXT"), blocks_of(1, 3)) << r.dump;
}

// Enter with nothing marked copies the entry under the cursor alone and leaves it unmarked;
// checksums of nothing marked give 0.
TEST_F(PrubelRun, EnterCopiesTheEntryUnderTheCursor) {
  const auto r = run({"key Enter", "key Down", "key Enter", "click 58 8", "dump", "key Esc", "key Esc"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(zep_test::slurp(dir_ / "Y.TXT"), blocks_of(1, 3));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "X.DAT"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Z"));
  const auto screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 1u);
  EXPECT_NE(screens[0].find("Общая контрольная сумма:     0"), std::string::npos) << screens[0];
  EXPECT_EQ(zep_test::slurp(dir_ / "tape.tap"), before_);
}

// A file that cannot be read ends the checksums: the total of the files before it is not shown
// as the total of the selection.
TEST_F(PrubelRun, AChecksumPassThatFailsShowsNoTotal) {
  // X lies in the volume's last record (object 25), Y and Z in the catalogue's second record.
  const std::vector<std::string> keys = {"key Enter", "key Tab", "key Tab", "text DM", "key Enter",
                                         "click 58 8", "key Enter", "dump", "key Esc", "key Esc"};
  const auto r = zep_test::run_headless(dir_.path(), kPrubel, "0 1 1 1 0", key_script(keys),
                                        "ZEP_FAULTS='read at=25 always crc'");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const auto screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 1u) << r.dump;
  EXPECT_NE(screens[0].find("Общая контрольная сумма:     ?"), std::string::npos) << screens[0];
}

TEST(PrubelTmux, VolumeOnTheTerminal) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zep_test::TempDir dir("zep-prubel-tmux");
  write_bytes(dir / "tape.tap", zep_test::tap_bytes(klemb_tape()));
  zep_test::TmuxSession term("pb", "cd " + dir.path() +
                                       " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE ZEP_ESC_DELAY=20"
                                       " ZEP_TAPE=" + (dir / "tape.tap") + " " + kPrubel + " 0 6 6 6 0"
                                       "; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("VOLUME KLEMB  DM 21")) << term.capture();
  term.keys("Enter");
  ASSERT_TRUE(term.wait_for("Z             DM 1")) << term.capture();
  term.keys("Escape");
  ASSERT_TRUE(term.wait_for("выбор klemb файла")) << term.capture();
  term.keys("Escape");
  EXPECT_TRUE(term.wait_for("EXIT=0")) << term.capture();
}

}  // namespace
