// The tape controller card at ports 0x3E0-0x3E7, on DMA channel 0 and interrupt line 5.
//
//   0x3E0 РК   command (read back: the command accepted; 0 after reset)
//   0x3E1 РВВ  input/output: after a read the record's check character, 0x13 after a tape mark
//   0x3E2 РСЗ  record counter: a space counts up once per object passed and ends when it wraps
//   0x3E3 РТР  extra status: bit 4, a bad-tape read may be retried
//   0x3E4 РС   status: 0 drive ready, 1 rewinding, 2 write protected, 3 stopping,
//              4 controller ready, 5 load point, 6 drive selected, 7 error
//   0x3E5 РОШ  errors: 0 bad tape, 1 record longer than the transfer, 2 tape mark, 3 data lost,
//              4 end of tape, 5 check character, 6 parity, 7 programming error
//   0x3E6 РПК  bit 4: the stop delay after a record (the drive would start again at once)
//   0x3E7 РНД  reads 0
//
// A command byte is the code in bits 0-4 and the drive type in bits 5-7. Accepting a command
// clears РОШ and drops ready; a command written while not ready sets the programming error and
// the running command goes on. Completion is scheduled on the virtual clock: the data move by DMA
// one byte at a time at the drive's speed, the status is set, and the interrupt is raised once.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/machine/dma8237.h"
#include "platform/machine/drive_timing.h"
#include "platform/machine/faults.h"
#include "platform/machine/pic8259.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/tape_drive.h"
#include "platform/machine/trace.h"
#include "platform/machine/virtual_clock.h"

namespace pc {

inline constexpr int kTapeIrqLine = 5;

namespace status_bit {
inline constexpr std::uint8_t drive_ready = 0x01, rewinding = 0x02, write_protected = 0x04,
                              stopping = 0x08, ready = 0x10, load_point = 0x20, selected = 0x40,
                              error = 0x80;
}
namespace error_bit {
inline constexpr std::uint8_t bad_tape = 0x01, long_record = 0x02, tape_mark = 0x04,
                              data_lost = 0x08, end_of_tape = 0x10, check = 0x20, parity = 0x40,
                              program = 0x80;
}

// The check character of a record as the card computes it: a 9-bit shift register over each byte
// with its odd-parity bit.
std::uint8_t tape_check_character(const std::uint8_t* data, std::size_t size);

class TapeController : public DmaObserver {
 public:
  // Every reference must outlive the controller; `capacity_bytes` places the end-of-tape marker.
  TapeController(PortBus& bus, VirtualClock& clock, Pic8259& pic, Dma8237& dma, TapeDrive& drive,
                 FaultSet& faults, Trace& trace, std::uint64_t capacity_bytes);
  ~TapeController() override;

  std::uint8_t status() const;  // РС, without counting as a status read
  std::uint8_t errors() const { return errors_; }
  bool ready() const { return !busy_; }

  void operator_event(FaultEffect event);

  void dma_sync() override;
  void dma_reprogrammed() override;

 private:
  enum class Phase { idle, waiting_drive, moving, transfer, post };

  std::uint8_t read_port(std::uint16_t port);
  void write_port(std::uint16_t port, std::uint8_t value);
  // The DMA controller tells only a running transfer of its register accesses.
  void set_phase(Phase phase) {
    phase_ = phase;
    dma_watching = phase == Phase::transfer;
  }

  void accept(std::uint8_t byte);
  void reset(std::uint8_t byte);
  void start();
  void start_read();
  void start_write(bool extended_gap);
  void start_mark();
  void space_step(bool forward, bool first);
  void start_rewind();
  void finish_read();
  void finish_write();
  void after_motion(std::uint64_t end_ns, std::uint8_t errors);
  void complete(std::uint8_t errors);
  void reject(std::uint8_t errors, std::uint64_t after_ns = 50'000);
  void schedule(std::uint64_t at_ns, void (TapeController::*step)());
  void cancel_event();
  void sync_transfer();
  void schedule_transfer_end();
  void set_check_character(bool wrong);
  std::uint8_t fault_errors() const;
  static std::uint8_t error_bits(TapeStatus status);
  std::uint8_t end_of_tape() const;
  void pass_blank_tape();
  std::uint64_t stretch_ns(std::uint64_t bytes) const;
  void set_timing(std::uint8_t command_byte);
  TapeMotion move(bool forward, std::vector<std::uint8_t>* data);
  bool erased_mark(std::size_t index) const;
  void erase_mark_behind();
  void forget_erased(std::uint64_t from, std::uint64_t to);
  TapePosition position() const;
  TraceEntry begin_entry(std::uint8_t byte) const;

  PortBus::Handle read_handle_, write_handle_;
  VirtualClock& clock_;
  Pic8259& pic_;
  Dma8237& dma_;
  TapeDrive& drive_;
  FaultSet& faults_;
  Trace& trace_;
  std::uint64_t capacity_;

  // registers
  std::uint8_t command_ = 0;   // РК
  std::uint8_t io_ = 0;        // РВВ
  std::uint8_t counter_ = 0;   // РСЗ
  std::uint8_t extra_ = 0;     // РТР
  std::uint8_t errors_ = 0;    // РОШ
  bool stopped_at_load_point_ = false;  // a space back ended at the load point: error without a code
  bool busy_ = false;
  std::uint64_t stop_delay_from_ns_ = 0, stop_delay_to_ns_ = 0;

  // the running command
  Phase phase_ = Phase::idle;
  DriveTiming timing_value_ = drive_timing(0);  // the drive type's, with the timing faults
  const DriveTiming* timing_ = &timing_value_;
  std::uint64_t back_gap_bytes_ = 0;  // the gaps the last space back passed over
  std::set<std::uint64_t> erased_marks_;  // file offsets of tape marks a faulty erase head wiped
  std::optional<VirtualClock::EventId> event_;
  void (TapeController::*step_)() = nullptr;  // what the scheduled event runs
  FaultHits hits_;
  TraceEntry entry_;
  bool to_memory_ = true;
  std::vector<std::uint8_t> data_;
  std::size_t record_length_ = 0;  // read: bytes of the record
  std::size_t moved_ = 0;
  std::uint64_t first_byte_ns_ = 0;
  std::uint64_t gap_bytes_ = 0;
  bool dma_done_ = false, dma_exhausted_ = false, data_lost_ = false;
  TapeStatus read_status_ = TapeStatus::ok;
  std::vector<std::uint8_t> check_data_;  // the record whose check character РВВ holds
  bool check_pending_ = false, check_wrong_ = false;
};

}  // namespace pc
