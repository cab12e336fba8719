// The emulated machine for the tests of the tape modules: a scratch directory with the tape
// image, the driver open on it, the program's tape buffer, and the error routine recorded.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/machine/machine.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"
#include "tests/common/tap_image.h"
#include "tests/common/temp_dir.h"

namespace zep_test {

inline Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A date for the label clocks of the tests.
inline dos::DateTime test_date(int year, int day_of_year) {
  dos::DateTime d;
  d.year = year;
  d.day_of_year = day_of_year;
  return d;
}

// One scratch directory, one machine with a tape image, the driver open on it.
class TapeRig {
 public:
  explicit TapeRig(std::size_t buffer_size = 65536, const std::string& prefix = "zep-tape")
      : buffer_size_(buffer_size), dir_(prefix) {
    set_error_routine([this](const char*, const char* text) { errors.emplace_back(text); });
  }
  ~TapeRig() {
    stop();
    set_error_routine({});
  }
  TapeRig(const TapeRig&) = delete;
  TapeRig& operator=(const TapeRig&) = delete;

  // Loads the tape and opens the driver (at the load point). `faults` as ZEP_FAULTS; a
  // `capacity` in bytes puts the end-of-tape marker there.
  void load(const Tape& tape, const std::string& faults = "", std::uint64_t capacity = 0) {
    stop();
    write_bytes(tap(), tap_bytes(tape));
    pc::MachineConfig c;
    c.tape_path = tap();
    c.fault_script = faults;
    c.capacity_bytes = capacity;
    scope_ = std::make_unique<pc::MachineScope>(c);
    buffer_ = std::make_unique<pc::DmaBuffer>(buffer_size_);
    ASSERT_EQ(mt_open(drive, 0, 1, 1, 1, 0), 0);
  }
  // The tape as it is now on the image.
  Tape tape() const {
    pc::flush_tape_image();
    return parse_tap(read_bytes(tap()));
  }
  void stop() {
    if (!scope_) return;
    mt_close(drive);
    buffer_.reset();
    scope_.reset();
  }

  std::string tap() const { return dir_ / "tape.tap"; }
  std::string path(const std::string& name) const { return dir_ / name; }
  // A folder made in the scratch directory, for the PC side of the copies.
  std::string folder(const std::string& name) const {
    const std::string p = path(name);
    std::filesystem::create_directory(p);
    return p;
  }
  const std::string& dir() const { return dir_.path(); }
  pc::DmaBuffer& buffer() { return *buffer_; }
  // The machine of the loaded tape (for its controller trace).
  pc::Machine& machine() { return scope_->machine(); }

  TapeDrive drive;
  std::vector<std::string> errors;  // CP866 texts, in order

 private:
  std::size_t buffer_size_;
  TempDir dir_;
  std::unique_ptr<pc::MachineScope> scope_;
  std::unique_ptr<pc::DmaBuffer> buffer_;
};

}  // namespace zep_test
