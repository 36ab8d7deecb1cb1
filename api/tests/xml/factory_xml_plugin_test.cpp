// The participant factory's XML plug-in: its default entry table, the refusal of incomplete
// tables, the proxy type-support registry and its matching rule, name composition and the QoS
// source tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "api/xml/factory_xml_plugin.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;

// Gives the user type tests a registration function that is not null. It reports success without
// using its participant or name.
DDS_ReturnCode_t noRegister(DDS_DomainParticipant *, const char *) { return DDS_RETCODE_OK; }

// Counts across all counted proxies, so a test that deletes one on purpose must reset it before
// expecting zero again. The fixture clears it before each of its tests.
int g_proxyFinalizes = 0;
void countProxyFinalize(void *) { ++g_proxyFinalizes; }

// A proxy whose release is counted.
DDS_ProxyTypeSupport *countedProxy() {
  // The hook is replaced on this one object, so proxies made elsewhere, such as those for user
  // types, do not add to the count. Null is returned when the proxy could not be created.
  DDS_ProxyTypeSupport *p = DDS_ProxyTypeSupport_new();
  if (p != nullptr) {
    p->finalize = countProxyFinalize;
  }
  return p;
}

// Starts from the nil handle and changes only the first octet, the length and the valid flag.
// Handles made with 1 and 2 thus differ in one octet, while those made with (1) and (1, 12) differ
// in length alone.
DDS_InstanceHandle_t validHandle(unsigned char first, uint32_t length = 16) {
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  h.keyHash[0] = first;
  h.length = length;
  h.isValid = 1;
  return h;
}

// The twelve entries of the table as addresses, in entry order.
std::vector<void *> entries(const DDS_FactoryPluginSupport &t) {
  // Returning a vector lets whole tables be compared with one equality check and searched for
  // nulls. The order here must stay the same as in the default list and in the slot array of the
  // missing-entry test, since all three are matched by position.
  return {reinterpret_cast<void *>(t.createParticipant),
          reinterpret_cast<void *>(t.deleteParticipant),
          reinterpret_cast<void *>(t.createPublisher),
          reinterpret_cast<void *>(t.getImplicitPublisher),
          reinterpret_cast<void *>(t.createSubscriber),
          reinterpret_cast<void *>(t.getImplicitSubscriber),
          reinterpret_cast<void *>(t.createTopic),
          reinterpret_cast<void *>(t.createContentFilteredTopic),
          reinterpret_cast<void *>(t.createDataWriter),
          reinterpret_cast<void *>(t.createDataReader),
          reinterpret_cast<void *>(t.createDynamicDataProxyTypeSupport),
          reinterpret_cast<void *>(t.createUserProxyTypeSupport)};
}

const std::vector<void *> kDefaults = {
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_participant),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_delete_participant),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_publisher),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_get_implicit_publisher),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_subscriber),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_get_implicit_subscriber),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_topic),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_contentfilteredtopic),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_datawriter),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_datareader),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_dynamicdata_proxy_type_support),
    reinterpret_cast<void *>(DDS_DefaultPluginSupport_create_user_proxy_type_support)};

// A plug-in of no factory: the registry and the checks need none.
class FactoryXmlPluginTest : public ::testing::Test {
 protected:
  // The heap count is read before the plug-in exists, so the plug-in's own memory and that of its
  // records must all be returned by the end of the test.
  void SetUp() override {
    g_proxyFinalizes = 0;
    heapBefore_ = QEXOsapiHeap_g_outstandingAllocations.load();
    plugin_ = DDS_FactoryXmlPlugin_new(nullptr);
    ASSERT_NE(plugin_, nullptr);
  }
  // Deleting the plug-in also releases the records still in its registry with their proxies. A
  // test must itself delete a proxy that the registry refused, or the heap comparison fails.
  void TearDown() override {
    DDS_FactoryXmlPlugin_delete(plugin_);
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heapBefore_);
  }
  int64_t heapBefore_ = 0;
  DDS_FactoryXmlPlugin *plugin_ = nullptr;
};

TEST_F(FactoryXmlPluginTest, StartsWithTheDefaultEntriesNoServiceKindAndNoRecords) {
  // Compared by position, so two default functions installed in each other's place would be
  // noticed as well.
  EXPECT_EQ(entries(plugin_->factoryPluginSupport), kDefaults);
  EXPECT_EQ(plugin_->serviceKind, DDS_NO_SERVICE_QOS);
  EXPECT_EQ(plugin_->factory, nullptr);
  EXPECT_EQ(REDAInlineList_getFirst(&plugin_->proxyTypeSupportInfoList), nullptr);
}

