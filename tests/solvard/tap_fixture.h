// Foreign labelled tapes for the program's tests, built byte by byte from the ANSI label layout
// on the shared image builder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/tap_image.h"

namespace solvard_test {

using Bytes = std::string;
using Obj = zep_test::TapeObject;
using zep_test::parse_tap;
using zep_test::tap_text;

inline Obj label(std::initializer_list<std::pair<int, std::string_view>> fields) {
  return zep_test::ansi_label(fields);
}

// A foreign tape of 'D' files with VMS-style labels; each file one data block.
inline zep_test::Tape foreign_tape(const std::vector<std::pair<std::string, std::string>>& files) {
  zep_test::Tape t;
  t.push_back(label({{0, "VOL1VMSTAP"}, {79, "3"}}));
  int seq = 1;
  for (const auto& [id, block] : files) {
    char seqtext[16];
    std::snprintf(seqtext, sizeof seqtext, "%04d", seq++);
    for (const std::string which : {"HDR", "EOF"}) {
      if (which == "EOF") {
        t.push_back(zep_test::tape_mark());
        t.push_back(zep_test::record(block));
        t.push_back(zep_test::tape_mark());
      }
      const std::string n1 = which + "1", n2 = which + "2", n3 = which + "3";
      t.push_back(label({{0, n1}, {4, id}, {21, "VMSTAP"}, {27, "0001"}, {31, seqtext},
                         {41, " 85123"}, {54, which == "EOF" ? "000001" : "000000"}}));
      t.push_back(label({{0, n2}, {4, "D0204802048"}, {36, " "}, {50, "00"}}));
      t.push_back(label({{0, n3}}));
    }
    t.push_back(zep_test::tape_mark());
  }
  t.push_back(zep_test::tape_mark());
  return t;
}

}  // namespace solvard_test
