/*
 * Checks the help pair: an index (.hdx) that maps topic names to byte offsets, and a text (.hlp)
 * in which "@@" lines separate the topics. Index parsing and name lookup are tested on small index
 * texts alone, then opening and topic loading on pairs generated with matching offsets. The last
 * tests open the installed pair and compare it with the topics that the sources and the topic list
 * name. Both fixtures change the current directory of the whole process, so each must put it back
 * in TearDown.
 */
#include "toolkit/help_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

#include "platform/console/cp866.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using zep_test::TempDir;

// The stream is closed and the directory goes out of scope before the result is used, so it serves
// for names, offsets and lookups, not for loading topics.
HelpFile index_of(const std::string& bytes) {
  TempDir dir;
  const fs::path p = dir.write("t.hdx", bytes);
  HelpFile help;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  EXPECT_EQ(helpfile_read_index(help, f), HELP_OPEN_OK);
  std::fclose(f);
  return help;
}

// `names` and `offsets` run in parallel, one entry for each index line that is accepted. The texts
// are UTF-8 here and become CP866 only when the case runs.
struct IndexCase {
  const char* what;
  std::string index;
  std::vector<std::string> names;
  std::vector<std::uint32_t> offsets;
};

TEST(HelpIndex, ReadsWhatTheFileHolds) {
  // The header's numbers bind nothing: a count of 1 over three lines still gives three names. The
  // offset is the number after the last blanks, so names may hold blanks themselves. 4294967295 is
  // the largest offset that fits 32 bits; one more and the line is dropped.
  const std::vector<IndexCase> cases = {
      {"two-word name", "1 14\nОкно справки 0\n", {"Окно справки"}, {0}},
      {"several blanks before the offset", "1 6\nКлючи    120\n", {"Ключи"}, {120}},
      {"leading blanks kept", "1 8\n   Выход 7\n", {"   Выход"}, {7}},
      {"CR LF line ends", "2 10\r\nA b 5\r\nC 9\r\n", {"A b", "C"}, {5, 9}},
      {"count above the lines present", "9 100\nA 1\nB 2\n", {"A", "B"}, {1, 2}},
      {"count below the lines present", "1 3\nA 1\nB 2\nC 3\n", {"A", "B", "C"}, {1, 2, 3}},
      {"name longer than the header's size", "1 2\nОчень длинное имя раздела 4\n",
       {"Очень длинное имя раздела"}, {4}},
      {"lines without a name or an offset skipped", "3 9\nnooffset\n 12\nA x\nB 3\n\n", {"B"}, {3}},
      {"offset beyond 32 bits skipped", "2 4\nA 4294967296\nB 4294967295\n", {"B"}, {4294967295u}},
      {"no last line end", "1 3\nA 11", {"A"}, {11}},
      {"empty file", "", {}, {}},
  };
  for (const IndexCase& c : cases) {
    const HelpFile help = index_of(cp866::from_utf8(c.index));
    std::vector<std::string> want;
    for (const auto& n : c.names) want.push_back(cp866::from_utf8(n));
    EXPECT_EQ(help.names, want) << c.what;
    EXPECT_EQ(help.offsets, c.offsets) << c.what;
  }
}

// Blanks around the key and before the stored name are ignored. The two long names share their
// first 39 characters, so a comparison that stopped there would answer 2 for both, and would also
// find the bare 39-character prefix.
TEST(HelpIndex, LookupComparesTheWholeKey) {
  const std::string long_a(45, 'a');
  const std::string long_b = std::string(39, 'a') + "bbbbbb";
  HelpFile help = index_of("4 0\n  Lead 1\nPlain 2\n" + long_a + " 3\n" + long_b + " 4\n");
  EXPECT_EQ(helpfile_find_topic(help, "Lead"), 0);
  EXPECT_EQ(helpfile_find_topic(help, " \tLead  "), 0);
  EXPECT_EQ(helpfile_find_topic(help, "   Plain "), 1);
  EXPECT_EQ(helpfile_find_topic(help, "plain"), -1);  // case-sensitive
  EXPECT_EQ(helpfile_find_topic(help, "Pla"), -1);
  EXPECT_EQ(helpfile_find_topic(help, long_a), 2);
  EXPECT_EQ(helpfile_find_topic(help, long_b), 3);
  EXPECT_EQ(helpfile_find_topic(help, std::string(39, 'a')), -1);
  EXPECT_EQ(helpfile_find_topic(help, ""), -1);
}

