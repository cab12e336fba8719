// What the controller did, command by command: kept in memory for whoever inspects the machine
// (tests; a program has no use for it and keeps none) and, when a trace file is named
// (ZEP_TRACE), appended to it as one line per entry:
//
//   t=<us> cmd=<byte> <name> rsz=<РСЗ> dma=<address>/<count>/<mode>[ masked] rs=<РС> rosh=<РОШ>
//     pos=<object>@<offset>[ bot] -> <object>@<offset>[ bot][ note]
//
// Lines that begin "note" report what the machine was asked to do and does not model.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace pc {

struct TapePosition {
  std::size_t index = 0;     // object index on the tape
  std::uint64_t offset = 0;  // byte position in the image
  bool at_load_point = false;
  bool operator==(const TapePosition&) const = default;
};

struct TraceEntry {
  std::uint64_t time_us = 0;
  std::uint8_t command = 0;     // the byte written to РК
  std::uint8_t counter = 0;     // РСЗ when the command was accepted
  std::uint32_t dma_address = 0;
  std::uint16_t dma_count = 0;
  std::uint8_t dma_mode = 0;
  bool dma_masked = true;
  std::uint8_t status = 0;      // РС when the command ended
  std::uint8_t errors = 0;      // РОШ when the command ended
  TapePosition before, after;
  std::string note;             // "busy", "no interrupt", a fault, or a note line's text
  bool is_note = false;
};

class Trace {
 public:
  static constexpr std::size_t kKept = 1 << 16;  // entries kept in memory, the latest

  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool open_file(const std::string& path);
  // Whether entries are kept in memory (on unless turned off).
  void keep_entries(bool keep) { keep_ = keep; }
  // Whether anyone takes entries: a device builds none when nobody does.
  bool wanted() const { return keep_ || file_ != nullptr; }
  void add(TraceEntry entry);
  void note(std::uint64_t time_us, const std::string& text);

  const std::deque<TraceEntry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

  static std::string format(const TraceEntry& entry);

 private:
  std::deque<TraceEntry> entries_;
  std::FILE* file_ = nullptr;
  bool keep_ = true;
};

const char* command_name(std::uint8_t command_byte);

}  // namespace pc
