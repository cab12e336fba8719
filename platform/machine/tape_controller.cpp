/*
 * Emulates a tape controller card behind eight I/O ports, driven by a virtual clock rather than by
 * threads or real delays. A command byte written to port 0 passes through accept, which checks it
 * and picks the timing, and then start, which hands it to the read, write, mark, space or rewind
 * code. Reads, spaces and rewinds move the tape image at once and let only the time pass
 * afterwards, while writes and marks change the image when their time is up. The pending step of a
 * command sits in event_, and the command ends in complete, which drops busy and raises the
 * interrupt. Record bytes go through DMA in batches worked out from the elapsed time, and fault
 * rules can bend timing, data and error bits along the way.
 */
#include "platform/machine/tape_controller.h"

#include <algorithm>
#include <bit>

namespace pc {

namespace {

constexpr std::uint64_t kResetNs = 500 * kNsPerUs;      // reset, well within a millisecond
constexpr std::uint64_t kRewindReadyNs = 500 * kNsPerUs;  // rewind started: the card is free
// A tape mark is read as a one-byte record holding this code, which also ends up in the data port.
constexpr std::uint8_t kMarkCode = 0x13;

// Codes are compared after masking with 0x1F. The upper three bits of the command byte are not
// lost: the whole byte goes to set_timing to choose the drive type.
enum Code : std::uint8_t {
  kRead = 0x01, kWrite = 0x02, kMark = 0x03, kSpace = 0x04, kWriteGap = 0x06,
  kSpaceBack = 0x0D, kRewind = 0x0F, kReset = 0x10,
};

// The default branch is reached in normal use, because accept asks for the faults before it
// rejects an unknown code.
FaultOp fault_op(std::uint8_t code) {
  switch (code) {
    case kRead: return FaultOp::read;
    case kWrite: return FaultOp::write;
    case kWriteGap: return FaultOp::write_gap;
    case kMark: return FaultOp::mark;
    case kSpace: return FaultOp::space_forward;
    case kSpaceBack: return FaultOp::space_back;
    case kRewind: return FaultOp::rewind;
    case kReset: return FaultOp::reset;
    default: return FaultOp::any;
  }
}

}  // namespace

// Runs a nine-bit shift register over the record and returns its low eight bits XORed with 0xD7.
// An empty record gives 0xD7; a single 0x00 becomes 0x100, shifts to 0x80 and gives 0x57.
std::uint8_t tape_check_character(const std::uint8_t* data, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned b = data[i];
    // Bit 8 is odd parity: 0x03 has two ones and becomes 0x103, while 0x01 stays 0x001.
    const unsigned c = b + 256u * (1u ^ (unsigned(std::popcount(b)) & 1u));
    crc = (crc ^ c) & 0x1FF;
    // The OR with 0x200 puts the bit that is about to fall out back in at bit 8 after the shift,
    // so the register rotates. A register of 0x001 becomes 0x279 here and 0x13C after the shift.
    if (crc & 1) crc = (crc ^ 0x78) | 0x200;
    crc >>= 1;
  }
  return std::uint8_t((crc & 0xFF) ^ 0xD7);
}

TapeController::TapeController(PortBus& bus, VirtualClock& clock, Pic8259& pic, Dma8237& dma,
                               TapeDrive& drive, FaultSet& faults, Trace& trace,
                               std::uint64_t capacity_bytes)
    : clock_(clock), pic_(pic), dma_(dma), drive_(drive), faults_(faults), trace_(trace),
      capacity_(capacity_bytes) {
  // Both port handlers capture this, so the object must stay at one address while they are
  // installed.
  read_handle_ = bus.install_reader(0x3E0, 8, [this](std::uint16_t p) { return read_port(p); });
  write_handle_ = bus.install_writer(0x3E0, 8, [this](std::uint16_t p, std::uint8_t v) { write_port(p, v); });
  set_phase(Phase::idle);
  dma_.set_observer(this);
}

TapeController::~TapeController() {
  cancel_event();
  dma_.set_observer(nullptr);
}

TapePosition TapeController::position() const {
  return {drive_.image().index(), drive_.image().offset(), drive_.at_load_point};
}

// Worked out afresh from the clock on each read, so the timed bits change without an event of
// their own. The wakes in after_motion and start_rewind are there for programs that poll these
// bits.
std::uint8_t TapeController::status() const {
  const std::uint64_t now = clock_.now();
  std::uint8_t s = 0;
  const bool selected = drive_.selected();
  if (selected && !drive_.rewind_busy(now)) s |= status_bit::drive_ready;
  if (drive_.loaded() && drive_.rewinding(now)) s |= status_bit::rewinding;
  if (drive_.loaded() && !drive_.write_ring()) s |= status_bit::write_protected;
  if (drive_.loaded() && drive_.stopping(now)) s |= status_bit::stopping;
  if (!busy_) s |= status_bit::ready;
  if (drive_.loaded() && drive_.at_load_point && !drive_.rewind_busy(now)) s |= status_bit::load_point;
  if (selected) s |= status_bit::selected;
  // A stop at the load point sets the error bit here even when the error register itself reads
  // zero.
  if (errors_ || stopped_at_load_point_) s |= status_bit::error;
  return s;
}

