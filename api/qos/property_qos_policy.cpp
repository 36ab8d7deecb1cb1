#include "api/qos/property_qos_policy.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "api/base/api_log.h"
#include "api/seq/property_seq.h"
#include "api/seq/sequence_extras.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

using Ops = DDSSequenceOps<DDS_PropertySeq>;

void warnBadParameter(const char *method) { DDSLog_warning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "bad parameter"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The policy

void DDS_PropertyQosPolicy_initialize(DDS_PropertyQosPolicy *self) {
  if (self == nullptr) {
    warnBadParameter("DDS_PropertyQosPolicy_initialize");
    return;
  }
  (void)DDS_PropertySeq_initialize(&self->value);
}

void DDS_PropertyQosPolicy_get_default(DDS_PropertyQosPolicy *self) {
  if (self == nullptr) {
    warnBadParameter("DDS_PropertyQosPolicy_get_default");
    return;
  }
  (void)DDS_PropertySeq_initialize(&self->value);
}

void DDS_PropertyQosPolicy_finalize(DDS_PropertyQosPolicy *self) {
  if (self == nullptr) {
    warnBadParameter("DDS_PropertyQosPolicy_finalize");
    return;
  }
  if (DDS_PropertySeq_has_ownership(&self->value)) {
    (void)DDS_PropertySeq_finalize(&self->value);
  } else {
    (void)DDS_PropertySeq_initialize(&self->value);  // the borrowed buffer stays its lender's
  }
}

DDS_PropertyQosPolicy *DDS_PropertyQosPolicy_copy(DDS_PropertyQosPolicy *self, const DDS_PropertyQosPolicy *src) {
  static const char *const METHOD = "DDS_PropertyQosPolicy_copy";
  if (self == nullptr || src == nullptr) {
    warnBadParameter(METHOD);
    return nullptr;
  }
  if (DDS_PropertySeq_copy(&self->value, &src->value) == nullptr) {
    DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy policy");
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_PropertyQosPolicy_equals(const DDS_PropertyQosPolicy *left, const DDS_PropertyQosPolicy *right,
                                         DDS_Boolean ignore_unpropagated) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return DDS_PropertySeq_equals(&left->value, &right->value, ignore_unpropagated);
}

DDS_PropertyQosPolicy::DDS_PropertyQosPolicy() : value() { DDS_PropertyQosPolicy_initialize(this); }

DDS_PropertyQosPolicy::~DDS_PropertyQosPolicy() { DDS_PropertyQosPolicy_finalize(this); }

DDS_PropertyQosPolicy &DDS_PropertyQosPolicy::operator=(const DDS_PropertyQosPolicy &src) {
  (void)DDS_PropertyQosPolicy_copy(this, &src);
  return *this;
}

DDS_Boolean DDS_PropertyQosPolicy_is_consistentI(const DDS_PropertyQosPolicy *self, DDS_Long entity_kind,
                                                 DDS_Long max_count, DDS_Long max_string_length) {
  static const char *const METHOD = "DDS_PropertyQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == nullptr, return DDS_BOOLEAN_FALSE);
  const bool participant = entity_kind == DDS_PROPERTY_QOS_POLICY_ENTITY_PARTICIPANT;
  const char *limits = participant ? "DDS_DomainParticipantQos.resource_limits.participant_"
                       : entity_kind == DDS_PROPERTY_QOS_POLICY_ENTITY_READER
                           ? "DDS_DomainParticipantQos.resource_limits.reader_"
                           : "DDS_DomainParticipantQos.resource_limits.writer_";
  auto refuse = [&](const char *what, const char *limit) {
    const std::string field = std::string(limits) + limit;
    if (participant) {
      const std::string advice =
          "By default, the property QoS policy in a participant QoS is populated with some system properties. "
          "Delete these properties or increase the resource limit " +
          field;
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_sss, what, field.c_str(), advice.c_str());
    } else {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, what, field.c_str());
    }
    return DDS_BOOLEAN_FALSE;
  };

  const uint32_t n = DDSSequence_lengthOf(&self->value);
  if (static_cast<int64_t>(n) > static_cast<int64_t>(max_count)) {
    return refuse("number of properties in the property QoS policy", "property_list_max_length");
  }
  uint64_t total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Property_t *p = DDSSequence_elementOf(&self->value, i);
    if (p == nullptr || p->name == nullptr || p->value == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "property");
      return DDS_BOOLEAN_FALSE;
    }
    total += std::strlen(p->name) + 1 + std::strlen(p->value) + 1;
  }
  if (total > static_cast<uint64_t>(max_string_length < 0 ? 0 : max_string_length)) {
    return refuse("cumulative string length of the properties in the property QoS policy",
                  "property_string_max_length");
  }
  return DDS_BOOLEAN_TRUE;
}

