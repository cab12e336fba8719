// The decode of РС/РОШ into one outcome, and the one table that gives each outcome its code in
// the format programs' driver and in the test variant.
#include <gtest/gtest.h>

#include <set>

#include "tape/controller.h"

namespace {

using tapectl::decode_registers;
using tapectl::Outcome;

struct DecodeCase {
  const char* what;
  int command;
  std::uint8_t errors, status, extra;
  Outcome outcome;
};

// Status with the error bit, the drive selected and (where it matters) other bits.
constexpr std::uint8_t kErr = 0x80 | 0x40;

const DecodeCase kDecodeCases[] = {
    {"clean", 1, 0x00, 0x51, 0, Outcome::success},
    {"error bits without status bit 7", 1, 0x20, 0x51, 0, Outcome::retry},
    {"rewind at load point", 15, 0x00, kErr | 0x20, 0, Outcome::success},
    {"space back into load point", 13, 0x00, kErr | 0x20, 0, Outcome::success},
    {"space forward at load point", 4, 0x00, kErr | 0x20, 0, Outcome::marker},
    {"read at load point marker", 1, 0x00, kErr | 0x20, 0, Outcome::marker},
    {"error bit with no error", 1, 0x00, kErr, 0, Outcome::hardware},
    {"programming, not selected", 2, 0x80, 0x80 | 0x04, 0, Outcome::not_selected},
    {"programming, protected write", 2, 0x80, kErr | 0x04, 0, Outcome::write_protected},
    {"programming, protected tape mark", 3, 0x80, kErr | 0x04, 0, Outcome::write_protected},
    {"programming, protected gap write", 6, 0x80, kErr | 0x04, 0, Outcome::write_protected},
    {"programming, protected read", 1, 0x80, kErr | 0x04, 0, Outcome::programming},
    {"programming, unprotected write", 2, 0x80, kErr, 0, Outcome::programming},
    {"data lost before long record", 1, 0x08 | 0x02, kErr, 0, Outcome::data_lost},
    {"long record before bad tape", 1, 0x02 | 0x01, kErr, 0, Outcome::long_record},
    {"bad tape read, retry allowed", 1, 0x01, kErr, 0x10, Outcome::retry},
    {"bad tape read, no retry bit", 1, 0x01, kErr, 0x00, Outcome::bad_tape},
    {"bad tape write ignores РТР", 2, 0x01, kErr, 0x10, Outcome::bad_tape},
    {"tape mark written hides EOT", 3, 0x04 | 0x10, kErr, 0, Outcome::success},
    {"tape mark read", 1, 0x04, kErr, 0, Outcome::tape_mark},
    {"tape mark before EOT", 4, 0x04 | 0x10, kErr, 0, Outcome::tape_mark},
    {"end of tape", 2, 0x10, kErr, 0, Outcome::end_of_tape},
    {"end of tape before CRC", 1, 0x10 | 0x20, kErr, 0, Outcome::end_of_tape},
    {"CRC", 1, 0x20, kErr, 0, Outcome::retry},
    {"parity", 2, 0x40, kErr, 0, Outcome::retry},
};

TEST(DriverDecode, EachRuleInOrder) {
  for (const DecodeCase& c : kDecodeCases)
    EXPECT_EQ(decode_registers(c.command, c.errors, c.status, c.extra), c.outcome) << c.what;
}

struct CodeCase {
  Outcome outcome;
  int mt, variant;
};

TEST(DriverDecode, EachOutcomeHasItsCodeInBothDrivers) {
  const CodeCase cases[] = {
      {Outcome::success, 0, 0},           {Outcome::retries_used_up, -1, 1},
      {Outcome::tape_mark, -2, 2},        {Outcome::end_of_tape, -3, 3},
      {Outcome::bad_tape, -4, -1},        {Outcome::not_selected, -5, -2},
      {Outcome::write_protected, -6, -3}, {Outcome::marker, -7, -4},
      {Outcome::hardware, -8, -5},        {Outcome::programming, -9, -6},
      {Outcome::data_lost, -10, -7},      {Outcome::long_record, -11, -8},
      {Outcome::not_open, -12, -9},       {Outcome::timed_out, -8, -10},
      {Outcome::no_interface, -15, -1},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(tapectl::mt_code_of(c.outcome), c.mt) << static_cast<int>(c.outcome);
    EXPECT_EQ(tapectl::variant_code_of(c.outcome), c.variant) << static_cast<int>(c.outcome);
  }
  std::set<Outcome> seen;
  for (const auto& row : tapectl::kOutcomeCodes) EXPECT_TRUE(seen.insert(row.outcome).second);
}

TEST(DriverDecode, DmaTransferMustFitOnePage) {
  EXPECT_TRUE(tapectl::dma_transfer_fits(1, pc::FarPtr{0x1000, 0}));
  EXPECT_TRUE(tapectl::dma_transfer_fits(0x10000, pc::FarPtr{0x1000, 0}));
  EXPECT_TRUE(tapectl::dma_transfer_fits(0x100, pc::FarPtr{0x1FF0, 0x0}));  // ends on the page
  EXPECT_FALSE(tapectl::dma_transfer_fits(0, pc::FarPtr{0x1000, 0}));
  EXPECT_FALSE(tapectl::dma_transfer_fits(-5, pc::FarPtr{0x1000, 0}));
  EXPECT_FALSE(tapectl::dma_transfer_fits(0x10001, pc::FarPtr{0x1000, 0}));
  EXPECT_FALSE(tapectl::dma_transfer_fits(0x101, pc::FarPtr{0x1FF0, 0x0}));
}

}  // namespace
