// Adding samples and instances: the order of an original writer's sequence numbers, the send
// window, the instance handles of user and GUID keys (lookup, registration, keys, disposes and
// unregisters), and the handles the driver refuses.
#include <gtest/gtest.h>

#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// Drives the writer history driver's write, register, lookup, dispose and unregister calls and
// checks what they accept, refuse and log. Each test sets its properties first and then calls
// make, which sets up the driver that the helpers use. The helpers reset failReason before a call
// where they use it, so a reason read afterwards belongs to that call. Writes, disposes and
// unregisters end in finishAll, while samples returned through output arrays are first added to
// the fixture's shared list.
class DriverAddTest : public DriverTest {
 protected:
  static PRESTypePluginInstanceHandle nil() {
    PRESTypePluginInstanceHandle h;
    PRESTypePluginInstanceHandle_setNil(&h);
    return h;
  }
  // Writes with an explicit identity of the writer's own virtual GUID.
  int writeSn(const TestTypeSample *data, REDASequenceNumber sn) {
    const PRESOriginalWriterInfo identity{virtualGuid, sn};
    const int ok = write(data, nullptr, -1, &identity);
    finishAll();
    return ok;
  }
  int dispose(const TestTypeSample *data, const PRESTypePluginInstanceHandle &h) {
    ZOVA_WriterHistory_Sample *out[2] = {};
    int32_t count = 0, session[2] = {};
    REDASequenceNumber first[2], firstVirtual[2];
    failReason = 0;
    const int ok = PRESWriterHistoryDriver_addDispose(driver, &failReason, nullptr, first, firstVirtual, out, &count,
                                                      session, nullptr, nullptr, nullptr, data, &h, &manual_.now,
                                                      &manual_.now, 0, 0, 0, &params, worker_);
    // Only the first count entries of out are used. The count starts at 0, so a refused call that
    // leaves it alone adds nothing to the list.
    for (int32_t i = 0; i < count; ++i) samples.push_back(out[i]);
    finishAll();
    return ok;
  }
  int unregister(const TestTypeSample *data, const PRESTypePluginInstanceHandle &h, int disposed = 0) {
    ZOVA_WriterHistory_Sample *out[2] = {};
    int32_t count = 0, session[2] = {};
    REDASequenceNumber first[2], firstVirtual[2];
    failReason = 0;
    const int ok = PRESWriterHistoryDriver_unregisterInstance(driver, &failReason, nullptr, first, firstVirtual, out,
                                                              &count, session, nullptr, data, &h, nullptr, nullptr,
                                                              &manual_.now, &manual_.now, 0, 0, disposed, 0, &params,
                                                              worker_);
    for (int32_t i = 0; i < count; ++i) samples.push_back(out[i]);
    finishAll();
    return ok;
  }
  // Registers a user key; the handle, or nil when refused.
  PRESTypePluginInstanceHandle registerKey(const TestTypeSample *data) {
    PRESTypePluginInstanceHandle out = nil();
    // The nil handle passed in means that the caller names no instance, so the driver has to work
    // out the handle from the key in data.
    const PRESTypePluginInstanceHandle none = nil();
    failReason = 0;
    if (!PRESWriterHistoryDriver_registerInstance(driver, &failReason, &out, data, &none, &manual_.now, &manual_.now,
                                                  worker_)) {
      // A fresh nil is returned rather than out, so whatever a refused call may have put in out
      // never reaches the test.
      return nil();
    }
    return out;
  }
  // The instances the iteration yields besides the all-zero key hash one that enabling registers.
  int instanceCount() {
    int n = 0;
    static const unsigned char zero[16] = {};
    // Begin and end must stay paired, so the loop has no early exit. An assertion that returns
    // from inside it would leave the iteration open.
    PRESWriterHistoryDriver_beginInstanceIteration(driver);
    while (ZOVA_WriterHistory_Instance *i = PRESWriterHistoryDriver_getInstanceIteration(driver)) {
      if (std::memcmp(i->keyHash.value, zero, 16) != 0) ++n;
    }
    PRESWriterHistoryDriver_endInstanceIteration(driver);
    return n;
  }
};

