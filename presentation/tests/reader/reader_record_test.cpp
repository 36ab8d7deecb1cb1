// The local reader record: the default table, the copies between record and property, the members
// an enabled reader fixes, reading back (reliable area, availability flag) and the property check.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/reader/reader_record.h"
#include "presentation/tests/service/service_fixture.h"

namespace korvane::test {
namespace {

// Both parts must be at their maximum for a time to count as infinite, so the comparisons below
// check seconds and fraction together.
constexpr QEXNtpTime INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
// The tables compare whole times with ==, and both fields must match: {0, 1000} is not equal to
// {0, 0}.
bool operator==(const QEXNtpTime &a, const QEXNtpTime &b) { return a.sec == b.sec && a.frac == b.frac; }


// Each test starts from a zero-initialized record with its own endpoint, a default group and an
// invalid partition reference. The record takes values from a property through copyFrom and gives
// them back through PRESPsServiceReaderRW_copyToProperty. The fixture also owns the name and user
// data bytes that richProperty points at, so they live as long as the test body.
class ReaderRecordTest : public ServiceRecordTest {
 protected:
  void SetUp() override {
    ServiceRecordTest::SetUp();
    rw_ = std::make_unique<PRESPsServiceReaderRW>();
    // The endpoint is embedded in the same allocation, so this pointer stays valid exactly as long
    // as rw_ does.
    rw_->_endpoint = &rw_->endpoint;
    // NullPropertyGivesTheDefaultTable expects this very GUID as the virtual GUID, so the two
    // literals have to change together.
    rw_->endpoint._parent.parent.guid = {{1, 2, 3}, 0x80000007};
    buffers_.attach(&rw_->_subscriptionName, &rw_->_userData, &rw_->_propertyList);
    // The group stays at its defaults except in DerivedAvailabilityFlag, which varies the access
    // scope.
    PRESPsReaderGroupProperty_initialize(&group_);
    REDAWeakReference_setInvalid(&groupPartition_);
  }
  // Returns 1 on success and 0 on refusal. With enabled 0 the tests may set any member; with 1 a
  // changed immutable member makes the whole copy fail. A null property selects the defaults, and
  // failReason may be left null.
  int copyFrom(const PRESPsReaderProperty *p, int enabled, int *failReason = nullptr) {
    return PRESPsServiceReaderRW_copyFromProperty(failReason, rw_.get(), service_.get(), p, &group_, &groupPartition_,
                                                  enabled);
  }
  // Starts from the defaults and moves members of several groups away from them, so that a member
  // lost in a copy shows up. The result holds raw pointers into name_ and userData_, so it must
  // not outlive the fixture or be used after those members change.
  PRESPsReaderProperty richProperty() {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    // Reliable on purpose: the heartbeat and NACK members below are carried only for a reliable
    // reader.
    p.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    p.timeBasedFilter.minimumSeparation = {0, 1000};
    p.multicastLocators.count = 1;
    p.multicastLocators.locators[0].kind = 1;
    p.multicastLocators.locators[0].address.network_ordered_value[15] = 239;
    p.protocol.rtpsReliableReader.maxHeartbeatResponseDelay = {0, 500};
    p.protocol.expectsInlineQos = 1;
    name_ = "reader";
    p.subscriptionName = {name_.data(), nullptr};
    userData_ = {1, 2};
    p.userData = {2, 2, userData_.data()};
    // Differs from the 12 that the round-trip test stores in the record, so a property epoch
    // passed straight through would be noticed.
    p.propertyChangeEpoch = 77;
    return p;
  }

