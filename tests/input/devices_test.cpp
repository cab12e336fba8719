/*
 * Drives the emulated mouse and the key buffer directly, without a terminal. Mouse reports are
 * queued with push() and take effect one at a time through apply_next(); call() then reads the
 * state through the registers of the mouse functions. The key buffer is tested with a filter that
 * can swallow keys on arrival.
 */
#include "platform/input/devices.h"

#include <gtest/gtest.h>

namespace {

input::MouseReport report(input::MouseReport::Kind kind, int button, int col, int row) {
  input::MouseReport r;
  r.kind = kind;
  r.button = button;
  r.col = col;
  r.row = row;
  return r;
}

mouse::Regs call(input::MouseState& m, std::uint16_t fn, std::uint16_t bx = 0, std::uint16_t cx = 0,
                 std::uint16_t dx = 0) {
  mouse::Regs r;
  r.ax = fn, r.bx = bx, r.cx = cx, r.dx = dx;
  m.call(r);
  return r;
}

using Kind = input::MouseReport::Kind;

// A click's press and release, queued together, are seen by function 3 one after the other;
// the counts of function 5 and 6 are taken once.
TEST(MouseState, ClickSeenAsPressThenRelease) {
  input::MouseState m(true);
  EXPECT_EQ(call(m, 0).ax, 0xFFFF);
  m.push(report(Kind::press, 0, 20, 10));
  m.push(report(Kind::release, 0, 21, 11));
  m.apply_next();
  auto r = call(m, 3);
  EXPECT_EQ(r.bx, 1);
  // Text cells count from 1 and the registers hold pixels, 8 to a cell: column 20 is (20 - 1) * 8
  // = 152.
  EXPECT_EQ(r.cx, 19 * 8);
  EXPECT_EQ(r.dx, 9 * 8);
  m.apply_next();
  r = call(m, 3);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 20 * 8);  // where it was let go
  r = call(m, 5, 0);
  EXPECT_EQ(r.bx, 1);
  // Still the place of the press, though the pointer has since moved on to the release.
  EXPECT_EQ(r.cx, 19 * 8);
  EXPECT_EQ(call(m, 5, 0).bx, 0);
  EXPECT_EQ(call(m, 6, 0).bx, 1);
  EXPECT_EQ(call(m, 5, 1).bx, 0);
}

TEST(MouseState, LimitsAndLostRelease) {
  input::MouseState m(true);
  call(m, 7, 0, 16, 8);  // columns in pixels, given in either order
  call(m, 8, 0, 8, 40);
  // Unclamped this would be 632, 192; the limits hold it to 16, 40. Button 1 shows as bit 1, hence
  // the 2 below.
  m.push(report(Kind::press, 1, 80, 25));
  m.apply_next();
  auto r = call(m, 3);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 16);
  EXPECT_EQ(r.dx, 40);
  m.release_all();
  EXPECT_EQ(call(m, 3).bx, 0);
  // The forced release is counted like a real one.
  EXPECT_EQ(call(m, 6, 1).bx, 1);
  call(m, 0);  // reset clears the limits
  m.push(report(Kind::move, 0, 80, 25));
  m.apply_next();
  EXPECT_EQ(call(m, 3).cx, 79 * 8);
}

TEST(MouseState, WithoutAMouseNothingIsReported) {
  input::MouseState m(false);
  EXPECT_EQ(call(m, 0).ax, 0);
  m.push(report(Kind::press, 0, 5, 5));
  EXPECT_FALSE(m.has_pending());
  m.apply_next();
  EXPECT_EQ(call(m, 3).bx, 0);
  EXPECT_EQ(call(m, 5, 0).bx, 0);
}

TEST(KeyBuffer, FilterSeesEveryKeyAsItArrives) {
  input::KeyBuffer k;
  std::vector<std::uint16_t> seen;
  k.set_filter([&](std::uint16_t key) {
    seen.push_back(key);
    // True swallows the key, so Esc and Ctrl-C are seen but never taken. The flags pushed with a
    // key must already be set when the filter runs, or the Ctrl test would fail.
    return key == 0x011B || (key == 0x2E03 && (k.shift_flags() & 0x04));
  });
  k.push(0x1E61, 0);
  k.push(0x011B, 0);
  k.push(0x2E03, 0x04);
  k.push(0x4800, 0);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{0x1E61, 0x011B, 0x2E03, 0x4800}));
  EXPECT_EQ(k.take(), 0x1E61);
  EXPECT_EQ(k.take(), 0x4800);
  EXPECT_EQ(k.take(), 0);
  k.set_filter(nullptr);
  k.push(0x011B, 0);
  EXPECT_EQ(k.peek(), 0x011B);
}

}  // namespace
