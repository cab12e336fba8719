/*
 * Runs commands on the tape controller: execute issues one, decodes the registers, and on a soft
 * error moves the tape back and issues it again. Completion travels through mt_busy, which issue
 * sets and either the interrupt body or a time-out clears. hook_interrupt has to come first,
 * because issue and acknowledge_line build the 8259 mask from the value it saved. unhook_interrupt
 * ends the sequence and gives the vector back.
 */
#include "tape/controller.h"

namespace tapectl {

pc::Handler mt_saved_vector = nullptr;
std::uint8_t mt_saved_mask = 0;
volatile std::uint16_t mt_busy = 0;
// Set by a space back or a rewind and cleared by a read, a write or a write with gap; the other
// commands leave it as it was.
std::uint16_t mt_last_back = 0;

namespace {

bool g_hooked = false;

// DMA channel 0 of the 8237 and its page register.
constexpr std::uint16_t kDmaAddress = 0x00;
constexpr std::uint16_t kDmaCount = 0x01;
constexpr std::uint16_t kDmaMask = 0x0A;
constexpr std::uint16_t kDmaMode = 0x0B;
constexpr std::uint16_t kDmaFlipFlop = 0x0C;
constexpr std::uint16_t kDmaPage = 0x87;
// In 8237 terms both modes are single transfers on channel 0 with a rising address; they differ
// only in the direction bits.
constexpr std::uint8_t kModeDeviceToMemory = 0x44;
constexpr std::uint8_t kModeMemoryToDevice = 0x48;

constexpr std::uint32_t kRewindingMs = 300000;
constexpr std::uint32_t kOperationMs = 7000;
constexpr std::uint32_t kResetReadyMs = 7000;

// Waits on the virtual clock until `done` holds or limit_ms pass. idle() normally jumps to the
// next device event; when nothing is scheduled, a millisecond of delay keeps time moving.
template <typename Done>
bool poll_until(Done done, std::uint32_t limit_ms) {
  const std::uint64_t start = pc::now_us();
  const std::uint64_t limit_us = std::uint64_t{limit_ms} * 1000u;
  while (!done()) {
    const std::uint64_t now = pc::now_us();
    if (now - start >= limit_us) return false;
    pc::idle();
    // The condition is tested again after idle(), so no extra millisecond is spent when the
    // awaited event has just happened.
    if (!done() && pc::now_us() == now) pc::delay(1);
  }
  return true;
}

// Both styles test the flag before the limit, so a command that has already finished succeeds even
// with a time-out of 0.
bool wait_not_busy(const ExecParams& params) {
  if (params.wait == WaitStyle::millisecond) {
    std::uint32_t left = params.timeout_ms;
    while (mt_busy != 0) {
      if (left == 0) return false;
      // Milliseconds in which no interrupt can come pass in one step.
      if (const unsigned quiet = pc::skip_quiet_ms(left)) {
        left -= quiet;
        continue;
      }
      pc::delay(1);
      --left;
    }
    return true;
  }
  return poll_until([] { return mt_busy == 0; }, params.timeout_ms);
}

int budget_for(const ExecParams& params, int command) {
  switch (command) {
    case kCmdRead:
      return params.read_retries;
    case kCmdWrite:
    case kCmdWriteTapeMark:
    case kCmdWriteGap:
      return params.write_retries;
    case kCmdSpaceForward:
    case kCmdSpaceBack:
      return params.op_retries;
    // With no budget, a soft error on these commands ends in retries_used_up after the first
    // attempt.
    default:
      return 0;
  }
}

// Moves the tape back over what the failed command passed: one record for a transfer or a
// tape mark, the records actually passed for a space (read from the record counter), in the
// direction opposite to the failed command's own. The status is not decoded.
bool reposition(const ExecParams& params, int failed, int count) {
  int records = 1;
  int direction = kCmdSpaceBack;
  if (failed == kCmdSpaceForward || failed == kCmdSpaceBack) {
    // A forward space of 5 that stopped with 2 records to go passed 3, so 3 are spaced back. The
    // counter must be read here, before issue loads it for the new motion.
    records = count - records_not_passed();
    if (records <= 0) return true;  // the failed space did not move
    direction = failed == kCmdSpaceForward ? kCmdSpaceBack : kCmdSpaceForward;
  }
  // The null buffer is harmless here because a space does not program the DMA channel.
  return issue(params, direction, records, pc::FarPtr{});
}

}  // namespace

Outcome decode_controller(int command) {
  const std::uint8_t errors = pc::inb(kPortErrors);
  const std::uint8_t status = pc::inb(kPortStatus);
  Outcome outcome = decode_registers(command, errors, status, 0);
  if (outcome == Outcome::bad_tape && command == kCmdRead)
    outcome = decode_registers(command, errors, status, pc::inb(kPortExtraStatus));
  return outcome;
}

// Two opposite patterns are needed: a port that always reads 0xFF, as an empty bus often does,
// passes the first test but fails the second.
bool probe_interface() {
  pc::outb(kPortCounter, 0xFF);
  if (pc::inb(kPortCounter) != 0xFF) return false;
  pc::outb(kPortCounter, 0x00);
  return pc::inb(kPortCounter) == 0x00;
}

void hook_interrupt(pc::Handler handler) {
  pc::cli();
  pc::outb(kPortCommand, kResetByte);
  // A command written while the reset runs would be refused: let it finish first.
  poll_until([] { return (pc::inb(kPortStatus) & kStControllerReady) != 0; }, kResetReadyMs);
  // Saving again while hooked would store this program's own handler as the original, and
  // unhooking would then put it back.
  if (!g_hooked) {
    mt_saved_vector = pc::getvect(kTapeVector);
    mt_saved_mask = pc::inb(kPicMask);
  }
  pc::setvect(kTapeVector, handler);
  pc::outb(kPicMask, mt_saved_mask & ~kIrq5Bit);
  pc::sti();
  g_hooked = true;
}

bool interrupt_hooked() { return g_hooked; }

// Must follow a hook, since it writes back the vector and mask saved there. A controller that
// never becomes ready changes only the result; the line is masked and the vector restored all the
// same.
bool unhook_interrupt(std::uint32_t timeout_ms) {
  pc::cli();
  pc::outb(kPortCommand, kResetByte);
  const bool ready =
      poll_until([] { return (pc::inb(kPortStatus) & kStControllerReady) != 0; }, timeout_ms);
  pc::outb(kPicMask, mt_saved_mask | kIrq5Bit);
  pc::sti();
  pc::setvect(kTapeVector, mt_saved_vector);
  g_hooked = false;
  mt_busy = 0;
  return ready;
}

void acknowledge_line() {
  pc::cli();
  pc::outb(kPicMask, mt_saved_mask | kIrq5Bit);
  pc::outb(kPicCommand, kPicEoi);
  pc::outb(kPicMask, mt_saved_mask & ~kIrq5Bit);
  pc::sti();
}

void irq_body() {
  acknowledge_line();
  // Cleared last: the waiting code goes on as soon as it sees 0, and by then the line is ready for
  // the next command.
  mt_busy = 0;
}

// The flip-flop is reset first so that each byte pair goes in low byte first, and the channel is
// unmasked last, when everything is set. For 512 bytes at linear 0x23456 the address bytes are
// 0x56 and 0x34, the page 0x02, and the count 511 goes out as 0xFF, 0x01. The page does not
// advance with the address, so the buffer must not cross a 64 KiB boundary.
void dma_program(bool to_memory, unsigned count, pc::FarPtr buffer) {
  const std::uint32_t linear = buffer.linear();
  const unsigned last = count - 1;
  pc::outb(kDmaFlipFlop, 0);
  pc::outb(kDmaMode, to_memory ? kModeDeviceToMemory : kModeMemoryToDevice);
  pc::outb(kDmaAddress, linear & 0xFF);
  pc::outb(kDmaAddress, (linear >> 8) & 0xFF);
  pc::outb(kDmaPage, (linear >> 16) & 0xFF);
  pc::outb(kDmaCount, last & 0xFF);
  pc::outb(kDmaCount, (last >> 8) & 0xFF);
  pc::outb(kDmaMask, 0x00);
}

// Relies on the flip-flop standing at the low byte, and its two reads leave it there. If 100 of
// 512 bytes moved, the register holds 411 and the result is 412; after the last byte it wraps to
// 0xFFFF, which means 0.
int dma_residue() {
  const unsigned low = pc::inb(kDmaCount);
  const unsigned high = pc::inb(kDmaCount);
  if (low == 0xFF && high == 0xFF) return 0;
  return static_cast<int>((high << 8 | low) + 1);
}

// The counter is loaded with 256 - count and runs up to 0: a reading of 254 means 2 records left,
// and the mask turns 256 into 0 when it has run out.
int records_not_passed() { return (256 - pc::inb(kPortCounter)) & 0xFF; }

int status_word() {
  const int errors = pc::inb(kPortErrors);
  return errors << 8 | pc::inb(kPortStatus);
}

// Reads the rewinding bit at the moment of the call, so it belongs just before the command. A
// space over 3 records during a rewind gets 300000 + 21000 = 321000 ms.
std::uint32_t command_timeout_ms(int command, int count, std::uint32_t reset_ms) {
  if (command == kCmdReset && reset_ms != 0) return reset_ms;
  std::uint32_t ms = (pc::inb(kPortStatus) & kStRewinding) ? kRewindingMs : 0;
  if (command == kCmdSpaceForward || command == kCmdSpaceBack)
    ms += static_cast<std::uint32_t>(count > 0 ? count : 0) * kOperationMs;
  else
    ms += kOperationMs;
  return ms;
}

bool issue(const ExecParams& params, int command, int count, pc::FarPtr buffer) {
  // Set before the command goes out: an interrupt that came first would have its clearing of the
  // flag overwritten, and the wait would run to its time-out.
  mt_busy = 1;
  if (command == kCmdRead || command == kCmdWrite || command == kCmdWriteGap) {
    dma_program(command == kCmdRead, static_cast<unsigned>(count), buffer);
    mt_last_back = 0;
  }
  if (command == kCmdSpaceBack || command == kCmdRewind) mt_last_back = 1;
  if (command == kCmdSpaceForward || command == kCmdSpaceBack)
    pc::outb(kPortCounter, (256 - count) & 0xFF);
  pc::cli();
  pc::outb(kPicMask, mt_saved_mask & ~kIrq5Bit);
  pc::sti();
  pc::outb(kPortCommand, static_cast<std::uint8_t>(command | params.type_bits));
  if (wait_not_busy(params)) return true;
  // Does what the interrupt body would have done, so that the line and the flag are ready for
  // another command.
  acknowledge_line();
  mt_busy = 0;
  return false;
}

// The budget counts repeats, not attempts. With 2 write retries and the gap allowed, a write that
// keeps failing is tried 3 times plain and then 2 times with the gap. When retries run out the
// tape is not moved back.
Outcome execute(const ExecParams& params, int command, int count, pc::FarPtr buffer) {
  int budget = budget_for(params, command);
  bool gap_used = false;
  int current = command;
  for (;;) {
    if (!issue(params, current, count, buffer)) return Outcome::timed_out;
    const Outcome outcome = decode_controller(current);
    if (outcome != Outcome::retry) return outcome;
    if (budget <= 0) {
      if (current != kCmdWrite || !params.rewrite_with_gap || gap_used)
        return Outcome::retries_used_up;
      gap_used = true;
      current = kCmdWriteGap;
      budget = params.write_retries;
      // With 0 write retries the gap form is never issued, even when the settings allow it.
      if (budget <= 0) return Outcome::retries_used_up;
    }
    // Each repeat starts from where the failed command began, so count is reissued in full, for
    // spaces too.
    if (!reposition(params, current, count)) return Outcome::timed_out;
    --budget;
  }
}

}  // namespace tapectl
