// The multicast receive and multicast mapping policies: comparisons, checks, XML, their locators
// and the mapping of a topic onto one of a mapping's addresses.
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/transport_qos.h"
#include "api/seq/string_seq.h"
#include "api/seq/transport_seq.h"
#include "cdr/md5.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/library.h"
#include "transports/address.h"
#include "xml/save_context.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Room for one address of a mapping, as text with its terminator.
constexpr size_t MAPPING_ADDRESS_SIZE = 40;

// The mapping library's function, opened and looked up as a check and as a mapping do; null
// after its message. The library stays open: its function may be called at any later mapping.
DDS_TransportMulticastMappingFunction loadMappingFunction(const DDS_TransportMulticastMappingFunction_t *f,
                                                          const char *method) {
  QEXOsapiLibrary library = QEXOsapiLibrary_open(f->dll, QEXOsapiLibrary_MODE_NOW);
  if (library == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "load plugin shared library library");
    return nullptr;
  }
  void *symbol = QEXOsapiLibrary_getSymbolAddress(library, f->function_name);
  if (symbol == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "load plugin's create function from library");
    return nullptr;
  }
  return reinterpret_cast<DDS_TransportMulticastMappingFunction>(symbol);
}

bool namesFunction(const DDS_TransportMulticastMappingFunction_t *f) {
  return f->dll != nullptr && f->function_name != nullptr;
}

// The index of topic_name among count addresses by its digest: the four little-endian words of
// the MD5 sum of its characters, added modulo 2^32, modulo count.
uint32_t digestIndex(const char *topic_name, uint32_t count) {
  QEXCdrMD5State state;
  unsigned char digest[16];
  QEXCdrMD5_init(&state);
  for (size_t left = std::strlen(topic_name); left > 0;) {
    const size_t piece = left < 0x40000000u ? left : 0x40000000u;
    QEXCdrMD5_update(&state, topic_name, static_cast<int32_t>(piece));
    topic_name += piece;
    left -= piece;
  }
  QEXCdrMD5_final(&state, digest);
  uint32_t sum = 0;
  for (int w = 0; w < 4; ++w) {
    const unsigned char *b = digest + 4 * w;
    sum += static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  }
  return sum % count;
}

}  // namespace

// ---- Multicast receive settings ----

DDS_Boolean DDS_TransportMulticastQosPolicy_is_equalI(const DDS_TransportMulticastQosPolicy *left,
                                                      const DDS_TransportMulticastQosPolicy *right) {
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  if (left->kind != right->kind) return DDS_BOOLEAN_FALSE;
  return DDS_TransportMulticastSettingsSeq_is_equalI(&left->value, &right->value,
                                                     "DDS_TransportMulticastQosPolicy_is_equalI", DDS_BOOLEAN_TRUE) != 0
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TransportMulticastQosPolicy_equals(const DDS_TransportMulticastQosPolicy *left,
                                                   const DDS_TransportMulticastQosPolicy *right) {
  return DDS_TransportMulticastQosPolicy_is_equalI(left, right);
}

DDS_Boolean DDS_TransportMulticastQosPolicy_is_consistentI(DDS_TransportMulticastQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportMulticastQosPolicy_is_consistentI";
  const DDS_Long n = DDS_TransportMulticastSettingsSeq_get_length(&self->value);
  if (self->kind == DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS && n > 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s,
                 "kind ==  DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS but value has elements");
    return DDS_BOOLEAN_FALSE;
  }
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_TransportMulticastSettings_t *e = DDS_TransportMulticastSettingsSeq_get_reference(&self->value, i);
    if (!DDS_TransportQos_aliases_are_consistentI(&e->transports, "value[i].transports", METHOD)) {
      return DDS_BOOLEAN_FALSE;
    }
    // The check completes the setting: no address is the empty one.
    if (e->receive_address == nullptr) {
      e->receive_address = DDS_String_dup("");
      if (e->receive_address == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "value[i].receive_address");
        return DDS_BOOLEAN_FALSE;
      }
    }
    if (e->receive_port < 0) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "value[i].receive_port<0");
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_TransportMulticastQosPolicy_save(const char *tag_name, const DDS_TransportMulticastQosPolicy *self,
                                          const DDS_TransportMulticastQosPolicy * /*base*/, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_TransportMulticastQosPolicy_save";
  if (self == nullptr || dst == nullptr || tag_name == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0) || tag_name == (0))");
    return;
  }
  if (dst->failed != 0) return;
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_TransportMulticastSettingsSeq_save("value", &self->value, dst);
  switch (self->kind) {
    case DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS:
      DDS_XMLHelper_save_string("kind", "AUTOMATIC_TRANSPORT_MULTICAST_QOS", dst);
      break;
    case DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS:
      DDS_XMLHelper_save_string("kind", "DDS_UNICAST_ONLY_TRANSPORT_MULTICAST_QOS", dst);
      break;
    default:
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_ENTITY_ss, tag_name, "kind");
      dst->failed = 1;
      return;
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

