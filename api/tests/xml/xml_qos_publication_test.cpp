// The readers of presentation, publish mode (a writer's and the participant's three discovery
// writers') and the publisher protocol: member tables, flow-controller names, priority words and
// refusals, called as the end-tag reader calls them and through whole documents.
#include <gtest/gtest.h>

#include <string>

#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/tests/xml/xml_qos_publication_document.h"
#include "api/xml/xml_publication_elements.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_publication_qos_policies.h"
#include "platform/heap.h"
#include "xml/object.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

using Handler = void (*)(DDS_XMLQos *, const char *, const char *, DDS_XMLContext *);

TEST(XmlQosPresentation, MembersInPublisherAndSubscriber) {
  struct Row {
    const char *tag;
    const char *text;
    const char *error;  // null: accepted
  };
  // Enumerators are taken by full name in any case, with or without the DDS_ prefix. The short
  // form "GROUP" and the number "2" are refused, an empty boolean is refused, and an unknown
  // member passes without a message.
  const Row rows[] = {
      {"access_scope", "topic_presentation_qos", nullptr},
      {"ACCESS_SCOPE", "DDS_HIGHEST_OFFERED_PRESENTATION_QOS", nullptr},
      {"access_scope", "GROUP", "The value associated to the tag 'access_scope' is not valid"},
      {"Access_Scope", "2", "The value associated to the tag 'access_scope' is not valid"},
      {"coherent_access", "yes", nullptr},
      {"ordered_access", "0", nullptr},
      {"ordered_access", "off", "Parse error: boolean expected"},
      {"coherent_access", "", "Parse error: boolean expected"},
      {"unknown_member", "whatever", nullptr},
  };
  // Both kinds have a presentation policy, in different places of the record, so each row runs
  // against both.
  for (DDS_XMLQosKind kind : {DDS_XML_PUBLISHER_QOS, DDS_XML_SUBSCRIBER_QOS}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.tag) + "=" + row.text + " kind " + std::to_string(kind));
      QosRecord record(kind);
      DDS_XMLContext context{};
      ApiLogCapture log;
      DDS_XMLQos_onEndPresentationElement(record.get(), row.tag, row.text, &context);
      EXPECT_EQ(context.error, row.error == nullptr ? 0 : 1);
      if (row.error != nullptr) {
        // Exactly one message for one refusal: a second report of the same error would fail here.
        EXPECT_EQ(log.count(row.error), 1) << log.text();
      }
    }
  }

  // The rows above check only whether a text is accepted; from here on the stored values are
  // checked, on one record whose fields keep what earlier calls wrote.
  QosRecord record(DDS_XML_SUBSCRIBER_QOS);
  DDS_XMLContext context{};
  DDS_PresentationQosPolicy &p = record->qos.subscriber.presentation;
  DDS_XMLQos_onEndPresentationElement(record.get(), "access_scope", "topic_presentation_qos", &context);
  EXPECT_EQ(p.access_scope, DDS_TOPIC_PRESENTATION_QOS);
  DDS_XMLQos_onEndPresentationElement(record.get(), "coherent_access", "yes", &context);
  EXPECT_EQ(p.coherent_access, DDS_BOOLEAN_TRUE);
  DDS_XMLQos_onEndPresentationElement(record.get(), "ordered_access", "true", &context);
  EXPECT_EQ(p.ordered_access, DDS_BOOLEAN_TRUE);
  // Follows a true on purpose: a false that was never written would not show on a field that was
  // false already.
  DDS_XMLQos_onEndPresentationElement(record.get(), "ordered_access", "0", &context);
  EXPECT_EQ(p.ordered_access, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(context.error, 0);
  // A refused enumerator leaves the field as it was.
  ApiLogCapture log;
  DDS_XMLQos_onEndPresentationElement(record.get(), "access_scope", "GROUP", &context);
  EXPECT_EQ(p.access_scope, DDS_TOPIC_PRESENTATION_QOS);
  EXPECT_EQ(context.error, 1);
}