std::uint8_t TapeController::read_port(std::uint16_t port) {
  // The port range starts at a multiple of eight, so the low three bits are the register number.
  switch (port & 7) {
    case 0: return command_;
    case 1:
      if (check_pending_) {  // computed when first looked at: most reads never look
        // check_data_ is the last record handed over by set_check_character. Flipping the lowest
        // bit makes the faulty character differ from the right one for every record.
        io_ = tape_check_character(check_data_.data(), check_data_.size()) ^ (check_wrong_ ? 0x01 : 0x00);
        check_pending_ = false;
      }
      return io_;
    case 2:
      if (const FaultRule* stuck = faults_.controller_fault(FaultEffect::stuck_counter_bit)) {
        // The stuck bit shows only in the value read; counter_ itself goes on counting correctly.
        // With bit 3 stuck at 0, a counter of 0x0F reads as 0x07.
        const auto bit = std::uint8_t(1u << stuck->bit);
        return stuck->stuck_value ? std::uint8_t(counter_ | bit) : std::uint8_t(counter_ & ~bit);
      }
      return counter_;
    case 3: return extra_;
    case 4:
      // Operator actions are triggered by status reads and applied before the status is built, so
      // the read that triggers one already shows its effect.
      for (FaultEffect event : faults_.status_read()) operator_event(event);
      return status();
    case 5: return errors_;
    case 6: {
      const std::uint64_t now = clock_.now();
      // The window includes its start and excludes its end, so after a reset, with both at zero,
      // it is empty.
      return now >= stop_delay_from_ns_ && now < stop_delay_to_ns_ ? 0x10 : 0x00;
    }
    default: return 0x00;
  }
}

void TapeController::write_port(std::uint16_t port, std::uint8_t value) {
  switch (port & 7) {
    case 0: accept(value); break;
    case 1:
      io_ = value;
      // Without this, the next read would compute the old record's check character over the byte
      // just written.
      check_pending_ = false;
      break;
    case 2: counter_ = value; break;
    default: break;  // read-only registers
  }
}

void TapeController::operator_event(FaultEffect event) {
  switch (event) {
    case FaultEffect::offline: drive_.set_online(false); break;
    case FaultEffect::online: drive_.set_online(true); break;
    case FaultEffect::unload: drive_.unload(); break;
    case FaultEffect::load: drive_.load(); break;
    case FaultEffect::ring_off: drive_.set_ring(false); break;
    case FaultEffect::ring_on: drive_.set_ring(true); break;
    default: return;
  }
  trace_.note(clock_.now() / kNsPerUs, std::string("operator event ") +
                                           (event == FaultEffect::offline   ? "offline"
                                            : event == FaultEffect::online  ? "online"
                                            : event == FaultEffect::unload  ? "unload"
                                            : event == FaultEffect::load    ? "load"
                                            : event == FaultEffect::ring_off ? "ring-off"
                                                                             : "ring-on"));
}

// Keeps a single step pending: a new call replaces the old one, which is how dma_reprogrammed
// moves the end of a running write.
void TapeController::schedule(std::uint64_t at_ns, void (TapeController::*step)()) {
  cancel_event();
  step_ = step;  // kept here, not in the event: a capture of this size would be allocated
  event_ = clock_.schedule(at_ns, [this] {
    // Cleared before the step runs, because the step may store a new event here and clearing later
    // would lose it.
    event_.reset();
    const auto next = step_;
    (this->*next)();
  });
}

void TapeController::cancel_event() {
  if (event_) clock_.cancel(*event_);
  event_.reset();
}

// Captures the state before the tape moves. For a command that is carried out, complete adds
// status, errors and final position.
TraceEntry TapeController::begin_entry(std::uint8_t byte) const {
  TraceEntry entry;
  entry.time_us = clock_.now() / kNsPerUs;
  entry.command = byte;
  entry.counter = counter_;
  entry.dma_address = dma_.address();
  entry.dma_count = dma_.count();
  entry.dma_mode = dma_.mode();
  entry.dma_masked = dma_.masked();
  entry.before = position();
  return entry;
}

