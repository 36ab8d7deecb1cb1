/*
 * Compares the transports a remote participant announced with those of this participant and logs
 * where the two will not reach each other. One check looks for a pair on the same host where only
 * one side offers shared memory and UDP loopback is ignored; the other goes through both transport
 * info lists for differing class ids, shared-memory domains and message sizes. Neither refuses the
 * participant: the results are log messages and a shared-memory flag for the caller. Without a
 * configurator both return early.
 */
#include "presentation/participant/remote/transport_compatibility.h"

#include <cstdio>
#include <cstring>

#include "netio/configurator.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/pres_log.h"
#include "presentation/values/property.h"
#include "transports/udp.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// Product versions are interpreted only for participants with this vendor id.
constexpr uint16_t OWN_VENDOR_ID = 0x0F01;
constexpr int32_t UDPV4_KIND = QEX_NETIO_LOCATOR_KIND_UDPv4;
// A participant name shorter than this is printed as it stands; a longer one by its key.
constexpr size_t NAME_LENGTH_LIMIT = 34;

// The letters at the end of a message's name give its arguments in order, s for a string and d for
// a number. Each call has to pass them in that order, since the format is filled in printf style.
const QEXLogMessage SAME_HOST_s = {
    QEXLog_makeId(M, 3, 0x401),
    "Warning: remote participant on same host (with name '%s') has disabled shared memory and this participant "
    "ignores UDP loopback. To allow communication, set ignore_loopback_interface to 0\n"};
const QEXLogMessage NO_PLUGIN_d = {QEXLog_makeId(M, 3, 0x402), "!get transport plug-in for classId %d\n"};
const QEXLogMessage NO_ADDRESS_d = {QEXLog_makeId(M, 3, 0x403), "!get transport network address for classId %d\n"};
const QEXLogMessage KIND_MISMATCH_ssddss = {
    QEXLog_makeId(M, 3, 0x404),
    "Warning: discovered remote participant '%s' using the '%s' transport with class ID %d.\n"
    "This class ID does not match the class ID %d of the same transport in the local participant '%s'.\n"
    "These two participants will not communicate over the '%s' transport.\n"
    "Check the value of the property 'dds.transport.use_510_compatible_locator_kinds' in the local participant.\n"
    "See the transport notes in the Korvane README for additional info.\n"};
const QEXLogMessage SIZE_MISMATCH_dssdsd = {
    QEXLog_makeId(M, 3, 0x405),
    "Warning: the message_size_max, %d, for %s, of the remote participant (%s), does not match the "
    "message_size_max, %d, of the local participant (%s). Will lose RTPS packets with size > %d\n"};
const QEXLogMessage SHMEM_SIZE_MISMATCH_dsds = {
    QEXLog_makeId(M, 3, 0x406),
    "Warning: the message_size_max, %d, for shared memory of the remote participant (%s), does not match the "
    "message_size_max, %d, of the local participant (%s). These two participants will not communicate over "
    "shared memory.\n"};

// A participant without a facade has no configurator, which both checks treat as nothing to
// compare.
QEXNetioConfigurator *configuratorOf(const PRESParticipant *me) {
  return me->facade == nullptr ? nullptr : me->facade->configurator;
}

// Accepts null, so callers can pass a plug-in lookup straight in; a missing plug-in counts as not
// ignoring loopback.
bool ignoresLoopback(ZOVA_Transport_Plugin *udp) {
  return udp != nullptr && ZOVA_Transport_UDP_get_ignore_loopback_interface_status(udp) == 1;
}

// The names the warnings print.
struct Names {
  // The longest key text is "key: " with three words of eight hex digits and two ", " separators,
  // 33 characters, which is also the longest name nameOf prints as it stands. Neither is cut at
  // 64.
  char local[64];
  char remote[64];
};

