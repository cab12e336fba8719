/*
 * Checks the conversion between CP866 and KOI-7, where SO switches to the Cyrillic set and SI back
 * to Latin. The first tests call pashen_convert (to KOI-7) and vostra_convert (back) in memory
 * through small wrappers, and compare the letter codes with the system's iconv where it knows
 * KOI-7. The rest run the two built programs on files in the scratch directory, checking name
 * extensions, messages, exit codes and that a refused run leaves the input unharmed.
 */
#include "tools/koi7.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <random>

#include "platform/console/cp866.h"
#include "tests/tools/tool_fixture.h"

namespace {
std::string to_koi7(const std::string& in, Koi7State& state) {
  // A character can need a shift code in front of it, so the output may be twice as long as the
  // input. The returned length then cuts the buffer to what was written.
  std::string out(2 * in.size(), '\0');
  out.resize(pashen_convert(state, reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                            reinterpret_cast<unsigned char*>(out.data())));
  return out;
}

std::string to_koi7(const std::string& in) {
  // A new state starts in the Latin set, so each call stands for a whole text. Tests that feed a
  // text in pieces use the form above.
  Koi7State state;
  return to_koi7(in, state);
}

std::string from_koi7(const std::string& in) {
  Koi7State state;
  // Decoding drops shift codes and adds nothing, so the input's length is always enough room.
  std::string out(in.size(), '\0');
  out.resize(vostra_convert(state, reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                            reinterpret_cast<unsigned char*>(out.data())));
  return out;
}

std::string cp(std::string_view utf8) { return cp866::from_utf8(utf8); }

constexpr int SO = 0x0E, SI = 0x0F;

// The CP866 letters that KOI-7 has a code for: all but Ъ, Ё and ё.
std::string koi7_letters() {
  std::string s;
  // CP866 keeps its letters in 0x80-0xAF and 0xE0-0xEF, with box drawing between them. That is 64
  // codes, less Ъ at 0x9A, leaving 63; Ё and ё lie at 0xF0 and 0xF1, past the end of the loop.
  for (int b = 0x80; b < 0xF0; ++b)
    if ((b < 0xB0 || b >= 0xE0) && b != 0x9A) s.push_back(static_cast<char>(b));
  return s;
}
}  // namespace

TEST(Pashen, ShiftsAroundCyrillic) {
  struct Case { std::string in, out; };
  // Codes below 0x40 mean the same in both sets, so digits, spaces and line ends cause no shift,
  // while '@' and '[' do. Lower-case letters take 0x40-0x5F and capitals 0x60-0x7E. Letters
  // without a code fall back to a near one: Ъ becomes ъ (0x5F), Ё becomes Е (0x65) and ё becomes е
  // (0x45). Box-drawing characters become spaces in the Cyrillic set.
  const Case cases[] = {
      {cp("Привет\r\n"), bytes({SO, 0x70, 0x52, 0x49, 0x57, 0x45, 0x54, 0x0D, 0x0A})},  // no SI at the end
      {cp("аa1"), bytes({SO, 0x41, SI, 0x61, 0x31})},
      {cp("а1b"), bytes({SO, 0x41, 0x31, SI, 0x62})},  // a digit needs no SI
      {cp("ю@"), bytes({SO, 0x40, SI, 0x40})},
      {cp("Ъ Ё ё ъ"), bytes({SO, 0x5F, 0x20, 0x65, 0x20, 0x45, 0x20, 0x5F})},
      {cp("░╬"), bytes({SO, 0x20, 0x20})},
      {cp("я[x]"), bytes({SO, 0x51, SI, '[', 'x', ']'})},
      {bytes({0, 'A', 0}), bytes({0, 'A', 0})},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(to_koi7(c.in), c.out) << cp866::to_utf8(c.in);
}

// An SO or SI already in the text is copied, and the shift state follows it, so that the reader
// still sees every following character in the right set.
TEST(Pashen, LiteralShiftCodesKeepTheStateRight) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {bytes({SO, 'a'}), bytes({SO, SI, 'a'})},
      {bytes({SO}) + cp("а"), bytes({SO, 0x41})},
      {cp("б") + bytes({SI}) + cp("в"), bytes({SO, 0x42, SI, SO, 0x57})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_koi7(c.in), c.out);
    // The decoder consumes every SO and SI, including those of the original text, so the round
    // trip returns the text without them.
    std::string plain;
    for (char ch : c.in)
      if (ch != SO && ch != SI) plain.push_back(ch);
    EXPECT_EQ(from_koi7(to_koi7(c.in)), plain);
  }
}