DDS_ReturnCode_t DDS_TransportMulticastQosPolicy_to_locators(const DDS_TransportMulticastQosPolicy *self,
                                                             PRESLocatorQosPolicy *locators, DDS_Long capacity,
                                                             DDS_Long domain_id, const DDS_RtpsWellKnownPorts_t *ports,
                                                             const char *enabled_transports,
                                                             QEXNetioConfigurator *configurator, REDAWorker *worker) {
  DDSLog_precondition(SUB, "DDS_TransportMulticastQosPolicy_to_locators",
                      self == nullptr || locators == nullptr || ports == nullptr, return DDS_RETCODE_ERROR);
  return DDS_TransportMulticastSettingsSeq_to_presentation_locatorsI(
      &self->value, locators, capacity, domain_id, ports, enabled_transports == nullptr ? "" : enabled_transports,
      configurator, 1, worker, "DDS_TransportMulticastQosPolicy_to_locators");
}

// ---- Multicast mapping ----

DDS_Boolean DDS_TransportMulticastMapping_t_is_equal(const DDS_TransportMulticastMapping_t *left,
                                                     const DDS_TransportMulticastMapping_t *right) {
  return DDS_TransportMulticastMapping_t_equals(left, right);
}

DDS_Boolean DDS_TransportMulticastMappingQosPolicy_is_equalI(const DDS_TransportMulticastMappingQosPolicy *left,
                                                             const DDS_TransportMulticastMappingQosPolicy *right,
                                                             DDS_Boolean log) {
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  return DDS_TransportMulticastMappingSeq_is_equalI(&left->value, &right->value, log,
                                                    "DDS_TransportMulticastMappingQosPolicy_is_equalI") != 0
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TransportMulticastMappingQosPolicy_equals(const DDS_TransportMulticastMappingQosPolicy *left,
                                                          const DDS_TransportMulticastMappingQosPolicy *right) {
  return DDS_TransportMulticastMappingQosPolicy_is_equalI(left, right, DDS_BOOLEAN_FALSE);
}

DDS_Boolean DDS_TransportMulticastMappingQosPolicy_is_consistentI(const DDS_TransportMulticastMappingQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportMulticastMappingQosPolicy_is_consistentI";
  auto *seq = const_cast<DDS_TransportMulticastMappingSeq *>(&self->value);
  const DDS_Long n = DDS_TransportMulticastMappingSeq_get_length(seq);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_TransportMulticastMapping_t *m = DDS_TransportMulticastMappingSeq_get_reference(seq, i);
    if (m->addresses == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "addresses string cannot be null");
      return DDS_BOOLEAN_FALSE;
    }
    int32_t count = 0;
    if (!ZOVA_Transport_get_number_of_addresses_in_string(m->addresses, &count)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "incorrect addresses string");
      return DDS_BOOLEAN_FALSE;
    }
    if (namesFunction(&m->mapping_function) && loadMappingFunction(&m->mapping_function, METHOD) == nullptr) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_TransportMulticastMappingQosPolicy_save(const DDS_TransportMulticastMappingQosPolicy *self,
                                                 const DDS_TransportMulticastMappingQosPolicy * /*base*/,
                                                 QEXXMLSaveContext *dst) {
  if (self == nullptr || dst == nullptr) {
    DDSLog_error(SUB, "DDS_TransportMulticastMappingQosPolicy_save", &QEX_LOG_PRECONDITION_s,
                 "(self == (0) || dst == (0))");
    return;
  }
  if (dst->failed != 0) return;
  auto *seq = const_cast<DDS_TransportMulticastMappingSeq *>(&self->value);
  const DDS_Long n = DDS_TransportMulticastMappingSeq_get_length(seq);
  DDS_XMLHelper_save_tag("multicast_mapping", DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_XMLHelper_save_tag("value", DDS_XML_TAG_BLOCK_OPEN, dst);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_TransportMulticastMapping_t *m = DDS_TransportMulticastMappingSeq_get_reference(seq, i);
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_OPEN, dst);
    DDS_XMLHelper_save_string("addresses", m->addresses, dst);
    DDS_XMLHelper_save_string("topic_expression", m->topic_expression, dst);
    DDS_XMLHelper_save_tag("mapping_function", DDS_XML_TAG_BLOCK_OPEN, dst);
    DDS_XMLHelper_save_string("dll", m->mapping_function.dll, dst);
    DDS_XMLHelper_save_string("function_name", m->mapping_function.function_name, dst);
    DDS_XMLHelper_save_tag("mapping_function", DDS_XML_TAG_BLOCK_CLOSE, dst);
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_CLOSE, dst);
  }
  DDS_XMLHelper_save_tag("value", DDS_XML_TAG_BLOCK_CLOSE, dst);
  DDS_XMLHelper_save_tag("multicast_mapping", DDS_XML_TAG_BLOCK_CLOSE, dst);
}