void TapeController::accept(std::uint8_t byte) {
  const std::uint8_t code = byte & 0x1F;
  // Reset is tested before busy because it must also get through while a command is running.
  if (code == kReset) {
    reset(byte);
    return;
  }
  if (busy_) {
    // the running command goes on; the card only flags that it was not ready
    if (!faults_.has(FaultEffect::no_busy_detect)) errors_ |= error_bit::program;
    if (!trace_.wanted()) return;
    TraceEntry refused = begin_entry(byte);
    refused.status = status();
    refused.errors = errors_;
    refused.after = refused.before;
    refused.note = "busy";
    trace_.add(std::move(refused));
    return;
  }
  command_ = byte;
  // Cleared only past the busy test, so a refused command leaves the running command's registers
  // alone apart from the program error bit.
  errors_ = 0;
  extra_ = 0;
  stopped_at_load_point_ = false;
  busy_ = true;
  pic_.lower(kTapeIrqLine);
  // Must come before start, since the motion code takes its times through timing_.
  set_timing(byte);
  // True when the command arrives while the tape is still running down from the last one, with no
  // rewind under way.
  const bool moving = clock_.now() < drive_.stop_end_ns && !drive_.rewind_busy(clock_.now());
  // The record position is worked out only if some rule depends on it; otherwise zero is passed.
  hits_ = faults_.take(fault_op(code), faults_.uses_position() ? drive_.image().records_before() : 0, moving);
  if (trace_.wanted()) entry_ = begin_entry(byte);

  const bool known = code == kRead || code == kWrite || code == kMark || code == kSpace ||
                     code == kWriteGap || code == kSpaceBack || code == kRewind;
  const bool writes = code == kWrite || code == kMark || code == kWriteGap;
  // A rejected command still goes busy and ends through complete, so the program gets its
  // interrupt and the error bit together.
  if (!known || !drive_.selected() || (writes && !drive_.write_ring())) {
    reject(error_bit::program);
    return;
  }
  if (drive_.rewind_busy(clock_.now())) {
    set_phase(Phase::waiting_drive);  // the card takes the command and waits for the drive
    // The drive may be taken off line during this wait, which is why start tests for selection
    // again.
    schedule(drive_.rewind_stopped_ns, &TapeController::start);
    return;
  }
  start();
}

void TapeController::reset(std::uint8_t byte) {
  cancel_event();
  // A motion that is cut off still needs time to stop. The later of the two times is kept, because
  // after_motion may already have set one further ahead. These phases follow an accepted command,
  // so timing_ is set.
  if (phase_ == Phase::transfer || phase_ == Phase::moving || phase_ == Phase::post)
    drive_.stop_end_ns = std::max(drive_.stop_end_ns, clock_.now() + timing_->stopping_ns);
  set_phase(Phase::idle);
  command_ = 0;
  io_ = 0;
  check_pending_ = false;
  counter_ = 0;
  extra_ = 0;
  if (!faults_.has(FaultEffect::reset_keeps_errors)) errors_ = 0;
  stopped_at_load_point_ = false;
  stop_delay_from_ns_ = stop_delay_to_ns_ = 0;
  // The card stays busy for kResetNs, and then complete reports ready and interrupts as for other
  // commands.
  busy_ = true;
  pic_.lower(kTapeIrqLine);
  hits_ = faults_.take(FaultOp::reset, faults_.uses_position() ? drive_.image().records_before() : 0);
  if (trace_.wanted()) entry_ = begin_entry(byte);
  event_ = clock_.schedule(clock_.now() + kResetNs, [this] {
    event_.reset();
    complete(0);
  });
}

// Ends a command without moving tape, also a successful one: a rewind or a backspace at the load
// point passes zero errors. It sets event_ without cancelling, so no step may be pending; that
// holds for accept on an idle card and for start called from an event.
void TapeController::reject(std::uint8_t errors, std::uint64_t after_ns) {
  set_phase(Phase::post);
  event_ = clock_.schedule(clock_.now() + after_ns, [this, errors] {
    event_.reset();
    complete(errors);
  });
}

void TapeController::start() {
  set_phase(Phase::moving);
  if (!drive_.selected()) {  // went off line while the card waited
    reject(error_bit::program);
    return;
  }
  const int code = command_ & 0x1F;
  // Blank tape passed by successive reads and forward spaces adds up until end_of_tape reports the
  // marker. The other motions start the sum again from zero.
  if (code != kRead && code != kSpace) drive_.blank_run_bytes = 0;
  switch (code) {
    case kRead: start_read(); break;
    case kWrite: start_write(false); break;
    case kWriteGap: start_write(true); break;
    case kMark: start_mark(); break;
    case kSpace: space_step(true, true); break;
    case kSpaceBack:
      if (drive_.at_load_point) {  // nothing behind: ends at once at the marker
        stopped_at_load_point_ = true;
        reject(0);
        return;
      }
      space_step(false, true);
      break;
    case kRewind: start_rewind(); break;
    default: reject(error_bit::program); break;
  }
}

