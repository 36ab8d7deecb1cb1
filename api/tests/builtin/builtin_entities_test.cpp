/*
 * Checks how built-in topics are recognized by name and how the DDS_Builtin record stores, returns
 * and clears its entities, without creating a participant. A table of names is run through each
 * name query, and the record tests put made-up addresses into the fields, call the setters and
 * lookups, and compare pointers. None of those addresses may be dereferenced, so the lifecycle
 * tests at the end work on a freshly initialized, empty record. One further test compares the
 * topic QoS for built-in topics with an ordinary default.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/builtin/builtin_entities.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/builtin/topic_builtin_topic.h"
#include "api/domain/participant_builtin_channel.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_topic_qos.h"

namespace {

// Distinct addresses standing for entities; the record only stores and returns them.
template <typename T>
T *fake(int n) {
  // The addresses are 16 bytes apart and never null for the numbers used here: fake(1) is 0x1010
  // and fake(2) is 0x1020. Equal numbers give equal addresses, so a test can call fake again to
  // state what it expects.
  return reinterpret_cast<T *>(static_cast<uintptr_t>(0x1000 + 0x10 * n));
}

// One row holds the expected answers of all the name queries. The columns are independent: the
// internal service-request names have a type name and kind 138, while the reserved discovery names
// are internal too but have no type and fall back to 63. No row is both a built-in and an internal
// name.
struct NameRow {
  const char *name;
  const char *typeName;  // null: outside the table
  DDS_Long entityKind;
  DDS_Long builtinKind;  // -1: none
  bool builtinName;
  bool internalName;
};

// Every name of the table, the discovery plug-ins' reserved names, and names that only look like
// table names (case, spaces, prefixes: names compare byte for byte).
const NameRow NAME_ROWS[] = {
    {"DCPSParticipant", "DDS_ParticipantBuiltinTopicData", 63, 0, true, false},
    {"DCPSPublication", "DDS_PublicationBuiltinTopicData", 63, 1, true, false},
    {"DCPSSubscription", "DDS_SubscriptionBuiltinTopicData", 63, 2, true, false},
    {"DCPSTopic", "DDS_TopicBuiltinTopicData", 63, 3, true, false},
    {"DDSServiceRequest", "DDS_ServiceRequest", 63, -1, true, false},
    {"PRESServiceRequest", "DDS_ServiceRequest", 138, -1, false, true},
    {"PRESServiceRequestSecure", "DDS_ServiceRequest", 138, -1, false, true},
    {"DCPSParticipantStatelessMessage", "ParticipantGenericMessage", 138, -1, true, false},
    {"DCPSParticipantVolatileMessageSecure", "ParticipantGenericMessage", 138, -1, true, false},
    {"DISCParticipant", nullptr, 63, -1, false, true},
    {"DISCPublicationsSecure", nullptr, 63, -1, false, true},
    {"DISCSubscriptionSecure", nullptr, 63, -1, false, true},
    {"dcpsparticipant", nullptr, 63, -1, false, false},
    {"DCPSTopic ", nullptr, 63, -1, false, false},
    {"DCPS", nullptr, 63, -1, false, false},
    {"PRESServiceRequestSecureX", nullptr, 63, -1, false, false},
    {"ChocolateLotState", nullptr, 63, -1, false, false},
    {"", nullptr, 63, -1, false, false},
};

TEST(BuiltinNameRegistry, DispatchByTopicName) {
  for (const NameRow &row : NAME_ROWS) {
    SCOPED_TRACE(std::string("name \"") + row.name + "\"");
    const char *typeName = DDS_Builtin_get_type_nameI(row.name);
    if (row.typeName == nullptr) {
      EXPECT_EQ(nullptr, typeName);
    } else {
      // Stops here on null, since the string comparison that follows needs a real pointer.
      ASSERT_NE(nullptr, typeName);
      EXPECT_STREQ(row.typeName, typeName);
    }
    EXPECT_EQ(row.entityKind, DDS_Builtin_get_topic_entity_kindI(row.name));
    EXPECT_EQ(row.builtinName, DDS_Builtin_is_builtin_topic_nameI(row.name) != 0);
    EXPECT_EQ(row.internalName, DDS_Builtin_is_internal_topic_nameI(row.name) != 0);
    // 99 is none of the valid kinds and shows whether the function wrote its output. "DCPSTopic"
    // must change it to 3, while "DDSServiceRequest", a built-in name without a discovery kind,
    // must return false and leave 99.
    DDS_Long kind = 99;
    EXPECT_EQ(row.builtinKind >= 0, DDS_Builtin_get_builtin_topic_kindI(&kind, row.name) != 0);
    EXPECT_EQ(row.builtinKind >= 0 ? row.builtinKind : 99, kind) << "kind is written only for the four";
  }
}

// A null name is answered like an unknown one: no type, the fallback kind 63, false from the
// predicates, and an output argument that keeps its value.
TEST(BuiltinNameRegistry, NullNameIsOutsideEveryTable) {
  EXPECT_EQ(nullptr, DDS_Builtin_get_type_nameI(nullptr));
  EXPECT_EQ(63, DDS_Builtin_get_topic_entity_kindI(nullptr));
  EXPECT_FALSE(DDS_Builtin_is_builtin_topic_nameI(nullptr));
  EXPECT_FALSE(DDS_Builtin_is_internal_topic_nameI(nullptr));
  DDS_Long kind = 7;
  EXPECT_FALSE(DDS_Builtin_get_builtin_topic_kindI(&kind, nullptr));
  EXPECT_EQ(7, kind);
}

// The indices 0 to 3 are the builtinKind values of the name table, so the two mappings have to
// stay in step.
TEST(BuiltinNameRegistry, TransformsOfTheFourDiscoveryKinds) {
  EXPECT_EQ(&DDS_ParticipantBuiltinTopicDataTransform, DDS_Builtin_get_builtin_topic_transformI(0));
  EXPECT_EQ(&DDS_PublicationBuiltinTopicDataTransform, DDS_Builtin_get_builtin_topic_transformI(1));
  EXPECT_EQ(&DDS_SubscriptionBuiltinTopicDataTransform, DDS_Builtin_get_builtin_topic_transformI(2));
  DISCBuiltinTopicTransformFunction topic = DDS_Builtin_get_builtin_topic_transformI(3);
  // Kind 3 does have a function, unlike an invalid kind; the function just reports 0, meaning that
  // no sample was produced.
  ASSERT_NE(nullptr, topic);
  int sample = 0;
  EXPECT_EQ(0, topic(&sample, nullptr, nullptr)) << "no topic sample comes from discovery";
  // -1 and 4 lie just outside the valid range, and 138 is an entity kind from the name table that
  // must not be mistaken for a discovery kind.
  for (DDS_Long kind : {-1, 4, 138}) {
    EXPECT_EQ(nullptr, DDS_Builtin_get_builtin_topic_transformI(kind)) << kind;
  }
}

// A record whose every field holds a distinct fake address.
void fillRecord(DDS_Builtin *b) {
  // The counter runs on through all the groups, so no two fields share an address: 1 to 3 for the
  // subscribers and publisher, 4 to 12 for topics, 13 to 21 for readers and 22 to 25 for writers.
  // The tests use larger numbers, such as 77 or 200, for values of their own.
  int n = 1;
  b->_builtinSubscriber = fake<DDS_Subscriber>(n++);
  b->_builtinMetaSubscriber = fake<DDS_Subscriber>(n++);
  b->_builtinPublisher = fake<DDS_Publisher>(n++);
  // The loop takes the address of each field, so a topic field added to the record has to be
  // listed here as well, or the tests will see it as null. The same goes for the reader and writer
  // lists.
  for (DDS_Topic **t : {&b->_builtinParticipantTopic, &b->_builtinPublicationTopic, &b->_builtinSubscriptionTopic,
                        &b->_builtinTopicTopic, &b->_builtinServiceRequestInternalTopic,
                        &b->_builtinServiceRequestSecureInternalTopic, &b->_builtinServiceRequestTopic,
                        &b->_builtinParticipantStatelessMessageTopic,
                        &b->_builtinParticipantVolatileMessageSecureTopic}) {
    *t = fake<DDS_Topic>(n++);
  }
  for (DDS_DataReader **r :
       {&b->_builtinParticipantDataReader, &b->_builtinPublicationDataReader, &b->_builtinSubscriptionDataReader,
        &b->_builtinTopicDataReader, &b->_builtinServiceRequestDataReader, &b->_builtinServiceRequestSecureDataReader,
        &b->_builtinServiceRequestUserDataReader, &b->_builtinParticipantStatelessMessageDataReader,
        &b->_builtinParticipantVolatileMessageSecureDataReader}) {
    *r = fake<DDS_DataReader>(n++);
  }
  for (DDS_DataWriter **w :
       {&b->_builtinServiceRequestDataWriter, &b->_builtinServiceRequestSecureDataWriter,
        &b->_builtinParticipantStatelessMessageDataWriter, &b->_builtinParticipantVolatileMessageSecureDataWriter}) {
    *w = fake<DDS_DataWriter>(n++);
  }
  // Any value other than 0 would do: it lets one test see the filter cleared and another see it
  // kept.
  b->_serviceRequestServiceIdFilter = 42;
}

TEST(BuiltinRecord, InitializeClearsEverythingAndTheFilter) {
  DDS_Builtin b{};
  // The record starts out zeroed, so it has to be filled first; otherwise the null checks would
  // pass even if initialize did nothing.
  fillRecord(&b);
  DDS_Builtin_initialize(&b);
  EXPECT_EQ(nullptr, b._builtinSubscriber.load());
  EXPECT_EQ(nullptr, b._builtinMetaSubscriber.load());
  EXPECT_EQ(nullptr, b._builtinPublisher.load());
  EXPECT_EQ(nullptr, b._builtinParticipantVolatileMessageSecureTopic);
  EXPECT_EQ(nullptr, b._builtinServiceRequestSecureInternalTopic);
  EXPECT_EQ(nullptr, b._builtinServiceRequestSecureDataReader);
  EXPECT_EQ(nullptr, b._builtinParticipantVolatileMessageSecureDataWriter);
  EXPECT_EQ(0, b._serviceRequestServiceIdFilter);
}

TEST(BuiltinRecord, SetDefaultsNotAllKeepsTheChannelEntities) {
  DDS_Builtin b{};
  fillRecord(&b);
  // FALSE asks for the partial reset: the user-visible side is cleared and the internal channels
  // are left running. The returned pointer is the record itself.
  EXPECT_EQ(&b, DDS_Builtin_set_defaultsI(&b, DDS_BOOLEAN_FALSE));
  // Cleared: what lookups create on first use.
  EXPECT_EQ(nullptr, b._builtinSubscriber.load());
  EXPECT_EQ(nullptr, b._builtinParticipantTopic);
  EXPECT_EQ(nullptr, b._builtinPublicationTopic);
  EXPECT_EQ(nullptr, b._builtinSubscriptionTopic);
  EXPECT_EQ(nullptr, b._builtinTopicTopic);
  // The service request is split by this reset. The topic and reader for the user are cleared
  // here, while the internal topics and the channel's reader must still be set further down.
  EXPECT_EQ(nullptr, b._builtinServiceRequestTopic);
  EXPECT_EQ(nullptr, b._builtinParticipantDataReader);
  EXPECT_EQ(nullptr, b._builtinTopicDataReader);
  EXPECT_EQ(nullptr, b._builtinServiceRequestUserDataReader);
  // Kept: the groups and endpoints of the internal channels, and the filter.
  EXPECT_NE(nullptr, b._builtinMetaSubscriber.load());
  EXPECT_NE(nullptr, b._builtinPublisher.load());
  EXPECT_NE(nullptr, b._builtinServiceRequestInternalTopic);
  EXPECT_NE(nullptr, b._builtinServiceRequestSecureInternalTopic);
  EXPECT_NE(nullptr, b._builtinParticipantStatelessMessageTopic);
  EXPECT_NE(nullptr, b._builtinParticipantVolatileMessageSecureTopic);
  EXPECT_NE(nullptr, b._builtinServiceRequestDataReader);
  EXPECT_NE(nullptr, b._builtinParticipantStatelessMessageDataReader);
  EXPECT_NE(nullptr, b._builtinServiceRequestDataWriter);
  EXPECT_NE(nullptr, b._builtinParticipantVolatileMessageSecureDataWriter);
  EXPECT_EQ(42, b._serviceRequestServiceIdFilter);
}

TEST(BuiltinRecord, TopicsStoredByNameAndLookedUpOnlyForBuiltinNames) {
  DDS_Builtin b{};
  DDS_Builtin_initialize(&b);
  // The order matters: topic i + 1 is stored under name i, and positions 4 and 5 must remain the
  // two internal service-request names that the lookup loop treats differently.
  const char *names[] = {"DCPSParticipant",  "DCPSPublication",    "DCPSSubscription",
                         "DCPSTopic",        "PRESServiceRequest", "PRESServiceRequestSecure",
                         "DDSServiceRequest", "DCPSParticipantStatelessMessage",
                         "DCPSParticipantVolatileMessageSecure"};
  for (int i = 0; i < 9; ++i) {
    DDS_Builtin_set_topicI(&b, fake<DDS_Topic>(i + 1), names[i]);
  }
  // An unknown name and a null name must be ignored. Both calls come before the field checks, so a
  // stray write to one of the checked fields would show up there.
  DDS_Builtin_set_topicI(&b, fake<DDS_Topic>(77), "ChocolateLotState");
  DDS_Builtin_set_topicI(&b, fake<DDS_Topic>(78), nullptr);
  EXPECT_EQ(fake<DDS_Topic>(1), b._builtinParticipantTopic);
  EXPECT_EQ(fake<DDS_Topic>(4), b._builtinTopicTopic);
  EXPECT_EQ(fake<DDS_Topic>(5), b._builtinServiceRequestInternalTopic);
  EXPECT_EQ(fake<DDS_Topic>(6), b._builtinServiceRequestSecureInternalTopic);
  EXPECT_EQ(fake<DDS_Topic>(7), b._builtinServiceRequestTopic);
  EXPECT_EQ(fake<DDS_Topic>(9), b._builtinParticipantVolatileMessageSecureTopic);
  for (int i = 0; i < 9; ++i) {
    // Storing and looking up are not symmetrical: the internal topics were stored, as the fields
    // holding 5 and 6 show, but a lookup by name does not give them out.
    const bool internal = i == 4 || i == 5;
    EXPECT_EQ(internal ? nullptr : fake<DDS_Topic>(i + 1), DDS_Builtin_lookup_topicI(&b, names[i])) << names[i];
  }
  EXPECT_EQ(nullptr, DDS_Builtin_lookup_topicI(&b, "ChocolateLotState"));
  EXPECT_EQ(nullptr, DDS_Builtin_lookup_topicI(&b, nullptr));
}

TEST(BuiltinRecord, ReadersWritersAndGroupsByNameSuffixAndSecurity) {
  DDS_Builtin b{};
  fillRecord(&b);
  // Pairs a topic name with a pointer to the member it should map to, so the loop can read the
  // field directly and compare it with what the lookup and the setter do.
  struct ReaderRow {
    const char *name;
    DDS_DataReader *DDS_Builtin::*field;
  };
  const ReaderRow readers[] = {
      {"DCPSParticipant", &DDS_Builtin::_builtinParticipantDataReader},
      {"DCPSPublication", &DDS_Builtin::_builtinPublicationDataReader},
      {"DCPSSubscription", &DDS_Builtin::_builtinSubscriptionDataReader},
      {"DCPSTopic", &DDS_Builtin::_builtinTopicDataReader},
      {"DDSServiceRequest", &DDS_Builtin::_builtinServiceRequestUserDataReader},
      {"DCPSParticipantStatelessMessage", &DDS_Builtin::_builtinParticipantStatelessMessageDataReader},
      {"DCPSParticipantVolatileMessageSecure", &DDS_Builtin::_builtinParticipantVolatileMessageSecureDataReader},
  };
  for (const ReaderRow &row : readers) {
    // The lookup is checked before the setter replaces the value. Rows already handled hold
    // fake(200), so a lookup that went to one of their fields would not match the row's own
    // address.
    EXPECT_EQ(b.*(row.field), DDS_Builtin_lookup_datareaderI(&b, row.name)) << row.name;
    DDS_Builtin_set_datareaderI(&b, row.name, fake<DDS_DataReader>(200));
    EXPECT_EQ(fake<DDS_DataReader>(200), b.*(row.field)) << row.name;
  }
  // The internal service-request topics have no reader field: nothing changes.
  DDS_DataReader *core = b._builtinServiceRequestDataReader;
  // The setter has to drop this name quietly. The channel's reader, remembered just above, must
  // not be replaced through it.
  DDS_Builtin_set_datareaderI(&b, "PRESServiceRequest", fake<DDS_DataReader>(201));
  EXPECT_EQ(nullptr, DDS_Builtin_lookup_datareaderI(&b, "PRESServiceRequest"));
  EXPECT_EQ(core, b._builtinServiceRequestDataReader);
  EXPECT_EQ(nullptr, DDS_Builtin_lookup_datareaderI(&b, "ChocolateLotState"));

  // For this topic the flag picks between two writer fields.
  EXPECT_EQ(b._builtinServiceRequestDataWriter, DDS_Builtin_lookup_datawriterI(&b, "DDSServiceRequest", 0));
  EXPECT_EQ(b._builtinServiceRequestSecureDataWriter, DDS_Builtin_lookup_datawriterI(&b, "DDSServiceRequest", 1));
  // For these topics the flag makes no difference: the two message writers are found either way,
  // and the names without a writer give null either way.
  for (DDS_Boolean secure : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    EXPECT_EQ(b._builtinParticipantStatelessMessageDataWriter,
              DDS_Builtin_lookup_datawriterI(&b, "DCPSParticipantStatelessMessage", secure));
    EXPECT_EQ(b._builtinParticipantVolatileMessageSecureDataWriter,
              DDS_Builtin_lookup_datawriterI(&b, "DCPSParticipantVolatileMessageSecure", secure));
    EXPECT_EQ(nullptr, DDS_Builtin_lookup_datawriterI(&b, "DCPSParticipant", secure));
    EXPECT_EQ(nullptr, DDS_Builtin_lookup_datawriterI(&b, "PRESServiceRequest", secure));
  }
  // The channel's own readers cannot be reached by topic name, where "DDSServiceRequest" leads to
  // the user's reader, so they have an accessor that selects by security alone.
  EXPECT_EQ(b._builtinServiceRequestDataReader, DDS_Builtin_get_service_request_datareaderI(&b, 0));
  EXPECT_EQ(b._builtinServiceRequestSecureDataReader, DDS_Builtin_get_service_request_datareaderI(&b, 1));

  // Suffix 137 is the meta subscriber; every other suffix the user-visible one.
  EXPECT_EQ(b._builtinMetaSubscriber.load(), DDS_Builtin_lookup_subscriberI(&b, 137));
  for (DDS_Long suffix : {62, 136, 0, -1}) {
    EXPECT_EQ(b._builtinSubscriber.load(), DDS_Builtin_lookup_subscriberI(&b, suffix)) << suffix;
  }
  EXPECT_EQ(&b, DDS_Builtin_set_subscriberI(&b, 137, fake<DDS_Subscriber>(300)));
  // Suffix 5 has no meaning of its own and lands in the user-visible field, just as in the
  // lookups. The checks after it show that neither call disturbed the other's field.
  EXPECT_EQ(&b, DDS_Builtin_set_subscriberI(&b, 5, fake<DDS_Subscriber>(301)));
  EXPECT_EQ(fake<DDS_Subscriber>(300), b._builtinMetaSubscriber.load());
  EXPECT_EQ(fake<DDS_Subscriber>(301), b._builtinSubscriber.load());
  // The forwarder is a global object, not one of the addresses placed in the record.
  EXPECT_EQ(&DDS_BuiltinChannelForwarder, DDS_Builtin_get_channel_forwarderI(&b));
}

TEST(BuiltinQos, TopicQosIsTheDefaultMadeReliableAndTransientLocal) {
  DDS_TopicQos expected;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TopicQos_initialize(&expected));
  DDS_TopicQos qos;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TopicQos_initialize(&qos));
  // Depth 17 and persistent durability dirty the input on purpose. The function must start over
  // from the topic default, so the depth has to equal that of the untouched QoS and not stay at
  // 17.
  qos.history.depth = 17;
  qos.durability.kind = DDS_PERSISTENT_DURABILITY_QOS;
  EXPECT_EQ(&qos, DDS_Builtin_get_default_topic_qosI(&qos, "DCPSParticipant"));
  EXPECT_EQ(DDS_TRANSIENT_LOCAL_DURABILITY_QOS, qos.durability.kind);
  EXPECT_EQ(DDS_RELIABLE_RELIABILITY_QOS, qos.reliability.kind);
  EXPECT_EQ(expected.history.depth, qos.history.depth) << "the rest comes from the topic default";
  EXPECT_EQ(expected.reliability.max_blocking_time.sec, qos.reliability.max_blocking_time.sec);
  EXPECT_EQ(0, qos.topic_data.value.length());
  DDS_TopicQos_finalize(&qos);
  DDS_TopicQos_finalize(&expected);
}

}  // namespace

namespace {

TEST(BuiltinLifecycle, DeletionArgumentChecks) {
  korvane::test::ApiLogCapture log;
  DDS_Builtin b{};
  DDS_Builtin_initialize(&b);
  auto *participant = reinterpret_cast<DDS_DomainParticipant *>(&b);  // never reached: checked first
  // The two functions log their first argument under different names, self here and builtin in the
  // shutdown, and the checks depend on that wording. Clearing the log between calls ties each
  // message to the latest call.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_Builtin_delete_non_user_entities(nullptr, participant));
  EXPECT_TRUE(log.contains("self == ((void *)0)")) << log.text();
  log.clear();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_Builtin_shutdownI(nullptr, participant));
  EXPECT_TRUE(log.contains("builtin == ((void *)0)")) << log.text();
  log.clear();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_Builtin_shutdownI(&b, nullptr));
  EXPECT_TRUE(log.contains("participant == ((void *)0)")) << log.text();
}

TEST(BuiltinLifecycle, NothingCreatedNothingDeleted) {
  // With no built-in group, reader or topic, deletion asks nothing of any parent (the groups'
  // deletions fail the test when reached) and can be repeated.
  DDS_Builtin b{};
  DDS_Builtin_initialize(&b);
  // The address of the record merely stands for a non-null participant. This holds only while the
  // record is empty, because deleting a real entity would have to use the participant.
  auto *participant = reinterpret_cast<DDS_DomainParticipant *>(&b);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Builtin_delete_non_user_entities(&b, participant));
  // The second deletion and the shutdown after it must also report success, since finding nothing
  // to delete is not an error.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Builtin_delete_non_user_entities(&b, participant));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Builtin_shutdownI(&b, participant));
}

}  // namespace
