// The writer's instance operations over a real service with the real writer history: register,
// lookup and key round trips for user keys (raw and hashed) and GUID keys, unknown keys and handles,
// the local release of an instance, unkeyed writers, and the failures of opening the writer.
#include "presentation/writer/writer_instances.h"

#include <gtest/gtest.h>

#include <cstring>

#include "presentation/tests/fixtures/writer_fixture.h"

namespace korvane::test {
namespace {

constexpr int32_t kError = 0x020D1001;
constexpr int32_t kNoSuchInstance = 0x020D1009;

class WriterInstancesTest : public WriterFixture {
 protected:
  // The writer's history over a type of kind (its own type plug-in, so that the writer and its
  // driver agree on the key).
  void enableWith(TestTypeKind kind, bool forceMd5 = false) {
    const TestType other(kind, forceMd5);
    type_.plugin = other.plugin;
    type_.data = other.data;
    driverProperty_.forceMD5KeyHash = forceMd5 ? 1 : 0;
    enableWriter();
    rw_->_typePlugin = &type_.plugin;
    rw_->endpointData = type_.endpointData();
  }
  PRESPsWriter *writer() { return &rw_->endpoint; }
  // A sample of the type whose key is seed (every key octet of user keys; a GUID of GUID keys).
  static TestTypeSample keyOf(uint8_t seed) {
    TestTypeSample s{};
    for (uint8_t &b : s.key) b = seed;
    s.guid.prefix = {0x01020304u, 0x05060708u, static_cast<uint32_t>(seed)};
    s.guid.objectId = 0x000001C2u;
    return s;
  }
  // The key hash the type gives the key.
  PRESTypePluginInstanceHandle expectedHandle(const TestTypeSample &key, int32_t validity) {
    PRESTypePluginKeyHash hash{};
    EXPECT_EQ(1, type_.plugin.instanceToKeyHashFnc(type_.endpointData(), &hash, &key));
    PRESTypePluginInstanceHandle h{};
    std::memcpy(h.keyHash, hash.value, sizeof h.keyHash);
    h.length = 16;
    h.isValid = validity;
    return h;
  }
  // The writer seen as a writer of another entity kind.
  void setEntityKind(uint32_t kind) {
    MIGRtpsGuid &guid = rw_->endpoint._parent.parent.guid;
    guid.objectId = (guid.objectId & 0xFFFFFF00u) | kind;
  }
  static PRESTypePluginInstanceHandle nilHandle() {
    PRESTypePluginInstanceHandle h;
    PRESTypePluginInstanceHandle_setNil(&h);
    return h;
  }
  static bool same(const PRESTypePluginInstanceHandle &a, const PRESTypePluginInstanceHandle &b) {
    return PRESTypePluginInstanceHandle_equals(&a, &b) == 1;
  }
};

// Register, lookup and get-key agree for each key kind, and the handle is the key's hash.
TEST_F(WriterInstancesTest, RegisterLookupAndKeyRoundTripForEveryKeyKind) {
  struct Case {
    const char *name;
    TestTypeKind kind;
    bool forceMd5;
    int32_t validity;
  };
  const Case cases[] = {
      {"8-octet user key, raw hash", TestTypeKind::Key8, false, 1},
      {"20-octet user key, MD5 hash", TestTypeKind::Key20, false, 1},
      {"8-octet user key, forced MD5", TestTypeKind::Key8, true, 2},
      {"GUID key", TestTypeKind::GuidKey, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (rw_->_whDriver != nullptr) {
      finishAll();
      PRESWriterHistoryDriver_delete(rw_->_whDriver);
      rw_->_whDriver = nullptr;
      PRESPsService_deleteWriterLoanedSamplePool(rw_);
    }
    enableWith(c.kind, c.forceMd5);
    const TestTypeSample key = keyOf(0x5A);
    const void *holder = c.kind == TestTypeKind::GuidKey ? static_cast<const void *>(&key.guid) : &key;
    PRESTypePluginInstanceHandle handle = nilHandle();
    ASSERT_EQ(1, PRESPsWriter_registerInstance(writer(), &handle, holder, nullptr, worker_)) << log_.text();
    EXPECT_TRUE(same(expectedHandle(key, c.validity), handle));

    PRESTypePluginInstanceHandle found{};
    found.isValid = 7;
    PRESPsWriter_lookupInstance(writer(), holder, &found, worker_);
    EXPECT_TRUE(same(handle, found));

    TestTypeSample back{};
    int failReason = 0;
    void *backHolder = c.kind == TestTypeKind::GuidKey ? static_cast<void *>(&back.guid) : &back;
    ASSERT_EQ(1, PRESPsWriter_getWriterKey(writer(), &failReason, backHolder, &handle, worker_)) << log_.text();
    if (c.kind == TestTypeKind::GuidKey) {
      EXPECT_EQ(0, std::memcmp(&key.guid, &back.guid, sizeof key.guid));
    } else {
      EXPECT_EQ(0, std::memcmp(key.key, back.key, c.kind == TestTypeKind::Key8 ? 8 : 20));
    }
  }
}

// A GUID key's handle holds the GUID's octets in network order, whatever the host.
TEST_F(WriterInstancesTest, GuidKeyHandleHoldsTheGuidInNetworkOrder) {
  enableWith(TestTypeKind::GuidKey);
  MIGRtpsGuid guid{};
  guid.prefix = {0x11223344u, 0x55667788u, 0x99AABBCCu};
  guid.objectId = 0xDDEEFF02u;
  PRESTypePluginInstanceHandle handle = nilHandle();
  ASSERT_EQ(1, PRESPsWriter_registerInstance(writer(), &handle, &guid, nullptr, worker_)) << log_.text();
  const unsigned char expected[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                      0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x02};
  EXPECT_EQ(0, std::memcmp(expected, handle.keyHash, 16));
  EXPECT_EQ(16u, handle.length);
  EXPECT_EQ(1, handle.isValid);
}

// Keys and handles the history never registered: lookup answers nil (whatever the caller's handle
// held), get key reports no such instance for user keys and error for GUID keys.
TEST_F(WriterInstancesTest, UnknownKeysAndHandles) {
  enableWith(TestTypeKind::Key8);
  const TestTypeSample registered = keyOf(1);
  PRESTypePluginInstanceHandle handle = nilHandle();
  ASSERT_EQ(1, PRESPsWriter_registerInstance(writer(), &handle, &registered, nullptr, worker_));

  const TestTypeSample unknown = keyOf(2);
  PRESTypePluginInstanceHandle found = handle;  // a stale non-nil value
  PRESPsWriter_lookupInstance(writer(), &unknown, &found, worker_);
  EXPECT_TRUE(same(nilHandle(), found));

  PRESTypePluginInstanceHandle unknownHandle = expectedHandle(unknown, 1);
  TestTypeSample back{};
  int failReason = 0;
  log_.clear();
  EXPECT_EQ(0, PRESPsWriter_getWriterKey(writer(), &failReason, &back, &unknownHandle, worker_));
  EXPECT_EQ(kNoSuchInstance, failReason);
  EXPECT_TRUE(log_.contains("collator getKey no instance")) << log_.text();
}

TEST_F(WriterInstancesTest, GetKeyOfAnUnknownGuidKeyHandleIsAnError) {
  enableWith(TestTypeKind::GuidKey);
  MIGRtpsGuid guid{};
  guid.prefix = {1, 2, 3};
  guid.objectId = 0x102;
  PRESTypePluginInstanceHandle unknown = nilHandle();
  std::memset(unknown.keyHash, 0x33, sizeof unknown.keyHash);
  unknown.isValid = 1;
  int failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_getWriterKey(writer(), &failReason, &guid, &unknown, worker_));
  EXPECT_EQ(kError, failReason);
  // No instance appeared on the way.
  PRESTypePluginInstanceHandle found{};
  PRESPsWriter_lookupInstance(writer(), &guid, &found, worker_);
  EXPECT_TRUE(same(nilHandle(), found));
}

// Free releases the instance locally (nothing is sent) by handle or by key; the reason stays error
// in every case.
TEST_F(WriterInstancesTest, FreeByHandleByKeyAndOfAnUnknownInstance) {
  enableWith(TestTypeKind::Key8);
  const TestTypeSample a = keyOf(1);
  const TestTypeSample b = keyOf(2);
  PRESTypePluginInstanceHandle ha = nilHandle(), hb = nilHandle();
  ASSERT_EQ(1, PRESPsWriter_registerInstance(writer(), &ha, &a, nullptr, worker_));
  ASSERT_EQ(1, PRESPsWriter_registerInstance(writer(), &hb, &b, nullptr, worker_));

  int failReason = 0;
  EXPECT_EQ(1, PRESPsWriter_freeInstance(writer(), &failReason, nullptr, &ha, worker_)) << log_.text();
  EXPECT_EQ(kError, failReason);
  const PRESTypePluginInstanceHandle nil = nilHandle();
  failReason = 0;
  EXPECT_EQ(1, PRESPsWriter_freeInstance(writer(), &failReason, &b, &nil, worker_)) << log_.text();
  EXPECT_EQ(kError, failReason);
  for (const TestTypeSample *k : {&a, &b}) {
    PRESTypePluginInstanceHandle found{};
    PRESPsWriter_lookupInstance(writer(), k, &found, worker_);
    EXPECT_TRUE(same(nilHandle(), found));
  }
  EXPECT_TRUE(writes_.empty());

  const TestTypeSample never = keyOf(9);
  const PRESTypePluginInstanceHandle neverHandle = expectedHandle(never, 1);
  failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_freeInstance(writer(), &failReason, nullptr, &neverHandle, worker_));
  EXPECT_EQ(kError, failReason);
}

// An unkeyed writer has one instance and no handles: register answers nil, free has nothing to do,
// lookup and get key refuse.
TEST_F(WriterInstancesTest, UnkeyedWriter) {
  enableWith(TestTypeKind::Key8);
  setEntityKind(0x03);
  const TestTypeSample key = keyOf(1);
  PRESTypePluginInstanceHandle handle{};
  std::memset(handle.keyHash, 0x44, sizeof handle.keyHash);
  handle.isValid = 1;
  log_.clear();
  EXPECT_EQ(1, PRESPsWriter_registerInstance(writer(), &handle, &key, nullptr, worker_));
  EXPECT_TRUE(same(nilHandle(), handle));
  EXPECT_TRUE(log_.contains("no registerInstance")) << log_.text();

  PRESTypePluginInstanceHandle found{};
  found.isValid = 1;
  log_.clear();
  PRESPsWriter_lookupInstance(writer(), &key, &found, worker_);
  EXPECT_TRUE(same(nilHandle(), found));
  EXPECT_TRUE(log_.contains("MIG_RTPS_SAMPLE_TYPE_PS")) << log_.text();

  const PRESTypePluginInstanceHandle some = expectedHandle(key, 1);
  TestTypeSample back{};
  int failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_getWriterKey(writer(), &failReason, &back, &some, worker_));
  EXPECT_EQ(kError, failReason);