  EndpointBuffers buffers_;
  std::unique_ptr<PRESPsServiceReaderRW> rw_;
  PRESPsReaderGroupProperty group_;
  REDAWeakReference groupPartition_;
  std::string name_;
  std::vector<uint8_t> userData_;
};

TEST_F(ReaderRecordTest, NullPropertyGivesTheDefaultTable) {
  ASSERT_EQ(copyFrom(nullptr, 0), 1);
  const PRESPsServiceReaderRW &r = *rw_;
  const MIGRtpsGuid own = {{1, 2, 3}, 0x80000007};
  EXPECT_EQ(MIGRtpsGuid_compare(&r._virtualGuid, &own), 0) << "the reader's own GUID";
  // Compared as raw memory, 36 words or 144 bytes, so the values stand in the member order of the
  // structure. Inserting or moving a member there shifts every later entry here.
  const int32_t readerLimits[36] = {-1, 1,   -1,  -1, 32, -1, -1, 1, -1, -1, 1, -1, -1, 1024, 1, 4, 1024, -1,
                                    256, 512, 0, 0, 1,  -1, -1, 1,  -1, -1, 4,  3,  256, 0, 1, 1, -1, -1};
  struct Row {
    const char *field;
    bool ok;
  };
  // The conditions are evaluated while the table is built, so the copy above has to come first.
  // The eight-word resource limits are compared as 32 raw bytes and depend on member order too.
  // The last row expects a window size of 0, where a reliable reader gets 256, because the
  // reliable area is left unfilled.
  const Row rows[] = {
      {"_transportPriority 0", r._transportPriority == 0},
      {"_readerKindMask 0x1", r._readerKindMask == 0x1},
      {"carried flag E 1", r._carriedFlagE == 1},
      {"protocol words 0", r._expectsInlineQos == 0 && r._propagateDisposeOfUnregisteredInstances == 0 &&
                               r._propagateUnregisterOfDisposedInstances == 0 && r._carriedWordF == 0},
      {"_typeSupport 0, 2", r._typeSupport.pluginData == nullptr && r._typeSupport.cdrPaddingKind == 2},
      {"_isReliable 0", r._isReliable == 0},
      {"_maxBlockingTime 0, _ackMode 0", r._maxBlockingTime == QEXNtpTime{0, 0} && r._ackMode == 0},
      {"_maxSamples 4", r._maxSamples == 4},
      {"_readerResourceLimits", std::memcmp(&r._readerResourceLimits, readerLimits, sizeof readerLimits) == 0},
      {"_liveliness 0, infinite, 3",
       r._liveliness.kind == 0 && r._liveliness.leaseDuration == INFINITE && r._liveliness.assertionsPerLeaseDuration == 3},
      {"_durability 0, 1", r._durability.kind == 0 && r._durability.direct_communication == 1},
      {"_destinationOrder 0, 0, 30 s", r._destinationOrder.sourceTimestampTolerance == QEXNtpTime{30, 0}},
      {"_history 0, 1, 1", r._history.kind == 0 && r._history.refilter == 1 && r._history.depth == 1},
      {"_resourceLimits", std::memcmp(&r._resourceLimits, (const int32_t[]){1, 4, -1, 1, 4, -1, 4, 1}, 32) == 0},
      {"_serviceKind 0", r._serviceKind == 0},
      {"_typeConsistency 1", r._typeConsistency == 1},
      {"_subscriptionName absent", r._subscriptionName.name[0] == '\0'},
      {"_timeBasedFilterMinSeparation 0", r._timeBasedFilterMinSeparation == QEXNtpTime{0, 0}},
      {"_unicastLocators flag 1, count 0", r._unicastLocators.isDerived == 1 && r._unicastLocators.value.count == 0},
      {"_multicastLocators count 0, kinds -1",
       r._multicastLocators.count == 0 && r._multicastLocators.locators[3].kind == -1},
      {"_deadline infinite, _latencyBudget 0", r._deadline == INFINITE && r._latencyBudget == QEXNtpTime{0, 0}},
      {"_readerDataLifecycle infinite",
       r._readerDataLifecycle.autopurgeNowriterSamplesDelay == INFINITE &&
           r._readerDataLifecycle.autopurgeDisposedInstancesDelay == INFINITE},
      {"_userData and _propertyList empty", r._userData._length == 0 && r._propertyList._length == 0},
      {"no reliable area for a best-effort reader", r._reliableReader.receiveWindowSize == 0},
  };
  // EXPECT rather than ASSERT, so one run lists every wrong default by name.
  for (const Row &row : rows) EXPECT_TRUE(row.ok) << row.field;
}

// The path is property, record, property, second record. Comparing the two records rather than the
// two properties shows that nothing the record keeps is lost on the way out and back.
TEST_F(ReaderRecordTest, CopyToThenCopyFromIsTheIdentity) {
  const PRESPsReaderProperty rich = richProperty();
  ASSERT_EQ(copyFrom(&rich, 0), 1);
  // Set after the copy, so that the value read back can only be the record's own 12 and not the 77
  // of the source property.
  rw_->_propertyChangeEpoch = 12;
  EXPECT_EQ(rw_->_reliableReader.receiveWindowSize, 256);
  PRESPsReaderProperty readBack;
  PRESPsReaderProperty_initialize(&readBack);
  // The property read back gets storage of its own before copyToProperty runs, so its name and
  // sequences do not share memory with either record.
  EndpointBuffers caller;
  caller.attach(&readBack.subscriptionName, &readBack.userData, &readBack.property);
  ASSERT_EQ(PRESPsServiceReaderRW_copyToProperty(rw_.get(), service_.get(), &readBack), 1);
  EXPECT_EQ(readBack.propertyChangeEpoch, 12) << "the record's epoch is reported";
  EXPECT_EQ(readBack.multicastLocators.count, 1);

  auto second = std::make_unique<PRESPsServiceReaderRW>();
  // Sharing the endpoint gives both records the same endpoint pointer and the same own GUID; a
  // separate endpoint would make the byte comparison fail for no copy error.
  second->_endpoint = rw_->_endpoint;
  second->_propertyChangeEpoch = 12;
  EndpointBuffers secondBuffers;
  secondBuffers.attach(&second->_subscriptionName, &second->_userData, &second->_propertyList);
  ASSERT_EQ(PRESPsServiceReaderRW_copyFromProperty(nullptr, second.get(), service_.get(), &readBack, &group_,
                                                   &groupPartition_, 0),
            1);
  // Takes the record's bytes up to statuses and blanks what must differ between two correct
  // records: the user data buffer pointer and the whole property list, which refer to separate
  // storage. What follows statuses is not part of the comparison.
  auto withoutBuffers = [](const PRESPsServiceReaderRW &rw) {
    std::vector<unsigned char> bytes(offsetof(PRESPsServiceReaderRW, statuses));
    std::memcpy(bytes.data(), static_cast<const void *>(&rw), bytes.size());
    std::memset(bytes.data() + offsetof(PRESPsServiceReaderRW, _userData) + offsetof(PRESSequenceOctet, _buffer), 0,
                sizeof(void *));
    std::memset(bytes.data() + offsetof(PRESPsServiceReaderRW, _propertyList), 0, sizeof rw._propertyList);
    return bytes;
  };
  const auto a = withoutBuffers(*rw_);
  const auto b = withoutBuffers(*second);
  for (size_t i = 0; i < a.size(); ++i) {
    // Reports each differing offset instead of stopping at the first; offsetof on the record's
    // members leads from the number to the member.
    if (a[i] != b[i]) ADD_FAILURE() << "records differ at offset " << i;
  }
  // Compared as text, so the result does not depend on which storage holds the name.
  EXPECT_STREQ(second->_subscriptionName.name, "reader");
}

// Every change starts from a property equal to the record, so the member named in the row is the
// only immutable difference. The copy must fail with the immutable code, log it and leave the
// record byte for byte as it was, which means that all checks have to finish before the first
// write.
TEST_F(ReaderRecordTest, EnabledReaderRefusesEachImmutableMember) {
  const PRESPsReaderProperty base = richProperty();
  ASSERT_EQ(copyFrom(&base, 0), 1);
  // Static storage lets the capture-free lambda below use it.
  static char otherName[] = "other";
  using Change = std::function<void(PRESPsReaderProperty &)>;
  // Each new value has to differ from what richProperty yields, or the copy would rightly succeed.
  // Inline QoS is 1 there and so changes to 0, and the assertions per lease go from 3 to 4.
  const std::vector<std::pair<const char *, Change>> changes = {
      {"kind mask", [](auto &p) { p.readerKindMask = 0x3; }},
      {"carried flag E", [](auto &p) { p.carriedFlagE = 0; }},
      {"expects inline QoS", [](auto &p) { p.protocol.expectsInlineQos = 0; }},
      {"propagate dispose", [](auto &p) { p.protocol.propagateDisposeOfUnregisteredInstances = 1; }},
      {"propagate unregister", [](auto &p) { p.protocol.propagateUnregisterOfDisposedInstances = 1; }},
      {"carried word F", [](auto &p) { p.protocol.carriedWordF = 1; }},
      {"type support", [](auto &p) { p.typeSupport.cdrPaddingKind = 1; }},
      {"reliability", [](auto &p) { p.reliability.kind = 1; }},
      {"acknowledgment kind", [](auto &p) { p.reliability.acknowledgmentKind = 1; }},
      {"disable positive acks", [](auto &p) { p.protocol.disablePositiveAcks = 1; }},
      {"max blocking time", [](auto &p) { p.reliability.maxBlockingTime = {1, 0}; }},
      {"transport priority", [](auto &p) { p.transportPriority.value = 3; }},
      {"enabled transports", [](auto &p) { p.enabledTransports[0] = 'x'; }},
      {"multicast locators", [](auto &p) { p.multicastLocators.locators[0].port = 7401; }},
      {"liveliness", [](auto &p) { p.liveliness.assertionsPerLeaseDuration = 4; }},
      {"durability", [](auto &p) { p.durability.direct_communication = 0; }},
      {"ownership kind", [](auto &p) { p.ownership.kind = 1; }},
      {"destination order", [](auto &p) { p.destinationOrder.scope = 1; }},
      {"history", [](auto &p) { p.history.kind = 1; }},
      {"resource limits", [](auto &p) { p.resourceLimits.initialSamples = 2; }},
      {"reader resource limits", [](auto &p) { p.readerResourceLimits.maxInfos = 10; }},
      {"built-in flag", [](auto &p) { p.builtinFlag = 1; }},
      {"service kind", [](auto &p) { p.service.kind = 3; }},
      {"virtual GUID", [](auto &p) { p.protocol.virtualGuid = {{1, 1, 1}, 0x107}; }},
      {"subscription name", [](auto &p) { p.subscriptionName.roleName = otherName; }},
      {"type consistency", [](auto &p) { p.typeConsistency.kind = 0; }},
      {"availability", [](auto &p) { p.availability.enable_required_subscriptions = 1; }},
  };
  // Taken once: since no refused copy may alter the record, the same snapshot serves all rows.
  std::vector<unsigned char> before(sizeof *rw_);
  std::memcpy(before.data(), static_cast<const void *>(rw_.get()), before.size());
  for (const auto &[what, change] : changes) {
    PRESPsReaderProperty p = richProperty();
    p.deadline.period = {1, 0};  // mutable, and must not be taken either
    change(p);
    // The reason and the log are reset for each row, so that a code or message from the previous
    // one cannot satisfy the checks.
    int failReason = 0;
    log_.clear();
    EXPECT_EQ(copyFrom(&p, 1, &failReason), 0) << what;
    EXPECT_EQ(failReason, 0x020D1005) << what;
    EXPECT_TRUE(log_.contains("!modify immutable property of pres psReader")) << what;
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void *>(rw_.get()), before.size()), 0) << what;
  }
  // The anonymous reader's source.
  PRESPsReaderProperty anon = richProperty();
  // Copied with enabled 0 first, because the kind mask is itself immutable. After that the source
  // object id, 0x100C2 against 0x100C3, is the only difference the enabled copy can object to.
  anon.readerKindMask = 0x2;
  anon.protocol.anonSourceObjectId = 0x100C2;
  ASSERT_EQ(copyFrom(&anon, 0), 1);
  anon.protocol.anonSourceObjectId = 0x100C3;
  int failReason = 0;
  EXPECT_EQ(copyFrom(&anon, 1, &failReason), 0);
  EXPECT_EQ(failReason, 0x020D1005);
}

