/*
 * Runs a loop of single-key commands over one work buffer and the tape driver. manual_ops_run
 * makes a ManualOps, whose run draws the key column, opens the driver and turns a typed key or
 * clicked character into a case of one switch. The commands meet in the buffer: fills and file
 * input change its first g_zone_length bytes, tape operations hand it to the driver, and dumps,
 * file output and check characters read it. A stop at a prompt drops that command, and the loop
 * then sees the same stop request and closes the driver before it returns.
 */
#include "ganvik/manual_ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "ganvik/check_character.h"
#include "ganvik/ganvik.h"
#include "ganvik/text_format.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/input/keyboard.h"
#include "platform/input/service.h"
#include "platform/machine/machine.h"
#include "tape/test_driver.h"

namespace {

using namespace ganvik;

constexpr int kWhite = 15, kRed = 4;
constexpr std::string_view kKeys = "012345DLARWIMSXOZFBPCKVHE";
constexpr std::size_t kMaxName = 60;
constexpr std::size_t kMaxNumber = 20;

// Kept outside ManualOps so the length outlives a run. set_zone_length is the one writer and holds
// it within 2 to kManualBufferSize; the fills, dumps and file transfers index the buffer by it
// with no check of their own.
unsigned g_zone_length = 512;

constexpr std::uint16_t kRk = 0x3E0, kRvv = 0x3E1, kRsz = 0x3E2, kRtr = 0x3E3, kRs = 0x3E4,
                        kRosh = 0x3E5, kRpk = 0x3E6, kRnd = 0x3E7, kDmaStatus = 0x08;


// The window goes first and the cursor last, because setting a window homes the cursor and curx,
// cury count from the window's corner.
void restore(const conio::TextInfo& info) {
  conio::window(info.winleft, info.wintop, info.winright, info.winbottom);
  conio::textattr(info.attribute);
  conio::gotoxy(info.curx, info.cury);
}

void draw_key_column() {
  conio::TextInfo info{};
  conio::gettextinfo(&info);
  conio::window(73, 2, 79, 24);
  conio::textattr((kRed << 4) | kWhite);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    // Three keys to a row with a blank cell between them and a blank row below: D, index 6, goes
    // to column 2, row 5 of this window, which is column 74, row 6 of the screen.
    conio::gotoxy(2 + int(i % 3) * 2, 1 + int(i / 3) * 2);
    mscr_putch(static_cast<unsigned char>(kKeys[i]));
  }
  restore(info);
}

// A byte of the buffer as its glyph: the bytes the console would act on (bell, back, line feed,
// return) go into their cell as they are instead of being written.
void put_glyph(std::uint8_t byte) {
  if (byte != 0x07 && byte != 0x08 && byte != 0x0A && byte != 0x0D) {
    mscr_putch(byte);
    return;
  }
  conio::TextInfo info{};
  conio::gettextinfo(&info);
  // The cell's place on the screen is worked out before anything is written, since the write below
  // moves the cursor.
  const int col = info.winleft + info.curx - 1;
  int row = info.wintop + info.cury - 1;
  mscr_putch(' ');  // moves on, wraps and scrolls as any glyph does
  // With the 3-72 by 2-23 window and the cursor in its last cell, the space wraps and scrolls the
  // text up, so the cell to fill is now on row 22, not 23.
  if (col == info.winright && row == info.winbottom) --row;  // the window scrolled under it
  const std::uint8_t cell[2] = {byte, info.attribute};
  mscr_puttext(col, row, col, row, cell);
}

