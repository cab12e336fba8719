// ganvik's frame: the controller probe, the stop filter, the message log, the main menu, the
// unattended runs named on the command line, the register display and the exit sequence.
#include <sys/stat.h>

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

#include "ganvik/ganvik.h"
#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/dos/process.h"
#include "platform/dos/tape_name.h"
#include "platform/input/keyboard.h"
#include "platform/input/service.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_model.h"
#include "tape/test_driver.h"
#include "ganvik/command_test.h"
#include "ganvik/exchange_test.h"
#include "ganvik/manual_ops.h"
#include "ganvik/timing_test.h"

namespace ganvik {

std::atomic<std::uint16_t> abort_flag{0};
std::string program_path;
std::FILE* log_stream = nullptr;

namespace {

constexpr const char* kLogName = "ganvik.tst";
constexpr int kOpStatus = 32, kOpOpen = 64, kOpReset = 16, kOpClose = 128;
// The driver's device timeout, the one reset result that program_main takes to mean there is no
// controller.
constexpr int kTimedOut = -10;
// The register display reads the registers this often.
constexpr int kRegisterPollMs = 100;

// The background keeps three bits so that it cannot reach the blink bit: red on light grey is 74.
constexpr int attr(int fg, int bg) { return (bg & 7) << 4 | fg; }
constexpr int kBlack = 0, kBlue = 1, kRed = 4, kLightGrey = 7, kLightRed = 12;

bool equals_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // The loop ends with the shorter string, so the two are equal just when both have ended: "NO"
  // matches "no" but "non" does not.
  return *a == *b;
}


void command_test() {
  // Read at the start of a run, so changes made in the settings form apply to the next test.
  const TestSettings& t = running_test_settings();
  command_test_run(t.log_messages, t.stop_on_error, t.manual_subtests);
}

void timing_test() { timing_test_run(running_test_settings().log_messages); }
void exchange_test() {
  const TestSettings& t = running_test_settings();
  exchange_test_run(t.log_messages, t.stop_on_error, t.test_256_zones, t.write_error_fix,
                    t.fix_read_errors, t.compare_on_parity_error, t.zone_length_order,
                    t.data_pattern, t.run_exchange_test);
}
void manual_ops() { manual_ops_run(); }

// abort_flag is not cleared between the tests here, so a stop left pending by one is still set
// when the next begins.
void all_tests() {
  command_test();
  timing_test();
  exchange_test();
}

// --- the main screen and menu -----------------------------------------------------------

void draw_main_screen() {
  conio::window(1, 1, 80, 25);
  conio::textattr(attr(kBlue, kLightGrey));
  mscr_clrscr();
  std::string fill;
  // Fills 24 rows of 80 and leaves row 25 for the hint; the text is one byte a cell in CP866.
  for (int i = 0; i < 80 * 24; ++i) fill += "░"_cpv;
  mscr_cputs(fill);
  show_abort_hint();
  // show_abort_hint has left the window on row 25, so the title row needs its own.
  conio::window(1, 1, 80, 1);
  conio::textattr(attr(kBlack, kLightGrey));
  mscr_clrscr();
  conio::gotoxy(32, 1);
  mscr_cputs("ganvik");
}

constexpr std::string_view kMenuLines[] = {
    "┌─────────────────┐"_cpv, "│ Установки       │"_cpv, "├─────────────────┤"_cpv,
    "│ Ручные операции │"_cpv, "│ Регистры УУНМЛ  │"_cpv, "│ Тест команд     │"_cpv,
    "│ Тест вр.соотнош.│"_cpv, "│ Тест обмена     │"_cpv, "│ Все тесты       │"_cpv,
    "├─────────────────┤"_cpv, "│ Выход           │"_cpv, "└─────────────────┘"_cpv,
};

// Rows count from the first line inside the frame, which makes them indexes into kMenuLines as
// well; 2 and 9 are the separators.
bool selectable(int row) { return row >= 1 && row <= 10 && row != 2 && row != 9; }

void draw_menu() {
  conio::setcursortype(conio::CursorShape::hidden);
  // The shadow, one cell right and down of the menu, is drawn first so that the menu box covers
  // all but its edge.
  conio::window(4, 3, 22, 14);
  conio::textattr(attr(kBlack, kBlack));
  mscr_clrscr();
  conio::window(3, 2, 21, 13);
  conio::textattr(attr(kBlack, kLightGrey));
  mscr_clrscr();
  // The lines hold no line breaks: each is 19 characters, the window's width, and wraps by itself.
  // The window is one row taller than the twelve lines, so the wrap after the last one does not
  // scroll the top border away.
  conio::window(3, 2, 21, 14);
  for (std::string_view line : kMenuLines) mscr_cputs(line);
  conio::window(1, 1, 80, 25);
  conio::textattr(attr(kRed, kLightGrey));
  for (int row : {3, 5, 6, 7, 8, 9, 10, 12}) {
    conio::gotoxy(5, row);
    mscr_putch(static_cast<unsigned char>(kMenuLines[row - 2][2]));
  }
}

// The test screens of menu rows 3 to 8.
void run_menu_test(int row) {
  // Manual operations and the register display need the wide output window; the tests take the
  // narrow one.
  test_screen_open(row <= 4 ? 0 : 1);
  switch (row) {
    case 3: manual_ops(); break;
    case 4: register_display_run(); break;
    case 5: command_test(); break;
    case 6: timing_test(); break;
    case 7: exchange_test(); break;
    case 8: all_tests(); break;
    default: break;
  }
  test_screen_close();
  // A stop that ended the test must not outlive it: read_key_or_click would report it as 27 and
  // the menu would quit the program.
  abort_flag = 0;
}

void main_menu_run() {
  draw_menu();
  // The inside of the frame, so that window rows equal menu rows and the inverted bar leaves the
  // borders alone.
  conio::window(4, 3, 20, 12);
  conio::textattr(attr(kBlack, kLightGrey));
  int row = 1;
  if (running_test_settings().log_messages != 0) log_open();
  for (;;) {
    conio::gotoxy(1, row);
    invert_current_line();
    int key = read_key_or_click();
    conio::gotoxy(1, row);
    // The second toggle undoes the first, so the bar is gone before the row changes or another
    // screen opens.
    invert_current_line();
    if (key == 27) return;
    if (key & kClickFlag) {
      // A click carries screen positions from 1. One at column 10, row 7 arrives as 70A and gives
      // col 6 and row 5, the command test.
      const int col = (key & 0xFF) - 4, clicked = (key >> 8) - 2;
      if (col < 0 || col > 17 || !selectable(clicked)) continue;
      row = clicked;
      key = 13;
    }
    switch (key) {
      case 72:
        // Wraps at the ends and steps over the separators: up from 3 passes 2 and stops at 1, and
        // up from 1 goes to 10.
        do row = row == 1 ? 10 : row - 1;
        while (!selectable(row));
        break;
      case 80:
        do row = row == 10 ? 1 : row + 1;
        while (!selectable(row));
        break;
      case 13:
        if (row == 10) return;
        if (row == 1) {
          settings_form_run();
          abort_flag = 0;
          // The form may have switched logging, so the log is opened or closed to match; one
          // already open with logging still on keeps its contents.
          const bool on = running_test_settings().log_messages != 0;
          if (log_stream != nullptr && !on) log_close();
          if (log_stream == nullptr && on) log_open();
        } else {
          run_menu_test(row);
        }
        break;
      default:
        break;
    }
  }
}

// --- the register display ---------------------------------------------------------------

// One line of the legend: the bit's column turns right into its number and name.
std::string legend_line(bool status_register, int bit, std::string_view cp866_name) {
  std::string s = "  ";
  const std::string up = "│ "_cp;
  // The error register's eight columns lie left of the status register's, and bit 7 is leftmost in
  // each. A status line therefore passes all eight error columns and the gap before its own; an
  // error line passes just those of its higher bits.
  const int left_columns = status_register ? 8 : 7 - bit;
  for (int i = 0; i < left_columns; ++i) s += up;
  if (status_register) {
    s += "   ";
    for (int i = 0; i < 7 - bit; ++i) s += up;
  }
  s += "└"_cpv;
  // Each bit is two columns wide, so the run grows by two per bit and the bit numbers line up. For
  // a status bit, 2 + 16 + 3 + 2 * (7 - bit) + 1 + 4 + 2 * bit is 40, and an error bit also comes
  // to 40.
  const int run = (status_register ? 4 : 23) + 2 * bit;
  for (int i = 0; i < run; ++i) s += "─"_cpv;
  s += "(" + std::to_string(bit) + ")";
  s += "─────  "_cpv;
  s += cp866_name;
  return s;
}

}  // namespace

