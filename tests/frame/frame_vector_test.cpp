// The controller's interrupt vector around a failed start, seen from inside the program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tape/mt_driver.h"
#include "tape/program_frame.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
  std::string text;
  bool hooked = false;  // the driver's handler on vector 0Dh while the box shows
};

std::vector<Seen> run_frame(const char* env_name, const std::string& trace_path) {
  ::setenv("ZEP_SCREEN", "headless", 1);
  ::setenv(env_name, "1", 1);
  ::setenv("ZEP_TRACE", trace_path.c_str(), 1);
  std::vector<Seen> seen;
  FrameHooks hooks;
  hooks.error_box = [&](const char* text) {
    seen.push_back({text, pc::getvect(0x0D) == mt_irq_handler});
  };
  const char* argv[] = {"solvard", "0", "6", "6", "6", "0", nullptr};
  EXPECT_EQ(program_frame_run(kFrameSolvard, hooks, 6, const_cast<char**>(argv)), 255);
  ::unsetenv(env_name);
  ::unsetenv("ZEP_TRACE");
  return seen;
}

TEST(FrameVector, HookedOnlyWhileTheDriverIsOpenAndClosedOnTheWayOut) {
  const fs::path dir = fs::temp_directory_path() / ("zep-frame-vec-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path cwd = fs::current_path();
  fs::copy_file(ZEP_BIN_DIR "/zep.hlp", dir / "zep.hlp", fs::copy_options::overwrite_existing);
  fs::copy_file(ZEP_BIN_DIR "/zep.hdx", dir / "zep.hdx", fs::copy_options::overwrite_existing);
  fs::current_path(dir);
  ::setenv("ZEP_TAPE", (dir / "tape.tap").c_str(), 1);

  // No controller: the probe fails before the vector is taken.
  const std::vector<Seen> absent = run_frame("ZEP_NO_CONTROLLER", (dir / "absent.trace").string());
  ASSERT_EQ(absent.size(), 1u);
  EXPECT_EQ(absent[0].text, mt_error_text(TapeDrive{}, MT_ERR_NO_INTERFACE));
  EXPECT_FALSE(absent[0].hooked);

  // Off line: open succeeds, the rewind fails; the box shows with the driver open and the exit
  // routine closes it (the close resets the controller after the failed rewind).
  const std::vector<Seen> offline = run_frame("ZEP_OFFLINE", (dir / "offline.trace").string());
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0].text, mt_error_text(TapeDrive{}, MT_ERR_NOT_SELECTED));
  EXPECT_TRUE(offline[0].hooked);
  std::ifstream trace(dir / "offline.trace");
  std::vector<std::string> commands;
  for (std::string line; std::getline(trace, line);) {
    const std::size_t at = line.find(" cmd=");
    if (at != std::string::npos) commands.push_back(line.substr(at + 8, line.find(' ', at + 8) - at - 8));
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"reset", "rewind", "reset"}));

  ::unsetenv("ZEP_TAPE");
  fs::current_path(cwd);
  fs::remove_all(dir);
}

}  // namespace
