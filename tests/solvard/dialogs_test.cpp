// The catalogue's summary line.
#include "solvard/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console/cp866.h"

namespace {

TEST(SolvardDialogs, Summaries) {
  // Left padding fills the byte total to nine characters after its colon, here five spaces and
  // 6144.
  EXPECT_EQ(catalog_summary(3, 6144), std::string(" Всего файлов:  3 Длиной:     6144 байт "_cpv));
}

}  // namespace
