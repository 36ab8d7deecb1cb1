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
  // The writer's record open for modification through the worker's cursor, as the service holds it
  // when it destroys the writer.
  struct WriterRecord {
    explicit WriterRecord(WriterInstancesTest *t) {
      REDACursorPerWorker *table = t->service_->tables.writerCursor[0];
      cursor = static_cast<REDACursor *>(REDAWorker_assertObject(t->worker_, table->_objectPerWorker));
      if (!REDACursor_start(cursor, nullptr)) return;
      started = true;
      if (!REDACursor_gotoWeakReference(cursor, nullptr, &t->rw_->endpoint.selfReference)) return;
      rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    }
    ~WriterRecord() {
      if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
      if (started) REDACursor_finish(cursor);
    }
    REDACursor *cursor = nullptr;
    PRESPsServiceWriterRW *rw = nullptr;
    bool started = false;
  };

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
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    // What the best-effort writer service is handed of each sample, beside what the fixture keeps.
    self_ = this;
    recordedWrite_ = beWriter_.methods.write;
    beWriter_.methods.write = [](COMMENDWriterService *me, REDASequenceNumber *removed, const REDAWeakReference *w,
                                 const REDASequenceNumber *firstSn, const REDASequenceNumber *firstVirtualSn,
                                 MIGGeneratorSample *sample, const QEXNtpTime *now, const QEXNtpTime *blockTime,
                                 COMMENDFilterStatusEx *filter, REDAWorker *worker) {
      Handed h{sample->sn, sample->virtualSn, sample->statusInfo, {}};
      std::memcpy(h.keyHash, sample->keyHash.value, sizeof h.keyHash);
      self_->handed_.push_back(h);
      return self_->recordedWrite_(me, removed, w, firstSn, firstVirtualSn, sample, now, blockTime, filter, worker);
    };
  }
  struct Handed {
    REDASequenceNumber sn;
    REDASequenceNumber virtualSn;
    uint32_t statusInfo;
    unsigned char keyHash[16];
  };
  std::vector<Handed> handed_;
  decltype(COMMENDWriterService{}.write) recordedWrite_ = nullptr;
  static inline WriterInstancesTest *self_ = nullptr;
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
  // The handle of the instance of the key holder, registered.
  PRESTypePluginInstanceHandle registered(const void *keyHolder) {
    PRESTypePluginInstanceHandle h = nilHandle();
    EXPECT_EQ(1, PRESPsWriter_registerInstance(writer(), &h, keyHolder, nullptr, worker_)) << log_.text();
    return h;
  }
  static PRESTypePluginInstanceHandle nilHandle() {
    PRESTypePluginInstanceHandle h;
    PRESTypePluginInstanceHandle_setNil(&h);
    return h;
  }
  static bool same(const PRESTypePluginInstanceHandle &a, const PRESTypePluginInstanceHandle &b) {
    return PRESTypePluginInstanceHandle_equals(&a, &b) == 1;
  }

  // The write parameters of an operation on the instance the handle names (nil: by key).
  PRESPsWriterWriteParams paramsFor(const PRESTypePluginInstanceHandle *handle) {
    PRESPsWriterWriteParams p{};
    p.handle = handle;
    p.identity.sn = {-1, 0xFFFFFFFFu};
    p.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
    return p;
  }
  // A history of two samples at most, which keeps all of them while they are unacknowledged,
  // filled by two writes; the key of the first. The trailing-reader diagnostic of a time-out is
  // the blocking side's, and stays off.
  TestTypeSample fillHistory() {
    driverProperty_.sampleAllocation = {1, 2, -1};
    enableWith(TestTypeKind::Key8);
    EXPECT_EQ(1, write(1)) << log_.text();
    EXPECT_EQ(1, write(2)) << log_.text();
    uint32_t submodules = 0, levels = 0;
    PRESLog_getBitmaps(&submodules, &levels);
    PRESLog_setBitmaps(submodules, levels & ~QEXLog_LEVEL_STATUS_REMOTE);
    TestTypeSample written{};
    written.key[0] = 1;
    return written;
  }
  int dispose(const TestTypeSample &key, PRESPsWriterWriteParams *params, const PRESOriginalWriterInfo *identity,
              int *failReason) {
    return PRESPsWriter_disposeInternal(writer(), failReason, nullptr, identity, &key, params, worker_);
  }
  int unregister(const TestTypeSample &key, PRESPsWriterWriteParams *params, const PRESOriginalWriterInfo *identity,
                 int *failReason) {
    return PRESPsWriter_unregisterInstanceInternal(writer(), failReason, nullptr, &key, identity, params, worker_);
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
    PRESTypePluginInstanceHandle handle = registered(holder);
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
  PRESTypePluginInstanceHandle handle = registered(&guid);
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
  const TestTypeSample known = keyOf(1);
  PRESTypePluginInstanceHandle handle = registered(&known);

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

// A handle that claims more than its 16 octets names nothing: it is refused, never read past.
TEST_F(WriterInstancesTest, HandleOfAnotherLengthIsRefused) {
  enableWith(TestTypeKind::Key8);
  const TestTypeSample key = keyOf(1);
  PRESTypePluginInstanceHandle handle = registered(&key);
  PRESTypePluginInstanceHandle longer = handle;
  longer.length = 20;
  TestTypeSample back{};
  int failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_getWriterKey(writer(), &failReason, &back, &longer, worker_));
  EXPECT_EQ(kError, failReason);
  EXPECT_EQ(0, PRESPsWriter_freeInstance(writer(), &failReason, nullptr, &longer, worker_));
  PRESPsWriterWriteParams params = paramsFor(&longer);
  EXPECT_EQ(0, dispose(key, &params, nullptr, &failReason));
  EXPECT_EQ(kError, failReason);
  // The instance is still there under its real handle.
  EXPECT_EQ(1, PRESPsWriter_getWriterKey(writer(), &failReason, &back, &handle, worker_));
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
  PRESTypePluginInstanceHandle handle = registered(&key);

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

// The failures of dispose and unregister that end before anything is handed to the protocol, as
// the history reports them.
TEST_F(WriterInstancesTest, DisposeAndUnregisterFailureRows) {
  driverProperty_.writeSetting = 0;  // no registration by handle
  enableWith(TestTypeKind::Key8);
  const TestTypeSample key = keyOf(3);
  const PRESTypePluginInstanceHandle unknown = expectedHandle(key, 1);
  const PRESTypePluginInstanceHandle nil = nilHandle();

  // Dispose by the handle of an instance the history does not hold.
  PRESPsWriterWriteParams byHandle = paramsFor(&unknown);
  int failReason = 0;
  log_.clear();
  EXPECT_EQ(0, dispose(key, &byHandle, nullptr, &failReason));
  EXPECT_EQ(kNoSuchInstance, failReason);
  EXPECT_TRUE(log_.contains("collator dispose no instance")) << log_.text();

  // Unregister of an instance never registered, without an automatic dispose.
  rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 0;
  PRESPsWriterWriteParams byKey = paramsFor(&nil);
  failReason = 0;
  log_.clear();
  EXPECT_EQ(0, unregister(key, &byKey, nullptr, &failReason));
  EXPECT_EQ(kNoSuchInstance, failReason);
  EXPECT_TRUE(log_.contains("collator unregisterInstance no instance")) << log_.text();
  EXPECT_TRUE(writes_.empty());
}

// A dispose or unregister stamped earlier than the instance's last sample (destination order by
// source timestamp): 13 when the application gave the time, 12 when the writer's clock did.
TEST_F(WriterInstancesTest, DisposeAndUnregisterTimestampOrder) {
  driverProperty_.destinationOrderKind = 1;
  enableWith(TestTypeKind::Key8);
  ASSERT_EQ(1, write(3)) << log_.text();  // stamped with the clock's now
  TestTypeSample written{};
  written.key[0] = 3;
  const PRESTypePluginInstanceHandle nil = nilHandle();
  const QEXNtpTime early = QEXNtpTime_subtract(now(), QEXNtpTime{10, 0});
  struct Case {
    const char *name;
    bool unregister;
    bool given;
    int expected;
  };
  const Case cases[] = {{"dispose, given", false, true, 0x020D100D},
                        {"dispose, writer's clock", false, false, 0x020D100C},
                        {"unregister, given", true, true, 0x020D100D},
                        {"unregister, writer's clock", true, false, 0x020D100C}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The writer's clock gives the early time when no timestamp is handed over.
    const QEXNtpTime saved = manual_.now;
    if (!c.given) manual_.now = early;
    PRESPsWriterWriteParams params = paramsFor(&nil);
    params.timestamp = c.given ? &early : nullptr;
    int failReason = 0;
    log_.clear();
    rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 0;
    const int ok = c.unregister ? unregister(written, &params, nullptr, &failReason)
                                : dispose(written, &params, nullptr, &failReason);
    manual_.now = saved;
    EXPECT_EQ(0, ok);
    EXPECT_EQ(c.expected, failReason);
    EXPECT_TRUE(log_.contains("timestamp order")) << log_.text();
  }
}

// A full history that keeps all samples: a writer without blocking time gives the time-out at
// once, without a semaphore; a dispose that may not block (the service destroying the writer)
// gives it too, whatever the blocking time.
TEST_F(WriterInstancesTest, FullHistoryWithoutBlockingTime) {
  const TestTypeSample written = fillHistory();
  const PRESTypePluginInstanceHandle nil = nilHandle();
  rw_->_maxBlockingTime = {0, 0};
  rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 0;
  for (bool unregisterRoad : {false, true}) {
    SCOPED_TRACE(unregisterRoad ? "unregister" : "dispose");
    PRESPsWriterWriteParams params = paramsFor(&nil);
    int failReason = 0;
    log_.clear();
    const int ok = unregisterRoad ? unregister(written, &params, nullptr, &failReason)
                                  : dispose(written, &params, nullptr, &failReason);
    EXPECT_EQ(0, ok);
    EXPECT_EQ(0x020D100A, failReason);
    EXPECT_TRUE(log_.contains("max blocking time expired")) << log_.text();
  }

  rw_->_maxBlockingTime = {QEX_NTP_TIME_SEC_MAX, 0};
  PRESPsWriterWriteParams params = paramsFor(&nil);
  int failReason = 0;
  log_.clear();
  WriterRecord open(this);
  ASSERT_NE(nullptr, open.rw);
  const QEXNtpTime began = now();
  EXPECT_EQ(0, PRESPsWriter_disposeWithCursor(&failReason, nullptr, service_, open.rw, open.cursor, nullptr, nullptr,
                                              nullptr, &nil, &written, &began, nullptr, 1, 0, 0, &params, worker_));
  EXPECT_EQ(0x020D100A, failReason);
  EXPECT_TRUE(log_.contains("would have blocked")) << log_.text();
  EXPECT_TRUE(writes_.empty());
}

// A dispose that began longer ago than the writer's blocking time finds a full history: it takes
// its semaphore, finds the time spent and gives up with the time-out, the semaphore record given
// back.
TEST_F(WriterInstancesTest, DisposeWhoseBlockingTimeIsSpentTimesOut) {
  const TestTypeSample written = fillHistory();
  const PRESTypePluginInstanceHandle nil = nilHandle();
  rw_->_maxBlockingTime = {1, 0};
  PRESPsWriterWriteParams params = paramsFor(&nil);
  int failReason = 0;
  {
    WriterRecord open(this);
    ASSERT_NE(nullptr, open.rw);
    const QEXNtpTime began = QEXNtpTime_subtract(now(), QEXNtpTime{10, 0});
    log_.clear();
    EXPECT_EQ(0, PRESPsWriter_disposeWithCursor(&failReason, nullptr, service_, open.rw, open.cursor, nullptr, nullptr,
                                                nullptr, &nil, &written, &began, nullptr, 0, 0, 0, &params, worker_));
    EXPECT_EQ(0x020D100A, failReason);
    EXPECT_TRUE(log_.contains("max blocking time expired")) << log_.text();
    EXPECT_FALSE(log_.contains("return semaphore")) << log_.text();
  }
  EXPECT_TRUE(handed_.empty());
}

// An unkeyed writer disposes nothing and sends no unregister sample, successfully.
TEST_F(WriterInstancesTest, UnkeyedWriterDisposeAndUnregister) {
  enableWith(TestTypeKind::Key8);
  setEntityKind(0x03);
  const TestTypeSample key = keyOf(1);
  const PRESTypePluginInstanceHandle nil = nilHandle();
  rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 0;
  PRESPsWriterWriteParams params = paramsFor(&nil);
  int failReason = 0;
  log_.clear();
  EXPECT_EQ(1, dispose(key, &params, nullptr, &failReason));
  EXPECT_TRUE(log_.contains("!add dispose")) << log_.text();
  log_.clear();
  EXPECT_EQ(1, unregister(key, &params, nullptr, &failReason));
  EXPECT_TRUE(log_.contains("unregisterInstance unnecessary")) << log_.text();
  EXPECT_TRUE(writes_.empty());
}

// Dispose and unregister of a writer no longer enabled, and with arguments missing.
TEST_F(WriterInstancesTest, DisposeAndUnregisterOfADestroyedWriterAndMissingArguments) {
  enableWith(TestTypeKind::Key8);
  const TestTypeSample key = keyOf(1);
  const PRESTypePluginInstanceHandle nil = nilHandle();
  PRESPsWriterWriteParams params = paramsFor(&nil);
  int failReason = 0;
  EXPECT_EQ(0, PRESPsWriter_disposeInternal(writer(), &failReason, nullptr, nullptr, &key, nullptr, worker_));
  EXPECT_EQ(kError, failReason);
  EXPECT_EQ(0, PRESPsWriter_unregisterInstanceInternal(writer(), &failReason, nullptr, &key, nullptr, nullptr, worker_));
  PRESTypePluginInstanceHandle invalidReader = nilHandle();  // a directed handle must be valid
  EXPECT_EQ(0, PRESPsWriter_unregisterInstanceInternal(writer(), &failReason, &invalidReader, &key, nullptr, &params,
                                                       worker_));
  EXPECT_EQ(0, PRESPsWriter_disposeInternal(writer(), &failReason, &invalidReader, nullptr, &key, &params, worker_));

  writer_->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  for (bool unregisterRoad : {false, true}) {
    failReason = 0;
    log_.clear();
    const int ok = unregisterRoad ? unregister(key, &params, nullptr, &failReason)
                                  : dispose(key, &params, nullptr, &failReason);
    EXPECT_EQ(0, ok);
    EXPECT_EQ(kError, failReason);
    EXPECT_TRUE(log_.contains("pres psWriter already destroyed")) << log_.text();
  }
}

// RTPS status info bits of a sample.
constexpr uint32_t kDisposed = 0x1;
constexpr uint32_t kUnregistered = 0x2;

// A dispose adds a dispose sample to the history and hands it to the best-effort and then the
// reliable writer; the instance stays registered, and its loan is given back.
TEST_F(WriterInstancesTest, DisposeHandsADisposeSampleToTheProtocols) {
  enableWith(TestTypeKind::Key8);
  const TestTypeSample key = keyOf(4);
  PRESTypePluginInstanceHandle handle = registered(&key);
  PRESPsWriterWriteParams params = paramsFor(&handle);
  int failReason = 0;
  ASSERT_EQ(1, dispose(key, &params, nullptr, &failReason)) << log_.text();
  ASSERT_EQ(1u, handed_.size());
  EXPECT_EQ(kDisposed, handed_[0].statusInfo);
  ASSERT_EQ(2u, writes_.size());
  EXPECT_EQ("bew", writes_[0].service);
  EXPECT_EQ("srw", writes_[1].service);
  EXPECT_EQ(0, REDASequenceNumber_compare(writes_[0].sn, writes_[1].sn));
  // The identity the history gave the dispose, and the writer's last numbers.
  EXPECT_EQ(0, REDASequenceNumber_compare(handed_[0].virtualSn, params.identity.sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(handed_[0].virtualSn, rw_->_highestVirtualSn));
  PRESTypePluginInstanceHandle found{};
  PRESPsWriter_lookupInstance(writer(), &key, &found, worker_);
  EXPECT_TRUE(same(handle, found));
  // Nothing stays lent: the unacknowledged sample is the only one the history counts.
  EXPECT_EQ(nullptr, rw_->endpoint.writeState.historySamples[0]);
  EXPECT_EQ(1, counts().first);
}

// Unregister: only an unregister sample without automatic dispose; with it, a dispose and then an
// unregister with the next numbers, also for an instance the history did not hold (the dispose by
// key registers it).
TEST_F(WriterInstancesTest, UnregisterWithAndWithoutAutomaticDispose) {
  enableWith(TestTypeKind::Key8);
  const TestTypeSample a = keyOf(1);
  PRESTypePluginInstanceHandle ha = registered(&a);
  rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 0;
  PRESPsWriterWriteParams params = paramsFor(&ha);
  int failReason = 0;
  ASSERT_EQ(1, unregister(a, &params, nullptr, &failReason)) << log_.text();
  ASSERT_EQ(1u, handed_.size());
  EXPECT_EQ(kUnregistered, handed_[0].statusInfo & kUnregistered);
  EXPECT_EQ(0u, handed_[0].statusInfo & kDisposed);
  PRESTypePluginInstanceHandle found{};
  PRESPsWriter_lookupInstance(writer(), &a, &found, worker_);
  EXPECT_TRUE(same(nilHandle(), found));

  handed_.clear();
  rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 1;
  const TestTypeSample b = keyOf(2);
  const PRESTypePluginInstanceHandle nil = nilHandle();
  PRESPsWriterWriteParams byKey = paramsFor(&nil);
  ASSERT_EQ(1, unregister(b, &byKey, nullptr, &failReason)) << log_.text();
  ASSERT_EQ(2u, handed_.size());
  EXPECT_EQ(kDisposed, handed_[0].statusInfo & kDisposed);
  EXPECT_EQ(kUnregistered, handed_[1].statusInfo & kUnregistered);
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber_plusOne(handed_[0].sn), handed_[1].sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber_plusOne(handed_[0].virtualSn), handed_[1].virtualSn));
}

