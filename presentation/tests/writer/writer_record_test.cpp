// The local writer record: the default table, the copies between record and property, the members
// an enabled writer fixes, the property check and the small helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/tests/service/service_fixture.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

// Infinite only when both halves are at their maximum; the comparisons in the default table check
// the seconds and the fraction together.
constexpr QEXNtpTime INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// Ordinary lookup finds this operator in the rows below, but gtest's own templates would search
// only the namespaces associated with the type. For that reason times are compared inside a bool
// expression or field by field, not handed whole to EXPECT_EQ.
bool operator==(const QEXNtpTime &a, const QEXNtpTime &b) { return a.sec == b.sec && a.frac == b.frac; }

// Holds one writer record with the storage and the group property its copies need. The properties
// made by richProperty point into members of this fixture, so they are valid only as long as the
// fixture lives and change when those members change.
class WriterRecordTest : public ServiceRecordTest {
 protected:
  // The base comes first: copyFrom passes the base fixture's service_ and worker_ to the copy.
  void SetUp() override {
    ServiceRecordTest::SetUp();
    rw_ = std::make_unique<PRESPsServiceWriterRW>();
    // The record's own embedded endpoint serves as its endpoint, so the GUID set on the next line
    // is the one the default copy is expected to take as virtual GUID.
    rw_->_endpoint = &rw_->endpoint;
    rw_->endpoint._parent.parent.guid = {{1, 2, 3}, 0x80000002};
    // The name, the user data and the property list get their storage here, before the first copy.
    // The encapsulation list gets none: its array comes from the heap during a copy and is
    // released in TearDown.
    buffers_.attach(&rw_->_publicationName, &rw_->_userData, &rw_->_propertyList);
    PRESPsWriterGroupProperty_initialize(&group_);
    // Group scope and coherent access are what the default table later expects in the record, as
    // _groupAccessScope 2 and _groupCoherentAccess 1; they come from the group and not from the
    // writer's property.
    group_.presentation = {PRES_GROUP_PRESENTATION_QOS, 1, 0};
    REDAWeakReference_setInvalid(&groupPartition_);
  }
  void TearDown() override {
    // Destroying the record does not release this heap array, so it has to go while rw_ still
    // exists.
    QEXOsapiHeap_freeArray(rw_->_encapsulations._buffer);
    ServiceRecordTest::TearDown();
  }
  // Returns the result of the copy: 1 when the property was taken, 0 when it was refused. With
  // enabled 0 the whole property may change the record; with 1 the immutable members are compared
  // first. A null property asks for the defaults.
  int copyFrom(const PRESPsWriterProperty *p, int enabled, int *failReason = nullptr,
               const MIGRtpsGuid *autoGuid = nullptr) {
    return PRESPsServiceWriterRW_copyFromProperty(failReason, rw_.get(), service_.get(), p, &group_, &groupPartition_,
                                                  autoGuid, enabled, worker_);
  }
  // A reliable writer with names, user data, properties and two encapsulation entries.
  PRESPsWriterProperty richProperty() {
    // Starts from the defaults, so a member not set below keeps its default value. The result is
    // returned by value but its pointers lead to name_, userData_, property_ and encapsulations_,
    // and a second call rewrites these for every property made earlier.
    PRESPsWriterProperty p;
    PRESPsWriterProperty_initialize(&p);
    p.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    p.reliability.acknowledgmentKind = 1;
    p.transportPriority.value = 9;
    std::strcpy(p.enabledTransports, "udpv4");
    p.liveliness = {1, {10, 0}, 5};
    p.ownershipStrength.value = 4;
    p.deadline.period = {3, 0};
    p.lifespan.duration = {60, 0};
    // A non-zero virtual GUID is taken in place of the writer's own; the later tests recognise it
    // by object id 0x102.
    p.protocol.virtualGuid = {{7, 7, 7}, 0x102};
    p.protocol.rtpsReliableWriter.heartbeatPeriod = {2, 0};
    p.protocol.rtpsReliableWriter.maxNackResponseDelay = {0, 100};
    p.writerResourceLimits.maxBatches = 16;
    p.batch.enable = 1;
    // The plug-in data is just the address of a fixture member, and no test here reads through it.
    p.typeSupport = {&group_, 1};
    name_ = "writer";
    // The pointer leads into name_, so assigning to name_ again would change or invalidate the
    // name of a property made earlier. The role name is left out.
    p.publicationName = {name_.data(), nullptr};
    userData_ = {5, 6, 7};
    p.userData = {3, 3, userData_.data()};
    // Static, because the returned property still points to both texts after this function has
    // ended.
    static char propertyName[] = "dds.example";
    static char propertyValue[] = "1";
    property_[0] = {propertyName, propertyValue, 1};
    p.property = {1, 1, property_, 0, 0, nullptr};
    for (uint32_t i = 0; i < 2; ++i) {
      // Entry 0 holds the single encapsulation 1 and entry 1 the single encapsulation 2, so the
      // two can be told apart after a copy.
      PRESTransportEncapsulationProperty_initialize(&encapsulations_[i]);
      encapsulations_[i].encapsulationCount = 1;
      encapsulations_[i].encapsulations[0] = static_cast<uint16_t>(i + 1);
    }
    // Room for 4 entries with 2 in use. The two numbers differ so that the tests can check length
    // and capacity separately; entries 2 and 3 are not filled in here.
    p.encapsulations = {4, 2, encapsulations_};
    return p;
  }

