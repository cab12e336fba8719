// The list model: the list box follows its lines, marks and count through a rebuild.
#include "toolkit/list_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace {

class ListModelTest : public ScreenTest {};

TEST_F(ListModelTest, ListBoxFollowsARebuild) {
  ListModel model;
  model.reserve(4);
  std::vector<std::uint16_t> marks = {1, 0, 1};
  model.set({"ONE", "TWO", "THREE"}, marks.data());
  std::unique_ptr<ListBox> box(listbox_init(1, 1, 10, 3, 0x1E, 0x1F, 0x30, 0x3E, model.texts(), model.marks(),
                                            model.count_ptr(), nullptr));
  model.attach(*box);
  EXPECT_EQ(box->items(), 3);
  EXPECT_EQ(box->widest, 5);
  EXPECT_STREQ(box->texts[2], "THREE");
  EXPECT_EQ(box->marks[1], 0);

  // Fewer, longer lines and no marks: the same box, pointed at the new table.
  model.set({"A LONGER LINE"}, nullptr);
  model.attach(*box);
  EXPECT_EQ(box->items(), 1);
  EXPECT_EQ(box->widest, 13);
  EXPECT_STREQ(box->texts[0], "A LONGER LINE");
  EXPECT_EQ(box->marks, nullptr);

  model.release();
  model.attach(*box);
  EXPECT_EQ(box->items(), 0);
  EXPECT_EQ(box->widest, 1);
}

}  // namespace
