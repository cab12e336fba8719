/*
 * Runs the emulated PC on one thread: port accesses, idle and delay move the virtual clock, and
 * interrupt handlers are called between those steps. The free functions forward to the machine in
 * g_current and fall back to host time or neutral answers without one. MachineScope sets and
 * restores that pointer, so scopes must end in the reverse order of their creation. Constructing a
 * Machine wires the devices together and keeps the last setup problem as text. A DmaBuffer gives
 * its block back to whichever machine is current then, which must be the one that allocated it.
 */
#include "platform/machine/machine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/machine/machine_model.h"
#include "platform/machine/settings.h"

namespace pc {

namespace {

Machine* g_current = nullptr;  // made current by a MachineScope

constexpr std::uint64_t kTickNs = 55 * kNsPerMs;
constexpr std::uint64_t kIdleStepNs = kNsPerMs;          // a busy-wait with nothing to wait for
constexpr std::uint64_t kPaceFromNs = 200 * kNsPerMs;    // shorter waits are not paced
constexpr std::uint64_t kPaceSliceNs = 50 * kNsPerMs;

std::uint64_t wall_ns() {
  static const auto start = std::chrono::steady_clock::now();
  return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

// Unset, empty and exactly "0" mean off; anything else, even "no" or "00", means on.
bool flag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string_view(v) != "0";
}

// A byte count with an optional k, M or G suffix; false for anything else (a stray letter, an
// unknown suffix, a value past 64 bits), so a mistyped capacity is said, not taken as a few bytes.
bool parse_size(const char* text, std::uint64_t& out) {
  // strtoull itself would skip blanks and accept a sign, turning "-1" into a huge value, so the
  // text must start with a digit.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno == ERANGE) return false;
  unsigned shift = 0;
  switch (*end) {
    case '\0': break;
    case 'k': case 'K': shift = 10; ++end; break;
    case 'm': case 'M': shift = 20; ++end; break;
    case 'g': case 'G': shift = 30; ++end; break;
    default: return false;
  }
  // ~0ull >> shift is the largest number that keeps all its bits when shifted: with G it is 2^34 -
  // 1, so "16G" gives 17179869184. Text after the suffix, as in "10kb", is refused.
  if (*end != '\0' || (shift && v > (~0ull >> shift))) return false;
  out = std::uint64_t(v) << shift;
  return true;
}

}  // namespace

Machine* current_machine() { return g_current; }

MachineConfig MachineConfig::from_environment() {
  MachineConfig c;
  if (const char* v = std::getenv(settings::kTape); v && *v) c.tape_path = v;
  // Zero, whether given or left after bad text, makes the constructor take the default capacity;
  // the error text travels along to setup_error_.
  if (const char* v = std::getenv(settings::kTapeCapacity); v && *v && !parse_size(v, c.capacity_bytes)) {
    c.capacity_bytes = 0;
    c.error = std::string(settings::kTapeCapacity) + "=" + v + ": not a size (bytes, or a number with k, M or G)";
  }
  c.controller_present = !flag(settings::kNoController);
  c.drive_online = !flag(settings::kOffline);
  if (const char* v = std::getenv(settings::kFaults)) c.fault_script = v;
  if (const char* v = std::getenv(settings::kTrace)) c.trace_path = v;
  c.pace_to_wall_clock = flag(settings::kPace);
  c.record_gaps = flag(settings::kTapeGaps);
  c.trace_in_memory = false;
  return c;
}

Machine::Machine(const MachineConfig& config)
    : config_(config),
      capacity_(config.capacity_bytes ? config.capacity_bytes : settings::kDefaultCapacity),
      pic_(bus_),
      dma_(bus_, memory_),
      drive_(config.tape_path, config.drive_online) {
  drive_.image().set_record_gaps(config.record_gaps);
  trace_.keep_entries(config.trace_in_memory);
  if (!config.error.empty()) setup_error_ = config.error;
  if (!config.trace_path.empty() && !trace_.open_file(config.trace_path))
    setup_error_ = "cannot open the trace file " + config.trace_path;
  // The time is read when a line is logged, so notes carry virtual time. Capturing `this` holds
  // because a Machine can be neither copied nor moved.
  auto note = [this](const std::string& text) { trace_.note(now_us(), text); };
  bus_.set_log(note);
  pic_.set_log(note);
  dma_.set_log(note);
  if (!drive_.image().error().empty()) {
    setup_error_ = drive_.image().error();
    trace_.note(0, setup_error_);
  }
  // The controller is given references to members declared before it, so it is destroyed before
  // them.
  if (config.controller_present)
    controller_ = std::make_unique<TapeController>(bus_, clock_, pic_, dma_, drive_, faults_, trace_, capacity_);
  if (!config.fault_script.empty()) {
    std::string script = config.fault_script;
    if (script.front() == '@') {
      const std::string path = script.substr(1);
      // Only a regular file is read: a FIFO or a device would hold the program up at start.
      std::error_code ec;
      const std::filesystem::file_status st = std::filesystem::status(path, ec);
      if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        setup_error_ = "cannot read the fault script " + path + ": not a regular file";
        script.clear();
      } else {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        // An empty file is no error: inserting nothing sets the fail bit of `text`, not of `in`,
        // which has failed when the file did not open.
        if (!in) setup_error_ = "cannot read the fault script " + path;
        script = text.str();
      }
    }
    std::string error;
    if (!add_faults(script, &error)) setup_error_ = error;
  }
}

