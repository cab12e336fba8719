// The suite's 16-bit file checksum (КС): a file is taken as 16-bit little-endian words, and the
// words are added with end-around carry (a carry out of bit 15 adds 1). Every tool that shows a
// checksum, on the tape side and on the PC side, computes it this way, so the values agree.
//
// The total over several files is the same sum over the files' checksums.
#pragma once

#include <cstddef>
#include <cstdint>

// Adds `word` to `sum` with end-around carry. The second addition cannot carry again.
void checksum_add(uint16_t& sum, uint16_t word);

// The checksum of a byte stream fed in pieces of any length (a piece may end in the middle of
// a word). A last odd byte counts as a word whose high byte is 0, which is what zero padding of
// the last 512-byte block gives as well.
//
// The words are summed in a wide accumulator and folded at the end: folding the carries back in
// gives the same value as adding the words one by one with end-around carry.
struct ChecksumState {
  uint64_t acc = 0;   // plain sum of the words so far (folded now and then, never overflows)
  bool odd = false;   // the next byte is the high byte of a word
};

void checksum_feed(ChecksumState& state, const unsigned char* data, std::size_t size);
uint16_t checksum_result(const ChecksumState& state);
