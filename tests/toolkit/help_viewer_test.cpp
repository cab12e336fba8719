/*
 * Drives the help windows by key words on a window stack and reads the outcome from the screen and
 * from the top window. Enter on a listed name or on a button pushes a further help window, while
 * Esc or " ~Выход  " drops the top one and uncovers the one below. The help file has to be open
 * before help_window_for() can make a window, so the fixture writes and opens its own pair first.
 */
#include "toolkit/help.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/console/cp866.h"
#include "tests/common/temp_dir.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/list_box.h"
#include "toolkit/window_stack.h"

namespace fs = std::filesystem;

namespace {

// A help pair in a temporary directory, opened as the program's help file. The windows stand at
// the default geometry (8,5)-(72,20): the text starts at column 12, row 7.
class HelpViewerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_FALSE(dir_.path().empty());
    std::string hlp, hdx;
    int count = 0;
    auto topic = [&](const std::string& name, const std::vector<std::string>& lines) {
      // The offset is the length of the text once the heading is in, so it points at the topic's
      // first line.
      hlp += "@@ " + name + "\n";
      hdx += name + " " + std::to_string(hlp.size()) + "\n";
      for (const auto& l : lines) hlp += l + "\n";
      ++count;
    };
    std::vector<std::string> sixty;
    for (int i = 0; i < 60; ++i) sixty.push_back("line " + std::to_string(i));
    topic(cp866::from_utf8("Окно справки"), {"about help"});
    topic(cp866::from_utf8("Окно ключей"), {"about keys"});
    topic("Sixty", sixty);
    topic("  Indented", {"indented text"});
    hlp += "@@\n";
    // "Unended" starts after the last marker and "Nowhere" lies past the end of the file: both are
    // in the index, but neither can be loaded.
    hdx += "Unended " + std::to_string(hlp.size()) + "\nNowhere 99999\n";
    hlp += "text without an end marker\n";
    // The temporary streams close at the end of each statement, so both files are complete before
    // they are opened below.
    std::ofstream(dir_ / "zep.hlp", std::ios::binary) << hlp;
    std::ofstream(dir_ / "zep.hdx", std::ios::binary) << count + 2 << " 0\n" << hdx;
    old_ = fs::current_path();
    fs::current_path(dir_.path());
    ASSERT_EQ(helpfile_open(help_, HelpGeometry{}, HelpColours{}, "zep"), HELP_OPEN_OK);
  }
  // The windows go first, while the help file they were made from is still open.
  void TearDown() override {
    stack.close_all();
    helpfile_close(help_);
    fs::current_path(old_);
  }
  void key(std::uint16_t word) {
    Event ev = event_from_key_word(word);
    winstack_dispatch(stack, ev);
  }
  // Null when the top window is not a HelpWindow.
  HelpWindow* top() const { return dynamic_cast<HelpWindow*>(stack.top()); }

  HelpFile help_;
  WindowStack stack;
  zep_test::TempDir dir_{"zep_viewer"};
  fs::path old_;
};

TEST_F(HelpViewerTest, TopicWindowShowsAtMostFiftyLines) {
  ASSERT_EQ(winstack_exec(stack, help_window_for("Sixty")), 0);
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->count(), 50);
  EXPECT_EQ(row_text(12, 7, 6), "line 0");
  EXPECT_NE(row_text(8, 4, 65).find(" Справка "_cp), std::string::npos);
  key(0x4F00);  // End
  EXPECT_EQ(row_text(12, 18, 7), "line 49");
  key(0x011B);  // Esc
  EXPECT_EQ(stack.size(), 0u);
}

// A name the index lacks and a topic that fails to load end alike: exec answers 4 and the stack
// stays empty.
TEST_F(HelpViewerTest, TopicsThatCannotBeShownPushNothing) {
  for (const char* name : {"Unended", "Nowhere", "Missing"}) {
    EXPECT_EQ(winstack_exec(stack, help_window_for(name)), 4) << name;
    EXPECT_EQ(stack.size(), 0u) << name;
  }
  helpfile_close(help_);
  EXPECT_EQ(help_window_for("Sixty"), nullptr);  // no help file: nothing to show
}

// A null topic asks for the keys window. It lists every index name, the four topics and the two
// that cannot be loaded, which makes 6.
TEST_F(HelpViewerTest, KeysWindowListsNamesAndOpensTheChosenOne) {
  ASSERT_EQ(winstack_exec(stack, help_window_for(nullptr)), 0);
  ASSERT_TRUE(top() && top()->is_keys());
  EXPECT_EQ(top()->count(), 6);
  EXPECT_NE(row_text(8, 4, 65).find(" Ключи "_cp), std::string::npos);
  EXPECT_EQ(row_text(12, 10, 12), "  Indented  ");  // leading blanks are shown
  // Three steps down from the first name reach the fourth, "  Indented", shown in row 7 + 3 = 10.
  for (int i = 0; i < 3; ++i) key(0x5000);
  key(0x1C0D);  // Enter: the topic under the cursor, found without its leading blanks
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(top()->topic(), "  Indented");
  EXPECT_EQ(row_text(12, 7, 13), "indented text");
  key(0x011B);
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_TRUE(top()->is_keys());
}

// In the keys window Tab goes from the list to " ~Выход  ", then " ~Справка", then back to the
// list. The window keeps its focus while another lies over it, so after Esc two Tabs are needed to
// reach " ~Выход  ".
TEST_F(HelpViewerTest, ButtonsOpenTheKeysAndHelpOnHelp) {
  ASSERT_EQ(winstack_exec(stack, help_window_for("Sixty")), 0);
  key(0x0F09);  // Tab: " ~Ключи "
  key(0x1C0D);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_TRUE(top()->is_keys());
  key(0x0F09);  // " ~Выход  "
  key(0x0F09);  // " ~Справка": the keys window's own topic
  key(0x1C0D);
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(top()->topic(), cp866::from_utf8("Окно ключей"));
  EXPECT_EQ(row_text(12, 7, 10), "about keys");
  key(0x011B);
  key(0x0F09);  // back in the keys window, whose focus was on " ~Справка": the list
  key(0x0F09);  // " ~Выход  "
  key(0x1C0D);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(top()->topic(), "Sixty");
}

}  // namespace