// Taking the array by reference keeps sizeof out at 64. A null name and one of 34 characters or
// more both give the key, while an empty name is printed empty.
void nameOf(char (&out)[64], const char *name, const MIGRtpsGuidPrefix &key, const char *keyFormat) {
  if (name != nullptr && std::strlen(name) < NAME_LENGTH_LIMIT) {
    std::snprintf(out, sizeof out, "%s", name);
  } else {
    std::snprintf(out, sizeof out, keyFormat, key.hostId, key.appId, key.instanceId);
  }
}

Names namesOf(const PRESParticipant *me, const PRESParticipantParameter &remote, const MIGRtpsGuidPrefix &key) {
  Names n{};
  nameOf(n.local, me->_property.parameter.participantName.name, me->_parent.guid.prefix, "key: %x,%x,%x");
  const char *remoteName = remote.participantName.name;
  // The separator tells two cases apart in the log: "key: a,b,c" for a remote participant without
  // a name, "key: a, b, c" for one whose name is too long.
  nameOf(n.remote, remoteName, key, remoteName == nullptr ? "key: %x,%x,%x" : "key: %x, %x, %x");
  return n;
}

// Product version before 5.2 of a participant of this system.
bool isOlderThan52(const PRESParticipantParameter &p) {
  // The minor number counts for major version 5 only: 4.9 and 5.1 are older, 5.2 and 6.0 are not.
  return p.productVersion.major < 5 || (p.productVersion.major == 5 && p.productVersion.minor < 2);
}
}  // namespace

int PRESParticipant_containsTransportLocator(const PRESLocatorQosPolicy *locators, int32_t kind) {
  // The count is clamped to the range 0 to PRES_LOCATOR_LIST_MAX_SIZE, so a bad count cannot lead
  // the loop past the list's maximum, and a negative one finds nothing.
  const int32_t n = locators->count < 0 ? 0 : (locators->count > PRES_LOCATOR_LIST_MAX_SIZE ? PRES_LOCATOR_LIST_MAX_SIZE
                                                                                              : locators->count);
  for (int32_t i = 0; i < n; ++i) {
    if (locators->locators[i].kind == kind) return 1;
  }
  return 0;
}

// Takes two participants to share a host when one UDP address appears in both lists with the same
// kind and the same 16 address bytes. Ports are left out, as two participants on one host normally
// use different ones. The UDPv6 kind is a parameter because its class id depends on the
// configuration.
int PRESParticipant_containsSameHostLocator(const PRESLocatorQosPolicy *local, const PRESLocatorQosPolicy *remote,
                                            int32_t udpv6Kind) {
  const auto usable = [](const PRESLocatorQosPolicy *l) {
    return l->count < 0 ? 0 : (l->count > PRES_LOCATOR_LIST_MAX_SIZE ? PRES_LOCATOR_LIST_MAX_SIZE : l->count);
  };
  for (int32_t i = 0; i < usable(local); ++i) {
    const QEXNetioLocator &l = local->locators[i];
    if (l.kind != UDPV4_KIND && l.kind != udpv6Kind) continue;
    for (int32_t j = 0; j < usable(remote); ++j) {
      const QEXNetioLocator &r = remote->locators[j];
      if (r.kind == l.kind &&
          std::memcmp(r.address.network_ordered_value, l.address.network_ordered_value, 16) == 0) {
        return 1;
      }
    }
  }
  return 0;
}

