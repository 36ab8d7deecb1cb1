// The parameter record of participant creation from an XML configuration. A string field holds
// null, one of the two public marker pointers (never freed) or a heap string of its own.
#include <cstring>

#include "api/base/api_log.h"
#include "korvane/dds_participant_config_params.h"
#include "korvane/dds_string.h"

// Both the address and the text of a marker matter: the address tells that a field must not be
// freed, and the text makes a heap copy of the marker compare equal to it.
const char *const DDS_ENTITY_NAME_XML_CONFIG_MARKER = "com.qex.dds.domain.entity_name_use_xml_config";
const char *const DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER = "com.qex.dds.domain.qos_element_name_use_xml_config";

namespace {

constexpr uint32_t INFRASTRUCTURE = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Compares addresses, not text. A heap copy of a marker's text is therefore not a marker and is
// freed like any other string.
bool isMarkerPointer(const char *text) {
  return text == DDS_ENTITY_NAME_XML_CONFIG_MARKER || text == DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER;
}

// The five string fields in record order, with their names.
struct StringField {
  char *DDS_DomainParticipantConfigParams_t::*member;
  const char *name;
};
// The order matters: initialize gives entry 0 the entity name marker and the entries from 1 on the
// QoS marker. A new string field must be added here, or copy, equals and finalize will pass over
// it.
constexpr StringField kStringFields[] = {
    {&DDS_DomainParticipantConfigParams_t::participant_name, "participant_name"},
    {&DDS_DomainParticipantConfigParams_t::participant_qos_library_name, "participant_qos_library_name"},
    {&DDS_DomainParticipantConfigParams_t::participant_qos_profile_name, "participant_qos_profile_name"},
    {&DDS_DomainParticipantConfigParams_t::domain_entity_qos_library_name, "domain_entity_qos_library_name"},
    {&DDS_DomainParticipantConfigParams_t::domain_entity_qos_profile_name, "domain_entity_qos_profile_name"},
};

}  // namespace

// Usable without any allocation, since its fields point straight at the markers. The casts only
// fit the field type; the text must not be written through them.
const DDS_DomainParticipantConfigParams_t DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE = {
    -1,
    const_cast<char *>(DDS_ENTITY_NAME_XML_CONFIG_MARKER),
    const_cast<char *>(DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER),
    const_cast<char *>(DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER),
    const_cast<char *>(DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER),
    const_cast<char *>(DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER),
};

DDS_Boolean DDS_DomainParticipantConfigParams_t_copy_stringI(char **field, const char *text) {
  // The marker is forgotten first, because the calls below free or replace what the field holds
  // and a marker is not heap memory.
  if (isMarkerPointer(*field)) *field = nullptr;
  // A null text is a valid value, not a failure: the field becomes null and the answer is true.
  if (text == nullptr) {
    DDS_String_free(*field);
    *field = nullptr;
    return DDS_BOOLEAN_TRUE;
  }
  return DDS_String_replace(field, text) != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// A marker stays in the field, while a freed heap string is replaced by null, so a second call
// finds nothing left to free.
void DDS_DomainParticipantConfigParams_t_finalize_stringI(char **field) {
  if (*field == nullptr || isMarkerPointer(*field)) return;
  DDS_String_free(*field);
  *field = nullptr;
}

DDS_Boolean DDS_DomainParticipantConfigParams_t_is_string_equalI(const char *left, const char *right) {
  // Two nulls are equal, and null differs from every string.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return std::strcmp(left, right) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_DomainParticipantConfigParams_t_initialize(DDS_DomainParticipantConfigParams_t *self) {
  if (self == nullptr) return;
  self->domain_id = -1;
  // copy_stringI reads the old value of a field, so unset memory must become null first. Strings
  // the record already owned would be lost here: finalize it before initializing it again.
  for (const StringField &f : kStringFields) self->*f.member = nullptr;
  // The marker goes in as text to copy, so the field gets a string of its own, which finalize
  // later frees.
  DDS_DomainParticipantConfigParams_t_copy_stringI(&self->participant_name, DDS_ENTITY_NAME_XML_CONFIG_MARKER);
  for (size_t i = 1; i < std::size(kStringFields); ++i) {
    DDS_DomainParticipantConfigParams_t_copy_stringI(&(self->*kStringFields[i].member),
                                                     DDS_QOS_ELEMENT_NAME_XML_CONFIG_MARKER);
  }
}

// The target must already be initialized, because its old strings are released or replaced on the
// way. A null result can leave it with a mix of new and missing values, the domain id included.
DDS_DomainParticipantConfigParams_t *DDS_DomainParticipantConfigParams_t_copy(
    DDS_DomainParticipantConfigParams_t *self, const DDS_DomainParticipantConfigParams_t *src) {
  constexpr const char *METHOD = "DDS_DomainParticipantConfigParams_t_copy";
  DDSLog_checkParameter(INFRASTRUCTURE, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(INFRASTRUCTURE, METHOD, src == nullptr, "src", return nullptr);
  DDSLog_checkParameter(INFRASTRUCTURE, METHOD, self == src, "self and src cannot be the same pointer",
                        return nullptr);
  self->domain_id = src->domain_id;
  // A field that cannot be copied is left null (finalizable); the copy goes on and then fails.
  bool complete = true;
  for (const StringField &f : kStringFields) {
    if (!DDS_DomainParticipantConfigParams_t_copy_stringI(&(self->*f.member), src->*f.member)) {
      DDSLog_error(INFRASTRUCTURE, METHOD, &DDS_LOG_COPY_FAILURE_s, f.name);
      complete = false;
    }
  }
  return complete ? self : nullptr;
}

DDS_Boolean DDS_DomainParticipantConfigParams_t_equals(const DDS_DomainParticipantConfigParams_t *left,
                                                       const DDS_DomainParticipantConfigParams_t *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  // A freshly initialized record equals the default value: both ids are -1, and the copied marker
  // texts match the markers.
  if (left->domain_id != right->domain_id) return DDS_BOOLEAN_FALSE;
  for (const StringField &f : kStringFields) {
    if (!DDS_DomainParticipantConfigParams_t_is_string_equalI(left->*f.member, right->*f.member)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Only the strings are released; the domain id keeps its value.
void DDS_DomainParticipantConfigParams_t_finalize(DDS_DomainParticipantConfigParams_t *self) {
  if (self == nullptr) return;
  for (const StringField &f : kStringFields) DDS_DomainParticipantConfigParams_t_finalize_stringI(&(self->*f.member));
}