std::uint8_t TapeController::fault_errors() const {
  std::uint8_t e = 0;
  if (hits_.crc) e |= error_bit::check;
  if (hits_.parity) e |= error_bit::parity;
  // Both faults look alike in the error register; the retry kind is also marked in extra_ by
  // finish_read.
  if (hits_.bad_tape || hits_.bad_tape_retry) e |= error_bit::bad_tape;
  if (hits_.data_lost) e |= error_bit::data_lost;
  if (hits_.long_record) e |= error_bit::long_record;
  return e;
}

// What the tape reported, as error-register bits. The only place a TapeStatus becomes bits.
std::uint8_t TapeController::error_bits(TapeStatus status) {
  switch (status) {
    case TapeStatus::ok: return 0;
    case TapeStatus::tape_mark: return error_bit::tape_mark;
    case TapeStatus::bot: return 0;  // the stop at the load point is flagged on its own
    case TapeStatus::eom: return error_bit::bad_tape;  // blank tape
    case TapeStatus::record_error: return error_bit::bad_tape;
    case TapeStatus::io_error: return error_bit::bad_tape;
    case TapeStatus::invalid_record_length: return error_bit::program;
    case TapeStatus::write_protected: return error_bit::program;
    case TapeStatus::unattached: return error_bit::program;
  }
  return error_bit::program;
}

// The drive type's timing (the machine's own type when a fault rule sets one), with the timing
// that fault rules replace.
void TapeController::set_timing(std::uint8_t command_byte) {
  if (faults_.empty()) {  // the usual case: the table as it is
    timing_ = &drive_timing(drive_type_index(command_byte));
    return;
  }
  // Rules are applied to a private copy, so the shared table keeps its values for later commands.
  timing_ = &timing_value_;
  const FaultRule* type = faults_.controller_fault(FaultEffect::drive_type);
  timing_value_ = drive_timing(type ? int(type->amount) : drive_type_index(command_byte));
  DriveTiming& t = timing_value_;
  // Amounts are given in milliseconds: 2.5 becomes 2,500,000 ns.
  const auto ms = [this](FaultEffect effect, std::uint64_t& field) {
    if (const FaultRule* r = faults_.controller_fault(effect)) field = std::uint64_t(r->amount * 1e6);
  };
  // This amount is in microseconds. It is held to at least 1 ns because byte_ns is a divisor, here
  // in gap_bytes and later in sync_transfer and pass_blank_tape.
  if (const FaultRule* r = faults_.controller_fault(FaultEffect::byte_time))
    t.byte_ns = std::max<std::uint64_t>(1, std::uint64_t(r->amount * 1e3));
  ms(FaultEffect::load_point_start, t.load_point_start_ns);
  ms(FaultEffect::write_start, t.write_start_ns);
  ms(FaultEffect::stop_delay, t.stop_delay_ns);
  ms(FaultEffect::stopping, t.stopping_ns);
  ms(FaultEffect::ready_delay, t.post_record_ns);
  ms(FaultEffect::mark_write, t.mark_write_ns);
  ms(FaultEffect::mark_pass, t.mark_pass_ns);
  if (const FaultRule* r = faults_.controller_fault(FaultEffect::record_gap)) {
    // a read starts with the drive's start and then one record gap
    const std::uint64_t gap = std::uint64_t(r->amount * 1e6);
    // Takes the old gap out and puts the new one in: a 10 ms start with a 4 ms gap becomes 12 ms
    // when the gap is set to 6 ms. It has to run before record_gap_ns is overwritten.
    t.read_start_ns = t.read_start_ns - std::min(t.read_start_ns, t.record_gap_ns) + gap;
    t.record_gap_ns = gap;
  }
  // Turns a time into bytes, rounded to the nearest multiple of four. At 10,000 ns a byte, 1.23 ms
  // is 123 bytes and becomes 124. The byte_time rule must already be in force.
  const auto gap_bytes = [&t](double gap_ms) {
    return std::uint32_t(std::uint64_t(gap_ms * 1e6 / double(t.byte_ns) / 4.0 + 0.5) * 4);
  };
  if (const FaultRule* r = faults_.controller_fault(FaultEffect::extended_gap)) t.extended_gap_bytes = gap_bytes(r->amount);
  if (const FaultRule* r = faults_.controller_fault(FaultEffect::backspace_gap)) t.backspace_gap_bytes = gap_bytes(r->amount);
}

// One object passed forward or back. A tape mark that a faulty erase head wiped is erased tape:
// it is passed like a gap and the motion goes on to the next object.
TapeMotion TapeController::move(bool forward, std::vector<std::uint8_t>* data) {
  TapImage& image = drive_.image();
  std::uint64_t wiped = 0;
  for (;;) {
    TapeMotion motion = forward ? image.read_forward(data) : image.space_reverse();
    // A forward read leaves the index past the object, a reverse space leaves it on the object.
    // The value is used only after a tape mark was passed, so the subtraction cannot go below zero
    // there.
    const std::size_t at = forward ? image.index() - 1 : image.index();
    if (motion.status != TapeStatus::tape_mark || !erased_mark(at)) {
      motion.gap_bytes += wiped;
      return motion;
    }
    // Both the gap and the mark's own size count as erased tape, so callers charge time for the
    // full stretch.
    wiped += motion.gap_bytes + image.object(at)->size;
  }
}