namespace {

// Whether the saved list, read over base as the reader does without inherit="false" (each
// written entry asserted into a copy of the base's list), gives self's list back. A copy or an
// assert that cannot allocate answers no: the whole list is then written to replace the base's.
bool readsBackOverBase(const DDS_PropertyQosPolicy *self, const DDS_PropertyQosPolicy *base) {
  if (self == base) return true;
  DDS_PropertyQosPolicy expected;
  if (DDS_PropertyQosPolicy_copy(&expected, base) == nullptr) return false;
  const uint32_t n = DDSSequence_lengthOf(&self->value);
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Property_t *p = DDSSequence_elementOf(&self->value, i);
    if (p == nullptr || p->name == nullptr || p->value == nullptr) continue;  // not written
    if (DDS_PropertyQosPolicyHelper_assert_property(&expected, p->name, p->value,
                                                    p->propagate ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE) !=
        DDS_RETCODE_OK) {
      return false;
    }
  }
  return DDS_PropertyQosPolicy_equals(&expected, self, DDS_BOOLEAN_FALSE) != 0;
}

}  // namespace

void DDS_PropertyQosPolicy_save(const DDS_PropertyQosPolicy *self, const DDS_PropertyQosPolicy *base,
                                QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_PropertyQosPolicy_save";
  if (self == nullptr || dst == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0))");
    QEXLog_onPreconditionFailed();
    return;
  }
  if (dst->failed != 0) return;
  const uint32_t n = DDSSequence_lengthOf(&self->value);
  // Without inherit="false" the reader asserts each entry into the base's list: a list that is
  // not what that gives (emptied, entries dropped or moved) replaces the base's as a whole.
  const bool replacesBase = base != nullptr && !readsBackOverBase(self, base);
  if (n == 0 && !replacesBase) return;
  // "<property><value>" on one line, the elements one level deeper, "</value></property>".
  if (replacesBase) {
    QEXXMLSaveContext_indent(dst);
    DDS_XMLHelper_save_freeform(dst, "<property inherit=\"false\">");
  } else {
    DDS_XMLHelper_save_tag("property", DDS_XML_TAG_INDENT, dst);
  }
  DDS_XMLHelper_save_tag("value", DDS_XML_TAG_NEWLINE | DDS_XML_TAG_INCREMENT_DEPTH, dst);
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Property_t *p = DDSSequence_elementOf(&self->value, i);
    if (p == nullptr || p->name == nullptr || p->value == nullptr) continue;
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_OPEN, dst);
    DDS_XMLHelper_save_string("name", p->name, dst);
    DDS_XMLHelper_save_string("value", p->value, dst);
    // The reader takes an absent propagate as false: only a true flag needs writing for the list
    // to read back as it was.
    if (p->propagate) DDS_XMLHelper_save_bool("propagate", p->propagate, dst);
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_CLOSE, dst);
  }
  DDS_XMLHelper_save_tag("value", DDS_XML_TAG_DECREMENT_DEPTH | DDS_XML_TAG_INDENT | DDS_XML_TAG_CLOSE, dst);
  DDS_XMLHelper_save_tag("property", DDS_XML_TAG_VALUE_CLOSE, dst);
}

