/*
 * Turns trace entries into text lines for an optional file and a bounded queue in memory. Notes
 * and command entries both pass through add(), which writes the file first and then moves the
 * entry into the queue.
 */
#include "platform/machine/trace.h"

#include <utility>

namespace pc {

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::open_file(const std::string& path) {
  if (file_) std::fclose(file_);
  // Append mode keeps what earlier runs wrote. After a failed open file_ is null, and entries go
  // to memory alone.
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

void Trace::add(TraceEntry entry) {
  if (file_) {
    std::fputs(format(entry).c_str(), file_);
    std::fputc('\n', file_);
    // Flushed per entry, so the lines so far are on file even if the program ends abnormally.
    std::fflush(file_);
  }
  if (!keep_) return;
  entries_.push_back(std::move(entry));
  if (entries_.size() > kKept) entries_.pop_front();
}

void Trace::note(std::uint64_t time_us, const std::string& text) {
  if (!wanted()) return;
  TraceEntry entry;
  entry.time_us = time_us;
  entry.note = text;
  entry.is_note = true;
  add(std::move(entry));
}

const char* command_name(std::uint8_t command_byte) {
  // The mask drops the drive type in bits 5-7: 0x24 gives 0x04, "space".
  switch (command_byte & 0x1F) {
    case 0x01: return "read";
    case 0x02: return "write";
    case 0x03: return "mark";
    case 0x04: return "space";
    case 0x06: return "write-gap";
    case 0x0D: return "space-back";
    case 0x0F: return "rewind";
    case 0x10: return "reset";
    default: return "unknown";
  }
}

std::string Trace::format(const TraceEntry& e) {
  char line[320];
  // A note uses just its time and text. Either form is cut at 319 characters by the buffer.
  if (e.is_note) {
    std::snprintf(line, sizeof line, "t=%llu note %s", static_cast<unsigned long long>(e.time_us), e.note.c_str());
    return line;
  }
  std::snprintf(line, sizeof line,
                "t=%llu cmd=%02X %s rsz=%02X dma=%05X/%04X/%02X%s rs=%02X rosh=%02X pos=%zu@%llu%s -> %zu@%llu%s%s%s",
                static_cast<unsigned long long>(e.time_us), e.command, command_name(e.command), e.counter,
                static_cast<unsigned>(e.dma_address), e.dma_count, e.dma_mode, e.dma_masked ? " masked" : "",
                e.status, e.errors, e.before.index, static_cast<unsigned long long>(e.before.offset),
                e.before.at_load_point ? " bot" : "", e.after.index, static_cast<unsigned long long>(e.after.offset),
                e.after.at_load_point ? " bot" : "", e.note.empty() ? "" : " ", e.note.c_str());
  return line;
}

}  // namespace pc