void log_printf(const char* cp866_format, ...) {
  if (log_stream == nullptr) return;
  va_list args;
  va_start(args, cp866_format);
  std::vfprintf(log_stream, cp866_format, args);
  va_end(args);
}

void log_open() {
  // An open log is kept, because opening with "w" would empty it.
  if (log_stream != nullptr) return;
  log_stream = std::fopen(kLogName, "w");
}

void log_close() {
  if (log_stream == nullptr) return;
  std::fclose(log_stream);
  // Makes log_printf do nothing from here on and a second log_close harmless.
  log_stream = nullptr;
  struct stat st {};
  // The size is looked at after the close because buffered text may not be in the file before it.
  if (::stat(kLogName, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) std::remove(kLogName);
}

DriveSettings& running_drive_settings() { return ganvik_drive_settings.record; }
TestSettings& running_test_settings() { return ganvik_test_settings.record; }

bool is_stop_key(std::uint16_t key_word) {
  // Esc and Break are known by scan code whatever the low byte; the Ctrl keys need the whole word,
  // since a plain C has the same scan code.
  const int scan = key_word >> 8;
  return scan == 0x01          // Esc
         || scan == 0x46       // Break (Scroll Lock)
         || key_word == 0x2E03 // Ctrl-C
         || key_word == 0x2B1C;  // Ctrl-\, a terminal's Break
}

void stop_filter_install(bool on) {
  if (!on) {
    bios::set_key_filter({});
    return;
  }
  bios::set_key_filter([](std::uint16_t key) {
    if (!is_stop_key(key)) return false;
    // The key is swallowed, so code that reads keys learns of a stop from this flag and not from
    // an Esc in the buffer.
    abort_flag = 1;
    return true;  // the key never reaches the key buffer
  });
}

void register_display_run() {
  show_test_title("Регистры УУНМЛ"_cpv);
  conio::window(2, 2, 74, 24);
  conio::setcursortype(conio::CursorShape::hidden);
  mscr_cputs("\n");
  mscr_cputs("  Регистр ошибок    Регистр состояния\n\n\n\r"_cpv);
  std::string marks = "  ";
  for (int i = 0; i < 8; ++i) marks += "\x18 ";
  marks += "   ";
  for (int i = 0; i < 8; ++i) marks += i == 0 ? "\x18" : " \x18";
  mscr_cputs(marks + "\n\r");
  static constexpr std::string_view kStatusBits[] = {
      "НМЛ готов"_cpv,     "Перемотка (СВС)"_cpv,       "Защита записи (СЗЗ)"_cpv,
      "Лента останавливается"_cpv, "Готовность УУ"_cpv, "Начало ленты (маркер)"_cpv,
      "НМЛ выбран (СДУ)"_cpv,      "Ошибка"_cpv,
  };
  static constexpr std::string_view kErrorBits[] = {
      "Плохая лента"_cpv, "Зона длиннее"_cpv, "Конец файла"_cpv,     "Потеря данных"_cpv,
      "Конец ленты"_cpv,  "Ошибка КЦК"_cpv,   "Ошибка паритета"_cpv, "Ошибка программирования"_cpv,
  };
  // Bit 0 comes first because its column is the rightmost: each line turns off to the right under
  // columns that have already ended. The status block goes before the error block for the same
  // reason.
  for (int bit = 0; bit < 8; ++bit) mscr_cputs(legend_line(true, bit, kStatusBits[bit]) + "\n\r");
  mscr_cputs("  │ │ │ │ │ │ │ │\n\r"_cpv);
  for (int bit = 0; bit < 8; ++bit) {
    mscr_cputs(legend_line(false, bit, kErrorBits[bit]));
    if (bit < 7) mscr_cputs("\n\r");
  }

  conio::textcolor(kLightRed);
  // One row above the arrows, starting at the first arrow's column. The 35 characters written
  // there fit its 37 columns, so the row does not wrap or scroll.
  conio::window(4, 5, 40, 5);
  // Outside 0 to FFFF, so the first reading is drawn whatever it is.
  long shown = -1;
  while (!abort_requested()) {
    // The high byte goes under the error heading and the low byte under the status heading: 0140
    // lights error bit 0 and status bit 6. The mask keeps a negative result within 16 bits.
    const int value = tape_drv_op(kOpStatus, 0, pc::FarPtr{}) & 0xFFFF;
    if (value != shown) {
      shown = value;
      conio::gotoxy(1, 1);
      std::string digits;
      for (int bit = 15; bit >= 0; --bit) {
        digits += (value >> bit) & 1 ? "1 " : "0 ";
        // The same three-space gap as in the arrows and the legend; it keeps the low byte over its
        // own columns.
        if (bit == 8) digits += "   ";
      }
      mscr_cputs(digits);
    }
    // Paced: a key or a click ends the wait at once; the drive's time moves on meanwhile.
    input::wait(kRegisterPollMs);
    pc::delay(kRegisterPollMs);
  }
  conio::setcursortype(conio::CursorShape::normal);
}

int program_exit() {
  conio::setcursortype(conio::CursorShape::normal);
  stop_filter_install(false);
  log_close();
  mouse_reset();
  conio::window(1, 1, 80, 25);
  conio::textattr(attr(kLightGrey, kBlack));
  // Cleared before the setup error is printed, so that the message stays on the screen.
  conio::clrscr();
  // What the emulated machine could not set up (an unreadable image, a bad fault rule).
  if (const pc::Machine* m = pc::current_machine(); m != nullptr && !m->setup_error().empty())
    conio::print_line("\t" + dos::linux_name_to_cp866(m->setup_error()) + "\n");
  return 0;
}

int program_main(int argc, char** argv) {
  program_path = dos::own_executable_path();
  if (program_path.empty() && argc > 0) program_path = argv[0];

  // Set up before the first driver call and alive until this function returns, so program_exit can
  // still ask it for its setup error.
  pc::MachineScope machine(pc::MachineConfig::from_environment());
  tape_drv_set_flavour(TapeDrvFlavour::ganvik);
  tape_drv_use_settings(&running_drive_settings());

  const bool no_probe = argc == 2 && equals_ignoring_case(argv[1], "no");
  if (!no_probe) {
    if (tape_drv_op(kOpOpen, 0, pc::FarPtr{}) != 0) {
      conio::print_line("\r\nКонтроллер НМЛ не найден\n\r"_cpv);
      return 1;
    }
    // A timeout alone means there is no controller. Other reset results, such as an error from the
    // drive, let the program go on so that it can be tested.
    if (tape_drv_op(kOpReset, 0, pc::FarPtr{}) == kTimedOut) {
      tape_drv_op(kOpClose, 0, pc::FarPtr{});  // takes the interrupt line back
      conio::print_line("\r\nКонтроллер НМЛ не найден (таймаут устройства)\n\r"_cpv);
      return 1;
    }
    // The probe leaves the driver closed; the manual operations, for one, open it again
    // themselves.
    tape_drv_op(kOpClose, 0, pc::FarPtr{});
  }

  // The failed probes above return before the mouse, the stop filter and the log are touched; from
  // here on the way out is program_exit, which puts them back.
  mouse_reset();
  mouse_show();
  stop_filter_install(true);

  if (argc < 2 || equals_ignoring_case(argv[1], "no")) {
    draw_main_screen();
    main_menu_run();
    return program_exit();
  }

  std::string keyword = argv[1];
  for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The register display and the manual operations run without a log from the command line.
  const bool logged = keyword == "mtcom" || keyword == "mtdata" || keyword == "mttime" || keyword == "all";
  if (logged && running_test_settings().log_messages != 0) log_open();
  // These branches do not call test_screen_close, which would wait for a key; program_exit resets
  // the screen instead. An unknown keyword matches no branch and goes straight there, with exit
  // code 0.
  if (keyword == "mtreg") {
    test_screen_open(0);
    register_display_run();
  } else if (keyword == "mt") {
    test_screen_open(0);
    manual_ops();
  } else if (keyword == "mtcom") {
    test_screen_open(1);
    command_test();
  } else if (keyword == "mtdata") {
    test_screen_open(1);
    exchange_test();
  } else if (keyword == "mttime") {
    test_screen_open(1);
    timing_test();
  } else if (keyword == "all") {
    test_screen_open(1);
    all_tests();
  }
  return program_exit();
}

}  // namespace ganvik
