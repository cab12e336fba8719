// The tests inside the program: `ganvik mtcom` (and the other keywords) run headless write their
// findings to the message log, and a stop key during the test brings up the stop question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/console/cp866.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::slurp;

// Each test gets a scratch directory of its own, and run() clears nothing in it: a second run in
// the same test starts with whatever the first left there, tape.tap included.
class MtcomRun : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so run() never builds its paths and its
  // `cd` from an empty directory name.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // Runs `ganvik KEYWORD`; the log comes back as UTF-8.
  int run(const std::string& keys, const std::string& faults, const std::string& keyword = "mtcom") {
    // The temporary stream is closed at the end of this statement, so the keys are on disk before
    // the program starts.
    std::ofstream(dir_ / "keys", std::ios::binary) << keys;
    // Settings inherited from the caller's environment are dropped first, so they can't change the
    // result. The file names are relative and rely on the `cd`; if that fails, the program isn't
    // started. `faults` stands between single quotes and must hold none itself; `keyword` goes to
    // the shell unquoted.
    const std::string cmd = "cd '" + dir_.path() +
                            "' && env -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE -u ZEP_PACE -u ZEP_MOUSE"
                            " ZEP_SCREEN=headless ZEP_KEYS=keys ZEP_DUMP=dump ZEP_TAPE=tape.tap"
                            " ZEP_FAULTS='" + faults + "' '" ZEP_BIN_DIR "/ganvik' " + keyword +
                            " </dev/null >out 2>&1";
    const int status = std::system(cmd.c_str());
    log = cp866::to_utf8_text(slurp(dir_ / "ganvik.tst"));
    dump = slurp(dir_ / "dump");
    return zep_test::exit_code(status);
  }

  zep_test::TempDir dir_{"zep-mtcom"};
  std::string log, dump;
};

// A report opens with its own "\n\n" and fits between these two. With no report they join into the
// whole log of a healthy run: one line end here and two from kClosing give the three before
// "Конец".
const std::string kHeader = "\n\n\nТест команд.\n";
const std::string kClosing = "\n\nКонец теста команд\n";

TEST_F(MtcomRun, FindingsGoToTheLog) {
  struct Case {
    const char* faults;
    const char* log;  // the whole log, or a report it holds
    bool whole;
  };
  const Case cases[] = {
      {"", "\n\n\nТест команд.\n\n\nКонец теста команд\n", true},
      {"no-lost", "\n\nТест 10. Не установился разряд 'Потеря данных' при незапущенном DMA\nРС    РК    РОШ   РСБ", false},
      {"no-long-flag", "\n\nТест 13. Не установился признак длинной зоны\nРС", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    // Findings don't change the exit code: it is 0 with a fault as well, so only the log tells the
    // runs apart.
    EXPECT_EQ(run("", c.faults), 0);
    if (c.whole) {
      EXPECT_EQ(log, c.log);
    } else {
      EXPECT_TRUE(log.starts_with(kHeader)) << log;
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      EXPECT_TRUE(log.ends_with(kClosing)) << log;
    }
  }
}

TEST_F(MtcomRun, EscDuringTheTestAsksHowToStop) {
  // Esc comes while the test runs; the question waits for its answer: the second row stops
  // the whole test.
  EXPECT_EQ(run("async key Esc\ndump\nkey Down\nkey Enter\n", ""), 0);
  EXPECT_NE(dump.find("│ Прервать подтест│"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" * Тест команд УУНМЛ * "), std::string::npos) << dump;
  // A stopped test still writes its closing line, after the abort message.
  EXPECT_EQ(log, kHeader + "\n\nАварийное завершение\n" + kClosing);
}

TEST_F(MtcomRun, TheExchangeTestByKeyword) {
  // The settings as the program comes: subtest 1, 256 zones, write errors rewritten.
  EXPECT_EQ(run("", "write at=5 crc", "MTDATA"), 0);
  EXPECT_TRUE(log.starts_with("\n\n\n *******  Тест обмена *******\n")) << log;
  EXPECT_NE(log.find("\n\n Тест 1. Запись по 1-ой зоне на НМЛ до КЛ.\n******** Конец ленты ********"
                     "\nОшибок записи: 1\nУстранено    : 1\n\n*****************************"
                     "\nКонец выполнения теста обмена\n*****************************\n"),
            std::string::npos)
      << log;
}

TEST_F(MtcomRun, TheTimingTestByKeyword) {
  EXPECT_EQ(run("", "", "mttime"), 0);
  EXPECT_TRUE(log.starts_with("\n\n\nТест временных соотношений\n*****")) << log;
  EXPECT_TRUE(log.ends_with("*****\nВсе параметры правильные.\nКонец теста.\n")) << log;
  // The same test on a faulty erase head: the measured value is 0 and the verdict names parameter
  // 10.
  EXPECT_EQ(run("", "erase-head", "mttime"), 0);
  EXPECT_NE(log.find("\nПроверка стирающей головки             :0\n"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("*****\nПараметр 10 неправильный\nКонец теста.\n")) << log;
}

TEST_F(MtcomRun, AllRunsTheThreeTestsInTurn) {
  EXPECT_EQ(run("", "", "all"), 0);
  const std::size_t command = log.find("\n\n\nТест команд.\n\n\nКонец теста команд\n");
  const std::size_t timing = log.find("\n\n\nТест временных соотношений\n");
  const std::size_t exchange = log.find("\n\n\n *******  Тест обмена *******\n");
  EXPECT_EQ(command, 0u) << log;
  EXPECT_LT(command, timing);
  EXPECT_LT(timing, exchange);
  // A text that isn't found gives npos, the largest value, so the comparison above would pass with
  // the exchange test missing. A missing timing test already fails there, as npos is less than
  // nothing.
  EXPECT_NE(exchange, std::string::npos);
  EXPECT_NE(log.find("\nВсе параметры правильные.\nКонец теста.\n"), std::string::npos);
  EXPECT_TRUE(log.ends_with("\nОшибок записи: 0\n\n*****************************\nКонец выполнения теста обмена\n*****************************\n"));
}

}  // namespace
