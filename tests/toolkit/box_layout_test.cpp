#include "toolkit/box_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp866.h"
#include "toolkit/screen.h"

namespace {

struct LayoutCase {
  const char* what;
  BoxKind kind;
  std::size_t len;
  int size;
  int half, label_col, first_col, second_col, line_col, line_width;
};

TEST(BoxLayout, GeometryForShortAndLongTexts) {
  const LayoutCase cases[] = {
      {"message of 10", BoxKind::message, 10, 0, 9, 4, 5, 0, 0, 0},
      {"message of 40", BoxKind::message, 40, 0, 22, 2, 18, 0, 0, 0},
      {"message of 73 (widest at column 40)", BoxKind::message, 73, 0, 38, 2, 34, 0, 0, 0},
      {"confirmation of 10 keeps its buttons off the frame", BoxKind::confirm, 10, 0, 10, 5, 1, 12,
       0, 0},
      {"confirmation of 40", BoxKind::confirm, 40, 0, 22, 2, 13, 24, 0, 0},
      {"input, 13-byte buffer, message of 30", BoxKind::input, 30, 13, 17, 2, 21, 3, 11, 13},
      {"input below its minimum width", BoxKind::input, 10, 5, 15, 10, 19, 1, 13, 5},
      {"input with a long buffer", BoxKind::input, 20, 80, 25, 15, 29, 11, 2, 46},
      {"input message wider than 46", BoxKind::input, 60, 13, 32, 2, 36, 18, 26, 13},
  };
  for (const LayoutCase& c : cases) {
    const BoxLayout b = box_layout(c.kind, c.len, c.size, 40, 12);
    EXPECT_EQ(b.half, c.half) << c.what;
    EXPECT_EQ(b.left, 40 - c.half) << c.what;
    EXPECT_EQ(b.right, 40 + c.half) << c.what;
    EXPECT_EQ(b.label_col, c.label_col) << c.what;
    EXPECT_EQ(b.first_col, c.first_col) << c.what;
    EXPECT_EQ(b.second_col, c.second_col) << c.what;
    EXPECT_EQ(b.line_col, c.line_col) << c.what;
    EXPECT_EQ(b.line_width, c.line_width) << c.what;

    // Everything inside the interior (columns 1 .. 2h + 1): the message, the buttons
    // (" ~Выход " 8 cells, " ~Да  " and " ~Нет " 6, the input box's two 11), the edit line.
    const int width = 2 * b.half + 1;
    EXPECT_GE(b.label_col, 1) << c.what;
    EXPECT_LE(b.label_col + static_cast<int>(c.len) - 1, width) << c.what;
    const int first_len = c.kind == BoxKind::message ? 8 : c.kind == BoxKind::confirm ? 6 : 11;
    EXPECT_GE(b.first_col, 1) << c.what;
    EXPECT_LE(b.first_col + first_len - 1, width) << c.what;
    if (c.kind != BoxKind::message) {
      EXPECT_GE(b.second_col, 1) << c.what;
      EXPECT_LE(b.second_col + (c.kind == BoxKind::confirm ? 6 : 11) - 1, width) << c.what;
    }
    if (c.kind == BoxKind::input) {
      EXPECT_LE(b.line_col + b.line_width, width) << c.what;
    }
  }
  const BoxLayout m = box_layout(BoxKind::message, 10, 0, 40, 12);
  EXPECT_EQ(m.top, 10);
  EXPECT_EQ(m.bottom, 14);
  const BoxLayout i = box_layout(BoxKind::input, 10, 13, 40, 12);
  EXPECT_EQ(i.top, 8);
  EXPECT_EQ(i.bottom, 15);
  EXPECT_EQ(i.button_row, 6);
}

TEST(BoxLayout, LongMessagesAreShortenedToFit) {
  EXPECT_EQ(box_max_text(BoxKind::message, 40), 73u);
  EXPECT_EQ(box_max_text(BoxKind::confirm, 70), 15u);

  const std::string path = "/home/operator/tapes/archive/1987/volume-12/data/report.txt";
  const std::string ask =
      std::string(" Файл: "_cpv) + path + std::string(" уже существует, переписать ?"_cpv);
  const std::string fitted = box_fit_text(ask, 73);
  EXPECT_EQ(fitted.size(), 73u);
  EXPECT_EQ(fitted.rfind(" Файл: ..."_cpv, 0), 0u);
  EXPECT_NE(fitted.find("/data/report.txt уже существует, переписать ?"_cpv), std::string::npos);
  // Every fitted box opens with its frame on the screen.
  const BoxLayout b = box_layout(BoxKind::confirm, fitted.size(), 0, 40, 12);
  EXPECT_GE(b.left, 2);
  EXPECT_LE(b.right, 79);

  // Without a long word the middle gives way.
  const std::string words(30, 'a');
  const std::string many = words + " " + words + " " + words;
  const std::string cut = box_fit_text(many, 40);
  EXPECT_EQ(cut, std::string(18, 'a') + "..." + std::string(19, 'a'));
  EXPECT_EQ(box_fit_text("short", 40), "short");
  EXPECT_EQ(box_fit_text("abcdef", 2), "ab");
}

// A '~' doubled so that a name shows it as it is takes one cell: the text is measured in cells,
// and wherever the cut falls it never splits "~~" nor parts a hot mark from its letter.
TEST(BoxLayout, DoubledTildesAreOneCellAndNeverCut) {
  const std::string tilde_path = hot_literal("/home/u/~tmp/~~/a~b/~/report~1.txt");
  const std::string ask = " Файл: "_cp + tilde_path + " уже существует ?"_cp;
  const std::size_t width = static_cast<std::size_t>(hot_text_width(ask));
  EXPECT_EQ(box_fit_text(ask, width), ask);
  // The text as it shows, and whether any character would show in the hot colour.
  const auto shown = [](const std::string& t, bool& hot) {
    std::string out;
    hot = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '~' && i + 1 < t.size() && t[i + 1] == '~') out += t[++i];
      else if (t[i] == '~') hot = true;
      else out += t[i];
    }
    return out;
  };
  for (std::size_t max = 4; max < width; ++max) {
    SCOPED_TRACE(max);
    const std::string fitted = box_fit_text(ask, max);
    bool hot = true;
    const std::string plain = shown(fitted, hot);
    EXPECT_FALSE(hot) << fitted;
    EXPECT_EQ(plain.size(), max) << fitted;
    EXPECT_EQ(static_cast<std::size_t>(hot_text_width(fitted)), max);
  }
  // A system text's hot mark stays with its letter.
  EXPECT_EQ(box_fit_text("~A" + std::string(20, 'b'), 10), "..." + std::string(7, 'b'));
}

}  // namespace