TEST(XmlQosPublishMode, KindAndPriority) {
  struct Row {
    const char *tag;
    const char *text;
    DDS_Long priority;  // expected priority when the tag is priority
    const char *error;  // null: accepted
  };
  // AUTOMATIC gives -1 and UNDEFINED gives 0, in any case and with none, part or all of the
  // prefix. LENGTH_UNLIMITED also gives -1, and plain integers are read with a sign or in
  // hexadecimal, so "0x10" gives 16. A kind needs its full name; neither "ASYNCHRONOUS" nor "1"
  // will do.
  const Row rows[] = {
      {"priority", "AUTOMATIC", -1, nullptr},
      {"priority", "Undefined", 0, nullptr},
      {"PRIORITY", "dds_publication_priority_automatic", -1, nullptr},
      {"priority", "PUBLICATION_PRIORITY_UNDEFINED", 0, nullptr},
      {"priority", "priority_automatic", -1, nullptr},
      {"priority", "DDS_PUBLICATION_PRIORITY_UNDEFINED", 0, nullptr},
      {"priority", "LENGTH_UNLIMITED", -1, nullptr},
      {"priority", "0x10", 16, nullptr},
      {"priority", "12", 12, nullptr},
      {"priority", "-7", -7, nullptr},
      {"priority", "high", 5, "Parse error: integer expected"},
      {"kind", "ASYNCHRONOUS", 5, "The value associated to the tag 'kind' is not valid"},
      {"KIND", "1", 5, "The value associated to the tag 'kind' is not valid"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_PublishModeQosPolicy &mode = record->qos.writer.publish_mode;
    // 5 is the result of no accepted row, so an accepted text that left the field unwritten would
    // show.
    mode.priority = 5;
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndPublishModeElement(record.get(), row.tag, row.text, &context);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0) << log.text();
      EXPECT_EQ(mode.priority, row.priority);
    } else {
      EXPECT_EQ(context.error, 1);
      EXPECT_EQ(log.count(row.error), 1) << log.text();
      // A refused row must leave the kind at its default, also when the refused member was kind
      // itself.
      EXPECT_EQ(mode.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
    }
  }

  QosRecord record(DDS_XML_DATAWRITER_QOS);
  DDS_XMLContext context{};
  // Asynchronous comes first because synchronous is the default: setting that alone would pass
  // even if nothing were written. The next call then shows the way back.
  DDS_XMLQos_onEndPublishModeElement(record.get(), "Kind", "dds_asynchronous_publish_mode_qos", &context);
  EXPECT_EQ(record->qos.writer.publish_mode.kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
  DDS_XMLQos_onEndPublishModeElement(record.get(), "kind", "SYNCHRONOUS_PUBLISH_MODE_QOS", &context);
  EXPECT_EQ(record->qos.writer.publish_mode.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
  EXPECT_EQ(context.error, 0);
}

TEST(XmlQosPublishMode, FlowControllerNames) {
  // Taken outside the inner block, so that the records in it are destroyed before the count is
  // compared again at the end of the test.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    struct Row {
      const char *text;
      const char *stored;
    };
    // The three built-in names are recognised in any case, with or without DDS_, and stored in
    // their full upper-case form. Anything else is stored letter for letter, including
    // "fixed_rate", which is only the beginning of a built-in name, and the empty string.
    const Row rows[] = {
        {"fixed_rate_flow_controller_name", "DDS_FIXED_RATE_FLOW_CONTROLLER_NAME"},
        {"DDS_DEFAULT_FLOW_CONTROLLER_NAME", "DDS_DEFAULT_FLOW_CONTROLLER_NAME"},
        {"Default_Flow_Controller_Name", "DDS_DEFAULT_FLOW_CONTROLLER_NAME"},
        {"dds_on_demand_flow_controller_name", "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME"},
        {"ON_DEMAND_FLOW_CONTROLLER_NAME", "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME"},
        {"dds.flow_controller.token_bucket.fast_flow", "dds.flow_controller.token_bucket.fast_flow"},
        {"fixed_rate", "fixed_rate"},
        {"", ""},
    };
    for (const Row &row : rows) {
      SCOPED_TRACE(row.text);
      QosRecord record(DDS_XML_DATAWRITER_QOS);
      DDS_PublishModeQosPolicy &mode = record->qos.writer.publish_mode;
      // The default points at the constant itself, which must never be released.
      ASSERT_EQ(mode.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
      DDS_XMLContext context{};
      DDS_XMLQos_onEndPublishModeElement(record.get(), "flow_controller_name", row.text, &context);
      EXPECT_EQ(context.error, 0);
      ASSERT_NE(mode.flow_controller_name, nullptr);
      EXPECT_STREQ(mode.flow_controller_name, row.stored);
      // Always a string of the policy's own, never one of the constants.
      EXPECT_NE(mode.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
      EXPECT_NE(mode.flow_controller_name, DDS_FIXED_RATE_FLOW_CONTROLLER_NAME);
      EXPECT_NE(mode.flow_controller_name, DDS_ON_DEMAND_FLOW_CONTROLLER_NAME);
    }

    // A second name replaces the first, which is released (the heap count below shows it).
    QosRecord record(DDS_XML_DATAWRITER_QOS);
    DDS_PublishModeQosPolicy &mode = record->qos.writer.publish_mode;
    DDS_XMLContext context{};
    DDS_XMLQos_onEndPublishModeElement(record.get(), "flow_controller_name", "first", &context);
    // One name is held at this point. Replacing it frees one string and allocates another, so the
    // count must come out the same; a first name left behind would make it one higher.
    const int64_t withFirst = QEXOsapiHeap_g_outstandingAllocations.load();
    DDS_XMLQos_onEndPublishModeElement(record.get(), "flow_controller_name", "second", &context);
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), withFirst);
    EXPECT_STREQ(mode.flow_controller_name, "second");

    // A name pointing at another constant is left alone too.
    DDS_String_free(mode.flow_controller_name);
    // The cast only fits the constant to the non-const field. The text behind it is not the
    // policy's own and must be neither written nor freed.
    mode.flow_controller_name = const_cast<char *>(DDS_ON_DEMAND_FLOW_CONTROLLER_NAME);
    const int64_t withConstant = QEXOsapiHeap_g_outstandingAllocations.load();
    DDS_XMLQos_onEndPublishModeElement(record.get(), "flow_controller_name", "third", &context);
    // Exactly one more: "third" was allocated and nothing was released for it, as the name before
    // it was a constant.
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), withConstant + 1);
    EXPECT_STREQ(DDS_ON_DEMAND_FLOW_CONTROLLER_NAME, "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME");

    // A failed copy: the old name released, none held, the internal error reported.
    ApiLogCapture log;
    // Countdown 0 fails the very next allocation, which is the copy of "fourth".
    QEXOsapiHeap_setFailureCountdown(0);
    DDS_XMLQos_onEndPublishModeElement(record.get(), "flow_controller_name", "fourth", &context);
    QEXOsapiHeap_setFailureCountdown(-1);
    // The old name is already gone when the copy fails, so the field has to be null; a pointer
    // left here would lead to freed memory when the record is cleaned up.
    EXPECT_EQ(mode.flow_controller_name, nullptr);
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(log.count("Internal error while parsing line 0: duplicate string"), 1) << log.text();
    // "third" had raised the count to withConstant + 1. Its release brings it back, and the failed
    // copy adds nothing.
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), withConstant);
  }
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);
}