  // Declared before rw_ and therefore destroyed after it, so the record's pointers into these
  // buffers do not outlive them.
  EndpointBuffers buffers_;
  std::unique_ptr<PRESPsServiceWriterRW> rw_;
  PRESPsWriterGroupProperty group_;
  REDAWeakReference groupPartition_;
  std::string name_;
  std::vector<uint8_t> userData_;
  PRESProperty property_[1];
  // Shared by the properties richProperty returns; a test that writes here changes those
  // properties, but not a record that has already copied the entries.
  PRESTransportEncapsulationProperty encapsulations_[4];
};

TEST_F(WriterRecordTest, NullPropertyGivesTheDefaultTable) {
  // The copy succeeds without any property and fills the record from the defaults, which the rows
  // below then read.
  ASSERT_EQ(copyFrom(nullptr, 0), 1);
  const PRESPsServiceWriterRW &r = *rw_;
  const MIGRtpsGuid own = {{1, 2, 3}, 0x80000002};
  EXPECT_EQ(MIGRtpsGuid_compare(&r._virtualGuid, &own), 0) << "without a virtual GUID the writer takes its own";
  struct Row {
    const char *field;
    bool ok;
  };
  // The conditions are evaluated while the array is built and the loop only reports them, so one
  // wrong default does not hide the next. The memcmp sizes span whole structures: 32 bytes are 8
  // values and 72 bytes are 18. The tolerance fraction 0x19999999 over 2^32 is about 0.1 s.
  const Row rows[] = {
      {"_transportPriority 0", r._transportPriority == 0},
      {"_enabledTransports empty", r._enabledTransports[0] == '\0'},
      {"_writerKindMask 0x1", r._writerKindMask == 0x1},
      {"carried word A 1", r._carriedWordA == 1},
      {"_typeSupport 0, 2", r._typeSupport.pluginData == nullptr && r._typeSupport.cdrPaddingKind == 2},
      {"carried word B -1", r._carriedWordB == -1},
      {"_flowController null, 0 bytes per token", r._flowController == nullptr && r._flowControllerBytesPerToken == 0},
      {"_publishPriority 0", r._publishPriority == 0},
      {"_isReliable 0", r._isReliable == 0},
      {"_maxBlockingTime 0", r._maxBlockingTime == QEXNtpTime{0, 0}},
      {"_ackMode 0", r._ackMode == 0},
      {"_maxSamples 4", r._maxSamples == 4},
      {"_builtinFlag 0", r._builtinFlag == 0},
      {"_liveliness 0, infinite, 3",
       r._liveliness.kind == 0 && r._liveliness.leaseDuration == INFINITE && r._liveliness.assertionsPerLeaseDuration == 3},
      {"_assertPeriod infinite", r._assertPeriod == INFINITE},
      {"_destinationOrder 0, 0, 0x19999999",
       r._destinationOrder.kind == 0 && r._destinationOrder.scope == 0 &&
           r._destinationOrder.sourceTimestampTolerance == QEXNtpTime{0, 0x19999999}},
      {"_durability 0, 1", r._durability.kind == 0 && r._durability.direct_communication == 1},
      {"_ownershipKind 0", r._ownershipKind == 0},
      {"_history 0, 1, 1", r._history.kind == 0 && r._history.refilter == 1 && r._history.depth == 1},
      {"_resourceLimits 1, 4, -1, 1, 4, -1, 4, 1",
       std::memcmp(&r._resourceLimits, (const int32_t[]){1, 4, -1, 1, 4, -1, 4, 1}, 32) == 0},
      {"_groupAccessScope from the group", r._groupAccessScope == 2 && r._groupCoherentAccess == 1},
      {"_writerResourceLimits",
       std::memcmp(&r._writerResourceLimits,
                   (const int32_t[]){1, 4, -1, 128, -1, 8, -1, -1, 0, 0, 0, 1, -1, -1, -1, 1, -1, -1}, 72) == 0},
      {"_serviceKind 0", r._serviceKind == 0},
      {"_disablePositiveAcks 0", r._disablePositiveAcks == 0},
      {"_batch 0, -1, -1, 1024, infinite, infinite, 1",
       r._batch.enable == 0 && r._batch.maxDataBytes == -1 && r._batch.maxMetaDataBytes == -1 &&
           r._batch.maxSamples == 1024 && r._batch.maxFlushDelay == INFINITE &&
           r._batch.sourceTimestampResolution == INFINITE && r._batch.threadSafeWrite == 1},
      {"inline key hash, serialize key, word C 0",
       r._disableInlineKeyhash == 0 && r._serializeKeyWithDispose == 0 && r._carriedWordC == 0},
      {"_initialVirtualSn automatic", r._initialVirtualSn.high == -1 && r._initialVirtualSn.low == 0xFFFFFFFFu},
      {"_encapsulations 0, 0", r._encapsulations._length == 0 && r._encapsulations._maximum == 0},
      {"_publicationName absent", r._publicationName.name[0] == '\0' && r._publicationName.roleName[0] == '\0'},
      {"_topicQueryDispatch 0, 1 s, -1",
       r._topicQueryDispatch.enable == 0 && r._topicQueryDispatch.publicationPeriod == QEXNtpTime{1, 0} &&
           r._topicQueryDispatch.samplesPerPeriod == -1},
      {"_unicastLocators flag 1, count 0, kinds -1",
       r._unicastLocators.isDerived == 1 && r._unicastLocators.value.count == 0 &&
           r._unicastLocators.value.locators[15].kind == -1},
      {"ownership change 0, zero", r._previousOwnershipStrength == 0 && r._ownershipStrengthChangeSn.high == 0 &&
                                       r._ownershipStrengthChangeSn.low == 0},
      {"_ownershipStrength 1", r._ownershipStrength == 1},
      {"carried value D 0", r._carriedValueD == 0},
      {"_deadline infinite", r._deadline == INFINITE},
      {"_latencyBudget 0", r._latencyBudget == QEXNtpTime{0, 0}},
      {"_lifespan infinite", r._lifespan == INFINITE},
      {"_writerDataLifecycle 1, infinite, infinite",
       r._writerDataLifecycle.autodisposeUnregisteredInstances == 1 &&
           r._writerDataLifecycle.autopurgeUnregisteredInstancesDelay == INFINITE &&
           r._writerDataLifecycle.autopurgeDisposedInstancesDelay == INFINITE},
      {"_userData empty", r._userData._length == 0},
      {"_propertyList empty", r._propertyList._length == 0},
      {"no reliable parameters for a best-effort writer", r._reliableWriter.maxHeartbeatRetries == 0},
  };
  for (const Row &row : rows) EXPECT_TRUE(row.ok) << row.field;

  // The read-only part has its own copy function and takes a null property in the same way.
  PRESPsServiceWriterRO ro{};
  ASSERT_EQ(PRESPsServiceWriterRO_copyFromProperty(&ro, nullptr), 1);
  EXPECT_EQ(ro.protocolVersion, 0x0201);
  EXPECT_EQ(ro.vendorId, 0);
  EXPECT_EQ(ro.productVersion.release, 0x30);
  // A given automatic virtual GUID comes before the writer's own.
  const MIGRtpsGuid group = {{9, 9, 9}, 0x80000008};
  // The writer is not enabled, so this second copy may replace the virtual GUID that the first one
  // set to the writer's own.
  ASSERT_EQ(copyFrom(nullptr, 0, nullptr, &group), 1);
  EXPECT_EQ(MIGRtpsGuid_compare(&rw_->_virtualGuid, &group), 0);
}