// The counterpart of the refusal table: several mutable members change at once on an enabled
// reader, and each must arrive in the record.
TEST_F(ReaderRecordTest, EnabledReaderTakesTheMutableMembers) {
  PRESPsReaderProperty p = richProperty();
  ASSERT_EQ(copyFrom(&p, 0), 1);
  p.timeBasedFilter.minimumSeparation = {2, 0};
  p.unicastLocators.value.count = 1;
  p.deadline.period = {4, 0};
  // Reaches the record only because the property is reliable.
  p.protocol.rtpsReliableReader.nackPeriod = {9, 0};
  // An all-zero virtual GUID is not treated as a change, whereas the explicit {1, 1, 1} GUID in
  // the refusal table is rejected.
  p.protocol.virtualGuid = {};
  ASSERT_EQ(copyFrom(&p, 1), 1);
  EXPECT_EQ(rw_->_timeBasedFilterMinSeparation.sec, 2);
  EXPECT_EQ(rw_->_unicastLocators.value.count, 1);
  EXPECT_EQ(rw_->_deadline.sec, 4);
  EXPECT_EQ(rw_->_reliableReader.nackPeriod.sec, 9);
}

// For a best-effort reader copyToProperty leaves the caller's reliable members and epoch alone, so
// callers must not expect them to be filled in.
TEST_F(ReaderRecordTest, ReadingBackABestEffortReaderKeepsTheCallersReliableMembers) {
  PRESPsReaderProperty p;
  PRESPsReaderProperty_initialize(&p);
  ASSERT_EQ(copyFrom(&p, 0), 1);
  rw_->_propertyChangeEpoch = 5;
  PRESPsReaderProperty readBack;
  PRESPsReaderProperty_initialize(&readBack);
  // 42 and -3 are markers that must survive the call. The record's epoch of 5 would replace -3 if
  // it were reported as it is for a reliable reader.
  readBack.protocol.rtpsReliableReader.samplesPerAppAck = 42;
  readBack.propertyChangeEpoch = -3;
  ASSERT_EQ(PRESPsServiceReaderRW_copyToProperty(rw_.get(), service_.get(), &readBack), 1);
  EXPECT_EQ(readBack.protocol.rtpsReliableReader.samplesPerAppAck, 42);
  EXPECT_EQ(readBack.propertyChangeEpoch, -3);
  EXPECT_EQ(readBack.reliability.kind, 1);
}

