/*
 * Maps port ranges to handlers: installing stores a copy of the handler at each port of the range
 * and returns a Handle whose reset empties those ports again. Readers and writers are kept apart,
 * so a device that does both holds two handles.
 */
#include "platform/machine/port_bus.h"

#include <cstdio>

namespace pc {

PortBus::Handle& PortBus::Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    reset();
    bus_ = other.bus_;
    first_ = other.first_;
    count_ = other.count_;
    reads_ = other.reads_;
    other.bus_ = nullptr;
  }
  return *this;
}

void PortBus::Handle::reset() {
  if (bus_) bus_->uninstall(first_, count_, reads_);
  bus_ = nullptr;
}

PortBus::Handle PortBus::install_reader(std::uint16_t first, std::uint16_t count, PortReader reader) {
  // The counter is 32 bits wide so that a range ending at port 0xFFFF still ends the loop.
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p)
    (p < kDecoded ? readers_[p] : high_readers_[std::uint16_t(p)]) = reader;
  return Handle(this, first, count, true);
}

PortBus::Handle PortBus::install_writer(std::uint16_t first, std::uint16_t count, PortWriter writer) {
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p)
    (p < kDecoded ? writers_[p] : high_writers_[std::uint16_t(p)]) = writer;
  return Handle(this, first, count, false);
}

// Ports are emptied by number, whoever installed last, so ranges of the same kind must not
// overlap.
void PortBus::uninstall(std::uint16_t first, std::uint16_t count, bool reads) {
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p) {
    if (reads) {
      if (p < kDecoded) readers_[p] = nullptr;
      else high_readers_.erase(std::uint16_t(p));
    } else {
      if (p < kDecoded) writers_[p] = nullptr;
      else high_writers_.erase(std::uint16_t(p));
    }
  }
}

std::uint8_t PortBus::unhandled_read(std::uint16_t port) {
  log_once(port, true);
  return 0xFF;
}

void PortBus::unhandled_write(std::uint16_t port) { log_once(port, false); }

void PortBus::log_once(std::uint16_t port, bool read) {
  // Bit 16 keeps reads apart from writes: a read of 0x3E0 is remembered as 0x103E0. An access made
  // before a log is set is remembered too and not reported later.
  if (!logged_.insert(std::uint32_t{port} | (read ? 0x10000u : 0u)).second || !log_) return;
  char line[64];
  std::snprintf(line, sizeof line, "port %03X: %s not handled", port, read ? "read" : "write");
  log_(line);
}

}  // namespace pc
