// The discovery policy: life cycle, comparison, check, XML, its defaults from the peers file, the
// environment or the built-in peers, the participant's metatraffic locators and its part of the
// discovery plug-in properties.
#include "api/qos/discovery_qos.h"

#include <algorithm>
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/transport_alias_list.h"
#include "api/qos/transport_qos.h"
#include "api/seq/string_seq.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_xml_helper.h"
#include "netio/configurator.h"
#include "presentation/values/value_types.h"
#include "xml/save_context.h"

namespace {

// Keeps the discovery policy as a plain struct worked on by free functions, and turns it into what
// the network and discovery layers take. Initialize comes before other use and finalize ends it;
// the default starts from initialize, settles the initial peers and then derives the multicast
// receive addresses from them. The enabled transports are joined into one alias list, which goes
// into the unicast and multicast locator lookups and into the participant and endpoint discovery
// properties. Surplus or absent locators are only warned about, so a lookup can return OK with a
// short or empty list.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const char *const PEERS_NAME = "ZOVA_DISCOVERY_PEERS";

// The letters after the last underscore of a message name spell its printf arguments in order, so
// dss takes an int and two strings. A change to a format needs the same change in the name and at
// the calls that log it.
const QEXLogMessage NO_PEERS_SOURCE_s = {QEXLog_makeId(M, 0, 0x8C8), "no environment variable or file %s\n"};
const QEXLogMessage VALUE_OF_ss = {QEXLog_makeId(M, 0, 0x8C9), "value of: %s=\"%s\"\n"};
const QEXLogMessage PRECONDITION_NOT_MET = {QEXLog_makeId(M, 0, 0x8CA), "INTERNAL ERROR: precondition not met\n"};
const QEXLogMessage ENABLED_TRANSPORTS_FAILURE = {QEXLog_makeId(M, 0, 0x8CB),
                                                  "!determine enabled transport plugins\n"};
const QEXLogMessage UNICAST_FAILURE_ss = {
    QEXLog_makeId(M, 0, 0x8CC),
    "!determine unicast transport locators, transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage UNICAST_TOO_MANY_dss = {
    QEXLog_makeId(M, 0, 0x8CD),
    "too many (> %d) unicast transport locators, ignoring some; transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage UNICAST_NONE_ss = {QEXLog_makeId(M, 0, 0x8CE),
                                       "no unicast locators for: transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage MULTICAST_FAILURE_sss = {
    QEXLog_makeId(M, 0, 0x8CF),
    "!determine multicast transport locators, multicast address = \"%s\", transports = \"%s\", enabled_transports "
    "= \"%s\"\n"};
const QEXLogMessage MULTICAST_TOO_MANY_dsss = {
    QEXLog_makeId(M, 0, 0x8D0),
    "too many (> %d) multicast transport locators, ignoring some; multicast address = \"%s\", transports = \"%s\", "
    "enabled_transports = \"%s\"\n"};
const QEXLogMessage MULTICAST_NONE_sss = {
    QEXLog_makeId(M, 0, 0x8D1),
    "no multicast locators for: multicast address = \"%s\", transports = \"%s\", enabled_transports = \"%s\"\n"};
// The port is printed as a 64-bit value because it is logged before any narrowing. With the RTPS
// mapping, a port_base of 7400 and a domain_id_gain of 250, domain 232 starts at 65400, while
// domain 233 starts at 65650 and is already too high before offsets are added.
const QEXLogMessage PORT_OUT_OF_RANGE_sllddddddd = {
    QEXLog_makeId(M, 0, 0x8D2),
    "!%s port %lld outside 0..65535: domain_id = %d, participant_index = %d, port_base = %d, domain_id_gain = %d, "
    "participant_id_gain = %d, port_offset = %d\n"};

// The second alias filter of the locator operations, which discovery leaves empty.
const char *const NO_SECOND_FILTER = "";

// The string sequence calls take non-const pointers even where they are used for reading. The cast
// exists for those reads; writing through the result would change a policy the caller handed over
// as const.
DDS_StringSeq *mut(const DDS_StringSeq *s) { return const_cast<DDS_StringSeq *>(s); }

bool sameSeq(const DDS_StringSeq *a, const DDS_StringSeq *b) {
  return DDS_StringSeq_equals(mut(a), mut(b)) != DDS_BOOLEAN_FALSE;
}

// Null strings are looked for before empty ones, so a sequence holding both is reported as having
// a null string. The method name logged is that of the consistency check, which is the caller.
bool elementsConsistent(const DDS_StringSeq *seq, const char *field) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_is_consistentI";
  // The longest text built here is multicast_receive_addresses with the empty string note, 42
  // characters and the terminator, so 96 bytes hold it with room to spare.
  char text[96];
  if (DDS_StringSeq_contains_null_string(mut(seq))) {
    std::snprintf(text, sizeof text, "%s (null string)", field);
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, text);
    return false;
  }
  if (DDS_StringSeq_contains_empty_string(mut(seq))) {
    std::snprintf(text, sizeof text, "%s (empty string)", field);
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, text);
    return false;
  }
  return true;
}