TEST_F(FactoryXmlPluginTest, ATableWithAnyEntryMissingIsRefusedAndTheOldOneKept) {
  // Each of the twelve positions is emptied in turn, so a completeness check that forgot one entry
  // would fail on exactly that pass.
  for (size_t missing = 0; missing < 12; ++missing) {
    SCOPED_TRACE(missing);
    ApiLogCapture log;
    // Only this copy is edited. The plug-in's own table stays complete, so every pass starts again
    // from a full one.
    DDS_FactoryPluginSupport table = plugin_->factoryPluginSupport;
    // Clear entry number `missing` through its address in the record, in entry order.
    std::vector<void *> before = entries(table);
    // Holds the addresses of the entries themselves so that one can be cleared by number. With
    // missing at 2, the third slot clears createPublisher, and position 2 of the address list must
    // then be null.
    void **slots[] = {
        reinterpret_cast<void **>(&table.createParticipant), reinterpret_cast<void **>(&table.deleteParticipant),
        reinterpret_cast<void **>(&table.createPublisher), reinterpret_cast<void **>(&table.getImplicitPublisher),
        reinterpret_cast<void **>(&table.createSubscriber), reinterpret_cast<void **>(&table.getImplicitSubscriber),
        reinterpret_cast<void **>(&table.createTopic),
        reinterpret_cast<void **>(&table.createContentFilteredTopic),
        reinterpret_cast<void **>(&table.createDataWriter), reinterpret_cast<void **>(&table.createDataReader),
        reinterpret_cast<void **>(&table.createDynamicDataProxyTypeSupport),
        reinterpret_cast<void **>(&table.createUserProxyTypeSupport)};
    *slots[missing] = nullptr;
    const std::vector<void *> after = entries(table);
    // Checks the test's own set-up: exactly one entry was cleared, and it sits at the position
    // that the slot order promised.
    EXPECT_EQ(std::count(after.begin(), after.end(), nullptr), 1);
    EXPECT_EQ(after[missing], nullptr);
    EXPECT_FALSE(DDS_FactoryXmlPlugin_setFactoryPluginSupportI(plugin_, &table));
    EXPECT_TRUE(log.contains("ERROR: Bad parameter: FactoryPluginSupport. Incomplete implementation"));
    EXPECT_EQ(entries(plugin_->factoryPluginSupport), before);
  }
  ApiLogCapture log;
  EXPECT_FALSE(DDS_FactoryXmlPlugin_setFactoryPluginSupportI(plugin_, nullptr));
  // The table passed here is complete, so the null plug-in is the only reason left for the
  // refusal.
  EXPECT_FALSE(DDS_FactoryXmlPlugin_setFactoryPluginSupportI(nullptr, &plugin_->factoryPluginSupport));
  EXPECT_EQ(log.count("self == ((void *)0) || factoryPluginSupport == ((void *)0)"), 2);
}

TEST_F(FactoryXmlPluginTest, NullPluginIsRefusedEverywhere) {
  ApiLogCapture log;
  EXPECT_FALSE(DDS_FactoryXmlPlugin_initialize(nullptr, nullptr));
  DDS_FactoryXmlPlugin_finalize(nullptr);
  DDS_FactoryXmlPlugin_delete(nullptr);
  EXPECT_EQ(DDS_FactoryXmlPlugin_setServiceQos(nullptr, DDS_PERSISTENCE_SERVICE_QOS), DDS_RETCODE_BAD_PARAMETER);
  // Four calls were made and four messages are expected, so none of them may pass over the null
  // silently, not even the two that return nothing.
  EXPECT_EQ(log.count("self == ((void *)0)"), 4);
}

