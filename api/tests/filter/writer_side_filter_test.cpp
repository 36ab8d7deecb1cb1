// A writer filtering for a remote reader, on two participants created through the factory: a
// presentation writer of "DDS::KeyedString" on the first, a presentation reader on the second whose
// announced content filter is "DDSSQL" "key = 'A'". The participants run no discovery (no peers,
// built-in entities off), so the test tells each of the other as discovery would. The reader has
// no filter of its own: what it takes is what the writer sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_types.h"
#include "api/domain/topic.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_transport_qos.h"
#include "presentation/participant/participant_endpoint_locators.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/reader_status.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_status.h"
#include "testsupport/test_ports.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

// Both sides create their topic from these two names, and kTopic is also the related topic in the
// announced filter, so a change here reaches all three places.
constexpr const char *kType = "DDS::KeyedString";
constexpr const char *kTopic = "ChocolateLots";
// The endpoint kinds go to createLocalEndpoint and the group kinds to createGroup. makeEndpoints
// pairs them, the keyed writer under the publisher and the keyed reader under the subscriber.
constexpr int32_t kKeyedWriterKind = 0x02;
constexpr int32_t kKeyedReaderKind = 0x07;
constexpr int32_t kPublisherKind = 0x08;
constexpr int32_t kSubscriberKind = 0x09;
// Set on writer and reader alike, so that the second sample of key A cannot push the first one out
// of a history before it is sent or taken.
constexpr int32_t kKeepAllHistory = 1;

// One participant with its presentation side and the endpoint the test made on it.
struct Side {
  // The pointers stay null until makeSide and makeEndpoint fill them, in that order. TearDown
  // relies on this to clean up a side whose setup stopped halfway.
  DDS_DomainParticipant *participant = nullptr;
  PRESParticipant *pres = nullptr;
  PRESPsService *service = nullptr;
  PRESTopic *topic = nullptr;
  const PRESTypePlugin *type = nullptr;
  PRESGroup *group = nullptr;
  PRESLocalEndpoint *endpoint = nullptr;
  // The service is called through function pointers in its parent part, and each such function
  // takes that same parent as its first argument, hence the doubled ops() in the calls below.
  PRESService *ops() const { return &service->_parent; }
};

// What discovery would hand a service of a remote endpoint, with the buffers its strings use.
template <typename Property>
struct Announcement {
  MIGRtpsGuid guid{};
  Property property{};
  // fillTopicAndGroup makes the property point into these arrays, so a filled announcement must
  // not be copied or moved: the copy's property would still point into the original.
  char topic[256] = {};
  char typeName[256] = {};
  char partition[PRES_FINAL_PROPERTY_PARTITION_MAXIMUM] = {};
};

// The reader's content filter packed in one block, as discovery delivers it.
struct PackedFilter {
  // Owns the text that every pointer in the property refers to. A copy of the struct would keep
  // pointing into the block of the original.
  std::vector<char> bytes;
  PRESContentFilterProperty property{};
  PackedFilter(const char *name, const char *related, const char *filterClass, const char *expression) {
    // Offsets are noted first and turned into pointers only after the last insert, because a
    // growing vector may move its bytes and leave earlier pointers dangling.
    std::vector<size_t> at;
    for (const char *s : {name, related, filterClass, expression}) {
      at.push_back(bytes.size());
      // The + 1 keeps each terminator, so every piece is a C string of its own. For filter_ the
      // strings take 8, 14, 7 and 10 bytes, which gives offsets 0, 8, 22 and 29 and a length of
      // 39.
      bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    }
    property.maximum = property.length = static_cast<int32_t>(bytes.size());
    property.buffer = bytes.data();
    property.contentFilterName = bytes.data() + at[0];
    property.relatedTopicName = bytes.data() + at[1];
    property.filterName = bytes.data() + at[2];
    property.filterExpression = bytes.data() + at[3];
    // The expression compares with a literal, so there are no parameters to deliver.
    property.parameters = nullptr;
    property.parameterCount = 0;
  }
};

class WriterSideFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    std::thread([] {}).join();
    // Yields 0 when no block is free. The 64 ports claimed here are the same range the test later
    // captures, base_ to base_ + 63, so the two sizes have to change together.
    base_ = claimTestPorts(33000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos_initialize(&qos_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos_), DDS_RETCODE_OK);
    // Both participants join domain 0, so the domain term of the RTPS port formula is zero and
    // their well-known ports start at base_, inside the claimed block.
    qos_.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    // UDPv4 alone, so that every message between the two shows on the wire.
    qos_.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.initial_peers, 0));
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.multicast_receive_addresses, 0));
    // With no periodic announcements either, the only remote entities a side learns of are those
    // that connect() asserts.
    qos_.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    // Zero seconds and 50,000,000 nanoseconds, that is 50 ms.
    qos_.database.shutdown_cleanup_period = {0, 50000000};
    // Keeps the traffic on the loopback interface, away from other hosts.
    addProperty("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
    addProperty("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
    addProperty("dds.domain_participant.auto_enable_builtin_entities", "false");
    worker_ = DDS_DomainParticipantFactory_get_workerI(factory_);
    ASSERT_NE(worker_, nullptr);
    for (Side *side : {&a_, &b_}) {
      makeSide(side);
      // A failed ASSERT inside makeSide returns from makeSide only, so the caller has to look for
      // the failure itself. The same check follows the other helpers that use ASSERT.
      if (HasFatalFailure()) return;
    }
  }
  // googletest runs this even after SetUp failed, so each step tests what exists. The order goes
  // from the inside out: endpoints, their group, the topic, the participant, and the factory once
  // both participants are gone.
  void TearDown() override {
    for (Side *side : {&b_, &a_}) {
      if (side->group != nullptr) {
        int failReason = 0;
        // The endpoints were made directly on the service, without DDS entities around them, so
        // they are destroyed there too, before the group that holds them.
        EXPECT_EQ(1, side->ops()->destroyAllLocalEndpointsInGroup(side->ops(), &failReason, side->group, worker_));
        EXPECT_EQ(1, side->ops()->destroyGroup(side->ops(), &failReason, side->group, worker_)) << std::hex
                                                                                                << failReason;
      }
      if (side->participant == nullptr) continue;
      // Side keeps only the presentation topic. The DDS topic that delete_topic needs is looked up
      // from it.
      if (DDS_Topic *topic = DDS_Topic_from_presentation_topicI(side->topic); topic != nullptr) {
        EXPECT_EQ(DDS_DomainParticipant_delete_topic(side->participant, topic), DDS_RETCODE_OK);
      }
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, side->participant), DDS_RETCODE_OK);
    }
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  void addProperty(const char *name, const char *value) {
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }

  // A created (enabled) participant with the topic of the built-in KeyedString type.
  void makeSide(Side *side) {
    side->participant = DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr,
                                                                        DDS_STATUS_MASK_NONE);
    ASSERT_NE(side->participant, nullptr);
    side->pres = DDS_DomainParticipant_get_presentation_participantI(side->participant);
    // Taken straight from the participant's internals, because the test creates its endpoints on
    // the presentation service and not through a DDS publisher or subscriber.
    side->service = side->participant->_service._service;
    ASSERT_TRUE(side->pres != nullptr && side->service != nullptr);
    side->type = DDS_DomainParticipant_get_type_pluginI(side->participant, kType);
    ASSERT_NE(side->type, nullptr) << "the built-in types are registered at creation";
    DDS_Topic *topic = DDS_DomainParticipant_create_topic(side->participant, kTopic, kType, &DDS_TOPIC_QOS_DEFAULT,
                                                          nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(topic, nullptr);
    // The DDS topic wraps a presentation topic, and this inner one is what createLocalEndpoint and
    // the announcements use.
    side->topic = static_cast<PRESTopic *>(topic->_description._presentationTopic);
    ASSERT_NE(side->topic, nullptr);
  }

  // Creates and enables one group with one endpoint in it. The group comes first because the
  // endpoint is created inside it. The templates let the writer and reader property types share
  // this one sequence.
  template <typename GroupProperty, typename EndpointProperty>
  void makeEndpoint(Side *side, int32_t groupKind, GroupProperty *g, int32_t kind, const EndpointProperty &e) {
    int failReason = 0;
    side->group = side->ops()->createGroup(side->ops(), &failReason, nullptr, groupKind, g, nullptr, 0, nullptr,
                                           worker_);
    ASSERT_NE(side->group, nullptr) << std::hex << failReason;
    side->endpoint = side->ops()->createLocalEndpoint(side->ops(), &failReason, nullptr, side->group,
                                                      &side->topic->localTopicWR, const_cast<PRESTypePlugin *>(side->type),
                                                      kind, &e, nullptr, 0, worker_);
    ASSERT_NE(side->endpoint, nullptr) << std::hex << failReason;
    ASSERT_EQ(1, side->ops()->enableGroup(side->ops(), &failReason, side->group, worker_)) << std::hex << failReason;
    // Enabling the group may already have enabled the endpoint, so it is enabled here only if its
    // state says otherwise.
    if (side->endpoint->parent.state.load() != PRES_ENTITY_STATE_ENABLED) {
      ASSERT_EQ(1, side->ops()->enableLocalEndpoint(side->ops(), &failReason, side->endpoint, worker_))
          << std::hex << failReason;
    }
  }

  // A reliable keyed writer that keeps all samples on A, a reliable keyed reader on B.
  void makeEndpoints() {
    PRESPsWriterGroupProperty pg;
    PRESPsWriterGroupProperty_initialize(&pg);
    PRESPsWriterProperty w;
    PRESPsWriterProperty_initialize(&w);
    // Writer and reader are both made reliable: a best-effort writer would not satisfy a reader
    // that requests reliability, and the two would never match.
    w.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    w.history.kind = kKeepAllHistory;
    makeEndpoint(&a_, kPublisherKind, &pg, kKeyedWriterKind, w);
    if (HasFatalFailure()) return;
    PRESPsReaderGroupProperty sg;
    PRESPsReaderGroupProperty_initialize(&sg);
    PRESPsReaderProperty r;
    PRESPsReaderProperty_initialize(&r);
    r.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    r.history.kind = kKeepAllHistory;
    makeEndpoint(&b_, kSubscriberKind, &sg, kKeyedReaderKind, r);
  }

  // ---------------------------------------------------------------------------------------------
  // By hand, as discovery would.

  void assertRemoteParticipant(Side *side, const Side &peer) {
    PRESRemoteParticipantProperty p;
    PRESRemoteParticipantProperty_initialize(&p);
    // The peer is described by its own parameter, read straight from its presentation participant,
    // in place of the announcement it would have sent.
    p.parameter = peer.pres->_property.parameter;
    // The key is the GUID prefix, which all endpoints of a participant share. It is read from the
    // peer's endpoint, so makeEndpoints must run before this.
    const PRESRemoteParticipantKey key = peer.endpoint->parent.guid.prefix;
    int reason = 0;
    ASSERT_EQ(1, PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(side->pres, &reason,
                                                                                      &p.parameter, &key, &p, worker_))
        << std::hex << reason;
  }

  // Puts the unicast locators at which the owner's endpoint can be reached into an announcement.
  // The empty flag follows from the count: one locator gives count 1 and flag 0, none gives count
  // 0 and flag 1.
  void fillUnicast(const Side &owner, PRESLocatorQosPolicy *locators, int32_t *empty) {
    int32_t count = 0;
    EXPECT_EQ(1, PRESParticipant_fillLocalEndpointLocator(owner.pres, &count, locators->locators, &ownUnicast_,
                                                          owner.endpoint->parent.guid.objectId,
                                                          PRES_LOCATOR_SELECTOR_UNICAST, worker_));
    // The fill function reports the number through its own argument, so it has to be stored in the
    // policy by hand.
    locators->count = count;
    *empty = count == 0 ? 1 : 0;
  }

  // Fills the part that writer and reader announcements have in common: topic, type, group and
  // protocol version. Anything that assigns the whole parameter must happen before this call, or
  // it would wipe these fields.
  template <typename A, typename GroupProperty>
  void fillTopicAndGroup(const Side &owner, A *a, GroupProperty *group) {
    auto &p = a->property.parameter;
    // At most 255 characters are copied into a zeroed array of 256, so the last byte stays zero
    // and the text is terminated even when it is cut.
    std::strncpy(a->topic, PRESTopic_getTopicName(owner.topic, worker_), sizeof a->topic - 1);
    std::strncpy(a->typeName, PRESTopic_getTypeName(owner.topic, worker_), sizeof a->typeName - 1);
    p.topic = a->topic;
    p.typeName = a->typeName;
    p.groupObjectID = owner.group->_parent.guid.objectId;
    // Gives the partition policy a buffer with its capacity and a length of 0. This must come
    // before getGroupProperty, which fills the group property the policy belongs to.
    group->partition = {sizeof a->partition, 0, a->partition};
    EXPECT_EQ(1, owner.ops()->getGroupProperty(owner.ops(), group, owner.group, worker_));
    p.partitionQosPolicy = group->partition;
    p.groupDataQosPolicy = group->groupData;
    EXPECT_EQ(1, PRESParticipant_getTopicDataFromLocalTopic(owner.pres, &p.topicDataQosPolicy,
                                                            &owner.topic->localTopicWR, worker_));
    p.typeCode = const_cast<QEXCdrTypeCode *>(owner.type->typeCode);
    p.typeObject = nullptr;
    p.protocolVersion = owner.pres->_property.parameter.protocolVersion;
    p.vendorId = owner.pres->_property.parameter.vendorId;
  }

  void tellWriterToB() {
    Announcement<PRESPsRemoteWriterProperty> &a = writerAnnouncement_;
    PRESPsRemoteWriterProperty_initialize(&a.property);
    a.guid = a_.endpoint->parent.guid;
    PRESPsWriterProperty w;
    PRESPsWriterProperty_initialize(&w);
    // The property is read back from the live writer, so the announcement carries the values the
    // endpoint really has, defaults included.
    ASSERT_EQ(1, a_.ops()->getLocalEndpointProperty(a_.ops(), &w, a_.endpoint, worker_));
    auto announced = std::make_unique<PRESPsSrWriterProperty>();
    PRESPsSrWriterProperty_initialize(announced.get());
    announced->writer = w;
    // The pair of group and writer object ids identifies the writer within its participant.
    const PRESPsServiceEndpointKey key = {a_.group->_parent.guid.objectId, a.guid.objectId};
    PRESPsSrWriterProperty_fillParameter(announced.get(), &key);
    PRESPsPublicationParameter &p = a.property.parameter;
    // Replaces the whole parameter, so the locators, topic and group data are filled in after it.
    p = announced->parameter;
    fillUnicast(a_, &p.unicastLocator, &p.unicastLocatorEmpty);
    PRESPsWriterGroupProperty g;
    PRESPsWriterGroupProperty_initialize(&g);
    fillTopicAndGroup(a_, &a, &g);
    a.property.sessionSns = nullptr;
    a.property.sessionCount = 0;
    int reason = 0;
    ASSERT_EQ(1, b_.ops()->assertRemoteEndpoint(b_.ops(), &reason, &a.guid, &a.property, worker_)) << std::hex
                                                                                                   << reason;
  }

  void tellFilteredReaderToA() {
    Announcement<PRESPsRemoteReaderProperty> &a = readerAnnouncement_;
    PRESPsRemoteReaderProperty_initialize(&a.property);
    a.guid = b_.endpoint->parent.guid;
    PRESPsReaderProperty r;
    PRESPsReaderProperty_initialize(&r);
    ASSERT_EQ(1, b_.ops()->getLocalEndpointProperty(b_.ops(), &r, b_.endpoint, worker_));
    PRESPsSubscriptionParameter &p = a.property.parameter;
    // For the reader the subscription parameter is built field by field from the property just
    // read, where the writer's came from one fill call. A policy left out here keeps its
    // initialized value in what A is told.
    p.reliabilityQosPolicy = {r.reliability.kind, r.reliability.maxBlockingTime, r.reliability.acknowledgmentKind};
    p.livelinessQosPolicy = r.liveliness;
    p.durabilityQosPolicy = r.durability;
    p.ownershipQosPolicy = r.ownership;
    p.destinationOrderQosPolicy = r.destinationOrder;
    p.deadlineQosPolicy = r.deadline;
    p.latencyBudgetQosPolicy = r.latencyBudget;
    p.userDataQosPolicy = r.userData;
    p.propertyQosPolicy = r.property;
    p.virtualGuid = r.protocol.virtualGuid;
    p.serviceQosPolicy = r.service;
    p.productVersion = r.productVersion;
    p.disableAcks = r.protocol.disablePositiveAcks;
    p.securityAttributes = r.endpointSecurityAttributeMask;
    p.multicastLocator = r.multicastLocators;
    p.expectsInlineQos = r.protocol.expectsInlineQos;
    p.minimumSeparation = r.timeBasedFilter.minimumSeparation;
    p.presentationQosPolicy = r.presentation;
    p.subscriptionName = r.subscriptionName;
    p.typeConsistency = r.typeConsistency;
    fillUnicast(b_, &p.unicastLocator, &p.unicastLocatorEmpty);
    // Remembered for the wire check, which counts what is sent to this port. It stays 0 if the
    // reader has no unicast locator, and the test rejects 0 before using it.
    readerPort_ = p.unicastLocator.count > 0 ? p.unicastLocator.locators[0].port : 0;
    PRESPsReaderGroupProperty g;
    PRESPsReaderGroupProperty_initialize(&g);
    fillTopicAndGroup(b_, &a, &g);
    // This comes from filter_ and not from the endpoint, which was created without one. Only A
    // hears of the filter, so dropping a sample that does not match is left to the writer.
    p.contentFilterProperty = filter_.property;
    int reason = 0;
    ASSERT_EQ(1, a_.ops()->assertRemoteEndpoint(a_.ops(), &reason, &a.guid, &a.property, worker_)) << std::hex
                                                                                                   << reason;
  }

  // Both participants told of each other, the reader to A, the writer to B; until both match.
  void connect() {
    // Participants are made known before their endpoints, the order in which RTPS discovery works
    // too.
    assertRemoteParticipant(&a_, b_);
    if (HasFatalFailure()) return;
    assertRemoteParticipant(&b_, a_);
    if (HasFatalFailure()) return;
    tellFilteredReaderToA();
    if (HasFatalFailure()) return;
    tellWriterToB();
    if (HasFatalFailure()) return;
    // Nothing may be written before both sides report exactly one match: a sample written earlier
    // could find no reader to go to, and the expected counts would no longer hold.
    ASSERT_TRUE(waitUntil([&] {
      PRESPublicationMatchStatus w{};
      PRESSubscriptionMatchStatus r{};
      return PRESPsWriter_getPublicationMatchStatus(reinterpret_cast<PRESPsWriter *>(a_.endpoint), &w, 0, worker_) &&
             PRESPsReader_getSubscriptionMatchStatus(reinterpret_cast<PRESPsReader *>(b_.endpoint), &r, 0, worker_) &&
             w.currentCount == 1 && r.currentCount == 1;
    }));
  }

  // Writes one KeyedString sample with the write road (its key names the instance).
  int write(const char *key, const char *value) {
    DDS_KeyedString sample;  // its destructor frees the two copies
    // The strings must be heap copies from DDS_String_dup, because the destructor frees them.
    // Assigning the literals directly would make it free static memory.
    sample.key = DDS_String_dup(key);
    sample.value = DDS_String_dup(value);
    PRESTypePluginInstanceHandle nil{};
    // A nil handle says that the caller has not looked the instance up, so it has to come from the
    // key in the sample.
    PRESTypePluginInstanceHandle_setNil(&nil);
    PRESPsWriterWriteParams params{};
    params.handle = &nil;
    params.identity.sn = {-1, 0xFFFFFFFFu};
    params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
    int32_t failReason = 0;
    return PRESPsWriter_writeInternal(reinterpret_cast<PRESPsWriter *>(a_.endpoint), &failReason, -1, nullptr,
                                      nullptr, &sample, &params, worker_);
  }

  // The "key=value" texts of what B's reader takes within the time given, until it holds count.
  std::vector<std::string> takeUntil(size_t count, int milliseconds) {
    std::vector<std::string> taken;
    // The result of the wait is ignored on purpose: on a timeout the caller gets whatever was
    // taken so far. One take may also bring several samples, so the list can grow past count.
    waitUntil(
        [&] {
          auto *me = reinterpret_cast<PRESPsReader *>(b_.endpoint);
          void **data = nullptr;
          PRESSampleInfo **info = nullptr;
          int32_t dataCount = 0, infoCount = 0;
          int failReason = 0;
          if (PRESPsReader_take(me, &failReason, &data, &dataCount, &info, &infoCount, -1, PRES_ANY_STATE_MASK,
                                PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, worker_) &&
              infoCount > 0) {
            for (int32_t i = 0; i < infoCount && i < dataCount; ++i) {
              // An info can come without data, for instance to report a change of instance state.
              // Such entries are not samples the writer sent.
              if (!info[i]->valid_data || data[i] == nullptr) continue;
              const auto *s = static_cast<const DDS_KeyedString *>(data[i]);
              taken.push_back(std::string(s->key != nullptr ? s->key : "") + "=" + (s->value != nullptr ? s->value : ""));
            }
            // Hands the arrays back to the reader. It must follow the loop, since data and info
            // are not to be touched afterwards; the texts in taken are copies and stay valid.
            PRESPsReader_finish(me, data, dataCount, info, infoCount, 0, worker_);
          }
          return taken.size() >= count;
        },
        milliseconds);
    return taken;
  }

  // Polls about every 5 ms and tries done once before any sleep, so a condition that already holds
  // costs no wait. The steady clock keeps the limit unaffected by changes of the system time.
  template <typename F>
  static bool waitUntil(F done, int milliseconds = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      // One last try after the deadline, in case the condition became true during the final sleep.
      // For takeUntil this is also a last take.
      if (std::chrono::steady_clock::now() > deadline) return done();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  REDAWorker *worker_ = nullptr;
  Side a_, b_;
  PRESLocatorQosPolicy ownUnicast_{};
  // Both announcements and the filter are members and not locals, so the strings their properties
  // point to outlive connect() and last as long as the fixture.
  Announcement<PRESPsRemoteWriterProperty> writerAnnouncement_;
  Announcement<PRESPsRemoteReaderProperty> readerAnnouncement_;
  PackedFilter filter_{"LotsOfA", kTopic, "DDSSQL", "key = 'A'"};
  uint32_t readerPort_ = 0;
};