TEST(XmlQosPublishMode, DiscoveryWritersChosenByTarget) {
  struct Row {
    int32_t target;
    // A pointer to member, so that one row can name its policy independently of a record and be
    // compared with each member of the list below.
    DDS_PublishModeQosPolicy DDS_DiscoveryConfigQosPolicy::*expected;
  };
  // The target number alone decides which of the participant's writers the publish_mode members go
  // to. Numbers outside 0 to 2 are covered by KindWithoutThePolicyIsAPrecondition.
  const Row rows[] = {
      {0, &DDS_DiscoveryConfigQosPolicy::publication_writer_publish_mode},
      {1, &DDS_DiscoveryConfigQosPolicy::subscription_writer_publish_mode},
      {2, &DDS_DiscoveryConfigQosPolicy::service_request_writer_publish_mode},
  };
  // Includes the participant state writer, which no target selects, so it must keep its defaults
  // in all three runs.
  const DDS_PublishModeQosPolicy DDS_DiscoveryConfigQosPolicy::*all[] = {
      &DDS_DiscoveryConfigQosPolicy::publication_writer_publish_mode,
      &DDS_DiscoveryConfigQosPolicy::subscription_writer_publish_mode,
      &DDS_DiscoveryConfigQosPolicy::service_request_writer_publish_mode,
      &DDS_DiscoveryConfigQosPolicy::participant_state_writer_publish_mode,
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.target);
    QosRecord record(DDS_XML_PARTICIPANT_QOS);
    record->_publishModeTarget = row.target;
    DDS_XMLContext context{};
    // The target is set once and has to hold for all three members, since each arrives in a call
    // of its own.
    DDS_XMLQos_onEndPublishModeElement(record.get(), "kind", "ASYNCHRONOUS_PUBLISH_MODE_QOS", &context);
    DDS_XMLQos_onEndPublishModeElement(record.get(), "priority", "9", &context);
    DDS_XMLQos_onEndPublishModeElement(record.get(), "flow_controller_name", "fixed_rate_flow_controller_name",
                                       &context);
    EXPECT_EQ(context.error, 0);
    DDS_DiscoveryConfigQosPolicy &discovery = record->qos.participant.discovery_config;
    for (auto member : all) {
      const DDS_PublishModeQosPolicy &mode = discovery.*member;
      // Only the selected policy may have changed. A value that went to a second writer as well
      // would fail in the other branch.
      if (member == row.expected) {
        EXPECT_EQ(mode.kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
        EXPECT_EQ(mode.priority, 9);
        EXPECT_STREQ(mode.flow_controller_name, "DDS_FIXED_RATE_FLOW_CONTROLLER_NAME");
      } else {
        // The other writers keep their defaults.
        EXPECT_EQ(mode.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
        EXPECT_EQ(mode.priority, DDS_PUBLICATION_PRIORITY_UNDEFINED);
      }
    }
  }
}

TEST(XmlQosPublisherProtocol, VendorSpecificEntity) {
  struct Row {
    const char *tag;
    const char *text;
    DDS_Boolean expected;
    bool refused;
  };
  // "maybe" is refused and leaves the field false, while an unknown tag is passed over without a
  // message even though its text is a valid boolean.
  const Row rows[] = {
      {"vendor_specific_entity", "true", DDS_BOOLEAN_TRUE, false},
      {"VENDOR_SPECIFIC_ENTITY", "1", DDS_BOOLEAN_TRUE, false},
      {"vendor_specific_entity", "no", DDS_BOOLEAN_FALSE, false},
      {"vendor_specific_entity", "maybe", DDS_BOOLEAN_FALSE, true},
      {"other", "true", DDS_BOOLEAN_FALSE, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord record(DDS_XML_PUBLISHER_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndPublisherProtocolElement(record.get(), row.tag, row.text, &context);
    EXPECT_EQ(record->qos.publisher.protocol.vendor_specific_entity, row.expected);
    EXPECT_EQ(context.error, row.refused ? 1 : 0);
    // Counts on accepted rows as well, so a boolean error logged without the error flag would
    // show.
    EXPECT_EQ(log.count("Parse error: boolean expected"), row.refused ? 1 : 0);
  }
}

// A handler reached for a record that lacks its policy must stop with a logged precondition and
// the error flag instead of writing into some other policy.
TEST(XmlQosPublication, KindWithoutThePolicyIsAPrecondition) {
  struct Row {
    Handler handler;
    DDS_XMLQosKind kind;
    int32_t target;
    const char *expression;
  };
  // The participant rows have the right kind but targets just outside the range, 3 and -1, which
  // select no writer and so end like a kind without the policy.
  const Row rows[] = {
      {&DDS_XMLQos_onEndPresentationElement, DDS_XML_DATAWRITER_QOS, 0, "presentation == ((void *)0)"},
      {&DDS_XMLQos_onEndPresentationElement, DDS_XML_TOPIC_QOS, 0, "presentation == ((void *)0)"},
      {&DDS_XMLQos_onEndPublishModeElement, DDS_XML_DATAREADER_QOS, 0, "publishMode == ((void *)0)"},
      {&DDS_XMLQos_onEndPublishModeElement, DDS_XML_PARTICIPANT_QOS, 3, "publishMode == ((void *)0)"},
      {&DDS_XMLQos_onEndPublishModeElement, DDS_XML_PARTICIPANT_QOS, -1, "publishMode == ((void *)0)"},
      {&DDS_XMLQos_onEndPublisherProtocolElement, DDS_XML_SUBSCRIBER_QOS, 0, "protocol == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.expression);
    QosRecord record(row.kind);
    record->_publishModeTarget = row.target;
    DDS_XMLContext context{};
    ApiLogCapture log;
    // The same tag and text serve every handler, as the missing policy has to be noticed before
    // either matters.
    row.handler(record.get(), "kind", "1", &context);
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(log.count(std::string("!precondition: ") + row.expression), 1) << log.text();
  }
}

// Lets the tests pass only the elements of the profile. This parse hides the fixture's own, which
// takes a whole document. The element returned belongs to the loaded tree and lasts until the next
// parse or the end of the test.
class XmlQosPublicationDocument : public korvane::test::QosDocumentTest {
 protected:
  // The elements in profile L::P; the first element of tag there, or null.
  DDS_XMLQos *parse(const std::string &elements, const char *tag) {
    // The qualified name is needed: a plain parse would find this function again and call itself
    // without end.
    return QosDocumentTest::parse(document(elements), tag);
  }
};

TEST_F(XmlQosPublicationDocument, EveryMemberOfEachKind) {
  // One document holds all kinds. The call returns only the publisher; the others are looked up in
  // the same tree below, because another parse would free it.
  DDS_XMLQos *publisher = parse(
      "<publisher_qos>\n"
      "  <presentation><access_scope>GROUP_PRESENTATION_QOS</access_scope>\n"
      "    <coherent_access>true</coherent_access><ordered_access>1</ordered_access></presentation>\n"
      "  <protocol><vendor_specific_entity>true</vendor_specific_entity></protocol>\n"
      "</publisher_qos>\n"
      "<subscriber_qos>\n"
      "  <presentation><access_scope>DDS_TOPIC_PRESENTATION_QOS</access_scope>\n"
      "    <ordered_access>yes</ordered_access></presentation>\n"
      "</subscriber_qos>\n"
      "<datawriter_qos>\n"
      "  <publish_mode><kind>ASYNCHRONOUS_PUBLISH_MODE_QOS</kind>\n"
      "    <flow_controller_name>dds.flow_controller.token_bucket.fast_flow</flow_controller_name>\n"
      "    <priority>PUBLICATION_PRIORITY_AUTOMATIC</priority></publish_mode>\n"
      "</datawriter_qos>\n",
      "publisher_qos");
  ASSERT_NE(publisher, nullptr);

  // Starts from the defaults and changes just the members given in the document. Comparing the
  // whole QoS then also shows that reading these members left every other compared one at its
  // default.
  DDS_PublisherQos expectedPublisher;
  DDS_PublisherQos_initialize(&expectedPublisher);
  DDS_PublisherQos_get_defaultI(&expectedPublisher);
  expectedPublisher.presentation.access_scope = DDS_GROUP_PRESENTATION_QOS;
  expectedPublisher.presentation.coherent_access = DDS_BOOLEAN_TRUE;
  expectedPublisher.presentation.ordered_access = DDS_BOOLEAN_TRUE;
  expectedPublisher.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  EXPECT_TRUE(DDS_PublisherQos_equals(&publisher->qos.publisher, &expectedPublisher));
  // The expected QoS is a local outside the tree, so it is finalized here; the fixture compares
  // the heap count at the end of the test.
  DDS_PublisherQos_finalize(&expectedPublisher);

  DDS_XMLObject *profile = korvane::test::XmlQosParser_lookup(root_, "L::P");
  auto *subscriber = reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(profile, "subscriber_qos"));
  ASSERT_NE(subscriber, nullptr);
  DDS_SubscriberQos expectedSubscriber;
  DDS_SubscriberQos_initialize(&expectedSubscriber);
  DDS_SubscriberQos_get_defaultI(&expectedSubscriber);
  // The document leaves out coherent_access for the subscriber, so it is not set here either and
  // has to equal the default.
  expectedSubscriber.presentation.access_scope = DDS_TOPIC_PRESENTATION_QOS;
  expectedSubscriber.presentation.ordered_access = DDS_BOOLEAN_TRUE;
  EXPECT_TRUE(DDS_SubscriberQos_equals(&subscriber->qos.subscriber, &expectedSubscriber));
  DDS_SubscriberQos_finalize(&expectedSubscriber);

  auto *writer = reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(profile, "datawriter_qos"));
  ASSERT_NE(writer, nullptr);
  const DDS_PublishModeQosPolicy &mode = writer->qos.writer.publish_mode;
  EXPECT_EQ(mode.kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
  EXPECT_STREQ(mode.flow_controller_name, "dds.flow_controller.token_bucket.fast_flow");
  // The document writes the word without its DDS_ prefix; it must come out as the same number as
  // the constant.
  EXPECT_EQ(mode.priority, DDS_PUBLICATION_PRIORITY_AUTOMATIC);
}

TEST_F(XmlQosPublicationDocument, RefusalCarriesTheLine) {
  ApiLogCapture log;
  // The result is ignored because null could also mean that the element was not found. Whether
  // root_ is null shows that the whole document was refused.
  parse("<datawriter_qos>\n<publish_mode>\n<kind>FAST</kind>\n</publish_mode>\n</datawriter_qos>\n",
        "datawriter_qos");
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(log.count("Parse error at line 6: The value associated to the tag 'kind' is not valid"), 1)
      << log.text();
}

TEST_F(XmlQosPublicationDocument, DerivedProfileReplacesTheInheritedName) {
  // Written out in full because both profiles need a datawriter_qos under names chosen here. The
  // local string hides the fixture's document function within this test.
  const std::string document =
      "<dds>\n<qos_library name=\"L\">\n"
      "<qos_profile name=\"B\"><datawriter_qos><publish_mode>\n"
      "  <flow_controller_name>base_flow</flow_controller_name></publish_mode></datawriter_qos></qos_profile>\n"
      "<qos_profile name=\"P\" base_name=\"B\"><datawriter_qos><publish_mode>\n"
      "  <flow_controller_name>ON_DEMAND_FLOW_CONTROLLER_NAME</flow_controller_name></publish_mode>\n"
      "</datawriter_qos></qos_profile>\n"
      "</qos_library>\n</dds>\n";
  // Stored in root_ directly so that the fixture frees the tree. No earlier tree is lost, as this
  // test has loaded none before.
  root_ = korvane::test::XmlQosParser_parseString(parser_, document.c_str());
  ASSERT_NE(root_, nullptr);
  // Returns the writer element of a profile by its full name, so that base and derived profile can
  // be read side by side from one tree.
  auto qosOf = [&](const char *name) {
    DDS_XMLObject *profile = korvane::test::XmlQosParser_lookup(root_, name);
    return reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(profile, "datawriter_qos"));
  };
  ASSERT_NE(qosOf("L::B"), nullptr);
  ASSERT_NE(qosOf("L::P"), nullptr);
  // The base is read after the derived profile has replaced its name. If the two shared one
  // string, releasing the inherited name would have damaged this one.
  EXPECT_STREQ(qosOf("L::B")->qos.writer.publish_mode.flow_controller_name, "base_flow");
  EXPECT_STREQ(qosOf("L::P")->qos.writer.publish_mode.flow_controller_name, "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME");
}

}  // namespace
