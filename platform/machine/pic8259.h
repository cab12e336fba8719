// The 8259 interrupt controller at ports 0x20-0x21, as the BIOS leaves it: edge-triggered, vectors
// 08h-0Fh for lines 0-7, fully nested. A device raises its line on an event and lowers it when the
// request is withdrawn; a request withdrawn before it was delivered is forgotten, so a stale one
// never ends a later wait early.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine/port_bus.h"

namespace pc {

class Pic8259 {
 public:
  // The bus must outlive the controller.
  explicit Pic8259(PortBus& bus);

  void raise(int line);  // a rising edge requests an interrupt
  void lower(int line);

  // The vector of the request the CPU would take now, or -1.
  int pending_vector() const;
  // Whether an unmasked line asks (pending_vector() may still hold it back for one in service).
  bool has_request() const { return (irr_ & ~imr_) != 0; }
  // The CPU takes the request: in service from now until the end of interrupt.
  void acknowledge();

  std::uint8_t mask() const { return imr_; }
  std::uint8_t requests() const { return irr_; }
  std::uint8_t in_service() const { return isr_; }

  void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }

 private:
  int deliverable_line() const;
  void command(std::uint8_t value);
  void data(std::uint8_t value);

  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t imr_ = 0xB8;  // the BIOS enables timer, keyboard, cascade and line 6
  std::uint8_t lines_ = 0;
  std::uint8_t vector_base_ = 0x08;
  int init_step_ = 0;  // initialisation words still expected
  bool expect_icw4_ = false;
  bool read_isr_ = false;
  std::function<void(const std::string&)> log_;
  PortBus::Handle read_handle_;
  PortBus::Handle write_handle_;
};

}  // namespace pc