TEST_F(FactoryXmlPluginTest, UserTypesApplyToEveryParticipantAndANameIsRecordedOnce) {
  ApiLogCapture log;
  ASSERT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(plugin_, noRegister, "Shapes::Square"), DDS_RETCODE_OK);
  // The nil handle asks without naming a participant, which finds the record whoever it belongs
  // to. The record itself must then carry a handle that is not valid, the mark of one that applies
  // to all participants.
  DDS_ProxyTypeSupportInfo *info = DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, &DDS_HANDLE_NIL,
                                                                                  "Shapes::Square");
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->participantHandle.isValid);
  ASSERT_NE(info->proxyTypeSupport, nullptr);
  EXPECT_EQ(info->proxyTypeSupport->registerType, &DDS_UserProxyTypeSupport_registerType);
  // No record was ever added for this handle, so finding the same record shows that the one for
  // all participants answers for it.
  const DDS_InstanceHandle_t someone = validHandle(3);
  EXPECT_EQ(DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, &someone, "Shapes::Square"), info);

  // The second recording of the name fails and deletes its new proxy (the heap count shows it).
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
  EXPECT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(plugin_, noRegister, "Shapes::Square"), DDS_RETCODE_ERROR);
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap);
  EXPECT_TRUE(log.contains("Type registration information already exists for registered type name \"Shapes::Square\""));
  EXPECT_TRUE(log.contains(
      "DDS_FactoryXmlPlugin_addUserTypeInfo:!add user type information for registered type name \"Shapes::Square\""));
  // A proxy of one participant under the name is refused as well.
  DDS_ProxyTypeSupport *proxy = countedProxy();
  // The record for all participants already matches this handle, so a narrower record under the
  // same name counts as a duplicate.
  EXPECT_EQ(DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &someone, "Shapes::Square", proxy), nullptr);
  // The registry did not take the refused proxy over, so it must be released here for the
  // fixture's heap check to hold.
  DDS_ProxyTypeSupport_delete(proxy);
}

TEST_F(FactoryXmlPluginTest, UserTypeRefusals) {
  ApiLogCapture log;
  const std::string check =
      "self == ((void *)0) || userTypeInfo == ((void *)0) || registeredTypeName == ((void *)0)";
  // Each of the three calls passes one null among otherwise usable arguments, so each part of the
  // condition is tried by itself.
  EXPECT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(nullptr, noRegister, "T"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(plugin_, nullptr, "T"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(plugin_, noRegister, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count(check), 3);
  // An entry that makes no proxy.
  plugin_->factoryPluginSupport.createUserProxyTypeSupport = [](DDS_UserProxyTypeSupport_RegisterTypeFunction) {
    return static_cast<DDS_ProxyTypeSupport *>(nullptr);
  };
  // The call goes through the entry in the plug-in's table, which now yields null. That must end
  // as a general error, not a bad parameter, and the lookup below shows that no record was left
  // under the name.
  EXPECT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(plugin_, noRegister, "T"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("!create UserProxyTypeSupport"));
  EXPECT_EQ(DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, &DDS_HANDLE_NIL, "T"), nullptr);
}

// A record matches when the names are equal and either the handles are equal, length included, or
// one of the two is nil. Adding uses the same rule to detect duplicates, which is why both are
// tested together.
TEST_F(FactoryXmlPluginTest, RegistryMatchingRule) {
  const DDS_InstanceHandle_t p1 = validHandle(1);
  const DDS_InstanceHandle_t p2 = validHandle(2);
  const DDS_InstanceHandle_t p1Short = validHandle(1, 12);
  // Added first on purpose: a later query for all participants under this name has to return this
  // record and not the one added for the second participant.
  DDS_ProxyTypeSupportInfo *forP1 = DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &p1, "B", countedProxy());
  ASSERT_NE(forP1, nullptr);
  DDS_ProxyTypeSupportInfo *forAll = DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &DDS_HANDLE_NIL, "A",
                                                                                 countedProxy());
  ASSERT_NE(forAll, nullptr);

  // One query with the record it must return, or null when nothing may match.
  struct Case {
    const DDS_InstanceHandle_t *handle;
    const char *name;
    DDS_ProxyTypeSupportInfo *expected;
  };
  const Case cases[] = {
      {&p1, "B", forP1},               // same participant
      {&p2, "B", nullptr},             // another participant
      {&p1Short, "B", nullptr},        // same octets, another length
      {&DDS_HANDLE_NIL, "B", forP1},   // a query for all participants
      {&p2, "A", forAll},              // a record for all participants
      {&p1, "a", nullptr},             // names are case-sensitive
      {&p1, "B ", nullptr},            // and compared whole
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.handle->keyHash[0]));
    EXPECT_EQ(DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, c.handle, c.name), c.expected);
  }
  // A record is added only when none matches: another participant's is, the same one's and one
  // for all participants are not.
  DDS_ProxyTypeSupportInfo *forP2 = DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &p2, "B", countedProxy());
  ASSERT_NE(forP2, nullptr);
  EXPECT_EQ(DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, &p2, "B"), forP2);
  // Insertion order: a query for all participants finds the first.
  EXPECT_EQ(DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, &DDS_HANDLE_NIL, "B"), forP1);
  // The first handle collides with its own record. The nil handle collides with any record of the
  // name, although none named B was added for all participants.
  for (const DDS_InstanceHandle_t *h : {&p1, &DDS_HANDLE_NIL}) {
    ApiLogCapture log;
    DDS_ProxyTypeSupport *proxy = countedProxy();
    EXPECT_EQ(DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, h, "B", proxy), nullptr);
    EXPECT_TRUE(log.contains("already exists for registered type name \"B\""));
    // A refused proxy stays the caller's.
    EXPECT_EQ(g_proxyFinalizes, 0);
    // Deleting the proxy raises the count to 1, so it is reset for the next pass. Otherwise the
    // check for zero would fail there for a reason unrelated to the refusal.
    DDS_ProxyTypeSupport_delete(proxy);
    g_proxyFinalizes = 0;
  }
  ApiLogCapture log;
  EXPECT_EQ(DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, &p1, nullptr), nullptr);
  // Borrows a proxy that the registry already holds, just to have one that is not null. The call
  // is refused for its name, so the proxy does not end up in two records.
  EXPECT_EQ(DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &p1, nullptr, forP1->proxyTypeSupport), nullptr);
  EXPECT_EQ(DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &p1, "C", nullptr), nullptr);
  EXPECT_TRUE(log.contains("registeredTypeName == ((void *)0)"));
  // The two refused additions account for the two messages. The lookup takes no proxy and so
  // cannot log this condition.
  EXPECT_EQ(log.count("registeredTypeName == ((void *)0) || proxyTypeSupport == ((void *)0)"), 2);
}

