// Esc from the key queue ends a driver operation with MT_ERR_ESC after the piece or record in
// hand has completed; the tape is not moved back. The key script gives every poll an Esc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tape/driver_fixture.h"
#include "tape/mt_driver.h"

namespace {

using drvtest::Bench;
using drvtest::TapBuilder;

// Set before anything asks for the keyboard: headless, with a script of keys pressed while the
// program is busy.
const std::string kScript = [] {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zep-driver-keys-" + std::to_string(::getpid()) + ".txt"))
                               .string();
  std::ofstream out(path);
  for (int i = 0; i < 100; ++i) out << "async key Esc\n";
  ::setenv("ZEP_SCREEN", "headless", 1);
  ::setenv("ZEP_KEYS", path.c_str(), 1);
  std::atexit([] { std::filesystem::remove(std::getenv("ZEP_KEYS")); });
  return path;
}();

class EscPoll : public ::testing::Test {
 protected:
  void start(const TapBuilder& tape) {
    bench_ = std::make_unique<Bench>(tape);
    ASSERT_EQ(mt_open(drive_, 0, 1, 1, 1, 0), 0);
    bench_->clear_trace();
  }
  void TearDown() override {
    if (bench_) mt_close(drive_);
  }
  TapeDrive drive_;
  std::unique_ptr<Bench> bench_;
};

TEST_F(EscPoll, LongSpaceStopsAfterThePieceInHand) {
  start(TapBuilder().records(1000, 4));
  EXPECT_EQ(mt_command(drive_, MT_CMD_SPACE_FWD, 1000), MT_ERR_ESC);
  EXPECT_EQ(bench_->position(), 256u);
  EXPECT_EQ(bench_->commands(), "F256");
}

TEST_F(EscPoll, FileSkipStopsAfterThePieceInHand) {
  start(TapBuilder().records(600, 4).mark());
  EXPECT_EQ(mt_command(drive_, MT_CMD_SKIP_FILES_FWD, 1), MT_ERR_ESC);
  EXPECT_EQ(bench_->position(), 256u);
  EXPECT_EQ(bench_->commands(), "F256");
}

TEST_F(EscPoll, ARecordReadOrWrittenStaysDone) {
  start(TapBuilder().record(100, 9).record(100));
  EXPECT_EQ(mt_read_block(drive_, bench_->buffer(), 8192), MT_ERR_ESC);
  EXPECT_EQ(bench_->data()[0], 9);
  EXPECT_EQ(bench_->position(), 1u);
  EXPECT_EQ(mt_write_block(drive_, bench_->buffer(), 64), MT_ERR_ESC);
  EXPECT_EQ(bench_->position(), 2u);
  EXPECT_EQ(bench_->commands(), "R W");
}

TEST_F(EscPoll, ShortSpacesAreNotPolled) {
  start(TapBuilder().records(300, 4));
  EXPECT_EQ(mt_command(drive_, MT_CMD_SPACE_FWD, 255), 0);
  EXPECT_EQ(mt_command(drive_, MT_CMD_REWIND, 0), 0);
}

}  // namespace
