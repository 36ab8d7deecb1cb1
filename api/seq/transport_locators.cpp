// Multicast receive entries to the presentation layer's locator list, through the participant's
// transport configurator.
#include <algorithm>
#include <cstdint>

#include "api/base/api_log.h"
#include "api/qos/transport_alias_list.h"
#include "api/seq/string_seq.h"
#include "api/seq/transport_seq.h"
#include "netio/configurator.h"
#include "presentation/values/value_types.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage ENABLED_TRANSPORTS_FAILURE = {QEXLog_makeId(M, 0, 0x800),
                                                  "!determine enabled transport plugins\n"};
// The letters at the end of the name give the arguments the format takes, in order: here three
// strings. A call must pass them in that order, since the format decides how they are read.
const QEXLogMessage LOCATORS_FAILURE_sss = {
    QEXLog_makeId(M, 0, 0x804),
    "!determine multicast transport locators, multicast address = \"%s\", transports = \"%s\", "
    "enabled_transports = \"%s\"\n"};
const QEXLogMessage NO_LOCATORS_sss = {
    QEXLog_makeId(M, 0, 0x806),
    "no multicast locators for: multicast address = \"%s\", transports = \"%s\", enabled_transports = \"%s\"\n"};
const QEXLogMessage TOO_MANY_LOCATORS_dsss = {
    QEXLog_makeId(M, 0, 0x80B),
    "too many (> %d) multicast transport locators, ignoring some; multicast address = \"%s\", transports = "
    "\"%s\", enabled_transports = \"%s\"\n"};
// The port is printed with %lld because it is computed in 64 bits, so the caller casts it to long
// long.
const QEXLogMessage PORT_OUT_OF_RANGE_lldddddss = {
    QEXLog_makeId(M, 0, 0x80C),
    "!multicast port %lld outside 0..65535: receive_port = %d, domain_id = %d, domain_id_gain = %d, port_base = %d, "
    "user_multicast_port_offset = %d, multicast address = \"%s\", transports = \"%s\"\n"};

// Passing a null pointer to %s is undefined, so optional strings go through here before they are
// logged.
const char *text(const char *s) { return s == nullptr ? "(null)" : s; }

}  // namespace

// Walks the entries in order: each one's transports become alias text, its port is settled, and
// the configurator adds the resulting locators to the list. The first failing entry ends the walk
// with an error, and the locators gathered before it stay in the list. A null self gives an empty
// list and OK.
DDS_ReturnCode_t DDS_TransportMulticastSettingsSeq_to_presentation_locatorsI(
    const DDS_TransportMulticastSettingsSeq *self, PRESLocatorQosPolicy *locators, DDS_Long capacity,
    DDS_Long domain_id, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, DDS_Long multicast_only, REDAWorker *worker, const char *method) {
  char pluginAliases[DDS_TRANSPORT_ALIAS_LIST_SIZE] = {};
  int foundMoreThanProvidedFor = 0;
  locators->count = 0;
  int previousCount = 0;
  // The list holds PRES_LOCATOR_LIST_MAX_SIZE locators whatever capacity the caller names.
  const int room = std::min<DDS_Long>(capacity, PRES_LOCATOR_LIST_MAX_SIZE);
  // The sequence accessors take a non-const pointer; this function only reads through it.
  auto *seq = const_cast<DDS_TransportMulticastSettingsSeq *>(self);
  for (DDS_Long i = 0; self != nullptr && i < DDS_TransportMulticastSettingsSeq_get_length(seq); ++i) {
    const DDS_TransportMulticastSettings_t *entry = DDS_TransportMulticastSettingsSeq_get_reference(seq, i);
    const DDS_ReturnCode_t rc = DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(pluginAliases, &entry->transports);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &ENABLED_TRANSPORTS_FAILURE);
      return rc;
    }
    // Computed wide: the gains and offsets are bounded only from below, and a port must fit the
    // transports' 16 bits.
    int64_t port = entry->receive_port;
    // A port of 0 asks for the domain's default. With domain_id 1, gain 250, base 7400 and offset
    // 1, the port is 1 * 250 + 7400 + 1 = 7651. Widening the first factor makes the whole sum
    // 64-bit, so it cannot wrap before the range check: domain_id 300 gives 82401, which is
    // refused.
    if (port == 0) {
      port = static_cast<int64_t>(domain_id) * ports->domain_id_gain + ports->port_base +
             ports->user_multicast_port_offset;
    }
    if (port < 0 || port > 65535) {
      // The gain, base and offset are reported as 0 when the entry named its own port, because
      // they took no part in it.
      DDSLog_error(SUB, method, &PORT_OUT_OF_RANGE_lldddddss, static_cast<long long>(port), entry->receive_port,
                   domain_id, entry->receive_port == 0 ? ports->domain_id_gain : 0,
                   entry->receive_port == 0 ? ports->port_base : 0,
                   entry->receive_port == 0 ? ports->user_multicast_port_offset : 0, text(entry->receive_address),
                   pluginAliases);
      return DDS_RETCODE_ERROR;
    }
    // Starts from the locators already found, so the entries share one list and one limit.
    int count = locators->count;
    const int ok = QEXNetioConfigurator_populateLocatorsFromAddressString(
        configurator, &foundMoreThanProvidedFor, &count, locators->locators, room, entry->receive_address,
        static_cast<uint32_t>(port), pluginAliases, enabled_transports, 1, 0, multicast_only, worker);
    // Stored before the result is examined, so the list's count follows what the configurator
    // reported on the failure path as well.
    locators->count = count;
    if (ok == 0) {
      DDSLog_error(SUB, method, &LOCATORS_FAILURE_sss, text(entry->receive_address), pluginAliases,
                   text(enabled_transports));
      return DDS_RETCODE_ERROR;
    }
    // A full list is not an error: the locators that fitted are kept and the result is OK, but the
    // entries after this one are not looked at.
    if (foundMoreThanProvidedFor != 0) {
      DDSLog_warning(SUB, method, &TOO_MANY_LOCATORS_dsss, capacity, text(entry->receive_address), pluginAliases,
                     text(enabled_transports));
      return DDS_RETCODE_OK;
    }
    // An entry that names transports must add at least one locator, otherwise it is an error. An
    // entry with no transports listed may add none and the walk goes on.
    if (locators->count == previousCount &&
        DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(&entry->transports)) > 0) {
      DDSLog_error(SUB, method, &NO_LOCATORS_sss, text(entry->receive_address), pluginAliases,
                   text(enabled_transports));
      return DDS_RETCODE_ERROR;
    }
    previousCount = locators->count;
  }
  return DDS_RETCODE_OK;
}
