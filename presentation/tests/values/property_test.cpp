// Property lists: comparison, copies into preallocated space, typed lookups with the base/derived
// fallback and the plug-in-qualified lookup.
#include "presentation/values/property.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "presentation/tests/pres_log_capture.h"

namespace {

using korvane::test::PresLogCapture;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A list over owned strings (string length 0: its strings live elsewhere).
struct List {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<PRESProperty> entries;
  PRESPropertyQosPolicy policy{};
  // The entries point at the characters of the strings in pairs, so pairs is filled first and not
  // changed afterwards. A copied List would still point into the original's strings. A propagate
  // list shorter than the pairs leaves 0 for the remaining entries.
  explicit List(std::vector<std::pair<std::string, std::string>> p, std::vector<int32_t> propagate = {})
      : pairs(std::move(p)) {
    for (size_t i = 0; i < pairs.size(); ++i) {
      entries.push_back({pairs[i].first.data(), pairs[i].second.data(), i < propagate.size() ? propagate[i] : 0});
    }
    policy._maximum = policy._length = static_cast<uint32_t>(entries.size());
    // An empty list gets an explicit null buffer, because data() of an empty vector may or may not
    // be null.
    policy._buffer = entries.empty() ? nullptr : entries.data();
  }
};

// A destination with room for the given entries and octets of string space.
struct Destination {
  std::vector<PRESProperty> entries;
  std::vector<char> strings;
  PRESPropertyQosPolicy policy{};
  // The string space has one octet more than the policy is told of. It holds '#', and a copy that
  // writes one octet too many overwrites it.
  Destination(uint32_t maximum, uint32_t stringMaximum) : entries(maximum), strings(stringMaximum + 1, '#') {
    policy._maximum = maximum;
    policy._buffer = entries.data();
    policy._string_maximum = stringMaximum;
    policy._string_buffer = strings.data();
  }
};

TEST(PresPropertyList, CompareOrdersByLengthNamesValuesAndPropagation) {
  List a(Pairs{{"a", "1"}, {"b", "2"}});
  List b(Pairs{{"a", "1"}, {"b", "2"}});
  EXPECT_EQ(0, PRESPropertyQosPolicy_compare(&a.policy, &b.policy));
  // A difference in the propagate flag alone gives -1 whichever side has it set. The sign says
  // nothing about order here, only that the lists are unequal.
  List leftSet(Pairs{{"a", "1"}, {"b", "2"}}, {0, 1});
  EXPECT_EQ(-1, PRESPropertyQosPolicy_compare(&leftSet.policy, &b.policy));
  EXPECT_EQ(-1, PRESPropertyQosPolicy_compare(&b.policy, &leftSet.policy));
  // The lists agree in their first two entries, so the extra third entry alone makes this one
  // greater.
  List longer(Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}});
  EXPECT_EQ(1, PRESPropertyQosPolicy_compare(&longer.policy, &a.policy));
  List value(Pairs{{"a", "1"}, {"b", "3"}});
  EXPECT_LT(PRESPropertyQosPolicy_compare(&a.policy, &value.policy), 0);
}