// ---------------------------------------------------------------------------------------------
// Sequence numbers of an original writer, and the send window
// ---------------------------------------------------------------------------------------------

TEST_F(DriverAddTest, AnOriginalWritersSequenceNumbersMayNotGoBack) {
  // A live session and the session of topic-query replies.
  sessions = 2;
  property.numberOfSessions = 2;
  property.enableHistoricalSession = 1;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(1, 1);
  PresLogCapture log;
  struct Step {
    REDASequenceNumber sn;
    bool topicQuery;
    int ok;
    int32_t reason;
    const char *logged;  // the expected next number of the refusal message, or null
  };
  // The rows run in order on one driver, and each depends on those before it. Accepting 10 makes
  // 11 the lowest number allowed, so a second 10 is refused. Accepting 12 shows that gaps are fine
  // and moves the limit to 13, which then refuses 11. The topic-query 5 is accepted without moving
  // the limit, because the automatic write after it still takes 13 and the last row expects 14.
  const Step steps[] = {
      {{0, 10}, false, 1, 0, nullptr},
      {{0, 10}, false, 0, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER, "(0,11)"},
      {{0, 12}, false, 1, 0, nullptr},
      {{0, 11}, false, 0, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER, "(0,13)"},
      {{0, 5}, true, 1, 0, nullptr},  // a topic-query reply keeps the number it is given
      {{-1, 0xFFFFFFFFu}, false, 1, 0, nullptr},  // automatic: the next one, 13
      {{0, 13}, false, 0, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER, "(0,14)"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(std::to_string(s.sn.low) + (s.topicQuery ? " topic query" : ""));
    log.clear();
    // Clearing params stops the topic-query GUID of one row from carrying over into the next,
    // which would exempt that row from the order check.
    params = {};
    // One nonzero octet is enough to make the write count as a topic-query reply.
    if (s.topicQuery) params.topicQueryGuid.value[15] = 1;
    EXPECT_EQ(s.ok, writeSn(sample.get(), s.sn)) << failReason << log.text();
    if (!s.ok) {
      EXPECT_EQ(s.reason, failReason);
    }
    if (s.logged != nullptr) {
      EXPECT_TRUE(log.contains(std::string("sequence number out of order. Expected greater or equal to ") + s.logged))
          << log.text();
    } else {
      // An accepted row must also be silent. Acceptance alone would not tell it from the mode that
      // allows out-of-order writes, where the write succeeds but the message is still logged.
      EXPECT_FALSE(log.contains("out of order"));
    }
  }
  EXPECT_EQ(0, identityOut.sn.high);
  EXPECT_EQ(13u, identityOut.sn.low) << "the identity of the last refusal is the one asked for";
}

TEST_F(DriverAddTest, AllowingOutOfOrderWritesOnlyWarns) {
  property.allowOutOfOrderWrite = 1;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(1, 1);
  PresLogCapture log;
  ASSERT_EQ(1, writeSn(sample.get(), {0, 10}));
  // After 10 the next expected number is 11, so 4 goes back and would be refused by default. Here
  // it succeeds with the same message as a refusal, so the message alone does not prove that a
  // write failed.
  EXPECT_EQ(1, writeSn(sample.get(), {0, 4}));
  EXPECT_TRUE(log.contains("sequence number out of order. Expected greater or equal to (0,11)"));
}

TEST_F(DriverAddTest, TheSendWindowRefusesASampleWhenItIsFull) {
  property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
  property.historyKind = 1;
  property.sendWindowSize = 10;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(1, 1);
  // Ten writes fill the window of 10 exactly, so the eleventh is the first that can be refused for
  // lack of room.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(1, write(sample.get())) << i;
  }
  // Finishing the samples does not free the window: the next write is still refused. Room comes
  // from acknowledgement, below.
  finishAll();
  EXPECT_EQ(0, write(sample.get()));
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL, failReason);
  EXPECT_EQ(1, write(sample.get(), nullptr, -1, nullptr, 0, /*skipWindowCheck=*/1)) << "the window may be skipped";
  finishAll();
  // Acknowledging the first five makes room.
  const REDASequenceNumber firstUnacked{0, 6};
  // Eleven samples were accepted, ten in the loop and one that skipped the check. With 6 as the
  // first unacknowledged number, 1 to 5 are done and six remain, which is below 10, so the next
  // write fits.
  ASSERT_EQ(1, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &firstUnacked, 0, nullptr, 0,
                                                            &manual_.now, worker_));
  EXPECT_EQ(1, write(sample.get()));
  // A failed count is the mapped failure.
  wrapped.failing["get_non_reclaimable_samples_count"] = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  int32_t reason = 0;
  // When the number of outstanding samples cannot be read, the check reports failure instead of
  // assuming that there is room.
  EXPECT_EQ(0, PRESWriterHistoryDriver_checkSendWindow(driver, &reason));
}

