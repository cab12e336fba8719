// The demo tapes the build lays out in build/demo list and copy back whole. The test makes its
// own with the build's tools, since the user may have put tapes of their own there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hesko/dos11_tape.h"
#include "tests/pdp/pdp_fixture.h"
#include "tivra/rt11_tape.h"

namespace pdptest {
namespace {

class DemoTapes : public PdpTest {
 protected:
  Tape make(const char* generator) {
    const std::string path = rig.path("demo.tap");
    EXPECT_EQ(std::system((std::string("'") + generator + "' '" + path + "'").c_str()), 0);
    return parse_tap(read_bytes(path));
  }
};

TEST_F(DemoTapes, ListAndCopyBack) {
  load(make(PDP_RT11_DEMO_TOOL));
  int count = 0;
  std::int64_t bytes = 0;
  tivra_catalogue(tool, nullptr, count, bytes);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(tivra_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"DEMO.TXT", "README.TXT", "TABLE.DAT"}));

  std::filesystem::remove_all(out_dir);
  ::mkdir(out_dir.c_str(), 0777);
  load(make(PDP_DOS11_DEMO_TOOL));
  hesko_catalogue(tool, nullptr, count, bytes);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(hesko_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"demotexts.txt", "readme.txt", "table.dat"}));
  EXPECT_EQ(out_file("table.dat").size(), 1100u);
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);
}

}  // namespace
}  // namespace pdptest