// The enabled transports joined into list (DDS_TRANSPORT_ALIAS_LIST_SIZE bytes, zeroed whole).
DDS_ReturnCode_t joinAliases(const DDS_DiscoveryQosPolicy *self, char *list) {
  // The whole buffer is cleared, not just its first byte, because copyTransports later copies the
  // full size. A shorter list written over a longer one therefore leaves no old text behind the
  // terminator.
  std::memset(list, 0, DDS_TRANSPORT_ALIAS_LIST_SIZE);
  return DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(list, &self->enabled_transports);
}

void copyTransports(char *transports, const char *aliasList) {
  // The output is optional for the locator functions, so they can call this on their way out
  // without testing the pointer themselves.
  if (transports == nullptr) return;
  // Both are alias lists of the same size, zeroed beyond their text.
  std::memcpy(transports, aliasList, DDS_TRANSPORT_ALIAS_LIST_SIZE);
}

// Bounds what the caller asks for by what the locator list can hold: -1 becomes 0, a count in
// range stays as it is, and anything larger becomes PRES_LOCATOR_LIST_MAX_SIZE. Without the upper
// bound a large max_count could let the lookup write past the list.
int roomOf(DDS_Long max_count) { return std::clamp<DDS_Long>(max_count, 0, PRES_LOCATOR_LIST_MAX_SIZE); }

void logJoined(const char *name, const DDS_StringSeq *seq) {
  char text[4096];
  // If the join fails, for example because the peers do not fit, the value is logged as empty
  // instead of reading a buffer that was never properly filled.
  if (DDS_StringSeq_to_delimited_string(mut(seq), text, sizeof text, ',') != DDS_RETCODE_OK) text[0] = '\0';
  DDSLog_local(SUB, "DDS_DiscoveryQosPolicy_get_default", &VALUE_OF_ss, name, text);
}

}  // namespace

// ---- Life cycle ----

void DDS_DiscoveryQosPolicy_initialize(DDS_DiscoveryQosPolicy *self) {
  // The last macro argument is the statement to run when the condition holds, which is why a void
  // function passes a bare return and others pass their error value.
  DDSLog_checkParameter(SUB, "DDS_DiscoveryQosPolicy_initialize", self == nullptr, "self", return);
  (void)DDS_StringSeq_initialize(&self->enabled_transports);
  (void)DDS_StringSeq_initialize(&self->initial_peers);
  (void)DDS_StringSeq_initialize(&self->multicast_receive_addresses);
  // The three sequences start empty, so a policy that is only initialized names no transports,
  // peers or multicast addresses; those come from get_default or from the caller.
  self->metatraffic_transport_priority = 0;
  self->accept_unknown_peers = DDS_BOOLEAN_TRUE;
  self->enable_endpoint_discovery = DDS_BOOLEAN_TRUE;
}

// Releases the sequences and leaves the scalar fields alone. A policy that is to be used again
// afterwards needs initialize, as the failure paths of get_default show.
void DDS_DiscoveryQosPolicy_finalize(DDS_DiscoveryQosPolicy *self) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  for (DDS_StringSeq *seq : {&self->enabled_transports, &self->initial_peers, &self->multicast_receive_addresses}) {
    // A refused finalize is logged and the loop goes on, so one sequence that cannot be released
    // does not keep the others from being released.
    if (!DDS_StringSeq_finalize(seq)) DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_NOT_OWNER);
  }
}