TEST_F(DriverAddTest, AFailedKeyHashRefusesTheWrite) {
  TestType type(TestTypeKind::Key20);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(3, 1);
  // The failure applies to one key hash only: the second write below succeeds without the flag
  // being cleared. It also shows that the refused write leaves nothing behind that blocks a retry
  // of the same sample.
  type.data.failKeyHash = 1;
  PresLogCapture log;
  EXPECT_EQ(0, write(sample.get()));
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_KEY_HASH, failReason);
  EXPECT_TRUE(log.contains("instanceToKeyHash"));
  EXPECT_EQ(1, write(sample.get()));
}

// ---------------------------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------------------------

// The life of an instance for each key kind: unknown, registered, unregistered.
TEST_F(DriverAddTest, AnInstanceHandleFollowsRegistrationForUserAndGuidKeys) {
  // Each pass makes its own driver and deletes it at the end, so the instance counts of one key
  // kind do not include those of another. GUID keys go through the calls ending in X, which take
  // the GUID itself instead of a whole sample.
  for (TestTypeKind kind : {TestTypeKind::Key8, TestTypeKind::Key20, TestTypeKind::GuidKey}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TestType type(kind);
    ASSERT_NE(nullptr, make(type));
    auto sample = makeTestSample(0x21, 7);
    const bool guid = kind == TestTypeKind::GuidKey;
    auto lookup = [&]() {
      PRESTypePluginInstanceHandle h = nil();
      // Starting from a valid mark proves that a miss overwrites the handle. A lookup that merely
      // returned early would leave it not nil and fail the checks below.
      h.isValid = 1;  // whatever the caller had
      if (guid) {
        PRESWriterHistoryDriver_lookupInstanceX(driver, &sample->guid, &h);
      } else {
        PRESWriterHistoryDriver_lookupInstance(driver, sample.get(), &h);
      }
      return h;
    };
    auto getKey = [&](const PRESTypePluginInstanceHandle &h, TestTypeSample *out) {
      failReason = 0;
      return guid ? PRESWriterHistoryDriver_getKeyX(driver, &failReason, &out->guid, &h, worker_)
                  : PRESWriterHistoryDriver_getKey(driver, &failReason, out, &h, worker_);
    };
    PRESTypePluginInstanceHandle unknown = lookup();
    EXPECT_EQ(1, PRESTypePluginInstanceHandle_isNil(&unknown)) << "an unknown key has the nil handle";

    PRESTypePluginInstanceHandle registered = nil();
    if (guid) {
      ASSERT_EQ(1, PRESWriterHistoryDriver_registerInstanceX(driver, &failReason, &registered, &sample->guid,
                                                             &manual_.now, &manual_.now, worker_));
      // The first word, 0x01020321, has to appear as 01 02 03 21 whatever the byte order of the
      // host, so the words cannot simply be copied from memory on a little-endian machine.
      EXPECT_EQ("01 02 03 21 0a 0b 0c 0d 11 12 13 14 00 00 01 e3", hexOf(registered.keyHash, 16))
          << "each word most significant octet first";
    } else {
      registered = registerKey(sample.get());
    }
    EXPECT_EQ(1, registered.isValid);
    EXPECT_EQ(16u, registered.length);
    PRESTypePluginInstanceHandle found = lookup();
    EXPECT_EQ(1, PRESTypePluginInstanceHandle_equals(&found, &registered));
    EXPECT_EQ(1, instanceCount());

    // The output sample starts with a different key, so a match afterwards shows that the call
    // really filled it in.
    auto key = makeTestSample(0, 0);
    ASSERT_EQ(1, getKey(registered, key.get()));
    if (guid) {
      EXPECT_EQ(0, MIGRtpsGuid_compare(&key->guid, &sample->guid));
    } else {
      // All 20 octets are compared for the longer key. A handle carries only 16, so the driver
      // must take the key from what it stored at registration and not from the handle.
      EXPECT_EQ(0, std::memcmp(key->key, sample->key, kind == TestTypeKind::Key8 ? 8 : 20));
    }

    ASSERT_EQ(1, unregister(sample.get(), registered));
    PRESTypePluginInstanceHandle gone = lookup();
    EXPECT_EQ(1, PRESTypePluginInstanceHandle_isNil(&gone)) << "an unregistered key has the nil handle";
    EXPECT_EQ(0, getKey(registered, key.get()));
    // The same situation gives different reasons: a GUID key reports that the instance was not
    // found, a user key that it is not registered. Code that reacts to an unregistered instance
    // has to accept both.
    EXPECT_EQ(guid ? PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND
                   : PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_NOT_REGISTERED,
              failReason);
    EXPECT_EQ(0, instanceCount()) << "the iteration skips unregistered instances";
    deleteDriver();
  }
}

