// The built-in transport mask and the transport selection: comparisons, checks, XML and their
// alias lists.
#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/transport_qos.h"
#include "api/seq/string_seq.h"
#include "korvane/dds_xml_helper.h"
#include "netio/locator.h"
#include "presentation/service/records/endpoint_property.h"
#include "xml/save_context.h"

const char *const DDS_TRANSPORTBUILTIN_UDPv4_ALIAS = "builtin.udpv4";
const char *const DDS_TRANSPORTBUILTIN_UDPv6_ALIAS = "builtin.udpv6";
const char *const DDS_TRANSPORTBUILTIN_SHMEM_ALIAS = "builtin.shmem";
const char *const DDS_TRANSPORTBUILTIN_INTRA_ALIAS = "builtin.intra";

static_assert(PRES_ENABLED_TRANSPORTS_LENGTH_MAX + 1 == DDS_TRANSPORT_ALIAS_LIST_SIZE,
              "the endpoint properties hold one alias list");
static_assert(QEX_NETIO_ALIAS_LIST_SIZE == DDS_TRANSPORT_ALIAS_LIST_SIZE, "one alias list size");

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

bool sameAliases(const DDS_StringSeq *a, const DDS_StringSeq *b) {
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(a), const_cast<DDS_StringSeq *>(b)) != DDS_BOOLEAN_FALSE;
}

// The alias checks every transport policy shares: first a null alias, then an empty one, each
// reported as "<field> (null string)" / "<field> (empty string)".
bool aliasesConsistent(const DDS_StringSeq *aliases, const char *field, const char *method) {
  auto *seq = const_cast<DDS_StringSeq *>(aliases);
  const DDS_Long n = DDS_StringSeq_get_length(seq);
  for (DDS_Long i = 0; i < n; ++i) {
    if (DDS_StringSeq_get(seq, i) == nullptr) {
      char text[96];
      std::snprintf(text, sizeof text, "%s (null string)", field);
      DDSLog_error(SUB, method, &DDS_LOG_INCONSISTENT_POLICY_s, text);
      return false;
    }
  }
  for (DDS_Long i = 0; i < n; ++i) {
    if (DDS_StringSeq_get(seq, i)[0] == '\0') {
      char text[96];
      std::snprintf(text, sizeof text, "%s (empty string)", field);
      DDSLog_error(SUB, method, &DDS_LOG_INCONSISTENT_POLICY_s, text);
      return false;
    }
  }
  return true;
}

DDS_ReturnCode_t selectionToAliasList(const DDS_TransportSelectionQosPolicy *self, char *list) {
  std::memset(list, 0, DDS_TRANSPORT_ALIAS_LIST_SIZE);
  return DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(list, &self->enabled_transports);
}

}  // namespace

// ---- Built-in transports ----

DDS_Boolean DDS_TransportBuiltinQosPolicy_equals(const DDS_TransportBuiltinQosPolicy *left,
                                                 const DDS_TransportBuiltinQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->mask == right->mask ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_TransportBuiltinQosPolicy_save(const DDS_TransportBuiltinQosPolicy *self,
                                        const DDS_TransportBuiltinQosPolicy *base, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_TransportBuiltinQosPolicy_save";
  if (self == nullptr || dst == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0))");
    return;
  }
  if (dst->failed != 0) return;
  DDS_XMLHelper_save_tag("transport_builtin", DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_XMLHelper_save_tag("mask", DDS_XML_TAG_VALUE_OPEN, dst);
  if (base == nullptr || base->mask != self->mask) {
    static constexpr struct {
      DDS_TransportBuiltinKindMask bit;
      const char *name;
    } NAMES[] = {{DDS_TRANSPORTBUILTIN_UDPv4, "UDPv4"},
                 {DDS_TRANSPORTBUILTIN_SHMEM, "SHMEM"},
                 {DDS_TRANSPORTBUILTIN_UDPv6, "UDPv6"}};
    const char *separator = "";
    for (const auto &n : NAMES) {
      if ((self->mask & n.bit) == 0) continue;
      DDS_XMLHelper_save_freeform(dst, "%s%s", separator, n.name);
      separator = " | ";
    }
    if (separator[0] == '\0') DDS_XMLHelper_save_freeform(dst, "MASK_NONE");
  }
  DDS_XMLHelper_save_tag("mask", DDS_XML_TAG_VALUE_CLOSE, dst);
  DDS_XMLHelper_save_tag("transport_builtin", DDS_XML_TAG_BLOCK_CLOSE, dst);
}

