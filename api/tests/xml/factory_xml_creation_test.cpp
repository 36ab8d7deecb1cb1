// Entities made from the elements of XML participant configurations: names and multiplicities,
// topics and their types, content-filtered topics, memory properties, the implicit groups, the
// public creations from configuration and the rollback of a failed participant.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "api/base/default_plugin_support.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/xml_config_fixture.h"
#include "api/xml/factory_xml_creation.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_factory_plugin_support.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"

namespace korvane::test {
namespace {

// Drives the creation of DDS entities from XML and checks the outcome through the public API. A
// test loads a configuration as text, then either creates the participant with its entities or
// makes it bare and creates chosen elements in it by their path, such as "L::P::Pub". The helpers
// read names and properties back out of the entities' QoS and turn a null string into "(none)", so
// that absence can be compared like a value. Expected failures are checked by return code, by
// captured log text and by what is left behind. Participants belong to the fixture, so a test that
// makes several in a loop must take each off its list before dropping it.
std::string text(const char *s) { return s == nullptr ? "(none)" : s; }

// Both fields hold "(none)" when the QoS has no such string.
struct Names {
  std::string name;
  std::string role;
};

// The strings are copied into Names before the finalize, which releases the ones inside the QoS.
Names publisherNames(DDS_Publisher *p) {
  DDS_PublisherQos qos;
  DDS_PublisherQos_initialize(&qos);
  DDS_Publisher_get_qos(p, &qos);
  Names n{text(qos.publisher_name.name), text(qos.publisher_name.role_name)};
  DDS_PublisherQos_finalize(&qos);
  return n;
}

// Gives "name/role" for each writer in the order the publisher lists them; the tests compare that
// order as well, so it is part of what they check.
std::vector<std::string> writerNames(DDS_Publisher *p) {
  DDS_DataWriterSeq writers;
  DDS_Publisher_get_all_datawriters(p, &writers);
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < writers.length(); ++i) {
    // A fresh QoS for each writer keeps one writer's strings from showing up in the next.
    DDS_DataWriterQos qos;
    DDS_DataWriterQos_initialize(&qos);
    DDS_DataWriter_get_qos(writers[i], &qos);
    out.push_back(text(qos.publication_name.name) + "/" + text(qos.publication_name.role_name));
    DDS_DataWriterQos_finalize(&qos);
  }
  return out;
}

// A missing property and one with a null value both read as "(none)".
std::string writerProperty(DDS_DataWriter *w, const char *name) {
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  DDS_DataWriter_get_qos(w, &qos);
  DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property(&qos.property, name);
  // The property found lies inside qos, so its value has to be copied before the finalize.
  std::string value = p == nullptr ? "(none)" : text(p->value);
  DDS_DataWriterQos_finalize(&qos);
  return value;
}

// Reader counterpart of writerProperty, with the same rule: copy the value first, finalize
// afterwards.
std::string readerProperty(DDS_DataReader *r, const char *name) {
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  DDS_DataReader_get_qos(r, &qos);
  DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property(&qos.property, name);
  std::string value = p == nullptr ? "(none)" : text(p->value);
  DDS_DataReaderQos_finalize(&qos);
  return value;
}

// Counts by walking the plug-in's linked list under the factory lock, so the list cannot change
// midway. No call that could fail stands between lock and unlock.
int registryRecords(DDS_DomainParticipantFactory *factory) {
  DDS_FactoryXmlPlugin *plugin = DDS_DomainParticipantFactory_get_factory_plugin_supportI(factory);
  int n = 0;
  DDS_DomainParticipantFactory_lockI(factory);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&plugin->proxyTypeSupportInfoList); node != nullptr;
       node = node->next) {
    ++n;
  }
  DDS_DomainParticipantFactory_unlockI(factory);
  return n;
}

