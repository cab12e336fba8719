// The machine's virtual time, in nanoseconds from power-on, and the events devices schedule on
// it. Time moves only when someone advances it; due events run in time order, each seeing `now()`
// equal to its own time.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace pc {

inline constexpr std::uint64_t kNsPerUs = 1000;
inline constexpr std::uint64_t kNsPerMs = 1000 * 1000;

class VirtualClock {
 public:
  using EventId = std::pair<std::uint64_t, std::uint64_t>;  // (time, sequence)

  VirtualClock() = default;
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  std::uint64_t now() const { return now_ns_; }

  // Runs `action` (any callable without arguments) when time reaches `at_ns` (at once on the
  // next advance if already past).
  template <typename F>
  EventId schedule(std::uint64_t at_ns, F&& action) {
    return insert(at_ns, Action::of(std::forward<F>(action)));
  }
  // A moment at which nothing happens but a busy-wait stops to look (a status bit changes by
  // itself then): advancing over it runs nothing.
  EventId schedule_wake(std::uint64_t at_ns) { return insert(at_ns, Action{}); }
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
  // The time of the first event that does something; false when none is scheduled.
  bool next_action(std::uint64_t& at_ns) const;

 private:
  // A callable held by value when it is small and trivially copyable (the devices' lambdas that
  // capture `this` and a value or two), else on the heap. Itself trivially copyable, so events
  // move about the queue as plain bytes; `drop` frees what it holds exactly once.
  struct Action {
    static constexpr std::size_t kInline = 24;
    alignas(8) unsigned char storage[kInline] = {};
    void (*call)(void* storage) = nullptr;  // null: a wake-up only
    void (*free)(void* storage) = nullptr;  // null: nothing to free

    template <typename F>
    static Action of(F&& f) {
      using Fn = std::decay_t<F>;
      Action a;
      if constexpr (sizeof(Fn) <= kInline && alignof(Fn) <= 8 && std::is_trivially_copyable_v<Fn> &&
                    std::is_trivially_destructible_v<Fn>) {
        ::new (static_cast<void*>(a.storage)) Fn(std::forward<F>(f));
        a.call = [](void* s) { (*std::launder(static_cast<Fn*>(s)))(); };
        a.free = nullptr;
      } else {
        Fn* held = new Fn(std::forward<F>(f));
        std::memcpy(a.storage, &held, sizeof held);
        a.call = [](void* s) {
          Fn* p;
          std::memcpy(&p, s, sizeof p);
          (*p)();
        };
        a.free = [](void* s) {
          Fn* p;
          std::memcpy(&p, s, sizeof p);
          delete p;
        };
      }
      return a;
    }
    void drop() {
      if (free) free(storage);
    }
  };
  static_assert(std::is_trivially_copyable_v<Action>);

  struct Event {
    EventId id;
    Action action;
  };
  EventId insert(std::uint64_t at_ns, const Action& action);
  void run_due(std::uint64_t to_ns);

  std::uint64_t now_ns_ = 0;
  std::uint64_t sequence_ = 0;
  // In time order, the earliest first. Devices keep only a few events at a time, so a vector
  // searched and shifted in place costs less than a tree node per event.
  std::vector<Event> events_;
};

}  // namespace pc
