// The unicast receive policy: comparisons, checks, XML and its locators.
#include <algorithm>
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/transport_qos.h"
#include "api/seq/string_seq.h"
#include "api/seq/transport_seq.h"
#include "korvane/dds_xml_helper.h"
#include "netio/configurator.h"
#include "presentation/values/value_types.h"
#include "xml/save_context.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage PRECONDITION_NOT_MET = {QEXLog_makeId(M, 0, 0x80E), "INTERNAL ERROR: precondition not met\n"};
const QEXLogMessage ENABLED_TRANSPORTS_FAILURE = {QEXLog_makeId(M, 0, 0x800),
                                                  "!determine enabled transport plugins\n"};
const QEXLogMessage LOCATORS_FAILURE_ss = {
    QEXLog_makeId(M, 0, 0x801),
    "!determine unicast transport locators, transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage NO_LOCATORS_ss = {QEXLog_makeId(M, 0, 0x805),
                                      "no unicast locators for: transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage TOO_MANY_LOCATORS_dss = {
    QEXLog_makeId(M, 0, 0x80A),
    "too many (> %d) unicast transport locators, ignoring some; transports = \"%s\", enabled_transports = "
    "\"%s\"\n"};
const QEXLogMessage PORT_OUT_OF_RANGE_lldddddddss = {
    QEXLog_makeId(M, 0, 0x80D),
    "!unicast port %lld outside 0..65535: receive_port = %d, domain_id = %d, participant_index = %d, port_base = %d, "
    "domain_id_gain = %d, participant_id_gain = %d, port_offset = %d, transports = \"%s\", enabled_transports = "
    "\"%s\"\n"};

const char *text(const char *s) { return s == nullptr ? "" : s; }

bool sameAliases(const DDS_StringSeq *a, const DDS_StringSeq *b) {
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(a), const_cast<DDS_StringSeq *>(b)) != DDS_BOOLEAN_FALSE;
}

// Where one conversion fills locators from: the list, its room and the inputs of its ports.
struct UnicastTarget {
  PRESLocatorQosPolicy *locators;
  DDS_Long capacity;  // as the caller gave it (the messages name it)
  DDS_Long domainId;
  DDS_Long participantIndex;
  const DDS_RtpsWellKnownPorts_t *ports;
  const char *enabledTransports;
  QEXNetioConfigurator *configurator;
  REDAWorker *worker;
  const char *method;
};

enum class Populated { FAILED, FULL, DONE };

// Adds the locators of the transports aliasList admits on port (receive_port, or when 0 the
// well-known port with offset), logging each outcome under the target's method.
Populated populate(const UnicastTarget &t, const char *aliasList, DDS_Long receivePort, DDS_Long offset) {
  int64_t port = receivePort;
  if (port == 0) {
    port = static_cast<int64_t>(t.ports->port_base) + static_cast<int64_t>(t.ports->domain_id_gain) * t.domainId +
           static_cast<int64_t>(t.ports->participant_id_gain) * t.participantIndex + offset;
  }
  if (!DDS_RtpsWellKnownPorts_is_valid_portI(port)) {
    DDSLog_error(SUB, t.method, &PORT_OUT_OF_RANGE_lldddddddss, static_cast<long long>(port), receivePort, t.domainId,
                 t.participantIndex, t.ports->port_base, t.ports->domain_id_gain, t.ports->participant_id_gain, offset,
                 aliasList, text(t.enabledTransports));
    return Populated::FAILED;
  }
  // The list holds PRES_LOCATOR_LIST_MAX_SIZE locators whatever capacity the caller names.
  const int room = std::clamp<DDS_Long>(t.capacity, 0, PRES_LOCATOR_LIST_MAX_SIZE);
  int excess = 0;
  int count = t.locators->count;
  const int ok = QEXNetioConfigurator_populateUnicastLocators(t.configurator, &excess, &count, t.locators->locators,
                                                              room, aliasList, static_cast<uint32_t>(port),
                                                              text(t.enabledTransports), t.worker);
  t.locators->count = count;
  if (ok == 0) {
    DDSLog_error(SUB, t.method, &LOCATORS_FAILURE_ss, aliasList, text(t.enabledTransports));
    return Populated::FAILED;
  }
  if (excess != 0) {
    DDSLog_warning(SUB, t.method, &TOO_MANY_LOCATORS_dss, t.capacity, aliasList, text(t.enabledTransports));
    return Populated::FULL;
  }
  return Populated::DONE;
}

