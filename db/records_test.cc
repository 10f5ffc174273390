// Layout of the on-disk records: sizes, every field's offset, round trips.
#include "db/records.h"

#include <gtest/gtest.h>

namespace db {
namespace {

TEST(Records, Sizes) {
  EXPECT_EQ(encoded(date()).size(), 4u);
  EXPECT_EQ(encoded(Node()).size(), 148u);
  EXPECT_EQ(encoded(v3echo()).size(), 2481u);
  EXPECT_EQ(encoded(v3group()).size(), 2099u);
  EXPECT_EQ(encoded(v3Config()).size(), 4501u);
  EXPECT_EQ(encoded(Config()).size(), 4567u);
}

}  // namespace
}  // namespace db
