// The tape controller card as both tape drivers see it: its ports and register bits, DMA
// channel 0, the line-5 interrupt, the decode of the status and error registers into one
// outcome, and the executor that issues one command with retries and repositioning.
//
// The format programs' driver (mt_driver.h) and the test variant of ganvik and lorvan
// (test_driver.h) are thin layers over this: each maps an `Outcome` to its own result codes
// through the one table below, and chooses how long a command may take.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace tapectl {

// Controller ports.
inline constexpr std::uint16_t kPortCommand = 0x3E0;      // РК
inline constexpr std::uint16_t kPortCounter = 0x3E2;      // РСЗ, also the interface probe
inline constexpr std::uint16_t kPortExtraStatus = 0x3E3;  // РТР
inline constexpr std::uint16_t kPortStatus = 0x3E4;       // РС
inline constexpr std::uint16_t kPortErrors = 0x3E5;       // РОШ

// РС bits.
inline constexpr std::uint8_t kStDriveReady = 0x01;
inline constexpr std::uint8_t kStRewinding = 0x02;
inline constexpr std::uint8_t kStWriteProtect = 0x04;
inline constexpr std::uint8_t kStStopping = 0x08;
inline constexpr std::uint8_t kStControllerReady = 0x10;
inline constexpr std::uint8_t kStLoadPoint = 0x20;
inline constexpr std::uint8_t kStSelected = 0x40;
inline constexpr std::uint8_t kStError = 0x80;

// РОШ bits.
inline constexpr std::uint8_t kErBadTape = 0x01;
inline constexpr std::uint8_t kErLongRecord = 0x02;
inline constexpr std::uint8_t kErTapeMark = 0x04;
inline constexpr std::uint8_t kErDataLost = 0x08;
inline constexpr std::uint8_t kErEndOfTape = 0x10;
inline constexpr std::uint8_t kErCrc = 0x20;
inline constexpr std::uint8_t kErParity = 0x40;
inline constexpr std::uint8_t kErProgramming = 0x80;

// РТР bit 4: a bad-tape read may be tried again.
inline constexpr std::uint8_t kExRetryAllowed = 0x10;

// Command codes understood by the controller and both drivers.
inline constexpr int kCmdRead = 1;
inline constexpr int kCmdWrite = 2;
inline constexpr int kCmdWriteTapeMark = 3;
inline constexpr int kCmdSpaceForward = 4;
inline constexpr int kCmdWriteGap = 6;
inline constexpr int kCmdSpaceBack = 13;
inline constexpr int kCmdRewind = 15;
inline constexpr int kCmdReset = 16;
inline constexpr std::uint8_t kResetByte = 0x10;

// 8259 and the line the controller raises.
inline constexpr std::uint16_t kPicMask = 0x21;
inline constexpr std::uint16_t kPicCommand = 0x20;
inline constexpr std::uint8_t kPicEoi = 0x20;
inline constexpr std::uint8_t kIrq5Bit = 0x20;
inline constexpr int kTapeVector = 0x0D;

// Driver-wide state: one controller per PC, shared by whichever driver a program carries.
extern pc::Handler mt_saved_vector;     // vector 0Dh before the hook
extern std::uint8_t mt_saved_mask;      // 8259 mask as read at the hook
extern volatile std::uint16_t mt_busy;  // 1 while a command is outstanding
extern std::uint16_t mt_last_back;      // last motion issued was a space back or a rewind

// What one command came to, before a driver turns it into its own result code.
enum class Outcome {
  success,
  retry,            // a soft error: the executor tries again
  tape_mark,
  end_of_tape,
  bad_tape,
  not_selected,
  write_protected,
  marker,           // the load-point marker met where it was not expected
  hardware,
  programming,
  data_lost,
  long_record,
  retries_used_up,
  timed_out,
  not_open,
  no_interface,
};

// One row per outcome: the result code of the format programs' driver and of the test variant.
struct OutcomeCodes {
  Outcome outcome;
  int mt_code;
  int variant_code;
};
extern const OutcomeCodes kOutcomeCodes[16];
int mt_code_of(Outcome outcome);
int variant_code_of(Outcome outcome);

// The decode rules, first match wins, on the registers read after a command. `extra` (РТР) only
// matters for a bad-tape read.
Outcome decode_registers(int command, std::uint8_t errors, std::uint8_t status,
                         std::uint8_t extra);
// Reads РОШ and РС (and РТР only for a bad-tape read) and decodes them.
Outcome decode_controller(int command);

// The interface probe: 0xFF and 0x00 written to РСЗ must read back unchanged.
bool probe_interface();
// Resets the controller and lets the reset finish (a command written while it runs would be
// refused), saves vector 0Dh and points it at `handler`, saves the 8259 mask and enables line 5.
// A second hook while hooked keeps the saved vector and mask: close gives back the original.
void hook_interrupt(pc::Handler handler);
bool interrupt_hooked();
// Resets the controller and waits (at most timeout_ms) for controller ready with interrupts
// off, disables line 5, then gives vector 0Dh back. False when ready never came.
bool unhook_interrupt(std::uint32_t timeout_ms);
// Acknowledges line 5 the way the interrupt handler does: masked, end of interrupt, unmasked.
void acknowledge_line();
// The body of the interrupt handler: acknowledge, then clear the busy flag.
void irq_body();

// DMA channel 0 for a transfer: mode 0x44 (device to memory) or 0x48 (memory to device),
// linear address with its page, count - 1, unmasked. Leaves the flip-flop at the low byte.
void dma_program(bool to_memory, unsigned count, pc::FarPtr buffer);
// Bytes of the last transfer not moved: 0 after terminal count, else the count register + 1.
int dma_residue();
// Whether a transfer of count bytes at buffer can be programmed at all: 1 to 65536 bytes that
// stay inside one 64 KiB DMA page.
bool dma_transfer_fits(long count, pc::FarPtr buffer);

// Record counter: records of the last space not yet passed.
int records_not_passed();
// Status word: РОШ in the high byte, РС in the low byte.
int status_word();

// How the executor waits for completion.
enum class WaitStyle {
  poll,          // idle() until the flag clears, bounded on the virtual clock
  millisecond,   // the run-time delay of 1 ms at a time, counting down
};

// Settings and limits for one run of the executor.
struct ExecParams {
  std::uint8_t type_bits = 0;
  int write_retries = 0;
  int read_retries = 0;
  int op_retries = 0;
  bool rewrite_with_gap = false;
  std::uint32_t timeout_ms = 7000;  // every issue and every reposition waits at most this
  WaitStyle wait = WaitStyle::poll;
};

// The time a command may take: 300000 ms more when the drive is rewinding now, then 7000 per
// operation, count times 7000 for a space, and reset_ms for a reset when it is not 0 (then
// exactly that, whatever the drive is doing).
std::uint32_t command_timeout_ms(int command, int count, std::uint32_t reset_ms);

// Issues one command with its retry budget: repositions against the direction of the failed
// command (by one record, or for a space by the records it passed), takes the budget, issues
// again; a write whose budget is used up is written again with the extended gap when the
// settings allow. Needs the interrupt hooked. Codes without retries (rewind, reset, anything
// else) are issued once and decoded.
Outcome execute(const ExecParams& params, int command, int count, pc::FarPtr buffer);

// Issues one command and waits, without decoding. False on time-out (line acknowledged, busy
// cleared).
bool issue(const ExecParams& params, int command, int count, pc::FarPtr buffer);

}  // namespace tapectl
