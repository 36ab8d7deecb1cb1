// The slow road of participant configurations: a document that loads is used to create whole
// participants, which must come out complete or not at all, and go again.
// Input: a document (the text ends at the first zero), loaded into the process's factory as its
// only profile text (the type "Lot" recorded beforehand as a user type, enabling of created
// participants off). The first two domain_participant elements are each created with all their
// entities and deleted again; an element in which a publisher, subscriber, writer or reader asks
// for more than four copies is skipped. Afterwards no participant is left.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "api/fuzz/xml_profile_questions.h"
#include "api/tests/types/lot_type.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_topic_config.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_xml_object.h"

namespace {

void require(bool condition) { XmlFuzz_require(condition); }

constexpr DDS_UnsignedLong kMaxCopies = 4;

DDS_DomainParticipantFactory *g_factory = nullptr;

bool fewCopies(DDS_XMLParticipant *participant) {
  int guard = 0;
  for (DDS_XMLPublisher *p = DDS_XMLParticipant_get_first_xml_publisher(participant); p != nullptr;
       p = DDS_XMLParticipant_get_next_xml_publisher(participant, p)) {
    if (++guard > 64) return false;
    const DDS_Long m = DDS_XMLPublisher_get_multiplicity(p);
    if (m < 0 || static_cast<DDS_UnsignedLong>(m) > kMaxCopies) return false;
    for (DDS_XMLDataWriter *w = DDS_XMLPublisher_get_first_xml_datawriter(p); w != nullptr;
         w = DDS_XMLPublisher_get_next_xml_datawriter(p, w)) {
      if (++guard > 64 || DDS_XMLDataWriter_get_multiplicity(w) > kMaxCopies) return false;
    }
  }
  for (DDS_XMLSubscriber *s = DDS_XMLParticipant_get_first_xml_subscriber(participant); s != nullptr;
       s = DDS_XMLParticipant_get_next_xml_subscriber(participant, s)) {
    if (++guard > 64) return false;
    const DDS_Long m = DDS_XMLSubscriber_get_multiplicity(s);
    if (m < 0 || static_cast<DDS_UnsignedLong>(m) > kMaxCopies) return false;
    for (DDS_XMLDataReader *r = DDS_XMLSubscriber_get_first_xml_datareader(s); r != nullptr;
         r = DDS_XMLSubscriber_get_next_xml_datareader(s, r)) {
      if (++guard > 64 || DDS_XMLDataReader_get_multiplicity(r) > kMaxCopies) return false;
    }
  }
  for (DDS_XMLDataWriter *w = DDS_XMLParticipant_get_first_xml_datawriter(participant); w != nullptr;
       w = DDS_XMLParticipant_get_next_xml_datawriter(participant, w)) {
    if (++guard > 64 || DDS_XMLDataWriter_get_multiplicity(w) > kMaxCopies) return false;
  }
  for (DDS_XMLDataReader *r = DDS_XMLParticipant_get_first_xml_datareader(participant); r != nullptr;
       r = DDS_XMLParticipant_get_next_xml_datareader(participant, r)) {
    if (++guard > 64 || DDS_XMLDataReader_get_multiplicity(r) > kMaxCopies) return false;
  }
  return true;
}

// The qualified names of the first two participant configurations that ask for few copies.
std::vector<std::string> configurations() {
  std::vector<std::string> names;
  require(DDS_DomainParticipantFactory_lockI(g_factory) == DDS_RETCODE_OK);
  DDS_XMLObject *root = DDS_DomainParticipantFactory_get_xml_rootI(g_factory);
  int seen = 0;
  for (DDS_XMLObject *library = root == nullptr ? nullptr
                                                : DDS_XMLObject_get_first_child_with_tag(root, "domain_participant_library");
       library != nullptr && seen < 2;
       library = DDS_XMLObject_get_next_sibling_with_tag(library, "domain_participant_library")) {
    for (DDS_XMLObject *e = DDS_XMLObject_get_first_child_with_tag(library, "domain_participant");
         e != nullptr && seen < 2; e = DDS_XMLObject_get_next_sibling_with_tag(e, "domain_participant")) {
      ++seen;
      DDS_XMLParticipant *participant = DDS_XMLParticipant_narrow(e);
      const char *library_name = DDS_XMLObject_get_name(library);
      const char *name = DDS_XMLObject_get_name(e);
      if (participant != nullptr && library_name != nullptr && name != nullptr && fewCopies(participant)) {
        names.push_back(std::string(library_name) + "::" + name);
      }
    }
  }
  require(DDS_DomainParticipantFactory_unlockI(g_factory) == DDS_RETCODE_OK);
  return names;
}

// The factory's profile text: the input alone (a failed load leaves nothing loaded).
bool loadDocument(const std::string &text) {
  DDS_DomainParticipantFactoryQos qos;
  require(DDS_DomainParticipantFactoryQos_initialize(&qos) == DDS_RETCODE_OK);
  require(DDS_DomainParticipantFactory_get_qos(g_factory, &qos) == DDS_RETCODE_OK);
  require(DDS_StringSeq_ensure_length(&qos.profile.string_profile, 1, 1));
  char **slot = DDS_StringSeq_get_reference(&qos.profile.string_profile, 0);
  DDS_String_free(*slot);
  *slot = DDS_String_dup(text.c_str());
  require(*slot != nullptr);
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  const bool loaded = DDS_DomainParticipantFactory_set_qos(g_factory, &qos) == DDS_RETCODE_OK;
  DDS_DomainParticipantFactoryQos_finalize(&qos);
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  unsetenv("ZOVA_QOS_PROFILES");
  g_factory = DDS_DomainParticipantFactory_get_instance();
  require(g_factory != nullptr);
  require(DDS_DomainParticipantFactory_register_type_support(g_factory, &LotTypeSupport_register_type,
                                                             LOT_TYPE_NAME) == DDS_RETCODE_OK);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 15)) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();
  if (loadDocument(text)) {
    for (const std::string &name : configurations()) {
      DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_from_config(g_factory, name.c_str());
      if (p == nullptr) continue;
      require(DDS_DomainParticipant_delete_contained_entities(p) == DDS_RETCODE_OK);
      require(DDS_DomainParticipantFactory_delete_participant(g_factory, p) == DDS_RETCODE_OK);
    }
  }
  DDS_Long count = -1;
  require(DDS_DomainParticipantFactory_get_participant_count(g_factory, &count) == DDS_RETCODE_OK && count == 0);
  return 0;
}
