// The example programs' profile document: the QoS its profiles give, compared with structures built
// by hand from the defaults, and its parse under every single allocation failure.
#include <gtest/gtest.h>

#include <string>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/participant_qos.h"
#include "api/seq/sequence_extras.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"

namespace {

using namespace korvane::test;

// The directory comes from a macro set at build time, and each parse below reads the file again,
// so it has to be there when the tests run.
const std::string kDocument = std::string(KORVANE_TEST_DATA_DIR) + "/xml_qos/factory_state.xml";
const char *const kProfile = "QEXExampleQosLibrary::FactoryStateData";

// Compares the count of live heap blocks before and after each test. The fixture owns neither
// parser nor tree: a test frees both before it returns, so an ASSERT that fails in between is
// followed by a second failure about blocks left behind.
class XmlQosProfileDocument : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = QEXOsapiHeap_g_outstandingAllocations.load(); }
  void TearDown() override {
    // Reset here whatever the test did, so a countdown armed by one test cannot fail an allocation
    // of the next.
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }
  ApiLogCapture log_;
  int64_t blocks_ = 0;
};

// Reliable with 5 s blocking, transient-local, keep-all: what the document gives both endpoints.
template <typename QOS>
void setEndpointPolicies(QOS *qos) {
  qos->reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  // Both halves of the duration are written, so the expected value does not depend on the
  // default's nanoseconds. The history depth is not set and keeps its default.
  qos->reliability.max_blocking_time.sec = 5;
  qos->reliability.max_blocking_time.nanosec = 0;
  qos->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  qos->history.kind = DDS_KEEP_ALL_HISTORY_QOS;
}

TEST_F(XmlQosProfileDocument, FactoryStateDataGivesTheQosBuiltByHand) {
  DDS_XMLParser *parser = XmlQosParser_create();
  ASSERT_NE(parser, nullptr);
  DDS_XMLObject *root = XmlQosParser_parseFile(parser, kDocument.c_str());
  ASSERT_NE(root, nullptr) << log_.text();
  // The cast is unchecked: a name that led to another kind of object would pass the null check
  // below, so kProfile must name a profile.
  auto *profile = reinterpret_cast<DDS_XMLQosProfile *>(XmlQosParser_lookup(root, kProfile));
  ASSERT_NE(profile, nullptr);
  // Starts as TRUE so that the FALSE expected below must have been written by the getter.
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;

  // The order matters: initialize, fill in the defaults, then change single fields. Filling in the
  // defaults later would undo the changes.
  DDS_DomainParticipantQos participant;
  DDS_DomainParticipantQos_initialize(&participant);
  DDS_DomainParticipantQos_get_defaultI(&participant);
  const char *peers[] = {"builtin.udpv4://127.0.0.1"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&participant.discovery.initial_peers, peers, 1));
  // The first peer list of a participant brings the multicast address of discovery along.
  const char *multicast[] = {"builtin.udpv4://239.255.0.1"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&participant.discovery.multicast_receive_addresses, multicast, 1));
  participant.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(
                &participant.property, "dds.transport.UDPv4.builtin.parent.message_size_max", "65507",
                DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  const DDS_DomainParticipantQos *fromDocument =
      DDS_XMLQosProfile_get_participant_dds_qos(profile, &isDefault, nullptr);
  ASSERT_NE(fromDocument, nullptr);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(fromDocument, &participant)) << log_.text();
  // The equality above gives only yes or no. These checks pin the list lengths and strings
  // themselves, so a wrong address shows up by value.
  ASSERT_EQ(DDSSequence_lengthOf(&fromDocument->discovery.multicast_receive_addresses), 1u);
  EXPECT_STREQ(*DDSSequence_elementOf(&fromDocument->discovery.multicast_receive_addresses, 0),
               "builtin.udpv4://239.255.0.1");
  ASSERT_EQ(DDSSequence_lengthOf(&fromDocument->discovery.initial_peers), 1u);
  EXPECT_STREQ(*DDSSequence_elementOf(&fromDocument->discovery.initial_peers, 0), "builtin.udpv4://127.0.0.1");
  // Only the hand-built structure is finalized. The getter's result belongs to the tree and goes
  // with it in XmlQosParser_freeTree.
  DDS_DomainParticipantQos_finalize(&participant);

  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  DDS_DataWriterQos_get_defaultI(&writer);
  setEndpointPolicies(&writer);
  EXPECT_TRUE(DDS_DataWriterQos_equals(DDS_XMLQosProfile_get_datawriter_dds_qos(profile, &isDefault, "SensorA"),
                                       &writer))
      << log_.text();
  DDS_DataWriterQos_finalize(&writer);

  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  DDS_DataReaderQos_get_defaultI(&reader);
  setEndpointPolicies(&reader);
  EXPECT_TRUE(DDS_DataReaderQos_equals(DDS_XMLQosProfile_get_datareader_dds_qos(profile, &isDefault, nullptr),
                                       &reader))
      << log_.text();
  DDS_DataReaderQos_finalize(&reader);

  // The tree goes first, because freeing it still takes the parser.
  XmlQosParser_freeTree(parser, root);
  XmlQosParser_destroy(parser);
}

