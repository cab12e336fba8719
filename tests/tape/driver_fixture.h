// Tape images for the driver tests, written byte by byte in the SIMH layout: each record a
// 32-bit little-endian length, the data padded to even, the length again; 0 a tape mark.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine_model.h"
#include "tests/common/temp_dir.h"

namespace drvtest {

class TapBuilder {
 public:
  // A record of `length` bytes; byte i holds (seed + i) & 0xFF.
  TapBuilder& record(std::uint32_t length, std::uint8_t seed = 0) {
    word(length);
    for (std::uint32_t i = 0; i < length; ++i) bytes_.push_back(static_cast<std::uint8_t>(seed + i));
    if (length % 2) bytes_.push_back(0);
    word(length);
    return *this;
  }
  TapBuilder& records(int n, std::uint32_t length) {
    for (int i = 0; i < n; ++i) record(length, static_cast<std::uint8_t>(i));
    return *this;
  }
  TapBuilder& mark() {
    word(0);
    return *this;
  }
  void write(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()),
              static_cast<std::streamsize>(bytes_.size()));
  }

 private:
  void word(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

using zep_test::TempDir;

// The commands the controller took, as words: R read, W write, G write with gap, M tape mark,
// F<n>/B<n> space forward/back n records, RW rewind, RS reset, C<hex> any other code.
inline std::string command_words(const pc::Trace& trace) {
  std::string out;
  for (const pc::TraceEntry& e : trace.entries()) {
    if (e.is_note) continue;
    const int code = e.command & 0x1F;
    const int records = e.counter == 0 ? 256 : 256 - e.counter;
    std::string word;
    switch (code) {
      case 1: word = "R"; break;
      case 2: word = "W"; break;
      case 3: word = "M"; break;
      case 4: word = "F" + std::to_string(records); break;
      case 6: word = "G"; break;
      case 13: word = "B" + std::to_string(records); break;
      case 15: word = "RW"; break;
      case 16: word = "RS"; break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "C%02X", e.command);
        word = hex;
      }
    }
    if (e.note == "busy") word += "!";
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// A machine with a tape image written for the test, and a DMA buffer in its memory.
class Bench {
 public:
  explicit Bench(const TapBuilder& tape, pc::MachineConfig config = {}) {
    config.tape_path = dir_ / "tape.tap";
    tape.write(config.tape_path);
    scope_ = std::make_unique<pc::MachineScope>(config);
    buffer_ = std::make_unique<pc::DmaBuffer>(kBufferSize);
  }
  // A bench whose image the test writes itself (or leaves missing).
  static pc::MachineConfig config_for(const std::filesystem::path& image) {
    pc::MachineConfig config;
    config.tape_path = image.string();
    return config;
  }

  static constexpr std::size_t kBufferSize = 8192;

  pc::Machine& machine() { return scope_->machine(); }
  pc::FarPtr buffer() const { return buffer_->far(); }
  std::uint8_t* data() const { return buffer_->data(); }
  // Records and tape marks before the head (erase gaps, which writes after a space back or with
  // the extended gap leave, are not counted).
  std::size_t position() {
    const auto& image = machine().drive().image();
    std::size_t n = 0;
    for (std::size_t i = 0; i < image.index() && i < image.objects().size(); ++i)
      if (image.objects()[i].kind != pc::ObjectKind::gap) ++n;
    return n;
  }
  std::string commands() { return command_words(machine().trace()); }
  void clear_trace() { machine().trace().clear(); }
  void faults(const std::string& rules) {
    std::string error;
    ASSERT_TRUE(machine().faults().parse(rules, &error)) << error;
  }
  std::uint64_t now_ms() const { return pc::now_us() / 1000; }
  std::string image_path() { return machine().tape_path(); }

 private:
  TempDir dir_;
  std::unique_ptr<pc::MachineScope> scope_;
  std::unique_ptr<pc::DmaBuffer> buffer_;
};

}  // namespace drvtest