  log_.clear();
  EXPECT_EQ(1, PRESPsWriter_freeInstance(writer(), &failReason, &key, &some, worker_));
  EXPECT_TRUE(log_.contains("freeInstance unnecessary")) << log_.text();
}

// A writer no longer enabled, and missing arguments: every operation fails with error, and lookup
// leaves the nil handle.
TEST_F(WriterInstancesTest, DestroyedWriterAndMissingArguments) {
  enableWith(TestTypeKind::Key8);
  const TestTypeSample key = keyOf(1);
  PRESTypePluginInstanceHandle handle = nilHandle();
  ASSERT_EQ(1, PRESPsWriter_registerInstance(writer(), &handle, &key, nullptr, worker_));

  EXPECT_EQ(0, PRESPsWriter_registerInstance(nullptr, &handle, &key, nullptr, worker_));
  EXPECT_EQ(0, PRESPsWriter_registerInstance(writer(), nullptr, &key, nullptr, worker_));
  EXPECT_EQ(0, PRESPsWriter_registerInstance(writer(), &handle, nullptr, nullptr, worker_));
  int failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_freeInstance(writer(), &failReason, &key, nullptr, worker_));
  EXPECT_EQ(kError, failReason);

  writer_->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  log_.clear();
  PRESTypePluginInstanceHandle other = nilHandle();
  EXPECT_EQ(0, PRESPsWriter_registerInstance(writer(), &other, &key, nullptr, worker_));
  EXPECT_TRUE(log_.contains("pres psWriter already destroyed")) << log_.text();
  PRESTypePluginInstanceHandle found = handle;
  PRESPsWriter_lookupInstance(writer(), &key, &found, worker_);
  EXPECT_TRUE(same(nilHandle(), found));
  TestTypeSample back{};
  failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_getWriterKey(writer(), &failReason, &back, &handle, worker_));
  EXPECT_EQ(kError, failReason);
  failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_freeInstance(writer(), &failReason, nullptr, &handle, worker_));
  EXPECT_EQ(kError, failReason);
}

}  // namespace
}  // namespace korvane::test
