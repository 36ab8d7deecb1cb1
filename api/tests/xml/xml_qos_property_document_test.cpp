// Partition, property, discovery, reliability, reader data lifecycle and logging read from whole
// documents: the start-tag reader's list resets, member kinds and inherit attribute meet the
// readers, and profiles inherit through their base.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "korvane/dds_property_qos_policy.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;
using namespace korvane::test;

using Names = std::vector<std::string>;

// Switched on during static initialization, before a test allocates anything. SetUp asserts the
// result, since the block counts would mean nothing without monitoring.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// The document's own properties, in list order (the defaults' system properties left out).
std::vector<std::pair<std::string, std::string>> ownProperties(DDS_PropertyQosPolicy *policy) {
  std::vector<std::pair<std::string, std::string>> out;
  for (DDS_Long i = 0; i < DDS_PropertySeq_get_length(&policy->value); ++i) {
    DDS_Property_t *p = DDS_PropertySeq_get_reference(&policy->value, i);
    const std::string name = p->name;
    // The test document gives its properties names of one letter or with the prefix doc. at the
    // start. So p and doc.create_function_ptr are kept, while a name such as dds.transport is
    // dropped.
    if (name.size() == 1 || name.find("doc.") == 0) {
      out.emplace_back(name, p->value);
    }
  }
  return out;
}

// Base sets values of each kind. Derived changes part of them and adds others, which shows merging
// by name for properties and replacement for the partition list. Replace turns inheritance off for
// its properties and gives an empty partition list. A change to Base shows in the expectations of
// all three profiles.
const char *const kDocument = R"(<dds>
  <qos_library name="L">
    <qos_profile name="Base">
      <participant_qos>
        <discovery>
          <initial_peers><element>builtin.udpv4://127.0.0.1</element></initial_peers>
        </discovery>
        <property>
          <value>
            <element><name>p</name><value>1</value></element>
            <element><name>q</name><value>2</value><propagate>true</propagate></element>
          </value>
        </property>
      </participant_qos>
      <publisher_qos>
        <partition><name><element>A</element><element>B</element></name></partition>
      </publisher_qos>
      <datareader_qos>
        <reliability>
          <kind>RELIABLE_RELIABILITY_QOS</kind>
          <max_blocking_time><sec>5</sec></max_blocking_time>
        </reliability>
        <reader_data_lifecycle>
          <autopurge_disposed_samples_delay><sec>3</sec><nanosec>7</nanosec></autopurge_disposed_samples_delay>
        </reader_data_lifecycle>
        <resource_limits><max_samples>LENGTH_UNLIMITED</max_samples></resource_limits>
      </datareader_qos>
      <participant_factory_qos>
        <logging><verbosity>WARNING</verbosity><output_file>out.log</output_file></logging>
      </participant_factory_qos>
    </qos_profile>
    <qos_profile name="Derived" base_name="Base">
      <participant_qos>
        <property>
          <value>
            <element><name>p</name><value>9</value></element>
            <element><name>r</name><value>3</value></element>
            <element><name>doc.create_function_ptr</name><value>0x401000</value></element>
          </value>
        </property>
        <discovery>
          <enabled_transports><element>udpv4</element></enabled_transports>
        </discovery>
      </participant_qos>
      <publisher_qos>
        <partition><name><element>C</element></name></partition>
      </publisher_qos>
      <datareader_qos>
        <reliability><max_blocking_time><nanosec>9</nanosec></max_blocking_time></reliability>
      </datareader_qos>
    </qos_profile>
    <qos_profile name="Replace" base_name="Base">
      <participant_qos>
        <property inherit="false">
          <value>
            <element><name>p</name><value>9</value></element>
            <element><name>r</name><value>3</value></element>
          </value>
        </property>
      </participant_qos>
      <publisher_qos><partition><name/></partition></publisher_qos>
    </qos_profile>
  </qos_library>
</dds>
)";