// Opens a pair written into a temporary directory that is the current one.
class HelpPair : public ::testing::Test {
 protected:
  // The pair is opened by the bare name "zep", so the current directory decides which files are
  // found.
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // A test may have closed the help file already or never opened it, so helpfile_close() has to
  // accept both. The old directory is restored before `dir_` is destroyed.
  void TearDown() override {
    helpfile_close(help_);
    fs::current_path(old_);
  }
  // Topics as (name, lines), a closing "@@", then `tail` (unclosed text that the index
  // names "Dangling") and the index lines `extra`.
  void write(const std::vector<std::pair<std::string, std::vector<std::string>>>& topics,
             const std::string& tail = "", const std::string& extra = "") {
    // Each offset is taken right after the heading is appended, so it points at the first text
    // line: "@@ A" and its line end take 5 bytes, giving "A 5". The next heading ends the topic
    // before it.
    std::string hlp, hdx;
    for (const auto& [name, lines] : topics) {
      hlp += "@@ " + name + "\n";
      hdx += name + " " + std::to_string(hlp.size()) + "\n";
      for (const auto& l : lines) hlp += l + "\n";
    }
    // This bare marker ends the last topic. "Dangling" starts just after it, where no further
    // marker follows.
    hlp += "@@\n";
    hdx += "Dangling " + std::to_string(hlp.size()) + "\n" + extra;
    hlp += tail;
    dir_.write("zep.hlp", hlp);
    // The count covers the topics and "Dangling" but not the `extra` lines, and the size is plain
    // 0; the reader depends on neither.
    dir_.write("zep.hdx", std::to_string(topics.size() + 1) + " 0\n" + hdx);
  }
  int open() { return helpfile_open(help_, {}, {}, "zep"); }

  TempDir dir_;
  fs::path old_;
  HelpFile help_;
};

// The text file is looked for before the index. help_file() stays null after a failed open, points
// at the opened object after a good one, and is cleared by closing.
TEST_F(HelpPair, OpenResultsAndRegistration) {
  EXPECT_EQ(open(), HELP_OPEN_NO_TEXT);
  dir_.write("zep.hlp", "@@ A\nx\n@@\n");
  EXPECT_EQ(open(), HELP_OPEN_NO_INDEX);
  EXPECT_EQ(help_file(), nullptr);
  dir_.write("zep.hdx", "1 3\nA 5\n");
  EXPECT_EQ(open(), HELP_OPEN_OK);
  EXPECT_EQ(help_file(), &help_);
  helpfile_close(help_);
  EXPECT_EQ(help_file(), nullptr);
}

// The first PATH entry does not exist, so the search also has to go on past a directory it cannot
// use.
TEST_F(HelpPair, FoundAlongPathWhenNotInTheCurrentDirectory) {
  TempDir elsewhere;
  elsewhere.write("zep.hlp", "@@ A\nx\n@@\n");
  elsewhere.write("zep.hdx", "1 3\nA 5\n");
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  ::setenv("PATH", ("/nonexistent:" + elsewhere.path()).c_str(), 1);
  // The result is kept and PATH restored before the assertion, which could otherwise leave the
  // test with PATH still changed.
  const int result = open();
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(result, HELP_OPEN_OK);
  HelpTopic t;
  EXPECT_EQ(helpfile_load_topic(help_, "A", t), 1);
  EXPECT_EQ(t.lines, std::vector<std::string>{"x"});
}

