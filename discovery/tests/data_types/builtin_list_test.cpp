// The list values of the discovery data: partitions, property lists, content filters, locator
// filters and transport information, as written and as read into their pool buffers.
#include <gtest/gtest.h>

#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;
namespace pl = pltest;

namespace {

// A pool of a few buffers of size octets, deleted with the test.
struct Pool {
  REDAFastBufferPool *pool;
  explicit Pool(int32_t size, int32_t alignment = 8) {
    REDAFastBufferPoolProperty property{{2, 4, -1}, 0, 0, 0};
    pool = REDAFastBufferPool_new(size, alignment, &property);
  }
  ~Pool() { REDAFastBufferPool_delete(pool); }
};

Bytes write(PRESTypePluginSerializeFunction writer, const void *value, void *endpointData = nullptr) {
  Stream s(4096, true);
  if (!writer(endpointData, value, &s.s, 0, 0, 1, nullptr)) return {};
  return s.written();
}

pl::Writer names(std::initializer_list<const char *> list) {
  pl::Writer w(true);
  w.u32(static_cast<uint32_t>(list.size()));
  for (const char *n : list) w.string(n);
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Partitions
// ---------------------------------------------------------------------------------------------
TEST(DiscoveryLists, PartitionNamesGoOutOneByOne) {
  char joined[] = "A,,B";
  PRESPartitionQosPolicy p{sizeof joined, 4, joined};
  Bytes bytes = write(&DISCBuiltin_serializePartitionQosPolicy, &p);
  pl::Param param{0x29, false, bytes};
  EXPECT_EQ((std::vector<std::string>{"A", "", "B"}), pl::stringSequence(&param, true));
  Pool pool(16);
  PRESPartitionQosPolicy read{};
  Window w(bytes);
  ASSERT_TRUE(DISCBuiltin_deserializePartitionQosPolicy(pool.pool, &read, &w.s));
  EXPECT_STREQ("A,,B", read.str);
  EXPECT_EQ(4u, read._length);
  REDAFastBufferPool_returnBuffer(pool.pool, read.str);
}

// Names A and BC need 5 octets: a buffer of 4 refuses the second.
TEST(DiscoveryLists, PartitionBufferSize) {
  for (int32_t size : {5, 4}) {
    Pool pool(size, 1);
    PRESPartitionQosPolicy read{};
    Window w(names({"A", "BC"}).bytes);
    EXPECT_EQ(size == 5, DISCBuiltin_deserializePartitionQosPolicy(pool.pool, &read, &w.s) != 0) << size;
    if (size == 5) {
      EXPECT_STREQ("A,BC", read.str);
    }
    REDAFastBufferPool_returnBuffer(pool.pool, read.str);
  }
}

// A received name with a comma or an embedded zero, or without its final zero, would change the
// set of names once they are joined: it fails the value.
TEST(DiscoveryLists, PartitionNamesThatWouldChangeTheSetAreRefused) {
  LogCapture log;
  struct Case {
    const char *what;
    Bytes name;  // the octets after the length word
    bool accepted;
  } cases[] = {{"plain", {'a', 'b', 0}, true},
               {"comma", {'a', ',', 'b', 0}, false},
               {"embedded zero", {'a', 0, 'b', 0}, false},
               {"no final zero", {'a', 'b', 'c'}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pl::Writer w(true);
    w.u32(1).u32(static_cast<uint32_t>(c.name.size()));
    for (uint8_t o : c.name) w.u8(o);
    Pool pool(16, 1);
    PRESPartitionQosPolicy read{};
    Window win(w.bytes);
    EXPECT_EQ(c.accepted, DISCBuiltin_deserializePartitionQosPolicy(pool.pool, &read, &win.s) != 0);
    EXPECT_EQ(nullptr, memchr(read.str, ',', read._length)) << "the joined string holds no comma of a name";
    REDAFastBufferPool_returnBuffer(pool.pool, read.str);
  }
}

// The largest partition value: four names of four characters each need their padding too.
TEST(DiscoveryLists, PartitionMaximumSizeHoldsTheLargestValue) {
  char joined[] = "aaaa,bbbb,cccc,dddd";
  PRESPartitionQosPolicy p{sizeof joined, sizeof joined - 1, joined};
  Bytes bytes = write(&DISCBuiltin_serializePartitionQosPolicy, &p);
  EXPECT_LE(bytes.size(), DISCBuiltin_getPartitionQosPolicyMaxSizeSerialized(0, 4, 16));
}

// ---------------------------------------------------------------------------------------------
// Property lists
// ---------------------------------------------------------------------------------------------
// The propagated properties go out in the standard policy form, with the (empty) binary
// properties after them; neither the unpropagated ones nor any "*.password" leave this host.
TEST(DiscoveryLists, PropertyListWireForm) {
  LogCapture log;
  OwnedProperties props;
  props.add("dds.sys_info.hostname", "keldrane");
  props.add("local.only", "x", 0);
  props.add("dds.odbc.password", "secret");
  props.add("password", "kept: no dot before it");
  PRESPropertyQosPolicy list;
  props.attach(&list);
  int32_t limit = 4096;
  Bytes bytes = write(&DISCBuiltin_serializePropertyQosPolicyParameter, &list, &limit);
  pl::Param param{0x59, false, bytes};
  while (param.value.size() % 4) param.value.push_back(0);
  std::optional<pl::PropertyPolicy> policy = pl::propertyPolicy(&param, true);
  ASSERT_TRUE(policy.has_value()) << hex(bytes);
  ASSERT_EQ(2u, policy->value.size());
  EXPECT_EQ("dds.sys_info.hostname", policy->value[0].name);
  EXPECT_EQ("password", policy->value[1].name);
  EXPECT_TRUE(policy->binaryValue.empty());
  EXPECT_EQ(std::string::npos, hex(bytes).find(hex(Bytes{'s', 'e', 'c', 'r', 'e', 't'})));
  // With properties, a budget of 0 is a caller's error; an empty list still goes out as counts.
  limit = 0;
  EXPECT_TRUE(write(&DISCBuiltin_serializePropertyQosPolicyParameter, &list, &limit).empty());
  EXPECT_TRUE(log.contains("length > 0 && maximumSerializedLength == 0"));
  PRESPropertyQosPolicy empty{};
  EXPECT_EQ("0000000000000000", hex(write(&DISCBuiltin_serializePropertyQosPolicyParameter, &empty, &limit)));
}

// A received list keeps what its buffer holds: 8 of 10 properties with a warning; a list that
// ends inside its fifth property keeps 4, and both succeed.
TEST(DiscoveryLists, PropertyListTruncation) {
  LogCapture log;
  pl::Writer ten(true);
  ten.u32(10);
  for (int i = 0; i < 10; ++i) ten.string("name" + std::to_string(i)).string("value");
  Pool pool(DISCBuiltin_getPropertyQosPolicyBufferSize(8, 200));
  PRESPropertyQosPolicy read;
  Window w(ten.bytes);
  ASSERT_TRUE(DISCBuiltin_deserializePropertyQosPolicy(&w.s, &read, pool.pool, 8, 200));
  EXPECT_EQ(8u, read._length);
  EXPECT_STREQ("name7", read._buffer[7].name);
  EXPECT_EQ(1, log.count("resources to deserialize all the properties"));
  REDAFastBufferPool_returnBuffer(pool.pool, read._buffer);
  // A list whose last property runs past the parameter is malformed, not cut: refused whole, and
  // its buffer given back.
  pl::Writer cut(true);
  cut.u32(5);
  for (int i = 0; i < 4; ++i) cut.string("n" + std::to_string(i)).string("v");
  cut.string("n4");
  Window c(cut.bytes);
  EXPECT_FALSE(DISCBuiltin_deserializePropertyQosPolicy(&c.s, &read, pool.pool, 8, 200));
  EXPECT_EQ(0u, read._length);
  EXPECT_EQ(nullptr, read._buffer);
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool.pool, &info);
  EXPECT_EQ(0, info.buffersInUse);
  // So is a count that the parameter cannot hold, before anything is taken from the pool.
  pl::Writer huge(true);
  huge.u32(0x7FFFFFFF).string("abc");
  Window h(huge.bytes);
  EXPECT_FALSE(DISCBuiltin_deserializePropertyQosPolicy(&h.s, &read, pool.pool, 8, 200));
  EXPECT_EQ(nullptr, read._buffer);
  // Strings beyond the text room are cut the same way.
  Pool small(DISCBuiltin_getPropertyQosPolicyBufferSize(8, 10));
  Window t(ten.bytes);
  ASSERT_TRUE(DISCBuiltin_deserializePropertyQosPolicy(&t.s, &read, small.pool, 8, 10));
  EXPECT_EQ(2u, read._length);
  REDAFastBufferPool_returnBuffer(small.pool, read._buffer);
}

// ---------------------------------------------------------------------------------------------
// Content filters
// ---------------------------------------------------------------------------------------------
TEST(DiscoveryLists, ContentFilterBudgetAndRefusal) {
  LogCapture log;
  // With L = 100 the value may take up to 164 octets.
  int32_t limit = 100;
  for (size_t expression : {size_t(131), size_t(132)}) {
    std::string packed = std::string("n") + '\0' + "t" + '\0' + "f" + '\0' + std::string(expression, 'e') + '\0';
    PRESContentFilterProperty cf{};
    cf.contentFilterName = packed.data();
    cf.relatedTopicName = packed.data() + 2;
    cf.filterName = packed.data() + 4;
    cf.filterExpression = packed.data() + 6;
    Bytes bytes = write(&DISCBuiltin_serializeContentFilterProperty, &cf, &limit);
    EXPECT_EQ(expression == 131, !bytes.empty()) << expression;
    if (!bytes.empty()) {
      EXPECT_EQ(164u, bytes.size());
    }
  }
  EXPECT_TRUE(log.contains("content filter serialization error"));
  // An empty filter class name refuses the value and gives the buffer back.
  Pool pool(128, 1);
  pl::Writer w(true);
  w.string("n").string("t").string("").string("x").u32(0);
  PRESContentFilterProperty read{};
  Window win(w.bytes);
  EXPECT_FALSE(DISCBuiltin_deserializeContentFilterProperty(pool.pool, &read, &win.s));
  EXPECT_EQ(nullptr, read.buffer);
  EXPECT_EQ(0, inUse(pool.pool));
  // So does a value that ends after its first names: nothing of it stays.
  pl::Writer cut(true);
  cut.string("filtered").string("LineStatus");
  Window c(cut.bytes);
  EXPECT_FALSE(DISCBuiltin_deserializeContentFilterProperty(pool.pool, &read, &c.s));
  EXPECT_EQ(nullptr, read.buffer);
  EXPECT_EQ(nullptr, read.contentFilterName);
  EXPECT_EQ(0, read.length);
  EXPECT_EQ(0, inUse(pool.pool));
}

// ---------------------------------------------------------------------------------------------
// Locator filters
// ---------------------------------------------------------------------------------------------
TEST(DiscoveryLists, LocatorFilters) {
  LogCapture log;
  PRESLocatorFilterQosProperty none{};
  EXPECT_EQ("00000000", hex(write(&DISCBuiltin_serializeLocatorFilterQosProperty, &none)));
  // Two filters, the first with 20 locators: 16 are kept with a warning, the next filter reads on.
  pl::Writer w(true);
  w.u32(2).string("by line").u32(20);
  for (uint32_t i = 0; i < 20; ++i) {
    w.u32(1);
    for (int o = 0; o < 15; ++o) w.u8(0);
    w.u8(static_cast<uint8_t>(i)).u32(7400 + i);
  }
  w.string("line = 1").u32(1).u32(1);
  for (int o = 0; o < 16; ++o) w.u8(o == 15 ? 9 : 0);
  w.u32(7500).string("line = 2");
  Pool pool(DISCBuiltin_getLocatorFilterQosPropertyBufferSize(2, 64));
  PRESLocatorFilterQosProperty read{};
  Window win(w.bytes);
  ASSERT_TRUE(DISCBuiltin_deserializeLocatorFilterQosProperty(pool.pool, &read, &win.s));
  ASSERT_EQ(2u, read._seq_length);
  EXPECT_STREQ("by line", read._filter_name);
  EXPECT_EQ(16, read._seq_buffer[0].locators.count);
  EXPECT_EQ(7415u, read._seq_buffer[0].locators.locators[15].port);
  EXPECT_STREQ("line = 1", reinterpret_cast<char *>(read._seq_buffer[0].filterExpression._buffer));
  EXPECT_EQ(7500u, read._seq_buffer[1].locators.locators[0].port);
  EXPECT_STREQ("line = 2", reinterpret_cast<char *>(read._seq_buffer[1].filterExpression._buffer));
  EXPECT_TRUE(log.contains("Found 20 locator filter qos locators"));
  EXPECT_TRUE(log.contains("allowed in this version of the library (16)"));
  // What we write from it reads the same; its largest size holds it.
  Bytes again = write(&DISCBuiltin_serializeLocatorFilterQosProperty, &read);
  EXPECT_LE(again.size(), DISCBuiltin_getLocatorFilterQosPropertyMaxSizeSerialized(0, 2, 16));
  REDAFastBufferPool_returnBuffer(pool.pool, read._data_buffer);
  // More filters than the buffer holds fail the value.
  pl::Writer many(true);
  many.u32(100000).string("x");
  Window m(many.bytes);
  EXPECT_FALSE(DISCBuiltin_deserializeLocatorFilterQosProperty(pool.pool, &read, &m.s));
  REDAFastBufferPool_returnBuffer(pool.pool, read._data_buffer);
}

// A string of these lists ends in its only zero: one with a zero inside would read as a shorter
// string than the length it came with, and is refused (with its value, or in a property list with
// its property).
TEST(DiscoveryLists, StringsWithAZeroInsideAreRefused) {
  LogCapture log;
  const std::string inner = std::string("line = 1") + '\0' + "x";
  for (const std::string &text : {std::string("line = 1"), inner}) {
    SCOPED_TRACE(text.size());
    const bool good = text.find('\0') == std::string::npos;
    pl::Writer filter(true);
    filter.u32(1).string("by line").u32(0).string(text);
    Pool filters(DISCBuiltin_getLocatorFilterQosPropertyBufferSize(1, 64));
    PRESLocatorFilterQosProperty locatorFilter{};
    Window f(filter.bytes);
    EXPECT_EQ(good, DISCBuiltin_deserializeLocatorFilterQosProperty(filters.pool, &locatorFilter, &f.s) == 1);
    REDAFastBufferPool_returnBuffer(filters.pool, locatorFilter._data_buffer);

    pl::Writer content(true);
    content.string("n").string("t").string("f").string(text).u32(0);
    Pool contents(128, 1);
    PRESContentFilterProperty contentFilter{};
    Window c(content.bytes);
    EXPECT_EQ(good, DISCBuiltin_deserializeContentFilterProperty(contents.pool, &contentFilter, &c.s) == 1);
    if (contentFilter.buffer != nullptr) REDAFastBufferPool_returnBuffer(contents.pool, contentFilter.buffer);

    pl::Writer property(true);
    property.u32(1).string("dds.line").string(text).u32(0);
    Pool properties(DISCBuiltin_getPropertyQosPolicyBufferSize(2, 64));
    PRESPropertyQosPolicy list{};
    Window p(property.bytes);
    // The property list keeps what it read before a property it cannot take, and succeeds.
    EXPECT_TRUE(DISCBuiltin_deserializePropertyQosPolicy(&p.s, &list, properties.pool, 2, 64));
    EXPECT_EQ(good ? 1u : 0u, list._length);
    if (list._buffer != nullptr) REDAFastBufferPool_returnBuffer(properties.pool, list._buffer);
  }
}

// ---------------------------------------------------------------------------------------------
// Transport information
// ---------------------------------------------------------------------------------------------
TEST(DiscoveryLists, TransportInformation) {
  LogCapture log;
  PRESTransportInfo entries[5] = {{1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500}};
  PRESTransportInfoSeq seq{5, 5, entries};
  Bytes bytes = write(&DISCBuiltin_serializeTransportInfoSeq, &seq);
  EXPECT_EQ(4u + 5 * 8, bytes.size());
  Pool pool(24, 4);
  PRESTransportInfoSeq read{};
  Window w(bytes);
  ASSERT_TRUE(DISCBuiltin_deserializeTransportInfoSeq(nullptr, pool.pool, &read, &w.s));
  EXPECT_EQ(3u, read._length);
  EXPECT_EQ(300, read._buffer[2].messageSizeMax);
  EXPECT_TRUE(log.contains("Will not receive the entire transport_info list"));
  REDAFastBufferPool_returnBuffer(pool.pool, read._buffer);
  seq._maximum = 4;
  EXPECT_TRUE(write(&DISCBuiltin_serializeTransportInfoSeq, &seq).empty());
}
