/*
 * Runs a tool that lists files in a boxed table with their size, 512-byte sectors and a 16-bit
 * checksum, and compares its output with text built here. Most tests put files into the fixture's
 * scratch directory, start the built program through run, and expect exactly kTop, one row per
 * file and totals, so a single changed space fails. The others call the tool's own functions
 * directly for the search, the path handling and the sum.
 */
#include "tools/kirbet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "tests/lador/checksum_vectors.h"
#include "tests/tools/tool_fixture.h"

namespace {
// No newline at the end: each row, the bottom line and an error message bring their own in front,
// so any of them can follow the header or a row directly.
const std::string kTop =
    "\n╔════════════════╤══════════╤═══════════╤═══════════╗\n"
    "║ File name      │  Bytes   │  Sectors  │  Checksum ║"
    "\n╟────────────────┼──────────┼───────────┼───────────╢";
const std::string kBottom = "\n╚════════════════╧══════════╧═══════════╧═══════════╝\n";

// A row as the terminal gets it; `shown` is the name as shown (UTF-8), `cells` its width.
std::string row(const std::string& shown, std::size_t cells, unsigned long long size, unsigned sum) {
  char tail[128];
  // Sectors are rounded up: 0 bytes give 0, 512 give 1023 / 512 = 1, and 513 give 1024 / 512 = 2.
  std::snprintf(tail, sizeof tail, "   │%8llu  │  %6llu   │   %6u  ║", size, (size + 511) / 512, sum);
  // The comparison comes before the subtraction because cells is unsigned: 12 - 13 would wrap to a
  // huge padding length.
  return "\n║ " + shown + std::string(cells < 12 ? 12 - cells : 0, ' ') + tail;
}
// Only for names whose bytes each take one cell. A UTF-8 name needs the form above with its width
// given.
std::string row(const std::string& name, unsigned long long size, unsigned sum) { return row(name, name.size(), size, sum); }

std::string totals(int count, unsigned total) {
  return kBottom + "\n" + std::to_string(count) + " File(s).\nTotal checksum is " + std::to_string(total) + ".\n";
}

using Kirbet = ToolTest;
}  // namespace