void PRESParticipant_checkSameHostTransports(PRESParticipant *me, const PRESRemoteParticipantProperty *property,
                                             REDAWorker *worker) {
  QEXNetioConfigurator *cfg = configuratorOf(me);
  if (cfg == nullptr || property == nullptr) return;
  const int32_t shmemKind = QEXNetioConfigurator_getShmemTransportClassId(cfg);
  const int32_t udpv6Kind = QEXNetioConfigurator_getUdpv6TransportClassId(cfg);
  const PRESLocatorQosPolicy *local = &me->_property.parameter.defaultUnicastLocators;
  const PRESLocatorQosPolicy *remote = &property->parameter.defaultUnicastLocators;
  // Goes on only when exactly one side announces a shared-memory locator and the lists share a UDP
  // address. The lookups return strictly 1 or 0, so equal results mean that both sides have shared
  // memory or neither has.
  if (PRESParticipant_containsTransportLocator(local, shmemKind) ==
          PRESParticipant_containsTransportLocator(remote, shmemKind) ||
      !PRESParticipant_containsSameHostLocator(local, remote, udpv6Kind)) {
    return;
  }
  // One UDP plug-in that ignores loopback, of either version, is enough for the warning.
  if (ignoresLoopback(QEXNetioConfigurator_getTransportPluginByClass(cfg, UDPV4_KIND, worker)) ||
      ignoresLoopback(QEXNetioConfigurator_getTransportPluginByClass(cfg, udpv6Kind, worker))) {
    const char *name = property->parameter.participantName.name;
    // The log names the assertion as the method, so searching it for this function's name finds
    // nothing.
    PRES_logWarning(SUB, "PRESParticipant_assertRemoteParticipant", &SAME_HOST_s, name != nullptr ? name : "");
  }
}

