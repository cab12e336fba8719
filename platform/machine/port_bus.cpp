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
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p) readers_[std::uint16_t(p)] = reader;
  return Handle(this, first, count, true);
}

PortBus::Handle PortBus::install_writer(std::uint16_t first, std::uint16_t count, PortWriter writer) {
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p) writers_[std::uint16_t(p)] = writer;
  return Handle(this, first, count, false);
}

void PortBus::uninstall(std::uint16_t first, std::uint16_t count, bool reads) {
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p) {
    if (reads) readers_.erase(std::uint16_t(p));
    else writers_.erase(std::uint16_t(p));
  }
}

std::uint8_t PortBus::read(std::uint16_t port, IoWidth) {
  auto it = readers_.find(port);
  if (it == readers_.end()) {
    log_once(port, true);
    return 0xFF;
  }
  return it->second(port);
}

void PortBus::write(std::uint16_t port, std::uint8_t value, IoWidth) {
  auto it = writers_.find(port);
  if (it == writers_.end()) {
    log_once(port, false);
    return;
  }
  it->second(port, value);
}

void PortBus::log_once(std::uint16_t port, bool read) {
  if (!logged_.insert(std::uint32_t{port} | (read ? 0x10000u : 0u)).second || !log_) return;
  char line[64];
  std::snprintf(line, sizeof line, "port %03X: %s not handled", port, read ? "read" : "write");
  log_(line);
}

}  // namespace pc