// Returns self on success and null when a pointer is null or a sequence cannot be copied.
DDS_DiscoveryQosPolicy *DDS_DiscoveryQosPolicy_copy(DDS_DiscoveryQosPolicy *self, const DDS_DiscoveryQosPolicy *from) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  // Copying a policy onto itself ends here, before a sequence could be used as source and target
  // at once.
  if (self == from) return self;
  // Pointers to members pair each sequence with its name, so one loop does the copying and can
  // still log which field failed.
  const struct {
    DDS_StringSeq DDS_DiscoveryQosPolicy::*field;
    const char *name;
  } SEQS[] = {{&DDS_DiscoveryQosPolicy::enabled_transports, "enabled_transports"},
              {&DDS_DiscoveryQosPolicy::initial_peers, "initial_peers"},
              {&DDS_DiscoveryQosPolicy::multicast_receive_addresses, "multicast_receive_addresses"}};
  for (const auto &s : SEQS) {
    // The first failure ends the copy. Sequences earlier in the table then already hold the new
    // values, while the scalar fields below still hold the old ones, so a null result means a
    // mixed policy.
    if (DDS_StringSeq_copy(&(self->*s.field), &(from->*s.field)) == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, s.name);
      return nullptr;
    }
  }
  self->metatraffic_transport_priority = from->metatraffic_transport_priority;
  self->accept_unknown_peers = from->accept_unknown_peers;
  self->enable_endpoint_discovery = from->enable_endpoint_discovery;
  return self;
}

DDS_DiscoveryQosPolicy::DDS_DiscoveryQosPolicy() { DDS_DiscoveryQosPolicy_initialize(this); }
DDS_DiscoveryQosPolicy::~DDS_DiscoveryQosPolicy() { DDS_DiscoveryQosPolicy_finalize(this); }
DDS_DiscoveryQosPolicy &DDS_DiscoveryQosPolicy::operator=(const DDS_DiscoveryQosPolicy &src) {
  (void)DDS_DiscoveryQosPolicy_copy(this, &src);
  return *this;
}