// Wiped marks are kept by their offset in the image, which lets forget_erased drop them by byte
// range.
bool TapeController::erased_mark(std::size_t index) const {
  const TapeObject* object = drive_.image().object(index);
  return !erased_marks_.empty() && object && erased_marks_.count(object->offset) != 0;
}

// A record just written with a faulty erase head: the tape mark behind it is wiped.
void TapeController::erase_mark_behind() {
  const TapImage& image = drive_.image();
  for (std::size_t i = image.index(); const TapeObject* object = image.object(i); ++i) {
    // Gaps are skipped, and the first other object decides: a tape mark is wiped, a record ends
    // the search with nothing changed.
    if (object->kind == ObjectKind::gap) continue;
    if (object->kind == ObjectKind::tape_mark) erased_marks_.insert(object->offset);
    return;
  }
}

// What was written over is new tape: no wiped mark stays in it.
void TapeController::forget_erased(std::uint64_t from, std::uint64_t to) {
  // The range excludes its end, so a mark that starts exactly where the new data stops stays
  // wiped.
  erased_marks_.erase(erased_marks_.lower_bound(from), erased_marks_.lower_bound(to));
}

// Erased or damaged tape passes at the drive's speed, but the drive gives up on a long stretch.
std::uint64_t TapeController::stretch_ns(std::uint64_t bytes) const {
  return std::min(bytes * timing_->byte_ns, timing_->blank_tape_ns);
}

// The drive gives up on blank tape after a stretch it passed at its speed.
void TapeController::pass_blank_tape() {
  // At 10,000 ns a byte, giving up after 4 s adds 400,000 bytes. The run is kept apart from the
  // image offset, and end_of_tape adds the two.
  drive_.blank_run_bytes += timing_->blank_tape_ns / timing_->byte_ns;
}

std::uint8_t TapeController::end_of_tape() const {
  return drive_.image().offset() + drive_.blank_run_bytes >= capacity_ ? error_bit::end_of_tape : 0;
}

// ---- read -----------------------------------------------------------------------------------

void TapeController::start_read() {
  // The whole object is fetched and the image moved past it here; what remains is to hand the
  // bytes to DMA at the drive's pace.
  const std::uint64_t now = clock_.now();
  std::uint64_t start_ns = drive_.at_load_point ? timing_->load_point_start_ns : timing_->read_start_ns;
  drive_.at_load_point = false;
  drive_.moved_back = false;
  const TapeMotion motion = move(true, &data_);
  start_ns += stretch_ns(motion.gap_bytes);
  read_status_ = motion.status;
  // A position beyond the record is ignored. The flip comes before the transfer and the check
  // character, so both are based on the altered byte.
  if (hits_.flip && motion.status == TapeStatus::ok && *hits_.flip < data_.size()) data_[*hits_.flip] ^= 0xFF;
  const bool nothing = motion.status == TapeStatus::eom || motion.status == TapeStatus::io_error ||
                       motion.status == TapeStatus::unattached;
  if (nothing) {  // blank tape: the drive reads on and gives up
    if (motion.status == TapeStatus::eom) pass_blank_tape();
    data_.clear();
    record_length_ = 0;
    // Outside Phase::transfer, sync_transfer returns at once, so finish_read sends nothing to
    // memory.
    set_phase(Phase::moving);
    event_ = clock_.schedule(now + start_ns + timing_->blank_tape_ns, [this] {
      event_.reset();
      finish_read();
    });
    return;
  }
  if (motion.status == TapeStatus::tape_mark) {
    data_.assign(1, faults_.has(FaultEffect::wrong_mark_code) ? 0x00 : kMarkCode);
    // The start time already counts one record gap, which the time to pass a mark replaces.
    start_ns += timing_->mark_pass_ns - timing_->record_gap_ns;
  } else if (motion.status == TapeStatus::record_error) {
    if (motion.kind == ObjectKind::damaged)
      start_ns += stretch_ns(drive_.image().object(drive_.image().index() - 1)->size);
  }
  record_length_ = data_.size();
  moved_ = 0;
  dma_done_ = dma_exhausted_ = data_lost_ = false;
  to_memory_ = true;
  first_byte_ns_ = now + start_ns;
  // A failed record may leave no bytes. It needs its own path because schedule_transfer_end takes
  // the length minus one, which would wrap at zero.
  if (record_length_ == 0) {
    set_phase(Phase::moving);
    event_ = clock_.schedule(first_byte_ns_, [this] {
      event_.reset();
      finish_read();
    });
    return;
  }
  set_phase(Phase::transfer);
  schedule_transfer_end();
}

