/*
 * Checks an end-around-carry sum of little-endian 16-bit words in two forms: checksum_add folds
 * one word into a running sum, while checksum_feed gathers bytes in a ChecksumState that
 * checksum_result reads. Both must give the same known sums, and feeding must also match a slow
 * reference on large inputs. The last test adds finished sums into a total.
 */
#include "lador/checksum.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/lador/checksum_vectors.h"

TEST(ChecksumAdd, EndAroundCarry) {
  struct Case { uint16_t sum, word, expect; };
  // 0xFFFF + 0xFFFF is 0x1FFFE, and the carry added to 0xFFFE gives 0xFFFF again; a sum of 0xFFFF
  // is never turned into 0.
  const Case cases[] = {
      {0xFFFF, 0x0001, 0x0001}, {0x8000, 0x8000, 0x0001}, {0xFFFF, 0x0000, 0xFFFF},
      {0x0000, 0x0000, 0x0000}, {0x1234, 0x0001, 0x1235}, {0xFFFF, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    uint16_t sum = c.sum;
    checksum_add(sum, c.word);
    EXPECT_EQ(sum, c.expect) << std::hex << c.sum << " + " << c.word;
  }
}

TEST(ChecksumFeed, KnownVectorsBothWays) {
  for (const ChecksumVector& v : checksum_vectors()) {
    ChecksumState state;
    checksum_feed(state, v.bytes.data(), v.bytes.size());
    EXPECT_EQ(checksum_result(state), v.sum) << v.what;

    uint16_t sum = 0;
    for (std::size_t i = 0; i < v.bytes.size(); i += 2)
      checksum_add(sum, static_cast<uint16_t>(v.bytes[i] | (i + 1 < v.bytes.size() ? v.bytes[i + 1] << 8 : 0)));
    EXPECT_EQ(sum, v.sum) << v.what;
  }
}

// The fast path sums eight bytes at a time in lanes; pieces of odd lengths and long runs of
// 0xFF (the largest lane growth) must give what the word-by-word sum gives.
TEST(ChecksumFeed, PiecesOfAnyLengthMatchTheWordSum) {
  std::mt19937 rng(11);
  std::vector<std::vector<uint8_t>> inputs;
  // All three inputs have odd lengths, so each ends in a lone low byte.
  inputs.emplace_back(513);
  for (auto& b : inputs.back()) b = static_cast<uint8_t>(rng());
  inputs.emplace_back((1 << 20) + 3, 0xFF);
  inputs.emplace_back(700001);
  for (auto& b : inputs.back()) b = static_cast<uint8_t>(rng());

  for (const auto& bytes : inputs) {
    const uint16_t expect = reference_checksum(bytes);
    ChecksumState whole;
    checksum_feed(whole, bytes.data(), bytes.size());
    EXPECT_EQ(checksum_result(whole), expect) << bytes.size();

    ChecksumState pieces;
    std::size_t at = 0;
    while (at < bytes.size()) {
      // A piece can end mid-word, so the state must remember that the next piece starts with a
      // high byte.
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + rng() % 70000);
      checksum_feed(pieces, bytes.data() + at, n);
      at += n;
    }
    EXPECT_EQ(checksum_result(pieces), expect) << bytes.size();
  }
}

TEST(ChecksumAdd, TotalOverFileSums) {
  uint16_t total = 0;
  for (const ChecksumVector& v : checksum_vectors()) checksum_add(total, v.sum);
  // 0 + 0 + 0x0201 + 1 + 0xFFFF + 1 + 1 + 0xFFFF + 0xF2DD with end-around carry.
  uint32_t expect = 0;
  for (uint32_t s : {0x0201u, 1u, 0xFFFFu, 1u, 1u, 0xFFFFu, 0xF2DDu}) {
    expect += s;
    // Same as dropping the carry and adding 1: 0x0202 + 0xFFFF = 0x10201 becomes 0x0202.
    if (expect > 0xFFFF) expect -= 0xFFFF;
  }
  EXPECT_EQ(total, expect);
  uint16_t two = 0;
  checksum_add(two, 65535);
  checksum_add(two, 1);
  EXPECT_EQ(two, 1);
}
