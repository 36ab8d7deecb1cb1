// The readers of entity factory, entity names, event, exclusive area, group data, the
// participant protocol and the factory's logging, called as the end-tag reader calls them.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_qos_entity_record.h"
#include "api/xml/xml_entity_elements.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::QosRecord;

using Handler = void (*)(DDS_XMLQos *, const char *, const char *, DDS_XMLContext *);

// Four QoS kinds hold this policy, each in its own place, so the row supplies a function that
// finds it in the record. The handler must reach the same policy from the record's kind alone and
// also set the mark that the element was given.
TEST(XmlQosEntity, EntityFactoryInEveryKindThatHasIt) {
  struct Row {
    DDS_XMLQosKind kind;
    // A lambda without captures converts to this pointer type. The pointer it returns leads into
    // the record and is good only while that record exists.
    DDS_EntityFactoryQosPolicy *(*policy)(QosRecord &);
  };
  const Row rows[] = {
      {DDS_XML_PARTICIPANT_QOS, [](QosRecord &r) { return &r->qos.participant.entity_factory; }},
      {DDS_XML_PUBLISHER_QOS, [](QosRecord &r) { return &r->qos.publisher.entity_factory; }},
      {DDS_XML_SUBSCRIBER_QOS, [](QosRecord &r) { return &r->qos.subscriber.entity_factory; }},
      {DDS_XML_PARTICIPANT_FACTORY_QOS, [](QosRecord &r) { return &r->qos.factory.entity_factory; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    QosRecord r(row.kind);
    DDS_XMLContext context{};
    // The foreign tag has to come first: once the real member has been read the mark is 1, and the
    // check for 0 would no longer tell anything.
    DDS_XMLQos_onEndEntityFactoryElement(r.get(), "other", "x", &context);
    EXPECT_EQ(r->entityFactoryGiven, 0);
    // In upper case, so this call also shows that the tag is matched without regard to case.
    DDS_XMLQos_onEndEntityFactoryElement(r.get(), "AUTOENABLE_CREATED_ENTITIES", "false", &context);
    EXPECT_EQ(context.error, 0);
    EXPECT_EQ(row.policy(r)->autoenable_created_entities, DDS_BOOLEAN_FALSE);
    EXPECT_EQ(r->entityFactoryGiven, 1);
  }
  // A bad word still counts as given, and fails the document.
  QosRecord r(DDS_XML_PARTICIPANT_FACTORY_QOS);
  DDS_XMLContext context{};
  ApiLogCapture log;
  DDS_XMLQos_onEndEntityFactoryElement(r.get(), "autoenable_created_entities", "perhaps", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_EQ(r->entityFactoryGiven, 1);
  EXPECT_TRUE(log.contains("boolean expected"));
}

// Follows the two names of one policy through set, empty and nil in each of the five kinds, then
// through a failed string copy. The steps build on each other, because the nil bits stay set in
// the record from one call to the next.
TEST(XmlQosEntity, EntityNamesAndNilMarks) {
  struct Row {
    DDS_XMLQosKind kind;
    DDS_EntityNameQosPolicy *(*policy)(QosRecord &);
  };
  const Row rows[] = {
      {DDS_XML_PARTICIPANT_QOS, [](QosRecord &r) { return &r->qos.participant.participant_name; }},
      {DDS_XML_PUBLISHER_QOS, [](QosRecord &r) { return &r->qos.publisher.publisher_name; }},
      {DDS_XML_SUBSCRIBER_QOS, [](QosRecord &r) { return &r->qos.subscriber.subscriber_name; }},
      {DDS_XML_DATAWRITER_QOS, [](QosRecord &r) { return &r->qos.writer.publication_name; }},
      {DDS_XML_DATAREADER_QOS, [](QosRecord &r) { return &r->qos.reader.subscription_name; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    QosRecord r(row.kind);
    DDS_EntityNameQosPolicy *names = row.policy(r);
    DDS_XMLContext context{};
    // Plays the part of a name inherited before the element is read, so that there is something
    // for the nil mark to remove.
    DDS_XMLQos_onEndEntityNameElement(r.get(), "name", "inherited", &context);
    DDS_XMLQos_onEndEntityNameElement(r.get(), "ROLE_NAME", "", &context);
    EXPECT_EQ(context.error, 0);
    ASSERT_NE(names->name, nullptr);
    EXPECT_STREQ(names->name, "inherited");
    ASSERT_NE(names->role_name, nullptr);
    EXPECT_STREQ(names->role_name, "");  // an empty element is an empty name

    // xsi:nil on name: the inherited name goes, and so does every later name of the element.
    r->_entityNameNilMask = 0x1;
    // The text is empty, as it was for role_name above, but the nil bit now makes the field null
    // instead of an empty string.
    DDS_XMLQos_onEndEntityNameElement(r.get(), "name", "", &context);
    EXPECT_EQ(names->name, nullptr);
    DDS_XMLQos_onEndEntityNameElement(r.get(), "name", "later", &context);
    EXPECT_EQ(names->name, nullptr);
    // Only bit 0x1 is set so far, so role_name is still stored as usual. Each name has a bit of
    // its own.
    DDS_XMLQos_onEndEntityNameElement(r.get(), "role_name", "role", &context);
    EXPECT_STREQ(names->role_name, "role");
    // Added to the mask, not assigned, so the bit for name stays set while role_name gets its own,
    // 0x2.
    r->_entityNameNilMask |= 0x2;
    DDS_XMLQos_onEndEntityNameElement(r.get(), "role_name", "", &context);
    EXPECT_EQ(names->role_name, nullptr);
    EXPECT_EQ(context.error, 0);
  }

  // A copy that fails: "duplicate string", the field null.
  QosRecord r(DDS_XML_PUBLISHER_QOS);
  DDS_XMLContext context{};
  ApiLogCapture log;
  // Switched on for this one call only. The record is built before it and the checks run after it,
  // so the forced failure hits just the copy of "P".
  QEXOsapiHeap_setFailureCountdown(0);
  DDS_XMLQos_onEndEntityNameElement(r.get(), "name", "P", &context);
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(context.error, 1);
  EXPECT_EQ(r->qos.publisher.publisher_name.name, nullptr);
  EXPECT_TRUE(log.contains("Internal error while parsing line 0: duplicate string"));
}

// Reads one or more members of four smaller policies, then calls seven handlers on QoS kinds that
// lack their policy. The first context is shared by all the successful calls, and each failing
// call gets its own.
TEST(XmlQosEntity, EventExclusiveAreaGroupDataAndProtocol) {
  QosRecord participant(DDS_XML_PARTICIPANT_QOS);
  DDS_XMLContext context{};
  DDS_EventQosPolicy &event = participant->qos.participant.event;
  // The depth tells the handler which element the tag sits in. At 2 the members belong to the
  // thread element inside event, and at 1 to event itself.
  participant->_depth = 2;
  DDS_XMLQos_onEndEventElement(participant.get(), "stack_size", "4096", &context);
  EXPECT_EQ(event.thread.stack_size, 4096);
  // Read after 4096 was stored, so the symbolic word has to replace a value that is already there.
  DDS_XMLQos_onEndEventElement(participant.get(), "stack_size", "THREAD_STACK_SIZE_DEFAULT", &context);
  EXPECT_EQ(event.thread.stack_size, -1);  // the event's default
  DDS_XMLQos_onEndEventElement(participant.get(), "priority", "THREAD_PRIORITY_LOW", &context);
  EXPECT_EQ(event.thread.priority, -3);
  participant->_depth = 1;
  DDS_XMLQos_onEndEventElement(participant.get(), "initial_count", "LENGTH_UNLIMITED", &context);
  DDS_XMLQos_onEndEventElement(participant.get(), "MAX_COUNT", "0x10", &context);
  // The end tag of the nested thread element itself reaches the handler at this depth. It carries
  // no value and must pass without an error, which the check of context.error below covers.
  DDS_XMLQos_onEndEventElement(participant.get(), "thread", "", &context);
  EXPECT_EQ(event.initial_count, -1);
  // The hexadecimal 0x10 is 16.
  EXPECT_EQ(event.max_count, 16);
  DDS_XMLQos_onEndDomainParticipantProtocolElement(participant.get(), "vendor_specific_entity", "true", &context);
  EXPECT_EQ(participant->qos.participant.protocol.vendor_specific_entity, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(context.error, 0);

  QosRecord publisher(DDS_XML_PUBLISHER_QOS);
  DDS_XMLQos_onEndExclusiveAreaElement(publisher.get(), "use_shared_exclusive_area", "yes", &context);
  EXPECT_EQ(publisher->qos.publisher.exclusive_area.use_shared_exclusive_area, DDS_BOOLEAN_TRUE);
  QosRecord subscriber(DDS_XML_SUBSCRIBER_QOS);
  DDS_XMLQos_onEndGroupDataElement(subscriber.get(), "value", "1,2,3", &context);
  EXPECT_EQ(context.error, 0);
  DDS_OctetSeq *value = &subscriber->qos.subscriber.group_data.value;
  // Stops the test if the length is wrong, so that the element at index 2 is not asked for in a
  // shorter sequence.
  ASSERT_EQ(DDS_OctetSeq_get_length(value), 3);
  EXPECT_EQ(*DDS_OctetSeq_get_reference(value, 0), 1);
  EXPECT_EQ(*DDS_OctetSeq_get_reference(value, 2), 3);

  // Kinds without the policy, as the start-tag reader never installs them.
  struct Row {
    Handler handler;
    DDS_XMLQosKind kind;
    const char *tag;
    const char *expression;
  };
  // Every tag is one its handler knows from the right kind, so the missing policy is the only
  // reason for the failure. The expression names the pointer that the handler found to be null.
  const Row rows[] = {
      {&DDS_XMLQos_onEndEntityFactoryElement, DDS_XML_TOPIC_QOS, "autoenable_created_entities",
       "entityFactory == ((void *)0)"},
      {&DDS_XMLQos_onEndEntityNameElement, DDS_XML_TOPIC_QOS, "name", "entityName == ((void *)0)"},
      {&DDS_XMLQos_onEndEventElement, DDS_XML_PUBLISHER_QOS, "initial_count", "event == ((void *)0)"},
      {&DDS_XMLQos_onEndExclusiveAreaElement, DDS_XML_PARTICIPANT_QOS, "use_shared_exclusive_area",
       "exclusiveArea == ((void *)0)"},
      {&DDS_XMLQos_onEndGroupDataElement, DDS_XML_DATAWRITER_QOS, "value", "groupData == ((void *)0)"},
      {&DDS_XMLQos_onEndDomainParticipantProtocolElement, DDS_XML_DATAREADER_QOS, "vendor_specific_entity",
       "protocol == ((void *)0)"},
      {&DDS_XMLQos_onEndLoggingElement, DDS_XML_PARTICIPANT_QOS, "verbosity", "logging == ((void *)0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.expression);
    QosRecord r(row.kind);
    DDS_XMLContext c{};
    ApiLogCapture log;
    // The same text serves every handler, since the failure does not depend on the value.
    row.handler(r.get(), row.tag, "1", &c);
    EXPECT_EQ(c.error, 1);
    EXPECT_TRUE(log.contains(std::string("!precondition: ") + row.expression));
  }
}

// Two things are tracked for each tag: the value that reaches the field and the mark that logging
// was given. They do not go together, because an unknown word sets the mark but keeps the field,
// while a number that fails to convert sets no mark.
TEST(XmlQosEntity, LoggingWordsAndGivenMark) {
  struct Row {
    const char *tag;
    const char *text;
    // Unsigned, so that enumerations, masks and signed integers can share one column. The field is
    // cast the same way before it is compared.
    DDS_UnsignedLong expected;  // the field after the text
    int32_t given;
  };
  // Supplies the verbosity that an unknown word must leave in place, so that the table does not
  // have to repeat the default.
  DDS_LoggingQosPolicy defaults;
  DDS_LoggingQosPolicy_get_default(&defaults);
  // LENGTH_UNLIMITED is -1, and both sides of its comparison are cast to unsigned, so they wrap to
  // the same large number. The "unknown" row has no field to compare; only its missing mark and
  // the silence of the log count.
  const Row rows[] = {
      {"verbosity", "warning", 3, 1},
      {"VERBOSITY", "ZOVA_CONFIG_LOG_VERBOSITY_STATUS_ALL", 31, 1},
      {"verbosity", "loud", static_cast<DDS_UnsignedLong>(defaults.verbosity), 1},  // unknown: kept, still given
      {"category", "entities", 3, 1},
      {"category", "zova_config_log_category_api", 4, 1},
      {"print_format", "VERBOSE_TIMESTAMPED", 0xF16, 1},
      {"print_format", "ZOVA_CONFIG_LOG_PRINT_FORMAT_MAXIMAL", 0xF3F, 1},
      {"max_bytes_per_file", "LENGTH_UNLIMITED", static_cast<DDS_UnsignedLong>(-1), 1},
      {"max_files", "12", 12, 1},
      {"unknown", "x", 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
    QosRecord r(DDS_XML_PARTICIPANT_FACTORY_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndLoggingElement(r.get(), row.tag, row.text, &context);
    EXPECT_EQ(context.error, 0);
    // Holds for the word "loud" as well: an unknown verbosity is passed over without a message.
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(r->loggingGiven, row.given);
    const DDS_LoggingQosPolicy &logging = r->qos.factory.logging;
    const std::string tag = row.tag;
    // This comparison is case-sensitive, unlike the handler's, so both spellings used in the table
    // are listed.
    if (tag == "verbosity" || tag == "VERBOSITY") {
      EXPECT_EQ(static_cast<DDS_UnsignedLong>(logging.verbosity), row.expected);
    } else if (tag == "category") {
      EXPECT_EQ(static_cast<DDS_UnsignedLong>(logging.category), row.expected);
    } else if (tag == "print_format") {
      EXPECT_EQ(static_cast<DDS_UnsignedLong>(logging.print_format), row.expected);
    } else if (tag == "max_bytes_per_file") {
      EXPECT_EQ(static_cast<DDS_UnsignedLong>(logging.max_bytes_per_file), row.expected);
    } else if (tag == "max_files") {
      EXPECT_EQ(static_cast<DDS_UnsignedLong>(logging.max_files), row.expected);
    }
  }

  // A number that does not convert fails the document and is not "given".
  {
    QosRecord r(DDS_XML_PARTICIPANT_FACTORY_QOS);
    DDS_XMLContext context{};
    ApiLogCapture log;
    DDS_XMLQos_onEndLoggingElement(r.get(), "max_files", "many", &context);
    // A bad number sets the error flag, whereas the unknown word above did not.
    EXPECT_EQ(context.error, 1);
    EXPECT_EQ(r->loggingGiven, 0);
  }
  // File names: an empty element keeps the previous name and is not "given".
  QosRecord r(DDS_XML_PARTICIPANT_FACTORY_QOS);
  DDS_XMLContext context{};
  DDS_LoggingQosPolicy &logging = r->qos.factory.logging;
  DDS_XMLQos_onEndLoggingElement(r.get(), "output_file", "", &context);
  // Checked before a real file name is read, because the mark stays at 1 from then on.
  EXPECT_EQ(r->loggingGiven, 0);
  DDS_XMLQos_onEndLoggingElement(r.get(), "output_file", "first.log", &context);
  // Comes after a name has been stored, to show that the empty element neither clears it nor
  // replaces it with an empty string.
  DDS_XMLQos_onEndLoggingElement(r.get(), "output_file", "", &context);
  DDS_XMLQos_onEndLoggingElement(r.get(), "OUTPUT_FILE_SUFFIX", ".txt", &context);
  EXPECT_EQ(r->loggingGiven, 1);
  ASSERT_NE(logging.output_file, nullptr);
  EXPECT_STREQ(logging.output_file, "first.log");
  ASSERT_NE(logging.output_file_suffix, nullptr);
  EXPECT_STREQ(logging.output_file_suffix, ".txt");
  // A copy that fails is only logged.
  ApiLogCapture log;
  // Limited to the one call below, so that only the copy of the new file name fails.
  QEXOsapiHeap_setFailureCountdown(0);
  DDS_XMLQos_onEndLoggingElement(r.get(), "output_file", "second.log", &context);
  QEXOsapiHeap_setFailureCountdown(-1);
  // A failed copy of an entity name sets the error flag, but here the document goes on. The
  // earlier "first.log" is gone as well: the field ends up null, not at its previous value.
  EXPECT_EQ(context.error, 0);
  EXPECT_EQ(logging.output_file, nullptr);
  EXPECT_TRUE(log.contains("ERROR: Out of resources for output_file"));
}

}  // namespace