// "Far" gets an offset beyond the end of the text file, and "Dangling" gets text with no marker
// after it.
TEST_F(HelpPair, TopicLimitsAndEndMarker) {
  std::vector<std::string> sixty;
  for (int i = 0; i < 60; ++i) sixty.push_back("line " + std::to_string(i));
  const std::vector<std::string> big(5, std::string(900, 'x'));  // 5 x 901 bytes > 4000
  write({{"Sixty", sixty}, {"Empty", {}}, {"Big", big}, {"CrLf", {"one\r", "two\r"}}, {"Last", {"z"}}},
        "no end marker\n", "Far 99999\n");
  ASSERT_EQ(open(), HELP_OPEN_OK);

  HelpTopic t;
  ASSERT_EQ(helpfile_load_topic(help_, "Sixty", t), 1);
  ASSERT_EQ(t.lines.size(), 50u);
  EXPECT_EQ(t.lines.back(), "line 49");

  EXPECT_EQ(helpfile_load_topic(help_, "Empty", t), 1);
  EXPECT_TRUE(t.lines.empty());

  // Four lines take 3604 bytes and a fifth would make 4505. The topic is cut at a whole line and
  // still counts as loaded.
  ASSERT_EQ(helpfile_load_topic(help_, "Big", t), 1);
  EXPECT_EQ(t.lines.size(), 4u);  // the fifth line would pass 4000 bytes

  ASSERT_EQ(helpfile_load_topic(help_, "CrLf", t), 1);
  EXPECT_EQ(t.lines, (std::vector<std::string>{"one", "two"}));

  EXPECT_EQ(helpfile_load_topic(help_, "Last", t), 1);
  // `t` still holds the line of "Last" here, so this also checks that a failed load empties it.
  EXPECT_EQ(helpfile_load_topic(help_, "Dangling", t), -1);
  EXPECT_TRUE(t.lines.empty());
  EXPECT_EQ(helpfile_load_topic(help_, "Far", t), -1);
  EXPECT_EQ(helpfile_load_topic(help_, "Missing", t), -1);
  // A failed load leaves the stream usable for the next one.
  EXPECT_EQ(helpfile_load_topic(help_, "Last", t), 1);
  EXPECT_EQ(t.lines, std::vector<std::string>{"z"});
}

// The help pair installed beside the programs.
class InstalledHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(ZEP_BIN_DIR);
    ASSERT_EQ(helpfile_open(help_, {}, {}, "zep"), HELP_OPEN_OK);
  }
  void TearDown() override {
    helpfile_close(help_);
    fs::current_path(old_);
  }
  HelpFile help_;
  fs::path old_;
};

// Blank lines and lines starting with '#' are skipped. A list file that cannot be opened gives an
// empty result, which the caller's size check catches.
std::vector<std::string> listed_topics() {
  std::ifstream in(std::string(ZEP_SOURCE_DIR) + "/help/topics.txt");
  std::vector<std::string> topics;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') topics.push_back(line);
  return topics;
}

TEST_F(InstalledHelp, EveryIndexedTopicLoads) {
  // Without this an empty index would pass, as the loop would have nothing to check.
  ASSERT_FALSE(help_.names.empty());
  HelpTopic t;
  for (const std::string& name : help_.names) {
    EXPECT_EQ(helpfile_load_topic(help_, name, t), 1) << cp866::to_utf8(name);
    EXPECT_FALSE(t.lines.empty()) << cp866::to_utf8(name);
  }
}

TEST_F(InstalledHelp, EveryTopicTheProgramsNameIsFound) {
  const std::vector<std::string> listed = listed_topics();
  ASSERT_GT(listed.size(), 20u);
  std::set<std::string> keys(listed.begin(), listed.end());

  // Topic literals in the sources: a CP866 literal given to a name that speaks of a topic
  // (kTopicHelp = "..."_cp, help_topic = "..."_cp, topic("..."_cp)).
  std::set<std::string> scanned;
  // The capture is the text between the quotes, so kTopicHelp = "Окно справки"_cp yields Окно
  // справки. Matching goes line by line: a literal on a different line from its name, or one with
  // a backslash in it, is not seen.
  const std::regex literal(R"re(\w*[Tt]opic\w*\s*[=({]\s*"([^"\\]*)"_cpv?)re");
  for (const char* folder : {"toolkit", "zep", "orsel", "solvard", "tivra", "hesko", "menkot",
                             "dravin", "prubel"}) {
    const fs::path dir = fs::path(ZEP_SOURCE_DIR) / folder;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);)
        for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m)
          if ((*m)[1].length() > 0) scanned.insert((*m)[1].str());
    }
  }
  // The help windows' own topics are among them: the scan sees the sources.
  EXPECT_TRUE(scanned.count("Окно справки") && scanned.count("Окно ключей"));
  // Both sets are still UTF-8, like the files they came from; each key is converted to CP866 only
  // for the lookup.
  keys.insert(scanned.begin(), scanned.end());
  for (const std::string& key : keys)
    EXPECT_GE(helpfile_find_topic(help_, cp866::from_utf8(key)), 0) << "topic \"" << key << "\"";
}

}  // namespace
