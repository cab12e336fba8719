// The start-up frame run in a built program: the command line, the help file, the order of
// allocation and driver open per program, the exit codes and the exit report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

using RunResult = zep_test::HeadlessRun;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // Runs `program` (a path) with the words, from the scratch directory, headless.
  RunResult run(const std::string& program, const std::string& words, const std::string& keys,
                const std::string& env = "") {
    return zep_test::run_headless(dir_.path(), program, words, keys, env);
  }

  // The demo under a program's name (a link to the built one, which finds the help beside it).
  std::string as(const std::string& name) {
    const std::string link = dir_ / name;
    if (!fs::exists(link)) fs::create_symlink(ZEP_BIN_DIR "/framedemo", link);
    return link;
  }

  zep_test::TempDir dir_{"zep-frame"};
};

constexpr const char* kMenu = "═ Проба ═";
constexpr const char* kBadCount = " Недопустимое число параметров ";
constexpr const char* kBadValue = " Недопустимые параметры ";

TEST_F(FrameTest, CommandLine) {
  struct Case {
    const char* words;
    const char* shown;
    int code;
  };
  const Case cases[] = {
      {"0 6 6 6 0", kMenu, 1},
      {"3 99 99 99 1", kMenu, 1},
      {"0 6 6 6 0 extra 9", kMenu, 1},
      {"zero 6 6 6 0", kMenu, 1},  // no digits: 0
      {"4 6 6 6 0", kBadValue, 255},
      {"-1 6 6 6 0", kBadValue, 255},
      {"0 100 6 6 0", kBadValue, 255},
      {"0 6 100 6 0", kBadValue, 255},
      {"0 6 6 100 0", kBadValue, 255},
      {"0 6 6 6 2", kBadValue, 255},
      {"65536 6 6 6 0", kBadValue, 255},  // 0 in its low 16 bits
      {"0 6 6 6", kBadCount, 255},
      {"", kBadCount, 255},
  };
  for (const Case& c : cases) {
    const RunResult r = run(as("solvard"), c.words, "dump\nkey Enter\nkey Esc\n");
    EXPECT_EQ(r.exit_code, c.code) << c.words << "\n" << r.out;
    EXPECT_TRUE(contains(r.dump, c.shown)) << c.words << "\n" << r.dump;
    // A refused command line never reaches the controller.
    if (c.code == 255) {
      EXPECT_EQ(r.trace, "") << c.words;
    }
  }
}

TEST_F(FrameTest, NoHelpFileEndsBeforeTheController) {
  // A copy away from the help files, run where there are none either.
  const fs::path alone = fs::path(dir_.path()) / "alone";
  fs::create_directory(alone);
  fs::copy_file(ZEP_BIN_DIR "/framedemo", alone / "framedemo");
  for (const char* name : {"orsel", "solvard", "tivra", "hesko", "menkot", "dravin", "prubel"}) {
    fs::create_symlink(alone / "framedemo", alone / name);
    const RunResult r = run((alone / name).string(), "0 6 6 6 0", "key Esc\n", "PATH=/usr/bin:/bin");
    EXPECT_EQ(r.exit_code, 255) << name;
    EXPECT_EQ(r.out, "\tОшибка открытия файла справки\n") << name;
    EXPECT_EQ(r.trace, "") << name;
    EXPECT_EQ(r.dump, "") << name;  // the screen was never used
  }
}

TEST_F(FrameTest, OrderExitCodesAndMessagesPerProgram) {
  struct Case {
    const char* name;
    int code;
    const char* first_box;  // no memory and no controller: what comes first
  };
  const char* kMemory = " Не хватает памяти ";
  const char* kNoInterface = "     Интерфейс не обнаружен      ";
  const Case cases[] = {
      {"orsel", 1, kMemory},       {"solvard", 1, " Нет памяти "}, {"tivra", 1, kMemory},
      {"hesko", 1, kNoInterface},  {"menkot", 0, kNoInterface},    {"dravin", 0, kNoInterface},
      {"prubel", 0, kNoInterface},
  };
  for (const Case& c : cases) {
    const RunResult normal = run(as(c.name), "0 6 6 6 0", "key Esc\n");
    EXPECT_EQ(normal.exit_code, c.code) << c.name;
    const RunResult failed = run(as(c.name), "0 6 6 6 0", "dump\nkey Enter\n",
                           "ZEP_DEMO_NO_MEMORY=1 ZEP_NO_CONTROLLER=1");
    EXPECT_EQ(failed.exit_code, 255) << c.name;
    EXPECT_TRUE(contains(failed.dump, c.first_box)) << c.name << "\n" << failed.dump;
  }
}