DDS_ReturnCode_t settingsToLocators(const DDS_TransportUnicastQosPolicy *self, const UnicastTarget &t) {
  if (t.participantIndex < 0) {
    DDSLog_error(SUB, t.method, &PRECONDITION_NOT_MET);
    return DDS_RETCODE_ERROR;
  }
  t.locators->count = 0;
  auto *seq = const_cast<DDS_TransportUnicastSettingsSeq *>(&self->value);
  const DDS_Long n = DDS_TransportUnicastSettingsSeq_get_length(seq);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_TransportUnicastSettings_t *e = DDS_TransportUnicastSettingsSeq_get_reference(seq, i);
    char aliases[DDS_TRANSPORT_ALIAS_LIST_SIZE] = {};
    const DDS_ReturnCode_t rc = DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(aliases, &e->transports);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, t.method, &ENABLED_TRANSPORTS_FAILURE);
      return rc;
    }
    const int before = t.locators->count;
    switch (populate(t, aliases, e->receive_port, t.ports->user_unicast_port_offset)) {
      case Populated::FAILED:
        return DDS_RETCODE_ERROR;
      case Populated::FULL:
        return DDS_RETCODE_OK;
      case Populated::DONE:
        break;
    }
    if (t.locators->count == before && DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(&e->transports)) > 0) {
      DDSLog_error(SUB, t.method, &NO_LOCATORS_ss, aliases, text(t.enabledTransports));
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

}  // namespace

// ---- Settings ----

DDS_Long DDS_TransportUnicastSettings_is_equal(const DDS_TransportUnicastSettings_t *left,
                                               const DDS_TransportUnicastSettings_t *right, DDS_Boolean log) {
  const char *difference = nullptr;
  if (left == right) return 1;
  if (left == nullptr || right == nullptr) {
    difference = "default_unicast value";
  } else if (left->receive_port != right->receive_port) {
    difference = "default_unicast value.receive_port";
  } else if (!sameAliases(&left->transports, &right->transports)) {
    difference = "default_unicast value.transports";
  } else {
    return 1;
  }
  if (log) DDSLog_error(SUB, "DDS_TransportUnicastSettings_is_equal", &DDS_LOG_IMMUTABLE_POLICY_s, difference);
  return 0;
}

DDS_Boolean DDS_TransportUnicastSettings_t_equals(const DDS_TransportUnicastSettings_t *left,
                                                  const DDS_TransportUnicastSettings_t *right) {
  return DDS_TransportUnicastSettings_is_equal(left, right, DDS_BOOLEAN_FALSE) != 0 ? DDS_BOOLEAN_TRUE
                                                                                    : DDS_BOOLEAN_FALSE;
}

void DDS_TransportUnicastSettings_t_save(const DDS_TransportUnicastSettings_t *self, QEXXMLSaveContext *dst) {
  if (self == nullptr || dst == nullptr) {
    DDSLog_error(SUB, "DDS_TransportUnicastSettings_t_save", &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0))");
    return;
  }
  if (dst->failed != 0) return;
  DDS_XMLHelper_save_string_seq("transports", &self->transports, dst);
  DDS_XMLHelper_save_long("receive_port", self->receive_port, dst);
}

// ---- Policy ----

DDS_Long DDS_TransportUnicastQosPolicy_is_equalI(const DDS_TransportUnicastQosPolicy *left,
                                                 const DDS_TransportUnicastQosPolicy *right, DDS_Boolean log) {
  if (left == right) return 1;
  if (left == nullptr || right == nullptr) return 0;
  auto *l = const_cast<DDS_TransportUnicastSettingsSeq *>(&left->value);
  auto *r = const_cast<DDS_TransportUnicastSettingsSeq *>(&right->value);
  const DDS_Long n = DDS_TransportUnicastSettingsSeq_get_length(l);
  if (n != DDS_TransportUnicastSettingsSeq_get_length(r)) {
    if (log) DDSLog_error(SUB, "DDS_TransportUnicastQosPolicy_is_equalI", &DDS_LOG_IMMUTABLE_POLICY_s, "sequence length");
    return 0;
  }
  for (DDS_Long i = 0; i < n; ++i) {
    if (DDS_TransportUnicastSettings_is_equal(DDS_TransportUnicastSettingsSeq_get_reference(l, i),
                                              DDS_TransportUnicastSettingsSeq_get_reference(r, i), log) == 0) {
      return 0;
    }
  }
  return 1;
}