TEST_F(WriterRecordTest, CopyToThenCopyFromIsTheIdentity) {
  // The path is property to record, record to readBack, and readBack to a second record; the two
  // records are then compared byte by byte.
  const PRESPsWriterProperty rich = richProperty();
  ASSERT_EQ(copyFrom(&rich, 0), 1);
  EXPECT_EQ(rw_->_isReliable, 1);
  EXPECT_EQ(rw_->_reliableWriter.heartbeatPeriod.sec, 2);
  EXPECT_EQ(rw_->_encapsulations._length, 2u);
  EXPECT_EQ(rw_->_encapsulations._maximum, 4u);

  PRESPsWriterProperty readBack;
  PRESPsWriterProperty_initialize(&readBack);
  EndpointBuffers caller;
  caller.attach(&readBack.publicationName, &readBack.userData, &readBack.property);
  // Room for 8 and none in use yet. The room must be at least the record's capacity of 4 or the
  // list is not handed out; the copy then sets the length to 2.
  readBack.encapsulations = {8, 0, caller.encapsulations};
  ASSERT_EQ(PRESPsServiceWriterRW_copyToProperty(rw_.get(), service_.get(), &readBack, worker_), 1);
  EXPECT_EQ(readBack.reliability.kind, 2);
  EXPECT_STREQ(readBack.publicationName.name, "writer");
  EXPECT_EQ(readBack.encapsulations._length, 2u);
  EXPECT_EQ(readBack.presentation.accessScope, 2) << "the group's presentation goes into the property's";

  auto second = std::make_unique<PRESPsServiceWriterRW>();
  // Both records use the same endpoint, so neither its pointer nor the writer's GUID can make them
  // differ.
  second->_endpoint = rw_->_endpoint;
  EndpointBuffers secondBuffers;
  secondBuffers.attach(&second->_publicationName, &second->_userData, &second->_propertyList);
  ASSERT_EQ(PRESPsServiceWriterRW_copyFromProperty(nullptr, second.get(), service_.get(), &readBack, &group_,
                                                   &groupPartition_, nullptr, 0, worker_),
            1);
  // The records differ only in where their buffers are.
  auto withoutBuffers = [](const PRESPsServiceWriterRW &rw) {
    // The comparison covers the bytes in front of statuses. They are copied out first, so blanking
    // the pointers below leaves the records themselves untouched.
    std::vector<unsigned char> bytes(offsetof(PRESPsServiceWriterRW, statuses));
    std::memcpy(bytes.data(), static_cast<const void *>(&rw), bytes.size());
    // Zeroes a range in the copied bytes. As both records go through the same lambda, a cleared
    // range compares equal.
    auto clear = [&](size_t offset, size_t size) { std::memset(bytes.data() + offset, 0, size); };
    // Only the pointer is blanked; the rest of the sequence header, the length included, is still
    // compared.
    clear(offsetof(PRESPsServiceWriterRW, _userData) + offsetof(PRESSequenceOctet, _buffer), sizeof(void *));
    // The whole list header is blanked, which is why the length and the first name of the second
    // record's list are checked separately below.
    clear(offsetof(PRESPsServiceWriterRW, _propertyList), sizeof rw._propertyList);
    // The encapsulation array's place and capacity (the room the reader of the property gave).
    clear(offsetof(PRESPsServiceWriterRW, _encapsulations) + offsetof(PRESTransportEncapsulationPropertySeq, _buffer),
          sizeof(void *));
    // The first record got its capacity from a property with room for 4, the second from one with
    // room for 8. The length is not cleared and must agree.
    clear(offsetof(PRESPsServiceWriterRW, _encapsulations) + offsetof(PRESTransportEncapsulationPropertySeq, _maximum),
          sizeof(uint32_t));
    return bytes;
  };
  const auto a = withoutBuffers(*rw_);
  const auto b = withoutBuffers(*second);
  // Reports each differing offset, which can be looked up against the members of the record;
  // comparing the vectors in one step would only print two long byte dumps.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) ADD_FAILURE() << "records differ at offset " << i;
  }
  EXPECT_EQ(second->_propertyList._length, 1u);
  EXPECT_STREQ(second->_propertyList._buffer[0].name, "dds.example");
  // The array pointers were blanked above, so the entries are compared here, and only the 2 in
  // use.
  EXPECT_EQ(std::memcmp(second->_encapsulations._buffer, rw_->_encapsulations._buffer,
                        2 * sizeof(PRESTransportEncapsulationProperty)),
            0);
  // TearDown releases the array of rw_ alone; this one belongs to the second record and has to be
  // freed before that record goes out of scope.
  QEXOsapiHeap_freeArray(second->_encapsulations._buffer);
}

