/*
 * Tests the tape controller through its ports: twenty automatic subtests, then three that need the
 * operator. run() takes them in table order, and the order matters, since several read or space
 * over zones and marks that earlier ones left on the tape. A typical subtest starts the DMA,
 * writes a command code, waits for status bits, then checks registers and data; findings go
 * through report(), which adds a register dump. A time-out or a stop leaves the subtest by a false
 * return, while aborted_ ends the whole test. What was on the tape is overwritten from its start.
 */
#include "ganvik/command_test.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>

#include "ganvik/check_character.h"
#include "ganvik/text_format.h"
#include "platform/console/cp866.h"
#include "platform/machine/machine.h"
#include "tape/test_driver.h"


namespace {

// Controller registers.
constexpr std::uint16_t kRk = 0x3E0;   // command, read back
constexpr std::uint16_t kRvv = 0x3E1;  // input/output (the check character after a read)
// Counts up, and a space ends when it reaches 0 again: 0xFF passes one zone, 0xFE two. A mark ends
// the space early and leaves the counter where it was, counting the mark.
constexpr std::uint16_t kRsz = 0x3E2;  // zone counter: a space passes 256 - n zones
constexpr std::uint16_t kRs = 0x3E4;   // status
constexpr std::uint16_t kRosh = 0x3E5; // errors
constexpr std::uint16_t kRpk = 0x3E6;
constexpr std::uint16_t kRnd = 0x3E7;

// РС bits.
constexpr std::uint8_t kDriveReady = 0x01, kRewinding = 0x02, kProtected = 0x04,
                       kStopping = 0x08, kReady = 0x10, kLoadPoint = 0x20, kSelected = 0x40,
                       kError = 0x80;
// РОШ bits.
constexpr std::uint8_t kLong = 0x02, kMark = 0x04, kLost = 0x08, kProgramming = 0x80;

// Commands written directly (with the type bits); the reset goes alone.
constexpr std::uint8_t kRead = 1, kWrite = 2, kWriteMark = 3, kSpace = 4, kSpaceBack = 13,
                       kRewind = 15;
// The command codes above fit in the low four bits; this is bit 4, and it is sent without the type
// bits.
constexpr std::uint8_t kResetByte = 0x10;

constexpr std::uint16_t kPicMask = 0x21, kPicCommand = 0x20;
constexpr std::uint8_t kEoi = 0x20, kIrq5 = 0x20;
constexpr int kTapeVector = 0x0D;

constexpr std::size_t kBufferSize = 400;

// Subtest 20's handler and its mask helpers: the handler runs at interrupt time and only
// clears the flag the subtest polls after its sleep.
std::atomic<std::uint16_t> g_irq_seen{0};
// The interrupt mask as subtest 20 found it. Both helpers start from it, so the other lines keep
// their state: with 0xB8 saved, unmasking writes 0x98 and masking 0xB8.
std::uint8_t g_saved_mask = 0;

void pic_mask_irq5() {
  pc::cli();
  pc::outb(kPicMask, g_saved_mask | kIrq5);
  pc::sti();
}

void pic_unmask_irq5() {
  pc::cli();
  pc::outb(kPicMask, g_saved_mask & std::uint8_t(~kIrq5));
  pc::sti();
}

// Clears the flag, so 1 means still waiting and 0 means that the interrupt came. Without the
// end-of-interrupt byte the interrupt controller would hold back further requests of this and
// lower priority.
void cmd_irq_handler() {
  g_irq_seen = 0;
  pic_mask_irq5();
  pc::outb(kPicCommand, kEoi);
  pic_unmask_irq5();
}

using ganvik::format;

class CommandTest {
 public:
  CommandTest(const CommandTestArgs& args, CommandTestScreen& screen)
      : args_(args), screen_(screen), wbuf_(kBufferSize), rbuf_(kBufferSize) {}

  void run();

