/*
 * Checks how writer and participant property lists are turned into the attribute sequence of a
 * writer history plug-in. Entries whose names reduce under the plug-in name are taken, the
 * participant's first and then the writer's, and a later entry replaces an earlier one of the same
 * name in any case. The lists borrow local char arrays, and the filled sequence is flattened into
 * "name=value" strings for comparison. The sequence's array is kept from one fill to the next, so
 * the test frees it once, after the last fill.
 */
#include "presentation/values/property_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// A property list over caller-owned entries.
struct List {
  std::vector<PRESProperty> entries;
  PRESPropertyQosPolicy policy{};
  explicit List(std::vector<PRESProperty> e) : entries(std::move(e)) {
    // The policy points into the vector's own storage, so entries must not grow after this and a
    // List must not be copied.
    policy._maximum = policy._length = static_cast<uint32_t>(entries.size());
    policy._buffer = entries.data();
  }
};

std::vector<std::string> flatten(const ZOVA_WriterHistory_AttributeSeq &seq) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < seq.length; ++i) r.push_back(std::string(seq.attributes[i].name) + "=" + seq.attributes[i].value);
  return r;
}

const char *const PLUGIN = "dds.data_writer.history.odbc_plugin.builtin";

TEST(PropertyHistoryAttributes, WriterPropertiesOverrideByNameInAnyCase) {
  char n1[] = "dds.data_writer.history.odbc_plugin.builtin.dsn", v1[] = "participant";
  char n2[] = "unrelated.dsn", v2[] = "x";
  char n3[] = "dds.data_writer.history.odbc_plugin.user", v3[] = "u";
  char n4[] = "dds.data_writer.history.odbc_plugin.DSN", v4[] = "writer";
  char n5[] = "dds.data_writer.history.odbc_plugin.builtin.cache", v5[] = "7";
  List participant({{n1, v1, 0}, {n2, v2, 0}, {n3, v3, 0}});
  List writer({{n4, v4, 0}, {n5, v5, 0}});
  ZOVA_WriterHistory_AttributeSeq seq{};
  ASSERT_TRUE(PRESSequenceProperty_to_writerHistoryAttributeSeq(&seq, &participant.policy, &writer.policy, PLUGIN));
  // The writer's "DSN" replaces the value of the participant's "dsn" in place, keeping the first
  // spelling and position. "unrelated.dsn" is dropped, and "user" is taken although its name lacks
  // ".builtin".
  EXPECT_EQ((std::vector<std::string>{"dsn=writer", "user=u", "cache=7"}), flatten(seq));
  // Room is counted before filtering: 3 participant and 2 writer entries make 5, though three
  // attributes come out.
  EXPECT_GE(seq.maximum, 5);

  // A second, smaller fill reuses the array.
  ZOVA_WriterHistory_Attribute *array = seq.attributes;
  ASSERT_TRUE(PRESSequenceProperty_to_writerHistoryAttributeSeq(&seq, nullptr, &writer.policy, PLUGIN));
  EXPECT_EQ(array, seq.attributes);
  EXPECT_EQ((std::vector<std::string>{"DSN=writer", "cache=7"}), flatten(seq));
  QEXOsapiHeap_freeArray(seq.attributes);
}

TEST(PropertyHistoryAttributes, NothingToTakeAndRefusals) {
  PresLogCapture log;
  List empty({});
  ZOVA_WriterHistory_AttributeSeq seq{};
  // One list is enough, and an empty one succeeds without allocating an array. Two null lists or a
  // null plug-in name are refused.
  EXPECT_TRUE(PRESSequenceProperty_to_writerHistoryAttributeSeq(&seq, &empty.policy, nullptr, PLUGIN));
  EXPECT_EQ(nullptr, seq.attributes);
  EXPECT_FALSE(PRESSequenceProperty_to_writerHistoryAttributeSeq(&seq, nullptr, nullptr, PLUGIN));
  EXPECT_FALSE(PRESSequenceProperty_to_writerHistoryAttributeSeq(&seq, &empty.policy, nullptr, nullptr));
  EXPECT_TRUE(log.contains("(dpFrom == ((void *)0) && dwFrom == ((void *)0))"));
}

}  // namespace
}  // namespace korvane::test