// The character under a single left click, shown inverted while the button is held; 0 when
// there is none.
int mouse_key() {
  int presses = 0, x = 0, y = 0;
  mouse_get_presses(1, &presses, &x, &y);
  // Two or more presses since the last call count as no key, so a hurried double click does not
  // start a command.
  if (presses != 1) return 0;
  // Mouse positions are in pixels, 8 to a cell: x = 584 gives column 74, the first column of keys.
  const int col = x / 8 + 1, row = y / 8 + 1;
  // The key is whatever character the cell shows, so the key column needs no table of positions to
  // match draw_key_column.
  const conio::Cell cell = conio::read_cell(col, row);
  if (cell.ch == ' ') return 0;
  // Swaps the two colours and leaves the blink and bright bits where they are: 4F, bright white on
  // red, becomes 7C.
  const auto swapped = std::uint8_t((cell.attr & 0x88) | (cell.attr & 0x07) << 4 | (cell.attr & 0x70) >> 4);
  std::uint8_t shown[2] = {cell.ch, swapped};
  mscr_puttext(col, row, col, row, shown);
  while (mouse_get_state(&x, &y) & 3) input::wait(10);
  shown[1] = cell.attr;
  mscr_puttext(col, row, col, row, shown);
  return cell.ch;
}

// A line typed at a prompt, echoed: printable characters, Backspace, Enter. Nothing when a stop
// was requested.
std::optional<std::string> read_line(std::size_t longest) {
  // Enter on an empty line gives an empty string, which callers can tell from the empty optional
  // of a stop.
  std::string line;
  for (;;) {
    // The request is left pending here; run finds it at its next poll, clears it and ends the
    // screen.
    if (abort_requested()) return std::nullopt;
    if (bios::key_peek() == 0) {
      input::wait();
      continue;
    }
    const std::uint16_t key = bios::key_read();
    // An extended key has a zero low byte and so falls through the tests below without an echo.
    // The value stays an int so that CP866 letters from 80 up pass the comparison with 20.
    const int ch = key & 0xFF;
    if (ch == '\r') return line;
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        mscr_cputs("\b \b");
      }
    } else if (ch >= 0x20 && ch != 0x7F && line.size() < longest) {
      // Characters past the limit are neither stored nor echoed, so the screen and the line agree
      // and Backspace rubs out the right one.
      line += char(ch);
      mscr_putch(ch);
    }
  }
}

class ManualOps {
 public:
  ManualOps() : buffer_(kManualBufferSize) {}
  void run();

 private:
  std::uint8_t* b() { return buffer_.data(); }
  void tape(int op, unsigned count);
  void register_dump();
  void set_zone_length();
  void crc_of_value();
  void file_in();
  void file_out();
  void help();
  // Both ways out of the command loop, E and a stop, come through here. The mouse gets the whole
  // screen back, 632 being 79 * 8 and 192 being 24 * 8, and operation 128 closes the driver.
  void end() {
    mouse_set_columns(0, 632);
    mouse_set_rows(0, 192);
    tape_drv_op(128, 0, {});
  }

  pc::DmaBuffer buffer_;
};

void ManualOps::tape(int op, unsigned count) {
  static constexpr const char* kMessages[] = {
      "\n\rОшибка контроля"_cp,  "\n\rКонец файла"_cp,        "\n\rКонец ленты"_cp,
      "\n\rПлохая лента"_cp,     "\n\rНМЛ не выбран"_cp,      "\n\rЗащита записи"_cp,
      "\n\r2-ой маркер"_cp,      "\n\rАппаратная ошибка"_cp,  "\n\rПрограммная ошибка"_cp,
      "\n\rПотеря данных"_cp,    "\n\rЗона длиннее"_cp,       "\n\rДрайвер не загружен"_cp,
      "\n\rТаймаут устройства"_cp,
  };
  const int result = tape_drv_op(op, count, buffer_.far());
  // The message order is tied to the driver's results: 1 to 3 take the first three entries, -1 to
  // -10 the ten after them. So -1 picks entry 3 and -10 entry 12, the device timeout; 0 prints
  // nothing.
  if (result >= 1 && result <= 3) mscr_cputs(kMessages[result - 1]);
  else if (result <= -1 && result >= -10) mscr_cputs(kMessages[2 - result]);
}