 private:
  // Registers.
  std::uint8_t rs() { return pc::inb(kRs); }
  std::uint8_t rosh() { return pc::inb(kRosh); }
  std::uint8_t rsz() { return pc::inb(kRsz); }
  // Returns while the command may still be running. A command that moves data needs its DMA
  // started before this call.
  void cmd(std::uint8_t code) { pc::outb(kRk, std::uint8_t(code | type_)); }
  void reset() {
    pc::outb(kRk, kResetByte);
    pc::delay(10);
  }
  void dma_write(unsigned n) { tape_dma_start(2, n, wbuf_.far()); }
  void dma_read(unsigned n) { tape_dma_start(1, n, rbuf_.far()); }
  unsigned residue() { return unsigned(tape_drv_op(192, 0, {})); }
  std::uint8_t* w() { return wbuf_.data(); }
  std::uint8_t* r() { return rbuf_.data(); }

  // Waits until the bits of `mask` in РС read `want`. The wait is bounded and a stop request
  // opens the pop-up; false ends the subtest (time-out reported, or stopped).
  bool wait_status(std::uint8_t mask, std::uint8_t want);
  bool wait_ready() { return wait_status(kReady, kReady); }
  // Controller and drive ready in the same reading. After a rewind wait_ready() is not enough: the
  // controller is free again while the tape still runs, as subtest 4 checks.
  bool wait_drive() { return wait_status(kReady | kDriveReady, kReady | kDriveReady); }
  // True says that the controller is ready again, not that the command succeeded; callers look at
  // РС and РОШ for that.
  bool cmd_wait(std::uint8_t code) {
    cmd(code);
    return wait_ready();
  }

  void report(std::string_view text);
  // Two texts, because the screen is sent a carriage return with each line feed and the log is
  // not.
  void print_and_log(std::string_view screen_text, std::string_view log_text) {
    screen_.print(screen_text);
    if (args_.log_messages) screen_.log(log_text);
  }
  void fail_if(bool failed, std::string_view text) {
    if (failed) report(text);
  }
  // The stop question: 0 go on, 1 stop the subtest, 2 the whole test was stopped.
  int ask_stop();
  // True: skip the subtest.
  bool subtest_begin(int number, const char* title);

  void subtest_1();
  void subtest_2();
  void subtest_3();
  void subtest_4();
  void subtest_5();
  void subtest_6();
  void subtest_7();
  void subtest_8();
  void subtest_9();
  void subtest_10();
  void subtest_11();
  void subtest_12();
  void subtest_13();
  void subtest_14();
  void subtest_15();
  void subtest_16();
  void subtest_17();
  void subtest_18();
  void subtest_19();
  void subtest_20();
  void operator_subtests();