// Judges every local transport against every remote one, by class id first and message size
// second. The flag, which may be null, is cleared at entry, so each early return reports
// compatible. Inside the loops it is only ever raised, and the result is written after them even
// when a failed lookup cut them short.
void PRESParticipant_checkTransportInfoMatching(PRESParticipant *me, const PRESRemoteParticipantProperty *property,
                                                const PRESRemoteParticipantKey *remoteParticipantKey,
                                                int32_t *isShmemTransportIncompatible, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_checkTransportInfoMatching";
  int32_t incompatible = 0;
  if (isShmemTransportIncompatible != nullptr) *isShmemTransportIncompatible = 0;
  QEXNetioConfigurator *cfg = configuratorOf(me);
  if (cfg == nullptr || property == nullptr || remoteParticipantKey == nullptr) return;
  const int32_t shmemKind = QEXNetioConfigurator_getShmemTransportClassId(cfg);
  const int32_t udpv6Kind = QEXNetioConfigurator_getUdpv6TransportClassId(cfg);
  const PRESParticipantParameter &remote = property->parameter;
  const Names names = namesOf(me, remote, *remoteParticipantKey);
  const PRESTransportInfoSeq &localInfo = me->_property.parameter.transportInfo;
  const PRESTransportInfoSeq &remoteInfo = remote.transportInfo;
  // A participant without a transport info list thus counts as compatible.
  if (localInfo._buffer == nullptr || remoteInfo._buffer == nullptr) return;

  const bool ownVendor = remote.vendorId == OWN_VENDOR_ID;
  const bool oldRemote = ownVendor && isOlderThan52(remote);
  int compatible = 0;
  // A remote participant from 5.2 on uses the older class ids only if it announces this property
  // as true; a missing property leaves compatible at 0. An older one is already covered by
  // oldRemote, so its properties are not searched.
  const bool compat510 = ownVendor && !isOlderThan52(remote) &&
                         PRESSequenceProperty_getBoolean(&remote.properties, &compatible,
                                                         "dds.transport.use_510_compatible_locator_kinds") &&
                         compatible != 0;
  // Whether the remote participant's default unicast locators are on this host.
  const auto remoteOnThisHost = [&] {
    // Evaluated on demand, for shared-memory mismatches only. The answer decides whether a warning
    // is logged and has no influence on the flag.
    return !PRESLocatorQosPolicy_isRemoteHost(&remote.defaultUnicastLocators, cfg, worker);
  };
  const auto kindWarning = [&](int32_t remoteClass, int32_t localClass) {
    PRES_logError(SUB, METHOD, &KIND_MISMATCH_ssddss, names.remote, "UNKNOWN", remoteClass, localClass, names.local,
                  "UNKNOWN");
  };

  for (uint32_t i = 0; i < localInfo._length; ++i) {
    const PRESTransportInfo &l = localInfo._buffer[i];
    ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getTransportPluginByClass(cfg, l.classid, worker);
    // Ends the whole comparison, later local transports included, with the flag as found so far.
    if (plugin == nullptr) {
      PRES_logError(SUB, METHOD, &NO_PLUGIN_d, l.classid);
      break;
    }
    // Set where a break would leave only the inner loop: it ends both.
    bool stop = false;
    for (uint32_t j = 0; j < remoteInfo._length && !stop; ++j) {
      const PRESTransportInfo &r = remoteInfo._buffer[j];
      if (l.classid == shmemKind) {
        // Class id 2 is ambiguous: shared memory in the older numbering, UDPv6 in the newer one. A
        // remote 2 therefore counts as shared memory only when the participant is older than 5.2
        // or set to the compatible kinds. The opposite case, 2 here and the newer id there, needs
        // no such test.
        const bool mismatch = (shmemKind == QEX_NETIO_LOCATOR_KIND_SHMEM && r.classid == 2 && (oldRemote || compat510)) ||
                              (shmemKind == 2 && r.classid == QEX_NETIO_LOCATOR_KIND_SHMEM);
        if (mismatch) {
          if (remoteOnThisHost()) kindWarning(r.classid, l.classid);
          incompatible = 1;
          continue;
        }
        if (l.classid == r.classid) {
          ZOVA_Transport_Address address{};
          // Equal class ids are not enough for shared memory. The plug-in's own network address
          // also has to appear among the remote default unicast locators of that class.
          if (!QEXNetioConfigurator_queryTransportPlugin(cfg, nullptr, &address, nullptr, plugin, worker)) {
            PRES_logError(SUB, METHOD, &NO_ADDRESS_d, r.classid);
            stop = true;
            continue;
          }
          // Another shared-memory domain.
          if (!PRESLocatorQosPolicy_containsAddress(&remote.defaultUnicastLocators, r.classid,
                                                    address.network_ordered_value)) {
            // There is no continue here, so the message sizes of this pair are still compared
            // below.
            incompatible = 1;
          }
        }
      }
      if (QEXNetioConfigurator_isUdpv6Transport(cfg, l.classid)) {
        // The UDPv6 counterpart, with ids 2 and 5. It is logged whichever host the remote
        // participant is on, and it leaves the shared-memory flag alone.
        const bool mismatch = (udpv6Kind == 2 && r.classid == 5 && (oldRemote || compat510)) ||
                              (udpv6Kind == 5 && r.classid == 2);
        if (mismatch) {
          kindWarning(r.classid, l.classid);
          continue;
        }
      }
      if (l.classid == r.classid && l.messageSizeMax != r.messageSizeMax) {
        if (!QEXNetioConfigurator_isShmemTransport(cfg, l.classid)) {
          char transport[48];
          std::snprintf(transport, sizeof transport, "the transport with classId %d", l.classid);
          // The last argument is the smaller of the two limits: with 65536 here and 9216 there,
          // packets above 9216 are reported as lost.
          PRES_logError(SUB, METHOD, &SIZE_MISMATCH_dssdsd, r.messageSizeMax, transport, names.remote,
                        l.messageSizeMax, names.local,
                        r.messageSizeMax < l.messageSizeMax ? r.messageSizeMax : l.messageSizeMax);
        } else {
          // For shared memory any difference in size rules the transport out, in either direction,
          // so the flag is raised even if the warning is held back for a participant on another
          // host.
          incompatible = 1;
          if (remoteOnThisHost()) {
            PRES_logError(SUB, METHOD, &SHMEM_SIZE_MISMATCH_dsds, r.messageSizeMax, names.remote, l.messageSizeMax,
                          names.local);
          }
        }
      }
    }
    if (stop) break;
  }
  if (isShmemTransportIncompatible != nullptr) *isShmemTransportIncompatible = incompatible;
}