// The cases fit one rule: the flag is 1 when a waiting time is in effect or the acknowledgment
// kind is not 0. An automatic time counts only for the wider access scopes, so automatic times
// give 0 with scope 1 but 1 with scope 2, while explicit zeros with scope 0 and kind 0 give 0.
TEST_F(ReaderRecordTest, DerivedAvailabilityFlag) {
  struct Case {
    QEXNtpTime data, endpoint;
    int32_t accessScope, ackMode, expected;
  };
  // A negative second count marks the time as automatic, which is distinct from an explicit wait
  // of zero.
  const QEXNtpTime automatic = {-1, 0};
  const Case cases[] = {
      {automatic, automatic, 1, 0, 0}, {automatic, automatic, 2, 0, 1}, {{0, 0}, {0, 0}, 0, 0, 0},
      {{0, 0}, {1, 0}, 0, 0, 1},       {{0, 0}, {0, 0}, 0, 1, 1},       {automatic, {0, 0}, 3, 0, 1},
  };
  for (const Case &c : cases) {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    p.availability.max_data_availability_waiting_time = c.data;
    p.availability.max_endpoint_availability_waiting_time = c.endpoint;
    p.reliability.acknowledgmentKind = c.ackMode;
    // Must be set before copyFrom, which hands the group to the record's copy; copyToProperty is
    // not given the group.
    group_.presentation.accessScope = c.accessScope;
    ASSERT_EQ(copyFrom(&p, 0), 1);
    PRESPsReaderProperty readBack;
    PRESPsReaderProperty_initialize(&readBack);
    ASSERT_EQ(PRESPsServiceReaderRW_copyToProperty(rw_.get(), service_.get(), &readBack), 1);
    EXPECT_EQ(readBack.derivedAvailability, c.expected)
        << c.data.sec << "/" << c.endpoint.sec << " scope " << c.accessScope << " ack " << c.ackMode;
  }
}

