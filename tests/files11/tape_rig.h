// The labelled-tape tests' names for the shared image builder and tape rig (tests/common).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "tests/common/tap_image.h"
#include "tests/common/tape_rig.h"

namespace f11test {

using zep_test::Bytes;
using Obj = zep_test::TapeObject;
using zep_test::Tape;
using zep_test::parse_tap;
using zep_test::tap_bytes;

inline Obj rec(std::string_view s) { return zep_test::record(s); }
inline Obj rec(Bytes b) { return zep_test::record(std::move(b)); }
inline Obj mark() { return zep_test::tape_mark(); }
inline Obj label(std::initializer_list<std::pair<int, std::string_view>> fields) {
  return zep_test::ansi_label(fields);
}

using zep_test::read_bytes;
using zep_test::write_bytes;
inline std::string str(const Bytes& b) { return zep_test::text_of(b); }
inline dos::DateTime date(int year, int day_of_year) { return zep_test::test_date(year, day_of_year); }

// The labelled-tape tests' rig: a 64 KiB tape buffer.
class Rig : public zep_test::TapeRig {
 public:
  Rig() : TapeRig(65536, "zep-files11") {}
};

}  // namespace f11test