TEST_F(DriverAddTest, AForcedMd5HandleHasValidityTwo) {
  property.forceMD5KeyHash = 1;
  TestType type(TestTypeKind::Key8, /*forceMd5=*/true);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(0x10, 1);
  const PRESTypePluginInstanceHandle h = registerKey(sample.get());
  // The validity field is more than a yes or no: it is 1 for an ordinary handle and 2 for a forced
  // MD5 one. Comparing it with 1 would reject handles like this.
  EXPECT_EQ(2, h.isValid);
  // A handle of the other validity is refused.
  PRESTypePluginInstanceHandle one = h;
  // Only the validity differs and the key hash octets stay the same, so the refusal comes from the
  // mismatch in kind. The write with the untouched handle confirms it.
  one.isValid = 1;
  EXPECT_EQ(0, write(sample.get(), &one));
  EXPECT_EQ(1, write(sample.get(), &h));
}

// A lookup whose key hash cannot be made gives the nil handle, whatever the handle held before.
TEST_F(DriverAddTest, AFailedLookupGivesTheNilHandle) {
  TestType type(TestTypeKind::Key20);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(0x30, 1);
  const PRESTypePluginInstanceHandle registered = registerKey(sample.get());
  ASSERT_EQ(1, registered.isValid);
  // The handle starts as a usable one for this very key. If the failed lookup left it alone, the
  // caller would go on with an old handle as though the lookup had succeeded.
  PRESTypePluginInstanceHandle h = registered;
  type.data.failKeyHash = 1;
  PRESWriterHistoryDriver_lookupInstance(driver, sample.get(), &h);
  EXPECT_EQ(1, PRESTypePluginInstanceHandle_isNil(&h)) << hexOf(h.keyHash, 16) << " valid " << h.isValid;
}