DDS_ReturnCode_t DDS_PropertyQosPolicy_to_presentation_qos_policy(const DDS_PropertyQosPolicy *self,
                                                                  PRESPropertyQosPolicy *dst) {
  if (self == nullptr || dst == nullptr) {
    warnBadParameter("DDS_PropertyQosPolicy_to_presentation_qos_policy");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_PropertySeq_to_presentation_sequence(&self->value, dst);
}

DDS_ReturnCode_t DDS_PropertyQosPolicy_from_presentation_qos_policy(DDS_PropertyQosPolicy *self,
                                                                    const PRESPropertyQosPolicy *src) {
  if (self == nullptr || src == nullptr) {
    warnBadParameter("DDS_PropertyQosPolicy_from_presentation_qos_policy");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_PropertySeq_from_presentation_sequence(&self->value, src);
}

DDS_ReturnCode_t DDS_PropertyQosPolicy_setup_presentation_policyI(PRESPropertyQosPolicy *dst, DDS_Long max_count,
                                                                  DDS_Long string_size) {
  return DDS_PropertySeq_setup_presentation_qosI(dst, max_count, string_size);
}

void DDS_PropertyQosPolicy_finalize_presentation_policyI(PRESPropertyQosPolicy *dst) {
  (void)DDS_PropertySeq_finalize_presentation_sequenceI(dst);
}

// ---------------------------------------------------------------------------------------------
// The helper

namespace {

// The argument checks of the helper: a null argument is named and gives BAD_PARAMETER.
#define PROPERTY_CHECK(METHOD, COND, NAME) \
  DDSLog_checkParameter(SUB, (METHOD), (COND), (NAME), return DDS_RETCODE_BAD_PARAMETER)

DDS_Property_t *lookup(DDS_PropertyQosPolicy *policy, const char *name, const char *method) {
  const DDS_Long n = Ops::get_length(&policy->value);
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_Property_t *p = Ops::get_reference(&policy->value, i);
    if (p == nullptr) {
      DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "get property");
      return nullptr;
    }
    if (p->name == nullptr) return nullptr;  // the used part of the list ends at a nameless entry
    if (std::strcmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

// The step at which an append failed.
enum class AppendFailure { none, length, reference, name, value };

// Appends (name, value, propagate) to seq, which grows to room more entries when it is full; on a
// failure seq is as it was and the failed step is given.
AppendFailure appendProperty(DDS_PropertySeq *seq, DDS_Long room, const char *name, const char *value,
                             DDS_Boolean propagate) {
  const DDS_Long n = Ops::get_length(seq);
  if (!Ops::ensure_length(seq, n + 1, n + room)) return AppendFailure::length;
  DDS_Property_t *p = Ops::get_reference(seq, n);
  AppendFailure failure = AppendFailure::none;
  if (p == nullptr) {
    failure = AppendFailure::reference;
  } else if (!DDS_PropertySeq_fill_stringI(&p->name, name)) {
    failure = AppendFailure::name;
  } else if (!DDS_PropertySeq_fill_stringI(&p->value, value)) {
    DDS_String_free(p->name);
    p->name = nullptr;
    failure = AppendFailure::value;
  }
  if (failure != AppendFailure::none) {
    (void)Ops::set_length(seq, n);
    return failure;
  }
  p->propagate = propagate ? 1 : 0;
  return AppendFailure::none;
}

// The helper's append: ten more entries at a time, each failure logged and given its code.
DDS_ReturnCode_t append(DDS_PropertyQosPolicy *policy, const char *name, const char *value, DDS_Boolean propagate,
                        const char *method) {
  switch (appendProperty(&policy->value, 10, name, value, propagate)) {
    case AppendFailure::none:
      return DDS_RETCODE_OK;
    case AppendFailure::length:
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
      return DDS_RETCODE_ERROR;
    case AppendFailure::reference:
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "reference");
      return DDS_RETCODE_ERROR;
    case AppendFailure::name:
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "name");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    case AppendFailure::value:
      break;
  }
  DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "value");
  return DDS_RETCODE_OUT_OF_RESOURCES;
}

// Adds or asserts the pointer's text (the whole address) with propagate false; ERROR, after the
// message, when the text does not fit.
template <typename Store>
DDS_ReturnCode_t storePointer(DDS_PropertyQosPolicy *policy, const char *name, const void *pointer,
                              const char *method, Store store) {
  char text[32];
  const int written = std::snprintf(text, sizeof text, "%p", pointer);
  if (written <= 0 || static_cast<size_t>(written) >= sizeof text) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "pointer text");
    return DDS_RETCODE_ERROR;
  }
  return store(policy, name, text, DDS_BOOLEAN_FALSE);
}

}  // namespace

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_add_property(DDS_PropertyQosPolicy *policy, const char *name,
                                                          const char *value, DDS_Boolean propagate) {
  static const char *const METHOD = "DDS_PropertyQosPolicyHelper_add_property";
  PROPERTY_CHECK(METHOD, policy == nullptr, "policy");
  PROPERTY_CHECK(METHOD, name == nullptr, "name");
  PROPERTY_CHECK(METHOD, value == nullptr, "value");
  if (lookup(policy, name, METHOD) != nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                 "new property. PROPERTY ALREADY EXISTS. EITHER REMOVE THIS CALL OR CALL assert_property INSTEAD.");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return append(policy, name, value, propagate, METHOD);
}

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_assert_property(DDS_PropertyQosPolicy *policy, const char *name,
                                                             const char *value, DDS_Boolean propagate) {
  static const char *const METHOD = "DDS_PropertyQosPolicyHelper_assert_property";
  PROPERTY_CHECK(METHOD, policy == nullptr, "policy");
  PROPERTY_CHECK(METHOD, name == nullptr, "name");
  PROPERTY_CHECK(METHOD, value == nullptr, "value");
  DDS_Property_t *found = lookup(policy, name, METHOD);
  if (found == nullptr) return append(policy, name, value, propagate, METHOD);
  // In place; a value that needs a new buffer is allocated before the old one goes, so a
  // failure keeps the old value.
  if (found->value == nullptr || std::strlen(found->value) < std::strlen(value)) {
    char *fresh = DDS_String_dup(value);
    if (fresh == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "value");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    DDS_String_free(found->value);
    found->value = fresh;
  } else {
    (void)DDS_PropertySeq_fill_stringI(&found->value, value);
  }
  found->propagate = propagate ? 1 : 0;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_add_pointer_property(DDS_PropertyQosPolicy *policy, const char *name,
                                                                  const void *pointer) {
  return storePointer(policy, name, pointer, "DDS_PropertyQosPolicyHelper_add_pointer_property",
                      &DDS_PropertyQosPolicyHelper_add_property);
}

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_assert_pointer_property(DDS_PropertyQosPolicy *policy,
                                                                     const char *name, const void *pointer) {
  return storePointer(policy, name, pointer, "DDS_PropertyQosPolicyHelper_assert_pointer_property",
                      &DDS_PropertyQosPolicyHelper_assert_property);
}

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_remove_property(DDS_PropertyQosPolicy *policy, const char *name) {
  static const char *const METHOD = "DDS_PropertyQosPolicyHelper_remove_property";
  PROPERTY_CHECK(METHOD, policy == nullptr, "policy");
  PROPERTY_CHECK(METHOD, name == nullptr, "name");
  DDS_PropertySeq *seq = &policy->value;
  const DDS_Long n = Ops::get_length(seq);
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_Property_t *p = Ops::get_reference(seq, i);
    if (p == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "reference");
      return DDS_RETCODE_ERROR;
    }
    if (p->name == nullptr || std::strcmp(p->name, name) != 0) continue;
    DDS_PropertySeq_finalize_propertyI(p);
    for (DDS_Long j = i + 1; j < n; ++j) {
      DDS_Property_t *from = Ops::get_reference(seq, j);
      DDS_Property_t *to = Ops::get_reference(seq, j - 1);
      if (from == nullptr || to == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "reference");
        return DDS_RETCODE_ERROR;
      }
      *to = *from;
      (void)DDS_PropertySeq_initialize_propertyI(from);
    }
    if (!Ops::set_length(seq, n - 1)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  return DDS_RETCODE_PRECONDITION_NOT_MET;
}

