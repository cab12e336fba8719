/*
 * Measures eighteen delays of a tape controller and its drive by polling ports, and checks them
 * against limits for the drive type. timing_test_run builds a TimingTest, whose run() waits for
 * write protection to be off, calibrates a delay loop and walks a table of steps. The steps write
 * their counts into g_values, which outlives the run, while state_ records whether a value was
 * measured, failed or skipped; print_results judges from both. The order of the steps matters,
 * since some start from the tape position or motion the one before left.
 */
#include "ganvik/timing_test.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "ganvik/text_format.h"
#include "platform/console/cp866.h"
#include "platform/machine/machine.h"
#include "tape/test_driver.h"

namespace {

constexpr std::uint16_t kRk = 0x3E0, kRsz = 0x3E2, kRs = 0x3E4, kRosh = 0x3E5, kRpk = 0x3E6;
// Read purely to pass time: calibrate() finds how many of these reads make a millisecond, and
// delay_ms() repeats them.
constexpr std::uint16_t kDmaStatus = 0x08;

// РС bits; РОШ and РПК bits.
constexpr std::uint8_t kDriveReady = 0x01, kRewinding = 0x02, kProtected = 0x04, kStopping = 0x08,
                       kReady = 0x10, kError = 0x80;
constexpr std::uint8_t kMark = 0x04, kStopDelay = 0x10;

// Command codes stay below 0x10, so cmd() can OR in the drive type, whose codes 0x20, 0x40 and
// 0x80 use higher bits.
constexpr std::uint8_t kRead = 1, kWrite = 2, kWriteMark = 3, kSpace = 4, kWriteGap = 6,
                       kSpaceBack = 13, kRewind = 15;

// Every wait ends: a command's time, and a whole rewind more while the drive rewinds.
constexpr std::uint64_t kWaitUs = 7'000'000, kRewindWaitUs = 300'000'000;
// No delay measured here lasts anywhere near this long.
constexpr int kLongestCount = 5000;
// Writes of the 800-byte zone tried before its value is taken as wrong.
constexpr int kWriteTries = 8;

constexpr std::size_t kBufferSize = 1024;

// One entry per drive type in the order timing_limits() picks them, each with the smallest and
// then the largest accepted values. Positions match g_values.
const TimingLimits kLimits[4] = {
    {{456, 3, 30, 25, 29, 200, 14, 240, 69, 240, 35, 35, 35, 40, 48, 55, 60, 70},
     {716, 6, 45, 35, 41, 310, 18, 310, 85, 320, 45, 45, 45, 55, 64, 74, 86, 93}},
    {{456, 3, 30, 25, 29, 200, 14, 240, 69, 240, 35, 35, 35, 40, 48, 55, 60, 70},
     {716, 6, 45, 35, 41, 310, 18, 310, 85, 320, 45, 45, 45, 55, 64, 74, 86, 93}},
    {{516, 4, 35, 29, 34, 250, 15, 260, 79, 240, 39, 39, 39, 44, 52, 61, 69, 78},
     {716, 6, 45, 31, 36, 270, 17, 290, 85, 320, 41, 41, 41, 51, 60, 68, 77, 85}},
    {{516, 4, 35, 29, 34, 250, 15, 260, 79, 240, 39, 39, 39, 44, 52, 61, 69, 78},
     {716, 6, 45, 31, 36, 270, 17, 290, 85, 320, 41, 41, 41, 51, 60, 68, 77, 85}},
};

// These are used as format strings, so each must keep exactly one %d.
constexpr const char* kResultLines[10] = {
    "Задержка записи от НЛ                  :%d"_cp,
    "Задержка на останов                    :%d"_cp,
    "Задержка до полного останова           :%d"_cp,
    "Задержка записи                        :%d"_cp,
    "МП при записи в непрерывном режиме     :%d"_cp,
    "Задержка записи с РМП                  :%d"_cp,
    "Задержка установления готовности УУНМЛ :%d"_cp,
    "Запись КФ                              :%d"_cp,
    "Запись 800 байт                        :%d"_cp,
    "Проверка стирающей головки             :%d"_cp,
};

// The values last measured: a skipped step keeps what an earlier run left.
std::array<std::uint16_t, kTimingValues> g_values{};

using ganvik::format;

class TimingTest {
 public:
  TimingTest(bool log, TestScreen& screen) : log_(log), screen_(screen), buffer_(kBufferSize) {}
  void run();