// Of keys A, B, A the writer sends the filtered reader only the A's: two DATA submessages to its
// port, two samples taken, no sample counted lost.
TEST_F(WriterSideFilterTest, TheWriterSendsAReaderFilteredByDdssqlOnlyTheMatchingSamples) {
  makeEndpoints();
  if (HasFatalFailure()) return;
  WireCapture capture;
  // An empty text means that capturing is possible; otherwise it holds the reason, which the skip
  // message shows at the end.
  std::string why = capture.prepare("korvane-writer-filter-");
  bool capturing = why.empty();
  if (capturing) {
    // Started before connect(), so no DATA to the reader can slip past uncounted. A start that
    // reports FAILED fails the test, while any other result short of CAPTURING only drops the wire
    // check.
    const WireCapture::Start started = capture.start(base_, base_ + 63, &why);
    capturing = started == WireCapture::Start::CAPTURING;
    if (started == WireCapture::Start::FAILED) FAIL() << why;
  }
  connect();
  if (HasFatalFailure()) return;
  ASSERT_EQ(1, write("A", "first"));
  ASSERT_EQ(1, write("B", "second"));
  ASSERT_EQ(1, write("A", "third"));
  std::vector<std::string> taken = takeUntil(2, 20000);
  // The first call returns once two samples are there, so a wrong or repeated one could still be
  // on its way. This waits up to 300 ms more and is expected to come back empty.
  const std::vector<std::string> late = takeUntil(1, 300);
  taken.insert(taken.end(), late.begin(), late.end());
  // Compares the order as well as the content, so a swapped pair, a duplicate or the B sample
  // would each fail.
  EXPECT_EQ((std::vector<std::string>{"A=first", "A=third"}), taken);
  PRESSampleLostStatus lost{};
  EXPECT_EQ(1, PRESPsReader_getSampleLostStatus(reinterpret_cast<PRESPsReader *>(b_.endpoint), &lost, 0, worker_));
  // The withheld B sample leaves a hole between the two A's in the writer's sequence. The reader
  // must learn that it was left out deliberately and not count it as lost.
  EXPECT_EQ(0, lost.totalCount);

  // Placed after the checks on the reader, so these still count on a machine that cannot capture.
  if (!capturing) GTEST_SKIP() << "the reader took only the A's; not counted on the wire: " << why;
  std::string report;
  // The capture is ended before its packets are read below.
  EXPECT_EQ(0, capture.stop(&report)) << report;
  ASSERT_NE(0u, readerPort_);
  // Selecting by submessage id leaves out heartbeats, gaps and acknowledgments, and the port
  // leaves out traffic towards A.
  const std::string toReader = "rtps.sm.id == 0x15 && udp.dstport == " + std::to_string(readerPort_);
  // This is what tells filtering at the writer from filtering at the reader: with the latter the
  // reader could still deliver two samples, but three DATA would be on the wire. A resent sample
  // would raise the count too.
  EXPECT_EQ(2u, capture.lines(toReader.c_str()).size());
  // The captured packets are kept only after a failure, when someone will want to look at them.
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
