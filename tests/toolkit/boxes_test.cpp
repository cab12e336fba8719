#include "toolkit/boxes.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kTab = 0x0F09;

// A box shown over scripted input: each step runs when the box waits for input (to look at the
// screen) and then hands it one key or one click.
class BoxTest : public ScreenTest {
 protected:
  void TearDown() override { window_stack().close_all(); }

  void press(std::uint16_t word) {
    input.on_wait.push_back([this, word] { input.keys.push_back(word); });
  }
  void click(int col, int row) {
    input.on_wait.push_back([this, col, row] {
      input.mouse.push_back({1, col, row});
      input.mouse.push_back({0, col, row});
    });
  }
  void look(std::function<void()> f) {
    input.on_wait.push_back([this, f] {
      f();
      input.on_wait.front()();
      input.on_wait.pop_front();
    });
  }
  void type(std::string_view text) {
    for (char c : text) press(static_cast<std::uint8_t>(c));
  }

  template <typename SpecType>
  SpecType with_source(SpecType s) {
    s.source = &source;
    return s;
  }
  BoxSpec message(std::string_view text) {
    return with_source(msgbox_new(title_init(text, 0x4E, 0x4F), FRAME_DOUBLE, 0x4F, 0x4F, 0x2F,
                                  0x20, 0x2E, 0x2E, "Окно сообщения"_cp));
  }
  BoxSpec question(std::string_view text) {
    return with_source(confirm_new(title_init(text, 0x7E, 0x70), FRAME_DOUBLE, 0x70, 0x7F, 0x2F,
                                   0x20, 0x2E, 0x2E, "Окно подтверждения"_cp));
  }
  InputBoxSpec input_box(std::string_view text, char* buffer, int size) {
    return with_source(inputbox_new(title_init(text, 0x7E, 0x70), buffer, size, FRAME_DOUBLE, 0x70,
                                    0x7F, 0x1F, 0x30, 0x2F, 0x20, 0x2E, 0x2E, "Окно ввода"_cp));
  }

  FakeInput input;
  Keyboard keyboard{input};
  Mouse mouse{input};
  EventSource source{&keyboard, &mouse};
};

TEST_F(BoxTest, MessageBoxGeometryAndButton) {
  paint_pattern();
  const std::string before = screen_bytes();
  // A 10-character message: h = 9, interior columns 31-49, rows 10-14.
  look([] {
    EXPECT_EQ(ch_at(30, 9), 0xC9);   // ╔
    EXPECT_EQ(ch_at(50, 15), 0xBC);  // ╝
    EXPECT_EQ(row_text(34, 11, 10), "0123456789");
    EXPECT_EQ(row_text(35, 13, 8), " Выход "_cp + std::string(" "));
    EXPECT_EQ(attr_at(36, 13), 0x2E);  // the focused button's hot letter
  });
  press(kEnter);
  EXPECT_EQ(msgbox_show(message("0123456789")), 0);
  EXPECT_EQ(screen_bytes(), before);  // the screen under the box is back
  EXPECT_EQ(window_stack().size(), 0u);
}

TEST_F(BoxTest, EscAndClicksOutsideDoNothing) {
  press(kEsc);
  click(1, 1);    // outside
  click(30, 12);  // on the frame
  look([] { EXPECT_EQ(window_stack().size(), 1u); });
  click(36, 13);  // on " ~Выход "
  EXPECT_EQ(msgbox_show(message("0123456789")), 0);
  EXPECT_TRUE(input.on_wait.empty());
}

TEST_F(BoxTest, ConfirmationAnswersAndTabOrder) {
  // A short text: the box keeps its minimum width (h = 10, interior 30-50) and " ~Да  " stays
  // inside it.
  look([] {
    EXPECT_EQ(ch_at(29, 8), 0xC9);
    EXPECT_EQ(row_text(30, 12, 6), " Да  "_cp + std::string(" "));
    EXPECT_EQ(row_text(41, 12, 6), " Нет "_cp + std::string(" "));
    EXPECT_EQ(attr_at(30, 12), 0x2F);  // the focus starts on " ~Да  "
  });
  press(kEsc);
  press(kTab);
  look([] {
    EXPECT_EQ(attr_at(30, 12), 0x20);
    EXPECT_EQ(attr_at(41, 12), 0x2F);
  });
  press(kEnter);
  EXPECT_EQ(confirm_show(question("Файл?"_cp)), 1);

  press(kTab);
  press(kTab);  // wraps back to " ~Да  "
  press(kEnter);
  EXPECT_EQ(confirm_show(question("Файл?"_cp)), 0);

  click(43, 12);
  EXPECT_EQ(confirm_show(question("Файл?"_cp)), 1);
}