DDS_Property_t *DDS_PropertyQosPolicyHelper_lookup_property(DDS_PropertyQosPolicy *policy, const char *name) {
  static const char *const METHOD = "DDS_PropertyQosPolicyHelper_lookup_property";
  DDSLog_checkParameter(SUB, METHOD, policy == nullptr, "policy", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return nullptr);
  return lookup(policy, name, METHOD);
}

DDS_Property_t *DDS_PropertyQosPolicyHelper_lookup_property_with_prefix(DDS_PropertyQosPolicy *policy,
                                                                        const char *prefix, const char *name) {
  static const char *const METHOD = "DDS_PropertyQosPolicyHelper_lookup_property_with_prefix";
  DDSLog_checkParameter(SUB, METHOD, policy == nullptr, "policy", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return nullptr);
  if (prefix == nullptr) return lookup(policy, name, METHOD);
  const size_t p = std::strlen(prefix);
  const size_t n = std::strlen(name);
  char *full = DDS_String_alloc(p + 1 + n);
  if (full == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "property name");
    return nullptr;
  }
  std::memcpy(full, prefix, p);
  full[p] = '.';
  std::memcpy(full + p + 1, name, n + 1);
  DDS_Property_t *found = lookup(policy, full, METHOD);
  DDS_String_free(full);
  return found;
}

