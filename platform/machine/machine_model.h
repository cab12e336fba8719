// The emulated machine itself, for the code that sets it up and for tests: its devices, the tape
// position, the trace, fault injection and the operator's hands on the drive. Programs use the
// free functions of machine.h instead.
#pragma once

#include <memory>
#include <string>

#include "platform/machine/conventional_memory.h"
#include "platform/machine/dma8237.h"
#include "platform/machine/faults.h"
#include "platform/machine/machine.h"
#include "platform/machine/pic8259.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/tape_controller.h"
#include "platform/machine/tape_drive.h"
#include "platform/machine/trace.h"
#include "platform/machine/virtual_clock.h"

namespace pc {

// The operator at the drive.
enum class OperatorEvent { offline, online, unload, remove_ring, insert_ring, load };

class Machine {
 public:
  static constexpr std::uint64_t kPortAccessNs = 990;  // one I/O instruction

  explicit Machine(const MachineConfig& config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The CPU's side. An I/O instruction takes its time, then reaches the device.
  std::uint8_t in(std::uint16_t port) {
    clock_.advance_by(kPortAccessNs);
    return bus_.read(port);
  }
  void out(std::uint16_t port, std::uint8_t value) {
    clock_.advance_by(kPortAccessNs);
    bus_.write(port, value);
  }
  void cli() { interrupts_enabled_ = false; }
  void sti();
  bool interrupts_enabled() const { return interrupts_enabled_; }
  Handler vector(int number) const { return vectors_[number & 0xFF]; }
  void set_vector(int number, Handler handler) { vectors_[number & 0xFF] = handler; }
  void idle();
  void delay_ms(unsigned ms);
  unsigned skip_quiet_ms(unsigned limit);
  std::uint64_t now_us() const { return clock_.now() / kNsPerUs; }

  // The devices.
  PortBus& bus() { return bus_; }
  VirtualClock& clock() { return clock_; }
  Pic8259& pic() { return pic_; }
  Dma8237& dma() { return dma_; }
  ConventionalMemory& memory() { return memory_; }
  TapeDrive& drive() { return drive_; }
  TapeController* controller() { return controller_.get(); }  // null when the card is absent

  // The tape.
  TapePosition tape_position() const;
  const std::string& tape_path() const { return config_.tape_path; }
  std::uint64_t capacity_bytes() const { return capacity_; }

  // The trace of commands (also written to the trace file when one is named).
  const Trace& trace() const { return trace_; }
  Trace& trace() { return trace_; }

  // Faults: rules as in a fault script, or built in code.
  FaultSet& faults() { return faults_; }
  bool add_faults(const std::string& script, std::string* error = nullptr);

  void operator_event(OperatorEvent event);

  // What went wrong setting the machine up (an unreadable image, a bad fault rule), or empty.
  const std::string& setup_error() const { return setup_error_; }

 private:
  void deliver_interrupts() {
    if (interrupts_enabled_ && pic_.has_request()) deliver_pending();
  }
  void deliver_pending();

  MachineConfig config_;
  std::uint64_t capacity_;
  std::string setup_error_;
  VirtualClock clock_;
  PortBus bus_;
  ConventionalMemory memory_;
  Trace trace_;
  FaultSet faults_;
  Pic8259 pic_;
  Dma8237 dma_;
  TapeDrive drive_;
  std::unique_ptr<TapeController> controller_;
  Handler vectors_[256] = {};
  bool interrupts_enabled_ = true;
  int delivering_ = 0;
};

// The current machine, or null.
Machine* current_machine();

}  // namespace pc