// Each member an enabled writer fixes: a property that changes it is refused with 0x020D1005 and
// the record stays byte for byte as it was.
TEST_F(WriterRecordTest, EnabledWriterRefusesEachImmutableMember) {
  const PRESPsWriterProperty base = richProperty();
  // Not enabled yet, so this copy sets the state that each refused change must leave in place.
  ASSERT_EQ(copyFrom(&base, 0), 1);
  // An address and not an object: the row needs only a pointer that differs from the default null.
  // Being static, it and otherName can be used by lambdas that capture nothing.
  static PRESFlowController *const someController = reinterpret_cast<PRESFlowController *>(0x10);
  static char otherName[] = "other";
  using Change = std::function<void(PRESPsWriterProperty &)>;
  // Each row moves one member away from its richProperty value. Two are easy to overlook: the 'x'
  // at index 128 lies behind the end of "udpv4", so the whole transport array is compared and not
  // just its text; and an encapsulation maximum of 3 instead of 4 is refused although the length
  // is still 2.
  const std::vector<std::pair<const char *, Change>> changes = {
      {"kind mask", [](auto &p) { p.writerKindMask = 0x3; }},
      {"carried word A", [](auto &p) { p.carriedWordA = 2; }},
      {"type support", [](auto &p) { p.typeSupport.cdrPaddingKind = 0; }},
      {"carried word B", [](auto &p) { p.carriedWordB = 0; }},
      {"reliability", [](auto &p) { p.reliability.kind = 1; }},
      {"acknowledgment kind", [](auto &p) { p.reliability.acknowledgmentKind = 2; }},
      {"flow controller", [](auto &p) { p.publishMode.flowController = someController; }},
      {"disable positive acks", [](auto &p) { p.protocol.disablePositiveAcks = 1; }},
      {"disable inline key hash", [](auto &p) { p.protocol.disableInlineKeyhash = 1; }},
      {"serialize key with dispose", [](auto &p) { p.protocol.serializeKeyWithDispose = 1; }},
      {"carried word C", [](auto &p) { p.protocol.carriedWordC = 1; }},
      {"transport priority", [](auto &p) { p.transportPriority.value = 1; }},
      {"enabled transports", [](auto &p) { p.enabledTransports[128] = 'x'; }},
      {"max blocking time", [](auto &p) { p.reliability.maxBlockingTime = {0, 1}; }},
      {"liveliness kind", [](auto &p) { p.liveliness.kind = 2; }},
      {"liveliness lease", [](auto &p) { p.liveliness.leaseDuration = {11, 0}; }},
      {"liveliness assertions", [](auto &p) { p.liveliness.assertionsPerLeaseDuration = 4; }},
      {"destination order", [](auto &p) { p.destinationOrder.kind = 1; }},
      {"durability", [](auto &p) { p.durability.kind = 1; }},
      {"durability service", [](auto &p) { p.durabilityService.history.depth = 5; }},
      {"ownership kind", [](auto &p) { p.ownership.kind = 1; }},
      {"history", [](auto &p) { p.history.depth = 2; }},
      {"resource limits", [](auto &p) { p.resourceLimits.maxInstances = 9; }},
      {"max samples", [](auto &p) { p.resourceLimits.maxSamples = 9; }},
      {"writer resource limits", [](auto &p) { p.writerResourceLimits.maxRemoteReaders = 3; }},
      {"built-in flag", [](auto &p) { p.builtinFlag = 1; }},
      {"batch", [](auto &p) { p.batch.maxSamples = 7; }},
      {"service kind", [](auto &p) { p.service.kind = 2; }},
      {"topic query dispatch", [](auto &p) { p.topicQueryDispatch.enable = 1; }},
      {"virtual GUID", [](auto &p) { p.protocol.virtualGuid.objectId = 0x202; }},
      {"publication name", [](auto &p) { p.publicationName.name = otherName; }},
      {"encapsulation count", [](auto &p) { p.encapsulations._length = 1; }},
      {"encapsulation maximum", [](auto &p) { p.encapsulations._maximum = 3; }},
      {"encapsulation entry", [this](auto &p) {
         // Writes to the fixture's array, to which p already points, so p itself is not needed.
         // The record has its own copy of the entries, and the next richProperty call puts the 2
         // back.
         encapsulations_[1].encapsulations[0] = 9;
         (void)p;
       }},
      {"propagate app-ack", [](auto &p) { p.protocol.rtpsReliableWriter.propagateAppAckWithNoResponse = 0; }},
  };
  // The snapshot covers the whole record, pointers included, so a refused copy that had replaced a
  // buffer would show up as well.
  std::vector<unsigned char> before(sizeof *rw_);
  std::memcpy(before.data(), static_cast<const void *>(rw_.get()), before.size());
  for (const auto &[what, change] : changes) {
    // Built anew for each row, so the changes do not add up and a refusal can only come from this
    // row's member.
    PRESPsWriterProperty p = richProperty();
    p.ownershipStrength.value = 99;  // mutable, and must not be taken either
    change(p);
    int failReason = 0;
    // Without clearing, the message of an earlier row would satisfy the check of this one.
    log_.clear();
    EXPECT_EQ(copyFrom(&p, 1, &failReason), 0) << what;
    EXPECT_EQ(failReason, 0x020D1005) << what;
    EXPECT_TRUE(log_.contains("!modify immutable property of pres psWriter")) << what;
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void *>(rw_.get()), before.size()), 0) << what;
  }
}

