// The data exchange test on the emulated drive: a healthy drive passes every subtest, injected
// faults are found, counted and corrected, and the end of the tape, a protected tape and a stop
// request end the test where they should.
#include <gtest/gtest.h>

#include <string>

#include "ganvik/exchange_test.h"
#include "platform/machine/machine_model.h"
#include "tape/drive_settings.h"
#include "tape/test_driver.h"
#include "tests/ganvik/drive_fixture.h"
#include "tests/ganvik/fake_screen.h"

namespace {

class ExchangeTestRun : public DriveTestRun {
 protected:
  ExchangeTestRun() : DriveTestRun("zep-exchange") {}

  static ExchangeTestArgs only(int subtest) {
    ExchangeTestArgs a;
    a.log_messages = true;
    a.run = {};
    a.run[std::size_t(subtest)] = true;
    return a;
  }

  static int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }

  static int commands(const pc::Machine& m, std::uint8_t code) {
    int n = 0;
    for (const pc::TraceEntry& e : m.trace().entries())
      if (!e.is_note && (e.command & 0x1F) == code) ++n;
    return n;
  }
};

const std::string kBanner = "\n\n\r*****************************\n\rКонец выполнения теста обмена\n\r*****************************\n\r";
const std::string kCleanWrite = "\n\r******** Конец ленты ********\n\rОшибок записи: 0";
const std::string kCleanRead = "\n\r******** Конец ленты ********\n\rОшибок чтения: 0\n\rОшибок данных: 0";

TEST_F(ExchangeTestRun, AHealthyDrivePassesEverySubtest) {
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    pc::MachineScope scope(config());
    FakeScreen screen;
    ExchangeTestArgs args;
    args.log_messages = true;
    args.zone_length_order = order;
    args.data_pattern = 4 + order;  // the counter, the walking bit, all ones
    args.run = {true, true, true, true, true, true};
    EXPECT_EQ(exchange_test_run(args, screen), 0);
    EXPECT_EQ(screen.out.find("Ошибка"), std::string::npos) << screen.out;
    EXPECT_EQ(count(screen.out, kCleanWrite), 4);  // subtests 0 to 3
    EXPECT_EQ(count(screen.out, kCleanRead), 4);   // subtests 2 to 5
    EXPECT_TRUE(screen.out.ends_with(kBanner)) << screen.out;
    EXPECT_EQ(commands(scope.machine(), 0x02), 4 * 256);
    EXPECT_EQ(commands(scope.machine(), 0x01), 4 * 256);
    EXPECT_TRUE(screen.log_text.starts_with("\n\n\n *******  Тест обмена *******\n\nКонец теста по достижении 256 зон;"))
        << screen.log_text;
    EXPECT_NE(screen.log_text.find("\nТесты: 0 1 2 3 4 5 \n\n Тест 0. Запись по 1-ой зоне на НМЛ до КЛ."), std::string::npos);
    EXPECT_TRUE(screen.log_text.ends_with("\n\n*****************************\nКонец выполнения теста обмена\n*****************************\n"));
  }
}

TEST_F(ExchangeTestRun, ZoneLengthsFollowTheOrder) {
  struct Case {
    int order;
    std::size_t first, at_1023, at_1024;
  };
  for (const Case& c : {Case{1, 4, 2048, 4}, Case{2, 2046, 2048, 2046}, Case{3, 2048, 2048, 2048}}) {
    SCOPED_TRACE(c.order);
    pc::MachineScope scope(config());
    FakeScreen screen;
    ExchangeTestArgs args = only(1);
    args.test_256_zones = false;
    args.zone_length_order = c.order;
    exchange_test_run(args, screen);
    const auto& objects = scope.machine().drive().image().objects();
    std::vector<std::uint32_t> lengths;
    for (const auto& o : objects)
      if (o.kind == pc::ObjectKind::record) lengths.push_back(o.length);
    ASSERT_GE(lengths.size(), 1024u);
    EXPECT_EQ(lengths[0], c.first);
    EXPECT_EQ(lengths[1022], c.at_1023);
    EXPECT_EQ(lengths[1023], c.at_1024);
  }
}