void ManualOps::register_dump() {
  mscr_cputs("\n\rРС    РК    РОШ   РСБ   РСЗ   РВВ   РПК   РНД   ПДП   РТР   ДЛЗ"_cpv);
  // The ports are read into variables first because the order in which function arguments are
  // evaluated is not fixed; inside the format call the reads could come in any order.
  const unsigned s = pc::inb(kRs), k = pc::inb(kRk), e = pc::inb(kRosh);
  const unsigned dma = unsigned(tape_drv_op(192, 0, {}));
  const unsigned z = pc::inb(kRsz), v = pc::inb(kRvv), p = pc::inb(kRpk), d = pc::inb(kRnd),
                 pdp = pc::inb(kDmaStatus), t = pc::inb(kRtr);
  mscr_cputs(format("\n\r%02X    %02X    %02X  %5u   %02X    %02X    %02X    %02X    %02X    %02X  %5u", s, k, e,
                    dma, z, v, p, d, pdp, t, g_zone_length));
}

void ManualOps::set_zone_length() {
  for (;;) {
    mscr_cputs("\n\rВведите длину зоны:"_cpv);
    const std::optional<std::string> line = read_line(kMaxNumber);
    if (!line) return;  // stopped: the length stays
    const std::optional<std::uint32_t> n = parse_typed_number(*line, 10);
    // An empty line, a non-number, 1 or 31745 brings the prompt back; the old length stands until
    // a value has passed this test.
    if (n && *n >= 2 && *n <= kManualBufferSize) {
      g_zone_length = *n;
      return;
    }
    mscr_cputs("Зоны такой длины не бывает"_cpv);
  }
}

void ManualOps::crc_of_value() {
  mscr_cputs("\n\rВведите число (HEX):"_cpv);
  const std::optional<std::string> value = read_line(kMaxNumber);
  if (!value) return;
  mscr_cputs("\n\rВведите количество байт (DEC):"_cpv);
  const std::optional<std::string> count = read_line(kMaxNumber);
  if (!count) return;
  const std::optional<std::uint32_t> v = parse_typed_number(*value, 16);
  const std::optional<std::uint32_t> n = parse_typed_number(*count, 10);
  // A number that does not parse ends the command without a message.
  if (!v || !n) return;
  // Just the low byte of the value is used, so 1FF counts as FF.
  mscr_cputs(format("\n\rКЦК = %X"_cp, unsigned(check_character_of_repeated(std::uint8_t(*v), *n))));
}

void ManualOps::file_in() {
  mscr_cputs("\n\rВведите имя входного файла: "_cpv);
  const std::optional<std::string> name = read_line(kMaxName);
  if (!name || name->empty()) return;
  // The name is typed in CP866 while the host's file calls take UTF-8; the messages below print
  // the typed form.
  const std::string path = cp866::to_utf8(*name);
  struct stat st {};
  // Opening a directory for reading can succeed and opening a pipe can block, so anything but a
  // regular file is reported as not found.
  std::FILE* f = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(path.c_str(), "rb") : nullptr;
  if (f == nullptr) {
    mscr_cputs(format("\n\rФайл не найден %s\n\r"_cp, name->c_str()));
    return;
  }
  // A 100-byte file with a zone length of 512 changes bytes 0 to 99 and leaves the rest of the
  // buffer as it was; a longer file is cut at the zone length.
  const std::size_t n = std::fread(b(), 1, g_zone_length, f);
  (void)n;  // a shorter file fills what it has
  std::fclose(f);
}

void ManualOps::file_out() {
  mscr_cputs("\n\rВведите имя выходного файла: "_cpv);
  const std::optional<std::string> name = read_line(kMaxName);
  if (!name || name->empty()) return;
  const std::string path = cp866::to_utf8(*name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    mscr_cputs(format("\n\rОшибка открытия файла %s\n\r"_cp, name->c_str()));
    return;
  }
  const bool written = std::fwrite(b(), 1, g_zone_length, f) == g_zone_length;
  // Buffered data may fail to reach the disk until the close, so both results count. fclose stands
  // first in the condition so that the file is closed after a short write too.
  if (std::fclose(f) != 0 || !written) mscr_cputs(format("\n\rОшибка записи файла %s\n\r"_cp, name->c_str()));
}

