/*
 * Keeps the channel's registers in step with port accesses on one side and the device's transfers
 * on the other. The port handlers let the observer catch up first, then read or change registers,
 * with one flip-flop choosing the low or high byte for address and count alike. The device's two
 * move calls check the programmed direction and leave the copying to transfer, which advances the
 * same registers a later port read reports.
 */
#include "platform/machine/dma8237.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pc {

// The handlers capture this, so the object must stay at its address while they are installed.
// Reading the page needs no sync, since a transfer leaves page_ unchanged.
Dma8237::Dma8237(PortBus& bus, ConventionalMemory& memory) : memory_(memory) {
  read_low_ = bus.install_reader(0x00, 0x10, [this](std::uint16_t p) { return read_port(p); });
  write_low_ = bus.install_writer(0x00, 0x10, [this](std::uint16_t p, std::uint8_t v) { write_port(p, v); });
  read_page_ = bus.install_reader(0x87, 1, [this](std::uint16_t) { return page_; });
  write_page_ = bus.install_writer(0x87, 1, [this](std::uint16_t p, std::uint8_t v) { write_port(p, v); });
}

// Bits 2 and 3 of the mode decide: 0x44 gives 1, to memory, and 0x48 gives 2, from memory. Both 0
// and 3 count as verify, which moves no bytes.
DmaDirection Dma8237::direction() const {
  switch ((mode_ >> 2) & 3) {
    case 1: return DmaDirection::to_memory;
    case 2: return DmaDirection::from_memory;
    default: return DmaDirection::verify;
  }
}

std::uint32_t Dma8237::remaining() const {
  if (masked() || tc_reached_) return 0;
  // The register holds the byte count less one; widening first lets 0xFFFF give 65536 and not 0.
  return std::uint32_t{current_count_} + 1;
}

// Moves bytes in runs that stay inside the page, the count and the first megabyte, so a large
// transfer costs a few copies; the registers end exactly as after n single transfers.
template <typename Copy>
std::size_t Dma8237::transfer(std::size_t n, Copy copy) {
  // With n 20, address 0xFFFC and count 9, counting up, the first run is 4 bytes to the page end.
  // The address wraps to 0 in the same page and the count becomes 5; a second run of 6 ends the
  // transfer, and 10 is returned.
  std::size_t moved = 0;
  while (moved < n && !masked()) {
    const bool down = mode_ & 0x20;
    std::size_t run = std::min<std::size_t>(n - moved, std::size_t{current_count_} + 1);
    const std::size_t in_page = down ? std::size_t{current_address_} + 1 : 0x10000 - current_address_;
    run = std::min(run, in_page);
    const std::uint32_t linear = address();
    // Counting down goes byte by byte because the copy callbacks work towards higher addresses.
    // They also test only the first address of a run, so a longer run must lie wholly inside
    // memory.
    if (down || !memory_.contains(linear) || !memory_.contains(std::uint32_t(linear + run - 1))) run = 1;
    copy(moved, linear, run);
    moved += run;
    current_address_ = std::uint16_t(down ? current_address_ - run : current_address_ + run);
    // Must be decided before the subtraction, which wraps the count to 0xFFFF at the end.
    const bool terminal = run == std::size_t{current_count_} + 1;
    current_count_ = std::uint16_t(current_count_ - run);
    if (terminal) {
      tc_reached_ = true;
      status_tc_ |= 1;
      if (mode_ & 0x10) {  // auto-initialise
        current_address_ = base_address_;
        current_count_ = base_count_;
      } else {
        mask_ |= 1;
      }
      // Ends the call even when auto-initialise has reloaded the registers, so the caller can get
      // fewer than n bytes with the channel still unmasked.
      break;
    }
  }
  return moved;
}