TEST_F(WriterRecordTest, EnabledWriterTakesTheMutableMembers) {
  PRESPsWriterProperty p = richProperty();
  ASSERT_EQ(copyFrom(&p, 0), 1);
  // Set by hand, as nothing is written in this test. A change of strength records the old value
  // and the last written number: going from 4 to 8 leaves 4 as the previous strength and 41 as the
  // change number.
  rw_->_lastWrittenSn = {0, 41};
  p.ownershipStrength.value = 8;
  p.deadline.period = {9, 0};
  p.protocol.virtualGuid = {};  // an all-zero virtual GUID keeps the record's
  p.protocol.rtpsReliableWriter.heartbeatPeriod = {4, 0};
  // Now as an enabled writer. The changed members are all mutable ones, and the zeroed virtual
  // GUID does not count as a change.
  ASSERT_EQ(copyFrom(&p, 1), 1);
  EXPECT_EQ(rw_->_previousOwnershipStrength, 4);
  EXPECT_EQ(rw_->_ownershipStrengthChangeSn.low, 41u);
  EXPECT_EQ(rw_->_ownershipStrength, 8);
  EXPECT_EQ(rw_->_deadline.sec, 9);
  EXPECT_EQ(rw_->_virtualGuid.objectId, 0x102u);
  EXPECT_EQ(rw_->_reliableWriter.heartbeatPeriod.sec, 4);
}