// The automatic dispose of an unregister given an explicit identity takes the identity's number;
// the unregister follows with the next one instead of being refused for repeating it.
TEST_F(WriterInstancesTest, UnregisterWithAutomaticDisposeAndAnExplicitIdentitySendsConsecutiveNumbers) {
  enableWith(TestTypeKind::Key8);
  rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 1;
  const TestTypeSample key = keyOf(6);
  PRESTypePluginInstanceHandle handle = registered(&key);
  PRESOriginalWriterInfo identity{};
  identity.writerGuid.prefix = {0x0A0B0C0Du, 0x01020304u, 0x05060708u};
  identity.writerGuid.objectId = 0x00000102u;
  identity.sn = {0, 5};
  PRESPsWriterWriteParams params = paramsFor(&handle);
  int failReason = 0;
  ASSERT_EQ(1, unregister(key, &params, &identity, &failReason)) << log_.text();
  ASSERT_EQ(2u, handed_.size());
  EXPECT_EQ(kDisposed, handed_[0].statusInfo & kDisposed);
  EXPECT_EQ(kUnregistered, handed_[1].statusInfo & kUnregistered);
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber_plusOne(handed_[0].sn), handed_[1].sn));
  // The unregister's identity: the caller's writer with the number after the dispose's.
  EXPECT_EQ(0, std::memcmp(&identity.writerGuid, &params.identity.writerGuid, sizeof identity.writerGuid));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 6}, params.identity.sn));
  // The caller's own record is left as it was given.
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 5}, identity.sn));
}

