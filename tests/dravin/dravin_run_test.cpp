// dravin run headless from key scripts on tape images in a scratch directory, and once in tmux.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/backup/backup_fixture.h"
#include "tests/common/files.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmux_session.h"

namespace {

const std::string kDravin = std::string(ZEP_BIN_DIR) + "/dravin";

using zep_test::key_script;

std::string padded(std::string s) {
  s.resize((s.size() + 511) / 512 * 512, '\0');
  return s;
}

// Clears an input line that holds `n` characters.
void clear_field(std::vector<std::string>& keys, std::size_t n) {
  keys.push_back("key Home");
  for (std::size_t i = 0; i < n + 2; ++i) keys.push_back("key Del");
}

// Initialise a blank tape, back up three files, choose the backup and restore them elsewhere.
TEST(DravinRun, BackupAndRestoreRoundTrip) {
  zep_test::TempDir dir("zep-dravin");
  const std::string a(1000, 'a'), c = zep_test::slurp(kDravin).substr(0, 512), e(1, 'e');
  dir.write("A.TXT", a);
  dir.write("C.BIN", c);
  dir.write("E.SRC", e);
  std::filesystem::create_directory(dir / "restored");
  std::vector<std::string> k = {
      // " ~Инициализация МЛ ": " ~Да  ".
      "key Down", "key Enter", "key Tab", "key Enter",
      // " ~Копировать на МЛ ": ID, Name1, Name2 as given, the mask marks the three files.
      "key Down", "key Down", "key Enter", "key Tab", "text AB", "key Tab", "text PROG", "key Tab",
      "key Tab", "text ?.*", "key Enter", "dump", "click 48 10", "dump", "key Esc",
      // " ~Копировать с МЛ & подсчет КС ": the first entry, all of its files, into out.
      "key Up", "key Enter", "dump", "key Enter", "key Tab", "key Tab", "text AB", "key Enter", "key Tab"};
  clear_field(k, dir.path().size());
  for (const char* s : {"text restored", "click 56 11", "dump", "key Esc", "key Esc"}) k.push_back(s);
  const zep_test::HeadlessRun r = zep_test::run_headless(dir.path(), kDravin, "0 1 1 1 0", key_script(k));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 4u) << r.dump;
  EXPECT_NE(screens[0].find("Всего файлов:   3 общей длиной:      1513 байт"), std::string::npos) << screens[0];
  EXPECT_NE(screens[2].find("PROG   BACKUP AB 2"), std::string::npos) << screens[2];
  EXPECT_NE(screens[3].find("Файлов:   3 длиной:      2048 байт"), std::string::npos) << screens[3];
  EXPECT_EQ(zep_test::slurp(dir / "restored/A.TXT"), padded(a));
  EXPECT_EQ(zep_test::slurp(dir / "restored/C.BIN"), padded(c));
  EXPECT_EQ(zep_test::slurp(dir / "restored/E.SOU"), padded(e));
}