void TapeController::finish_read() {
  // Must run before the phase changes, because sync_transfer works only in Phase::transfer and the
  // last bytes would otherwise be missing.
  sync_transfer();
  set_phase(Phase::post);
  std::uint8_t e = fault_errors() | error_bits(read_status_);
  if (read_status_ == TapeStatus::ok || read_status_ == TapeStatus::record_error ||
      read_status_ == TapeStatus::tape_mark) {
    if (read_status_ == TapeStatus::tape_mark) {
      io_ = data_.empty() ? kMarkCode : data_[0];
      check_pending_ = false;
    } else {
      set_check_character(hits_.wrong_check);
    }
    // The DMA count ran out before the record did: with a count of 80 and a record of 100 bytes,
    // moved_ stops at 80 and the record is reported as long.
    if (moved_ < record_length_ && dma_exhausted_ && !faults_.has(FaultEffect::no_long_flag))
      e |= error_bit::long_record;
    if (data_lost_ && !faults_.has(FaultEffect::no_lost_detect)) e |= error_bit::data_lost;
    e |= end_of_tape();
  } else if (read_status_ == TapeStatus::eom && end_of_tape()) {
    e = error_bit::end_of_tape;  // the blank tape ran out at the marker: nothing was read
  }
  if (hits_.bad_tape_retry) extra_ |= 0x10;
  after_motion(clock_.now(), e);
}

// ---- write ----------------------------------------------------------------------------------

void TapeController::start_write(bool extended_gap) {
  // The length is not known yet: data_ grows as DMA delivers, and the image stays untouched until
  // finish_write.
  const std::uint64_t now = clock_.now();
  std::uint64_t start_ns = drive_.at_load_point ? timing_->load_point_start_ns : timing_->write_start_ns;
  gap_bytes_ = extended_gap ? timing_->extended_gap_bytes : 0;
  // After a backspace the record is written further on: the drive's backspace gap and the gap just
  // passed backwards are added. With 40 and 100 bytes, 140 go before the record, both as time and
  // in the image.
  if (!drive_.at_load_point && drive_.moved_back) gap_bytes_ += timing_->backspace_gap_bytes + back_gap_bytes_;
  start_ns += gap_bytes_ * timing_->byte_ns;
  data_.clear();
  moved_ = 0;
  record_length_ = 0;
  dma_done_ = dma_exhausted_ = data_lost_ = false;
  to_memory_ = false;
  first_byte_ns_ = now + start_ns;
  set_phase(Phase::transfer);
  schedule_transfer_end();
}

void TapeController::finish_write() {
  sync_transfer();
  set_phase(Phase::post);
  std::uint8_t e = fault_errors();
  // This path leaves at_load_point and moved_back as they were, so the next command starts from
  // the same place.
  if (data_.empty()) {
    // nothing came from memory: nothing is written
    if (!faults_.has(FaultEffect::no_lost_detect)) e |= error_bit::data_lost;
    after_motion(clock_.now(), e);
    return;
  }
  if (data_lost_ && !faults_.has(FaultEffect::no_lost_detect)) e |= error_bit::data_lost;
  drive_.at_load_point = false;
  drive_.moved_back = false;
  // Taken before the write, because it marks where the overwritten range begins.
  const std::uint64_t from = drive_.image().offset();
  const TapeStatus written = drive_.image().write_record(data_, gap_bytes_);
  forget_erased(from, drive_.image().offset());
  if (written == TapeStatus::ok && faults_.has(FaultEffect::erase_head)) erase_mark_behind();
  e |= error_bits(written);
  set_check_character(hits_.wrong_check);
  e |= end_of_tape();
  after_motion(clock_.now(), e);
}

// РВВ shows the check character of the record just moved.
void TapeController::set_check_character(bool wrong) {
  // Swapping avoids a copy, but data_ then holds an older buffer. Whatever needs the record's
  // bytes must come before this call.
  std::swap(data_, check_data_);
  check_wrong_ = wrong;
  check_pending_ = true;
}

// ---- DMA ------------------------------------------------------------------------------------

void TapeController::schedule_transfer_end() {
  std::uint64_t last_index;
  if (to_memory_) {
    last_index = record_length_ - 1;  // a read runs to the end of the record
  } else {
    const std::uint32_t left = dma_.remaining();
    // With 20 bytes moved and 60 left, the last index is 79. With a count of zero the write ends
    // at the byte now due.
    last_index = moved_ + (left ? left - 1 : 0);  // a write runs until terminal count
  }
  // With the first byte at 5 ms and 10,000 ns a byte, index 79 falls at 5.79 ms. A DMA channel set
  // up late can give a time already past, hence the lower limit of now.
  const std::uint64_t at = std::max(clock_.now(), first_byte_ns_ + last_index * timing_->byte_ns);
  schedule(at, to_memory_ ? &TapeController::finish_read : &TapeController::finish_write);
}

