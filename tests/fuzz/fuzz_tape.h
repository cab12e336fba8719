// What the tape-format targets share: the input mounted as the tape image of the emulated
// drive, a scratch directory for the files a copy from tape writes, and every box the formats
// show (an existing file, a message) answered by its last button, so a run never waits for a key.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_file.h"
#include "platform/machine/machine.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"
#include "toolkit/boxes.h"
#include "toolkit/event.h"
#include "toolkit/window_stack.h"

namespace fuzz {

inline constexpr std::uint16_t kTab = 0x0F09, kEnter = 0x1C0D;

// A keyboard where Tab and Enter are pressed in turn whenever a box waits (boxes lock Esc):
// " ~Нет " for a question, " ~Выход " for a message. A box that keeps waiting after many
// of them is a hang the target reports.
class AnswerLast : public InputPort {
 public:
  std::uint16_t key_peek() override { return pending_; }
  std::uint16_t key_read() override {
    const std::uint16_t k = pending_;
    pending_ = 0;
    return k;
  }
  void mouse_call(mouse::Regs& r) override { r.bx = 0; }
  void wait() override {
    if (++waits_ > 10000) std::abort();
    pending_ = (waits_ & 1) ? kTab : kEnter;
  }
  void reset() { waits_ = 0; }

 private:
  std::uint16_t pending_ = 0;
  int waits_ = 0;
};

// Once per process: the headless screen, the error routine silenced, the boxes on AnswerLast.
inline AnswerLast& tape_target_setup() {
  static AnswerLast input;
  static Keyboard keyboard{input};
  static Mouse mouse{input};
  static EventSource source{&keyboard, &mouse};
  static const bool done = [] {
    ::setenv("ZEP_SCREEN", "headless", 1);
    set_error_routine([](const char*, const char*) {});
    box_set_event_source(&source);
    return true;
  }();
  (void)done;
  return input;
}

// A directory of its own for what one input's copies write, emptied after each input.
class ScratchDir {
 public:
  ScratchDir() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/zep-fuzz-" + std::to_string(::getpid()) + ".d";
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The input as the tape in drive 0, opened at the load point, with a DMA buffer of `buffer_size`.
class TapeSession {
 public:
  TapeSession(const std::uint8_t* data, std::size_t size, std::size_t buffer_size) : file_("tap") {
    tape_target_setup().reset();
    if (!file_.write(data, size)) return;
    pc::MachineConfig config;
    config.tape_path = file_.path();
    machine_ = std::make_unique<pc::MachineScope>(config);
    buffer_ = std::make_unique<pc::DmaBuffer>(buffer_size);
    open_ = mt_open(drive, 0, 1, 1, 1, 0) == 0;
  }
  ~TapeSession() {
    window_stack().close_all();
    if (open_) mt_close(drive);
    buffer_.reset();
    machine_.reset();
  }
  TapeSession(const TapeSession&) = delete;
  TapeSession& operator=(const TapeSession&) = delete;

  bool ok() const { return open_; }
  pc::DmaBuffer& buffer() { return *buffer_; }
  TapeDrive drive;

 private:
  ScratchFile file_;
  std::unique_ptr<pc::MachineScope> machine_;
  std::unique_ptr<pc::DmaBuffer> buffer_;
  bool open_ = false;
};

}  // namespace fuzz