DDS_Boolean DDS_TransportUnicastQosPolicy_equals(const DDS_TransportUnicastQosPolicy *left,
                                                 const DDS_TransportUnicastQosPolicy *right) {
  return DDS_TransportUnicastQosPolicy_is_equalI(left, right, DDS_BOOLEAN_FALSE) != 0 ? DDS_BOOLEAN_TRUE
                                                                                      : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TransportUnicastQosPolicy_is_consistentI(const DDS_TransportUnicastQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportUnicastQosPolicy_is_consistentI";
  auto *seq = const_cast<DDS_TransportUnicastSettingsSeq *>(&self->value);
  const DDS_Long n = DDS_TransportUnicastSettingsSeq_get_length(seq);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_TransportUnicastSettings_t *e = DDS_TransportUnicastSettingsSeq_get_reference(seq, i);
    if (!DDS_TransportQos_aliases_are_consistentI(&e->transports, "value[i].transports", METHOD)) {
      return DDS_BOOLEAN_FALSE;
    }
    if (e->receive_port < 0) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "value[i].receive_port<0");
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_TransportUnicastQosPolicy_save(const char *tag_name, const DDS_TransportUnicastQosPolicy *self,
                                        const DDS_TransportUnicastQosPolicy * /*base*/, QEXXMLSaveContext *dst) {
  if (self == nullptr || dst == nullptr || tag_name == nullptr) {
    DDSLog_error(SUB, "DDS_TransportUnicastQosPolicy_save", &QEX_LOG_PRECONDITION_s,
                 "(self == (0) || dst == (0) || tag_name == (0))");
    return;
  }
  if (dst->failed != 0) return;
  auto *seq = const_cast<DDS_TransportUnicastSettingsSeq *>(&self->value);
  const DDS_Long n = DDS_TransportUnicastSettingsSeq_get_length(seq);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_XMLHelper_save_tag("value", DDS_XML_TAG_BLOCK_OPEN, dst);
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_OPEN, dst);
    DDS_TransportUnicastSettings_t_save(DDS_TransportUnicastSettingsSeq_get_reference(seq, i), dst);
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_CLOSE, dst);
  }
  DDS_XMLHelper_save_tag("value", DDS_XML_TAG_BLOCK_CLOSE, dst);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

DDS_ReturnCode_t DDS_TransportUnicastQosPolicy_to_default_locators(
    const DDS_TransportUnicastQosPolicy *self, PRESLocatorQosPolicy *locators, DDS_Long capacity, DDS_Long domain_id,
    DDS_Long participant_index, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, DDS_Boolean builtin_offset, REDAWorker *worker) {
  const UnicastTarget t{locators, capacity, domain_id, participant_index, ports, enabled_transports, configurator,
                        worker, "DDS_TransportUnicastQosPolicy_to_default_locators"};
  DDSLog_precondition(SUB, t.method, self == nullptr || locators == nullptr || ports == nullptr,
                      return DDS_RETCODE_ERROR);
  if (participant_index < 0) {
    DDSLog_error(SUB, t.method, &PRECONDITION_NOT_MET);
    return DDS_RETCODE_ERROR;
  }
  locators->count = 0;
  if (DDS_TransportUnicastSettingsSeq_get_length(const_cast<DDS_TransportUnicastSettingsSeq *>(&self->value)) > 0) {
    return settingsToLocators(self, t);
  }
  const DDS_Long offset = builtin_offset ? ports->builtin_unicast_port_offset : ports->user_unicast_port_offset;
  return populate(t, "", 0, offset) == Populated::FAILED ? DDS_RETCODE_ERROR : DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TransportUnicastQosPolicy_to_locators_without_default(
    const DDS_TransportUnicastQosPolicy *self, PRESLocatorQosPolicy *locators, DDS_Long capacity, DDS_Long domain_id,
    DDS_Long participant_index, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_TransportUnicastQosPolicy_to_locators_without_default";
  DDSLog_precondition(SUB, METHOD, self == nullptr || locators == nullptr || ports == nullptr,
                      return DDS_RETCODE_ERROR);
  return settingsToLocators(self, {locators, capacity, domain_id, participant_index, ports, enabled_transports,
                                   configurator, worker, METHOD});
}