Machine::~Machine() = default;

bool Machine::add_faults(const std::string& script, std::string* error) {
  std::string e;
  const bool ok = faults_.parse(script, &e);
  if (!ok) trace_.note(now_us(), e);
  if (error) *error = e;
  // operator effects without a status-read count happen at once
  if (controller_)
    for (FaultEffect event : faults_.status_read_due_now()) controller_->operator_event(event);
  return ok;
}

TapePosition Machine::tape_position() const {
  return {drive_.image().index(), drive_.image().offset(), drive_.at_load_point};
}

// Translates to the effects that fault scripts use, so a scripted and a direct operator action
// take the same path through the controller.
void Machine::operator_event(OperatorEvent event) {
  FaultEffect effect = FaultEffect::offline;
  switch (event) {
    case OperatorEvent::offline: effect = FaultEffect::offline; break;
    case OperatorEvent::online: effect = FaultEffect::online; break;
    case OperatorEvent::unload: effect = FaultEffect::unload; break;
    case OperatorEvent::remove_ring: effect = FaultEffect::ring_off; break;
    case OperatorEvent::insert_ring: effect = FaultEffect::ring_on; break;
    case OperatorEvent::load: effect = FaultEffect::load; break;
  }
  if (controller_) controller_->operator_event(effect);
  else if (effect == FaultEffect::offline) drive_.set_online(false);
}

void Machine::sti() {
  interrupts_enabled_ = true;
  deliver_interrupts();
}

void Machine::deliver_pending() {
  if (delivering_ > 8) return;
  while (interrupts_enabled_) {
    const int vector = pic_.pending_vector();
    if (vector < 0) return;
    pic_.acknowledge();
    if (Handler handler = vectors_[vector]) {
      ++delivering_;
      interrupts_enabled_ = false;  // as the CPU does on entry; the return restores the flag
      handler();
      interrupts_enabled_ = true;
      --delivering_;
    } else {
      // Without this the line would stay in service and block itself and every lower priority. It
      // goes straight to the bus, so no port time is charged.
      bus_.write(0x20, 0x20);  // nobody hooked it: the BIOS's default handler ends it
    }
  }
}

void Machine::idle() {
  deliver_interrupts();
  const std::uint64_t now = clock_.now();
  if (clock_.has_events()) {
    const std::uint64_t next = clock_.next_event();
    // Each paced call sleeps 50 ms and moves virtual time by an eighth of the rest, at least 50
    // ms: with 2000 ms left it moves 250 ms, with 300 ms left 50 ms. Under 200 ms it jumps to the
    // event, so a slice never passes it.
    if (next > now && config_.pace_to_wall_clock && drive_.rewind_busy(now) && next - now >= kPaceFromNs) {
      // a rewind: let the person see it take a moment (a full reel about two seconds)
      std::this_thread::sleep_for(std::chrono::nanoseconds(kPaceSliceNs));
      clock_.advance_by(std::max(kPaceSliceNs, (next - now) / 8));
    } else {
      clock_.advance_to(next);
    }
  } else {
    if (config_.pace_to_wall_clock) std::this_thread::sleep_for(std::chrono::nanoseconds(kIdleStepNs));
    // Time must move even with no event scheduled, or a loop waiting for a timeout would never
    // end.
    clock_.advance_by(kIdleStepNs);
  }
  deliver_interrupts();
}

void Machine::delay_ms(unsigned ms) {
  // The real sleep is capped at one second: delay_ms(3000) sleeps 1000 ms while 3000 ms of virtual
  // time pass.
  if (config_.pace_to_wall_clock && ms >= 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 1000u)));
  // Fixed before any handler runs, so time spent in handlers counts as part of the delay.
  const std::uint64_t target = clock_.now() + std::uint64_t(ms) * kNsPerMs;
  deliver_interrupts();
  while (clock_.now() < target) {
    std::uint64_t step = target;
    // Stopping at each event lets its interrupt arrive at the event's own time instead of at the
    // end of the delay.
    if (clock_.has_events() && clock_.next_event() < step) step = clock_.next_event();
    clock_.advance_to(step);
    deliver_interrupts();
  }
}

