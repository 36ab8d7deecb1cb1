// Participant configurations come from files, ZOVA_QOS_PROFILES and application strings. Before a
// participant is created from one, the creation reads every element of it; any document that
// parses must answer all of those reads without a crash or a leak.
// Input: a document (the text ends at the first zero). It is parsed; then each domain_participant
// element of each participant library is walked as the creation reads it: its domain id and QoS,
// its topics with their registered type names, register types and type codes, its publishers and
// subscribers with their QoS, multiplicities and composed names, their writers and readers with
// their topic elements, QoS, filters and content-filtered topic names, and its own writers and
// readers. Nothing is created. Every block taken is freed at the end.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/fuzz/fuzz_quiet_start.h"
#include "api/fuzz/xml_profile_questions.h"
#include "api/xml/factory_xml_creation.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_parser.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"

namespace {

void require(bool condition) { XmlFuzz_require(condition); }

// The names of up to four copies, as the creation composes them.
void composeNames(const void *element, DDS_Long multiplicity) {
  const char *base = DDS_XMLObject_get_name(static_cast<const DDS_XMLObject *>(element));
  if (base == nullptr) return;
  DDS_StringSeq names;
  // The count is held to 0 through 4 so that a huge multiplicity in the input cannot make a run
  // slow: -1 gives 0, 3 stays 3 and 9 gives 4. With 0 the composition is still called, but no name
  // is checked.
  const DDS_Long count = multiplicity < 0 ? 0 : (multiplicity > 4 ? 4 : multiplicity);
  if (DDS_FactoryXmlPlugin_composeEntityNamesI("fuzz", &names, base, count, "entity") == DDS_RETCODE_OK) {
    for (DDS_Long i = 0; i < count; ++i) require(DDS_StringSeq_get(&names, i) != nullptr);
  }
  // Runs after a failed composition too, so that names it may have left in the sequence do not
  // upset the allocation count at the end of the run.
  DDS_StringSeq_finalize(&names);
}

// Reached both from the participant's topic list and from every endpoint that names the topic, so
// one topic may be walked many times in a run. A register type reference that finds nothing is an
// accepted outcome, not a failure.
void walkTopic(DDS_XMLParticipant *participant, DDS_XMLTopic *topic) {
  (void)DDS_XMLTopic_get_topic_name(topic);
  const char *reference = DDS_XMLTopic_get_xml_register_type_name(topic);
  if (reference != nullptr) {
    DDS_XMLRegisterType *registerType = DDS_XMLParticipant_get_xml_register_type(participant, reference);
    if (registerType != nullptr) {
      (void)DDS_XMLRegisterType_get_registered_type_name(registerType);
      (void)DDS_XMLRegisterType_get_type_code(registerType);
    }
  }
  if (DDS_XMLTopic_isQosPresent(topic)) {
    DDS_TopicQos qos;
    // The read's result is ignored because a document may hold a QoS that cannot be produced.
    // Initializing before the read and finalizing after it keeps the pair balanced either way; the
    // other QoS reads here follow the same pattern.
    DDS_TopicQos_initialize(&qos);
    (void)DDS_XMLTopic_get_topic_qos(topic, &qos);
    DDS_TopicQos_finalize(&qos);
  }
}

// Writers and readers have separate accessors of the same shape, so the caller passes its own two
// and Element is deduced from them. The topic name is resolved in the endpoint's participant, and
// a missing participant, name or topic ends in null.
template <typename Element>
DDS_XMLTopic *topicOf(Element *endpoint, DDS_XMLParticipant *(*parent)(Element *),
                      const char *(*topicName)(Element *)) {
  DDS_XMLParticipant *participant = parent(endpoint);
  const char *reference = topicName(endpoint);
  if (participant == nullptr || reference == nullptr) return nullptr;
  DDS_XMLTopic *topic = DDS_XMLParticipant_get_xml_topic(participant, reference);
  if (topic != nullptr) walkTopic(participant, topic);
  return topic;
}

void walkWriter(DDS_XMLDataWriter *writer) {
  // The multiplicity is unsigned here while composeNames takes a signed one: 4294967295 arrives as
  // -1 and composes no names.
  composeNames(writer, static_cast<DDS_Long>(DDS_XMLDataWriter_get_multiplicity(writer)));
  (void)topicOf(writer, DDS_XMLDataWriter_get_parent_xml_participant, DDS_XMLDataWriter_get_xml_topic_name);
  if (DDS_XMLDataWriter_isQosPresent(writer)) {
    DDS_DataWriterQos qos;
    DDS_DataWriterQos_initialize(&qos);
    (void)DDS_XMLDataWriter_get_datawriter_qos(writer, &qos);
    DDS_DataWriterQos_finalize(&qos);
  }
}

void walkReader(DDS_XMLDataReader *reader) {
  const DDS_UnsignedLong multiplicity = DDS_XMLDataReader_get_multiplicity(reader);
  composeNames(reader, static_cast<DDS_Long>(multiplicity));
  (void)topicOf(reader, DDS_XMLDataReader_get_parent_xml_participant, DDS_XMLDataReader_get_xml_topic_name);
  if (DDS_XMLDataReader_isQosPresent(reader)) {
    DDS_DataReaderQos qos;
    DDS_DataReaderQos_initialize(&qos);
    (void)DDS_XMLDataReader_get_datareader_qos(reader, &qos);
    DDS_DataReaderQos_finalize(&qos);
  }
  if (DDS_XmlDataReader_has_filter(reader)) {
    (void)DDS_XmlDataReader_get_filter_name(reader);
    (void)DDS_XmlDataReader_get_filter_expression(reader);
    DDS_StringSeq *parameters = DDS_XmlDataReader_get_filter_parameters(reader);
    if (parameters != nullptr) (void)DDS_StringSeq_get_length(parameters);
    const char *filtered = DDS_XmlDataReader_get_filtered_topic_name(reader);
    if (filtered != nullptr) {
      // One octet more than the maximum, for the closing zero of a name of full length.
      char name[DDS_FACTORY_XML_PLUGIN_CFT_NAME_MAX + 1];
      // The index is compared as unsigned against the uncut multiplicity, so at most four names
      // are composed: 2 gives indexes 0 and 1, 9 gives 0 to 3.
      for (int i = 0; i < 4 && static_cast<DDS_UnsignedLong>(i) < multiplicity; ++i) {
        if (DDS_FactoryXmlPlugin_composeContentFilteredTopicNameI(name, filtered, i)) {
          // The first copy's name may fill the maximum exactly, while names of later copies must
          // stay at least one character below it. The buffer is read only when the composition
          // reports success.
          require(std::char_traits<char>::length(name) < DDS_FACTORY_XML_PLUGIN_CFT_NAME_MAX + (i == 0 ? 1 : 0));
        }
      }
    }
  }
}

void walkParticipant(DDS_XMLParticipant *participant) {
  (void)DDS_XMLParticipant_get_domain_id(participant);
  if (DDS_XMLParticipant_isQosPresent(participant)) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    (void)DDS_XMLParticipant_get_participant_qos(participant, &qos);
    DDS_DomainParticipantQos_finalize(&qos);
  }
  // One counter runs through all the loops below and is never reset; it bounds the walk however
  // many elements the document holds. Each loop's limit is 64 above the one before, so a loop that
  // was cut short still leaves room for the next. With 100 topics, 63 are walked, the counter
  // stops at 64, and the first publisher makes it 65, below 128.
  int guard = 0;
  for (DDS_XMLTopic *t = DDS_XMLParticipant_getFirstXmlTopic(participant); t != nullptr && ++guard < 64;
       t = DDS_XMLParticipant_getNextXmlTopic(participant, t)) {
    walkTopic(participant, t);
  }
  for (DDS_XMLPublisher *p = DDS_XMLParticipant_get_first_xml_publisher(participant); p != nullptr && ++guard < 128;
       p = DDS_XMLParticipant_get_next_xml_publisher(participant, p)) {
    composeNames(p, DDS_XMLPublisher_get_multiplicity(p));
    if (DDS_XMLPublisher_isQosPresent(p)) {
      DDS_PublisherQos qos;
      DDS_PublisherQos_initialize(&qos);
      (void)DDS_XMLPublisher_get_publisher_qos(p, &qos);
      DDS_PublisherQos_finalize(&qos);
    }
    // Writers draw on the same counter up to 192. Once they push it to 127 or beyond, the
    // publisher loop ends after the current publisher.
    for (DDS_XMLDataWriter *w = DDS_XMLPublisher_get_first_xml_datawriter(p); w != nullptr && ++guard < 192;
         w = DDS_XMLPublisher_get_next_xml_datawriter(p, w)) {
      walkWriter(w);
    }
  }
  for (DDS_XMLSubscriber *s = DDS_XMLParticipant_get_first_xml_subscriber(participant);
       s != nullptr && ++guard < 256; s = DDS_XMLParticipant_get_next_xml_subscriber(participant, s)) {
    composeNames(s, DDS_XMLSubscriber_get_multiplicity(s));
    if (DDS_XMLSubscriber_isQosPresent(s)) {
      DDS_SubscriberQos qos;
      DDS_SubscriberQos_initialize(&qos);
      (void)DDS_XMLSubscriber_get_subscriber_qos(s, &qos);
      DDS_SubscriberQos_finalize(&qos);
    }
    for (DDS_XMLDataReader *r = DDS_XMLSubscriber_get_first_xml_datareader(s); r != nullptr && ++guard < 320;
         r = DDS_XMLSubscriber_get_next_xml_datareader(s, r)) {
      walkReader(r);
    }
  }
  // Writers and readers placed directly under the participant belong to no listed publisher or
  // subscriber, so the loops above do not reach them.
  for (DDS_XMLDataWriter *w = DDS_XMLParticipant_get_first_xml_datawriter(participant); w != nullptr && ++guard < 384;
       w = DDS_XMLParticipant_get_next_xml_datawriter(participant, w)) {
    walkWriter(w);
  }
  for (DDS_XMLDataReader *r = DDS_XMLParticipant_get_first_xml_datareader(participant); r != nullptr && ++guard < 448;
       r = DDS_XMLParticipant_get_next_xml_datareader(participant, r)) {
    walkReader(r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 16)) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  // Cuts the text at its first zero, since the parser gets a plain C string: the bytes "ab", zero,
  // "cd" leave "ab".
  text = text.c_str();
  // Taken before the parser exists, so that whatever the parser, the tree and the walks allocate
  // must be given back by the comparison at the end.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    DDS_XMLParser *parser = DDS_XMLParser_new(DDS_BOOLEAN_FALSE);
    require(parser != nullptr);
    const char *pieces[] = {text.c_str()};
    DDS_XMLObject *root = DDS_XMLParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr);
    // A document that does not parse is a valid outcome: the walk is skipped, but the parser is
    // still deleted and the count still compared.
    if (root != nullptr) {
      for (DDS_XMLObject *library = DDS_XMLObject_get_first_child_with_tag(root, "domain_participant_library");
           library != nullptr; library = DDS_XMLObject_get_next_sibling_with_tag(library, "domain_participant_library")) {
        for (DDS_XMLObject *e = DDS_XMLObject_get_first_child_with_tag(library, "domain_participant"); e != nullptr;
             e = DDS_XMLObject_get_next_sibling_with_tag(e, "domain_participant")) {
          DDS_XMLParticipant *participant = DDS_XMLParticipant_narrow(e);
          if (participant != nullptr) walkParticipant(participant);
        }
      }
      // The tree is freed through its parser, so this has to come before the parser is deleted.
      DDS_XMLParser_freeDOM(parser, root);
    }
    DDS_XMLParser_delete(parser);
  }
  // Equality catches a block left behind as well as one released too often.
  require(QEXOsapiHeap_g_outstandingAllocations.load() == before);
  return 0;
}
