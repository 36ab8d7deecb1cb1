// xml_qos_dump DOC LIB::PROFILE KIND [TOPIC]: parses a QoS profile document, asks the profile for
// the QoS of one entity kind (participant, topic, publisher, subscriber, writer, reader), for the
// topic name when one is given, and prints which QoS element answered, whether the answer is the
// parser's default, and the answer saved as XML against the kind's defaults.
#include <cstdio>
#include <cstring>
#include <string>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_xml_object.h"

namespace {

using korvane::test::XmlQosParser_create;
using korvane::test::XmlQosParser_destroy;
using korvane::test::XmlQosParser_freeTree;
using korvane::test::XmlQosParser_parseFile;

int usage() {
  std::fprintf(stderr,
               "usage: xml_qos_dump DOC LIB::PROFILE participant|topic|publisher|subscriber|writer|reader "
               "[TOPIC]\n");
  return 2;
}

// The QoS element of the tree (libraries, profiles, elements) whose QoS structure is at qos.
DDS_XMLObject *findElement(DDS_XMLObject *root, const void *qos, DDS_XMLQosKind kind) {
  for (DDS_XMLObject *lib = DDS_XMLObject_get_first_child(root); lib != nullptr;
       lib = DDS_XMLObject_get_next_sibling(lib)) {
    for (DDS_XMLObject *p = DDS_XMLObject_get_first_child(lib); p != nullptr; p = DDS_XMLObject_get_next_sibling(p)) {
      for (DDS_XMLObject *e = DDS_XMLObject_get_first_child(p); e != nullptr; e = DDS_XMLObject_get_next_sibling(e)) {
        if (DDS_XMLQos_kind_from_tagI(DDS_XMLObject_get_tag_name(e)) == kind &&
            static_cast<const void *>(&reinterpret_cast<DDS_XMLQos *>(e)->qos) == qos) {
          return e;
        }
      }
    }
  }
  return nullptr;
}

// The answer, saved against a fresh structure of the kind's defaults.
template <typename QOS>
void saveAgainstDefaults(const QOS *qos, DDS_ReturnCode_t (*initialize)(QOS *), void (*getDefault)(QOS *),
                         DDS_ReturnCode_t (*finalize)(QOS *), void (*save)(const QOS *, const QOS *, QEXXMLSaveContext *),
                         QEXXMLSaveContext *out) {
  QOS defaults;
  initialize(&defaults);
  getDefault(&defaults);
  save(qos, &defaults, out);
  finalize(&defaults);
}

void participantDefault(DDS_DomainParticipantQos *q) { DDS_DomainParticipantQos_get_defaultI(q); }

// The element's qualified name; an unnamed element (its tree name is made up) by its profile, its
// tag and its place among the profile's children.
std::string elementName(DDS_XMLObject *element) {
  const char *name = DDS_XMLObject_get_name(element);
  if (std::strncmp(name, "anonymous", 9) != 0) {
    return DDS_XMLObject_get_fully_qualified_name(element);
  }
  DDS_XMLObject *profile = DDS_XMLObject_get_parent(element);
  int place = 1;
  for (DDS_XMLObject *c = DDS_XMLObject_get_first_child(profile); c != nullptr && c != element;
       c = DDS_XMLObject_get_next_sibling(c)) {
    ++place;
  }
  return std::string(DDS_XMLObject_get_fully_qualified_name(profile)) + "::(unnamed " +
         DDS_XMLObject_get_tag_name(element) + ", child " + std::to_string(place) + ")";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4 || argc > 5) {
    return usage();
  }
  const char *document = argv[1];
  const char *profileName = argv[2];
  const std::string kind = argv[3];
  const char *topic = argc == 5 ? argv[4] : nullptr;
  DDS_XMLQosKind kindCode;
  if (kind == "participant") {
    kindCode = DDS_XML_PARTICIPANT_QOS;
  } else if (kind == "topic") {
    kindCode = DDS_XML_TOPIC_QOS;
  } else if (kind == "publisher") {
    kindCode = DDS_XML_PUBLISHER_QOS;
  } else if (kind == "subscriber") {
    kindCode = DDS_XML_SUBSCRIBER_QOS;
  } else if (kind == "writer") {
    kindCode = DDS_XML_DATAWRITER_QOS;
  } else if (kind == "reader") {
    kindCode = DDS_XML_DATAREADER_QOS;
  } else {
    return usage();
  }