 private:
  enum class State { kept, measured, wrong };  // wrong: the drive never let it be measured

  // "\n\r" on the screen is "\n" in the log.
  void say(const std::string& screen_text) {
    screen_.print(screen_text);
    if (!log_) return;
    std::string s = screen_text;
    for (std::size_t at; (at = s.find("\n\r")) != std::string::npos;) s.replace(at, 2, "\n");
    screen_.log(s);
  }

  std::uint8_t rs() { return pc::inb(kRs); }
  unsigned residue() { return unsigned(tape_drv_op(192, 0, {})); }
  void cmd(std::uint8_t code) { pc::outb(kRk, std::uint8_t(code | type_)); }
  // The DMA channel is set up before the command, so the data is ready when the controller asks
  // for it. n must not exceed kBufferSize.
  void write_bytes(unsigned n) {
    tape_dma_start(2, n, buffer_.far());
    cmd(kWrite);
  }
  void read_bytes(unsigned n) {
    tape_dma_start(1, n, buffer_.far());
    cmd(kRead);
  }

  void calibrate();
  void delay_ms(unsigned ms = 1) {
    for (unsigned long i = 0; i < loops_per_ms_ * ms; ++i) pc::inb(kDmaStatus);
  }
  // The waits: on the status bits (the machine's time runs on to their change), and on the DMA
  // residue (watched read by read). False, and the step fails, when the controller never gets
  // there.
  bool wait_status(std::uint8_t mask, std::uint8_t want);
  bool wait_ready() { return wait_status(kReady, kReady); }
  // Ready alone can come while the tape is still running down; this also wants the stopping bit
  // clear, for steps that must start from standstill.
  bool wait_stopped() { return wait_status(kReady | kStopping, kReady); }
  bool wait_until(const std::function<bool()>& done);
  bool cmd_wait(std::uint8_t code) {
    cmd(code);
    return wait_ready();
  }
  // One more for every millisecond the condition holds.
  bool count(std::uint16_t& value, const std::function<bool()>& holds);

  // True: the step is skipped (or the whole test was stopped).
  bool step(const char* heading);

  bool step_1();
  bool step_2();
  bool step_3();
  bool step_4();
  bool step_5();
  bool step_6();
  bool step_7();
  bool step_8();
  bool step_9();

  void print_results();