// Builds the default in a fixed order: empty policy, peers from the environment or file, built-in
// peers if that fails, then the multicast addresses taken from whichever peers were found. The
// enabled transports stay empty and the scalars keep their initialize values.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_get_default(DDS_DiscoveryQosPolicy *self) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_get_default";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DiscoveryQosPolicy_initialize(self);
  // One name serves as both the environment variable and the file. Any result other than OK leads
  // to the built-in peers, so an absent source is not an error for the caller.
  if (DDS_StringSeq_from_environment_variable_or_file(&self->initial_peers, PEERS_NAME, PEERS_NAME, ',', ';') !=
      DDS_RETCODE_OK) {
    DDSLog_local(SUB, METHOD, &NO_PEERS_SOURCE_s, PEERS_NAME);
    // What a failed split may have left is released before the built-in peers.
    (void)DDS_StringSeq_finalize(&self->initial_peers);
    (void)DDS_StringSeq_initialize(&self->initial_peers);
    // The length of three, the loop bound below and the size of BUILTIN belong together; adding a
    // built-in peer means changing all of them.
    if (!DDS_StringSeq_ensure_length(&self->initial_peers, 3, 3)) {
      DDSLog_warning(SUB, METHOD, &DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd, "initial_peers", 3);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    char loopback[64];
    char shmem[64];
    DDS_DiscoveryQosPolicy_to_peer_descriptor_string(loopback, sizeof loopback, -1, DDS_TRANSPORTBUILTIN_UDPv4_ALIAS,
                                                     "127.0.0.1");
    DDS_DiscoveryQosPolicy_to_peer_descriptor_string(shmem, sizeof shmem, -1, DDS_TRANSPORTBUILTIN_SHMEM_ALIAS,
                                                     nullptr);
    // Only the first entry has an address in the IPv4 multicast range. The other two name the
    // local host over UDPv4 and shared memory, which reaches participants on the same machine
    // without multicast.
    const char *const BUILTIN[] = {"builtin.udpv4://239.255.0.1", loopback, shmem};
    for (DDS_Long i = 0; i < 3; ++i) {
      // The reference gives access to the slot itself, so the string in the sequence is replaced
      // and not a local pointer to it.
      if (DDS_String_replace(DDS_StringSeq_get_reference(&self->initial_peers, i), BUILTIN[i]) == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "initial_peers");
        // Releases the peers already set and makes the policy empty but usable again, so the
        // caller can finalize it in the normal way after the error.
        DDS_DiscoveryQosPolicy_finalize(self);
        DDS_DiscoveryQosPolicy_initialize(self);
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
    }
  }
  // This has to follow the choice of peers, because the receive addresses are derived from them: a
  // participant should listen on the groups it announces itself to.
  if (!DDS_DiscoveryQosPolicy_copy_multicast_addresses(&self->multicast_receive_addresses, &self->initial_peers)) {
    // A default without its multicast receive addresses is not the default: nothing of it is kept.
    DDS_DiscoveryQosPolicy_finalize(self);
    DDS_DiscoveryQosPolicy_initialize(self);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // The gate is asked first so that the sequences are joined into text only when status messages
  // of this level are wanted.
  if (QEXLog_gate(&DDSLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) {
    logJoined("initial_peers", &self->initial_peers);
    logJoined("multicast_receive_addresses", &self->multicast_receive_addresses);
  }
  return DDS_RETCODE_OK;
}

// ---- Comparison, check, XML ----

DDS_Boolean DDS_DiscoveryQosPolicy_is_equalI(const DDS_DiscoveryQosPolicy *left, const DDS_DiscoveryQosPolicy *right,
                                             DDS_Boolean log) {
  // Also covers two null pointers, which count as equal.
  if (left == right) return DDS_BOOLEAN_TRUE;
  // One null pointer makes the policies unequal, and nothing is logged even with log set, since
  // there is no field to name.
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  // Holds the name of the first difference found. The order of the tests does not affect the
  // result, only which field is logged when several differ.
  const char *differing = nullptr;
  if (!sameSeq(&left->enabled_transports, &right->enabled_transports)) {
    differing = "enabled_transports";
  } else if (!sameSeq(&left->multicast_receive_addresses, &right->multicast_receive_addresses)) {
    differing = "multicast_receive_addresses";
  } else if (!sameSeq(&left->initial_peers, &right->initial_peers)) {
    differing = "initial_peers";
  } else if (left->metatraffic_transport_priority != right->metatraffic_transport_priority) {
    differing = "transport_priority";
  } else if ((left->accept_unknown_peers != 0) != (right->accept_unknown_peers != 0)) {
    // The flags are compared as truth values, so 1 and 2 both mean true and are no difference.
    differing = "accept_unknown_peers";
  } else if ((left->enable_endpoint_discovery != 0) != (right->enable_endpoint_discovery != 0)) {
    differing = "enable_endpoint_discovery";
  }
  if (differing == nullptr) return DDS_BOOLEAN_TRUE;
  if (log) DDSLog_error(SUB, "DDS_DiscoveryQosPolicy_is_equalI", &DDS_LOG_IMMUTABLE_POLICY_s, differing);
  return DDS_BOOLEAN_FALSE;
}

// Passes log as false because a plain comparison is no attempt to change the policy and should
// leave no error behind.
DDS_Boolean DDS_DiscoveryQosPolicy_equals(const DDS_DiscoveryQosPolicy *left, const DDS_DiscoveryQosPolicy *right) {
  return DDS_DiscoveryQosPolicy_is_equalI(left, right, DDS_BOOLEAN_FALSE);
}

// Expects a non-null policy. The initial peers have no rule here; the checks cover the transport
// aliases and the multicast receive addresses.
DDS_Boolean DDS_DiscoveryQosPolicy_is_consistentI(const DDS_DiscoveryQosPolicy *self) {
  if (!elementsConsistent(&self->enabled_transports, "enabled_transports")) return DDS_BOOLEAN_FALSE;
  if (!elementsConsistent(&self->multicast_receive_addresses, "multicast_receive_addresses")) {
    return DDS_BOOLEAN_FALSE;
  }
  // The limit itself is allowed: four addresses pass and a fifth makes the policy inconsistent.
  if (DDS_StringSeq_get_length(mut(&self->multicast_receive_addresses)) >
      DDS_DISCOVERY_MULTICAST_RECEIVE_ADDRESSES_MAX) {
    DDSLog_error(SUB, "DDS_DiscoveryQosPolicy_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s,
                 "multicast_receive_addresses length");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// The base policy is not used, so the fields are written out even where they equal those of the
// base.
void DDS_DiscoveryQosPolicy_save(const DDS_DiscoveryQosPolicy *self, const DDS_DiscoveryQosPolicy * /*base*/,
                                 QEXXMLSaveContext *dst) {
  if (self == nullptr || dst == nullptr) {
    DDSLog_error(SUB, "DDS_DiscoveryQosPolicy_save", &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0))");
    return;
  }
  // Once an earlier step has marked the context as failed, nothing more is written to it.
  if (dst->failed != 0) return;
  DDS_XMLHelper_save_tag("discovery", DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_XMLHelper_save_string_seq("enabled_transports", &self->enabled_transports, dst);
  // The peers are written element by element and not with the string sequence helper, because the
  // extra peers of the save context must land inside the same block.
  DDS_XMLHelper_save_tag("initial_peers", DDS_XML_TAG_BLOCK_OPEN, dst);
  const DDS_Long n = DDS_StringSeq_get_length(mut(&self->initial_peers));
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_XMLHelper_save_string("element", DDS_StringSeq_get(mut(&self->initial_peers), i), dst);
  }
  if (dst->additionalInitialPeers != nullptr) {
    for (int32_t i = 0; i < dst->additionalInitialPeerCount; ++i) {
      DDS_XMLHelper_save_string("element", dst->additionalInitialPeers[i], dst);
    }
  }
  DDS_XMLHelper_save_tag("initial_peers", DDS_XML_TAG_BLOCK_CLOSE, dst);
  DDS_XMLHelper_save_string_seq("multicast_receive_addresses", &self->multicast_receive_addresses, dst);
  DDS_XMLHelper_save_long("metatraffic_transport_priority", self->metatraffic_transport_priority, dst);
  DDS_XMLHelper_save_bool("accept_unknown_peers", self->accept_unknown_peers, dst);
  DDS_XMLHelper_save_bool("enable_endpoint_discovery", self->enable_endpoint_discovery, dst);
  DDS_XMLHelper_save_tag("discovery", DDS_XML_TAG_BLOCK_CLOSE, dst);
}

// ---- Alias lists ----

DDS_ReturnCode_t DDS_DiscoveryQosPolicy_from_alias_list(DDS_DiscoveryQosPolicy *self, const char *alias_list) {
  DDSLog_checkParameter(SUB, "DDS_DiscoveryQosPolicy_from_alias_list", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  return DDS_TransportSelectionQosPolicy_StringSeq_from_AliasList(&self->enabled_transports, alias_list);
}

// The buffer must have the full DDS_TRANSPORT_ALIAS_LIST_SIZE bytes even for a short list, since
// joinAliases clears that many before it writes.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_alias_list(const DDS_DiscoveryQosPolicy *self, char *alias_list) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_to_alias_list";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, alias_list == nullptr, "alias_list", return DDS_RETCODE_BAD_PARAMETER);
  return joinAliases(self, alias_list);
}

// ---- Locators ----

DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_unicast_locators(const DDS_DiscoveryQosPolicy *self,
                                                            PRESLocatorQosPolicy *list, char *transports,
                                                            const DDS_RtpsWellKnownPorts_t *ports, DDS_Long max_count,
                                                            DDS_Long domain_id, DDS_Long participant_index,
                                                            QEXNetioConfigurator *configurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_to_unicast_locators";
  // Starts out zeroed so that the precondition path below can hand back an empty transport list
  // instead of stray bytes.
  char aliasList[DDS_TRANSPORT_ALIAS_LIST_SIZE] = {};
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // The participant index feeds the unicast port, so a negative one, which stands for no settled
  // index, is refused before any port is computed.
  if (self == nullptr || list == nullptr || ports == nullptr || participant_index < 0) {
    DDSLog_error(SUB, METHOD, &PRECONDITION_NOT_MET);
    copyTransports(transports, aliasList);
    return DDS_RETCODE_ERROR;
  }
  // Reset before anything else can fail, so that an error never leaves locators of an earlier call
  // in the list.
  list->count = 0;
  rc = joinAliases(self, aliasList);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &ENABLED_TRANSPORTS_FAILURE);
  } else {
    // The port stays in 64 bits until it has passed the range check; narrowing it first could turn
    // an impossible port into a plausible one.
    const int64_t port = DDS_RtpsWellKnownPorts_get_builtin_unicast_portI(ports, domain_id, participant_index);
    int excess = 0;
    int count = 0;
    if (!DDS_RtpsWellKnownPorts_is_valid_portI(port)) {
      DDSLog_error(SUB, METHOD, &PORT_OUT_OF_RANGE_sllddddddd, "unicast", static_cast<long long>(port), domain_id,
                   participant_index, ports->port_base, ports->domain_id_gain, ports->participant_id_gain,
                   ports->builtin_unicast_port_offset);
      rc = DDS_RETCODE_ERROR;
    } else if (!QEXNetioConfigurator_populateUnicastLocators(configurator, &excess, &count, list->locators,
                                                             roomOf(max_count), aliasList,
                                                             static_cast<uint32_t>(port), NO_SECOND_FILTER, worker)) {
      // The count is stored on failure too, so it matches what the lookup reported as written to
      // the list.
      list->count = count;
      DDSLog_error(SUB, METHOD, &UNICAST_FAILURE_ss, aliasList, NO_SECOND_FILTER);
      rc = DDS_RETCODE_ERROR;
    } else {
      list->count = count;
      if (excess != 0) {
        // Too many locators is a warning only: those that fit stay in the list and the result is
        // still OK.
        DDSLog_warning(SUB, METHOD, &UNICAST_TOO_MANY_dss, max_count, aliasList, NO_SECOND_FILTER);
      } else if (count == 0 && DDS_StringSeq_get_length(mut(&self->enabled_transports)) > 0) {
        // Having no locator is worth a warning only if transports were enabled. With an empty
        // enabled_transports the empty list passes silently.
        DDSLog_warning(SUB, METHOD, &UNICAST_NONE_ss, aliasList, NO_SECOND_FILTER);
      }
    }
  }
  copyTransports(transports, aliasList);
  return rc;
}

DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_multicast_locators(const DDS_DiscoveryQosPolicy *self,
                                                              PRESLocatorQosPolicy *list, char *transports,
                                                              const DDS_RtpsWellKnownPorts_t *ports,
                                                              DDS_Long max_count, DDS_Long domain_id,
                                                              QEXNetioConfigurator *configurator, REDAWorker *worker) {
  // Works like the unicast version, but runs one lookup per receive address and gathers all
  // results in the same list.
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_to_multicast_locators";
  char aliasList[DDS_TRANSPORT_ALIAS_LIST_SIZE] = {};
  if (self == nullptr || list == nullptr || ports == nullptr) {
    DDSLog_error(SUB, METHOD, &PRECONDITION_NOT_MET);
    copyTransports(transports, aliasList);
    return DDS_RETCODE_ERROR;
  }
  list->count = 0;
  DDS_ReturnCode_t rc = joinAliases(self, aliasList);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &ENABLED_TRANSPORTS_FAILURE);
    copyTransports(transports, aliasList);
    return rc;
  }
  const int64_t port = DDS_RtpsWellKnownPorts_get_builtin_multicast_portI(ports, domain_id);
  auto *addresses = mut(&self->multicast_receive_addresses);
  const DDS_Long n = DDS_StringSeq_get_length(addresses);
  // The port matters only when there is an address to combine it with. With no receive addresses a
  // port out of range is ignored and the result is OK with no locators.
  if (n > 0 && !DDS_RtpsWellKnownPorts_is_valid_portI(port)) {
    // The multicast port depends on the domain alone, so 0 fills the participant index that the
    // shared message format asks for.
    DDSLog_error(SUB, METHOD, &PORT_OUT_OF_RANGE_sllddddddd, "multicast", static_cast<long long>(port), domain_id, 0,
                 ports->port_base, ports->domain_id_gain, ports->participant_id_gain,
                 ports->builtin_multicast_port_offset);
    copyTransports(transports, aliasList);
    return DDS_RETCODE_ERROR;
  }
  const int room = roomOf(max_count);
  for (DDS_Long i = 0; i < n; ++i) {
    const char *address = DDS_StringSeq_get(addresses, i);
    // Gives the lookup and the log formats below a real string in place of a null pointer.
    if (address == nullptr) address = "";
    int excess = 0;
    // The lookup continues from the running total. If the first address gave two locators, the
    // second starts at 2 and room still means the whole list; a count that is still 2 afterwards
    // shows that the second address added none.
    int count = list->count;
    const int before = count;
    const int ok = QEXNetioConfigurator_populateLocatorsFromLocatorString(
        configurator, &excess, &count, list->locators, room, address, static_cast<uint32_t>(port), aliasList,
        NO_SECOND_FILTER, 1, 0, 1, worker);
    list->count = count;
    if (!ok) {
      DDSLog_error(SUB, METHOD, &MULTICAST_FAILURE_sss, address, aliasList, NO_SECOND_FILTER);
      rc = DDS_RETCODE_ERROR;
      // Locators from earlier addresses stay in the list, but the remaining addresses are not
      // tried and the caller gets an error.
      break;
    }
    if (excess != 0) {
      DDSLog_warning(SUB, METHOD, &MULTICAST_TOO_MANY_dsss, max_count, address, aliasList, NO_SECOND_FILTER);
      // The list is full, so further addresses could add nothing. The loop stops, and unlike a
      // failure this keeps the result OK.
      break;
    }
    if (count == before) DDSLog_warning(SUB, METHOD, &MULTICAST_NONE_sss, address, aliasList, NO_SECOND_FILTER);
  }
  copyTransports(transports, aliasList);
  return rc;
}

