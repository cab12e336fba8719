/*
 * Tests two in-place file converters, nyrob from EBCDIC to ASCII and teblo the other way. Literal
 * bytes first pin down the conversion maps. The tool tests then run the programs and compare files
 * with convert(), which uses the same maps, so they are about file handling: modes, links,
 * messages, exit codes and leftovers. The main rule is that a file ends up either wholly converted
 * or as it was.
 */
#include "tools/ebcdic_ascii.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/tools/tool_fixture.h"

namespace {
std::string convert(const std::string& in, EbcdicDirection d) {
  std::string out = in;
  // The cast to unsigned char is needed where char is signed: 0xC1 would otherwise be a negative
  // index.
  for (char& c : out) c = static_cast<char>(ebcdic_byte_map(d)[static_cast<unsigned char>(c)]);
  return out;
}
std::string nyrob(const std::string& in) { return convert(in, EbcdicDirection::to_ascii); }
std::string teblo(const std::string& in) { return convert(in, EbcdicDirection::to_ebcdic); }

const char* const kStructure = "\n\n\t\tError in file structure.\n";

using EbcdicTool = ToolTest;
}  // namespace

TEST(EbcdicMap, BothDirections) {
  // The zero byte is added as a char, since a string literal would end there when turned into a
  // std::string.
  EXPECT_EQ(nyrob(bytes({0xC1, 0x40, 0xF1, 0x7D, 0x15, 0x00, 0xAF, 0xAD, 0xBD, 0xED})), std::string("A 1'\x15") + '\0' + "=[]\\");
  // The backquote gets 0x7D, the code that reads back as an apostrophe, while CR, LF, '{' and '~'
  // pass through unchanged.
  EXPECT_EQ(teblo("A 1`\r\n{=_~"), bytes({0xC1, 0x40, 0xF1, 0x7D, 0x0D, 0x0A, '{', 0xAF, 0x6D, '~'}));
  EXPECT_EQ(teblo(bytes({0x80, 0xAD, 0xFF})), bytes({0x80, 0xAD, 0xFF}));
}

TEST(EbcdicMap, RoundTripAndSecondPass) {
  // All 256 values come back except the backquote and those outside 0x20-0x7A, which teblo leaves
  // alone and nyrob then reads as EBCDIC codes.
  for (int v = 0; v < 256; ++v) {
    const std::string one(1, static_cast<char>(v));
    std::string expect = one;
    if (v == '`') expect = "'";
    else if (v < 0x20 || v > 0x7A) expect = nyrob(one);  // untouched by teblo, then read as a code
    EXPECT_EQ(nyrob(teblo(one)), expect) << v;
  }
  // '{' is 0x7B, one past that range, so nyrob sees it unchanged and reads it as the code of '#'.
  EXPECT_EQ(nyrob(teblo("{")), "#");
  // Letters that are codes of punctuation change again on a second pass.
  EXPECT_EQ(nyrob("Z"), "!");
  // 0xE9 becomes 'Z', which is 0x5A, and the second pass reads that as the code of '!'. Converting
  // a file twice is therefore not harmless.
  EXPECT_EQ(nyrob(nyrob(bytes({0xE9}))), "!");
}

TEST_F(EbcdicTool, ConvertsInPlaceKeepingTheMode) {
  // A fixed seed gives the same file contents on each run, so a failure can be repeated.
  std::mt19937 rng(103);
  for (const char* tool : {"nyrob", "teblo"}) {
    const EbcdicDirection d = tool[0] == 'n' ? EbcdicDirection::to_ascii : EbcdicDirection::to_ebcdic;
    for (std::size_t size : {0u, 1u, 1000u, 1024u, 300001u}) {
      std::string data(size, '\0');
      for (char& c : data) c = static_cast<char>(rng());
      write_file(path("f.dat"), data);
      // A mode that a newly created file would not usually get, so a replacement that does not
      // copy the mode is noticed.
      chmod(path("f.dat").c_str(), 0640);
      const RunResult r = run(tool, {"f.dat"});
      EXPECT_EQ(r.out, "") << tool << size;
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(read_file(path("f.dat")), convert(data, d)) << tool << size;
      struct stat st {};
      stat(path("f.dat").c_str(), &st);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      // The exact listing also shows that no temporary file stays behind.
      EXPECT_EQ(listing(), std::vector<std::string>{"f.dat"});
    }
  }
}