// Supplies a configuration in which type Lot and topic LotTopic are already declared, so a test's
// body needs only the elements it is about.
class XmlEntityCreationTest : public XmlConfigFixture {
 protected:
  // A participant library "L" with one participant "P" of the test QoS holding body.
  void loadParticipant(const std::string &body, const std::string &participantExtra = "",
                       const std::string &qosExtra = "") {
    // A fatal failure leaves only the function it happens in, so this macro ends the helper and
    // the tests wrap their call to it in the same macro.
    ASSERT_NO_FATAL_FAILURE(load(R"(<domain_participant_library name="L">
      <domain_participant name="P" domain_ref="DL::D">)" + testParticipantQos(nullptr, qosExtra) + participantExtra + R"(
        <register_type name="Lot" type_ref="Lot"/>
        <topic name="LotTopic" register_type_ref="Lot"/>
        )" + body + R"(
      </domain_participant></domain_participant_library>)"));
  }
  // The configuration's participant "L::P" made alone, without its entities (the teardown deletes
  // it); null, with a failure, when the configuration has no such participant.
  DDS_DomainParticipant *plainParticipant() {
    DDS_FactoryXmlPlugin *plugin = DDS_DomainParticipantFactory_get_factory_plugin_supportI(factory_);
    DDS_XMLParticipant *xml = DDS_XMLParticipant_narrow(
        DDS_XMLObject_lookup(DDS_DomainParticipantFactory_get_xml_rootI(factory_), "L::P"));
    // ASSERT macros need a void function, so the failure is added by hand and null is returned.
    if (xml == nullptr) {
      ADD_FAILURE() << "no participant L::P in the configuration";
      return nullptr;
    }
    // The false at the end leaves out the contained entities, which lets a test create them one by
    // one.
    DDS_DomainParticipant *p =
        DDS_FactoryXmlPlugin_createParticipant(plugin, xml, &DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE, false);
    keep(p);
    return p;
  }
};

// Three publishers with two elements of two writers each give four writers per publisher. A copy
// after the first gets "#" and its index, while the role stays the element's name.
TEST_F(XmlEntityCreationTest, MultiplicitiesNameEveryCopy) {
  ASSERT_NO_FATAL_FAILURE(loadParticipant(R"(
      <publisher name="Pub" multiplicity="3">
        <data_writer name="W" topic_ref="LotTopic" multiplicity="2"/>
        <data_writer name="Named" topic_ref="LotTopic" multiplicity="2">
          <datawriter_qos><publication_name><name>X</name></publication_name></datawriter_qos>
        </data_writer>
      </publisher>)"));
  DDS_DomainParticipant *p = fromConfig("L::P");
  ASSERT_NE(p, nullptr);
  DDS_PublisherSeq publishers;
  ASSERT_EQ(DDS_DomainParticipant_get_publishers(p, &publishers), DDS_RETCODE_OK);
  ASSERT_EQ(publishers.length(), 3);
  // The first copy has the bare name; numbering starts with "#1" at the second.
  const char *const expected[] = {"Pub", "Pub#1", "Pub#2"};
  for (DDS_Long i = 0; i < 3; ++i) {
    const Names n = publisherNames(publishers[i]);
    EXPECT_EQ(n.name, expected[i]);
    EXPECT_EQ(n.role, "Pub");
    // An explicit publication name is taken as it stands for both copies, with no "#1", so they
    // can be told from the W writers but not from each other. Their role is still the element
    // name.
    EXPECT_EQ(writerNames(publishers[i]),
              (std::vector<std::string>{"W/W", "W#1/W", "X/Named", "X/Named"}));
  }
}

// Creates topics one at a time in a bare participant and watches which types get registered on the
// way. The types are a built-in one, the Lot type the configuration registers, and "Shape", which
// it refers to without registering.
TEST_F(XmlEntityCreationTest, TopicsAndTheirTypes) {
  ASSERT_NO_FATAL_FAILURE(loadParticipant(R"(
      <topic name="Keyed" register_type_ref="DDS::KeyedString"/>
      <topic name="Again" register_type_ref="Lot"/>
      <topic name="Shapes" register_type_ref="Shape"/>)"));
  // A plain participant of the same configuration, without its entities, to assert topics into.
  DDS_DomainParticipant *p = plainParticipant();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "LotTopic"), nullptr) << "no contained entities";

  // An existing topic of that name is returned whatever its type.
  DDS_Topic *existing = DDS_DomainParticipant_create_topic(p, "LotTopic", "DDS::String", &DDS_TOPIC_QOS_DEFAULT,
                                                           nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(existing, nullptr);
  // The same pointer must come back although the element asks for Lot and the topic was made with
  // DDS::String.
  EXPECT_EQ(DDS_DomainParticipant_create_topic_from_config(p, "L::P::LotTopic"), existing);

  // A built-in type name registers nothing of the registry; the user type Lot is one record for
  // every topic that uses it.
  const int records = registryRecords(factory_);
  DDS_Topic *keyed = DDS_DomainParticipant_create_topic_from_config(p, "L::P::Keyed");
  ASSERT_NE(keyed, nullptr);
  EXPECT_STREQ(DDS_TopicDescription_get_type_name(DDS_Topic_as_topicdescription(keyed)), "DDS::KeyedString");
  DDS_Topic *again = DDS_DomainParticipant_create_topic_from_config(p, "L::P::Again");
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(DDS_TopicDescription_get_type_name(DDS_Topic_as_topicdescription(again)), "Lot");
  // Neither the built-in type nor the repeated use of Lot may have added a record.
  EXPECT_EQ(registryRecords(factory_), records);

  // A type neither defined nor recorded fails until it is recorded.
  {
    ApiLogCapture log;
    // The capture covers this call alone, so the message must come from it.
    EXPECT_EQ(DDS_DomainParticipant_create_topic_from_config(p, "L::P::Shapes"), nullptr);
    EXPECT_TRUE(log.contains("type support or XML RegisterType \"Shape\" not found in XML Participant \"P\""))
        << log.text();
  }
  // Lot's own registration function is recorded under the name "Shape"; the element that has just
  // failed can then be created without reloading the configuration.
  ASSERT_EQ(DDS_DomainParticipantFactory_register_type_support(factory_, &LotTypeSupport_register_type, "Shape"),
            DDS_RETCODE_OK);
  EXPECT_NE(DDS_DomainParticipant_create_topic_from_config(p, "L::P::Shapes"), nullptr);

  // A topic configuration must sit directly in a participant configuration.
  EXPECT_EQ(DDS_DomainParticipant_create_topic_from_config(p, "L::P"), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_create_topic_from_config(p, "L::P::Nothing"), nullptr);
}

// The filtered-topic name of reader R on LotTopic is "LotTopic::" and the filter's name.
TEST_F(XmlEntityCreationTest, ContentFilteredTopicNamesStayBelow255Characters) {
  const std::string prefix = "LotTopic::";
  // With the 10 characters of the prefix, 245 letters make a name of 255 and 242 letters a name of
  // 252.
  const std::string name255(255 - prefix.size(), 'f');
  const std::string name252(252 - prefix.size(), 'g');
  // Builds a reader element whose filter name can be varied. The comparison sign must be written
  // as an entity to keep the XML well formed.
  auto reader = [](const std::string &element, const std::string &filter) {
    return "<data_reader name=\"" + element + "\" topic_ref=\"LotTopic\" multiplicity=\"2\"><filter name=\"" +
           filter + "\" kind=\"builtin.sql\"><expression>id &gt; 1</expression></filter></data_reader>";
  };
  ASSERT_NO_FATAL_FAILURE(loadParticipant("<subscriber name=\"S\">" + reader("Short", "LotFilter") + "</subscriber>" +
                                          "<subscriber name=\"S255\">" + reader("Long", name255) + "</subscriber>" +
                                          "<subscriber name=\"S252\">" + reader("Fit", name252) + "</subscriber>" +
                                          "<subscriber name=\"Lone\"/>",
                                          "",
                                          // Room for the long names in the readers' filter properties.
                                          "<resource_limits><contentfilter_property_max_length>1024"
                                          "</contentfilter_property_max_length></resource_limits>"));
  DDS_DomainParticipant *p = plainParticipant();
  ASSERT_NE(p, nullptr);
  // Left disabled: the teardown deletes disabled readers of content-filtered topics, which must
  // leave their topics free to go.
  DDS_Subscriber *subscriber =
      DDS_DomainParticipant_create_subscriber(p, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(subscriber, nullptr);
  // An element to create, the code expected, and the topic names of the readers that must exist
  // afterwards.
  struct Case {
    const char *configuration;
    DDS_ReturnCode_t result;
    std::vector<std::string> descriptions;
  };
  // At 255 characters the first copy still succeeds, but "#1" brings the second to 257 and the
  // call fails, which leaves one reader. At 252 the second copy comes to 254 and both succeed.
  const Case cases[] = {
      {"L::P::S::Short", DDS_RETCODE_OK, {"LotTopic::LotFilter", "LotTopic::LotFilter#1"}},
      // Created again: the existing content-filtered topics are used.
      {"L::P::S::Short", DDS_RETCODE_OK, {"LotTopic::LotFilter", "LotTopic::LotFilter#1"}},
      {"L::P::S255::Long", DDS_RETCODE_ERROR, {prefix + name255}},
      {"L::P::S252::Fit", DDS_RETCODE_OK, {prefix + name252, prefix + name252 + "#1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.configuration);
    // A new sequence per case, so that readers from an earlier case cannot count towards this one.
    DDS_DataReaderSeq readers;
    ApiLogCapture log;
    EXPECT_EQ(DDS_Subscriber_create_datareaders_from_config(subscriber, &readers, c.configuration), c.result);
    std::vector<std::string> got;
    for (DDS_Long i = 0; i < readers.length(); ++i) {
      // A failed creation may leave null entries in the sequence, and these are passed over.
      if (readers[i] != nullptr) got.push_back(DDS_TopicDescription_get_name(DDS_DataReader_get_topicdescription(readers[i])));
    }
    EXPECT_EQ(got, c.descriptions);
    if (c.result != DDS_RETCODE_OK) {
      // The failure has to come from composing the name and not from some other step.
      EXPECT_TRUE(log.contains("!compose ContentFilteredTopic name")) << log.text();
    }
  }
  EXPECT_EQ(DDS_Subscriber_create_datareaders_from_config(subscriber, nullptr, "L::P::Lone"), DDS_RETCODE_BAD_PARAMETER)
      << "a subscriber element is no reader configuration";
  // The loop deletes nothing, so the readers of the four cases are still here. They must go before
  // the content-filtered topics they read from can be deleted.
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(subscriber), DDS_RETCODE_OK);
}

// Sets the minimum sample buffer size once to 1024 and once to -1. The first must appear as
// properties of the writer, the reader and the participant; the second must write none of them.
TEST_F(XmlEntityCreationTest, SampleBufferMinSizeWritesThePoolProperties) {
  for (const char *size : {"1024", "-1"}) {
    SCOPED_TRACE(size);
    // For -1 the properties must be absent, not present with the text "-1".
    const bool bounded = std::string(size) != "-1";
    // The configuration is loaded anew in each round, as the size stands in the participant's QoS.
    ASSERT_NO_FATAL_FAILURE(loadParticipant(R"(
        <publisher name="Pub"><data_writer name="W" topic_ref="LotTopic"/></publisher>
        <subscriber name="Sub"><data_reader name="R" topic_ref="LotTopic"/></subscriber>)",
                                            std::string("<memory_management><sample_buffer_min_size>") + size +
                                                "</sample_buffer_min_size><sample_buffer_trim_to_size>true"
                                                "</sample_buffer_trim_to_size></memory_management>"));
    DDS_DomainParticipant *p = fromConfig("L::P");
    ASSERT_NE(p, nullptr);
    // The writer can be looked up by name, while the reader below is reached through the lists of
    // subscribers and readers. The length checks make index 0 the right one.
    DDS_DataWriter *w = DDS_Publisher_lookup_datawriter_by_name(DDS_DomainParticipant_lookup_publisher_by_name(p, "Pub"), "W");
    ASSERT_NE(w, nullptr);
    DDS_SubscriberSeq subscribers;
    ASSERT_EQ(DDS_DomainParticipant_get_subscribers(p, &subscribers), DDS_RETCODE_OK);
    ASSERT_EQ(subscribers.length(), 1);
    DDS_DataReaderSeq readers;
    ASSERT_EQ(DDS_Subscriber_get_all_datareaders(subscribers[0], &readers), DDS_RETCODE_OK);
    ASSERT_EQ(readers.length(), 1);
    // The minimum size from the XML is expected under the pool's maximum buffer size, for the
    // writer here and for the reader below.
    EXPECT_EQ(writerProperty(w, "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size"),
              bounded ? "1024" : "(none)");
    EXPECT_EQ(readerProperty(readers[0], "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size"),
              bounded ? "1024" : "(none)");
    OwnedParticipantQos qos;
    ASSERT_EQ(DDS_DomainParticipant_get_qos(p, &qos.q), DDS_RETCODE_OK);
    // The content filter's two settings are properties of the participant, not of an endpoint.
    DDS_Property_t *min = DDS_PropertyQosPolicyHelper_lookup_property(
        &qos.q.property, "dds.content_filter.sql.deserialized_sample.min_buffer_size");
    DDS_Property_t *trim = DDS_PropertyQosPolicyHelper_lookup_property(
        &qos.q.property, "dds.content_filter.sql.deserialized_sample.trim_to_size");
    EXPECT_EQ(min == nullptr ? "(none)" : text(min->value), bounded ? "1024" : "(none)");
    // The "true" of the XML comes back as "1". With an unbounded size it is not written at all,
    // although the XML still says true.
    EXPECT_EQ(trim == nullptr ? "(none)" : text(trim->value), bounded ? "1" : "(none)");
    // The participant is dropped within the loop, so it must first leave the fixture's list or the
    // teardown would meet a deleted one. It was added last, which makes pop_back the right call.
    participants_.pop_back();
    drop(p);
  }
}

// Compares a participant that has a writer and a reader directly inside it with one whose writer
// sits in a named publisher. The name "implicit" may appear in the default group QoS only in the
// first case.
TEST_F(XmlEntityCreationTest, ImplicitGroupsAreNamedOnlyForTheParticipantsOwnEndpoints) {
  for (bool own : {true, false}) {
    SCOPED_TRACE(own ? "writers and readers in the participant" : "none of its own");
    ASSERT_NO_FATAL_FAILURE(loadParticipant(
        own ? R"(<data_writer name="OwnW" topic_ref="LotTopic"/><data_reader name="OwnR" topic_ref="LotTopic"/>)"
            : R"(<publisher name="Pub"><data_writer name="W" topic_ref="LotTopic"/></publisher>)"));
    DDS_DomainParticipant *p = fromConfig("L::P");
    ASSERT_NE(p, nullptr);
    DDS_PublisherQos publisherQos;
    DDS_PublisherQos_initialize(&publisherQos);
    // The names are looked for in the default QoS, so they can be checked without creating a
    // group.
    ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(p, &publisherQos), DDS_RETCODE_OK);
    EXPECT_EQ(text(publisherQos.publisher_name.name), own ? "implicit" : "(none)");
    EXPECT_EQ(text(publisherQos.publisher_name.role_name), own ? "implicit" : "(none)");
    DDS_PublisherQos_finalize(&publisherQos);
    DDS_SubscriberQos subscriberQos;
    DDS_SubscriberQos_initialize(&subscriberQos);
    ASSERT_EQ(DDS_DomainParticipant_get_default_subscriber_qos(p, &subscriberQos), DDS_RETCODE_OK);
    EXPECT_EQ(text(subscriberQos.subscriber_name.name), own ? "implicit" : "(none)");
    DDS_SubscriberQos_finalize(&subscriberQos);
    if (own) {
      // The participant's own writer must already be in the implicit publisher, with its element
      // name as both name and role.
      EXPECT_EQ(writerNames(DDS_DomainParticipant_get_implicit_publisher(p)),
                std::vector<std::string>{"OwnW/OwnW"});
      // The participant's own creation from configuration goes through the implicit publisher.
      DDS_DataWriterSeq writers;
      // This makes a further writer from an element that was already used when the participant was
      // created.
      EXPECT_EQ(DDS_DomainParticipant_create_datawriter_from_config(p, &writers, "L::P::OwnW"), DDS_RETCODE_OK);
      ASSERT_EQ(writers.length(), 1);
      // Comparing the publishers shows that no new one was made for this writer.
      EXPECT_EQ(DDS_DataWriter_get_publisher(writers[0]), DDS_DomainParticipant_get_implicit_publisher(p));
      DDS_DataReaderSeq readers;
      EXPECT_EQ(DDS_DomainParticipant_create_datareaders_from_config(p, &readers, "L::P::OwnR"), DDS_RETCODE_OK);
      EXPECT_EQ(readers.length(), 1);
    }
    // As in the test above, off the list first and then dropped, before the next round loads its
    // configuration.
    participants_.pop_back();
    drop(p);
  }
}

// The participant already holds two publishers and two subscribers from its creation. Creating the
// elements again must make further copies, and the sequences must hold just the new ones.
TEST_F(XmlEntityCreationTest, GroupsFromConfigurationFillTheOutputSequences) {
  ASSERT_NO_FATAL_FAILURE(loadParticipant(R"(
      <publisher name="Pub" multiplicity="2"><data_writer name="W" topic_ref="LotTopic"/></publisher>
      <subscriber name="Sub" multiplicity="2"><data_reader name="R" topic_ref="LotTopic"/></subscriber>)"));
  DDS_DomainParticipant *p = fromConfig("L::P");
  ASSERT_NE(p, nullptr);
  DDS_PublisherSeq publishers;
  ASSERT_EQ(DDS_DomainParticipant_create_publishers_from_config(p, &publishers, "L::P::Pub"), DDS_RETCODE_OK);
  // Two and not four: the publishers made along with the participant are not listed.
  ASSERT_EQ(publishers.length(), 2);
  for (DDS_Long i = 0; i < 2; ++i) {
    EXPECT_EQ(writerNames(publishers[i]), std::vector<std::string>{"W/W"});
  }
  // Numbering starts afresh with each call, so the second new copy is "Pub#1" again although that
  // name is in use.
  EXPECT_EQ(publisherNames(publishers[1]).name, "Pub#1");
  DDS_SubscriberSeq subscribers;
  ASSERT_EQ(DDS_DomainParticipant_create_subscribers_from_config(p, &subscribers, "L::P::Sub"), DDS_RETCODE_OK);
  EXPECT_EQ(subscribers.length(), 2);
  ApiLogCapture log;
  // An element of the wrong kind and a null participant count as bad parameters, whereas a path
  // that leads nowhere is a plain error. The null sequence is no obstacle, since these calls have
  // nothing to return.
  EXPECT_EQ(DDS_DomainParticipant_create_publishers_from_config(p, nullptr, "L::P::Sub"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_create_publishers_from_config(p, nullptr, "L::Nothing"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DomainParticipant_create_publishers_from_config(nullptr, nullptr, "L::P::Pub"),
            DDS_RETCODE_BAD_PARAMETER);
}

// A failure in the second publisher element deletes everything made before it.
TEST_F(XmlEntityCreationTest, AFailedElementRollsTheParticipantBack) {
  ASSERT_NO_FATAL_FAILURE(load(R"(<domain_library name="DL2"><domain name="D2" domain_id="4">
      <topic name="Elsewhere" register_type_ref="Absent"/></domain></domain_library>
    <domain_participant_library name="L">
      <domain_participant name="P" domain_ref="DL2::D2">)" + testParticipantQos() + R"(
        <register_type name="Lot" type_ref="Lot"/>
        <topic name="LotTopic" register_type_ref="Lot"/>
        <publisher name="First" multiplicity="2"><data_writer name="W" topic_ref="LotTopic"/></publisher>
        <publisher name="Second"><data_writer name="Bad" topic_ref="Elsewhere"/></publisher>
      </domain_participant></domain_participant_library>)"));
  EXPECT_EQ(fromConfig("L::P"), nullptr);
  // A null result alone would not show a participant left behind in the factory, hence the count.
  EXPECT_EQ(participantCount(), 0);
  // Nothing of the first publisher element is left to find either.
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "P"), nullptr);
}

// The writers' and readers' creation reports its failure (the text gave OK after printing it).
TEST_F(XmlEntityCreationTest, EndpointCreationFromConfigurationReturnsItsFailure) {
  ASSERT_NO_FATAL_FAILURE(load(R"(<domain_library name="DL2"><domain name="D2" domain_id="4">
      <topic name="Elsewhere" register_type_ref="Absent"/></domain></domain_library>
    <domain_participant_library name="L">
      <domain_participant name="P" domain_ref="DL2::D2">)" + testParticipantQos() + R"(
        <publisher name="Pub"><data_writer name="Bad" topic_ref="Elsewhere"/></publisher>
        <subscriber name="Sub"><data_reader name="Bad" topic_ref="Elsewhere"/></subscriber>
      </domain_participant>
      <domain_participant name="Bare" domain_ref="DL2::D2">)" + testParticipantQos() + R"(</domain_participant>
      </domain_participant_library>)"));
  // Confirms that the endpoints do fail when the participant is created as a whole.
  EXPECT_EQ(fromConfig("L::P"), nullptr);
  DDS_DomainParticipant *bare = fromConfig("L::Bare");
  ASSERT_NE(bare, nullptr);
  DDS_Publisher *publisher =
      DDS_DomainParticipant_create_publisher(bare, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDS_Subscriber *subscriber =
      DDS_DomainParticipant_create_subscriber(bare, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  // The path names an element of P while the publisher belongs to Bare: a configuration can be
  // used outside the participant it is written in.
  EXPECT_EQ(DDS_Publisher_create_datawriters_from_config(publisher, nullptr, "L::P::Pub::Bad"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_Subscriber_create_datareaders_from_config(subscriber, nullptr, "L::P::Sub::Bad"), DDS_RETCODE_ERROR);
}

// Names the configuration needs that the participant already holds otherwise: a topic element
// whose name is a content-filtered topic's, and a reader filter whose composed name is a
// content-filtered topic's (used, with a warning) or a plain topic's (a failure).
TEST_F(XmlEntityCreationTest, TakenTopicAndFilteredTopicNames) {
  ASSERT_NO_FATAL_FAILURE(loadParticipant(R"(
      <topic name="Filtered" register_type_ref="Lot"/>
      <subscriber name="S"><data_reader name="R" topic_ref="LotTopic"><filter name="Taken" kind="builtin.sql">
        <expression>id &gt; 1</expression></filter></data_reader>
        <data_reader name="Q" topic_ref="LotTopic"><filter name="Plain" kind="builtin.sql">
        <expression>id &gt; 2</expression></filter></data_reader></subscriber>)"));
  DDS_DomainParticipant *p = plainParticipant();
  ASSERT_NE(p, nullptr);
  // The related topic comes first, as both content-filtered topics are built on it.
  DDS_Topic *lotTopic = DDS_DomainParticipant_create_topic_from_config(p, "L::P::LotTopic");
  ASSERT_NE(lotTopic, nullptr);
  DDS_StringSeq noParameters;
  DDS_ContentFilteredTopic *filtered =
      DDS_DomainParticipant_create_contentfilteredtopic(p, "Filtered", lotTopic, "id > 0", &noParameters);
  // This is the name composed for reader R, from the topic name, "::" and the filter name. The
  // expression equals the one in R's filter.
  DDS_ContentFilteredTopic *taken =
      DDS_DomainParticipant_create_contentfilteredtopic(p, "LotTopic::Taken", lotTopic, "id > 1", &noParameters);
  // The same composed form for reader Q, but taken by an ordinary topic.
  DDS_Topic *plain = DDS_DomainParticipant_create_topic(p, "LotTopic::Plain", "Lot", &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                                        DDS_STATUS_MASK_NONE);
  ASSERT_TRUE(filtered != nullptr && taken != nullptr && plain != nullptr);
  {
    ApiLogCapture log;
    // A content-filtered topic is no DDS_Topic, so it cannot be handed out in place of the one
    // asked for.
    EXPECT_EQ(DDS_DomainParticipant_create_topic_from_config(p, "L::P::Filtered"), nullptr);
  }
  DDS_Subscriber *subscriber =
      DDS_DomainParticipant_create_subscriber(p, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(subscriber, nullptr);
  {
    ApiLogCapture log;
    DDS_DataReaderSeq readers;
    ASSERT_EQ(DDS_Subscriber_create_datareaders_from_config(subscriber, &readers, "L::P::S::R"), DDS_RETCODE_OK)
        << log.text();
    ASSERT_EQ(readers.length(), 1);
    // The reader must use the very object made above and not a second one of the same name.
    EXPECT_EQ(DDS_DataReader_get_topicdescription(readers[0]), DDS_ContentFilteredTopic_as_topicdescription(taken));
    EXPECT_TRUE(log.contains("ContentFilteredTopic with name\"LotTopic::Taken\" already exists.")) << log.text();
  }
  {
    ApiLogCapture log;
    DDS_DataReaderSeq readers;
    EXPECT_NE(DDS_Subscriber_create_datareaders_from_config(subscriber, &readers, "L::P::S::Q"), DDS_RETCODE_OK);
    // The sequence may have grown before the failure, but it must not offer a reader.
    for (DDS_Long i = 0; i < readers.length(); ++i) EXPECT_EQ(readers[i], nullptr);
    EXPECT_TRUE(log.contains("!create ContentFilteredTopic \"LotTopic::Plain\" from XML DataReader")) << log.text();
    // The failed creation must leave the topic that held the name in place.
    EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "LotTopic::Plain"), DDS_Topic_as_topicdescription(plain));
  }
  // Readers go first, then the subscriber, then the content-filtered topics: DDS refuses to delete
  // a content-filtered topic while a reader still uses it.
  EXPECT_EQ(DDS_Subscriber_delete_contained_entities(subscriber), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(p, subscriber), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(p, filtered), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(p, taken), DDS_RETCODE_OK);
}

// A writer creation that fails for the second copy of a writer element: the first copy stays in
// the publisher and in the output sequence, and the failure is returned.
std::atomic<int> g_writersLeft{0};
// Stands in for the default writer creation and lets through as many calls as g_writersLeft says.
// fetch_sub returns the value before the subtraction, so a counter of 1 lets one call pass; the
// next sees 0 and fails, as do later ones with negative values.
DDS_DataWriter *failingCreateDataWriter(DDS_Publisher *publisher, DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                        const DDS_DataWriterListener *listener, DDS_StatusMask mask) {
  if (g_writersLeft.fetch_sub(1) <= 0) return nullptr;
  return DDS_DefaultPluginSupport_create_datawriter(publisher, topic, qos, listener, mask);
}

// The participant is first created in the normal way, and the failing function is put in
// afterwards, so that only the second creation of the element W is affected.
TEST_F(XmlEntityCreationTest, AFailedSecondWriterCopyLeavesTheFirst) {
  ASSERT_NO_FATAL_FAILURE(
      loadParticipant(R"(<publisher name="Pub"><data_writer name="W" topic_ref="LotTopic" multiplicity="2"/></publisher>)"));
  DDS_DomainParticipant *p = fromConfig("L::P");
  ASSERT_NE(p, nullptr);
  DDS_Publisher *publisher = DDS_DomainParticipant_lookup_publisher_by_name(p, "Pub");
  ASSERT_NE(publisher, nullptr);
  ASSERT_EQ(writerNames(publisher), (std::vector<std::string>{"W/W", "W#1/W"}));
  // The entries go by position, so their order must follow the fields of the structure. Apart from
  // the writer creation they are the defaults.
  DDS_FactoryPluginSupport table = {
      DDS_DefaultPluginSupport_create_participant,
      DDS_DefaultPluginSupport_delete_participant,
      DDS_DefaultPluginSupport_create_publisher,
      DDS_DefaultPluginSupport_get_implicit_publisher,
      DDS_DefaultPluginSupport_create_subscriber,
      DDS_DefaultPluginSupport_get_implicit_subscriber,
      DDS_DefaultPluginSupport_create_topic,
      DDS_DefaultPluginSupport_create_contentfilteredtopic,
      failingCreateDataWriter,
      DDS_DefaultPluginSupport_create_datareader,
      DDS_DefaultPluginSupport_create_dynamicdata_proxy_type_support,
      DDS_DefaultPluginSupport_create_user_proxy_type_support,
  };
  ASSERT_EQ(DDS_DomainParticipantFactory_set_factory_plugin_support(factory_, &table), DDS_RETCODE_OK);
  // One writer may be made: the first copy succeeds and the second gets null.
  g_writersLeft = 1;
  DDS_DataWriterSeq writers;
  ApiLogCapture log;
  EXPECT_NE(DDS_Publisher_create_datawriters_from_config(publisher, &writers, "L::P::Pub::W"), DDS_RETCODE_OK);
  // The sequence may have been sized for both copies, so a longer one is accepted as long as the
  // entries after the first are null.
  ASSERT_GE(writers.length(), 1);
  ASSERT_NE(writers[0], nullptr);
  for (DDS_Long i = 1; i < writers.length(); ++i) EXPECT_EQ(writers[i], nullptr);
  EXPECT_EQ(DDS_DataWriter_get_publisher(writers[0]), publisher);
  // The two writers from the participant's creation are untouched, and the surviving copy follows
  // them. It is called "W" again because the numbering belongs to the call.
  EXPECT_EQ(writerNames(publisher), (std::vector<std::string>{"W/W", "W#1/W", "W/W"}));
}

}  // namespace
}  // namespace korvane::test