TEST_F(FrameTest, DriverFailuresEndThroughTheExitRoutine) {
  const RunResult absent = run(as("solvard"), "0 6 6 6 0", "dump\nkey Enter\n", "ZEP_NO_CONTROLLER=1");
  EXPECT_EQ(absent.exit_code, 255);
  EXPECT_TRUE(contains(absent.dump, "     Интерфейс не обнаружен      ")) << absent.dump;

  const RunResult offline = run(as("solvard"), "0 6 6 6 0", "dump\nkey Enter\n", "ZEP_OFFLINE=1");
  EXPECT_EQ(offline.exit_code, 255);
  EXPECT_TRUE(contains(offline.dump, "       НМЛ не выбран     ")) << offline.dump;

  const RunResult build = run(as("solvard"), "0 6 6 6 0", "key Esc\n", "ZEP_DEMO_BUILD_FAILS=1");
  EXPECT_EQ(build.exit_code, 255);
}

TEST_F(FrameTest, FreeMemoryReportedByOrselAndPrubelOnly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator gives no heap figures";
#endif
  for (const char* name : {"orsel", "prubel", "solvard", "menkot", "dravin"}) {
    const RunResult leak = run(as(name), "0 6 6 6 0", "key Esc\n", "ZEP_DEMO_LEAK=1");
    const bool reported = std::string(name) == "orsel" || std::string(name) == "prubel";
    EXPECT_EQ(contains(leak.out, "\tFree memory: "), reported) << name << ": " << leak.out;
    unsigned long long at_start = 0, at_exit = 0;
    if (reported &&
        std::sscanf(leak.out.c_str(), "\tFree memory: %llu %llu\n", &at_start, &at_exit) == 2) {
      EXPECT_GE(at_exit, at_start + 8192) << leak.out;  // the bytes kept past the exit routine
    }
  }
}

// A start that fails at the drive (no controller, an image another program holds) reports no
// memory held at exit: neither the box shown nor the note on the image counts.
TEST_F(FrameTest, AFailedStartReportsNoMemoryHeld) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator gives no heap figures";
#endif
  const std::string image = dir_ / "tape.tap";
  std::ofstream(image).close();
  for (const char* name : {"orsel", "prubel"}) {
    const RunResult absent = run(as(name), "0 6 6 6 0", "key Enter\n", "ZEP_NO_CONTROLLER=1");
    EXPECT_EQ(absent.exit_code, 255) << name;
    EXPECT_EQ(absent.out, "") << name;
  }
  const int held = ::open(image.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  for (const char* name : {"orsel", "prubel"}) {
    const RunResult r = run(as(name), "0 6 6 6 0", "key Enter\n");
    EXPECT_EQ(r.exit_code, 255) << name;
    EXPECT_TRUE(contains(r.out, "tape.tap: in use by another program\n")) << name << ": " << r.out;
    EXPECT_FALSE(contains(r.out, "Free memory")) << name << ": " << r.out;
  }
  ::close(held);
}

TEST_F(FrameTest, MenuRunsTheToolsOverTheOpenDrive) {
  std::ofstream(dir_ / "DATA.TXT") << "x";
  const RunResult r = run(as("solvard"), "0 6 6 6 0", "key Enter\nkey Down\nkey Enter\ndump\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.dump, "Перемотка выполнена") || contains(r.dump, "Файлов: ")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "DATA.TXT")) << r.dump;
}

}  // namespace
