/*
 * Writes zones of a chosen byte pattern to the tape, reads them back through the tape driver, and
 * counts and reports the errors in up to six subtests. run() fills the write buffer, opens the
 * driver with its retries at 0 and rewinds before each selected subtest. A subtest loop gets the
 * zone number and length from pass_begin, calls op, and lets handle_write or handle_read correct,
 * count or end the loop; subtest 3 sorts its write results itself. Reading relies on length_ going
 * through the same sequence as in writing, so both start from reset_counters. Stopping the whole
 * test closes the driver inside pass_begin, and run() then returns without closing it again.
 */
#include "ganvik/exchange_test.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "ganvik/text_format.h"
#include "platform/console/cp866.h"
#include "platform/machine/machine.h"
#include "tape/test_driver.h"

namespace {

// Driver operations and results.
constexpr int kOpRead = 1, kOpWrite = 2, kOpSpace = 4, kOpWriteGap = 6, kOpSpaceBack = 13,
              kOpRewind = 15, kOpStatus = 32, kOpOpen = 64, kOpClose = 128;
constexpr int kOk = 0, kRetriesUsed = 1, kTapeMark = 2, kEndOfTape = 3, kNotSelected = -2,
              kLoadPointMet = -4, kTimedOut = -10;

// РС bits.
constexpr int kProtected = 0x04, kStopping = 0x08, kSelected = 0x40;

constexpr std::uint16_t kRk = 0x3E0, kRs = 0x3E4, kRosh = 0x3E5;

// Zone lengths are in bytes, while kZoneLimit is a number of zones. kMaxZone is also the size of
// both buffers, so length_ must not go above it.
constexpr unsigned kMinZone = 4, kMaxZone = 2048, kZoneLimit = 256;
// How long the test waits for the tape to stop before it goes on anyway.
constexpr std::uint64_t kStopWaitUs = 7'000'000;

using ganvik::format;

// A line for the screen ("\n\r" or "\r\n" in front) and the same for the log ("\n").
std::string log_form(std::string_view screen_text) {
  std::string s(screen_text);
  // Each replacement shortens the string by one character, so the loop ends. Pairs that overlap
  // still come out right: "\r\n\r\n" becomes "\r\n\n" and then "\n\n", two line ends as before.
  for (std::size_t at; (at = s.find("\n\r")) != std::string::npos || (at = s.find("\r\n")) != std::string::npos;)
    s.replace(at, 2, "\n");
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

// The pattern's bytes for the whole write buffer.
void fill_pattern(int number, std::uint8_t* w, std::mt19937& random) {
  // Both tables have nine entries. Pattern 1 steps through kWalk at each byte and repeats after 9
  // bytes; patterns 3 and 5 hold an entry for three bytes and repeat after 27.
  static constexpr std::uint8_t kWalk[9] = {0x00, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  static constexpr std::uint8_t kShift[9] = {0x1F, 0xC0, 0x3E, 0x81, 0x7C, 0x03, 0xF8, 0x07, 0xF0};
  std::uniform_int_distribution<int> byte(0, 255);
  for (unsigned i = 0; i < kMaxZone; ++i) {
    switch (number) {
      case 0: w[i] = i % 2 ? 0x04 : 0x08; break;
      case 1: w[i] = kWalk[i % 9]; break;
      case 2: w[i] = 0xBC; break;
      case 3: w[i] = kShift[i / 3 % 9]; break;
      // A 16-bit counter, low byte first: bytes 0 and 1 hold 0, bytes 2 and 3 hold 1. At bytes 512
      // and 513 the count is 256, stored as 0x00, 0x01.
      case 4: w[i] = std::uint8_t(i % 2 ? (i / 2) >> 8 : (i / 2) & 0xFF); break;
      case 5: w[i] = kWalk[i / 3 % 9]; break;
      case 6: w[i] = 0xFF; break;
      default: w[i] = std::uint8_t(byte(random)); break;
    }
  }
}

// One object serves one run. It keeps its own copy of the arguments, so the clamping does not
// reach the caller, but only a reference to the screen, which must outlive it.
class ExchangeTest {
 public:
  ExchangeTest(const ExchangeTestArgs& args, TestScreen& screen)
      : args_(args), screen_(screen), wbuf_(kMaxZone), rbuf_(kMaxZone) {
    // Only the modes and patterns that exist.
    args_.write_error_fix = std::clamp(args_.write_error_fix, 1, 3);
    // zone_length_order is not clamped here; step_length treats a value other than 1 or 2 as the
    // fixed length kMaxZone.
    args_.data_pattern = std::clamp(args_.data_pattern, 0, 7);
  }

  int run();

 private:
  // stop_subtest leaves the loop at hand but lets the later subtests run. stop_test ends
  // everything, and by the time it is returned the driver has been closed.
  enum class Pass { go, stop_subtest, stop_test };
  enum class Loop { go, end };

  void say(std::string_view screen_text) {
    screen_.print(screen_text);
    if (args_.log_messages) screen_.log(log_form(screen_text));
  }
  // count is a length in bytes for reads and writes and a number of zones for spacing. Operations
  // other than a read are handed the write buffer, also those that move no data.
  int op(int code, unsigned count) {
    const bool into_read_buffer = code == kOpRead;
    return tape_drv_op(code, count, into_read_buffer ? rbuf_.far() : wbuf_.far());
  }
  int status() { return tape_drv_op(kOpStatus, 0, {}) & 0xFF; }

  // Needed before each write or read phase. Besides the counters it puts length_ back to its
  // starting point, without which a read phase would ask for other lengths than the ones written.
  void reset_counters() {
    zone_ = read_errors_ = read_fixed_ = data_errors_ = write_errors_ = write_fixed_ = 0;
    length_ = kMaxZone;
  }
  void step_length();
  Pass pass_begin();
  void wait_tape_stopped();
  void wait_drive_selected();
  void register_dump();
  void key_if_stopping() {
    if (args_.stop_on_error) screen_.wait_any_key();
  }
  bool compare();
  void reposition();
  void write_fix();
  bool read_fix();
  void unrecoverable_write();
  void unrecoverable_read();
  Loop handle_write(int result);
  Loop handle_read(int result);
  void write_summary();
  void read_summary();
  void end_banner();

  // Each returns false when the whole test was stopped.
  bool write_to_end(bool wait_stop);
  bool read_to_end(bool wait_stop, unsigned limit);
  bool write_and_read_zones();
  bool subtest_2();
  bool write_each_then_read_back();

  ExchangeTestArgs args_;
  TestScreen& screen_;
  pc::DmaBuffer wbuf_, rbuf_;
  bool stop_all_ = false;
  // Set by write_to_end and looked at by subtest_2 alone, which must know whether its write phase
  // ended by the operator's choice or by itself.
  bool subtest_stopped_ = false;  // the operator ended the subtest at hand
  // What run() returns once the driver has been opened: the driver's result for the close, not a
  // count of errors found.
  int close_result_ = 0;
  // Counters of one subtest (of one phase of subtest 2).
  std::uint16_t zone_ = 0, read_errors_ = 0, read_fixed_ = 0, data_errors_ = 0, write_errors_ = 0,
                write_fixed_ = 0;
  unsigned length_ = kMaxZone;
};

// Runs before the zone is moved, so the value left by a reset is a starting point and not the
// first length. Order 1 goes from 2048 to 2, then adds 2, giving 4, 6 and so on up to 2048. Order
// 2 gives 2046 first and goes down to 4; the next step sets 2050 and subtracts 2, giving 2048.
// Lengths stay even and between 4 and 2048.
void ExchangeTest::step_length() {
  switch (args_.zone_length_order) {
    case 1:
      if (length_ == kMaxZone) length_ = 2;
      length_ += 2;
      break;
    case 2:
      if (length_ == kMinZone) length_ = kMaxZone + 2;
      length_ -= 2;
      break;
    default: length_ = kMaxZone; break;
  }
}

// The stop request is looked at before the counters move, so a stopped pass leaves zone_ at the
// last zone tried. Otherwise zone_ already includes the zone about to be handled, even if that
// operation then meets the end of the tape.
ExchangeTest::Pass ExchangeTest::pass_begin() {
  if (screen_.abort_requested()) {
    switch (screen_.abort_popup()) {
      case 0: break;
      case 1: return Pass::stop_subtest;
      default:
        screen_.print("\n\r\n\rАварийное завершение\n\r"_cpv);
        if (args_.log_messages) screen_.log("\n\nАварийное завершение\n"_cpv);
        stop_all_ = true;
        // Closes the driver as well as printing the banner. run() relies on this and returns on a
        // false result without another close or a rewind.
        end_banner();
        return Pass::stop_test;
    }
  }
  ++zone_;
  step_length();
  screen_.show_zone(zone_);
  return Pass::go;
}

void ExchangeTest::wait_tape_stopped() {
  const std::uint64_t start = pc::now_us();
  while ((status() & kStopping) && pc::now_us() - start < kStopWaitUs) pc::idle();
}

// Shows the message and waits for a key at least once, then repeats until the status has the
// kSelected bit or a stop is requested. It does not repeat the operation that found the drive
// unselected and counts no error. A stop request is not acted on here; pass_begin asks about it
// again.
void ExchangeTest::wait_drive_selected() {
  do {
    screen_.print("\r\nНМЛ в автономном режиме."_cpv);
    screen_.wait_any_key();
  } while (!screen_.abort_requested() && !(status() & kSelected));
}

void ExchangeTest::register_dump() {
  // The ports are read straight from the controller before this method prints anything, so call it
  // before starting another tape operation, or the dump will describe that one.
  const unsigned s = pc::inb(kRs), e = pc::inb(kRosh), k = pc::inb(kRk);
  const unsigned zone = zone_, length = length_;
  screen_.print("\n\rРС    РОШ   РК    Зона    Длина"_cpv);
  screen_.print(format("\n\r%2X    %2X    %2X   %5u    %u", s, e, k, zone, length));
  if (args_.log_messages) {
    screen_.log("\nРС    РОШ   РК    Зона    Длина"_cpv);
    screen_.log(format("\n%2X    %2X    %2X    %5u    %u", s, e, k, zone, length));
  }
}

// The zone read against the zone written; the first difference is shown.
bool ExchangeTest::compare() {
  const std::uint8_t* w = wbuf_.data();
  const std::uint8_t* r = rbuf_.data();
  // Compares the first length_ bytes, so length_ must still be the length of the zone just read.
  // The number shown counts from 0: a difference in the third byte is reported as 2. The error
  // counters are left to the callers.
  const auto [wi, ri] = std::mismatch(w, w + length_, r);
  if (wi == w + length_) return true;
  say("\n\rОшибка данных"_cpv);
  register_dump();
  say(format("\n\rОжидаемые  %X"_cp, unsigned(*wi)));
  say(format("\n\rПолученные %X"_cp, unsigned(*ri)));
  say(format("\n\rНомер в буфере %d"_cp, int(wi - w)));
  return false;
}

// Back to the start of the zone at hand: over the zone in front and forward again, or, for the
// first zone on the tape, back over it alone (there is nothing in front to space over).
void ExchangeTest::reposition() {
  // Assumes that the tape stands just behind zone zone_. For zone 5, two zones back puts it before
  // zone 4, and one forward stops it before zone 5, ready to repeat the operation.
  if (zone_ > 1) {
    op(kOpSpaceBack, 2);
    op(kOpSpace, 1);
  } else {
    op(kOpSpaceBack, 1);
  }
}

// Reports and counts, but does not decide whether to go on: handle_write continues with the next
// zone, while subtest 3 leaves its loop.
void ExchangeTest::unrecoverable_write() {
  say("\n\rНеисправимая ошибка записи"_cpv);
  register_dump();
  ++write_errors_;
  key_if_stopping();
}

void ExchangeTest::unrecoverable_read() {
  say("\n\rНеисправимая ошибка чтения"_cpv);
  register_dump();
  ++read_errors_;
  key_if_stopping();
}

// Repeats the failed write with the same length_ and zone_, so the later length sequence is not
// disturbed. Mode 3 returns before the tape or the driver's settings are touched: it reports and
// counts the error and leaves the zone as it is.
void ExchangeTest::write_fix() {
  if (args_.write_error_fix == 3) {
    say("\n\rОшибка записи"_cpv);
    register_dump();
    ++write_errors_;
    return;
  }
  reposition();
  TapeDrvSettings& drv = tape_drv_settings();
  int result;
  if (args_.write_error_fix == 1) {
    drv.write_retries = 7;
    result = op(kOpWrite, length_);
  } else {
    drv.write_retries = 4;
    result = op(kOpWriteGap, length_);
  }
  // Success adds to write_fixed_ and not to write_errors_; the summary adds the two for its total.
  // An end-of-tape result on this repeated write falls to the last branch and is counted as
  // unrecoverable, without ending the loop.
  if (result == kOk) {
    ++write_fixed_;
  } else if (result == kRetriesUsed) {
    say("\n\rОшибка записи"_cpv);
    register_dump();
    ++write_errors_;
  } else if (result == kNotSelected) {
    wait_drive_selected();
  } else {
    unrecoverable_write();
  }
  // The retries are wanted for this one repeated write. Left above 0, they would let the driver
  // retry later zones itself and hide errors the subtests are meant to see.
  drv.write_retries = 0;
}

// True when the zone was read again and its data agree.
bool ExchangeTest::read_fix() {
  // With correction off nothing is read again, so the read buffer still holds what the failed read
  // left there, and handle_read can compare it afterwards.
  if (!args_.fix_read_errors) {
    say("\n\rОшибка чтения"_cpv);
    register_dump();
    ++read_errors_;
    return false;
  }
  reposition();
  TapeDrvSettings& drv = tape_drv_settings();
  drv.read_retries = 3;
  const int result = op(kOpRead, length_);
  // Put back before the result is examined, so that no branch below can leave retries on for the
  // next zone.
  drv.read_retries = 0;
  if (result == kOk) {
    if (compare()) {
      ++read_fixed_;
      return true;
    }
    ++read_errors_;  // read again without an error, but the data still differ
    key_if_stopping();
  } else if (result == kRetriesUsed) {
    say("\n\rОшибка чтения"_cpv);
    register_dump();
    key_if_stopping();
    ++read_errors_;
  } else if (result == kNotSelected) {
    wait_drive_selected();
  } else {
    unrecoverable_read();
  }
  return false;
}

// End of tape, load point and timeout end the loop. Other failures are handled here and the loop
// goes on; a tape mark result counts as a write error to be corrected, like used-up retries.
ExchangeTest::Loop ExchangeTest::handle_write(int result) {
  switch (result) {
    case kOk: return Loop::go;
    case kRetriesUsed:
    case kTapeMark: write_fix(); return Loop::go;
    case kEndOfTape:
    case kLoadPointMet:
    case kTimedOut: return Loop::end;
    case kNotSelected: wait_drive_selected(); return Loop::go;
    default: unrecoverable_write(); return Loop::go;
  }
}

ExchangeTest::Loop ExchangeTest::handle_read(int result) {
  switch (result) {
    case kOk:
      if (!compare()) {
        // Counted before the correction and not taken back if it succeeds. A zone that differs at
        // first and agrees when read again adds 1 to data_errors_ and 1 to read_fixed_; with
        // correction off it adds 1 to data_errors_ and 1 to read_errors_.
        ++data_errors_;
        read_fix();
      }
      return Loop::go;
    case kRetriesUsed:
    case kTapeMark: {
      // Must come before the comparison: it may read the zone again, and compare works on whatever
      // the last read left in the buffer. Its own counting happens whether or not comparing on
      // parity errors is on.
      const bool agreed = read_fix();
      if (args_.compare_on_parity_error) {
        // A zone whose re-read was compared is not compared again.
        if (agreed || compare()) {
          say("\n\rОшибка чтения"_cpv);
          register_dump();
          say("\n\rДанные совпали"_cpv);
        } else {
          ++data_errors_;
        }
      }
      return Loop::go;
    }
    case kEndOfTape:
    case kLoadPointMet:
    case kTimedOut: return Loop::end;
    case kNotSelected: wait_drive_selected(); return Loop::go;
    default: unrecoverable_read(); return Loop::go;
  }
}

void ExchangeTest::write_summary() {
  say("\n\r******** Конец ленты ********"_cpv);
  // Corrected errors are part of the total: 3 uncorrected and 2 corrected are shown as 5 errors, 2
  // of them removed.
  const int errors = write_errors_ + write_fixed_;
  say(format("\n\rОшибок записи: %d"_cp, errors));
  if (errors != 0) say(format("\n\rУстранено    : %d"_cp, int(write_fixed_)));
}

void ExchangeTest::read_summary() {
  say("\n\r******** Конец ленты ********"_cpv);
  const int errors = read_errors_ + read_fixed_;
  say(format("\n\rОшибок чтения: %d"_cp, errors));
  if (errors != 0) say(format("\n\rУстранено    : %d"_cp, int(read_fixed_)));
  // Shown apart from the read total, since one zone can count in both.
  say(format("\n\rОшибок данных: %d"_cp, int(data_errors_)));
}

void ExchangeTest::end_banner() {
  say("\n\n\r*****************************"_cpv);
  say("\n\rКонец выполнения теста обмена"_cpv);
  say("\n\r*****************************\n\r"_cpv);
  // The driver's only close. It is reached once per run, either from pass_begin on a full stop or
  // at the end of run().
  close_result_ = tape_drv_op(kOpClose, 0, {});
}

// Subtests 0 and 1 (and the first phase of 2): zones written one at a time, 256 of them or up
// to the end of the tape.
bool ExchangeTest::write_to_end(bool wait_stop) {
  for (;;) {
    // Tested before pass_begin raises zone_, so the loop tries 256 zones and leaves with zone_ at
    // 256, not 257. The caller must have reset the counters.
    if (args_.test_256_zones && zone_ >= kZoneLimit) break;
    const Pass pass = pass_begin();
    if (pass == Pass::stop_test) return false;
    if (pass == Pass::stop_subtest) {
      subtest_stopped_ = true;
      break;
    }
    if (wait_stop) wait_tape_stopped();
    if (handle_write(op(kOpWrite, length_)) == Loop::end) break;
  }
  write_summary();
  return true;
}

// Subtests 4 and 5 (and the second phase of 2): zones read one at a time, up to `limit` of them
// or to the end of the tape.
bool ExchangeTest::read_to_end(bool wait_stop, unsigned limit) {
  for (;;) {
    // A limit of 0 goes straight to the summary. For a comparison to succeed, the zones must have
    // been written with the same pattern and the same sequence of lengths from the start of the
    // tape.
    if (zone_ >= limit) break;
    const Pass pass = pass_begin();
    if (pass == Pass::stop_test) return false;
    if (pass == Pass::stop_subtest) break;
    if (wait_stop) wait_tape_stopped();
    if (handle_read(op(kOpRead, length_)) == Loop::end) break;
  }
  read_summary();
  return true;
}

// Subtest 2: the zones written, then spaced back over and read. With the end of the tape as the
// limit, the end-of-tape marker ends the subtest after the read phase.
bool ExchangeTest::subtest_2() {
  reset_counters();
  subtest_stopped_ = false;
  if (!write_to_end(false)) return false;
  if (subtest_stopped_) return true;  // the operator ended the subtest in its write phase
  const unsigned written = zone_;
  // Spacing back over the zones tried returns to the first one. If that fails, a rewind gets to
  // the same place, because run() rewound the tape before the subtest.
  if (written > 0 && op(kOpSpaceBack, written) != kOk) op(kOpRewind, 0);
  reset_counters();
  return read_to_end(false, written);
}

// Subtest 3: each zone written, spaced back over and read back at once.
bool ExchangeTest::write_each_then_read_back() {
  reset_counters();
  for (;;) {
    if (args_.test_256_zones && zone_ >= kZoneLimit) break;
    const Pass pass = pass_begin();
    if (pass == Pass::stop_test) return false;
    if (pass == Pass::stop_subtest) break;
    const int written = op(kOpWrite, length_);
    if (written == kRetriesUsed || written == kTapeMark) {
      write_fix();
    } else if (written == kNotSelected) {
      // Unlike handle_write, this chain does not end the loop on end of tape, load point or
      // timeout. Those fall through to the space back and the read, whose results decide.
      wait_drive_selected();
    } else if (written != kOk && written != kEndOfTape && written != kLoadPointMet && written != kTimedOut) {
      unrecoverable_write();
      break;
    }
    // Puts the tape in front of the zone just written. Without this step the read would start
    // behind it, so a failure here ends the subtest and is counted as a read error.
    if (op(kOpSpaceBack, 1) != kOk) {
      unrecoverable_read();
      break;
    }
    if (handle_read(op(kOpRead, length_)) == Loop::end) break;
  }
  write_summary();
  read_summary();
  return true;
}

int ExchangeTest::run() {
  stop_all_ = false;
  screen_.show_title("Тест обмена данными тракта МЛ"_cp);
  std::string settings;
  settings += args_.test_256_zones ? "\r\nКонец теста по достижении 256 зон;"_cp
                                   : "\r\nКонец теста по достижении конца ленты;"_cp;
  settings += args_.write_error_fix == 1   ? "\r\nИсправлять ошибки записи записью;"_cp
              : args_.write_error_fix == 2 ? "\r\nИсправлять ошибки записи записью с РМП;"_cp
                                           : "\r\nНе исправлять ошибки записи;"_cp;
  settings += args_.fix_read_errors ? "\r\nИсправлять ошибки чтения и данных;"_cp
                                    : "\r\nНе исправлять ошибки чтения и данных;"_cp;
  settings += args_.compare_on_parity_error ? "\r\nСравнивать данные при ошибках паритета;"_cp
                                            : "\r\nНе сравнивать данные при ошибках паритета;"_cp;
  settings += "\r\nПоследовательность длин зон: "_cp;
  if (args_.zone_length_order == 1) settings += format("%d->%d;", kMinZone, kMaxZone);
  else if (args_.zone_length_order == 2) settings += format("%d->%d;", kMaxZone, kMinZone);
  else if (args_.zone_length_order == 3) settings += format("%d;", kMaxZone);
  settings += format("\r\nНомер образца данных %d;"_cp, args_.data_pattern);
  settings += "\r\nТесты: "_cp;
  for (int i = 0; i < 6; ++i)
    if (args_.run[std::size_t(i)]) settings += format("%d ", i);
  screen_.print(settings);
  if (args_.log_messages) screen_.log(std::string("\n\n\n *******  Тест обмена *******\n"_cp) + log_form(settings));

  std::mt19937 random(unsigned(std::time(nullptr)));
  // The tape must take writing; a stop request while the operator is asked ends the test.
  while (status() & kProtected) {
    screen_.print("\r\nУстановлена защита записи."_cpv);
    screen_.wait_any_key();
    if (screen_.abort_requested()) return 0;
  }
  // This return and the one above come before the driver is opened, so there is nothing to close.
  // The buffers are tested before fill_pattern writes through their pointers.
  if (!wbuf_ || !rbuf_) return 0;
  // Filled once for the whole run. Zones are written from the start of this buffer and compare
  // takes it as the expected data, so it must not change between writing and reading. Pattern 7
  // depends on the clock seed and so varies between runs.
  fill_pattern(args_.data_pattern, wbuf_.data(), random);

  tape_drv_op(kOpOpen, 0, {});
  // The subtests see every error of the controller and correct errors themselves.
  TapeDrvSettings& drv = tape_drv_settings();
  // Comes after the open, which loads the drive settings. write_fix and read_fix raise a retry
  // count for one operation and return it to this 0.
  drv.write_retries = drv.read_retries = drv.op_retries = drv.rewrite_with_gap = 0;

  static const char* const kHeadings[6] = {
      "\n\n\r Тест 0. Запись по 1-ой зоне на НМЛ до КЛ."_cp,
      "\n\n\r Тест 1. Запись по 1-ой зоне на НМЛ до КЛ."_cp,
      "\n\n\r Тест 2. Запись 256 зон и чтение 256 зон с НМЛ."_cp,
      "\n\n\r Тест 3. Запись и чтение 256 зон с НМЛ."_cp,
      "\n\n\r Тест 4. Чтение по 1-ой зоне с НМЛ до КЛ."_cp,
      "\n\n\r Тест 5. Чтение по 1-ой зоне с НМЛ до КЛ."_cp,
  };
  // zone_ has 16 bits and cannot reach ~0u, so without the 256-zone limit reading ends on a tape
  // result or the operator's stop.
  const unsigned read_limit = args_.test_256_zones ? kZoneLimit : ~0u;
  for (int i = 0; i < 6; ++i) {
    if (!args_.run[std::size_t(i)]) continue;
    // Subtests start from the load point. Subtests 4 and 5 write nothing and read what is already
    // there, for example the zones left by a subtest selected before them.
    op(kOpRewind, 0);
    say(kHeadings[i]);
    reset_counters();
    bool went_on = true;
    switch (i) {
      case 0: went_on = write_to_end(true); break;
      case 1: went_on = write_to_end(false); break;
      case 2: went_on = subtest_2(); break;
      case 3: went_on = write_each_then_read_back(); break;
      case 4: went_on = read_to_end(true, read_limit); break;
      default: went_on = read_to_end(false, read_limit); break;
    }
    if (!went_on || stop_all_) return close_result_;
  }
  op(kOpRewind, 0);
  end_banner();
  return close_result_;
}

}  // namespace

int exchange_test_run(const ExchangeTestArgs& args, TestScreen& screen) {
  ExchangeTest test(args, screen);
  return test.run();
}

// Flags are on for any value other than 0. The numeric choices pass unchanged and are limited in
// the ExchangeTest constructor. run_exchange_test must point to six readable bytes, one per
// subtest.
int exchange_test_run(int log_messages, int stop_on_error, int test_256_zones, int write_error_fix,
                      int fix_read_errors, int compare_on_parity_error, int zone_length_order,
                      int data_pattern, const unsigned char run_exchange_test[6]) {
  ExchangeTestArgs args{
      .log_messages = log_messages != 0,
      .stop_on_error = stop_on_error != 0,
      .test_256_zones = test_256_zones != 0,
      .write_error_fix = write_error_fix,
      .fix_read_errors = fix_read_errors != 0,
      .compare_on_parity_error = compare_on_parity_error != 0,
      .zone_length_order = zone_length_order,
      .data_pattern = data_pattern,
  };
  for (std::size_t i = 0; i < 6; ++i) args.run[i] = run_exchange_test[i] != 0;
  return exchange_test_run(args, ganvik::program_test_screen());
}
