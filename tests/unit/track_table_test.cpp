// The track table against a plain std::unordered_map: the same random
// sequences of stores and look-ups must give the same answers, whatever the
// IDs and their order.
#include "walker/track_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "walker/sparse_id_table.h"

namespace {

using Ids = std::vector<int32_t>;
using Random = std::mt19937;

constexpr int32_t kMaxId = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinId = std::numeric_limits<int32_t>::min();

Ids Ascending(int32_t first, int32_t step, size_t count) {
  Ids ids;
  for (size_t at = 0; at < count; ++at) ids.push_back(static_cast<int32_t>(first + static_cast<int64_t>(at) * step));
  return ids;
}

Ids Descending(int32_t last, size_t count) {
  Ids ids = Ascending(last - static_cast<int32_t>(count) + 1, 1, count);
  std::reverse(ids.begin(), ids.end());
  return ids;
}

// As a tool that sorts the Tracks dictionary's keys as text writes them.
Ids SortedAsStrings(int32_t first, size_t count) {
  Ids ids = Ascending(first, 1, count);
  std::sort(ids.begin(), ids.end(), [](int32_t a, int32_t b) { return std::to_string(a) < std::to_string(b); });
  return ids;
}

Ids Scattered(Random& random, size_t count) {
  std::uniform_int_distribution<int32_t> anyId(kMinId, kMaxId);
  Ids ids;
  for (size_t at = 0; at < count; ++at) ids.push_back(anyId(random));
  return ids;
}

// Few distinct IDs, each stored many times, near the dense array's edge.
Ids Repeated(Random& random, size_t count) {
  const Ids pool = {0, 1, 4095, 4096, 4097, 9000, -1, kMaxId, kMinId, 123456789};
  Ids ids;
  for (size_t at = 0; at < count; ++at) ids.push_back(pool[random() % pool.size()]);
  return ids;
}

// Dense IDs, each followed by one just past where the dense array would
// take it at that count, and one just inside.
Ids AcrossTheDenseEdge(size_t count) {
  Ids ids;
  for (int32_t n = 0; ids.size() < count; ++n) {
    ids.push_back(n);
    ids.push_back(static_cast<int32_t>(4 * ids.size() + 4096));
    ids.push_back(static_cast<int32_t>(4 * ids.size() + 4095));
  }
  return ids;
}

// IDs far beyond the dense array whose first hash shares its top 10 bits:
// one long run in the sparse table, at every size it grows through.
Ids CollidingInTheFirstRound(size_t count) {
  Ids ids;
  for (int64_t id = 1 << 30; ids.size() < count; ++id) {
    if (walker::SeededTrackIdHash(static_cast<int32_t>(id), 0) >> 54 == 0) ids.push_back(static_cast<int32_t>(id));
  }
  return ids;
}

// Every entry of a sequence is stored, then a random earlier ID and a
// random ID are looked up; at the end every ID of the sequence is.
template <typename Table>
void ExpectSameAnswersAsAMap(Table& table, const Ids& ids, Random& random) {
  std::unordered_map<int32_t, std::string> model;
  std::uniform_int_distribution<int32_t> anyId(kMinId, kMaxId);
  for (size_t at = 0; at < ids.size(); ++at) {
    const std::string line = "line " + std::to_string(ids[at]) + " #" + std::to_string(at);
    table.Store(ids[at], line);
    model[ids[at]] = line;
    for (const int32_t probe : {ids[random() % (at + 1)], anyId(random)}) {
      const auto expected = model.find(probe);
      ASSERT_EQ(table.LineOf(probe), expected == model.end() ? "" : expected->second)
          << "ID " << probe << " after " << at + 1 << " stores";
    }
  }
  for (const int32_t id : ids) ASSERT_EQ(table.LineOf(id), model[id]) << "ID " << id;
  EXPECT_EQ(table.Size(), model.size());
}

struct Order {
  const char* name;
  std::function<Ids(Random&)> ids;
};

std::ostream& operator<<(std::ostream& out, const Order& order) { return out << order.name; }

class TrackTableOrder : public testing::TestWithParam<Order> {};

TEST_P(TrackTableOrder, AnswersAsAPlainMapDoes) {
  Random random(20261222);
  const Ids ids = GetParam().ids(random);
  walker::TrackTable table;
  ExpectSameAnswersAsAMap(table, ids, random);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TrackTableOrder,
    testing::Values(Order{"a_high_id_then_two_below_it",
                          [](Random&) {
                            return Ids{5000, 4099, 4100};
                          }},
                    Order{"ascending_from_4100", [](Random&) { return Ascending(4100, 1, 3000); }},
                    Order{"ascending_from_4200", [](Random&) { return Ascending(4200, 1, 100); }},
                    Order{"ascending_from_8735_by_2", [](Random&) { return Ascending(8735, 2, 5000); }},
                    Order{"ascending_from_58213", [](Random&) { return Ascending(58213, 1, 20000); }},
                    Order{"ascending_to_the_largest_id", [](Random&) { return Ascending(kMaxId - 2999, 1, 3000); }},
                    Order{"descending_from_20000", [](Random&) { return Descending(20000, 20000); }},
                    Order{"sorted_as_strings_1_to_100000", [](Random&) { return SortedAsStrings(1, 100000); }},
                    Order{"sorted_as_strings_9000_to_10499", [](Random&) { return SortedAsStrings(9000, 1500); }},
                    Order{"scattered", [](Random& random) { return Scattered(random, 20000); }},
                    Order{"repeated", [](Random& random) { return Repeated(random, 5000); }},
                    Order{"across_the_dense_edge", [](Random&) { return AcrossTheDenseEdge(6000); }},
                    Order{"colliding_in_the_first_round", [](Random&) { return CollidingInTheFirstRound(3000); }}),
    [](const testing::TestParamInfo<Order>& info) { return std::string(info.param.name); });

// The sparse table alone, with hashes that defeat some rounds or all of
// them: every ID then takes the next seed or the ordered map, and still
// answers as a map does.
uint64_t OneSlotForAll(int32_t, size_t) { return 0; }
uint64_t OneSlotInTheFirstTwoRounds(int32_t trackId, size_t round) {
  return round < 2 ? 0 : walker::SeededTrackIdHash(trackId, round);
}

struct SparseTable {
  explicit SparseTable(walker::SparseIdTable::Hash hash) : ids(hash) {}
  void Store(int32_t trackId, const std::string& line) {
    lines.push_back(line);
    ids.Store(trackId, static_cast<uint32_t>(lines.size()));
  }
  std::string LineOf(int32_t trackId) const {
    const uint32_t value = ids.Find(trackId);
    return value == 0 ? "" : lines[value - 1];
  }
  size_t Size() const { return ids.Size(); }

  walker::SparseIdTable ids;
  std::vector<std::string> lines;
};

struct NamedHash {
  const char* name;
  walker::SparseIdTable::Hash hash;
};

void PrintTo(const NamedHash& hash, std::ostream* out) { *out << hash.name; }

class SparseIdTableHash : public testing::TestWithParam<NamedHash> {};

TEST_P(SparseIdTableHash, AnswersAsAPlainMapDoesWhateverTheHash) {
  Random random(7);
  for (const Ids& ids : {Scattered(random, 3000), Repeated(random, 2000), Descending(kMaxId, 1000)}) {
    SparseTable table(GetParam().hash);
    ExpectSameAnswersAsAMap(table, ids, random);
  }
}

INSTANTIATE_TEST_SUITE_P(Hashes, SparseIdTableHash,
                         testing::Values(NamedHash{"Seeded", &walker::SeededTrackIdHash},
                                         NamedHash{"OneSlotForAll", &OneSlotForAll},
                                         NamedHash{"OneSlotInTheFirstTwoRounds", &OneSlotInTheFirstTwoRounds}));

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