void TapeController::dma_sync() { sync_transfer(); }

void TapeController::dma_reprogrammed() {
  // Only a write's end depends on the DMA count; the end of a read is fixed by the record length.
  if (phase_ == Phase::transfer && !to_memory_ && !dma_done_) schedule_transfer_end();
}

// Catches up with the clock by moving the bytes that have become due since the last call. Calling
// it again at the same time moves nothing more.
void TapeController::sync_transfer() {
  if (phase_ != Phase::transfer || dma_done_) return;
  const std::uint64_t now = clock_.now();
  if (now < first_byte_ns_) return;
  // The first byte is due exactly at first_byte_ns_, hence the one added: 25,000 ns later, at
  // 10,000 ns a byte, three bytes are due.
  std::uint64_t due = (now - first_byte_ns_) / timing_->byte_ns + 1;
  if (to_memory_) {
    due = std::min<std::uint64_t>(due, record_length_);
    while (moved_ < due && !dma_done_) {
      // A channel that is not ready when a byte is due ends the transfer for this record;
      // dma_done_ keeps a later unmasking from resuming it.
      if (dma_.masked() || dma_.direction() != DmaDirection::to_memory) {
        data_lost_ = !dma_exhausted_;
        dma_done_ = true;
        break;
      }
      moved_ += dma_.to_memory(data_.data() + moved_, std::size_t(due - moved_));
      // Terminal count alone does not end the transfer: an auto-initialising channel reloads and
      // stays unmasked, so the loop goes on.
      if (dma_.terminal_count() && dma_.masked()) {
        dma_exhausted_ = true;
        dma_done_ = true;
      }
    }
  } else {
    while (moved_ < due && !dma_done_) {
      if (dma_.masked() || dma_.direction() != DmaDirection::from_memory) {
        data_lost_ = true;  // the record ends with what came before
        dma_done_ = true;
        break;
      }
      // Room is made for the bytes due and then cut back to what DMA delivered, so data_ holds
      // exactly moved_ bytes.
      data_.resize(std::size_t(due));
      const std::size_t n = dma_.from_memory(data_.data() + moved_, std::size_t(due - moved_));
      moved_ += n;
      data_.resize(moved_);
      if (dma_.terminal_count() && dma_.masked()) dma_done_ = true;
    }
  }
}

// ---- tape mark, spaces, rewind --------------------------------------------------------------

void TapeController::start_mark() {
  // The mark reaches the image only when the event fires, so a reset before then leaves the tape
  // as it was.
  std::uint64_t start_ns = drive_.at_load_point ? timing_->load_point_start_ns : timing_->write_start_ns;
  gap_bytes_ = !drive_.at_load_point && drive_.moved_back ? timing_->backspace_gap_bytes + back_gap_bytes_ : 0;
  start_ns += gap_bytes_ * timing_->byte_ns + timing_->mark_write_ns;
  set_phase(Phase::moving);
  event_ = clock_.schedule(clock_.now() + start_ns, [this] {
    event_.reset();
    drive_.at_load_point = false;
    drive_.moved_back = false;
    // the card reports the mark it has just written
    std::uint8_t e = fault_errors() | error_bits(TapeStatus::tape_mark);
    const std::uint64_t from = drive_.image().offset();
    e |= error_bits(drive_.image().write_mark(gap_bytes_));
    forget_erased(from, drive_.image().offset());
    e |= end_of_tape();
    after_motion(clock_.now(), e);
  });
}