TEST_F(BoxTest, LongMessageIsShortenedAndStillAsks) {
  const std::string path(90, 'p');
  const std::string text = std::string(" Файл: "_cpv) + "/dir/" + path + "/last.txt" +
                           std::string(" уже существует, переписать ?"_cpv);
  look([] {
    EXPECT_EQ(window_stack().size(), 1u);
    const Window* w = window_stack().top();
    EXPECT_EQ(w->left, 2);
    EXPECT_EQ(w->right, 78);
    EXPECT_EQ(row_text(3, 10, 10), " Файл: ..."_cp);
    EXPECT_EQ(row_text(37, 10, 40), "p/last.txt уже существует, переписать ?"_cp + std::string(" "));
  });
  press(kEnter);
  EXPECT_EQ(confirm_show(question(text)), 0);
}

// A name with '~' in a message shows it as it is, in the message colour, and the box is as wide
// as for any other character there.
TEST_F(BoxTest, ATildeOfANameShowsAsItIs) {
  int plain_left = 0;
  look([&] { plain_left = window_stack().top()->left; });
  press(kEnter);
  msgbox_show(message(" Файл /tmp/xAB.TXT "_cp));
  look([&] {
    EXPECT_EQ(window_stack().top()->left, plain_left);
    for (int row = 1; row <= 25; ++row) {
      const std::size_t at = row_text(1, row, 80).find("/tmp/~AB.TXT");
      if (at == std::string::npos) continue;
      for (int i = 0; i < 12; ++i) EXPECT_EQ(attr_at(static_cast<int>(at) + 1 + i, row), 0x4F) << i;
      return;
    }
    ADD_FAILURE() << "the name is not on the screen";
  });
  press(kEnter);
  msgbox_show(message(" Файл "_cp + hot_literal("/tmp/~AB.TXT") + " "));
}

TEST_F(BoxTest, InputBoxReturnsTheEditedBuffer) {
  char buffer[13] = "OLD.TXT";
  // 13-byte buffer, 30-character message: h = 17, the line at column 11, 13 columns wide.
  const std::string text(30, 'm');
  look([] {
    const Window* w = window_stack().top();
    EXPECT_EQ(w->left, 23);
    EXPECT_EQ(w->right, 57);
    EXPECT_EQ(w->top, 8);
    EXPECT_EQ(row_text(23 + 10, 11, 7), "OLD.TXT");
    EXPECT_EQ(row_text(23 + 2, 13, 11), " Прервать "_cp + std::string(" "));
    EXPECT_EQ(row_text(23 + 20, 13, 11), "    Да    "_cp + std::string(" "));
  });
  press(0x4F00);  // End: the cursor on the last character
  press(0x4D00);  // Right: past it
  type("1");
  press(kEnter);  // the line has no callback: nothing happens
  press(kTab);    // " ~Прервать "
  press(kTab);    // "    ~Да    "
  press(kEnter);
  EXPECT_EQ(inputbox_show(input_box(text, buffer, sizeof buffer)), 0);
  EXPECT_STREQ(buffer, "OLD.TXT1");

  press(kTab);
  press(kEnter);
  EXPECT_EQ(inputbox_show(input_box("Имя"_cp, buffer, sizeof buffer)), 1);
}

TEST_F(BoxTest, NarrowInputBoxKeepsItsButtons) {
  char buffer[4] = "";
  look([] {
    const Window* w = window_stack().top();
    EXPECT_EQ(w->right - w->left, 30);  // h = 15
    EXPECT_EQ(row_text(w->left + 1, 13, 9), "Прервать"_cp + std::string(" "));
  });
  click(45, 13);  // on "    ~Да    " (columns 43-53)
  EXPECT_EQ(inputbox_show(input_box("Имя"_cp, buffer, sizeof buffer)), 0);
}

TEST_F(BoxTest, BoxThatCannotBePushedAnswersAtOnce) {
  BoxSpec s = question("Файл?"_cp);
  s.centre_row = 1;  // rows -2 .. 3: off the screen
  EXPECT_EQ(confirm_show(std::move(s)), 1);
  EXPECT_EQ(input.waits, 0);
  EXPECT_EQ(window_stack().size(), 0u);
  // A box_spec whose message has gone (moved from) shows nothing.
  BoxSpec used = message("x");
  BoxSpec taken = std::move(used);
  EXPECT_EQ(msgbox_show(std::move(used)), 1);
  EXPECT_EQ(input.waits, 0);
}

TEST_F(BoxTest, BoxInsideADialogLeavesTheDialogOnTheStack) {
  Window* dialog = new Window(nullptr, title_init(" D ", 0x70, 0x70), 10, 5, 40, 15, 0x70, ' ',
                              FRAME_SINGLE, 0x70, false, nullptr);
  int answer = -1;
  window_add(*dialog, new Button(" ~Go ", 2, 2, 0x2F, 0x20, 0x2E, 0x2E,
                                 [&](ClientData* b, Event& ev) {
                                   stop_owner_cb(b, ev);  // the dialog ends itself first
                                   answer = confirm_show(question("Файл?"_cp));
                                 },
                                 nullptr));
  ASSERT_EQ(winstack_exec(window_stack(), dialog), 0);
  press(kEnter);  // the box's " ~Да  "
  Event ev = event_from_key_word(kEnter);
  EXPECT_EQ(winstack_dispatch(window_stack(), ev), 1);  // the dialog is dropped afterwards
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(window_stack().size(), 0u);
}

}  // namespace