TEST_F(FactoryXmlPluginTest, FinalizeDeletesEveryRecordWithItsProxyAndClearsTheTable) {
  const DDS_InstanceHandle_t p1 = validHandle(1);
  ASSERT_NE(DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &p1, "A", countedProxy()), nullptr);
  ASSERT_NE(DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &p1, "B", countedProxy()), nullptr);
  ASSERT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(plugin_, noRegister, "C"), DDS_RETCODE_OK);
  // Called directly and not through delete, so that the plug-in's memory is still there to be
  // inspected afterwards.
  DDS_FactoryXmlPlugin_finalize(plugin_);
  // Three records were added but two releases are expected: the proxy for the user type came from
  // the table's entry and does not carry the counting hook.
  EXPECT_EQ(g_proxyFinalizes, 2);
  EXPECT_EQ(REDAInlineList_getFirst(&plugin_->proxyTypeSupportInfoList), nullptr);
  // Finalizing leaves all twelve entries null, not the defaults, so the plug-in cannot create
  // anything through its table afterwards.
  EXPECT_EQ(entries(plugin_->factoryPluginSupport), std::vector<void *>(12, nullptr));
  // A second finalize (the fixture's delete) finds nothing left.
}

// Ownership of the proxy passes to the registry only when the record has been added. A failure
// part of the way must leave the proxy untouched and no record to be found.
TEST_F(FactoryXmlPluginTest, RecordCreationFailureKeepsTheProxyTheCallers) {
  const DDS_InstanceHandle_t p1 = validHandle(1);
  DDS_ProxyTypeSupport *proxy = countedProxy();
  ASSERT_NE(proxy, nullptr);
  // Fails the first allocation on one pass and the second on the next. The same proxy serves both
  // passes, which works only because a failed addition does not release it. Memory left over from
  // a half-made record would show in the fixture's heap check.
  for (int64_t n = 0; n < 2; ++n) {
    ApiLogCapture log;
    DDS_ProxyTypeSupportInfo *info = nullptr;
    EXPECT_TRUE(korvane::test::failAllocation(
        n, [&] { info = DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(plugin_, &p1, "A", proxy); }));
    EXPECT_EQ(info, nullptr);
    EXPECT_TRUE(log.contains("!create ProxyTypeSupportInfo"));
    EXPECT_EQ(DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(plugin_, &p1, "A"), nullptr);
  }
  // Read before the test's own delete, which adds one to the count.
  EXPECT_EQ(g_proxyFinalizes, 0);
  DDS_ProxyTypeSupport_delete(proxy);
}