// Passes one object and schedules itself for the next. The counter runs up to zero: a program that
// wants three records loads 0xFD, and a tape mark, blank tape, the load point or the end marker
// can stop it earlier.
void TapeController::space_step(bool forward, bool first) {
  std::uint64_t ns = 0;
  if (first) {
    // The record gap is left out of the start time because each record passed adds its own below.
    ns = drive_.at_load_point ? timing_->load_point_start_ns : timing_->read_start_ns - timing_->record_gap_ns;
    drive_.at_load_point = false;
  }
  drive_.moved_back = !forward;
  const TapeMotion motion = move(forward, nullptr);
  ns += stretch_ns(motion.gap_bytes);
  // Overwritten at each step, so a following write or mark gets the gap of the last object backed
  // over.
  back_gap_bytes_ = forward ? 0 : motion.gap_bytes;
  const TapeStatus status = motion.status;
  if (status == TapeStatus::eom || status == TapeStatus::io_error || status == TapeStatus::unattached) {
    const bool blank = forward && status == TapeStatus::eom;
    if (blank) pass_blank_tape();
    event_ = clock_.schedule(clock_.now() + ns + timing_->blank_tape_ns, [this, status, blank] {
      event_.reset();
      const std::uint8_t at_marker = blank ? end_of_tape() : 0;
      // When blank tape runs past the marker, end of tape is reported alone in place of the
      // blank-tape and fault bits.
      after_motion(clock_.now(), at_marker ? at_marker : fault_errors() | error_bits(status));
    });
    return;
  }
  // The counter is not advanced here, since no object was passed, and clearing moved_back keeps a
  // backspace gap out of the next write.
  if (status == TapeStatus::bot) {  // ran into the load point
    event_ = clock_.schedule(clock_.now() + ns, [this] {
      event_.reset();
      drive_.at_load_point = true;
      drive_.moved_back = false;
      stopped_at_load_point_ = true;
      after_motion(clock_.now(), fault_errors());
    });
    return;
  }
  if (status == TapeStatus::tape_mark) {
    ns += timing_->mark_pass_ns;
  } else {
    const std::size_t at = forward ? drive_.image().index() - 1 : drive_.image().index();
    const TapeObject& passed = *drive_.image().object(at);
    ns += timing_->record_gap_ns + (passed.kind == ObjectKind::damaged ? stretch_ns(passed.size)
                                                                        : passed.size * timing_->byte_ns);
  }
  event_ = clock_.schedule(clock_.now() + ns, [this, forward, status] {
    event_.reset();
    ++counter_;
    if (status == TapeStatus::tape_mark) {
      after_motion(clock_.now(), fault_errors() | error_bits(status) | (forward ? end_of_tape() : 0));
    } else if (counter_ == 0) {
      after_motion(clock_.now(), fault_errors() | (forward ? end_of_tape() : 0));
    } else if (forward && end_of_tape()) {
      // The marker stops forward spacing with the rest of the count still in counter_.
      after_motion(clock_.now(), fault_errors() | error_bit::end_of_tape);
    } else {
      space_step(forward, false);
    }
  });
}

void TapeController::start_rewind() {
  const std::uint64_t now = clock_.now();
  if (drive_.at_load_point) {
    reject(0);
    return;
  }
  // Has to be read before rewind moves the image, since the rewind time depends on the distance.
  const std::uint64_t offset = drive_.image().offset();
  drive_.image().rewind();
  drive_.moved_back = false;
  // With a 1 s start and 1,000,000 bytes at 2,000 ns each, the rewind takes 3 s unless the longest
  // time is shorter.
  drive_.rewind_end_ns = now + std::min(timing_->rewind_start_ns + offset * timing_->rewind_byte_ns,
                                         timing_->rewind_longest_ns);
  drive_.rewind_stopped_ns = drive_.rewind_end_ns + timing_->stopping_ns;
  drive_.stop_end_ns = 0;
  // the drive arrives at the marker by itself; the card is free at once
  clock_.schedule_wake(drive_.rewind_end_ns);  // a busy-wait sees the rewinding bit drop
  // This event is not stored in event_, so a reset or a new command does not cancel it and the
  // drive still reaches the load point.
  clock_.schedule(drive_.rewind_stopped_ns, [this] { drive_.at_load_point = true; });
  // The interrupt comes long before a long rewind ends; until then drive_ready stays off and a new
  // command waits in accept.
  reject(0, kRewindReadyNs);
}

// ---- completion -----------------------------------------------------------------------------

// The tape runs on over the gap behind the record: the stop-delay signal, then the card is ready
// and interrupts, and the tape stops.
void TapeController::after_motion(std::uint64_t end_ns, std::uint8_t errors) {
  set_phase(Phase::post);
  // If motion ends at 10 ms, with 1 ms post-record, 2 ms stop delay and 3 ms stopping, the signal
  // lasts from 11 to 13 ms, the interrupt comes at 13 and the tape stands still at 16.
  stop_delay_from_ns_ = end_ns + timing_->post_record_ns;
  stop_delay_to_ns_ = stop_delay_from_ns_ + timing_->stop_delay_ns;
  drive_.stop_end_ns = stop_delay_to_ns_ + timing_->stopping_ns;
  // a busy-wait stops at each change of the status bits
  clock_.schedule_wake(stop_delay_from_ns_);
  clock_.schedule_wake(drive_.stop_end_ns);
  event_ = clock_.schedule(stop_delay_to_ns_, [this, errors] {
    event_.reset();
    complete(errors);
  });
}

void TapeController::complete(std::uint8_t errors) {
  set_phase(Phase::idle);
  // Combined rather than assigned, so a program error flagged by a command refused while busy
  // survives to the end.
  errors_ |= errors;
  // Busy drops before the interrupt is raised, so a handler that reads the status finds the card
  // ready.
  busy_ = false;
  if (!hits_.no_interrupt) pic_.raise(kTapeIrqLine);
  if (!trace_.wanted()) return;
  entry_.status = status();
  entry_.errors = errors_;
  entry_.after = position();
  if (hits_.no_interrupt) entry_.note = "no interrupt";
  // The entry is moved out, so entry_ holds nothing usable until begin_entry fills it for the next
  // command.
  trace_.add(std::move(entry_));
}

}  // namespace pc