TEST(PresPropertyList, CopyTableOfEntriesAgainstStringSpace) {
  // Five properties of names "p0".."p4" and values "v0".."v4": 6 octets each with terminators.
  List five(Pairs{{"p0", "v0"}, {"p1", "v1"}, {"p2", "v2"}, {"p3", "v3"}, {"p4", "v4"}});
  // Running out of entries and running out of string space end differently. With 3 entries and 100
  // octets, three properties (3 * 6 = 18 octets) are copied and the result is still true. With 15
  // octets, two properties take 12 and "p2" with its terminator takes the last 3, so "v2" has no
  // room: the name is given back, the string length returns to 12 and the result is false.
  struct Row {
    const char *what;
    uint32_t maximum;
    uint32_t stringMaximum;
    bool atMost;
    uint32_t length;
    uint32_t stringLength;
    bool copy;  // the whole copy's result with the same destination
  } rows[] = {
      {"three entries with ample space", 3, 100, true, 3, 18, false},
      {"string space for exactly two", 5, 12, false, 2, 12, false},
      {"third value does not fit, its name is taken back", 5, 15, false, 2, 12, false},
      {"too small for the first name", 5, 2, false, 0, 0, false},
      {"everything fits", 5, 30, true, 5, 30, true},
  };
  for (const Row &row : rows) {
    Destination d(row.maximum, row.stringMaximum);
    EXPECT_EQ(row.atMost, PRESPropertyQosPolicy_copyAtMostMaximum(&d.policy, &five.policy)) << row.what;
    EXPECT_EQ(row.length, d.policy._length) << row.what;
    EXPECT_EQ(row.stringLength, d.policy._string_length) << row.what;
    EXPECT_EQ('#', d.strings[row.stringMaximum]) << row.what << ": wrote past the string space";
    for (uint32_t i = 0; i < d.policy._length; ++i) {
      EXPECT_EQ(five.pairs[i].first, d.policy._buffer[i].name) << row.what;
      EXPECT_EQ(five.pairs[i].second, d.policy._buffer[i].value) << row.what;
      EXPECT_GE(d.policy._buffer[i].name, d.strings.data());
    }
    // The whole copy gets a fresh destination, so nothing left by the first copy can influence it.
    Destination whole(row.maximum, row.stringMaximum);
    PresLogCapture log;
    EXPECT_EQ(row.copy, PRESPropertyQosPolicy_copy(&whole.policy, &five.policy)) << row.what;
    // A refused whole copy leaves a length of 0, so the destination never shows part of the list.
    if (!row.copy) {
      EXPECT_EQ(0u, whole.policy._length) << row.what;
    }
  }
  // The whole copy checks the entry count first, with its text.
  Destination three(3, 100);
  PresLogCapture log;
  // String space is ample here (100 against 30 octets), so the entry count, 5 against 3, has to be
  // what fails.
  EXPECT_FALSE(PRESPropertyQosPolicy_copy(&three.policy, &five.policy));
  EXPECT_TRUE(log.contains("(from->_length > to->_maximum)"));
  // A copied list copies again into the same room.
  Destination first(5, 30), second(5, 30);
  // The two copies start from different kinds of source: five reports a string length of 0, since
  // its strings live elsewhere, while first reports the 30 octets it has used. Both must fit a
  // room of 30.
  ASSERT_TRUE(PRESPropertyQosPolicy_copy(&first.policy, &five.policy));
  EXPECT_TRUE(PRESPropertyQosPolicy_copy(&second.policy, &first.policy));
  EXPECT_EQ(0, PRESPropertyQosPolicy_compare(&second.policy, &five.policy));
}

TEST(PresPropertyList, BooleanAndIntegerLookups) {
  List l(Pairs{{"t1", "TRUE"}, {"t2", "Yes"}, {"t3", "1"}, {"f1", "False"}, {"f2", "NO"}, {"f3", "0"}, {"x1", "01"},
          {"x2", "on"}, {"x3", ""}, {"hex", "0x1F"}, {"oct", "017"}, {"tail", "12abc"}, {"word", "abc"},
          {"neg", " -5"}, {"big", "4294967297"}, {"small", "-4294967297"}});
  // Only true/yes/1 and false/no/0 are recognised, in any letter case. "01", "on" and an empty
  // value are present in the list but count as not found, just like an absent name.
  struct Bool {
    const char *name;
    bool found;
    int value;
  } bools[] = {{"t1", true, 1}, {"t2", true, 1}, {"t3", true, 1}, {"f1", true, 0}, {"f2", true, 0},
               {"f3", true, 0}, {"x1", false, 7}, {"x2", false, 7}, {"x3", false, 7}, {"absent", false, 7}};
  for (const Bool &b : bools) {
    // 7 is neither truth value, so a failed lookup that wrote to the output would show. The
    // integer rows use 99 in the same way.
    int v = 7;
    EXPECT_EQ(b.found, PRESSequenceProperty_getBoolean(&l.policy, &v, b.name)) << b.name;
    EXPECT_EQ(b.value, v) << b.name;
  }
  // The number's prefix picks its base: 0x1F is 31 and 017 is octal 15. Leading space and trailing
  // text are accepted, but a value without any digits is not found. Values out of range are
  // clamped: 4294967297 is 2^32 + 1 and would become 1 if it were merely cut to 32 bits.
  struct Int {
    const char *name;
    bool found;
    int32_t value;
  } ints[] = {{"hex", true, 31},  {"oct", true, 15},        {"tail", true, 12},         {"word", false, 99},
              {"neg", true, -5}, {"big", true, INT32_MAX}, {"small", true, INT32_MIN}, {"absent", false, 99}};
  for (const Int &i : ints) {
    int32_t v = 99;
    EXPECT_EQ(i.found, PRESSequenceProperty_getInt(&l.policy, &v, i.name)) << i.name;
    EXPECT_EQ(i.value, v) << i.name;
  }
  EXPECT_TRUE(PRESPropertyValue_isTrue("yEs"));
  EXPECT_FALSE(PRESPropertyValue_isTrue("no"));
  // An unrecognised value gives the same false as "no". Code that has to tell them apart needs
  // getBoolean, which reports whether a value was found.
  EXPECT_FALSE(PRESPropertyValue_isTrue("maybe"));
}