// Under the GROUP access scope every dispose and unregister takes the publisher's next number: an
// unregister with its automatic dispose advances it twice, and a zero-GUID identity with a number
// moves the counter there first.
TEST_F(WriterInstancesTest, GroupAccessScopeNumbersDisposesAndUnregisters) {
  enableWith(TestTypeKind::Key8);
  rw_->_groupAccessScope = 2;
  groupInfo().writerGuid.prefix = {0x0C0C0C0Cu, 0x0D0D0D0Du, 0x0E0E0E0Eu};
  groupInfo().writerGuid.objectId = 0x000000C8u;
  groupInfo().sn = {0, 10};
  rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 1;
  const TestTypeSample a = keyOf(1);
  const PRESTypePluginInstanceHandle nil = nilHandle();
  PRESPsWriterWriteParams params = paramsFor(&nil);
  int failReason = 0;
  ASSERT_EQ(1, unregister(a, &params, nullptr, &failReason)) << log_.text();
  ASSERT_EQ(2u, handed_.size());
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 12}, groupInfo().sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 12}, params.identity.sn));
  EXPECT_EQ(0, std::memcmp(&groupInfo().writerGuid, &params.identity.writerGuid, sizeof groupInfo().writerGuid));

  handed_.clear();
  PRESOriginalWriterInfo zeroGuid{};
  zeroGuid.sn = {0, 40};
  const TestTypeSample b = keyOf(2);
  PRESPsWriterWriteParams disposeParams = paramsFor(&nil);
  ASSERT_EQ(1, dispose(b, &disposeParams, &zeroGuid, &failReason)) << log_.text();
  ASSERT_EQ(1u, handed_.size());
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 40}, groupInfo().sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 40}, disposeParams.identity.sn));
  EXPECT_EQ(0, std::memcmp(&groupInfo().writerGuid, &disposeParams.identity.writerGuid, sizeof groupInfo().writerGuid));

  // A dispose that fails (an instance the history does not hold, named by its handle) gives its
  // number back: the next one takes 41.
  handed_.clear();
  const TestTypeSample c = keyOf(3);
  const PRESTypePluginInstanceHandle unknown = expectedHandle(c, 1);
  PRESPsWriterWriteParams failing = paramsFor(&unknown);
  EXPECT_EQ(0, dispose(c, &failing, nullptr, &failReason));
  EXPECT_EQ(kNoSuchInstance, failReason);
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 40}, groupInfo().sn))
      << "the failed dispose kept the group's number " << groupInfo().sn.low;
  PRESPsWriterWriteParams next = paramsFor(&nil);
  ASSERT_EQ(1, dispose(a, &next, nullptr, &failReason)) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 41}, next.identity.sn));

  // A writer exempt from the numbering leaves the counter alone.
  handed_.clear();
  rw_->endpoint.writeState.groupNumberingExemption = 1;
  PRESPsWriterWriteParams exemptParams = paramsFor(&nil);
  ASSERT_EQ(1, dispose(a, &exemptParams, nullptr, &failReason)) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 41}, groupInfo().sn));
}