DDS_ReturnCode_t DDS_TransportMulticastMappingQosPolicy_to_TransportMulticastSettings(
    const DDS_TransportMulticastMappingQosPolicy *self, const char *topic_name,
    DDS_TransportMulticastSettings_t *setting) {
  static const char *const METHOD = "DDS_TransportMulticastMappingQosPolicy_to_TransportMulticastSettings";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, setting == nullptr, "setting", return DDS_RETCODE_BAD_PARAMETER);
  auto *seq = const_cast<DDS_TransportMulticastMappingSeq *>(&self->value);
  const DDS_Long n = DDS_TransportMulticastMappingSeq_get_length(seq);
  const DDS_TransportMulticastMapping_t *mapping = nullptr;
  for (DDS_Long i = 0; i < n && mapping == nullptr; ++i) {
    const DDS_TransportMulticastMapping_t *m = DDS_TransportMulticastMappingSeq_get_reference(seq, i);
    if (m->topic_expression != nullptr &&
        REDAString_hasMatchingFnmatchElement(topic_name, m->topic_expression, ',', nullptr)) {
      mapping = m;
    }
  }
  if (mapping == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, ": topic does not match any topic_expression");
    return DDS_RETCODE_ERROR;
  }
  int32_t count = 0;
  if (mapping->addresses == nullptr || !ZOVA_Transport_get_number_of_addresses_in_string(mapping->addresses, &count)) {
    return DDS_RETCODE_ERROR;
  }
  // A mapping without an address gives no index at all.
  if (count <= 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, ": addresses string holds no address");
    return DDS_RETCODE_ERROR;
  }
  int32_t index = 0;
  if (namesFunction(&mapping->mapping_function)) {
    DDS_TransportMulticastMappingFunction function = loadMappingFunction(&mapping->mapping_function, METHOD);
    if (function == nullptr) return DDS_RETCODE_ERROR;
    index = function(topic_name, count);
    if (index < 0 || index > count - 1) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "plugin function returned invalid value");
      return DDS_RETCODE_ERROR;
    }
  } else {
    index = static_cast<int32_t>(digestIndex(topic_name, static_cast<uint32_t>(count)));
  }
  char address[MAPPING_ADDRESS_SIZE] = {};
  if (!ZOVA_Transport_get_address(mapping->addresses, index, address, sizeof address)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "invalid final_address");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_String_replace(&setting->receive_address, address) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "dup final_address");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