unsigned Machine::skip_quiet_ms(unsigned limit) {
  // A request the CPU could take now would be delivered by the very next delay.
  if (limit == 0 || (pic_.has_request() && pic_.pending_vector() >= 0)) return 0;
  const std::uint64_t now = clock_.now();
  // An event 5 ms ahead leaves (5 ms - 1 ns) / 1 ms = 4 quiet milliseconds, because the fifth
  // delay(1) would run it; one already due leaves 0.
  std::uint64_t quiet = limit;
  // Wake-ups run nothing: only an event that acts ends the quiet.
  if (std::uint64_t next = 0; clock_.next_action(next)) {
    // delay(1) number k runs the events due up to now + k ms.
    quiet = next > now ? std::min<std::uint64_t>(quiet, (next - now - 1) / kNsPerMs) : 0;
  }
  if (quiet > 0) clock_.advance_to(now + quiet * kNsPerMs);
  return unsigned(quiet);
}

// ---- the free functions ---------------------------------------------------------------------

std::string tape_image_problem() {
  if (!g_current || g_current->drive().image().attached()) return {};
  return g_current->drive().image().error();
}

bool is_tape_image(unsigned long long device, unsigned long long inode) {
  return g_current && g_current->drive().image().is_file(device, inode);
}

bool flush_tape_image() { return !g_current || g_current->drive().image().flush(); }

std::string take_tape_host_error() {
  if (!g_current || !g_current->drive().image().attached()) return {};
  return g_current->drive().image().take_error();
}

bool has_tape_host_error() {
  return g_current && g_current->drive().image().attached() && !g_current->drive().image().error().empty();
}

std::uint8_t inb(std::uint16_t port) { return g_current ? g_current->in(port) : 0xFF; }
void outb(std::uint16_t port, std::uint8_t value) {
  if (g_current) g_current->out(port, value);
}
void cli() {
  if (g_current) g_current->cli();
}
void sti() {
  if (g_current) g_current->sti();
}
Handler getvect(int vector) { return g_current ? g_current->vector(vector) : nullptr; }
void setvect(int vector, Handler handler) {
  if (g_current) g_current->set_vector(vector, handler);
}
void idle() {
  if (g_current) g_current->idle();
  else std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::uint64_t now_us() { return g_current ? g_current->now_us() : wall_ns() / kNsPerUs; }

void delay(unsigned ms) {
  if (g_current) g_current->delay_ms(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

unsigned skip_quiet_ms(unsigned limit) { return g_current ? g_current->skip_quiet_ms(limit) : 0; }

long clock() {
  const std::uint64_t ns = g_current ? g_current->clock().now() : wall_ns();
  return long(ns / kTickNs);
}

std::uint32_t bios_ticks() {
  const std::uint64_t ns = g_current ? g_current->clock().now() : wall_ns();
  return std::uint32_t(ns / kTickNs);
}

// ---- DmaBuffer, MachineScope ----------------------------------------------------------------

DmaBuffer::DmaBuffer(std::size_t size) {
  if (!g_current) return;
  const auto linear = g_current->memory().allocate(size);
  if (!linear) return;
  data_ = g_current->memory().at(*linear);
  size_ = size;
  // Linear 0x12345 becomes 1234:0005; linear() turns that back into the same address, which
  // release() is given.
  far_ = FarPtr{std::uint16_t(*linear >> 4), std::uint16_t(*linear & 0xF)};
}

DmaBuffer::~DmaBuffer() {
  if (data_ && g_current) g_current->memory().release(far_.linear());
}

DmaBuffer::DmaBuffer(DmaBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), far_(other.far_) {
  // Emptying the source keeps its destructor from releasing the block a second time.
  other.data_ = nullptr;
  other.size_ = 0;
}

DmaBuffer& DmaBuffer::operator=(DmaBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ && g_current) g_current->memory().release(far_.linear());
    data_ = other.data_;
    size_ = other.size_;
    far_ = other.far_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

MachineScope::MachineScope(const MachineConfig& config)
    : machine_(std::make_unique<Machine>(config)), previous_(g_current) {
  // Switched only after the machine is built, so during its construction the previous one is still
  // current.
  g_current = machine_.get();
}

// The pointer moves back before machine_ is destroyed, so the free functions no longer reach a
// machine being torn down.
MachineScope::~MachineScope() { g_current = previous_; }

}  // namespace pc