TEST_F(ExchangeTestRun, InjectedFaultsAreFoundCountedAndCorrected) {
  struct Case {
    int subtest;
    const char* faults;
    int write_fix;
    const char* expected;
  };
  const Case cases[] = {
      // a soft read error, corrected by reading again; the data agree
      {3, "read at=2 parity", 2,
       "Данные совпали\n\r******** Конец ленты ********\n\rОшибок записи: 0\n\r******** Конец ленты ********"
       "\n\rОшибок чтения: 1\n\rУстранено    : 1\n\rОшибок данных: 0"},
      // the first zone on the tape: read again after spacing back over it alone
      {3, "read at=0 crc", 2, "\n\rОшибок чтения: 1\n\rУстранено    : 1\n\rОшибок данных: 0"},
      // a byte that differs without an error bit: shown at its index, read again
      {3, "read at=4 flip=10", 2,
       "\n\rОшибка данных\n\rРС    РОШ   РК    Зона    Длина\n\r"},
      {3, "read at=4 flip=10", 2, "     0    21       5    2038\n\rОжидаемые  20\n\rПолученные DF\n\rНомер в буфере 10"},
      {3, "read at=4 flip=10", 2, "\n\rОшибок чтения: 1\n\rУстранено    : 1\n\rОшибок данных: 1"},
      // write errors rewritten with the extended gap, plain, or only counted
      {1, "write at=7 crc", 2, "\n\rОшибок записи: 1\n\rУстранено    : 1"},
      {1, "write at=0 crc", 1, "\n\rОшибок записи: 1\n\rУстранено    : 1"},
      {1, "write at=7 crc", 3, "\n\rОшибка записи\n\rРС    РОШ   РК    Зона    Длина\n\r"},
      {1, "write at=7 crc", 3, "\n\rОшибок записи: 1\n\rУстранено    : 0"},
      // a read error that stays
      {3, "read at=9 times=5 parity", 2, "\n\rОшибок чтения: 1\n\rУстранено    : 0\n\rОшибок данных: 0"},
      // reads of a zone started while the tape still runs: subtest 5 finds them, 4 does not
      {5, "read moving always crc", 2, "\n\rОшибок чтения: 255\n\rУстранено    : 0"},
      {4, "read moving always crc", 2, kCleanRead.c_str()},
      {1, "write moving always crc", 3, "\n\rОшибок записи: 255\n\rУстранено    : 0"},
      {0, "write moving always crc", 3, kCleanWrite.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.subtest) + " " + c.faults + " fix " + std::to_string(c.write_fix));
    pc::MachineScope scope(config());
    FakeScreen screen;
    if (c.subtest >= 4) {  // a tape to read
      ExchangeTestArgs write = only(1);
      exchange_test_run(write, screen);
      ASSERT_TRUE(scope.machine().add_faults(c.faults));
    }
    ExchangeTestArgs args = only(c.subtest);
    args.write_error_fix = c.write_fix;
    if (c.subtest < 4) {
      ASSERT_TRUE(scope.machine().add_faults(c.faults));
    }
    const std::size_t before = scope.machine().trace().entries().size();
    exchange_test_run(args, screen);
    EXPECT_NE(screen.out.find(c.expected), std::string::npos) << screen.out;
    EXPECT_TRUE(screen.out.ends_with(kBanner));
    if (c.write_fix == 3) {  // counted only: the tape is never repositioned
      for (std::size_t i = before; i < scope.machine().trace().entries().size(); ++i)
        EXPECT_NE(scope.machine().trace().entries()[i].command & 0x1F, 0x0D);
    }
  }
}

TEST_F(ExchangeTestRun, TheEndOfTheTapeEndsTheSubtest) {
  for (int subtest : {0, 1, 2, 3}) {
    SCOPED_TRACE(subtest);
    pc::MachineScope scope(config("", 200'000));
    FakeScreen screen;
    ExchangeTestArgs args = only(subtest);
    args.test_256_zones = false;
    args.zone_length_order = 3;
    exchange_test_run(args, screen);
    EXPECT_TRUE(screen.out.ends_with(kBanner)) << screen.out;
    EXPECT_EQ(screen.out.find("Неисправимая"), std::string::npos) << screen.out;
    // The marker comes after about 97 zones of 2048 bytes; nothing goes on far past it.
    const int writes = commands(scope.machine(), 0x02);
    EXPECT_GE(writes, 95);
    EXPECT_LE(writes, 100);
    if (subtest == 2) {
      EXPECT_EQ(commands(scope.machine(), 0x01), writes);
    }
  }
}

TEST_F(ExchangeTestRun, AProtectedTapeWaitsUntilAStopIsRequested) {
  pc::MachineScope scope(config("ring-off"));
  FakeScreen screen;
  screen.stop = [&screen] { return screen.key_waits >= 2; };
  exchange_test_run(only(1), screen);
  EXPECT_EQ(count(screen.out, "\r\nУстановлена защита записи."), 2);
  EXPECT_EQ(screen.out.find("Тест 1."), std::string::npos);
  EXPECT_EQ(commands(scope.machine(), 0x02), 0);
}

TEST_F(ExchangeTestRun, AStopEndsTheSubtestOrTheWholeTest) {
  for (int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    pc::MachineScope scope(config());
    FakeScreen screen;
    screen.answer = answer;
    bool asked = false;
    screen.stop = [&] {
      if (asked || commands(scope.machine(), 0x02) < 10) return false;
      return asked = true;
    };
    ExchangeTestArgs args = only(2);
    args.run[3] = true;
    exchange_test_run(args, screen);
    EXPECT_EQ(screen.popups, 1);
    if (answer == 1) {  // the subtest shows its summary and the next one runs
      EXPECT_NE(screen.out.find(kCleanWrite + "\n\n\r Тест 3."), std::string::npos) << screen.out;
      EXPECT_EQ(commands(scope.machine(), 0x02), 10 + 256);
      EXPECT_EQ(commands(scope.machine(), 0x01), 256);  // subtest 2 reads nothing back
      EXPECT_TRUE(screen.out.ends_with(kBanner));
    } else {
      EXPECT_TRUE(screen.out.ends_with("\n\r\n\rАварийное завершение\n\r" + kBanner)) << screen.out;
      EXPECT_EQ(screen.out.find("Тест 3."), std::string::npos);
      EXPECT_NE(screen.log_text.find("\n\nАварийное завершение\n"), std::string::npos);
    }
  }
}

}  // namespace
