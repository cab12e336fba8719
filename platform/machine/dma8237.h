// The 8237 DMA controller as the tape card uses it: channel 0, single transfers, addresses
// counting up inside one 64 KiB page (the page register supplies bits 16-23 and does not carry),
// the count counting down to 0xFFFF at terminal count, after which the channel masks itself.
// Ports: address 0x00, count 0x01, status 0x08, single mask 0x0A, mode 0x0B, flip-flop 0x0C,
// master clear 0x0D, clear all masks 0x0E, write all masks 0x0F, page 0x87. Channels 1-3 are
// not modelled: their programming is logged as not handled.
//
// The device moves bytes through `to_memory` / `from_memory`. An observer (the tape controller)
// is told before any register access, so it can catch up with the bytes due by now, and after a
// programming write, so it can reschedule the end of its transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine/conventional_memory.h"
#include "platform/machine/port_bus.h"

namespace pc {

class DmaObserver {
 public:
  virtual ~DmaObserver() = default;
  virtual void dma_sync() = 0;
  virtual void dma_reprogrammed() = 0;
  // Off while the observer has nothing to catch up with or reschedule: it is not called then.
  bool dma_watching = true;
};

enum class DmaDirection { to_memory, from_memory, verify };

class Dma8237 {
 public:
  // The bus and the memory must outlive the controller.
  Dma8237(PortBus& bus, ConventionalMemory& memory);

  void set_observer(DmaObserver* observer) { observer_ = observer; }
  void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  // Channel 0 seen from the device.
  bool masked() const { return mask_ & 1; }
  bool terminal_count() const { return tc_reached_; }
  DmaDirection direction() const;
  std::uint32_t address() const { return std::uint32_t{page_} << 16 | current_address_; }
  std::uint16_t count() const { return current_count_; }
  std::uint8_t mode() const { return mode_; }
  // Bytes left before terminal count (0 once it is reached or the channel is masked).
  std::uint32_t remaining() const;

  // Move up to n bytes; stop at terminal count or when masked. Memory outside the first megabyte
  // reads 0xFF and ignores writes. A channel set the other way moves nothing.
  std::size_t to_memory(const std::uint8_t* source, std::size_t n);
  std::size_t from_memory(std::uint8_t* target, std::size_t n);

 private:
  std::uint8_t read_port(std::uint16_t port);
  void write_port(std::uint16_t port, std::uint8_t value);
  template <typename Copy>
  std::size_t transfer(std::size_t n, Copy copy);
  void sync() {
    if (observer_ && observer_->dma_watching) observer_->dma_sync();
  }
  [[gnu::cold, gnu::format(printf, 2, 3)]] void log_not_handled(const char* format, ...);

  ConventionalMemory& memory_;
  DmaObserver* observer_ = nullptr;
  std::function<void(const std::string&)> log_;
  bool flip_flop_high_ = false;
  std::uint16_t base_address_ = 0, current_address_ = 0;
  std::uint16_t base_count_ = 0, current_count_ = 0;
  std::uint8_t page_ = 0;
  std::uint8_t mode_ = 0;
  std::uint8_t mask_ = 0x0F;  // all channels masked after reset
  std::uint8_t status_tc_ = 0;
  bool tc_reached_ = false;
  PortBus::Handle read_low_, write_low_, read_page_, write_page_;
};

}  // namespace pc