void ManualOps::help() {
  static constexpr const char* kLines[] = {
      "\n\rКоманды программы:"_cp,
      "\n\r 0 - запись в буфер 0;      1 - запись в буфер -1;"_cp,
      "\n\r 2 - запись в буфер 0-0xFF; 3 - запись в буфер 0, 0xFF;"_cp,
      "\n\r 4 - запись в буфер 0, 1, 2, 4 ..  0x80;"_cp,
      "\n\r 5 - запись в буфер 1, 2, 4, 8 ..  0x80;"_cp,
      "\n\r D - запись в буфер числа 0x40;"_cp,
      "\n\r L - вывод буфера на экран;"_cp,
      "\n\r A - вывод буфера на экран в текстовом виде;"_cp,
      "\n\r R - чтение буфера с МЛ;    W - запись буфера на МЛ;"_cp,
      "\n\r I - чтение буфера с диска; M - запись буфера на диск;"_cp,
      "\n\r X - запись буфера на МЛ с расширенным МП;"_cp,
      "\n\r O - запись на МЛ метки конца файла;"_cp,
      "\n\r Z - установка длины зоны;"_cp,
      "\n\r F - вперед;     B - назад;"_cp,
      "\n\r P - перемотка;  C - сброс;"_cp,
      "\n\r S - вывод содержимого регистров УУНМЛ;"_cp,
      "\n\r K - подсчет кода циклического контроля;"_cp,
      "\n\r V - подсчет кода циклического контроля буфера;"_cp,
      "\n\r H - вывод справочной информации;"_cp,
      "\n\r E - выход из программы.\n"_cp,
  };
  for (const char* line : kLines) mscr_cputs(line);
}