DDS_Long DDS_PropertyQosPolicyHelper_get_number_of_properties(const DDS_PropertyQosPolicy *policy) {
  DDSLog_checkParameter(SUB, "DDS_PropertyQosPolicyHelper_get_number_of_properties", policy == nullptr, "policy",
                        return -1);
  return static_cast<DDS_Long>(DDSSequence_lengthOf(&policy->value));
}

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_get_propertiesI(const DDS_PropertyQosPolicy *policy,
                                                             DDS_PropertySeq *properties, const char *name_prefix,
                                                             const char *method, DDS_Boolean whole_name,
                                                             DDS_Boolean ignore_case) {
  PROPERTY_CHECK(method, policy == nullptr, "policy");
  PROPERTY_CHECK(method, properties == nullptr, "properties");
  PROPERTY_CHECK(method, name_prefix == nullptr, "name_prefix");
  const DDS_PropertySeq *source = &policy->value;
  if (Ops::has_ownership(properties) && source->_maximum > properties->_maximum &&
      !Ops::set_maximum(properties, static_cast<DDS_Long>(source->_maximum))) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "maximum");
    return DDS_RETCODE_ERROR;
  }
  const uint32_t capacity = properties->_maximum;
  if (!Ops::set_length(properties, 0)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
    return DDS_RETCODE_ERROR;
  }
  const size_t prefixLength = std::strlen(name_prefix);
  const uint32_t n = DDSSequence_lengthOf(source);
  uint32_t copied = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Property_t *p = DDSSequence_elementOf(source, i);
    if (p == nullptr || p->name == nullptr) continue;
    const bool match = ignore_case ? strncasecmp(p->name, name_prefix, prefixLength) == 0
                                   : std::strncmp(p->name, name_prefix, prefixLength) == 0;
    if (!match) continue;
    if (copied == capacity) {
      DDSLog_warning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "sequence out of space");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    if (!Ops::set_length(properties, static_cast<DDS_Long>(copied + 1))) {
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
      return DDS_RETCODE_ERROR;
    }
    DDS_Property_t *to = Ops::get_reference(properties, static_cast<DDS_Long>(copied));
    const DDS_Property_t *made =
        to == nullptr ? nullptr
        : whole_name  ? DDS_PropertySeq_copy_propertyI(to, p)
                      : DDS_PropertySeq_copy_property_without_prefixI(to, p, name_prefix, ignore_case);
    if (made == nullptr) {
      DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy");
      return DDS_RETCODE_ERROR;
    }
    ++copied;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_get_properties(const DDS_PropertyQosPolicy *policy,
                                                            DDS_PropertySeq *properties, const char *name_prefix) {
  return DDS_PropertyQosPolicyHelper_get_propertiesI(policy, properties, name_prefix,
                                                     "DDS_PropertyQosPolicyHelper_get_properties", DDS_BOOLEAN_TRUE,
                                                     DDS_BOOLEAN_FALSE);
}

DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_get_properties_without_prefix(const DDS_PropertyQosPolicy *policy,
                                                                           DDS_PropertySeq *properties,
                                                                           const char *name_prefix,
                                                                           DDS_Boolean ignore_case) {
  static const char *const METHOD = "DDS_PropertyQosPolicyHelper_get_properties_without_prefix";
  const DDS_ReturnCode_t result = DDS_PropertyQosPolicyHelper_get_propertiesI(policy, properties, name_prefix, METHOD,
                                                                              DDS_BOOLEAN_FALSE, ignore_case);
  // The prefix itself travels as one more property (not when there is none to give).
  if (properties == nullptr || name_prefix == nullptr) return result;
  static const char *const kFailures[] = {nullptr, "error allocating space for prefix property",
                                           "error adding prefix property", "error adding name of the prefix property",
                                           "error associating a value for the prefix property"};
  const AppendFailure failure = appendProperty(properties, 1, "prefix", name_prefix, DDS_BOOLEAN_FALSE);
  if (failure != AppendFailure::none) {
    // The append has given back what it took; a collection without its prefix is no collection.
    DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, kFailures[static_cast<int>(failure)]);
    return result == DDS_RETCODE_OK ? DDS_RETCODE_OUT_OF_RESOURCES : result;
  }
  return result;
}