// Refusals of the backup dialog; a copy-tape file chosen by mistake is not listed as a backup.
TEST(DravinRun, RefusalsSayWhy) {
  zep_test::TempDir dir("zep-dravin");
  dir.write("A.TXT", "x");
  // A directory listing one copy-tape file: its first record is no backup header.
  bktest::Bytes d(2048, 0x40);
  const char* entry = "COPY  TEXT  ";
  for (int i = 0; i < 12; ++i) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(entry[i]);
  d[12] = d[13] = d[14] = 0xF0;
  d[15] = 0xF1;
  d[16] = 'A';
  d[17] = 'B';
  d[18] = 1;
  d[20] = 0x5B;
  zep_test::Tape t;
  for (int r = 0; r < 4; ++r) t.push_back(bktest::rec(bktest::Bytes(d.begin() + r * 512, d.begin() + (r + 1) * 512)));
  t.push_back(bktest::mark());
  bktest::Bytes copy_header(512, 0);
  copy_header[0] = 0x16;
  copy_header[1] = 0x7F;
  copy_header[2] = copy_header[3] = copy_header[4] = 0xF0;
  copy_header[5] = 0xF1;
  copy_header[6] = 0x15;
  t.push_back(bktest::rec(copy_header));
  t.push_back(bktest::rec(bktest::Bytes(512, 'x')));
  for (int m = 0; m < 3; ++m) t.push_back(bktest::mark());
  bktest::write_bytes(dir / "tape.tap", zep_test::tap_bytes(t));
  const std::vector<std::string> k = {
      // Backup dialog: nothing marked, then marked but Name1 empty.
      "key Down", "key Down", "key Down", "key Enter", "click 48 10", "dump", "key Enter",
      // From the button: Выход, the list, ID, Name1, Name2, the mask.
      "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "text *.TXT", "key Enter",
      "click 48 10", "dump",
      "key Enter", "key Esc",
      // The choice of the copy-tape file.
      "key Up", "key Enter", "key Enter", "dump", "key Enter", "key Esc", "key Esc"};
  const zep_test::HeadlessRun r = zep_test::run_headless(dir.path(), kDravin, "0 1 1 1 0", key_script(k));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 3u) << r.dump;
  EXPECT_NE(screens[0].find("Выберите файлы"), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("Поля: Пользователь, Имя1, Имя2 должны быть заполнены"), std::string::npos) << screens[1];
  EXPECT_NE(screens[2].find("Файл МЛ не является backup файлом"), std::string::npos) << screens[2];
}

// A directory changed in the copy-to-tape dialog is left when the dialog closes: the next one
// starts where the program did.
TEST(DravinRun, TheCopyToTapeDialogPutsTheDirectoryBack) {
  zep_test::TempDir dir("zep-dravin");
  dir.write("TOP.TXT", "t");
  std::filesystem::create_directory(dir / "sub");
  dir.write("sub/INNER.TXT", "i");
  std::vector<std::string> k = {"key Down", "key Down", "key Down", "key Enter",
                                "key Tab",  "key Tab",  "key Tab",  "key Tab", "key Tab"};
  clear_field(k, dir.path().size());
  for (const char* s : {"text sub", "key Enter", "dump", "key Esc", "key Enter", "dump", "key Esc", "key Esc"})
    k.push_back(s);
  const zep_test::HeadlessRun r = zep_test::run_headless(dir.path(), kDravin, "0 1 1 1 0", key_script(k));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 2u) << r.dump;
  EXPECT_NE(screens[0].find("INNER"), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("TOP"), std::string::npos) << screens[1];
  EXPECT_EQ(screens[1].find("INNER"), std::string::npos) << screens[1];
  EXPECT_NE(screens[1].find(dir.path()), std::string::npos) << screens[1];
}

// The menu and the demo's catalogue on a real terminal.
TEST(DravinTmux, CatalogueOnTheTerminal) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zep_test::TempDir dir("zep-dravin-tmux");
  // A directory with one backup file of one file.
  zep_test::Tape t = bktest::directory_tape({{"DEMO", "BACKUP", "DM", 2}});
  t.resize(5);
  t.push_back(bktest::rec(bktest::header(1)));
  for (bktest::Obj& o : bktest::pack({bktest::catalog_block({{1, 0, "README", "TEXT", "DM"}}), bktest::data_block(0, 0)}))
    t.push_back(std::move(o));
  t.push_back(bktest::mark());
  t.push_back(bktest::mark());
  bktest::write_bytes(dir / "tape.tap", zep_test::tap_bytes(t));
  zep_test::TmuxSession term("dv", "cd " + dir.path() +
                                       " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE ZEP_ESC_DELAY=20"
                                       " ZEP_TAPE=" + (dir / "tape.tap") + " " + kDravin + " 0 6 6 6 0"
                                       "; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Копировать на МЛ")) << term.capture();
  term.keys("Enter");
  ASSERT_TRUE(term.wait_for("DEMO   BACKUP DM")) << term.capture();
  term.keys("Escape");
  ASSERT_TRUE(term.wait_for("Инициализация МЛ")) << term.capture();
  term.keys("Escape");
  EXPECT_TRUE(term.wait_for("EXIT=0")) << term.capture();
}

}  // namespace
