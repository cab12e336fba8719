#include "platform/machine/virtual_clock.h"

namespace pc {

VirtualClock::EventId VirtualClock::schedule(std::uint64_t at_ns, std::function<void()> action) {
  EventId id{at_ns < now_ns_ ? now_ns_ : at_ns, ++sequence_};
  events_.emplace(id, std::move(action));
  return id;
}

void VirtualClock::advance_to(std::uint64_t to_ns) {
  while (!events_.empty() && events_.begin()->first.first <= to_ns) {
    auto node = events_.extract(events_.begin());
    if (node.key().first > now_ns_) now_ns_ = node.key().first;
    node.mapped()();
  }
  if (to_ns > now_ns_) now_ns_ = to_ns;
}

}  // namespace pc