TEST_F(WriterRecordTest, AnonymousWriterFieldsAndItsFixedDestination) {
  PRESPsWriterProperty p;
  PRESPsWriterProperty_initialize(&p);
  p.writerKindMask = PRES_PS_SERVICE_WRITER_PROPERTY_ANON | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_20;
  // The two periods, 5 s and 6 s, are non-zero so that the zeros found in the record show they
  // were dropped. The delay between them, {0, 77}, is expected in both the minimum and the maximum
  // NACK response delay.
  p.protocol.anonymousWriter = {0x000201C4, {5, 0}, {0, 77}, {6, 0}};
  ASSERT_EQ(copyFrom(&p, 0), 1);
  EXPECT_EQ(rw_->_anonDestinationObjectId, 0x000201C4u);
  EXPECT_EQ(rw_->_anonBroadcastPeriod.sec, 0) << "a writer with bit 0x20 has no broadcast period";
  EXPECT_EQ(rw_->_anonPeriod2.sec, 0);
  EXPECT_EQ(rw_->_reliableWriter.minNackResponseDelay.frac, 77u);
  EXPECT_EQ(rw_->_reliableWriter.maxNackResponseDelay.frac, 77u);
  // From here the same property differs from the record in the destination alone, so the refusal
  // as an enabled writer comes from that member.
  p.protocol.anonymousWriter.destinationObjectId = 0x000201C3;
  int failReason = 0;
  EXPECT_EQ(copyFrom(&p, 1, &failReason), 0);
  EXPECT_EQ(failReason, 0x020D1005);
}

// One property to check: change is applied to a freshly initialized property, and the other
// members say what the check must answer.
struct CheckCase {
  const char *what;
  std::function<void(PRESPsWriterProperty &)> change;
  int expectedResult;
  int expectedReason;  // when refused
  // Whether the log must contain "incompatible property"; its absence is checked too. No ERROR row
  // logs it, and among the INCONSISTENT rows the one with an assert period under 1 us does not
  // either.
  bool logged;
};