TEST_F(Kirbet, ListsEveryPlainFileWithSizesAndChecksums) {
  write_file(path("a_empty"), "");
  write_file(path("b_512"), std::string(512, '\0'));
  // The sum takes 16-bit words, low byte first, and a last byte without a partner counts as a low
  // byte: 512 zeros and 0x07 make 7, while 01 02 in d.bin makes 0x0201 = 513.
  write_file(path("c_513"), std::string(512, '\0') + "\x07");
  write_file(path("d.bin"), bytes({0x01, 0x02}));
  write_file(path("e.bin"), bytes({0x01}));
  // Two words of 0xFFFF: the carry out of 16 bits is added back in, so the sum is 65535 again and
  // not 65534.
  write_file(path("f.bin"), bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  // The directory, the dot file and the FIFO must all be missing from the table and from the count
  // of 6.
  std::filesystem::create_directory(path("sub.d"));
  write_file(path(".hidden"), "x");
  mkfifo(path("pipe").c_str(), 0644);

  const std::string expect = kTop + row("a_empty", 0, 0) + row("b_512", 512, 0) + row("c_513", 513, 7) +
                             row("d.bin", 2, 513) + row("e.bin", 1, 1) + row("f.bin", 4, 65535) +
                             totals(6, 7 + 513 + 1 + 65535 - 65535);
  // No argument lists "*.*"; the quoted pattern gives the same.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"*.*"}}) {
    const RunResult r = run("kirbet", args);
    EXPECT_EQ(r.out, expect);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(Kirbet, NamesFromTheShellInTheirOrderAndTheSharedVectors) {
  std::vector<std::string> args;
  std::string expect = kTop;
  uint16_t total = 0;
  int i = 0;
  for (const ChecksumVector& v : checksum_vectors()) {
    const std::string name = "v" + std::to_string(i++);
    write_file(path(name), std::string(v.bytes.begin(), v.bytes.end()));
    args.insert(args.begin(), name);  // reverse order: the arguments' order is kept
    // The new row goes in directly behind the header, before the rows already there, which matches
    // inserting the name at the front of args.
    expect = expect.substr(0, kTop.size()) + row(name, v.bytes.size(), v.sum) + expect.substr(kTop.size());
    // The grand total uses the same end-around carry as a file's sum. One subtraction is enough,
    // as two 16-bit values add up to at most 131070, which becomes 65535.
    uint32_t t = total + v.sum;
    total = static_cast<uint16_t>(t > 0xFFFF ? t - 0xFFFF : t);
  }
  // Directories among the names are passed over, as the search never returned them.
  std::filesystem::create_directory(path("adir"));
  args.push_back("adir");
  const RunResult r = run("kirbet", args);
  EXPECT_EQ(r.out, expect + totals(i, total));
  EXPECT_EQ(r.exit_code, 0);
}

// 65535 + 1 = 65536 passes 0xFFFF, and 65536 - 65535 leaves 1; plain 16-bit wrapping would give 0.
TEST_F(Kirbet, TwoFilesOf65535And1TotalOne) {
  write_file(path("a"), bytes({0xFF, 0xFF}));
  write_file(path("b"), bytes({0x01}));
  const RunResult r = run("kirbet", {"a", "b"});
  EXPECT_EQ(r.out, kTop + row("a", 2, 65535) + row("b", 1, 1) + totals(2, 1));
}

TEST_F(Kirbet, FileLargerThanOneReadSumsAsAWhole) {
  std::mt19937 rng(14);
  // 3196929 bytes, an odd number, so the last byte has no partner. The fixed seed gives the same
  // data on each run.
  std::vector<uint8_t> data((3 << 20) + 51200 + 1);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  write_file(path("big.dat"), std::string(data.begin(), data.end()));
  const uint16_t sum = reference_checksum(data);
  const RunResult r = run("kirbet", {"big.dat"});
  EXPECT_EQ(r.out, kTop + row("big.dat", data.size(), sum) + totals(1, sum));
}

TEST_F(Kirbet, AnOutputThatCannotBeWrittenIsAnError) {
  write_file(path("a"), bytes({0x01, 0x02}));
  // The shell is used instead of run because run takes standard output through a pipe. Writes to
  // /dev/full fail with "no space left", and the message is caught in a file of its own.
  const std::string cmd = "cd '" + dir_ + "' && " ZEP_BIN_DIR "/kirbet a >/dev/full 2>err";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_file(path("err")), "\n?kirbet-F-Error write\n");
}

TEST_F(Kirbet, UsageForAnArgumentBeginningWithMinus) {
  // A file of that very name exists, so the usage text shows that the leading minus decides before
  // any search is made.
  write_file(path("-x"), "abc");
  for (const char* arg : {"-", "-h", "-x"}) {
    const RunResult r = run("kirbet", {arg, "-x"});
    EXPECT_EQ(r.out, " Format :\n      kirbet [input.fil] \n") << arg;
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST_F(Kirbet, NothingFoundNamesThePattern) {
  std::filesystem::create_directory(path("only.dir"));
  write_file(path(".hidden.txt"), "x");
  struct Case { std::vector<std::string> args; std::string expect; };
  // The pattern is padded to 12 characters but, unlike a name in the table, not cut when longer.
  // With several names that find nothing the first is reported, and a control character is shown
  // as '?'.
  const Case cases[] = {
      {{}, "\n File not found *.*         \n"},
      {{"*.txt"}, "\n File not found *.txt       \n"},
      {{"only.dir"}, "\n File not found only.dir    \n"},
      {{"missing", "gone"}, "\n File not found missing     \n"},
      {{"a_very_long_pattern*.*"}, "\n File not found a_very_long_pattern*.*\n"},
      {{"bad\x1b[2J*"}, "\n File not found bad?[2J*    \n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run("kirbet", c.args);
    EXPECT_EQ(r.out, c.expect);
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST_F(Kirbet, NamesAreShownSafelyAndCutToTheColumn) {
  write_file(path("esc\x1b[2J.x"), "");
  write_file(path("a_rather_long_name.txt"), "");
  // 14 bytes in UTF-8 but 9 cells wide, so it needs 3 spaces of padding. Its first byte is above
  // the ASCII range, which puts it last in the listing.
  write_file(path("отчёт.txt"), "");
  const RunResult r = run("kirbet", {"*.*"});
  EXPECT_EQ(r.out, kTop + row("a_rather_lon", 0, 0) + row("esc?[2J.x", 0, 0) + row("отчёт.txt", 9, 0, 0) +
                       totals(3, 0));
}

TEST_F(Kirbet, AFileThatCannotBeOpenedEndsTheTable) {
  if (!nobody_can_run("kirbet")) GTEST_SKIP() << "cannot run the tool without root";
  write_file(path("a"), bytes({0x05}));
  write_file(path("b"), "x");
  chmod(path("b").c_str(), 0);
  RunOptions opt;
  opt.as_nobody = true;
  RunResult r = run("kirbet", {"a", "b"}, opt);
  // The row already printed stays, but neither the bottom line nor the totals follow the error.
  EXPECT_EQ(r.out, kTop + row("a", 1, 5) + "\n?kirbet-F-Error open\nb: Permission denied\n");
  EXPECT_EQ(r.exit_code, 1);
  // The first file: nothing of the table.
  r = run("kirbet", {"b", "a"}, opt);
  EXPECT_EQ(r.out, "\n?kirbet-F-Error open\nb: Permission denied\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(Kirbet, BreakEndsTheRun) {
  write_file(path("a"), std::string(100000, 'a'));
  for (int sig : {SIGINT, SIGTERM}) {
    RunOptions opt;
    opt.pending_signal = sig;
    const RunResult r = run("kirbet", {"a"}, opt);
    // Not even the table header is expected, so the waiting signal has to be noticed before the
    // first output.
    EXPECT_EQ(r.out, "\n?kirbet-F-User break\n");
    EXPECT_EQ(r.exit_code, 1);
  }
}

// The size found by the search is what is read: a file that has grown since is read only that
// far, and one that has shrunk is a read error, not an endless loop.
TEST_F(Kirbet, ReadsTheSizeFoundAndNoMore) {
  write_file(path("f"), std::string(1000, '\x01'));
  struct Case { uint64_t size; SumResult result; uint16_t sum; };
  // Ten bytes of 0x01 are five words of 0x0101, giving 1285. A thousand give 500 * 257 = 128500,
  // which the carry reduces to 62965. A size of 1001 asks for one byte more than the file holds.
  for (const Case& c : {Case{10, SumResult::ok, 0x0101 * 5}, Case{1000, SumResult::ok, 0x0101 * 500 % 0xFFFF},
                        Case{1001, SumResult::read_error, 0}}) {
    const int fd = open(path("f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::FILE* out = std::tmpfile();
    // Fresh totals for each case, so that total equals the sum of this one file.
    KirbetTotals totals;
    EXPECT_EQ(kirbet_sum_file(out, fd, FoundFile{path("f"), "f", c.size}, totals), c.result) << c.size;
    if (c.result == SumResult::ok) {
      EXPECT_EQ(totals.total, c.sum) << c.size;
    }
    std::fclose(out);
    close(fd);
  }
}

TEST(KirbetPaths, DirectoryPartAndJoin) {
  struct Case { const char* pattern; const char* dir; };
  // The directory part keeps its slash, so joining is plain appending: "/abc" gives "/" and then
  // "/N", and a pattern without a slash gives just "N".
  for (const Case& c : {Case{"*.*", ""}, Case{"sub/*.c", "sub/"}, Case{"/abc", "/"}, Case{"a/b/c?.x", "a/b/"}}) {
    EXPECT_EQ(kirbet_dir_part(c.pattern), c.dir) << c.pattern;
    EXPECT_EQ(kirbet_join_path(kirbet_dir_part(c.pattern), "N"), std::string(c.dir) + "N");
  }
}

TEST(KirbetChecksum, ByteByByteMatchesTheWordSum) {
  for (const ChecksumVector& v : checksum_vectors()) {
    uint16_t sum = 0;
    int parity = 0;
    // The returned parity has to go into the next call, as it tells whether that byte is the low
    // or the high half of a word.
    for (uint8_t b : v.bytes) parity = kirbet_add_byte(sum, b, parity);
    EXPECT_EQ(sum, v.sum) << v.what;
  }
}

TEST_F(Kirbet, PatternWithDirectoryMatchesAsDos) {
  std::filesystem::create_directory(path("sub"));
  for (const char* n : {"a.txt", "B.Txt", "c.txt.bak", "noext", ".h.txt"}) write_file(path("sub/") + n, "");
  std::filesystem::create_directory(path("sub/d.txt"));
  chmod(path("sub/a.txt").c_str(), 0444);  // read-only files are listed too
  std::vector<std::string> names, paths;
  for (const FoundFile& f : kirbet_find(path("sub/*.TXT"))) {
    names.push_back(f.name);
    paths.push_back(f.path);
  }
  // Letter case is ignored in matching but kept in the names, and the order is by byte value, so
  // 'B' comes before 'a'.
  EXPECT_EQ(names, (std::vector<std::string>{"B.Txt", "a.txt"}));
  EXPECT_EQ(paths, (std::vector<std::string>{path("sub/B.Txt"), path("sub/a.txt")}));
  // A mask without a dot is matched against the whole name; "*." takes names without a dot.
  std::vector<std::string> all;
  for (const FoundFile& f : kirbet_find(path("sub/*"))) all.push_back(f.name);
  EXPECT_EQ(all, (std::vector<std::string>{"B.Txt", "a.txt", "c.txt.bak", "noext"}));
  const std::vector<FoundFile> plain = kirbet_find(path("sub/*."));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].name, "noext");
}