// ---- Discovery plug-in properties ----

DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_spdp_property(const DDS_DiscoveryQosPolicy *self,
                                                         DISCSimpleParticipantDiscoveryPluginProperty *property) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_to_spdp_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  // Reduces any non-zero flag to exactly 1 for the property.
  property->accept_unknown_peers = self->accept_unknown_peers ? 1 : 0;
  property->metatraffic_transport_priority = self->metatraffic_transport_priority;
  property->stateWriterProperty.transportPriority.value = self->metatraffic_transport_priority;
  // Each target is joined afresh from the policy. A failure returns at once, with the flag, the
  // priorities and possibly some lists already written, so the property should not be used after
  // an error.
  for (char *list : {property->enabledTransports, property->stateWriterProperty.enabledTransports,
                     property->proxyReaderProperty.enabledTransports}) {
    const DDS_ReturnCode_t rc = joinAliases(self, list);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &ENABLED_TRANSPORTS_FAILURE);
      return rc;
    }
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DiscoveryQosPolicy_to_sedp_property(const DDS_DiscoveryQosPolicy *self,
                                                         DISCSimpleEndpointDiscoveryPluginProperty *property) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_to_sedp_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  for (char *list : {property->publicationReader.enabledTransports, property->subscriptionReader.enabledTransports,
                     property->publicationWriter.enabledTransports, property->subscriptionWriter.enabledTransports}) {
    const DDS_ReturnCode_t rc = joinAliases(self, list);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &ENABLED_TRANSPORTS_FAILURE);
      return rc;
    }
  }
  // The priorities are set only once all four lists have been joined, so a failed join leaves them
  // as they were.
  property->publicationReader.transportPriority.value = self->metatraffic_transport_priority;
  property->subscriptionReader.transportPriority.value = self->metatraffic_transport_priority;
  property->publicationWriter.transportPriority.value = self->metatraffic_transport_priority;
  property->subscriptionWriter.transportPriority.value = self->metatraffic_transport_priority;
  return DDS_RETCODE_OK;
}
