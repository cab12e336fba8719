// The pure part of the controller core: the decode rules, the outcome-to-code table and the
// DMA page rule. Nothing here touches a port.
#include "tape/controller.h"

namespace tapectl {

const OutcomeCodes kOutcomeCodes[16] = {
    {Outcome::success, 0, 0},
    {Outcome::retry, -1, 1},
    {Outcome::tape_mark, -2, 2},
    {Outcome::end_of_tape, -3, 3},
    {Outcome::bad_tape, -4, -1},
    {Outcome::not_selected, -5, -2},
    {Outcome::write_protected, -6, -3},
    {Outcome::marker, -7, -4},
    {Outcome::hardware, -8, -5},
    {Outcome::programming, -9, -6},
    {Outcome::data_lost, -10, -7},
    {Outcome::long_record, -11, -8},
    {Outcome::retries_used_up, -1, 1},
    {Outcome::timed_out, -8, -10},
    {Outcome::not_open, -12, -9},
    {Outcome::no_interface, -15, -1},
};

int mt_code_of(Outcome outcome) {
  for (const OutcomeCodes& row : kOutcomeCodes)
    if (row.outcome == outcome) return row.mt_code;
  return -8;
}

int variant_code_of(Outcome outcome) {
  for (const OutcomeCodes& row : kOutcomeCodes)
    if (row.outcome == outcome) return row.variant_code;
  return -5;
}

Outcome decode_registers(int command, std::uint8_t errors, std::uint8_t status,
                         std::uint8_t extra) {
  if (!(status & kStError)) return errors == 0 ? Outcome::success : Outcome::retry;
  if (errors == 0) {
    if (!(status & kStLoadPoint)) return Outcome::hardware;
    return command == kCmdRewind || command == kCmdSpaceBack ? Outcome::success
                                                             : Outcome::marker;
  }
  if (errors & kErProgramming) {
    if (!(status & kStSelected)) return Outcome::not_selected;
    const bool writes = command == kCmdWrite || command == kCmdWriteTapeMark ||
                        command == kCmdWriteGap;
    if ((status & kStWriteProtect) && writes) return Outcome::write_protected;
    return Outcome::programming;
  }
  if (errors & kErDataLost) return Outcome::data_lost;
  if (errors & kErLongRecord) return Outcome::long_record;
  if (errors & kErBadTape)
    return command == kCmdRead && (extra & kExRetryAllowed) ? Outcome::retry : Outcome::bad_tape;
  if (errors & kErTapeMark) return command == kCmdWriteTapeMark ? Outcome::success
                                                                : Outcome::tape_mark;
  if (errors & kErEndOfTape) return Outcome::end_of_tape;
  return Outcome::retry;  // CRC or parity
}

bool dma_transfer_fits(long count, pc::FarPtr buffer) {
  if (count < 1 || count > 0x10000) return false;
  return (buffer.linear() & 0xFFFF) + static_cast<std::uint32_t>(count) <= 0x10000;
}

}  // namespace tapectl