TEST(Pashen, StateCarriesAcrossPieces) {
  Koi7State state;
  EXPECT_EQ(to_koi7(cp("а"), state), bytes({SO, 0x41}));
  // No second SO: the state remembers that the first piece ended in Cyrillic. Without this, a file
  // converted buffer by buffer would get needless or missing shifts at the seams.
  EXPECT_EQ(to_koi7(cp("б"), state), bytes({0x42}));
  EXPECT_EQ(to_koi7("b", state), bytes({SI, 'b'}));
  EXPECT_FALSE(state.shifted);
}

TEST(Vostra, DecodesTheSecondSet) {
  struct Case { std::string in, out; };
  // NUL bytes are dropped in either set. Bytes from 0x80 up pass through unchanged even after SO,
  // as does 0x31, which lies below the letters.
  const Case cases[] = {
      {bytes({SO, 0x41, 0x61, SI, 0x41}), cp("аАA")},
      {bytes({SO, 0x40, SI, 0x40}), cp("ю@")},
      {bytes({SO, 0x5F, 0x65, 0x45}), cp("ъЕе")},
      {bytes({0, 'a', 0, SO, 0, 0x41, 0}), cp("aа")},
      {bytes({0x80, 0xFF, SO, 0x80, 0xFF, 0x31}), bytes({0x80, 0xFF, 0x80, 0xFF, 0x31})},
  };
  for (const Case& c : cases) EXPECT_EQ(from_koi7(c.in), c.out) << cp866::to_utf8(c.out);
}

TEST(Koi7, TextOfLettersAndAsciiComesBack) {
  std::mt19937 rng(7);
  const std::string letters = koi7_letters();
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    const unsigned r = rng() % 3;
    // The other characters run from 0x10 to 0x7F, which leaves out NUL, SO and SI: the decoder
    // removes those, so they could not come back. One character in three is Cyrillic, so shifts
    // are frequent.
    text.push_back(r == 0 ? letters[rng() % letters.size()] : static_cast<char>(0x10 + rng() % 0x70));
  }
  EXPECT_EQ(from_koi7(to_koi7(text)), text);
}

TEST(Koi7, ShiftedRunsAgreeWithIconv) {
  if (!iconv_has("KOI-7")) GTEST_SKIP() << "iconv has no KOI-7";
  const std::string letters = koi7_letters();
  // pashen's codes for every letter, decoded by iconv's KOI-7.
  const std::string coded = to_koi7(letters);
  ASSERT_EQ(coded[0], SO);
  // This test has no scratch directory, so the process number keeps runs at the same time from
  // sharing the file.
  const std::string codes_path = ::testing::TempDir() + "koi7_codes." + std::to_string(::getpid()) + ".bin";
  // The leading SO is cut off because iconv's KOI-7 knows no shifts and takes the codes as
  // Cyrillic at once. No other shift can follow, since the input is letters throughout.
  write_file(codes_path, coded.substr(1));
  std::string decoded;
  ASSERT_TRUE(run_filter("iconv -f KOI-7 -t CP866 " + codes_path, decoded));
  EXPECT_EQ(decoded, letters);

  // vostra's 63 pairs against iconv.
  std::string all;
  for (int b = 0x40; b <= 0x7E; ++b) all.push_back(static_cast<char>(b));
  write_file(codes_path, all);
  ASSERT_TRUE(run_filter("iconv -f KOI-7 -t CP866 " + codes_path, decoded));
  EXPECT_EQ(from_koi7(bytes({SO}) + all), decoded);

  // Ъ, Ё and ё have no code of their own.
  for (const char* letter : {"Ъ", "Ё", "ё"}) {
    write_file(codes_path, cp(letter));
    // iconv refuses a character it cannot represent, so failure is the expected result here;
    // pashen puts a similar letter in its place.
    EXPECT_FALSE(run_filter("iconv -f CP866 -t KOI-7 " + codes_path + " 2>/dev/null", decoded)) << letter;
  }
}

using Koi7Tool = ToolTest;

