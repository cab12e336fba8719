// The ganvik tests on the emulated drive: the driver in its ganvik flavour, the drive settings
// in use (type 0x20 until a test sets others), and a fresh tape image for each machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/machine/machine_model.h"
#include "tape/drive_settings.h"
#include "tape/test_driver.h"
#include "tests/common/temp_dir.h"

namespace {

class DriveTestRun : public ::testing::Test {
 protected:
  // `prefix` names the scratch directory (one of its own: the same test may run at once from
  // another build tree).
  explicit DriveTestRun(const std::string& prefix) : dir_(prefix) {}
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    tape_drv_set_flavour(TapeDrvFlavour::ganvik);
    settings_.set(0x20, 8, 8, 1, 2);
    tape_drv_use_settings(&settings_);
  }
  void TearDown() override { tape_drv_use_settings(nullptr); }

  // A machine on a new tape image; `capacity` in bytes puts the end-of-tape marker there.
  pc::MachineConfig config(const std::string& faults = "", std::uint64_t capacity = 0) {
    pc::MachineConfig c;
    c.tape_path = dir_ / ("t" + std::to_string(tapes_++) + ".tap");
    c.fault_script = faults;
    c.capacity_bytes = capacity;
    return c;
  }

  DriveSettings settings_;
  zep_test::TempDir dir_;
  int tapes_ = 0;
};

}  // namespace