TEST_F(WriterRecordTest, CheckPropertyTable) {
  constexpr int ERROR = 0x020D1001;
  constexpr int INCONSISTENT = 0x020D1006;
  // The default writer is best effort, so the rows about heartbeats and watermarks call this
  // first. They hold it by reference, which works because the table does not outlive this
  // function.
  auto reliable = [](PRESPsWriterProperty &p) { p.reliability.kind = 2; };
  // The default maximum of samples is 4, so a depth of 5 is refused, but history kind 1 passes
  // with the same depth. For the short assert period, a fraction of 0x20000 is about 30.5 us, and
  // over 100 assertions that leaves about 0.3 us, below the limit of 1 us.
  const CheckCase cases[] = {
      {"default", [](auto &) {}, 1, 0, false},
      {"default reliable", reliable, 1, 0, false},
      {"lease 65536 s over 3 assertions",
       [](auto &p) { p.liveliness.leaseDuration = {65536, 0}, p.liveliness.assertionsPerLeaseDuration = 3; }, 1, 0,
       false},
      {"lease 1 s over 3 assertions",
       [](auto &p) { p.liveliness.leaseDuration = {1, 0}, p.liveliness.assertionsPerLeaseDuration = 3; }, 1, 0, false},
      {"lease zero", [](auto &p) { p.liveliness.leaseDuration = {0, 0}; }, 0, ERROR, false},
      {"one assertion per lease", [](auto &p) { p.liveliness.assertionsPerLeaseDuration = 1; }, 0, ERROR, false},
      {"assert period under 1 us",
       [](auto &p) { p.liveliness.leaseDuration = {0, 0x20000}, p.liveliness.assertionsPerLeaseDuration = 100; }, 0,
       INCONSISTENT, false},
      {"depth above max samples", [](auto &p) { p.history.depth = 5; }, 0, INCONSISTENT, true},
      {"keep-all depth above max samples", [](auto &p) { p.history = {1, 5, 1}; }, 1, 0, false},
      {"no blocking threads", [](auto &p) { p.writerResourceLimits.initialConcurrentBlockingThreads = 0; }, 0, ERROR,
       false},
      {"filter limit too large", [](auto &p) { p.writerResourceLimits.maxRemoteReaderFiltersLimit = 0x7FFFFFFE; }, 0,
       ERROR, false},
      {"reader filters -2", [](auto &p) { p.writerResourceLimits.maxRemoteReaderFilters = -2; }, 0, ERROR, false},
      {"negative strength", [](auto &p) { p.ownershipStrength.value = -1; }, 0, ERROR, false},
      {"negative carried value", [](auto &p) { p.carriedValueD = -1; }, 0, ERROR, false},
      {"zero deadline", [](auto &p) { p.deadline.period = {0, 0}; }, 0, ERROR, false},
      {"user data without pool", [](auto &p) { p.userData._length = 1; }, 0, ERROR, false},
      {"anonymous without kind", [](auto &p) { p.writerKindMask = 0x2; }, 0, INCONSISTENT, true},
      {"anonymous without destination",
       [](auto &p) { p.writerKindMask = 0x2 | 0x4; }, 0, ERROR, false},
      {"anonymous with 0x10 and 0x20",
       [](auto &p) {
         p.writerKindMask = 0x2 | 0x10 | 0x20;
         // With the destination given, the refusal is about bits 0x10 and 0x20 appearing together;
         // a missing destination has the reason ERROR instead.
         p.protocol.anonymousWriter.destinationObjectId = 1;
       },
       0, INCONSISTENT, true},
      {"application acks on best effort", [](auto &p) { p.reliability.acknowledgmentKind = 1; }, 0, INCONSISTENT,
       true},
      {"watermarks crossed",
       [&](auto &p) {
         reliable(p);
         // Equal watermarks are already refused: the low one must be strictly below the high one.
         p.protocol.rtpsReliableWriter.lowWatermark = p.protocol.rtpsReliableWriter.highWatermark;
       },
       0, ERROR, false},
      {"fast heartbeat slower than heartbeat",
       [&](auto &p) {
         reliable(p);
         p.protocol.rtpsReliableWriter.fastHeartbeatPeriod = {2, 0};
       },
       0, INCONSISTENT, true},
      {"no heartbeat retries",
       [&](auto &p) {
         reliable(p);
         p.protocol.rtpsReliableWriter.maxHeartbeatRetries = 0;
       },
       0, ERROR, false},
      {"heartbeats per max samples above max samples",
       [&](auto &p) {
         reliable(p);
         // Five heartbeats per queue against the default of 4 samples; the next row allows the
         // same 5.
         p.protocol.rtpsReliableWriter.heartbeatsPerMaxSamples = 5;
       },
       0, INCONSISTENT, true},
      {"heartbeats per max samples within batches",
       [&](auto &p) {
         reliable(p);
         p.batch.enable = 1;
         // With batching on, the count is held against the batches and not the samples: 5 fits
         // within 8 although it exceeds the 4 samples.
         p.writerResourceLimits.maxBatches = 8;
         p.protocol.rtpsReliableWriter.heartbeatsPerMaxSamples = 5;
       },
       1, 0, false},
      {"no positive count",
       [&](auto &p) {
         reliable(p);
         p.protocol.rtpsReliableWriter.carriedPositiveCount = 0;
       },
       0, ERROR, false},
  };
  for (const CheckCase &c : cases) {
    PRESPsWriterProperty p;
    // Each row starts from the defaults again, so a change in one cannot affect the next.
    PRESPsWriterProperty_initialize(&p);
    c.change(p);
    int failReason = 0;
    log_.clear();
    EXPECT_EQ(PRESPsServiceWriterProperty_checkProperty(service_.get(), &failReason, &p), c.expectedResult) << c.what;
    // The reason is compared only for refused properties; an accepted row's 0 in the table is just
    // a filler.
    if (c.expectedResult == 0) {
      EXPECT_EQ(failReason, c.expectedReason) << c.what;
    }
    EXPECT_EQ(log_.contains("incompatible property"), c.logged) << c.what;
  }
}

// The 16.16 period: 65536 s and more no longer wrap to a zero period.
TEST(WriterAssertPeriod, SixteenSixteenDivisionWithoutOverflow) {
  const QEXNtpTime oneSecond = {1, 0};
  // In 16.16 form 1 s is 0x10000, and divided by 3 it gives 0x5555 with the remainder dropped.
  // Moved back to the upper half of the fraction this is 0x55550000, a little under a third of a
  // second.
  QEXNtpTime p = PRESPsServiceWriterRW_computeAssertPeriod(&oneSecond, 3);
  EXPECT_EQ(p.sec, 0);
  EXPECT_EQ(p.frac, 0x55550000u);
  // 65536 s is 2^32 in 16.16 form, one more than 32 bits can hold. Divided by 3 it is 0x55555555:
  // 0x5555, or 21845, whole seconds and again a fraction of 0x55550000.
  const QEXNtpTime long_ = {65536, 0};
  p = PRESPsServiceWriterRW_computeAssertPeriod(&long_, 3);
  EXPECT_EQ(p.sec, 21845);
  EXPECT_EQ(p.frac, 0x55550000u);
  // Only the upper 16 bits of the fraction take part: 0x7FFFFFFE.FFFF halved is 0x3FFFFFFF.7FFF,
  // so the result's fraction ends in four zero digits.
  const QEXNtpTime longest = {0x7FFFFFFE, 0xFFFFFFFF};
  p = PRESPsServiceWriterRW_computeAssertPeriod(&longest, 2);
  EXPECT_EQ(p.sec, 0x3FFFFFFF);
  EXPECT_EQ(p.frac, 0x7FFF0000u);
  // Infinity is not divided: an infinite lease gives an infinite period, whatever the number of
  // assertions.
  const QEXNtpTime infinite = INFINITE;
  p = PRESPsServiceWriterRW_computeAssertPeriod(&infinite, 3);
  EXPECT_EQ(p.sec, QEX_NTP_TIME_SEC_MAX);
  EXPECT_EQ(p.frac, QEX_NTP_TIME_FRAC_MAX);
}