  bool log_;
  TestScreen& screen_;
  pc::DmaBuffer buffer_;
  std::uint8_t type_ = 0;
  unsigned long loops_per_ms_ = 1;
  bool aborted_ = false;
  bool write_failed_ = false;  // the step ended on write errors, not on a wait that ran out
  std::array<State, kTimingValues> state_{};
  std::array<std::uint16_t, kTimingValues>& v_ = g_values;
};

void TimingTest::calibrate() {
  screen_.print("\n\r");
  screen_.print("Идет определение временной задержки ..."_cpv);
  const long start = pc::clock();
  for (long i = 0; i < 1'000'000; ++i) pc::inb(kDmaStatus);
  const long ticks = std::max(1L, pc::clock() - start);
  screen_.print("\r");
  // A clock tick is about 55 ms. If the million reads take 20 ticks, that is 1100 ms and 909 reads
  // per millisecond. The lower bounds of 1 prevent a division by zero and an empty delay loop.
  loops_per_ms_ = std::max(1L, 1'000'001L / (ticks * 55));
}

bool TimingTest::wait_status(std::uint8_t mask, std::uint8_t want) {
  const std::uint64_t start = pc::now_us();
  std::uint64_t limit = kWaitUs;
  for (;;) {
    const std::uint8_t s = rs();
    if ((s & mask) == want) return true;
    // Once the drive is seen rewinding, the limit for this call rises from 7 to 307 seconds, still
    // counted from the start of the call.
    if (s & kRewinding) limit = kWaitUs + kRewindWaitUs;
    if (pc::now_us() - start > limit) return false;
    pc::idle();
  }
}

bool TimingTest::wait_until(const std::function<bool()>& done) {
  const std::uint64_t start = pc::now_us();
  while (!done())
    if (pc::now_us() - start > kWaitUs) return false;
  return true;
}

// Adds to value without clearing it, so a step can sum several phases in one variable and must
// zero it first. The condition is tested before each millisecond, so one that is already false
// adds nothing. Reaching kLongestCount fails the step.
bool TimingTest::count(std::uint16_t& value, const std::function<bool()>& holds) {
  while (holds()) {
    if (value >= kLongestCount) return false;
    ++value;
    delay_ms();
  }
  return true;
}

// Shows the heading, then offers the pop-up if a stop was requested. Answer 0 runs the step, 1
// skips just this one, and anything else also sets aborted_, which makes run() return.
bool TimingTest::step(const char* heading) {
  screen_.print("\r");
  screen_.clear_to_eol();
  screen_.print(format("%s ...", heading));
  if (!screen_.abort_requested()) return false;
  switch (screen_.abort_popup()) {
    case 0: return false;
    case 1: return true;
    default:
      say("\n\n\rАварийное завершение\n\r"_cp);
      say("\n\rКонец теста.\n\r"_cp);
      aborted_ = true;
      return true;
  }
}

// Rewinds so that the first count covers a start from the beginning of the tape: it runs until
// both bytes have been taken. The second count is how long the stop-delay bit then stays up.
bool TimingTest::step_1() {
  std::uint16_t& v1 = v_[0];
  std::uint16_t& v2 = v_[1];
  v1 = v2 = 0;
  cmd(kRewind);
  if (!wait_ready() || !wait_status(kDriveReady, kDriveReady)) return false;
  write_bytes(2);
  return count(v1, [this] { return residue() > 0; }) &&
         wait_until([] { return (pc::inb(kRpk) & kStopDelay) != 0; }) &&
         count(v2, [] { return (pc::inb(kRpk) & kStopDelay) != 0; });
}

bool TimingTest::step_2() {
  std::uint16_t& v3 = v_[2];
  std::uint16_t& v4 = v_[3];
  v3 = v4 = 0;
  write_bytes(512);
  // Ends when the residue falls to 509, that is, when the third of the 512 bytes has gone out.
  if (!count(v4, [this] { return residue() >= 510; })) return false;
  screen_.print("\r");
  screen_.clear_to_eol();
  screen_.print(format("%s ...", "Определение задержки на полный останов"_cp));
  // The long zone is still being written: the next command waits for the controller.
  if (!wait_ready()) return false;
  write_bytes(2);
  // v3 sums two phases, the stop delay and the stopping that follows: 4 ms and 30 ms would give
  // 34.
  return wait_until([] { return (pc::inb(kRpk) & kStopDelay) != 0; }) &&
         count(v3, [] { return (pc::inb(kRpk) & kStopDelay) != 0; }) &&
         wait_status(kStopping, kStopping) && count(v3, [this] { return (rs() & kStopping) != 0; });
}

bool TimingTest::step_3() {
  std::uint16_t& v5 = v_[4];
  v5 = 0;
  if (!cmd_wait(kRewind) || !cmd_wait(kRewind)) return false;
  write_bytes(512);
  if (!wait_until([] { return (pc::inb(kRpk) & kStopDelay) != 0; }) ||
      !count(v5, [this] { return (rs() & kReady) == 0; }))
    return false;
  // Sent as soon as the controller is ready, without wait_stopped(), because the value is for
  // continuous writing. v5 keeps counting from the first part.
  write_bytes(2);
  return count(v5, [this] { return residue() > 0; });
}

bool TimingTest::step_4() {
  std::uint16_t& v6 = v_[5];
  v6 = 0;
  if (!wait_stopped()) return false;
  // write_bytes() would send kWrite, so the DMA is started by hand here for kWriteGap.
  tape_dma_start(2, 2, buffer_.far());
  cmd(kWriteGap);
  return count(v6, [this] { return residue() > 0; });
}

bool TimingTest::step_5() {
  std::uint16_t& v7 = v_[6];
  v7 = 0;
  if (!wait_ready()) return false;
  write_bytes(200);
  return wait_until([this] { return residue() == 0; }) && count(v7, [this] { return (rs() & kReady) == 0; });
}

bool TimingTest::step_6() {
  std::uint16_t& v8 = v_[7];
  v8 = 0;
  if (!wait_stopped()) return false;
  cmd(kWriteMark);
  return count(v8, [this] { return (rs() & kReady) == 0; });
}

bool TimingTest::step_7() {
  std::uint16_t& v9 = v_[8];
  for (int attempt = 0; attempt < kWriteTries; ++attempt) {
    v9 = 0;
    if (!wait_stopped()) return false;
    write_bytes(800);
    // Counting starts once 13 of the 800 bytes are out, which leaves the tape's start-up time out
    // of the value.
    if (!wait_until([this] { return residue() <= 787; }) || !count(v9, [this] { return residue() != 0; }) ||
        !wait_ready())
      return false;
    delay_ms(10);
    if (!(rs() & kError) && pc::inb(kRosh) == 0) return true;
  }
  write_failed_ = true;  // every write of the zone ended with an error
  return false;
}

// Writes a zone and a mark, rewinds and writes the zone again, then spaces forward over it and
// looks for the mark. The counter is loaded with 254, and timing starts when it reaches 255.
bool TimingTest::step_8() {
  std::uint16_t& v10 = v_[9];
  if (!wait_ready() || !cmd_wait(kRewind)) return false;
  write_bytes(4);
  if (!wait_ready() || !cmd_wait(kWriteMark) || !cmd_wait(kRewind)) return false;
  write_bytes(4);
  if (!wait_ready() || !cmd_wait(kRewind)) return false;
  v10 = 0;
  pc::outb(kRsz, 254);
  cmd(kSpace);
  if (!wait_until([] { return pc::inb(kRsz) == 255; }) || !count(v10, [this] { return (rs() & kReady) == 0; }))
    return false;
  delay_ms(10);
  // A value of 0 is below the smallest limit for this entry, 240, so print_results reports it as
  // wrong although the step returns true.
  if (!(pc::inb(kRosh) & kMark)) v10 = 0;  // the mark behind the rewritten zone is gone
  return true;
}

// Lays down nine zones whose eight gaps are made in different ways: written straight on, after a
// full stop, after stepping back and reading, and after one to five rewrites. Reading them back in
// order gives values 10 to 17.
bool TimingTest::step_9() {
  const auto write_zone = [this] {
    write_bytes(2);
    return wait_ready();
  };
  const auto space_back = [this] {
    pc::outb(kRsz, 255);
    return cmd_wait(kSpaceBack);
  };
  if (!cmd_wait(kRewind) || !write_zone() || !write_zone()) return false;
  if (!wait_stopped() || !write_zone() || !space_back()) return false;
  read_bytes(2);
  if (!wait_ready() || !write_zone()) return false;
  // Group 1 writes a zone, steps back and writes it again; group 5 rewrites its zone five times.
  // The last write of a group has no step back, so the next group begins behind it.
  for (int group = 1; group <= 5; ++group) {
    for (int zone = 0; zone <= group; ++zone) {
      if (!write_zone()) return false;
      if (zone < group && !space_back()) return false;
    }
  }
  if (!cmd_wait(kRewind)) return false;
  read_bytes(2);
  // The first zone is read before the loop, so the time to the end of each further read covers the
  // gap in front of that zone.
  for (int k = 10; k < kTimingValues; ++k) {
    v_[std::size_t(k)] = 0;
    if (!wait_ready()) return false;
    read_bytes(2);
    if (!count(v_[std::size_t(k)], [this] { return residue() != 0; })) return false;
  }
  return wait_ready() && cmd_wait(kRewind);
}

void TimingTest::print_results() {
  const std::string stars = "\n\r*******************************************************";
  say(stars);
  for (int i = 0; i < 10; ++i) say(format((std::string("\n\r") + kResultLines[i]).c_str(), v_[std::size_t(i)]));
  screen_.print("\n\r                    МП при записи"_cpv);
  if (log_) screen_.log("\n               МП при записи"_cpv);
  say(format("\n\rМП1=%d МП2=%d МП3=%d МП4=%d МП5=%d МП6=%d МП7=%d МП8=%d"_cp, v_[10], v_[11], v_[12],
             v_[13], v_[14], v_[15], v_[16], v_[17]));
  say(stars);

  const TimingLimits& limits = timing_limits(type_);
  bool all_right = true, skipped = false;
  for (int i = 0; i < kTimingValues; ++i) {
    const std::size_t k = std::size_t(i);
    // A skipped value was printed above with what an earlier run left, but it is not judged
    // against the limits.
    if (state_[k] == State::kept) {
      skipped = true;
      say(format("\n\rПараметр %d не измерялся"_cp, i + 1));
      continue;
    }
    if (state_[k] == State::wrong || v_[k] < limits.min[k] || v_[k] > limits.max[k]) {
      all_right = false;
      say(format("\n\rПараметр %d неправильный"_cp, i + 1));
    }
  }
  if (all_right) say(skipped ? "\n\rИзмеренные параметры правильные."_cp : "\n\rВсе параметры правильные."_cp);
}

void TimingTest::run() {
  aborted_ = false;
  screen_.show_title("Тест временных соотношений УУНМЛ и НМЛ"_cp);
  if (log_) screen_.log("\n\n\nТест временных соотношений"_cpv);
  while (tape_drv_op(32, 0, {}) & kProtected) {
    screen_.print("\r\nУстановлена защита записи, нажмите любую клавишу ..."_cpv);
    screen_.wait_any_key();
    if (screen_.abort_requested()) {
      say("\n\rКонец теста.\n\r"_cp);
      return;
    }
  }
  if (!buffer_) return;
  tape_drv_op(64, 0, {});
  tape_drv_op(128, 0, {});
  // Read before the first cmd(), which puts the type into the command byte; print_results also
  // picks the limits by it.
  type_ = tape_drv_settings().type_code;
  cmd(kRewind);
  calibrate();

  struct Step {
    const char* heading;
    bool (TimingTest::*body)();
    int first, last;  // the values it measures, from 0
  };
  const Step steps[] = {
      {"Определение задержки на останов и задержки записи от НЛ"_cp, &TimingTest::step_1, 0, 1},
      {"Определение задержки записи"_cp, &TimingTest::step_2, 2, 3},
      {"Определение МП при записи в непрерывном режиме"_cp, &TimingTest::step_3, 4, 4},
      {"Определение задержки записи с РМП"_cp, &TimingTest::step_4, 5, 5},
      {"Определение задержки установления готовности УУНМЛ"_cp, &TimingTest::step_5, 6, 6},
      {"Определение времени записи КФ"_cp, &TimingTest::step_6, 7, 7},
      {"Определение времени записи 800 байт"_cp, &TimingTest::step_7, 8, 8},
      {"Проверка стирающей головки"_cp, &TimingTest::step_8, 9, 9},
      {"Определение МП при записи в разных режимах"_cp, &TimingTest::step_9, 10, 17},
  };
  state_.fill(State::kept);
  for (const Step& s : steps) {
    // A skipped step leaves its values as State::kept; a failed one marks its whole range wrong,
    // even values it had already counted.
    if (step(s.heading)) {
      if (aborted_) return;
      continue;
    }
    write_failed_ = false;
    const bool measured = (this->*s.body)();
    for (int i = s.first; i <= s.last; ++i) state_[std::size_t(i)] = measured ? State::measured : State::wrong;
    if (!measured) {
      say(write_failed_ ? "\n\rОшибка записи"_cp : "\n\rТаймаут устройства"_cp);
      pc::outb(kRk, 0x10);  // the controller is left as it was: start the next step afresh
      pc::delay(10);
    }
  }
  // One last chance to stop before the results. After an abort, step() has already printed the
  // closing line, so it is printed here just for the milder answer.
  if (step("")) {
    if (!aborted_) say("\n\rКонец теста.\n\r"_cp);
    return;
  }
  print_results();
  say("\n\rКонец теста.\n\r"_cp);
}

}  // namespace

const TimingLimits& timing_limits(std::uint8_t type_code) {
  switch (type_code) {
    case 0x20: return kLimits[1];
    case 0x40: return kLimits[2];
    case 0x80: return kLimits[3];
    default: return kLimits[0];
  }
}

// A reference to the live array: a later run changes what the caller sees, and the values are 0
// until something has been measured.
const std::array<std::uint16_t, kTimingValues>& timing_test_values() { return g_values; }

void timing_test_run(bool log_messages, TestScreen& screen) {
  TimingTest test(log_messages, screen);
  test.run();
}

void timing_test_run(int log_messages) { timing_test_run(log_messages != 0, ganvik::program_test_screen()); }
