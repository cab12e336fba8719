// The catalogue window: lines one below the other, scrolling when full; and its summary line.
#include "toolkit/catalog_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp866.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

class CatalogWriterTest : public ScreenTest {};

// The window spans columns 10-20 and rows 5-7, so 11 cells by 3 rows. Each line ends by moving to
// the next row, which keeps the bottom row blank: after four lines ONE and TWO have scrolled off.
TEST_F(CatalogWriterTest, LinesScrollInTheirWindow) {
  Window w(nullptr, nullptr, 10, 5, 20, 7, 0x1F, ' ', FRAME_NONE, 0x1F, true, nullptr);
  CatalogWriter out(&w);
  out.begin();
  for (const char* line : {"ONE", "TWO", "THREE", "FOUR"}) out.line(line);
  EXPECT_EQ(row_text(10, 5, 11), "THREE      ");
  EXPECT_EQ(row_text(10, 6, 11), "FOUR       ");
  EXPECT_EQ(row_text(10, 7, 11), std::string(11, ' '));
  EXPECT_EQ(attr_at(12, 6), 0x1F);
  EXPECT_EQ(row_text(10, 8, 11), std::string(11, ' '));  // nothing below the window
  conio::window(1, 1, conio::kCols, conio::kRows);
}

// The count is padded to 2 places and the length to 8; 123 and 123456789 are wider and push the
// text right instead of being cut.
TEST(CatalogSummary, Fields) {
  EXPECT_EQ(catalog_summary(3, 6144), std::string(" Всего файлов:  3 Длиной:     6144 байт "_cpv));
  EXPECT_EQ(catalog_summary(123, 123456789), std::string(" Всего файлов: 123 Длиной: 123456789 байт "_cpv));
}

}  // namespace
