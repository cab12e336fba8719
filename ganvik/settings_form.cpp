// The settings form: edits a working copy of the drive and test settings on a full-screen form;
// "  Выход  " applies it for the run, "Сохpанить" also stores it in the executable.
#include <array>
#include <cstring>

#include "ganvik/ganvik.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"

namespace ganvik {

namespace {

// Decides what Enter does and what is stored: a choice keeps one code for the whole group, a
// number one digit, a check one 0 or 1, and checks one byte per row. A button has no value.
enum class Kind { choice, number, check, checks, button };

// The rectangle is in screen cells and serves both as the click target and as the window for the
// cursor; cursor_col counts from its left edge. Field 0 starts at column 11 with cursor_col 3, so
// its mark lands in column 13, between the drawn brackets.
struct Field {
  int left, top, right, bottom;
  int cursor_col;
  int rows;
  Kind kind;
  int value;        // index into form_values (the first one for the six checks)
  int current_row;  // kept between openings of the form
};

// [0] type_code, [1] write_retries, [2] read_retries, [3] op_retries, [4] rewrite_with_gap,
// [5..19] the test settings.
std::array<std::uint8_t, 20> form_values;

// The order is the Tab order, and other code relies on the positions: field 0 is the drive type, 0
// to 14 have values, 15 and 16 are the buttons. The rectangles match the text in draw_form and do
// not overlap, so moving one means moving the other.
std::array<Field, 17> form_fields = {{
    {11, 6, 21, 9, 3, 4, Kind::choice, 0, 1},
    {24, 5, 43, 5, 19, 1, Kind::number, 1, 1},
    {24, 6, 43, 6, 19, 1, Kind::number, 2, 1},
    {24, 7, 43, 7, 19, 1, Kind::number, 3, 1},
    {24, 8, 43, 8, 19, 1, Kind::check, 4, 1},
    {49, 5, 74, 5, 25, 1, Kind::check, 5, 1},
    {49, 6, 74, 6, 25, 1, Kind::check, 6, 1},
    {48, 9, 74, 9, 26, 1, Kind::check, 7, 1},
    {13, 14, 23, 16, 10, 3, Kind::choice, 8, 1},
    {27, 14, 45, 16, 18, 3, Kind::choice, 9, 1},
    {50, 20, 74, 20, 24, 1, Kind::check, 10, 1},
    {8, 18, 45, 18, 37, 1, Kind::number, 11, 1},
    {8, 19, 45, 19, 37, 1, Kind::check, 12, 1},
    {8, 20, 45, 20, 37, 1, Kind::check, 13, 1},
    {53, 14, 59, 19, 6, 6, Kind::checks, 14, 1},
    {29, 22, 37, 22, 1, 1, Kind::button, -1, 1},
    {45, 22, 53, 22, 1, 1, Kind::button, -1, 1},
}};
constexpr int kSaveField = 15;  // the exit button is field 16

// Position gives the row on the form: 0x00 is row 1, 0x20 row 2, 0x40 row 3, 0x80 row 4. act()
// maps row to code and type_row() maps back.
constexpr std::uint8_t kTypeCodes[4] = {0x00, 0x20, 0x40, 0x80};

constexpr int kFormText = 0x70;    // black on light grey
constexpr int kFormTitle = 0x74;   // red on light grey
constexpr int kFormButton = 0x20;  // black on green

void enter(const Field& f, int row) {
  conio::window(f.left, f.top, f.right, f.bottom);
  conio::gotoxy(f.cursor_col, row);
}

int type_row(std::uint8_t code) {
  for (int i = 0; i < 4; ++i)
    if (kTypeCodes[i] == code) return i + 1;
  return 0;  // a code the form does not know: no mark
}

void draw_form() {
  std::array<std::uint8_t, 73 * 23 * 2> shadow{};
  mscr_gettext(5, 3, 77, 25, shadow.data());
  // Makes the background black and recolours the text under the area one cell right and down of
  // the form: 0x1E becomes 0x0E ^ 0x07 = 0x09. Once the form is drawn, column 77 and row 25 are
  // what still shows as shadow.
  for (std::size_t i = 1; i < shadow.size(); i += 2)
    shadow[i] = static_cast<std::uint8_t>((shadow[i] & 0x0F) ^ 0x07);
  mscr_puttext(5, 3, 77, 25, shadow.data());

  conio::window(4, 2, 76, 24);
  conio::textattr(kFormText);
  mscr_clrscr();
  // 73 cells a row fill the window's width, so each row ends itself; the window reaches row
  // 25, so the break after the last row does not scroll.
  conio::window(4, 2, 76, 25);
  struct Piece {
    std::string_view text;
    int attr;
  };
  // Pieces follow each other at the cursor, so their widths must add up to 73 or the rows below
  // shift. The heading row is 14 + 18 + 15 + 15 + 11 = 73.
  const auto row = [](std::initializer_list<Piece> pieces) {
    for (const Piece& p : pieces) {
      conio::textattr(p.attr);
      mscr_cputs(p.text);
    }
  };
  const auto plain = [&](std::string_view text) { row({{text, kFormText}}); };
  plain("╔═════════════════════════════════════════╤═════════════════════════════╗"_cpv);
  row({{"║             "_cpv, kFormText}, {"Установки драйвера"_cpv, kFormTitle},
       {"          │    "_cpv, kFormText}, {"Общие установки"_cpv, kFormTitle},
       {"          ║"_cpv, kFormText}});
  plain("║                                         │                             ║"_cpv);
  plain("║        Тип НМЛ:   Попыток записи        │  Вывод сообщений в файл [ ] ║"_cpv);
  plain("║       ( )  5300   Попыток чтения        │  Останов по ошибке      [ ] ║"_cpv);
  plain("║       ( )  5003   Попыток операций      ├─────────────────────────────╢"_cpv);
  row({{"║       ( )  5306   Перезапись с РМП [ ]  │"_cpv, kFormText},
       {"       Тест команд"_cpv, kFormTitle}, {"           ║"_cpv, kFormText}});
  plain("║       ( )  5309                         │ Включать ручные тесты   [ ] ║"_cpv);
  plain("╟─────────────────────────────────────────┴─────────────────────────────╢"_cpv);
  row({{"║                           "_cpv, kFormText}, {"Тест обмена"_cpv, kFormTitle},
       {"                                 ║"_cpv, kFormText}});
  plain("║                                                                       ║"_cpv);
  plain("║        Длина зоны:   Исправление ош. записи:   Номер теста:           ║"_cpv);
  plain("║        4->2048 ( )   записью         ( )       0   [ ]                ║"_cpv);
  plain("║        2048->4 ( )   записью с РМП   ( )       1   [ ]                ║"_cpv);
  plain("║        2048    ( )   не исправлять   ( )       2   [ ]                ║"_cpv);
  plain("║                                                3   [ ]                ║"_cpv);
  plain("║   Образец данных для обмена                    4   [ ]                ║"_cpv);
  plain("║   Тестировать 256 зон                [ ]       5   [ ]                ║"_cpv);
  plain("║   Сравнивать данные при ош. паритета [ ]    Исправлять ош. чтения [ ] ║"_cpv);
  plain("╟───────────────────────────────────────────────────────────────────────╢"_cpv);
  // The first button text starts 25 cells into the row, at screen column 29, where field 15
  // begins; the second starts at column 45, as field 16 does.
  row({{"║                        "_cpv, kFormText}, {"Сохpанить"_cpv, kFormButton},
       {"▄      "_cpv, kFormText}, {"  Выход  "_cpv, kFormButton},
       {"▄                     ║"_cpv, kFormText}});
  plain("║                         ▀▀▀▀▀▀▀▀▀       ▀▀▀▀▀▀▀▀▀                     ║"_cpv);
  plain("╚═══════════════════════════════════════════════════════════════════════╝"_cpv);
}

// The field's action on Enter or Space; true when the form is left applying.
bool act(int index) {
  Field& f = form_fields[static_cast<std::size_t>(index)];
  switch (f.kind) {
    case Kind::choice:
      // The drive type is stored as its code, the other choices as the row number from 1. Row 3 of
      // field 0 stores 0x40, row 3 of field 8 stores 3.
      form_values[static_cast<std::size_t>(f.value)] =
          index == 0 ? kTypeCodes[f.current_row - 1] : static_cast<std::uint8_t>(f.current_row);
      return false;
    case Kind::check: {
      std::uint8_t& v = form_values[static_cast<std::size_t>(f.value)];
      // Toggles bit 0 and clears the rest, so the result is 0 or 1 whatever was loaded.
      v = static_cast<std::uint8_t>(~v & 1);
      return false;
    }
    case Kind::checks: {
      // The six checks lie in consecutive bytes, so row 3 is form_values[14 + 3 - 1], byte 16.
      std::uint8_t& v = form_values[static_cast<std::size_t>(f.value + f.current_row - 1)];
      v = static_cast<std::uint8_t>(~v & 1);
      return false;
    }
    case Kind::number:
      return false;
    case Kind::button:
      if (index == kSaveField) {
        DriveSettings drive;
        // set() takes the gap flag before the operation retries, hence index 4 ahead of 3. The
        // call at the end of settings_form_run must keep the same order.
        drive.set(form_values[0], form_values[1], form_values[2], form_values[4], form_values[3]);
        TestSettings test;
        // A raw copy: TestSettings has to stay trivially copyable and fit the 15 bytes from index
        // 5, with its members in the order the fields expect.
        std::memcpy(&test, &form_values[5], sizeof test);
        settings_save_to_exe(program_path, drive, test);
      }
      return true;
  }
  return false;
}

}  // namespace

// Redraws the fields from form_values and leaves the window on the last one drawn, so the caller
// must enter() a field again before using the cursor.
void settings_form_draw_values() {
  conio::textattr(kFormText);
  for (int index = 0; index <= 14; ++index) {
    const Field& f = form_fields[static_cast<std::size_t>(index)];
    const std::uint8_t value = form_values[static_cast<std::size_t>(f.value)];
    switch (f.kind) {
      case Kind::choice: {
        // The old mark may be on any row, so the rows are blanked before the new one is set. A
        // value outside 1 to rows leaves the group unmarked.
        for (int r = 1; r <= f.rows; ++r) {
          enter(f, r);
          mscr_putch(' ');
        }
        const int marked = index == 0 ? type_row(value) : value;
        if (marked >= 1 && marked <= f.rows) {
          enter(f, marked);
          mscr_putch(4);  // a diamond
        }
        break;
      }
      case Kind::number:
        enter(f, 1);
        mscr_printf("%d", value);
        break;
      case Kind::check:
        enter(f, 1);
        mscr_putch(value != 0 ? 'X' : ' ');
        break;
      case Kind::checks:
        for (int r = 1; r <= f.rows; ++r) {
          enter(f, r);
          mscr_putch(form_values[static_cast<std::size_t>(f.value + r - 1)] != 0 ? 'X' : ' ');
        }
        break;
      case Kind::button:
        break;
    }
  }
}

// Besides finding the field, this moves its current_row to the clicked line, which act() then
// uses. A click at column 13, row 8 (0x080D) hits field 0 and sets row 8 - 6 + 1 = 3. Returns -1
// when no field is hit.
int settings_field_at(int click) {
  const int col = click & 0xFF, row = click >> 8;
  for (std::size_t i = 0; i < form_fields.size(); ++i) {
    Field& f = form_fields[i];
    if (col >= f.left && col <= f.right && row >= f.top && row <= f.bottom) {
      f.current_row = row - f.top + 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Edits go to form_values, and the running settings are written at the end if a button was used;
// leaving with Esc keeps them as they were.
void settings_form_run() {
  DriveSettings& drive = running_drive_settings();
  TestSettings& test = running_test_settings();
  form_values[0] = drive.type_code();
  form_values[1] = drive.write_retries();
  form_values[2] = drive.read_retries();
  form_values[3] = drive.op_retries();
  form_values[4] = drive.rewrite_with_gap();
  std::memcpy(&form_values[5], &test, sizeof test);

  conio::TextInfo info{};
  conio::gettextinfo(&info);
  std::array<std::uint8_t, conio::kCols * conio::kRows * 2> screen{};
  mscr_gettext(1, 1, conio::kCols, conio::kRows, screen.data());

  draw_form();
  settings_form_draw_values();
  int field = 0;
  bool apply = false;
  for (;;) {
    Field& f = form_fields[static_cast<std::size_t>(field)];
    enter(f, f.current_row);
    invert_current_line();
    int key = read_key_or_click();
    invert_current_line();
    // A stop request also arrives as 27 and leaves the form without applying.
    if (key == 27) break;
    if (key & kClickFlag) {
      // A click beside every field does nothing (taking it as Enter could save).
      const int hit = settings_field_at(key);
      if (hit < 0) continue;
      field = hit;
      key = 13;
    }
    Field& current = form_fields[static_cast<std::size_t>(field)];
    // Digits 0 to 8 replace the value of a number field at once, without Enter. The key then goes
    // on as Up, which leaves a one-row field on row 1.
    if (key >= '0' && key <= '8') {
      if (current.kind == Kind::number) {
        form_values[static_cast<std::size_t>(current.value)] = static_cast<std::uint8_t>(key - '0');
        settings_form_draw_values();
      }
      key = 72;
    }
    switch (key) {
      case 9:
      case 77: field = field == 16 ? 0 : field + 1; break;
      case 75: field = field == 0 ? 16 : field - 1; break;
      case 71: field = 0; break;
      case 79: field = 16; break;
      // Down and Up wrap within the field and just move the cursor; a choice changes when Enter,
      // Space or a click reaches act().
      case 80: current.current_row = current.current_row == current.rows ? 1 : current.current_row + 1; break;
      case 72: current.current_row = current.current_row == 1 ? current.rows : current.current_row - 1; break;
      case 13:
      case 32:
        apply = act(field);
        settings_form_draw_values();
        break;
      default: break;
    }
    if (apply) break;
  }

  // The picture goes back before the window and cursor, and on both ways out, applied or not.
  mscr_puttext(1, 1, conio::kCols, conio::kRows, screen.data());
  conio::window(info.winleft, info.wintop, info.winright, info.winbottom);
  conio::textattr(info.attribute);
  conio::gotoxy(info.curx, info.cury);
  if (!apply) return;
  drive.set(form_values[0], form_values[1], form_values[2], form_values[4], form_values[3]);
  std::memcpy(&test, &form_values[5], sizeof test);
}

}  // namespace ganvik