  DDS_XMLParser *parser = XmlQosParser_create();
  if (parser == nullptr) {
    std::fprintf(stderr, "xml_qos_dump: the parser could not be created\n");
    return 1;
  }
  DDS_XMLObject *root = XmlQosParser_parseFile(parser, document);
  if (root == nullptr) {
    std::fprintf(stderr, "xml_qos_dump: %s could not be parsed\n", document);
    XmlQosParser_destroy(parser);
    return 1;
  }
  DDS_XMLObject *object = DDS_XMLObject_lookup(root, profileName);
  if (object == nullptr || std::strcmp(DDS_XMLObject_get_tag_name(object), "qos_profile") != 0) {
    std::fprintf(stderr, "xml_qos_dump: no profile %s in %s\n", profileName, document);
    XmlQosParser_freeTree(parser, root);
    XmlQosParser_destroy(parser);
    return 1;
  }
  auto *profile = reinterpret_cast<DDS_XMLQosProfile *>(object);

  QEXXMLSaveContext out;
  QEXXMLSaveContext_initialize(&out);
  out.outputFile = stdout;
  out.depth = 1;
  DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
  const void *answer = nullptr;
  switch (kindCode) {
    case DDS_XML_PARTICIPANT_QOS: {
      const DDS_DomainParticipantQos *q = DDS_XMLQosProfile_get_participant_dds_qos(profile, &isDefault, topic);
      answer = q;
      break;
    }
    case DDS_XML_TOPIC_QOS:
      answer = DDS_XMLQosProfile_get_topic_dds_qos(profile, &isDefault, topic);
      break;
    case DDS_XML_PUBLISHER_QOS:
      answer = DDS_XMLQosProfile_get_publisher_dds_qos(profile, &isDefault, topic);
      break;
    case DDS_XML_SUBSCRIBER_QOS:
      answer = DDS_XMLQosProfile_get_subscriber_dds_qos(profile, &isDefault, topic);
      break;
    case DDS_XML_DATAWRITER_QOS:
      answer = DDS_XMLQosProfile_get_datawriter_dds_qos(profile, &isDefault, topic);
      break;
    default:
      answer = DDS_XMLQosProfile_get_datareader_dds_qos(profile, &isDefault, topic);
      break;
  }
  DDS_XMLObject *chosen = isDefault ? nullptr : findElement(root, answer, kindCode);
  std::printf("profile: %s\nkind: %s\ntopic: %s\n", DDS_XMLObject_get_fully_qualified_name(object), kind.c_str(),
              topic != nullptr ? topic : "(none)");
  std::printf("chosen: %s\nis default: %s\n",
              chosen != nullptr ? elementName(chosen).c_str() : "(the parser's default)",
              isDefault ? "TRUE" : "FALSE");
  std::printf("saved against the defaults of the kind:\n<%s_qos>\n", kind.c_str());
  std::fflush(stdout);
  switch (kindCode) {
    case DDS_XML_PARTICIPANT_QOS:
      saveAgainstDefaults(static_cast<const DDS_DomainParticipantQos *>(answer), DDS_DomainParticipantQos_initialize,
                          participantDefault, DDS_DomainParticipantQos_finalize, DDS_DomainParticipantQos_save, &out);
      break;
    case DDS_XML_TOPIC_QOS:
      saveAgainstDefaults(static_cast<const DDS_TopicQos *>(answer), DDS_TopicQos_initialize, DDS_TopicQos_get_defaultI,
                          DDS_TopicQos_finalize, DDS_TopicQos_save, &out);
      break;
    case DDS_XML_PUBLISHER_QOS:
      saveAgainstDefaults(static_cast<const DDS_PublisherQos *>(answer), DDS_PublisherQos_initialize,
                          DDS_PublisherQos_get_defaultI, DDS_PublisherQos_finalize, DDS_PublisherQos_save, &out);
      break;
    case DDS_XML_SUBSCRIBER_QOS:
      saveAgainstDefaults(static_cast<const DDS_SubscriberQos *>(answer), DDS_SubscriberQos_initialize,
                          DDS_SubscriberQos_get_defaultI, DDS_SubscriberQos_finalize, DDS_SubscriberQos_save, &out);
      break;
    case DDS_XML_DATAWRITER_QOS:
      saveAgainstDefaults(static_cast<const DDS_DataWriterQos *>(answer), DDS_DataWriterQos_initialize,
                          DDS_DataWriterQos_get_defaultI, DDS_DataWriterQos_finalize, DDS_DataWriterQos_save, &out);
      break;
    default:
      saveAgainstDefaults(static_cast<const DDS_DataReaderQos *>(answer), DDS_DataReaderQos_initialize,
                          DDS_DataReaderQos_get_defaultI, DDS_DataReaderQos_finalize, DDS_DataReaderQos_save, &out);
      break;
  }
  std::fflush(stdout);
  std::printf("</%s_qos>\n", kind.c_str());
  const int failed = out.failed;
  XmlQosParser_freeTree(parser, root);
  XmlQosParser_destroy(parser);
  return failed ? 1 : 0;
}