std::size_t Dma8237::to_memory(const std::uint8_t* source, std::size_t n) {
  if (direction() != DmaDirection::to_memory) return 0;
  return transfer(n, [&](std::size_t i, std::uint32_t linear, std::size_t run) {
    // Bytes outside memory are dropped but still count as moved, and the registers advance over
    // them.
    if (memory_.contains(linear)) std::memcpy(memory_.at(linear), source + i, run);
  });
}

std::size_t Dma8237::from_memory(std::uint8_t* target, std::size_t n) {
  if (direction() != DmaDirection::from_memory) return 0;
  return transfer(n, [&](std::size_t i, std::uint32_t linear, std::size_t run) {
    if (memory_.contains(linear)) std::memcpy(target + i, memory_.at(linear), run);
    else std::memset(target + i, 0xFF, run);
  });
}

void Dma8237::log_not_handled(const char* format, ...) {
  if (!log_) return;
  char line[48];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log_(line);
}

std::uint8_t Dma8237::read_port(std::uint16_t port) {
  // The observer may move bytes here, so the values read below include that progress.
  sync();
  switch (port) {
    case 0x00: {
      // Low byte first: a count of 0x1234 reads as 0x34, then 0x12.
      const bool high = flip_flop_high_;
      flip_flop_high_ = !flip_flop_high_;
      return std::uint8_t(high ? current_address_ >> 8 : current_address_);
    }
    case 0x01: {
      const bool high = flip_flop_high_;
      flip_flop_high_ = !flip_flop_high_;
      return std::uint8_t(high ? current_count_ >> 8 : current_count_);
    }
    case 0x08: {  // terminal-count bits clear when read; channel 0 requests while unmasked
      std::uint8_t value = status_tc_;
      status_tc_ = 0;
      return value;
    }
    default:
      log_not_handled("dma: read of port %02X not handled", port);
      return 0xFF;
  }
}

void Dma8237::write_port(std::uint16_t port, std::uint8_t value) {
  sync();
  bool programmed = true;
  switch (port) {
    case 0x00:
      if (flip_flop_high_) base_address_ = std::uint16_t((base_address_ & 0x00FF) | value << 8);
      else base_address_ = std::uint16_t((base_address_ & 0xFF00) | value);
      // Each byte written reloads the whole current address from the base, so it is complete only
      // after both halves.
      current_address_ = base_address_;
      flip_flop_high_ = !flip_flop_high_;
      break;
    case 0x01:
      if (flip_flop_high_) base_count_ = std::uint16_t((base_count_ & 0x00FF) | value << 8);
      else base_count_ = std::uint16_t((base_count_ & 0xFF00) | value);
      current_count_ = base_count_;
      tc_reached_ = false;
      flip_flop_high_ = !flip_flop_high_;
      break;
    case 0x87:
      page_ = value;
      break;
    case 0x0A:
      // The low two bits name the channel and bit 2 is the new mask state: 0x04 masks channel 0,
      // 0x00 unmasks it.
      if ((value & 3) == 0) {
        if (value & 4) mask_ |= 1;
        else mask_ &= std::uint8_t(~1u);
      } else {
        programmed = false;
      }
      break;
    case 0x0B:
      if ((value & 3) == 0) {
        mode_ = value;
        if ((value & 0xC0) != 0x40) log_not_handled("dma: mode %02X not handled", value);
      } else {
        programmed = false;
      }
      break;
    case 0x0C:
      flip_flop_high_ = false;
      break;
    case 0x0D:  // master clear
      flip_flop_high_ = false;
      mask_ = 0x0F;
      status_tc_ = 0;
      break;
    case 0x0E:
      mask_ = 0;
      break;
    case 0x0F:
      mask_ = value & 0x0F;
      break;
    default:
      log_not_handled("dma: write %02X to port %02X not handled", value, port);
      return;
  }
  // Writes for other channels leave programmed false, so they do not make the observer reschedule.
  if (programmed && observer_ && observer_->dma_watching) observer_->dma_reprogrammed();
}

}  // namespace pc
