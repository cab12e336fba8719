// Faults the emulated controller and drive can be told to show, from a script (ZEP_FAULTS) or
// from code. A script is a list of rules, one a line or separated by ';', '#' starting a comment:
//
//   [OPERATION] [at=OBJECT] [next] [times=N|always] [after=N] EFFECT
//
// OPERATION  read, write, write-gap, mark, space, space-back, rewind, reset or any (default):
//            the commands the rule applies to.
// at=N       only a command that starts with N records and tape marks in front of it (0: at
//            the first; erase gaps do not count, so a retry after a space back matches again).
// next       only the command(s) issued next, whatever they are.
// moving     only a command that starts while the tape still runs on from the one before
//            (inside its stop delay or while it stops); stopped: only one that starts after
//            the tape has come to rest.
// times=N    how many attempts it spoils (default 1); times=always (or always): every one.
// after=N    for the operator effects: when the status register has been read N times.
//
// Effects on one command:  crc, parity, bad (bad tape), bad-retry (bad tape, retry allowed in
//   РТР), lost (data lost), long (record longer than the transfer), no-irq (no interrupt),
//   wrong-crc (a wrong check character in РВВ), flip=K (read: byte K of the record reaches
//   memory inverted, with no error bit).
// Operator effects (with after=N, or at once): offline, online, unload, load, ring-off
//   (write protect on), ring-on.
// Faults of the controller itself, for as long as it runs: stuck-counter=B (bit B of РСЗ reads
//   1; stuck-counter=B:0 reads 0), reset-keeps-errors, wrong-mark-code, no-long-flag, no-lost,
//   no-busy (a command written while busy is not flagged), erase-head (a record written in
//   front of a tape mark destroys the mark: it reads as erased tape).
// The drive, for as long as it runs: drive=TYPE (5300, 5003, 5306 or 5309: the drive is of that
//   type whatever the type bits of the command bytes say), and its timing, each replacing what
//   the drive type takes: load-point-start=MS (a write or read from the load point),
//   write-start=MS (command to the first byte written), byte-time=US (one byte under the head),
//   stop-delay=MS (the stop-delay signal, РПК bit 4), stopping=MS (the tape stopping, РС bit 3),
//   ready-delay=MS (end of data to the stop-delay signal), extended-gap=MS (the extra gap of a
//   write with extended gap), mark-write=MS, mark-pass=MS (writing, passing a tape mark),
//   record-gap=MS (the gap in front of a record, passed while reading or spacing),
//   backspace-gap=MS (the gap a write after a space back adds). MS may have decimals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class FaultOp { any, read, write, write_gap, mark, space_forward, space_back, rewind, reset };

enum class FaultEffect {
  crc, parity, bad_tape, bad_tape_retry, data_lost, long_record, no_interrupt, wrong_check,
  flip_byte,
  offline, online, unload, load, ring_off, ring_on,
  stuck_counter_bit, reset_keeps_errors, wrong_mark_code, no_long_flag, no_lost_detect,
  no_busy_detect, erase_head, drive_type,
  // the drive's timing
  load_point_start, write_start, byte_time, stop_delay, stopping, ready_delay, extended_gap,
  mark_write, mark_pass, record_gap, backspace_gap,
};

struct FaultRule {
  FaultOp op = FaultOp::any;
  std::optional<std::size_t> at;   // records and marks in front of where the command starts
  bool next = false;               // the command(s) issued next only
  std::optional<bool> moving;      // only commands started with the tape moving (or at rest)
  int times = 1;                   // attempts spoilt; 0 = always
  std::optional<std::uint64_t> after_status_reads;
  FaultEffect effect = FaultEffect::crc;
  int bit = 0;                     // stuck-counter: the bit
  bool stuck_value = true;         // stuck-counter: 1 or 0
  double amount = 0;               // flip: the byte; drive: the type (0-3); timing: ms or us
};

// What applies to one command attempt.
struct FaultHits {
  bool crc = false, parity = false, bad_tape = false, bad_tape_retry = false;
  bool data_lost = false, long_record = false, no_interrupt = false, wrong_check = false;
  std::optional<std::size_t> flip;  // the byte of the record read that arrives inverted
};

class FaultSet {
 public:
  // Adds the rules of a script; the text of the first bad rule goes to `error`.
  bool parse(std::string_view script, std::string* error = nullptr);
  void add(const FaultRule& rule);
  void clear();

  // Called once per command attempt accepted by the controller; `moving`: the tape still runs
  // on from the command before.
  FaultHits take(FaultOp op, std::size_t records_before, bool moving = false);
  bool uses_position() const;
  bool empty() const { return rules_.empty(); }
  // Called on every status read: the operator effects now due.
  std::vector<FaultEffect> status_read() {
    ++status_reads_;
    return rules_.empty() ? std::vector<FaultEffect>{} : due_at_status_read();
  }
  // Operator effects given without a status-read count: due at once.
  std::vector<FaultEffect> status_read_due_now();
  // Controller faults in force.
  // (Asked several times per command: without rules, inline and at once.)
  bool has(FaultEffect effect) const { return controller_fault(effect) != nullptr; }
  const FaultRule* controller_fault(FaultEffect effect) const {
    return rules_.empty() ? nullptr : find(effect);
  }

 private:
  std::vector<FaultEffect> due_at_status_read();
  const FaultRule* find(FaultEffect effect) const;

  struct Armed {
    FaultRule rule;
    int used = 0;
    std::uint64_t from_command = 0;
    bool done = false;
  };
  std::vector<Armed> rules_;
  std::uint64_t commands_ = 0;
  std::uint64_t status_reads_ = 0;
};

bool is_controller_fault(FaultEffect effect);
bool is_timing_effect(FaultEffect effect);
bool is_operator_effect(FaultEffect effect);

}  // namespace pc
