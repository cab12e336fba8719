#include "platform/machine/pic8259.h"

#include <bit>
#include <cstdio>

namespace pc {

Pic8259::Pic8259(PortBus& bus) {
  read_handle_ = bus.install_reader(0x20, 2, [this](std::uint16_t port) -> std::uint8_t {
    if (port == 0x21) return imr_;
    return read_isr_ ? isr_ : irr_;
  });
  write_handle_ = bus.install_writer(0x20, 2, [this](std::uint16_t port, std::uint8_t value) {
    if (port == 0x20) command(value);
    else data(value);
  });
}

void Pic8259::raise(int line) {
  const std::uint8_t bit = std::uint8_t(1u << (line & 7));
  if (!(lines_ & bit)) irr_ |= bit;  // edge-triggered: only a rising edge requests
  lines_ |= bit;
}

void Pic8259::lower(int line) {
  const std::uint8_t bit = std::uint8_t(1u << (line & 7));
  lines_ &= std::uint8_t(~bit);
  irr_ &= std::uint8_t(~bit);
}

int Pic8259::deliverable_line() const {
  const std::uint8_t ready = irr_ & std::uint8_t(~imr_);
  if (!ready) return -1;
  // the highest priority (lowest line) asking or in service decides: a request of this or
  // higher priority being served holds the rest back
  const int line = std::countr_zero(unsigned(ready | isr_));
  return isr_ & (1u << line) ? -1 : line;
}

int Pic8259::pending_vector() const {
  const int line = deliverable_line();
  return line < 0 ? -1 : vector_base_ + line;
}

void Pic8259::acknowledge() {
  const int line = deliverable_line();
  if (line < 0) return;
  const std::uint8_t bit = std::uint8_t(1u << line);
  irr_ &= std::uint8_t(~bit);
  isr_ |= bit;
}

void Pic8259::command(std::uint8_t value) {
  if (value & 0x10) {  // ICW1: initialisation starts
    init_step_ = 1;
    expect_icw4_ = value & 0x01;
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    if (!(value & 0x02) && log_) log_("pic: cascade mode not handled");
    if ((value & 0x08) && log_) log_("pic: level triggered mode not handled");
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3
    if (value & 0x02) read_isr_ = value & 0x01;
    if ((value & 0x04) && log_) log_("pic: poll command not handled");
    return;
  }
  // OCW2: end of interrupt and rotation
  switch (value & 0xE0) {
    case 0x20:  // non-specific end of interrupt: the highest level in service
      for (int line = 0; line < 8; ++line) {
        if (isr_ & (1u << line)) {
          isr_ &= std::uint8_t(~(1u << line));
          break;
        }
      }
      break;
    case 0x60:  // specific end of interrupt
      isr_ &= std::uint8_t(~(1u << (value & 7)));
      break;
    default:
      if (log_) {
        char line[48];
        std::snprintf(line, sizeof line, "pic: command %02X not handled", value);
        log_(line);
      }
      break;
  }
}

void Pic8259::data(std::uint8_t value) {
  switch (init_step_) {
    case 1:
      vector_base_ = value & 0xF8;
      init_step_ = expect_icw4_ ? 3 : 0;  // single mode: no ICW3
      return;
    case 3:
      if (!(value & 0x01) && log_) log_("pic: 8080 mode not handled");
      init_step_ = 0;
      return;
    default:
      imr_ = value;
      return;
  }
}

}  // namespace pc