  CommandTestArgs args_;
  CommandTestScreen& screen_;
  pc::DmaBuffer wbuf_, rbuf_;
  std::uint8_t type_ = 0;
  // Ends the whole test: set by the full stop in ask_stop() and by the fatal findings of subtest
  // 1.
  bool aborted_ = false;
  int current_ = 0;          // the subtest that reports
  // Keeps its value until a subtest sets another: once subtest 1 has run, the dumps show FF here
  // until subtest 16.
  std::uint16_t sample_ = 0;  // ОБР in the dump
  std::uint8_t expected_crc_ = 0;  // КЦК in the dump
};

bool CommandTest::wait_status(std::uint8_t mask, std::uint8_t want) {
  const std::uint64_t start = pc::now_us();
  std::uint64_t limit = std::uint64_t(kReadyWaitMs) * 1000;
  for (;;) {
    const std::uint8_t s = rs();
    if ((s & mask) == want) return true;
    // Once a rewind is seen, the longer limit holds for the rest of this wait, still measured from
    // its start.
    if (s & kRewinding) limit = std::uint64_t(kReadyWaitMs + kRewindWaitMs) * 1000;
    if (pc::now_us() - start > limit) {
      report("Таймаут устройства"_cpv);
      return false;
    }
    if (screen_.abort_requested() && ask_stop() != 0) {
      // Stopped: let a command still running end first, so that what follows does not find
      // the controller busy.
      while (!(rs() & kReady) && pc::now_us() - start <= limit) pc::idle();
      return false;
    }
    pc::idle();
  }
}

void CommandTest::report(std::string_view text) {
  const std::string t(text);
  print_and_log(format("\n\rТест %d. %s"_cp, current_, t.c_str()),
                format("\n\nТест %d. %s"_cp, current_, t.c_str()));
  // Read once into locals, so that the screen and the log show the same values. РСБ is the DMA
  // residue and is printed in decimal, the other columns in hexadecimal.
  const unsigned s = rs(), k = pc::inb(kRk), e = rosh(), dma = residue(), z = rsz(),
                 v = pc::inb(kRvv), p = pc::inb(kRpk), d = pc::inb(kRnd);
  const unsigned sample = sample_, crc = expected_crc_;
  print_and_log("\n\rРС    РК    РОШ   РСБ   РСЗ   РВВ   РПК   РНД   ОБР   КЦК"_cpv,
                "\nРС    РК    РОШ   РСБ   РСЗ   РВВ   РПК   РНД   ОБР   КЦК"_cpv);
  print_and_log(format("\n\r%02X    %02X    %02X  %5u   %02X    %02X    %02X    %02X    %02X    %02X\n\r",
                       s, k, e, dma, z, v, p, d, sample, crc),
                format("\n%02X    %02X    %02X  %5u   %02X    %02X    %02X    %02X    %02X    %02X\n",
                       s, k, e, dma, z, v, p, d, sample, crc));
  if (args_.stop_on_error) screen_.wait_any_key();
}

// Answer 1 ends the current subtest alone, and run() goes on with the next. The last case writes
// the closing lines here, so run() returns without writing them again.
int CommandTest::ask_stop() {
  switch (screen_.abort_popup()) {
    case 0: return 0;
    case 1: return 1;
    default:
      print_and_log("\n\n\rАварийное завершение\n\r"_cpv, "\n\nАварийное завершение\n"_cpv);
      print_and_log("\n\n\rКонец теста команд\n\r"_cpv, "\n\nКонец теста команд\n"_cpv);
      aborted_ = true;
      return 2;
  }
}

// Sets current_ before anything can report. True also covers a full stop, so the caller looks at
// aborted_ to tell a skipped subtest from the end of the test.
bool CommandTest::subtest_begin(int number, const char* title) {
  current_ = number;
  screen_.print("\r");
  screen_.clear_to_eol();
  screen_.print(title);
  return screen_.abort_requested() && ask_stop() != 0;
}

// A fatal finding sets aborted_ but does not leave the subtest: the remaining checks still run and
// report, and run() ends the test afterwards.
void CommandTest::subtest_1() {
  reset();
  fail_if(pc::inb(kRk) != 0, "Не очистился регистр команд по команде RESET"_cpv);
  fail_if(rosh() != 0 || (rs() & kError), "Не очистился регистр ошибок по команде RESET"_cpv);
  fail_if(rsz() != 0, "Не очистился регистр счетчик зон по команде RESET"_cpv);
  fail_if(pc::inb(kRvv) != 0, "Не очистился регистр ввода/вывода зон по команде RESET"_cpv);
  if (!(rs() & kReady)) {
    report("Не установилась готовность по команде RESET"_cpv);
    aborted_ = true;
  }
  for (unsigned v = 0; v < 256; ++v) {
    sample_ = std::uint16_t(v);
    pc::outb(kRsz, std::uint8_t(v));
    fail_if(rsz() != v, "Прочитан неверный код в регистре счетчика зон"_cpv);
  }
  for (unsigned v = 0; v < 256; ++v) {
    sample_ = std::uint16_t(v);
    pc::outb(kRvv, std::uint8_t(v));
    fail_if(pc::inb(kRvv) != v, "Прочитан неверный код в регистре ввода/вывода"_cpv);
  }
  const auto fatal = [this](bool failed, std::string_view text) {
    if (!failed) return;
    report(text);
    aborted_ = true;
  };
  fatal(!(rs() & kDriveReady), "Нет состояния готовности  НМЛ"_cpv);
  fail_if(rs() & kRewinding, "Установлено состояние перемотки НМЛ"_cpv);
  fatal(rs() & kProtected, "Установлено состояние защиты записи НМЛ"_cpv);
  fail_if(rs() & kStopping, "Установлено состояние ВС НМЛ"_cpv);
  fail_if(!(rs() & kLoadPoint), "Не установлено состояние НМЛ на маркере"_cpv);
  fatal(!(rs() & kSelected), "НМЛ не выбран"_cpv);
}

// Leaves a two-byte zone at the start of the tape, which subtest 5 reads back.
void CommandTest::subtest_2() {
  if (!wait_drive()) return;
  if (!(rs() & kLoadPoint)) {
    cmd(kRewind);
    if (!wait_drive()) return;
  }
  dma_write(2);
  cmd(kWrite);
  // A fixed delay and not wait_ready(), because readiness is itself under test here and its
  // absence has a message of its own.
  pc::delay(1000);
  fail_if(rs() & kLoadPoint, "После записи зоны установлено состояние начало ленты"_cpv);
  fail_if(!(rs() & kReady), "После записи зоны нет готовности УУНМЛ"_cpv);
  fail_if(residue() != 0, "Не произошел обмен с ОЗУ"_cpv);
}

void CommandTest::subtest_3() {
  if (!wait_drive()) return;
  dma_write(4);
  cmd(kWrite);
  pc::delay(1000);
  fail_if(!(rs() & kReady), "После записи зоны нет готовности УУНМЛ"_cpv);
  fail_if(residue() != 0, "Не произошел обмен с ОЗУ"_cpv);
  fail_if(rs() & kError, "Ошибка записи зоны"_cpv);
}

// The zone written first takes the tape off the load point, so that the rewind has some way to go.
void CommandTest::subtest_4() {
  if (!wait_status(kStopping, 0) || !wait_status(kDriveReady, kDriveReady)) return;
  dma_write(4);
  cmd(kWrite);
  if (!wait_drive() || !cmd_wait(kRewind)) return;
  // One reading serves both bits, taken while the tape should still be running back: the
  // controller is ready before the drive has finished.
  const std::uint8_t s = rs();
  fail_if(!(s & kRewinding), "Не установился 1-ый разряд регистра состояния во время перемотки"_cpv);
  fail_if(s & kDriveReady, "Установился 0-ый разряд регистра состояния во время перемотки"_cpv);
  if (!wait_status(kRewinding, 0) || !wait_status(kStopping, 0) ||
      !wait_status(kDriveReady, kDriveReady))
    return;
  fail_if(!(rs() & kLoadPoint), "После перемотки нет начала ленты"_cpv);
}

void CommandTest::subtest_5() {
  if (!wait_drive()) return;
  if (!(rs() & kLoadPoint)) {
    report("Нет начала ленты после предыдущего теста"_cpv);
    cmd(kRewind);
    if (!wait_drive()) return;
  }
  // The length equals the zone subtest 2 wrote; a zone longer than the DMA count raises the error
  // that subtest 13 provokes.
  dma_read(2);
  cmd(kRead);
  pc::delay(1000);
  fail_if(rs() & kLoadPoint, "После чтения зоны установлено состояние начало ленты"_cpv);
  fail_if(!(rs() & kReady), "После чтения зоны нет готовности УУНМЛ"_cpv);
  fail_if(residue() != 0, "Не произошел обмен с ОЗУ"_cpv);
}

void CommandTest::subtest_6() {
  if (!wait_drive()) return;
  dma_read(4);
  cmd(kRead);
  pc::delay(1000);
  fail_if(!(rs() & kReady), "После чтения зоны нет готовности УУНМЛ"_cpv);
  fail_if(residue() != 0, "Не произошел обмен с ОЗУ"_cpv);
  fail_if(rs() & kError, "Ошибка чтения зоны"_cpv);
}

// Writing a mark is expected to raise the error bit together with the mark bit, so an error in РС
// is the good result here. The mark lands at the start of the tape, where subtests 8 and 9 use it.
void CommandTest::subtest_7() {
  if (!wait_ready() || !cmd_wait(kRewind) || !cmd_wait(kWriteMark)) return;
  fail_if(!(rs() & kError), "Не установился признак ошибки при записи КФ"_cpv);
  fail_if(!(rosh() & kMark), "Не установился признак КФ в регистре ошибок"_cpv);
}

void CommandTest::subtest_8() {
  if (!cmd_wait(kRewind)) return;
  // 0xFE asks for two zones; the mark stops the tape after one step, so the counter must read
  // 0xFF.
  pc::outb(kRsz, 0xFE);
  if (!cmd_wait(kSpace)) return;
  fail_if(!(rosh() & kMark), "Нет признака КФ при чтении КФ (вперед)"_cpv);
  fail_if(rsz() != 0xFF, "Неправильный счетчик зон при движении вперед"_cpv);
  fail_if(!(rs() & kError), "Не установился признак ошибки при чтении КФ (вперед)"_cpv);
  reset();
  fail_if(rosh() & kMark, "Не очистился признак КФ после команды 'Сброс'"_cpv);
}

// Starts behind the mark, where subtest 8 stopped, and spaces back over it. The mark is the first
// thing on the tape, yet passing it must not show the load point.
void CommandTest::subtest_9() {
  if (!wait_ready()) return;
  pc::outb(kRsz, 0xFE);
  if (!cmd_wait(kSpaceBack)) return;
  fail_if(!(rosh() & kMark), "Нет признака КФ при чтении КФ (назад)"_cpv);
  fail_if(rsz() != 0xFF, "Неправильный счетчик зон при движении назад"_cpv);
  fail_if(!(rs() & kError), "Не установился признак ошибки при чтении КФ (назад)"_cpv);
  fail_if(rs() & kLoadPoint, "После чтения КФ установилось состояние начала ленты"_cpv);
}

void CommandTest::subtest_10() {
  // A write with the DMA channel not started: the controller must see its data lost.
  if (!cmd_wait(kWrite)) return;
  fail_if(!(rosh() & kLost), "Не установился разряд 'Потеря данных' при незапущенном DMA"_cpv);
  pc::outb(kRk, kResetByte);
}

void CommandTest::subtest_11() {
  if (!wait_ready()) return;
  cmd(kRewind);
  for (int i = 0; i < 2; ++i) {
    if (!wait_ready()) return;
    dma_write(2);
    if (!cmd_wait(kWrite)) return;
  }
  if (!cmd_wait(kWriteMark) || !cmd_wait(kRewind)) return;
  // Two zones take the counter from 0xFE through 0xFF to 0 with no mark met. The next space goes
  // on without loading the counter and stops on the mark with 1 in it.
  pc::outb(kRsz, 0xFE);
  if (!cmd_wait(kSpace)) return;
  fail_if(rosh() & kMark, "Обнаружен неожиданный КФ"_cpv);
  if (!cmd_wait(kSpace)) return;
  fail_if(!(rosh() & kMark), "Не обнаружен КФ (вперед)"_cpv);
  fail_if(rsz() != 1, "Неправильный счетчик зон при чтении КФ (вперед)"_cpv);
  // 0xFD asks for three: the mark stops the first space at 0xFE, and the second passes the two
  // zones to reach 0.
  pc::outb(kRsz, 0xFD);
  if (!cmd_wait(kSpaceBack)) return;
  fail_if(!(rosh() & kMark), "Не обнаружен КФ (назад)"_cpv);
  if (!cmd_wait(kSpaceBack)) return;
  fail_if(rsz() != 0, "Неправильный счетчик зон при чтении КФ (назад)"_cpv);
  fail_if(rs() & kLoadPoint, "После команды 'Назад' установилось состояние начала ленты"_cpv);
}

void CommandTest::subtest_12() {
  if (!wait_ready() || !cmd_wait(kWriteMark) || !cmd_wait(kSpaceBack)) return;
  std::fill(r(), r() + 8, 0);
  dma_read(8);
  if (!cmd_wait(kRead)) return;
  fail_if(!(rosh() & kMark), "Не обнаружен КФ при чтении"_cpv);
  // The code 0x13 must arrive both in memory and in РВВ; the buffer was cleared so that old data
  // cannot pass for it.
  fail_if(!(r()[0] == 0x13 && pc::inb(kRvv) == 0x13), "Неверно считан код КФ"_cpv);
}

void CommandTest::subtest_13() {
  std::fill(w(), w() + 8, 0xFF);
  std::fill(r(), r() + 8, 0);
  if (!cmd_wait(kRewind)) return;
  dma_write(8);
  if (!cmd_wait(kWrite) || !cmd_wait(kRewind)) return;
  // Two bytes fewer than the zone holds, so the controller must report a long zone, while the six
  // bytes that fit must still arrive as 0xFF.
  dma_read(6);
  if (!cmd_wait(kRead)) return;
  fail_if(!(rs() & kError), "Не установился признак ошибки при чтении длинной зоны"_cpv);
  fail_if(!(rosh() & kLong), "Не установился признак длинной зоны"_cpv);
  const auto* bad = std::find_if(r(), r() + 6, [](std::uint8_t b) { return b != 0xFF; });
  if (bad != r() + 6) {
    // The empty text gives the heading and the dump alone; the line with the byte's number
    // follows, counted from 1, so offset 0 is byte 1.
    report("");
    const int number = int(bad - r()) + 1;
    print_and_log(format("\n\rБайт %d считан неверно"_cp, number),
                  format("\nБайт %d считан неверно"_cp, number));
  }
  reset();
  fail_if(rosh() & kLong, "Не очистился признак длинной зоны по команде 'Сброс'"_cpv);
}

void CommandTest::subtest_14() {
  if (!(rs() & kLoadPoint)) {
    cmd(kRewind);
    if (!wait_drive()) return;
  }
  // One zone back from the load point: there is nothing to pass, and the tape must stay where it
  // is.
  pc::outb(kRsz, 0xFF);
  if (!cmd_wait(kSpaceBack)) return;
  fail_if(!(rs() & kLoadPoint), "Нет начала ленты после команды 'Назад' от НЛ"_cpv);
}

void CommandTest::subtest_15() {
  if (!(rs() & kLoadPoint)) {
    cmd(kRewind);
    if (!wait_drive()) return;
  }
  if (!cmd_wait(kRewind)) return;
  fail_if(!(rs() & kLoadPoint), "Нет начала ленты после команды 'Перемотка' от НЛ"_cpv);
}

// Each round writes a zone, steps back over it and reads it again, so the tape moves on by one
// zone for each sample.
void CommandTest::subtest_16() {
  for (unsigned sample = 0; sample < 256; ++sample) {
    if (screen_.abort_requested() && ask_stop() != 0) return;
    sample_ = std::uint16_t(sample);
    std::fill(w(), w() + 20, std::uint8_t(sample));
    dma_write(20);
    if (!cmd_wait(kWrite)) return;
    pc::outb(kRsz, 0xFF);
    if (!cmd_wait(kSpaceBack)) return;
    // Cleared so that the bytes of the previous round cannot be taken for this read.
    std::fill(r(), r() + 20, 0);
    dma_read(20);
    if (!cmd_wait(kRead)) return;
    fail_if(std::any_of(w(), w() + 20, [sample](std::uint8_t b) { return b != sample; }),
            "После записи данные в памяти изменились"_cpv);
    fail_if(rs() & kError, "Ошибка чтения зоны"_cpv);
    fail_if(!std::equal(w(), w() + 20, r()), "Прочитанные данные не совпадают с записанными"_cpv);
  }
}

void CommandTest::subtest_17() {
  fill_random({w(), kBufferSize});
  dma_write(kBufferSize);
  if (!cmd_wait(kWrite)) return;
  pc::outb(kRsz, 0xFF);
  if (!cmd_wait(kSpaceBack)) return;
  std::fill(r(), r() + kBufferSize, 0);
  dma_read(kBufferSize);
  if (!cmd_wait(kRead)) return;
  fail_if(rs() & kError, "Ошибка чтения зоны"_cpv);
  fail_if(!std::equal(w(), w() + kBufferSize, r()), "Прочитанные данные не совпадают с записанными"_cpv);
}

void CommandTest::subtest_18() {
  if (!wait_ready() || !cmd_wait(kRewind)) return;
  // The second write comes while the first is still running.
  dma_write(kBufferSize);
  cmd(kWrite);
  dma_write(kBufferSize);
  cmd(kWrite);
  pc::delay(10);
  if (!wait_ready()) return;
  pc::delay(10);
  fail_if(!(rs() & kError), "Не установился признак ошибки"_cpv);
  fail_if(!(rosh() & kProgramming),
          "Не установился разряд 'Ошибка программирования'\n\r при загрузке операции на неготовом УУНМЛ"_cpv);
  cmd(kRewind);
  if (!wait_drive()) return;
  fail_if(rosh() & kProgramming,
          "Не очистился разряд 'Ошибка программирования'\n\r при загрузке следующей операции"_cpv);
}

void CommandTest::subtest_19() {
  for (unsigned sample = 0; sample < 256; ++sample) {
    if (screen_.abort_requested() && ask_stop() != 0) return;
    sample_ = std::uint16_t(sample);
    // Worked out before the write, so that a report in this round carries it in the dump. For
    // sample 0 the register goes 0x80, 0xC0, 0xE0, 0xF0 over the four bytes, and 0xF0 ^ 0xD7 gives
    // 0x27.
    expected_crc_ = tape_crc9(sample_);
    std::fill(w(), w() + 4, std::uint8_t(sample));
    dma_write(4);
    if (!cmd_wait(kWrite)) return;
    pc::outb(kRsz, 0xFF);
    if (!cmd_wait(kSpaceBack)) return;
    std::fill(r(), r() + 4, 0);
    dma_read(4);
    if (!cmd_wait(kRead)) return;
    fail_if(!std::equal(w(), w() + 4, r()), "Прочитанные данные не совпадают с записанными"_cpv);
    fail_if(pc::inb(kRvv) != expected_crc_, "Прочитанные данные имеют неправильный КЦК"_cpv);
  }
}

// Interrupts are off while the vector is exchanged and the mask saved; pic_unmask_irq5() turns
// them on again.
void CommandTest::subtest_20() {
  pc::cli();
  const pc::Handler saved = pc::getvect(kTapeVector);
  pc::setvect(kTapeVector, cmd_irq_handler);
  g_saved_mask = pc::inb(kPicMask);
  pic_unmask_irq5();
  // Kept in a variable instead of returning, so that the mask and the vector are put back when the
  // wait fails too.
  const bool ready = wait_ready();
  if (ready) {
    // Set after the wait, so that an interrupt from before the rewind does not count.
    g_irq_seen = 1;
    cmd(kRewind);
    pc::delay(1000);
  }
  // Masked before the old vector returns, so that no tape interrupt reaches the old handler.
  pic_mask_irq5();
  pc::setvect(kTapeVector, saved);
  pc::sti();
  if (ready) fail_if(g_irq_seen == 1, "Не произошло прерывание от УУНМЛ"_cpv);
}

// The steps build on each other: 21 has the drive taken offline, 22 has it brought back, and 23
// needs it online without the write ring. A time-out in 21 still leads on to 22; a full stop does
// not.
void CommandTest::operator_subtests() {
  current_ = 21;
  screen_.print("\n\rНажмите клавишу 'Сброс' на НМЛ."_cpv);
  screen_.wait_any_key();
  fail_if(rs() & kSelected, "\n\rНе очистился разряд 'НМЛ выбран'"_cpv);
  if (cmd_wait(kRewind)) {
    fail_if(!(rosh() & kProgramming),
            "\r\nНе установился разряд 'Ошибка программирования'\r\n при загрузке операции на отключенном НМЛ"_cpv);
    reset();
    fail_if(rosh() & kProgramming,
            "\nНе очистился разряд 'Ошибка программирования'\r\n при загрузке операции 'Сброс'"_cpv);
  }
  if (aborted_) return;

  current_ = 22;
  screen_.print("\n\rНажмите клавишу 'Дистанц' на НМЛ."_cpv);
  screen_.wait_any_key();
  fail_if(!(rs() & kReady), "\r\nНет готовности УУНМЛ"_cpv);
  fail_if(!(rs() & kLoadPoint), "\r\nНет начала ленты"_cpv);

  current_ = 23;
  screen_.print("\n\rРазгрузите НМЛ, снимите кольцо защиты записи и загрузите НМЛ"_cpv);
  screen_.wait_any_key();
  fail_if(!(rs() & kProtected), "\r\nНе установился разряд 'Состояние защиты записи'"_cpv);
  dma_write(8);
  if (!cmd_wait(kWrite)) return;
  fail_if(!(rs() & kError),
          "\r\nНе установился признак ошибки при записи на МЛ без кольца защиты записи"_cpv);
  fail_if(!(rosh() & kProgramming),
          "\r\nНе установился разряд 'Ошибка программирования'\r\n при записи на МЛ без кольца защиты записи"_cpv);
  reset();
  fail_if(rosh() & kProgramming,
          "\r\nНе очистился разряд 'Ошибка программирования'\r\n при загрузке операции 'Сброс'"_cpv);
}

void CommandTest::run() {
  screen_.show_title("Тест команд УУНМЛ"_cp);
  if (args_.log_messages) screen_.log("\n\n\nТест команд.\n"_cpv);
  // Opening loads the drive settings; the subtests drive the ports themselves.
  tape_drv_op(64, 0, {});
  tape_drv_op(128, 0, {});
  // Must be set before the first cmd(), which adds it to each code.
  type_ = tape_drv_settings().type_code;
  if (!wbuf_ || !rbuf_) return;

  struct Subtest {
    const char* title;
    void (CommandTest::*body)();
  };
  // The place in the table gives the subtest its number. The 377 in the title of subtest 16 is
  // octal for 255, its last sample.
  const Subtest subtests[] = {
      {"Проверка сброса-установки разрядов регистров"_cp, &CommandTest::subtest_1},
      {"Проверка записи зоны (2 байта) от НЛ"_cp, &CommandTest::subtest_2},
      {"Проверка записи зоны (4 байта)"_cp, &CommandTest::subtest_3},
      {"Проверка перемотки"_cp, &CommandTest::subtest_4},
      {"Проверка чтения зоны (2 байта) от НЛ"_cp, &CommandTest::subtest_5},
      {"Проверка чтения зоны (4 байта)"_cp, &CommandTest::subtest_6},
      {"Проверка записи КФ"_cp, &CommandTest::subtest_7},
      {"Проверка останова ленты по КФ при движении вперед"_cp, &CommandTest::subtest_8},
      {"Проверка останова ленты по КФ при движении назад"_cp, &CommandTest::subtest_9},
      {"Проверка функционирования разряда 'Потеря данных'"_cp, &CommandTest::subtest_10},
      {"Проверка пропуска зон в прямом и обратном направлениях"_cp, &CommandTest::subtest_11},
      {"Проверка чтения кода КФ"_cp, &CommandTest::subtest_12},
      {"Проверка функционирования разряда 'Зона длиннее'"_cp, &CommandTest::subtest_13},
      {"Проверка пропуска зон в обратном направлении от НЛ"_cp, &CommandTest::subtest_14},
      {"Проверка выполнения перемотки от НЛ"_cp, &CommandTest::subtest_15},
      {"Проверка обмена данными с образцами 0,1,2,...377"_cp, &CommandTest::subtest_16},
      {"Запись зоны из 400 байт"_cp, &CommandTest::subtest_17},
      {"Проверка функционирования разряда 'Ошибка программирования'"_cp, &CommandTest::subtest_18},
      {"Проверка правильности формирования КЦК"_cp, &CommandTest::subtest_19},
      {"Проверка правильности выполнения прерывания УУНМЛ"_cp, &CommandTest::subtest_20},
  };
  int number = 0;
  for (const Subtest& subtest : subtests) {
    ++number;
    if (!subtest_begin(number, subtest.title)) (this->*subtest.body)();
    // A fatal finding of subtest 1 ends the test without the closing line; a stop from the
    // pop-up has written it already.
    if (aborted_) return;
  }

  // A time-out of this closing rewind is reported under number 20 and the test goes on; a full
  // stop ends it.
  current_ = 20;
  cmd(kRewind);
  if (!wait_ready() && aborted_) return;

  if (args_.manual_subtests) {
    // One more chance to stop before the operator is asked for anything: answer 1 leaves out all
    // three subtests and still writes the closing line.
    const bool skip = subtest_begin(21, "");
    if (aborted_) return;
    if (!skip) operator_subtests();
    if (aborted_) return;
  }
  print_and_log("\n\n\rКонец теста команд\n\r"_cpv, "\n\nКонец теста команд\n"_cpv);
}


}  // namespace

void command_test_run(const CommandTestArgs& args, CommandTestScreen& screen) {
  CommandTest test(args, screen);
  test.run();
}

// The same test with its flags as integers, nonzero for yes, on the program's own screen.
void command_test_run(int log_messages, int stop_on_error, int manual_subtests) {
  TestScreen& screen = ganvik::program_test_screen();
  command_test_run({.log_messages = log_messages != 0,
                    .stop_on_error = stop_on_error != 0,
                    .manual_subtests = manual_subtests != 0},
                   screen);
}

// The engine starts from its default seed, so each start of the program draws the same sequence,
// and a later call goes on where the last one stopped.
void fill_random(std::span<std::uint8_t> bytes) {
  // One generator for the program's run, drawn in range: no scaling that can overflow.
  static std::minstd_rand engine;
  // Drawn as int because the standard does not allow this distribution an 8-bit type.
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& b : bytes) b = std::uint8_t(byte(engine));
}