TEST(PresPropertyList, DerivedListFirstThenBase) {
  List base(Pairs{{"b", "yes"}, {"n", "10"}, {"s", "base"}});
  // "maybe" is no boolean and "x" no integer, so a derived value that is present but unusable
  // still falls back to the base list, giving 1 and 10. The string lookup takes any text, so there
  // "derived" wins.
  List derived(Pairs{{"b", "maybe"}, {"n", "x"}, {"s", "derived"}});
  int b = 0;
  EXPECT_TRUE(PRESSequenceProperty_getBoolean2(&base.policy, &derived.policy, &b, "b"));
  EXPECT_EQ(1, b);
  int32_t n = 0;
  EXPECT_TRUE(PRESSequenceProperty_getInt2(&base.policy, &derived.policy, &n, "n"));
  EXPECT_EQ(10, n);
  // Without a base list the unusable "x" has nothing to fall back on.
  EXPECT_FALSE(PRESSequenceProperty_getInt2(nullptr, &derived.policy, &n, "n"));
  EXPECT_STREQ("derived", PRESSequenceProperty_getBaseDerivedValue(&base.policy, &derived.policy, "s"));
  PresLogCapture log;
  // The lookups treat a null derived list differently. The string one logs a failed check and
  // still returns the base value, while getBoolean2 refuses, although the base list holds a usable
  // "yes".
  EXPECT_STREQ("base", PRESSequenceProperty_getBaseDerivedValue(&base.policy, nullptr, "s"));
  EXPECT_TRUE(log.contains("self == ((void *)0) || name == ((void *)0)"));
  EXPECT_FALSE(PRESSequenceProperty_getBoolean2(&base.policy, nullptr, &b, "b"));
  EXPECT_TRUE(log.contains("derived == ((void *)0)"));
}

TEST(PresPropertyList, PluginNameReduction) {
  const char *odbc = "dds.data_writer.history.odbc_plugin.builtin";
  // A property belongs to the plug-in if it starts with the full plug-in name or with that name
  // less its last part. The match is anchored at the start, so the "x." prefix rules a name out. A
  // name that ends where the plug-in name ends gives null, not "builtin". The character after the
  // plug-in name is skipped whatever it is, as "builtinXdsn" shows.
  struct Row {
    const char *property;
    const char *plugin;
    const char *reduced;  // null: not the plug-in's
  } rows[] = {
      {"dds.data_writer.history.odbc_plugin.builtin.dsn", odbc, "dsn"},
      {"dds.data_writer.history.odbc_plugin.dsn", odbc, "dsn"},
      {"x.dds.data_writer.history.odbc_plugin.builtin.dsn", odbc, nullptr},
      {"dds.data_writer.history.odbc_plugin.builtin", odbc, nullptr},
      {"dds.data_writer.history.odbc_plugin", odbc, nullptr},
      {"dds.other.dsn", odbc, nullptr},
      {"dsn", "builtin", "dsn"},
      {"builtinXdsn", "builtin", "dsn"},
      {"anything", "", "anything"},
  };
  for (const Row &r : rows) {
    const char *got = PRESPropertyQosPolicy_reducePluginName(r.property, r.plugin);
    if (r.reduced == nullptr) {
      EXPECT_EQ(nullptr, got) << r.property;
    } else {
      ASSERT_NE(nullptr, got) << r.property;
      EXPECT_STREQ(r.reduced, got) << r.property;
    }
  }
  List l(Pairs{{"x.dds.data_writer.history.odbc_plugin.builtin.dsn", "skipped"},
          {"dds.data_writer.history.odbc_plugin.dsn", "short"},
          {"dds.data_writer.history.odbc_plugin.builtin.dsn", "long"}});
  // List order decides between the two matching forms: "short" stands before "long" and wins, even
  // though the later entry carries the full plug-in name. The first entry contains the right text
  // but does not start with it.
  EXPECT_STREQ("short", PRESPropertyQosPolicy_getPluginValue(&l.policy, odbc, "dsn"));
  List plain(Pairs{{"dsn", "plain"}});
  // For a plug-in name without dots the bare "dsn" counts as the plug-in's own, as in the table
  // above.
  EXPECT_STREQ("plain", PRESPropertyQosPolicy_getPluginValue(&plain.policy, "builtin", "dsn"));
  EXPECT_EQ(nullptr, PRESPropertyQosPolicy_getPluginValue(&plain.policy, "builtin", "user"));
}

}  // namespace