DDS_ReturnCode_t DDS_TransportBuiltinQosPolicy_to_AliasList(const DDS_TransportBuiltinQosPolicy *self,
                                                            char *alias_list) {
  static const char *const METHOD = "DDS_TransportBuiltinQosPolicy_to_AliasList";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, alias_list == nullptr, "alias_list", return DDS_RETCODE_BAD_PARAMETER);
  // Zeroed whole: alias lists are compared over all their bytes.
  std::memset(alias_list, 0, DDS_TRANSPORT_ALIAS_LIST_SIZE);
  const struct {
    DDS_TransportBuiltinKindMask bit;
    const char *alias;
  } ORDER[] = {{DDS_TRANSPORTBUILTIN_INTRA, DDS_TRANSPORTBUILTIN_INTRA_ALIAS},
               {DDS_TRANSPORTBUILTIN_SHMEM, DDS_TRANSPORTBUILTIN_SHMEM_ALIAS},
               {DDS_TRANSPORTBUILTIN_UDPv4, DDS_TRANSPORTBUILTIN_UDPv4_ALIAS},
               {DDS_TRANSPORTBUILTIN_UDPv6, DDS_TRANSPORTBUILTIN_UDPv6_ALIAS}};
  for (const auto &o : ORDER) {
    if ((self->mask & o.bit) == 0) continue;
    if (!QEXNetioAliasList_appendFromString(alias_list, o.alias)) return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// ---- Transport selection ----

DDS_Boolean DDS_TransportSelectionQosPolicy_is_equalI(const DDS_TransportSelectionQosPolicy *left,
                                                      const DDS_TransportSelectionQosPolicy *right, DDS_Boolean log) {
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left != nullptr && right != nullptr && sameAliases(&left->enabled_transports, &right->enabled_transports)) {
    return DDS_BOOLEAN_TRUE;
  }
  if (log) {
    DDSLog_error(SUB, "DDS_TransportSelectionQosPolicy_is_equalI", &DDS_LOG_IMMUTABLE_POLICY_s, "enabled_transports");
  }
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TransportSelectionQosPolicy_equals(const DDS_TransportSelectionQosPolicy *left,
                                                   const DDS_TransportSelectionQosPolicy *right) {
  return DDS_TransportSelectionQosPolicy_is_equalI(left, right, DDS_BOOLEAN_FALSE);
}

DDS_Boolean DDS_TransportSelectionQosPolicy_is_consistentI(const DDS_TransportSelectionQosPolicy *self) {
  return aliasesConsistent(&self->enabled_transports, "enabled_transports",
                           "DDS_TransportSelectionQosPolicy_is_consistentI")
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_TransportSelectionQosPolicy_save(const DDS_TransportSelectionQosPolicy *self,
                                          const DDS_TransportSelectionQosPolicy * /*base*/, QEXXMLSaveContext *dst) {
  if (self == nullptr || dst == nullptr) {
    DDSLog_error(SUB, "DDS_TransportSelectionQosPolicy_save", &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0))");
    return;
  }
  if (dst->failed != 0) return;
  DDS_XMLHelper_save_tag("transport_selection", DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_XMLHelper_save_string_seq("enabled_transports", &self->enabled_transports, dst);
  DDS_XMLHelper_save_tag("transport_selection", DDS_XML_TAG_BLOCK_CLOSE, dst);
}

DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(const DDS_TransportSelectionQosPolicy *self,
                                                                           PRESPsWriterProperty *dst) {
  return selectionToAliasList(self, dst->enabledTransports);
}

DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(const DDS_TransportSelectionQosPolicy *self,
                                                                           PRESPsReaderProperty *dst) {
  return selectionToAliasList(self, dst->enabledTransports);
}

DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_from_presentation_qos_policy(DDS_TransportSelectionQosPolicy *self,
                                                                             const PRESPsWriterProperty *src) {
  return DDS_TransportSelectionQosPolicy_StringSeq_from_AliasList(&self->enabled_transports, src->enabledTransports);
}

DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_from_presentation_qos_policy(DDS_TransportSelectionQosPolicy *self,
                                                                             const PRESPsReaderProperty *src) {
  return DDS_TransportSelectionQosPolicy_StringSeq_from_AliasList(&self->enabled_transports, src->enabledTransports);
}

DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_StringSeq_from_AliasList(DDS_StringSeq *transports,
                                                                          const char *alias_list) {
  if (alias_list == nullptr) return DDS_RETCODE_OK;
  return DDS_StringSeq_from_delimited_string(transports, alias_list, ',');
}

// Shared with the unicast, multicast and encapsulation checks.
bool DDS_TransportQos_aliases_are_consistentI(const DDS_StringSeq *aliases, const char *field, const char *method) {
  return aliasesConsistent(aliases, field, method);
}
