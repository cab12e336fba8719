// The machine's virtual time, in nanoseconds from power-on, and the events devices schedule on
// it. Time moves only when someone advances it; due events run in time order, each seeing `now()`
// equal to its own time.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pc {

inline constexpr std::uint64_t kNsPerUs = 1000;
inline constexpr std::uint64_t kNsPerMs = 1000 * 1000;

class VirtualClock {
 public:
  using EventId = std::pair<std::uint64_t, std::uint64_t>;  // (time, sequence)

  std::uint64_t now() const { return now_ns_; }

  // Runs `action` when time reaches `at_ns` (at once on the next advance if already past).
  EventId schedule(std::uint64_t at_ns, std::function<void()> action);
  void cancel(EventId id);

  // Moves time forward to `to_ns`, running every event due on the way.
  void advance_to(std::uint64_t to_ns) {
    if (events_.empty() || events_.front().id.first > to_ns) {
      if (to_ns > now_ns_) now_ns_ = to_ns;
      return;
    }
    run_due(to_ns);
  }
  void advance_by(std::uint64_t delta_ns) { advance_to(now_ns_ + delta_ns); }

  bool has_events() const { return !events_.empty(); }
  std::uint64_t next_event() const { return events_.front().id.first; }

 private:
  struct Event {
    EventId id;
    std::function<void()> action;
  };
  void run_due(std::uint64_t to_ns);

  std::uint64_t now_ns_ = 0;
  std::uint64_t sequence_ = 0;
  // In time order, the earliest first. Devices keep only a few events at a time, so a vector
  // searched and shifted in place costs less than a tree node per event.
  std::vector<Event> events_;
};

}  // namespace pc