// The service destroying a keyed writer whose data lifecycle disposes unregistered instances
// disposes each of its instances first, without blocking: with room, a dispose sample each; with a
// full history, "would have blocked" ends the walk and the writer is destroyed all the same.
TEST_F(WriterInstancesTest, DestroyingTheWriterDisposesItsInstances) {
  struct Case {
    const char *name;
    bool full;
    size_t disposes;
  };
  for (const Case &c : {Case{"room for both", false, 2}, Case{"full history", true, 0}}) {
    SCOPED_TRACE(c.name);
    if (rw_ == nullptr) {
      // The second case needs a writer of its own.
      int reason = 0;
      writer_ = ops()->createLocalEndpoint(ops(), &reason, nullptr, publisher_, &topic_->localTopicWR, &typePlugin_,
                                           0x02, nullptr, nullptr, 0, worker_);
      ASSERT_NE(nullptr, writer_) << log_.text();
      rw_ = reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(writer_) -
                                                      offsetof(PRESPsServiceWriterRW, endpoint));
      handed_.clear();
    }
    // The service's dispose names the instance by its handle alone: the writer's disposes carry
    // the key hash, not the serialized key (the writer's default).
    driverProperty_.disableSerializeKeyInDispose = 1;
    if (c.full) {
      fillHistory();
    } else {
      enableWith(TestTypeKind::Key8);
    }
    rw_->_writerDataLifecycle.autodisposeUnregisteredInstances = 1;
    const TestTypeSample a = keyOf(7), b = keyOf(8);
    if (!c.full) {
      registered(&a);
      registered(&b);
    }
    finishAll();
    log_.clear();
    int failReason = 0;
    ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, writer_, worker_)) << log_.text();
    // The record went with the writer, and its history with it.
    writer_ = nullptr;
    rw_ = nullptr;
    for (const Handed &h : handed_) EXPECT_EQ(kDisposed, h.statusInfo & kDisposed);
    // Each registered instance was disposed, and nothing else (not the instance of the zero key
    // hash that enabling registers in the history).
    EXPECT_EQ(c.disposes, handed_.size());
    size_t ours = 0;
    for (const TestTypeSample *k : {&a, &b}) {
      const PRESTypePluginInstanceHandle expected = expectedHandle(*k, 1);
      for (const Handed &h : handed_) ours += std::memcmp(h.keyHash, expected.keyHash, 16) == 0 ? 1 : 0;
    }
    EXPECT_EQ(c.disposes, ours);
    if (c.full) {
      EXPECT_TRUE(handed_.empty());
    }
    EXPECT_EQ(c.full, log_.contains("would have blocked")) << log_.text();
  }
}

}  // namespace
}  // namespace korvane::test