// Only 16 octets make a handle: any other length is not a valid handle and is refused.
TEST_F(DriverAddTest, AHandleOfAnotherLengthIsInvalid) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(0x40, 1);
  const PRESTypePluginInstanceHandle registered = registerKey(sample.get());
  // The lengths cover empty, too short, one octet too long and the largest 32-bit value, which
  // would turn into -1 if it were read as signed.
  for (uint32_t length : {0u, 12u, 17u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    PRESTypePluginInstanceHandle other = registered;
    other.length = length;
    // A handle of the wrong length is not equal even to itself, and it is not nil either. So
    // passing a "not nil" test does not make a handle usable.
    EXPECT_EQ(0, PRESTypePluginInstanceHandle_equals(&other, &other));
    EXPECT_EQ(0, PRESTypePluginInstanceHandle_equals(&other, &registered));
    EXPECT_EQ(0, PRESTypePluginInstanceHandle_isNil(&other));
    EXPECT_EQ(0, write(sample.get(), &other));
    auto key = makeTestSample(0, 0);
    EXPECT_EQ(0, PRESWriterHistoryDriver_getKey(driver, &failReason, key.get(), &other, worker_));
  }
  // The registered handle still works after all the refusals, so they did not disturb the
  // instance.
  EXPECT_EQ(1, write(sample.get(), &registered));
}

TEST_F(DriverAddTest, ADisposeByKeyRegistersButByAnUnknownHandleIsRefused) {
  property.writeSetting = 0;    // a handle must name a registered instance
  property.disposeSetting = 0;  // a dispose leaves the instance registered
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto first = makeTestSample(0x50, 1);
  auto second = makeTestSample(0x60, 1);
  // With a nil handle the instance is found from the key in the sample, and a key not seen before
  // is registered on the way. It still counts afterwards because this dispose setting keeps it
  // registered.
  EXPECT_EQ(1, dispose(first.get(), nil()));
  EXPECT_EQ(1, instanceCount());
  PRESTypePluginInstanceHandle byKey = nil();
  PRESWriterHistoryDriver_lookupInstance(driver, first.get(), &byKey);
  ZOVA_WriterHistory_Instance *instance = nullptr;
  ASSERT_EQ(1, PRESWriterHistoryDriver_getInstance(driver, first.get(), &byKey, &instance, 1));
  ASSERT_NE(nullptr, instance) << "the dispose by key registered its instance";

  // The handle of the second key, which nobody registered.
  PRESTypePluginInstanceHandle unknown = registerKey(second.get());
  // Registering and then unregistering gives a well-formed handle with the right key hash that
  // names no registered instance. The refusals below are therefore about registration and not
  // about a malformed handle.
  ASSERT_EQ(1, unregister(second.get(), unknown));
  EXPECT_EQ(0, dispose(second.get(), unknown));
  EXPECT_NE(0, failReason);
  EXPECT_EQ(0, write(second.get(), &unknown));
  // The same key without a handle is accepted, since a write by key can register the instance
  // itself. Only naming it by the stale handle is refused.
  EXPECT_EQ(1, write(second.get()));
}

TEST_F(DriverAddTest, AKeylessTypeHasNoDisposeAndNoInstanceCalls) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(1, 1);
  PresLogCapture log;
  EXPECT_EQ(0, dispose(sample.get(), nil()));
  // The log holds the text of the failed condition, so renaming that member or rewording the check
  // in the driver also means changing this string.
  EXPECT_TRUE(log.contains("me->_pluginKeyKind == PRES_TYPEPLUGIN_NO_KEY"));
  PRESTypePluginInstanceHandle out = nil();
  const PRESTypePluginInstanceHandle none = nil();
  EXPECT_EQ(0, PRESWriterHistoryDriver_registerInstance(driver, &failReason, &out, sample.get(), &none, &manual_.now,
                                                        &manual_.now, worker_));
}

}  // namespace
}  // namespace korvane::test
