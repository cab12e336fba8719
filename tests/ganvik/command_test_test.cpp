// The command test on the emulated controller: a healthy drive passes every subtest, each fault
// the machine can inject is reported by the subtest that looks for it, waits are bounded and a
// stop request is honoured wherever the test waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ganvik/check_character.h"
#include "ganvik/command_test.h"
#include "tests/ganvik/drive_fixture.h"
#include "tests/ganvik/fake_screen.h"
#include "platform/console/cp866.h"
#include "platform/machine/machine_model.h"
#include "platform/machine/tape_controller.h"
#include "tape/drive_settings.h"
#include "tape/test_driver.h"

namespace {

class CommandTestRun : public DriveTestRun {
 protected:
  CommandTestRun() : DriveTestRun("zep-cmdtest") {}

  // The operator does what each prompt of the operator subtests asks.
  static void operate(pc::Machine& machine, FakeScreen& screen) {
    screen.on_key = [&machine, &screen] {
      const std::string& out = screen.out;
      if (out.ends_with("Нажмите клавишу 'Сброс' на НМЛ.")) {
        machine.operator_event(pc::OperatorEvent::offline);
      } else if (out.ends_with("Нажмите клавишу 'Дистанц' на НМЛ.")) {
        machine.operator_event(pc::OperatorEvent::online);
      } else if (out.ends_with("загрузите НМЛ")) {
        machine.operator_event(pc::OperatorEvent::unload);
        machine.operator_event(pc::OperatorEvent::remove_ring);
        machine.operator_event(pc::OperatorEvent::load);
      }
    };
  }
};

const std::string kClosing = "\n\n\rКонец теста команд\n\r";
const std::string kHeading2 = "Проверка записи зоны (2 байта) от НЛ";
const std::string kHeading3 = "Проверка записи зоны (4 байта)";
const std::string kHeading16 = "Проверка обмена данными с образцами 0,1,2,...377";
const std::string kHeading17 = "Запись зоны из 400 байт";

TEST(TapeCrc9, KnownSamplesAndTheControllersCheckCharacter) {
  const std::pair<std::uint16_t, std::uint8_t> known[] = {{0x00, 0x27}, {0x01, 0x21}, {0x55, 0x43}, {0xFF, 0xF2}};
  for (const auto& [sample, crc] : known) EXPECT_EQ(tape_crc9(sample), crc) << int(sample);
  // Only the low byte counts; every sample agrees with what the controller writes.
  EXPECT_EQ(tape_crc9(0x1055), 0x43);
  for (unsigned s = 0; s < 256; ++s) {
    const std::uint8_t zone[4] = {std::uint8_t(s), std::uint8_t(s), std::uint8_t(s), std::uint8_t(s)};
    EXPECT_EQ(tape_crc9(std::uint16_t(s)), pc::tape_check_character(zone, 4)) << s;
  }
}

TEST(FillRandom, EveryByteValueTurnsUp) {
  std::vector<std::uint8_t> bytes(8192);
  fill_random(bytes);
  std::vector<int> seen(256);
  for (std::uint8_t b : bytes) ++seen[b];
  for (int v = 0; v < 256; ++v) EXPECT_GT(seen[v], 0) << v;
}

TEST_F(CommandTestRun, AHealthyDriveReportsNothing) {
  for (std::uint8_t type : {0x00, 0x80}) {
    SCOPED_TRACE(int(type));
    settings_.set(type, 8, 8, 1, 2);
    pc::MachineScope scope(config());
    FakeScreen screen;
    operate(scope.machine(), screen);
    command_test_run({.log_messages = true, .stop_on_error = true, .manual_subtests = true}, screen);

    EXPECT_EQ(screen.out.find("Тест "), std::string::npos) << screen.out;
    EXPECT_TRUE(screen.out.ends_with(kClosing)) << screen.out;
    EXPECT_EQ(screen.key_waits, 3);  // the three operator prompts, no failure
    EXPECT_EQ(screen.log_text, "\n\n\nТест команд.\n\n\nКонец теста команд\n");
    // Every command byte carries the drive's type bits; the reset goes alone.
    for (const pc::TraceEntry& e : scope.machine().trace().entries()) {
      if (e.is_note || e.command == 0x10) continue;
      EXPECT_EQ(e.command & 0xE0, type) << int(e.command);
    }
    EXPECT_TRUE(scope.machine().tape_position().at_load_point);
  }
}

TEST_F(CommandTestRun, EachInjectedFaultIsReportedByItsSubtest) {
  struct Case {
    const char* rules;
    const char* report;  // "Тест N. text"
  };
  const Case cases[] = {
      {"stuck-counter=2", "Тест 1. Прочитан неверный код в регистре счетчика зон"},
      {"reset-keeps-errors", "Тест 8. Не очистился признак КФ после команды 'Сброс'"},
      {"ring-off", "Тест 1. Установлено состояние защиты записи НМЛ"},
      {"always no-irq", "Тест 20. Не произошло прерывание от УУНМЛ"},
      {"read always wrong-crc", "Тест 19. Прочитанные данные имеют неправильный КЦК"},
      {"wrong-mark-code", "Тест 12. Неверно считан код КФ"},
      {"no-long-flag", "Тест 13. Не установился признак длинной зоны"},
      {"no-lost", "Тест 10. Не установился разряд 'Потеря данных' при незапущенном DMA"},
      {"no-busy", "Тест 18. Не установился разряд 'Ошибка программирования'\n\r при загрузке операции на неготовом УУНМЛ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    pc::MachineScope scope(config(c.rules));
    ASSERT_EQ(scope.machine().setup_error(), "");
    FakeScreen screen;
    command_test_run({.log_messages = true}, screen);
    EXPECT_NE(screen.out.find(std::string("\n\r") + c.report + "\n\rРС    РК    РОШ   РСБ"), std::string::npos)
        << screen.out;
    EXPECT_NE(screen.log_text.find(std::string("\n\n") + c.report + "\nРС    РК    РОШ   РСБ"), std::string::npos);
    const bool write_protected = std::string_view(c.rules) == "ring-off";
    // A write-protected tape ends the test after subtest 1, without the closing line.
    EXPECT_EQ(screen.out.find(kHeading2) == std::string::npos, write_protected);
    EXPECT_EQ(screen.out.ends_with(kClosing), !write_protected);
  }
}

TEST_F(CommandTestRun, EveryFailureWaitsForAKeyWithStopOnError) {
  pc::MachineScope scope(config("stuck-counter=0"));
  FakeScreen screen;
  command_test_run({.stop_on_error = true}, screen);
  std::size_t reports = 0;
  for (std::size_t at = screen.out.find("\n\rТест "); at != std::string::npos; at = screen.out.find("\n\rТест ", at + 1))
    ++reports;
  EXPECT_GE(reports, 128u);  // every wrong read-back of the counter
  EXPECT_EQ(screen.key_waits, int(reports));
  EXPECT_EQ(screen.log_text, "");  // logging off
}

// The dump line shows the registers, the residue and the sample of the failing check.
TEST_F(CommandTestRun, TheReportDumpsTheRegistersAndTheSample) {
  pc::MachineScope scope(config("stuck-counter=7"));
  FakeScreen screen;
  command_test_run({}, screen);
  // The counter's read-back fails first at sample 0 (bit 7 reads 1): РСЗ shows 80, ОБР 00.
  const std::string first =
      "\n\rТест 1. Прочитан неверный код в регистре счетчика зон"
      "\n\rРС    РК    РОШ   РСБ   РСЗ   РВВ   РПК   РНД   ОБР   КЦК\n\r";
  const std::size_t at = screen.out.find(first);
  ASSERT_NE(at, std::string::npos) << screen.out;
  const std::string line = screen.out.substr(at + first.size(), 58);
  ASSERT_EQ(line.size(), 58u) << line;
  EXPECT_EQ(line.substr(24, 2), "80") << line;                // РСЗ
  EXPECT_EQ(line.substr(46, 12), "  00    00\n\r") << line;  // ОБР, КЦК
}

TEST_F(CommandTestRun, AWaitForADeadDriveIsBoundedAndHonoursAStop) {
  struct Case {
    int stop_answer;  // -1: no stop requested
    bool timeout_reported, goes_on, stopped;
  };
  const Case cases[] = {
      {-1, true, true, false},
      {0, true, true, false},    // continue: the wait goes on and runs out
      {1, false, true, false},   // stop the subtest: the next one starts
      {2, false, false, true},   // stop the test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop_answer);
    pc::MachineScope scope(config());
    pc::Machine& machine = scope.machine();
    FakeScreen screen;
    int polls_in_2 = -1;
    screen.on_print = [&](const std::string& text) {
      if (text == kHeading2) {
        machine.operator_event(pc::OperatorEvent::offline);  // the drive never gets ready again
        polls_in_2 = 0;
      } else if (text == kHeading3) {
        polls_in_2 = -1;
      }
    };
    // The first poll is the one at the subtest's start; the second comes inside its wait.
    screen.stop = [&] { return c.stop_answer >= 0 && polls_in_2 >= 0 && ++polls_in_2 == 2; };
    screen.answer = c.stop_answer;
    const std::uint64_t start = pc::now_us();
    command_test_run({}, screen);

    EXPECT_EQ(screen.popups, c.stop_answer >= 0 ? 1 : 0);
    EXPECT_EQ(screen.out.find("\n\rТест 2. Таймаут устройства\n\r") != std::string::npos, c.timeout_reported)
        << screen.out;
    EXPECT_EQ(screen.out.find(kHeading3) != std::string::npos, c.goes_on);
    EXPECT_EQ(screen.out.find("\n\n\rАварийное завершение\n\r") != std::string::npos, c.stopped);
    EXPECT_TRUE(screen.out.ends_with(kClosing));
    if (c.timeout_reported) {
      // The limit is a command's time, not forever: the test ends within a few minutes of
      // emulated time although most later waits also run out.
      EXPECT_LT(pc::now_us() - start, 30ull * 60 * 1000 * 1000);
    }
  }
}

TEST_F(CommandTestRun, AStopBetweenSamplesOfTheDataSubtest) {
  struct Case {
    int answer;
    bool all_samples, next_subtest, stopped;
  };
  const Case cases[] = {
      {0, true, true, false},
      {1, false, true, false},
      {2, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    pc::MachineScope scope(config());
    pc::Machine& machine = scope.machine();
    FakeScreen screen;
    std::size_t from = 0, to = 0;
    screen.on_print = [&](const std::string& text) {
      if (text == kHeading16) from = machine.trace().entries().size();
      if (text == kHeading17) to = machine.trace().entries().size();
    };
    bool asked = false;
    screen.stop = [&] {
      // a stop during the eleventh sample (three commands a sample)
      if (asked || from == 0 || machine.trace().entries().size() < from + 31) return false;
      return asked = true;
    };
    screen.answer = c.answer;
    command_test_run({}, screen);

    EXPECT_EQ(screen.popups, 1);
    EXPECT_EQ(screen.out.find("Тест "), std::string::npos) << screen.out;
    EXPECT_EQ(to != 0, c.next_subtest);
    if (c.all_samples) {
      EXPECT_EQ(to - from, 3u * 256);
    }
    if (c.answer == 1) {
      EXPECT_LT(to - from, 3u * 12);
    }
    EXPECT_EQ(screen.out.find("Аварийное завершение") != std::string::npos, c.stopped);
    EXPECT_TRUE(screen.out.ends_with(kClosing));
  }
}

TEST_F(CommandTestRun, TheOperatorSubtestsFindADriveThatIgnoresTheOperator) {
  pc::MachineScope scope(config());
  FakeScreen screen;  // nobody touches the drive at the prompts
  command_test_run({.manual_subtests = true}, screen);
  EXPECT_NE(screen.out.find("\n\rТест 21. \n\rНе очистился разряд 'НМЛ выбран'"), std::string::npos) << screen.out;
  EXPECT_NE(screen.out.find("\n\rТест 23. \r\nНе установился разряд 'Состояние защиты записи'"), std::string::npos);
  EXPECT_TRUE(screen.out.ends_with(kClosing));
}

}  // namespace
