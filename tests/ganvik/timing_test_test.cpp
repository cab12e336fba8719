// The timing test on the emulated drive: a healthy drive of every type is within its limits,
// each timing fault the machine can inject flags its parameter, and skipped steps, a drive that
// never answers and a zone that never writes cleanly are said as what they are.
#include <gtest/gtest.h>

#include <string>

#include "ganvik/timing_test.h"
#include "platform/machine/machine_model.h"
#include "tape/drive_settings.h"
#include "tape/test_driver.h"
#include "tests/ganvik/drive_fixture.h"
#include "tests/ganvik/fake_screen.h"

namespace {

class TimingTestRun : public DriveTestRun {
 protected:
  TimingTestRun() : DriveTestRun("zep-timing") {}

  // Runs the test on a fresh tape with the drive type of the settings; the screen's text.
  std::string run(std::uint8_t type, const std::string& faults = "", FakeScreen* given = nullptr) {
    settings_.set(type, 8, 8, 1, 2);
    pc::MachineScope scope(config(faults));
    EXPECT_EQ(scope.machine().setup_error(), "");
    FakeScreen own;
    FakeScreen& screen = given ? *given : own;
    timing_test_run(true, screen);
    if (faults.empty() && !given) {
      EXPECT_EQ(scope.machine().tape_position().index, 0u);  // rewound
    }
    return screen.out;
  }

  static std::string verdict(const std::string& out) {
    const std::size_t stars = out.rfind("*******\n\r");
    return stars == std::string::npos ? "" : out.substr(stars + 7);
  }
};

TEST_F(TimingTestRun, AHealthyDriveOfEveryTypeIsWithinItsLimits) {
  for (std::uint8_t type : {0x00, 0x20, 0x40, 0x80}) {
    SCOPED_TRACE(int(type));
    FakeScreen screen;
    const std::string out = run(type, "", &screen);
    EXPECT_EQ(verdict(out), "\n\rВсе параметры правильные.\n\rКонец теста.\n\r") << out;
    EXPECT_NE(out.find("\n\rЗадержка записи от НЛ                  :"), std::string::npos);
    EXPECT_NE(out.find("\n\r                    МП при записи\n\rМП1="), std::string::npos);
    EXPECT_TRUE(screen.log_text.starts_with("\n\n\nТест временных соотношений\n*****")) << screen.log_text;
    EXPECT_NE(screen.log_text.find("\n               МП при записи\nМП1="), std::string::npos);
    EXPECT_TRUE(screen.log_text.ends_with("*****\nВсе параметры правильные.\nКонец теста.\n")) << screen.log_text;
  }
}

TEST_F(TimingTestRun, EachTimingFaultFlagsItsParameter) {
  struct Case {
    std::uint8_t type;
    const char* faults;
    int parameter;
  };
  const Case cases[] = {
      {0x20, "load-point-start=800", 1}, {0x20, "stop-delay=9", 2},   {0x40, "stopping=60", 3},
      {0x40, "write-start=40", 4},       {0x40, "extended-gap=100", 6}, {0x20, "ready-delay=20", 7},
      {0x20, "mark-write=400", 8},       {0x20, "byte-time=130", 9},  {0x00, "erase-head", 10},
      {0x80, "mark-pass=400", 10},       {0x20, "record-gap=25", 11}, {0x40, "backspace-gap=20", 14},
      // a drive of the slower type set up as the faster
      {0x40, "drive=5003", 9},
      // every zone written with an error: the 800-byte write is given up
      {0x20, "write always crc", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    const std::string out = run(c.type, c.faults);
    const std::string v = verdict(out);
    EXPECT_NE(v.find("\n\rПараметр " + std::to_string(c.parameter) + " неправильный\n\r"), std::string::npos) << out;
    EXPECT_EQ(v.find("Все параметры правильные."), std::string::npos);
    EXPECT_TRUE(v.ends_with("\n\rКонец теста.\n\r"));
  }
}

TEST_F(TimingTestRun, AZoneThatNeverWritesCleanlyIsAWriteErrorNotATimeOut) {
  const std::string out = run(0x20, "write always crc");
  EXPECT_NE(out.find("Определение времени записи 800 байт ...\n\rОшибка записи"), std::string::npos) << out;
  EXPECT_EQ(out.find("Таймаут устройства"), std::string::npos) << out;
}

TEST_F(TimingTestRun, ADriveThatNeverAnswersTimesOutEveryStep) {
  const std::string out = run(0x20, "offline");
  const std::string v = verdict(out);
  for (int p = 1; p <= kTimingValues; ++p)
    EXPECT_NE(v.find("\n\rПараметр " + std::to_string(p) + " неправильный"), std::string::npos) << p << out;
  EXPECT_NE(out.find("\n\rТаймаут устройства"), std::string::npos);
}

TEST_F(TimingTestRun, SkippedStepsStayOutOfTheVerdict) {
  // A first run with a wrong extended gap leaves its value behind; the second skips that step.
  run(0x20, "extended-gap=50");
  FakeScreen screen;
  screen.answer = 1;  // stop the subtest
  screen.stop = [&screen] {
    return screen.popups == 0 && screen.out.ends_with("Определение задержки записи с РМП ...");
  };
  const std::string v = verdict(run(0x20, "", &screen));
  EXPECT_EQ(v, "\n\rПараметр 6 не измерялся\n\rИзмеренные параметры правильные."
               "\n\rКонец теста.\n\r");
}

TEST_F(TimingTestRun, StoppingTheWholeTestEndsItWithoutResults) {
  FakeScreen screen;
  screen.answer = 2;
  screen.stop = [&screen] { return screen.popups == 0 && screen.out.ends_with("Проверка стирающей головки ..."); };
  const std::string out = run(0x20, "", &screen);
  EXPECT_TRUE(out.ends_with("\n\n\rАварийное завершение\n\r\n\rКонец теста.\n\r")) << out;
  EXPECT_EQ(out.find("*****"), std::string::npos);
  EXPECT_TRUE(screen.log_text.ends_with("\n\nАварийное завершение\n\nКонец теста.\n"));
}

TEST_F(TimingTestRun, AProtectedTapeHoldsTheTestUntilAStop) {
  FakeScreen screen;
  screen.stop = [&screen] { return screen.key_waits >= 1; };
  const std::string out = run(0x20, "ring-off", &screen);
  EXPECT_EQ(out.find("Определение"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\r\nУстановлена защита записи, нажмите любую клавишу ...\n\rКонец теста.\n\r"));
}

TEST(TimingLimits, TheFourTypeCodesChooseTheirRows) {
  EXPECT_EQ(timing_limits(0x00).min[0], 456);
  EXPECT_EQ(timing_limits(0x20).min[0], 456);
  EXPECT_EQ(timing_limits(0x40).min[0], 516);
  EXPECT_EQ(timing_limits(0x80).min[0], 516);
  EXPECT_EQ(timing_limits(0x80).max[3], 31);
  for (std::uint8_t type : {0x00, 0x20, 0x40, 0x80}) EXPECT_EQ(timing_limits(type).min[9], 240);
}

}  // namespace
