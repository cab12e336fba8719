// The PC's I/O port space. Devices install read and write handlers for the ports they decode;
// the handles they get back uninstall them when destroyed, so a device cannot outlive its ports.
// The bus knows nothing of time or the CPU. A port nobody decodes reads 0xFF (a floating bus) and
// is reported once through the log sink.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pc {

enum class IoWidth { byte };

using PortReader = std::function<std::uint8_t(std::uint16_t port)>;
using PortWriter = std::function<void(std::uint16_t port, std::uint8_t value)>;

class PortBus {
 public:
  // Uninstalls its range when destroyed. Movable, not copyable. The bus must outlive it.
  class Handle {
   public:
    Handle() = default;
    Handle(PortBus* bus, std::uint16_t first, std::uint16_t count, bool reads)
        : bus_(bus), first_(first), count_(count), reads_(reads) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept { *this = std::move(other); }
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset();

   private:
    PortBus* bus_ = nullptr;
    std::uint16_t first_ = 0;
    std::uint16_t count_ = 0;
    bool reads_ = false;
  };

  [[nodiscard]] Handle install_reader(std::uint16_t first, std::uint16_t count, PortReader reader);
  [[nodiscard]] Handle install_writer(std::uint16_t first, std::uint16_t count, PortWriter writer);

  std::uint8_t read(std::uint16_t port, IoWidth = IoWidth::byte) {
    const PortReader* reader = port < kDecoded ? &readers_[port] : find(high_readers_, port);
    if (!reader || !*reader) return unhandled_read(port);
    return (*reader)(port);
  }
  void write(std::uint16_t port, std::uint8_t value, IoWidth = IoWidth::byte) {
    const PortWriter* writer = port < kDecoded ? &writers_[port] : find(high_writers_, port);
    if (!writer || !*writer) return unhandled_write(port);
    (*writer)(port, value);
  }

  // Where "not handled" lines go (the machine puts them into its trace).
  void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }

 private:
  // The ports of the ISA cards, looked up by index; the rest of the space, rarely used, by hash.
  static constexpr std::uint16_t kDecoded = 0x400;

  template <typename Handler>
  static const Handler* find(const std::unordered_map<std::uint16_t, Handler>& map, std::uint16_t port) {
    const auto it = map.find(port);
    return it == map.end() ? nullptr : &it->second;
  }
  void uninstall(std::uint16_t first, std::uint16_t count, bool reads);
  std::uint8_t unhandled_read(std::uint16_t port);
  void unhandled_write(std::uint16_t port);
  void log_once(std::uint16_t port, bool read);

  std::array<PortReader, kDecoded> readers_;
  std::array<PortWriter, kDecoded> writers_;
  std::unordered_map<std::uint16_t, PortReader> high_readers_;
  std::unordered_map<std::uint16_t, PortWriter> high_writers_;
  std::unordered_set<std::uint32_t> logged_;
  std::function<void(const std::string&)> log_;
};

}  // namespace pc