TEST_F(EbcdicTool, ThroughALinkAndWithTheLongestName) {
  std::filesystem::create_directory(path("real"));
  write_file(path("real/f"), "ABC");
  symlink("real/f", path("link").c_str());
  EXPECT_EQ(run("teblo", {"link"}).exit_code, 0);
  EXPECT_EQ(read_file(path("real/f")), bytes({0xC1, 0xC2, 0xC3}));
  // A rename onto the link's own path would put a regular file in its place and leave real/f
  // unconverted.
  EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
  // A name as long as Linux allows still has room for its temporary file.
  const std::string longest(255, 'n');
  // A single name may have 255 bytes, so a temporary name made by adding to this one could not be
  // created.
  write_file(path(longest), "A");
  EXPECT_EQ(run("teblo", {longest}).exit_code, 0);
  EXPECT_EQ(read_file(path(longest)), bytes({0xC1}));
}

TEST_F(EbcdicTool, UsageUnlessExactlyOneName) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a", "b"}}) {
    RunResult r = run("nyrob", args);
    EXPECT_EQ(r.out, "Convert EBCDIC to ASCII. Usage: nyrob.exe file\n\n");
    EXPECT_EQ(r.exit_code, 1);
    r = run("teblo", args);
    EXPECT_EQ(r.out, "Convert ASCII to EBCDIC. Usage: teblo.exe file\n\n");
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST_F(EbcdicTool, RefusedFilesStayUntouched) {
  write_file(path("ro"), "ABC");
  // Replacing a file by rename needs write permission on the directory, not on the file, so a
  // read-only file has to be refused on its own account.
  chmod(path("ro").c_str(), 0444);
  std::filesystem::create_directory(path("dir"));
  // Opening a fifo for reading normally waits for a writer, so the tool has to refuse it without
  // hanging.
  mkfifo(path("fifo").c_str(), 0644);
  const std::pair<const char*, const char*> refused[] = {
      {"ro", "Permission denied"}, {"missing", "No such file or directory"},
      {"dir", "Is a directory"}, {"fifo", "not a regular file"}};
  for (const char* tool : {"nyrob", "teblo"})
    for (const auto& [name, why] : refused) {
      const RunResult r = run(tool, {name});
      EXPECT_EQ(r.out, std::string(kStructure) + name + ": " + why + "\n") << tool << " " << name;
      EXPECT_EQ(r.exit_code, 1);
    }
  EXPECT_EQ(read_file(path("ro")), "ABC");
  EXPECT_EQ(listing(), (std::vector<std::string>{"dir", "fifo", "ro"}));
}

// The new contents replace the file only when all of it is converted: a kill, a failing write
// and a break each leave the original whole.
TEST_F(EbcdicTool, AnUnfinishedConversionLeavesTheOriginalWhole) {
  // Three times the size limit set below, so the write stops partway through the output.
  const std::string data(300000, 'A');
  write_file(path("f"), data);

  RunOptions killed;
  killed.file_size_limit = 100000;  // the process is killed writing past this
  RunResult r = run("teblo", {"f"}, killed);
  EXPECT_EQ(r.signal, SIGXFSZ);
  EXPECT_EQ(read_file(path("f")), data);
  // Cleared by hand so that the listing after the next run shows only what that run leaves.
  for (const std::string& name : listing())
    if (name != "f") std::filesystem::remove(path(name));  // what a kill leaves behind

  RunOptions full = killed;
  // With SIGXFSZ ignored, a write past the limit returns an error, so the tool can report it and
  // remove its temporary file.
  full.ignore_file_size_signal = true;  // the write fails instead
  r = run("teblo", {"f"}, full);
  EXPECT_EQ(r.out, std::string(kStructure) + "f: File too large\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file(path("f")), data);
  EXPECT_EQ(listing(), std::vector<std::string>{"f"});

  RunOptions broken;
  broken.pending_signal = SIGTERM;
  r = run("nyrob", {"f"}, broken);
  // The process still ends by the signal, but unlike the kill above it leaves no extra file.
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(read_file(path("f")), data);
  EXPECT_EQ(listing(), std::vector<std::string>{"f"});
}