// The profile of Sensor* elements derived from FactoryStateData.
TEST_F(XmlQosProfileDocument, SensorElementsInheritFromFactoryStateData) {
  DDS_XMLParser *parser = XmlQosParser_create();
  ASSERT_NE(parser, nullptr);
  DDS_XMLObject *root = XmlQosParser_parseFile(parser, kDocument.c_str());
  ASSERT_NE(root, nullptr) << log_.text();
  auto *sensors = reinterpret_cast<DDS_XMLQosProfile *>(XmlQosParser_lookup(root, "QEXExampleQosLibrary::Sensors"));
  ASSERT_NE(sensors, nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  const DDS_DataWriterQos *sensorA = DDS_XMLQosProfile_get_datawriter_dds_qos(sensors, &isDefault, "SensorA");
  ASSERT_NE(sensorA, nullptr);
  // One profile gives three different writers: SensorA meets a filter and gets depth 8, Alarm
  // meets none and gets depth 1, and no topic name at all gives the volatile one.
  EXPECT_EQ(sensorA->history.kind, DDS_KEEP_LAST_HISTORY_QOS);
  EXPECT_EQ(sensorA->history.depth, 8);
  EXPECT_EQ(sensorA->reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);  // from the base profile's writer
  EXPECT_EQ(sensorA->durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  const DDS_DataWriterQos *alarm = DDS_XMLQosProfile_get_datawriter_dds_qos(sensors, &isDefault, "Alarm");
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->history.depth, 1);  // the last element without filter
  const DDS_DataWriterQos *none = DDS_XMLQosProfile_get_datawriter_dds_qos(sensors, &isDefault, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->durability.kind, DDS_VOLATILE_DURABILITY_QOS);  // the first element without filter
  // The reader comes from the base profile.
  const DDS_DataReaderQos *reader = DDS_XMLQosProfile_get_datareader_dds_qos(sensors, &isDefault, "SensorA");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(reader->history.kind, DDS_KEEP_ALL_HISTORY_QOS);
  XmlQosParser_freeTree(parser, root);
  XmlQosParser_destroy(parser);
}

// Every allocation of the parse failing in turn: nothing is left behind and nothing crashes.
TEST_F(XmlQosProfileDocument, EveryAllocationFailureOfTheParseIsClean) {
  DDS_XMLParser *parser = XmlQosParser_create();
  ASSERT_NE(parser, nullptr);
  // Taken after the parser exists, so its own blocks are part of the baseline and only the parse
  // is measured.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  // A run without failures counts the allocations. An ASSERT inside the lambda leaves only the
  // lambda, not the test.
  const int64_t allocations = korvane::test::countAllocations([&] {
    DDS_XMLObject *root = XmlQosParser_parseFile(parser, kDocument.c_str());
    ASSERT_NE(root, nullptr);
    XmlQosParser_freeTree(parser, root);
  });
  // Guards the loop below, which would pass without testing anything if the count were 0.
  ASSERT_GT(allocations, 10);
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);
  int64_t absorbed = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    DDS_XMLObject *root = nullptr;
    // Only the parse runs under the injected failure; the lookup and the freeing of the tree
    // happen outside the lambda.
    const bool injected =
        korvane::test::failAllocation(n, [&] { root = XmlQosParser_parseFile(parser, kDocument.c_str()); });
    // Holds only if every run reaches allocation n, so a repeated parse must allocate as often as
    // the counted one did.
    EXPECT_TRUE(injected) << "allocation " << n;
    // The participant QoS's defaults absorb a failed allocation of their own (logged, the list left
    // short); any other failure fails the document. Either way the tree is whole or absent.
    if (root != nullptr) {
      EXPECT_NE(XmlQosParser_lookup(root, "QEXExampleQosLibrary::Sensors"), nullptr) << "allocation " << n;
      ++absorbed;
      XmlQosParser_freeTree(parser, root);
    }
    // An ASSERT, because a block lost at one n would make every later comparison fail as well.
    ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before) << "allocation " << n;
  }
  // Integer division: with 101 allocations the limit is 50, so at most 49 failures may be absorbed
  // and the rest must fail the document.
  EXPECT_LT(absorbed, allocations / 2);
  XmlQosParser_destroy(parser);
}

}  // namespace