TEST_F(WriterRecordTest, GroupVirtualGuidAndAckModeText) {
  PRESPsWriterGroup group{};
  // Differs from the writer's own GUID, so the checks below can tell which of the two was
  // returned.
  group.originalWriterInfo.writerGuid = {{5, 5, 5}, 0x80000008};
  rw_->endpoint._group = &group;
  // This copy also takes the group access scope from group_, on which the first answer below
  // depends.
  ASSERT_EQ(copyFrom(nullptr, 0), 1);
  MIGRtpsGuid guid{};
  ASSERT_EQ(PRESPsServiceWriterRW_getGroupVirtualGuid(rw_.get(), &guid), 1);
  EXPECT_EQ(MIGRtpsGuid_compare(&guid, &group.originalWriterInfo.writerGuid), 0) << "group access scope";
  // Set directly in the record, since the helper reads it at each call. The group scope is still
  // in place, so service kind 1 takes precedence over it.
  rw_->_serviceKind = 1;
  ASSERT_EQ(PRESPsServiceWriterRW_getGroupVirtualGuid(rw_.get(), &guid), 1);
  EXPECT_EQ(MIGRtpsGuid_compare(&guid, &rw_->_virtualGuid), 0) << "service kind 1 keeps its own";
  rw_->_serviceKind = 0;
  // The service kind is back at 0, so here the topic scope alone makes the writer answer with its
  // own virtual GUID.
  rw_->_groupAccessScope = PRES_TOPIC_PRESENTATION_QOS;
  ASSERT_EQ(PRESPsServiceWriterRW_getGroupVirtualGuid(rw_.get(), &guid), 1);
  EXPECT_EQ(MIGRtpsGuid_compare(&guid, &rw_->_virtualGuid), 0);

  EXPECT_EQ(PRESPsServiceWriterAckMode_fromString(nullptr), 0);
  EXPECT_EQ(PRESPsServiceWriterAckMode_fromString("FULLY_ACK"), 0);
  EXPECT_EQ(PRESPsServiceWriterAckMode_fromString("APP_ACK"), 1);
  // The comparison is case-sensitive: the lower-case text is not taken for APP_ACK and gives 2.
  EXPECT_EQ(PRESPsServiceWriterAckMode_fromString("app_ack"), 2);
  EXPECT_EQ(PRESPsServiceWriterAckMode_fromString(""), 2);
}

TEST_F(WriterRecordTest, EncapsulationListGrowsToTheProperty) {
  PRESPsWriterProperty p = richProperty();
  // Room for exactly the 2 entries in use, so the record starts with a capacity of 2 and the next
  // copy has to enlarge it.
  p.encapsulations = {2, 2, encapsulations_};
  ASSERT_EQ(copyFrom(&p, 0), 1);
  EXPECT_EQ(rw_->_encapsulations._maximum, 2u);
  // Entry i now holds 10 + i, so the 13 expected in the last entry proves that the enlarged list
  // was filled from the new values and to its end.
  for (uint32_t i = 0; i < 4; ++i) {
    PRESTransportEncapsulationProperty_initialize(&encapsulations_[i]);
    encapsulations_[i].encapsulationCount = 1;
    encapsulations_[i].encapsulations[0] = static_cast<uint16_t>(10 + i);
  }
  // Four entries do not fit the record's capacity of 2. Growing is possible because the writer is
  // not enabled; otherwise the change of length would be refused.
  p.encapsulations = {4, 4, encapsulations_};
  ASSERT_EQ(copyFrom(&p, 0), 1);
  EXPECT_EQ(rw_->_encapsulations._length, 4u);
  EXPECT_EQ(rw_->_encapsulations._maximum, 4u);
  EXPECT_EQ(rw_->_encapsulations._buffer[3].encapsulations[0], 13);
  // A reader of the list gets it only when its room is at least the record's.
  PRESPsWriterProperty readBack;
  PRESPsWriterProperty_initialize(&readBack);
  PRESTransportEncapsulationProperty room[3];
  // Room for 3 is less than the record's 4. The copy still succeeds, but it leaves the length at 0
  // instead of handing over part of the list, so a caller has to look at the length and not only
  // at the result.
  readBack.encapsulations = {3, 0, room};
  ASSERT_EQ(PRESPsServiceWriterRW_copyToProperty(rw_.get(), service_.get(), &readBack, worker_), 1);
  EXPECT_EQ(readBack.encapsulations._length, 0u);
}

}  // namespace
}  // namespace korvane::test