// Owns the parser and the one tree a test stores in root_, and checks that both give back all
// their heap blocks. A test that parses further trees has to free them itself.
class XmlQosPropertyDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    // Counted before the parser is created, so its blocks have to be returned as well.
    blocksBefore_ = heapBlocksInUse();
    parser_ = XmlQosParser_create();
    ASSERT_NE(parser_, nullptr);
  }
  void TearDown() override {
    // Runs with a null root when a test stored none, so freeing null has to stay allowed.
    XmlQosParser_freeTree(parser_, root_);
    XmlQosParser_destroy(parser_);
    EXPECT_EQ(heapBlocksInUse(), blocksBefore_) << "the trees and the parser leave no block behind";
  }
  // The cast does not check the kind, so the name has to be that of a profile.
  DDS_XMLQosProfile *profile(const char *name) {
    return reinterpret_cast<DDS_XMLQosProfile *>(XmlQosParser_lookup(root_, name));
  }

  DDS_XMLParser *parser_ = nullptr;
  DDS_XMLObject *root_ = nullptr;
  int64_t blocksBefore_ = 0;
};

TEST_F(XmlQosPropertyDocuments, ListsInheritAndReplaceThroughTheBaseProfile) {
  ApiLogCapture log;
  root_ = XmlQosParser_parseString(parser_, kDocument);
  ASSERT_NE(root_, nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;

  DDS_DomainParticipantQos *base =
      DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(profile("L::Base"), &isDefault);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  using Props = std::vector<std::pair<std::string, std::string>>;
  // The pairs are compared in list order, so these checks pin the positions as well as the values.
  EXPECT_EQ(ownProperties(&base->property), (Props{{"p", "1"}, {"q", "2"}}));
  EXPECT_EQ(DDS_PropertyQosPolicyHelper_lookup_property(&base->property, "q")->propagate, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(namesOf(&base->discovery.initial_peers), Names{"builtin.udpv4://127.0.0.1"});
  // The document names no multicast address; it comes along with the list of initial peers.
  EXPECT_EQ(namesOf(&base->discovery.multicast_receive_addresses), Names{"builtin.udpv4://239.255.0.1"});

  DDS_DomainParticipantQos *derived =
      DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(profile("L::Derived"), &isDefault);
  ASSERT_NE(derived, nullptr);
  // Base gives p=1 and q=2, Derived gives p=9 and r=3. The value of p is changed where it stands,
  // q is kept and r goes to the end, which makes p=9, q=2, r=3.
  EXPECT_EQ(ownProperties(&derived->property), (Props{{"p", "9"}, {"q", "2"}, {"r", "3"}}));
  // Derived has a discovery element of its own, but it sets only the transports, so the peers of
  // Base remain.
  EXPECT_EQ(namesOf(&derived->discovery.initial_peers), Names{"builtin.udpv4://127.0.0.1"});
  EXPECT_EQ(namesOf(&derived->discovery.enabled_transports), Names{"udpv4"});
  // A code address is never taken from a document; the document still loads.
  EXPECT_EQ(DDS_PropertyQosPolicyHelper_lookup_property(&derived->property, "doc.create_function_ptr"), nullptr);
  EXPECT_EQ(log.count("doc.create_function_ptr"), 1);

  DDS_DomainParticipantQos *replaced =
      DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(profile("L::Replace"), &isDefault);
  ASSERT_NE(replaced, nullptr);
  // With inherit set to false the merge does not happen: q is gone and p is a new entry.
  EXPECT_EQ(ownProperties(&replaced->property), (Props{{"p", "9"}, {"r", "3"}}));
  // Counts the whole list, because ownProperties hides the system properties. A length of 2 shows
  // that those of the defaults were dropped too.
  EXPECT_EQ(DDS_PropertySeq_get_length(&replaced->property.value), 2);

  EXPECT_EQ(namesOf(&DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(profile("L::Base"), &isDefault)->partition.name),
            (Names{"A", "B"}));
  // Unlike properties, a partition list is not merged: C replaces A and B.
  EXPECT_EQ(
      namesOf(&DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(profile("L::Derived"), &isDefault)->partition.name),
      Names{"C"});
  // An empty name element still counts as given, so it clears the inherited A and B and does not
  // leave them in place.
  EXPECT_TRUE(
      namesOf(&DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(profile("L::Replace"), &isDefault)->partition.name)
          .empty());
}

TEST_F(XmlQosPropertyDocuments, NestedMembersReachTheirFields) {
  root_ = XmlQosParser_parseString(parser_, kDocument);
  ASSERT_NE(root_, nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  // Filled with the defaults to compare the fields that neither profile sets, so the test does not
  // repeat the default values as numbers.
  DDS_DataReaderQos defaults;
  DDS_DataReaderQos_initialize(&defaults);
  DDS_DataReaderQos_get_defaultI(&defaults);

  DDS_DataReaderQos *reader = DDS_XMLQosProfile_get_datareader_dds_qos_no_topicI(profile("L::Derived"), &isDefault);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(reader->reliability.max_blocking_time.sec, 5);     // from the base
  EXPECT_EQ(reader->reliability.max_blocking_time.nanosec, 9u);  // the derived element's
  // LENGTH_UNLIMITED in the document is stored as -1; like the reliability kind, it was set in
  // Base only.
  EXPECT_EQ(reader->resource_limits.max_samples, -1);
  const DDS_ReaderDataLifecycleQosPolicy &lifecycle = reader->reader_data_lifecycle;
  EXPECT_EQ(lifecycle.autopurge_disposed_samples_delay.sec, 3);
  EXPECT_EQ(lifecycle.autopurge_disposed_samples_delay.nanosec, 7u);
  // Base sets only the delay for disposed samples. The neighbouring delays have to keep their
  // defaults, which would fail if a nested value reached the wrong field.
  EXPECT_EQ(lifecycle.autopurge_nowriter_samples_delay.sec, defaults.reader_data_lifecycle.autopurge_nowriter_samples_delay.sec);
  EXPECT_EQ(lifecycle.autopurge_disposed_instances_delay.sec,
            defaults.reader_data_lifecycle.autopurge_disposed_instances_delay.sec);
  // Finalized before the test ends, or its blocks would be counted in TearDown.
  DDS_DataReaderQos_finalize(&defaults);

  // Index 0 stands for entity_factory and index 1 for logging. The 7 in both makes sure that the 0
  // expected below was written.
  DDS_Long given[2] = {7, 7};
  DDS_DomainParticipantFactoryQos *factory =
      DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(profile("L::Base"), given, &isDefault);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->logging.verbosity, ZOVA_CONFIG_LOG_VERBOSITY_WARNING);
  ASSERT_NE(factory->logging.output_file, nullptr);
  EXPECT_STREQ(factory->logging.output_file, "out.log");
  EXPECT_EQ(given[0], 0);  // entity_factory not given
  EXPECT_EQ(given[1], 1);  // logging given
}

TEST_F(XmlQosPropertyDocuments, RefusalsNameTheirLine) {
  struct Row {
    const char *body;  // inside participant_qos or publisher_qos (line 4 onwards)
    const char *kind;
    const char *error;
  };
  const Row rows[] = {
      {"<property><value>\n<element>\n<value>v</value>\n</element></value></property>", "participant_qos",
       "Parse error at line 6: property element has no name specified"},
      {"<property><value>\n<element><name>a</name></element>\n</value></property>", "participant_qos",
       "Parse error at line 5: property element has no value specified"},
      {"<property><value>\n<element><name>a</name><value>1</value></element>\n<element/>\n</value></property>",
       "participant_qos", "Parse error at line 6: property element has no name specified"},
      {"<partition>\n<name>A</name></partition>", "publisher_qos",
       "Parse error at line 5: The element name cannot contain text"},
      {"<discovery>\n<element>x</element></discovery>", "participant_qos",
       "Parse error at line 5: field does not exist in qos policy"},
      {"<property inherit=\"perhaps\"></property>", "participant_qos", "boolean expected"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.error);
    const std::string document = std::string("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<") +
                                 row.kind + ">" + row.body + "</" + row.kind + ">\n</qos_profile>\n</qos_library>\n</dds>\n";
    // A new capture for each row, so the message of an earlier row cannot satisfy this one. The
    // parser, in contrast, is shared: a refused document has to leave it usable for the next.
    ApiLogCapture log;
    DDS_XMLObject *root = XmlQosParser_parseString(parser_, document.c_str());
    EXPECT_EQ(root, nullptr);
    // Normally frees null. If a document is accepted against expectation, its tree is released
    // here, so TearDown does not report a second failure about blocks.
    XmlQosParser_freeTree(parser_, root);
    EXPECT_TRUE(log.contains(row.error));
  }
}

}  // namespace
