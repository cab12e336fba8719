/*
 * Keeps the event queue sorted by time and runs what falls due as time advances. Events with equal
 * times run in the order they were scheduled.
 */
#include "platform/machine/virtual_clock.h"

#include <algorithm>

namespace pc {

VirtualClock::~VirtualClock() {
  for (Event& e : events_) e.action.drop();
}

VirtualClock::EventId VirtualClock::insert(std::uint64_t at_ns, const Action& action) {
  // A time already past becomes now, so the queue never holds an event earlier than the clock.
  EventId id{at_ns < now_ns_ ? now_ns_ : at_ns, ++sequence_};
  // the sequence only grows: a new event goes behind every one due at the same time
  if (events_.empty() || events_.back().id.first <= id.first) {
    events_.push_back(Event{id, action});
    return id;
  }
  // Walks back past later events: with 10, 20, 30 queued, a new 20 lands between 20 and 30.
  auto at = events_.end();
  while (at != events_.begin() && std::prev(at)->id.first > id.first) --at;
  events_.insert(at, Event{id, action});
  return id;
}

void VirtualClock::cancel(EventId id) {
  const auto found = std::find_if(events_.begin(), events_.end(), [&id](const Event& e) { return e.id == id; });
  // An event that has already run is not found, so cancelling it does nothing.
  if (found == events_.end()) return;
  Action action = found->action;
  events_.erase(found);
  action.drop();
}

bool VirtualClock::next_action(std::uint64_t& at_ns) const {
  for (const Event& e : events_) {
    if (e.action.call) {
      at_ns = e.id.first;
      return true;
    }
  }
  return false;
}

void VirtualClock::run_due(std::uint64_t to_ns) {
  while (!events_.empty() && events_.front().id.first <= to_ns) {
    const std::uint64_t at = events_.front().id.first;
    Action action = events_.front().action;
    // Removed before it runs, because the action may itself schedule or cancel and so shift the
    // vector.
    events_.erase(events_.begin());
    if (at > now_ns_) now_ns_ = at;
    if (!action.call) continue;
    // freed after it ran, also when it throws
    struct Drop {
      Action& a;
      ~Drop() { a.drop(); }
    } drop{action};
    action.call(action.storage);
  }
  if (to_ns > now_ns_) now_ns_ = to_ns;
}

}  // namespace pc