// Does without the fixture, because here the creation of the plug-in is itself what has to fail.
TEST(FactoryXmlPluginLifeTest, CreationSurvivesEachAllocationFailing) {
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
  // A trial run counts the allocations of one creation and deletion, so the loop below follows the
  // code if that number changes.
  const int64_t allocations =
      korvane::test::countAllocations([] { DDS_FactoryXmlPlugin_delete(DDS_FactoryXmlPlugin_new(nullptr)); });
  // With a count of zero the loop would not run and the test would pass without having tried
  // anything.
  ASSERT_GE(allocations, 1);
  for (int64_t n = 0; n < allocations; ++n) {
    ApiLogCapture log;
    DDS_FactoryXmlPlugin *p = nullptr;
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { p = DDS_FactoryXmlPlugin_new(nullptr); }));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(log.contains("no space on heap for structure"));
  }
  // A creation that fails at a later allocation must give back what the earlier ones obtained, or
  // the count would have grown over the loop.
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap);
}

TEST(FactoryXmlPluginNameTest, ComposesBaseTokenAndIndexWithinTheCallersRoom) {
  struct Case {
    const char *base;
    int index;
    const char *expected;
  };
  const Case cases[] = {
      {"A", 3, "A#3"},
      {"Participant", 1, "Participant#1"},
      {"P", 0, "P#0"},
      {"P", INT_MAX, "P#2147483647"},
      {"", 12, "#12"},
      {"P", -5, "P#-5"},
      {"P", INT_MIN, "P#-214748364"},  // one character past the room: cut, never overrun
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    // Room for the base name, one token character, ten digits and the terminator. For base P that
    // is 1 + 1 + 10 + 1 = 13, which "P#2147483647" fills exactly with its 12 characters and
    // terminator. The smallest int needs 14, so its last digit is dropped.
    const size_t room = std::strlen(c.base) + 1 + 10 + 1;
    // The eight extra characters keep their asterisks unless something is written past the room,
    // and the loop below looks at each of them.
    std::vector<char> buffer(room + 8, '*');
    DDSEntityConfigManage_composeName(buffer.data(), c.base, DDS_FACTORY_XML_PLUGIN_NAME_TOKEN, c.index);
    EXPECT_STREQ(buffer.data(), c.expected);
    for (size_t i = room; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], '*') << i;
    }
  }
  ApiLogCapture log;
  char buffer[8] = "keep";
  DDSEntityConfigManage_composeName(buffer, nullptr, "#", 1);
  DDSEntityConfigManage_composeName(buffer, "A", nullptr, 1);
  DDSEntityConfigManage_composeName(nullptr, "A", "#", 1);
  // The first two calls were given this buffer together with a null name or token, so its old
  // content shows that refusal comes before any writing.
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(log.count("compositeName == ((void *)0) || baseName == ((void *)0) || token == ((void *)0)"), 3);
}

TEST(FactoryXmlPluginQosSourceTest, EitherMarkerNameAsksForTheConfigurationsQos) {
  // The string object keeps the same characters at another address, so a test that compared
  // pointers would miss it.
  std::string markerCopy = DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER;  // compared by content
  char *marker = const_cast<char *>(DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER);
  char *copy = markerCopy.data();
  char lib[] = "Lib";
  char prof[] = "Prof";
  struct Case {
    char *library;
    char *profile;
    bool expected;
    const char *note;  // which name the note says counts, or null for no note
  };
  const Case cases[] = {
      {nullptr, nullptr, false, nullptr}, {lib, prof, false, nullptr}, {marker, marker, true, nullptr},
      {copy, marker, true, nullptr},      {marker, prof, true, "library"}, {nullptr, copy, true, "profile"},
      {lib, marker, true, "profile"},
  };
  // One of the two query functions, with the pair of names it reads and the notes it logs when the
  // library or the profile name alone holds the marker.
  struct Test {
    DDS_Boolean (*fn)(const DDS_DomainParticipantConfigParams_t *);
    bool participant;
    const char *libraryNote;
    const char *profileNote;
  };
  const Test tests[] = {
      {DDS_FactoryXmlPlugin_isParticipantQosFromConfigurationRequired, true,
       "participant_qos_library_name indicates to use the QoS specified in the configuration file.\nThe content of "
       "participant_qos_profile_name will be ignored",
       "participant_qos_profile_name indicates to use the QoS specified in the configuration file.\nThe content of "
       "participant_qos_library_name will be ignored"},
      {DDS_FactoryXmlPlugin_isDomainEntityQosFromConfigurationRequired, false,
       "domain_entity_qos_library_name indicates to use the QoS specified in the configuration file.\nThe content "
       "of domain_entity_qos_profile_name will be ignored",
       "domain_qos_profile_name indicates to use the QoS specified in the configuration file.\nThe content of "
       "domain_entity_qos_library_name will be ignored"},
  };
  for (const Test &t : tests) {
    for (const Case &c : cases) {
      // A null name is replaced by a word for the trace, since appending a null character pointer
      // to a string is undefined.
      SCOPED_TRACE(std::string(t.participant ? "participant " : "entity ") + (c.library ? c.library : "null") +
                   " / " + (c.profile ? c.profile : "null"));
      ApiLogCapture log;
      DDS_DomainParticipantConfigParams_t params{};
      params.domain_id = -1;
      // The other pair holds the marker both times: only the tested pair may count.
      if (t.participant) {
        params.participant_qos_library_name = c.library;
        params.participant_qos_profile_name = c.profile;
        params.domain_entity_qos_library_name = lib;
        params.domain_entity_qos_profile_name = marker;
      } else {
        params.domain_entity_qos_library_name = c.library;
        params.domain_entity_qos_profile_name = c.profile;
        params.participant_qos_library_name = marker;
        params.participant_qos_profile_name = lib;
      }
      EXPECT_EQ(t.fn(&params) != 0, c.expected);
      // Picks the text by which name won. For marker and prof it is the library note, for lib and
      // marker the profile note. When both names hold the marker nothing is being ignored, so no
      // note is due.
      const char *note = c.note == nullptr ? nullptr : std::strcmp(c.note, "library") == 0 ? t.libraryNote
                                                                                           : t.profileNote;
      if (note != nullptr) {
        EXPECT_TRUE(log.text().find(note) != std::string::npos) << log.text();
      }
      // Counting the phrase shared by all four notes also catches a second note, or one logged
      // when none is due.
      EXPECT_EQ(log.count("indicates to use the QoS"), note != nullptr ? 1 : 0) << log.text();
    }
    ApiLogCapture log;
    EXPECT_FALSE(t.fn(nullptr));
    EXPECT_TRUE(log.contains("configParams == ((void *)0)"));
  }
}