TEST_F(Koi7Tool, ConvertsFilesWithDefaultExtensions) {
  const std::string text = cp("Привет, world!\r\n");
  write_file(path("in.txt"), text);
  // The input name gets .txt and the output name .cnv when they have no point.
  RunResult r = run("pashen", {"in", "out"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(path("out.cnv")), to_koi7(text));

  r = run("vostra", {"out.cnv", "back.txt"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(path("back.txt")), text);

  // A point anywhere in the last part of the name: nothing is added.
  std::filesystem::create_directory(path("d.d"));
  write_file(path("d.d/x"), "abc");
  r = run("pashen", {"d.d/x.", "d.d/y"});
  EXPECT_EQ(r.out, "\n?vostra-F-File not found\nd.d/x.: No such file or directory\n");
  r = run("pashen", {"d.d/x", "d.d/y."});
  // The point in the directory name does not count, so x still becomes x.txt. The message names
  // vostra although pashen was run.
  EXPECT_EQ(r.out, "\n?vostra-F-File not found\nd.d/x.txt: No such file or directory\n");
  write_file(path("d.d/x.txt"), "abc");
  r = run("pashen", {"d.d/x", "d.d/y."});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(path("d.d/y.")), "abc");
}

TEST_F(Koi7Tool, UsageWithTooFewNames) {
  write_file(path("a.txt"), "x");
  // The last case has two arguments, yet the leading minus still brings up the usage text.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a.txt"}, {"-h", "a.txt"}}) {
    RunResult r = run("pashen", args);
    EXPECT_EQ(r.out, " pashen input.fil output.fil\n");
    EXPECT_EQ(r.exit_code, 1);
    r = run("vostra", args);
    EXPECT_EQ(r.out, " Format :\n      vostra  input.fil output.fil \n");
    EXPECT_EQ(r.exit_code, 1);
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"a.txt"});
}

TEST_F(Koi7Tool, Failures) {
  write_file(path("a.txt"), cp("текст"));
  std::filesystem::create_directory(path("dir.d"));
  // The symbolic link and the hard link both lead to a.txt under another name. Opening either for
  // output would truncate the input before it was read, so comparing names is not enough.
  symlink("a.txt", path("link.cnv").c_str());
  link(path("a.txt").c_str(), path("hard.cnv").c_str());
  mkfifo(path("fifo.cnv").c_str(), 0644);  // nobody reads it: an ordinary open would wait
  struct Case { std::vector<std::string> args; std::string out; };
  const Case cases[] = {
      {{"missing", "b"}, "\n?vostra-F-File not found\nmissing.txt: No such file or directory\n"},
      {{"dir.d", "b"}, "\n?vostra-F-File not found\ndir.d: Is a directory\n"},
      {{"a.txt", "no/such/dir/b"}, "\n?vostra-F-Can't open output file\nno/such/dir/b.cnv: No such file or directory\n"},
      {{"a.txt", "a.txt"}, "\n?vostra-F-Can't open output file\n"},
      {{"a", "./a.txt"}, "\n?vostra-F-Can't open output file\n"},
      {{"a.txt", "link"}, "\n?vostra-F-Can't open output file\n"},
      {{"a.txt", "hard"}, "\n?vostra-F-Can't open output file\n"},
      {{"a.txt", "fifo"}, "\n?vostra-F-Can't open output file\nfifo.cnv: No such device or address\n"},
  };
  for (const char* tool : {"pashen", "vostra"})
    for (const Case& c : cases) {
      const RunResult r = run(tool, c.args);
      EXPECT_EQ(r.out, c.out) << tool << " " << c.args[1];
      EXPECT_EQ(r.exit_code, 1);
    }
  EXPECT_EQ(read_file(path("a.txt")), cp("текст"));
  // No b.cnv has appeared: a run whose input cannot be opened leaves no empty output behind.
  EXPECT_EQ(listing(), (std::vector<std::string>{"a.txt", "dir.d", "fifo.cnv", "hard.cnv", "link.cnv"}));
}

TEST_F(Koi7Tool, AWriteErrorIsReported) {
  // Latin text is copied one for one by both tools, so the output would reach 300000 bytes and
  // must cross the limit of 100000.
  write_file(path("a.txt"), std::string(300000, 'x'));
  RunOptions opt;
  opt.file_size_limit = 100000;  // writes past it fail as on a full disk
  opt.ignore_file_size_signal = true;
  for (const char* tool : {"pashen", "vostra"}) {
    const RunResult r = run(tool, {"a.txt", "b.cnv"}, opt);
    EXPECT_EQ(r.out, "\n?vostra-F-Error write\nb.cnv: File too large\n") << tool;
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST_F(Koi7Tool, BreakEndsTheRun) {
  write_file(path("a.txt"), cp("текст"));
  for (const char* tool : {"pashen", "vostra"}) {
    RunOptions opt;
    opt.pending_signal = SIGINT;
    const RunResult r = run(tool, {"a.txt", "b.cnv"}, opt);
    // Both tools report a break under the name kirbet, unlike their other messages.
    EXPECT_EQ(r.out, "\n?kirbet-F-User break\n") << tool;
    EXPECT_EQ(r.exit_code, 1);
  }
}