// Each row changes a default property and states the verdict. A value that is bad by itself yields
// ERROR without a log message, while two delays that contradict each other yield INCONSISTENT and
// are logged.
TEST_F(ReaderRecordTest, CheckPropertyTable) {
  constexpr int ERROR = 0x020D1001;
  constexpr int INCONSISTENT = 0x020D1006;
  // The reason is compared only for rows expected to fail; for accepted rows the 0 is a filler.
  struct Case {
    const char *what;
    std::function<void(PRESPsReaderProperty &)> change;
    int expected, reason;
    bool logged;
  };
  // Kind 2 makes the checker look at the reliable area. Without it a bad value there passes, as
  // the best-effort row shows with carriedWord1 at 0.
  auto reliable = [](PRESPsReaderProperty &p) { p.reliability.kind = 2; };
  const Case cases[] = {
      {"default", [](auto &) {}, 1, 0, false},
      {"no remote writers", [](auto &p) { p.readerResourceLimits.initialRemoteWriters = 0; }, 0, ERROR, false},
      {"infos below initial",
       [](auto &p) {
         // Both limits are set, so the contradiction of 4 initial against at most 3 does not
         // depend on the defaults.
         p.readerResourceLimits.initialInfos = 4;
         p.readerResourceLimits.maxInfos = 3;
       },
       0, ERROR, false},
      {"no topic queries", [](auto &p) { p.readerResourceLimits.initialTopicQueries = 0; }, 0, ERROR, false},
      {"zero lease", [](auto &p) { p.liveliness.leaseDuration = {0, 0}; }, 0, ERROR, false},
      {"negative separation", [](auto &p) { p.timeBasedFilter.minimumSeparation = {-1, 0}; }, 0, ERROR, false},
      {"properties without pool", [](auto &p) { p.property._length = 1; }, 0, ERROR, false},
      {"best effort skips the reliable area", [](auto &p) { p.protocol.rtpsReliableReader.carriedWord1 = 0; }, 1, 0,
       false},
      {"reliable default", reliable, 1, 0, false},
      {"heartbeat response delays crossed",
       [&](auto &p) {
         reliable(p);
         // Only the minimum is raised, to one second; the row relies on the default maximum being
         // shorter than that.
         p.protocol.rtpsReliableReader.minHeartbeatResponseDelay = {1, 0};
       },
       0, INCONSISTENT, true},
      {"negative NACK period",
       [&](auto &p) {
         reliable(p);
         // Negative by itself, so this is a plain ERROR and not an inconsistency between members.
         p.protocol.rtpsReliableReader.nackPeriod = {-1, 0};
       },
       0, ERROR, false},
      {"anonymous without source", [](auto &p) { p.readerKindMask = 0x2; }, 0, ERROR, false},
  };
  for (const Case &c : cases) {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    c.change(p);
    int failReason = 0;
    // The log must be empty before each check, or the message from the crossed delays would also
    // show up in the rows after it.
    log_.clear();
    EXPECT_EQ(PRESPsServiceReaderProperty_checkProperty(service_.get(), &failReason, &p), c.expected) << c.what;
    if (c.expected == 0) {
      EXPECT_EQ(failReason, c.reason) << c.what;
    }
    EXPECT_EQ(log_.contains("incompatible property"), c.logged) << c.what;
  }
}

}  // namespace
}  // namespace korvane::test