// A plug-in on a factory record: installing a table and the service kind take the factory lock.
TEST(FactoryXmlPluginOnFactoryTest, InstallsACompleteTableAndTheServiceKindForCreationsToCopy) {
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(factory, nullptr);
  DDS_FactoryXmlPlugin *plugin = DDS_FactoryXmlPlugin_new(factory);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->factory, factory);

  // Starts from the default table and changes a single entry, so the table stays complete and is
  // accepted, yet can be told apart from the defaults.
  DDS_FactoryPluginSupport table = plugin->factoryPluginSupport;
  table.createUserProxyTypeSupport = [](DDS_UserProxyTypeSupport_RegisterTypeFunction) {
    return static_cast<DDS_ProxyTypeSupport *>(nullptr);
  };
  ASSERT_TRUE(DDS_FactoryXmlPlugin_setFactoryPluginSupportI(plugin, &table));
  ASSERT_EQ(DDS_FactoryXmlPlugin_setServiceQos(plugin, DDS_PERSISTENCE_SERVICE_QOS), DDS_RETCODE_OK);

  DDS_FactoryPluginSupport copy{};
  DDS_ServiceQosPolicyKind kind = DDS_NO_SERVICE_QOS;
  ASSERT_EQ(DDS_FactoryXmlPlugin_getCreationSettingsI(plugin, &copy, &kind), DDS_RETCODE_OK);
  EXPECT_EQ(entries(copy), entries(table));
  // Shows that the replacement really took effect. Had the old table still been in place, the copy
  // would equal the defaults.
  EXPECT_NE(entries(copy), kDefaults);
  EXPECT_EQ(kind, DDS_PERSISTENCE_SERVICE_QOS);
  {
    ApiLogCapture log;
    // Each call leaves out one of the two outputs while the other is valid, so both are shown to
    // be required.
    EXPECT_EQ(DDS_FactoryXmlPlugin_getCreationSettingsI(plugin, nullptr, &kind), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_FactoryXmlPlugin_getCreationSettingsI(plugin, &copy, nullptr), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("!precondition"), 2);
  }
  // The installed table is the one user types go through.
  EXPECT_EQ(DDS_FactoryXmlPlugin_addUserTypeInfo(plugin, noRegister, "T"), DDS_RETCODE_ERROR);
  // The plug-in points to the factory, so it is deleted while the factory still exists.
  DDS_FactoryXmlPlugin_delete(plugin);
  EXPECT_EQ(DDS_DomainParticipantFactory_deleteI(factory), DDS_RETCODE_OK);
}

}  // namespace
