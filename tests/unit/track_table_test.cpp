#include "walker/track_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(TrackTable, FindsEveryTrackAmongMany) {
  walker::TrackTable table;
  // Consecutive IDs, as iTunes gives them, then sparse and extreme ones.
  for (int32_t id = 1000; id < 101000; ++id) table.Store(id, "line " + std::to_string(id));
  const int32_t others[] = {0,       -1,     std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                            1 << 20, 1 << 30};
  for (int32_t id : others) table.Store(id, "other " + std::to_string(id));
  EXPECT_EQ(table.Size(), 100000u + std::size(others));
  for (int32_t id = 1000; id < 101000; ++id) ASSERT_EQ(table.LineOf(id), "line " + std::to_string(id));
  for (int32_t id : others) EXPECT_EQ(table.LineOf(id), "other " + std::to_string(id));
  EXPECT_EQ(table.LineOf(999), "");
  EXPECT_EQ(table.LineOf(101000), "");
}

TEST(TrackTable, ALaterLocationReplacesTheEarlierOne) {
  walker::TrackTable table;
  EXPECT_EQ(table.LineOf(7), "");
  table.Store(7, "first");
  table.Store(7, "second, longer");
  table.Store(8, "");
  EXPECT_EQ(table.LineOf(7), "second, longer");
  EXPECT_EQ(table.LineOf(8), "");
  EXPECT_EQ(table.Size(), 2u);
}

}  // namespace