void ManualOps::run() {
  show_test_title("Ручные операции с магнитной лентой"_cpv);
  // Without a buffer the driver has not been opened yet, so there is nothing for end to undo.
  if (!buffer_) return;
  // Clears the whole buffer, not just the current zone length, because Z can lengthen the zone
  // later and bring further bytes into use.
  std::fill(b(), b() + kManualBufferSize, 0);
  draw_key_column();
  tape_drv_op(64, 0, {});
  TapeDrvSettings& drv = tape_drv_settings();
  // With no retries in the driver, a command is tried once and its first error reaches the
  // operator instead of being repeated away.
  drv.write_retries = drv.read_retries = drv.op_retries = drv.rewrite_with_gap = 0;
  mscr_cputs("\n\r");

  for (;;) {
    mscr_cputs("\n\rВведите команду:"_cpv);
    int key = 0;
    for (;;) {
      if (abort_requested()) {
        // Cleared so that the stop ends this screen and is not taken for a new one by whatever
        // polls next.
        abort_flag = 0;
        end();
        return;
      }
      if ((key = mouse_key()) != 0) break;
      if (bios::key_peek() != 0) {
        key = bios::key_read() & 0xFF;  // an extended key gives 0
        break;
      }
      input::wait();
    }
    // Clearing bit 5 turns small Latin letters into capitals: d, 64, becomes 44. Digits lie below
    // 65 and must be kept out of it, or 30 would become 10.
    if (key >= 65) key &= 0xDF;
    // Taken anew for each command, so a length set with Z applies from the next one on.
    const unsigned n = g_zone_length;
    switch (key) {
      case '0':
        mscr_cputs(" Очистка буфера\r"_cpv);
        std::fill(b(), b() + n, 0);
        break;
      case '1':
        mscr_cputs(" 0xFF -> буфер \r"_cpv);
        std::fill(b(), b() + n, 0xFF);
        break;
      case '2':
        mscr_cputs(" 0-0xFF -> буфер \r"_cpv);
        // The cast wraps the count: byte 255 is FF and byte 256 is 00 again.
        for (unsigned i = 0; i < n; ++i) b()[i] = std::uint8_t(i);
        break;
      case '3':
        mscr_cputs(" 0, 0xFF -> буфер \r"_cpv);
        for (unsigned i = 0; i < n; ++i) b()[i] = i % 2 ? 0xFF : 0x00;
        break;
      case '4':
        mscr_cputs(" 0,1, ... 0x80 -> буфер \r"_cpv);
        // A cycle of nine bytes: i = 0 gives 0, i = 1 gives 1, i = 8 gives 80, i = 9 gives 0
        // again. The zero case also keeps the shift count from becoming -1.
        for (unsigned i = 0; i < n; ++i) b()[i] = i % 9 == 0 ? 0 : std::uint8_t(1u << (i % 9 - 1));
        break;
      case '5':
        mscr_cputs(" 1,2, ... 0x80 -> буфер \r"_cpv);
        for (unsigned i = 0; i < n; ++i) b()[i] = std::uint8_t(1u << (i & 7));
        break;
      case 'D':
        mscr_cputs(" 0x40 -> буфер \r"_cpv);
        std::fill(b(), b() + n, 0x40);
        break;
      case 'L':
        mscr_cputs(" Буфер         \n\r"_cpv);
        // Five columns a byte, so 14 bytes fill a 70-column line exactly and no byte is split
        // between lines.
        for (unsigned i = 0; i < n; ++i) mscr_cputs(format(" %02X  ", unsigned(b()[i])));
        mscr_cputs("\n\r");
        break;
      case 'A':
        mscr_cputs(" Буфер         \n\r"_cpv);
        for (unsigned i = 0; i < n; ++i) put_glyph(b()[i]);
        mscr_cputs("\n\r");
        break;
      case 'R': mscr_cputs(" Чтение        \r"_cpv); tape(1, n); break;
      case 'W': mscr_cputs(" Запись        \r"_cpv); tape(2, n); break;
      case 'X': mscr_cputs(" Запись с РМП  \r"_cpv); tape(6, n); break;
      case 'O': mscr_cputs(" Запись КФ     \r"_cpv); tape(3, n); break;
      // Spacing takes a count of 1 here and for B, where the other tape commands pass the zone
      // length.
      case 'F': mscr_cputs(" Вперед        \r"_cpv); tape(4, 1); break;
      case 'B': mscr_cputs(" Назад         \r"_cpv); tape(13, 1); break;
      case 'P': mscr_cputs(" Перемотка     \r"_cpv); tape(15, n); break;
      case 'C': mscr_cputs(" Сброс         \r"_cpv); tape(16, n); break;
      case 'I': file_in(); break;
      case 'M': file_out(); break;
      case 'S': mscr_cputs(" Регистры      \r"_cpv); register_dump(); break;
      case 'Z': set_zone_length(); break;
      case 'K': mscr_cputs(" Подсчет КЦК   \r"_cpv); crc_of_value(); break;
      case 'V':
        mscr_cputs(" Подсчет КЦК буфера\r"_cpv);
        mscr_cputs(format("\n\rКЦК = %X"_cp, unsigned(check_character_of(b(), n))));
        break;
      case 'E':
        mscr_cputs(" Выход"_cpv);
        end();
        return;
      // Enter has its own case so that it just brings back the prompt instead of the help.
      case '\r': break;
      // H has no case of its own and lands here with the unknown keys and the extended keys, which
      // arrive as 0.
      default:
        mscr_cputs(" Подсказка     \r"_cpv);
        help();
        break;
    }
  }
}

}  // namespace

unsigned manual_zone_length() { return g_zone_length; }

std::optional<std::uint32_t> parse_typed_number(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  // Wider than the result: before each step the value fits in 32 bits, so one more digit cannot
  // overflow 64.
  std::uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    if (digit >= base) return std::nullopt;
    value = value * std::uint64_t(base) + std::uint64_t(digit);
    // Tested at each digit, so a long string stops early instead of wrapping: 4294967295 passes
    // and 4294967296 is refused at its last digit.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return std::uint32_t(value);
}

void manual_ops_run() {
  ManualOps ops;
  ops.run();
}
