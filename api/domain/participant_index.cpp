/*
 * Claims a participant index within a domain by reserving the network entry ports that belong to
 * it, and gives those ports back. The main routine works on a copy of the cached QoS: it reserves
 * the multicast ports first, then tries indices in turn, computing the unicast locators of each
 * until its ports can be reserved. The result is kept in the participant's presentation record as
 * entry port references, cached locator lists and a reserved flag. The release helpers undo
 * reservations at the level of one port, one traffic class or the whole index, and also serve the
 * failure path. A separate wait polls until released ports are no longer active, paced by two
 * process-wide settings.
 */
#include "api/domain/participant_index.h"

#include <algorithm>
#include <atomic>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_locators.h"
#include "api/domain/participant_modules.h"
#include "api/domain/participant_presentation.h"
#include "api/qos/discovery_qos.h"
#include "api/qos/transport_alias_list.h"
#include "api/qos/transport_qos.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "platform/thread.h"
#include "presentation/participant/participant_core.h"
#include "protocol/facade.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
// The highest port number a 16-bit UDP or TCP port field can hold.
constexpr DDS_Long kLargestPort = 65535;
// With the period below this bounds the default wait: 300 checks with 299 pauses of 125 ms between
// them, about 37.4 seconds plus the time of the checks.
constexpr DDS_Long kReleasedEntryportChecks = 300;
constexpr DDS_Long kReleasedEntryportPeriodMillisec = 125;

// Atomic because the setter may run while another thread is starting a wait. The two values are
// stored separately, so a reader can pick up one new and one old value.
std::atomic<DDS_Long> g_releasedEntryportChecks{kReleasedEntryportChecks};
std::atomic<DDS_Long> g_releasedEntryportPeriodMillisec{kReleasedEntryportPeriodMillisec};

const QEXLogMessage TRYING_TO_RESERVE_dd = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x80, 0x00),
                                            "Domain %d:Trying to reserve participant index=%d...\n"};
const QEXLogMessage USING_PARTICIPANT_INDEX_dd = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x80, 0x01),
                                                  "Domain %d:USING PARTICIPANT INDEX=%d\n"};

// Null as long as there is no presentation participant. The wait below tests for that; the reserve
// and release helpers pass the result straight on.
COMMENDFacade *facadeOf(const DDS_DomainParticipantPresentation *self) {
  return self->_presentationParticipant != nullptr ? PRESParticipant_getFacade(self->_presentationParticipant)
                                                   : nullptr;
}

// The core time form of a number of milliseconds below a second or more.
QEXNtpTime ntpOfMilliseconds(DDS_Long millisec) {
  // The fraction counts units of 1/2^32 second. 125 ms gives 0 seconds and 125 * 2^32 / 1000 =
  // 536870912, one eighth of 2^32; 1500 ms gives 1 second and 2147483648. The shift needs 64 bits,
  // since even 1 ms shifted by 32 does not fit in 32.
  const int64_t fraction = (static_cast<int64_t>(millisec % 1000) << 32) / 1000;
  return QEXNtpTime{millisec / 1000, static_cast<uint32_t>(fraction)};
}

// Takes the room from the destination array itself, so the check stays right if the two policy
// types differ in size. A negative or too large count returns false before anything is written; a
// count of 0 is valid and leaves dst an empty list.
bool copyMulticast(PRESMulticastLocatorQosPolicy *dst, const PRESLocatorQosPolicy &src) {
  constexpr int32_t room = static_cast<int32_t>(sizeof dst->locators / sizeof dst->locators[0]);
  if (src.count < 0 || src.count > room) {
    return false;
  }
  dst->count = src.count;
  std::copy(src.locators, src.locators + src.count, dst->locators);
  return true;
}
}  // namespace

void DDS_DomainParticipantPresentation_invalidate_entryport(REDAWeakReference *entryport) {
  REDAWeakReference_setInvalid(entryport);
}

bool DDS_DomainParticipantPresentation_is_entryport_valid(const REDAWeakReference *entryport) {
  return COMMENDFacade_isEntryportValid(entryport);
}

// Gives the highest index whose unicast ports fit, or a negative number when none does. The
// multicast offsets are unnamed and play no part, because multicast ports are not assigned per
// participant.
DDS_Long DDS_DomainParticipantPresentation_get_max_participant_index(DDS_Long portBase, DDS_Long domainIdGain,
                                                                     DDS_Long participantIdGain,
                                                                     DDS_Long /*builtinMulticastPortOffset*/,
                                                                     DDS_Long builtinUnicastPortOffset,
                                                                     DDS_Long /*userMulticastPortOffset*/,
                                                                     DDS_Long userUnicastPortOffset) {
  // Guards the divisions below. A result of -1 also makes a search from index 0 end before its
  // first step.
  if (participantIdGain < 1) {
    return -1;
  }
  // With a larger domain gain, the participants of a domain share the gap up to the next domain's
  // ports: gains 250 and 2 give n = 125. Otherwise the range up to the last port is the limit:
  // base 7400 and gains 2 and 250 give (65535 - 7400) / 250 = 232.
  const DDS_Long n =
      domainIdGain > participantIdGain ? domainIdGain / participantIdGain : (kLargestPort - portBase) / participantIdGain;
  DDS_Long result = n - 1;
  const DDS_Long offset = std::max(builtinUnicastPortOffset, userUnicastPortOffset);
  // The larger unicast offset uses up the start of the gap. Continuing with gains 250 and 2 and
  // offsets 10 and 11: 124 - 11 / 2 = 119. Index 119 then reaches 11 + 2 * 119 = 249, the last
  // place below 250.
  if (offset > participantIdGain) {
    result -= offset / participantIdGain;
  }
  return result;
}

DDS_Boolean DDS_DomainParticipantPresentation_are_entryports_reserved(const DDS_DomainParticipantPresentation *self) {
  return self->_entryportsReserved != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Applies to the whole process and to waits that start afterwards. At least one check is kept, so
// that a wait always looks at the ports; a negative period becomes 0, which means polling without
// a real pause.
void DDS_DomainParticipantPresentation_set_released_entryports_waitI(DDS_Long checks, DDS_Long periodMillisec) {
  g_releasedEntryportChecks.store(std::max<DDS_Long>(checks, 1));
  g_releasedEntryportPeriodMillisec.store(std::max<DDS_Long>(periodMillisec, 0));
}

bool DDS_DomainParticipantPresentation_reserve_entryport(DDS_DomainParticipantPresentation *self,
                                                         REDAWeakReference *entryport, const char *aliasList,
                                                         const QEXNetioLocator *locator, REDAWorker *worker) {
  return COMMENDFacade_reserveEntryport(facadeOf(self), entryport, aliasList, locator, worker) == 1;
}

// The count is clamped to the capacity of the entryports array, which the facade fills. The number
// it reports is stored on failure as well as on success, so a later release knows how many
// references the array holds.
bool DDS_DomainParticipantPresentation_reserve_entryports(DDS_DomainParticipantPresentation *self,
                                                          const char *aliasList,
                                                          const PRESLocatorQosPolicy *locators,
                                                          DDS_DomainParticipantEntryports *entryports,
                                                          REDAWorker *worker) {
  const int32_t count = std::clamp<int32_t>(locators->count, 0, DDS_DOMAIN_PARTICIPANT_ENTRYPORT_MAX);
  int32_t reserved = 0;
  const bool ok = COMMENDFacade_reserveEntryports(facadeOf(self), entryports->entryports, &reserved, aliasList,
                                                  locators->locators, count, worker) == 1;
  entryports->count = reserved;
  return ok;
}

void DDS_DomainParticipantPresentation_release_entryport(DDS_DomainParticipantPresentation *self,
                                                         REDAWeakReference *entryport, REDAWorker *worker) {
  COMMENDFacade_releaseEntryport(facadeOf(self), entryport, worker);
}

// Resetting the count to 0 makes the call repeatable: a second release hands the facade an empty
// list and does not give the same references back twice.
void DDS_DomainParticipantPresentation_release_entryports(DDS_DomainParticipantPresentation *self,
                                                          DDS_DomainParticipantEntryports *entryports,
                                                          REDAWorker *worker) {
  int32_t reserved = std::clamp<int32_t>(entryports->count, 0, DDS_DOMAIN_PARTICIPANT_ENTRYPORT_MAX);
  COMMENDFacade_releaseEntryports(facadeOf(self), entryports->entryports, &reserved, worker);
  entryports->count = 0;
}

void DDS_DomainParticipantPresentation_release_metatraffic_entryports(DDS_DomainParticipantPresentation *self,
                                                                      REDAWorker *worker) {
  DDS_DomainParticipantPresentation_release_entryports(self, &self->_metatrafficUnicastEntryports, worker);
  DDS_DomainParticipantPresentation_release_entryport(self, &self->_metatrafficMulticastEntryport, worker);
}

void DDS_DomainParticipantPresentation_release_usertraffic_entryports(DDS_DomainParticipantPresentation *self,
                                                                      REDAWorker *worker) {
  DDS_DomainParticipantPresentation_release_entryports(self, &self->_usertrafficUnicastEntryports, worker);
  DDS_DomainParticipantPresentation_release_entryport(self, &self->_usertrafficMulticastEntryport, worker);
}

// Covers both traffic classes, unicast and multicast. The reservation routine calls it on failure,
// so an entry port added to the reservation has to be released here too.
void DDS_DomainParticipantPresentation_release_participant_index_entryports(DDS_DomainParticipantPresentation *self,
                                                                            REDAWorker *worker) {
  DDS_DomainParticipantPresentation_release_metatraffic_entryports(self, worker);
  DDS_DomainParticipantPresentation_release_usertraffic_entryports(self, worker);
}

// Polls until no entry port is counted as active or the checks run out. Without a facade, or with
// one that offers no check, there is nothing to poll and the answer is DDS_RETCODE_OK at once.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_wait_for_released_entryports(DDS_DomainParticipantPresentation *self,
                                                                                const REDAWeakReference *entryport,
                                                                                REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_wait_for_released_entryports";
  COMMENDFacade *facade = facadeOf(self);
  if (facade == nullptr || facade->checkEntryports == nullptr) {
    return DDS_RETCODE_OK;
  }
  // Both settings are read once, so changing them does not alter a wait already under way.
  const DDS_Long checks = g_releasedEntryportChecks.load();
  const QEXNtpTime period = ntpOfMilliseconds(g_releasedEntryportPeriodMillisec.load());
  int active = 0;
  for (DDS_Long i = 0; i < checks; ++i) {
    // Cleared before each check, so the decision rests on this round's count and not on a sum or a
    // leftover of earlier rounds.
    active = 0;
    if (!facade->checkEntryports(facade, &active, entryport, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "check active entry ports");
      break;
    }
    if (active == 0) {
      break;
    }
    // No pause follows the last check, as nothing would look at the ports after it: 3 checks sleep
    // twice, 1 check not at all.
    if (i + 1 < checks) {
      QEXOsapiThread_sleep(&period);
    }
  }
  return active != 0 ? DDS_RETCODE_TIMEOUT : DDS_RETCODE_OK;
}

// participantIndex is both input and output: a negative value asks for the first free index, any
// other value for exactly that one. It is written on success alone. DDS_RETCODE_NO_DATA means that
// an index yielded no unicast locator of either kind; other failures give DDS_RETCODE_ERROR.
DDS_ReturnCode_t DDS_DomainParticipantPresentation_reserve_participant_index_entryports(
    DDS_DomainParticipantPresentation *self, DDS_Long *participantIndex, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_reserve_participant_index_entryports";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || participantIndex == ((void *)0), return DDS_RETCODE_ERROR);
  // The cached policies as they are now: set_qos may replace them meanwhile.
  DDS_TransportUnicastQosPolicy defaultUnicast;
  DDS_DiscoveryQosPolicy discovery;
  DDS_RtpsWellKnownPorts_t ports{};
  DDS_Long mask = 0;
  if (DDS_DomainParticipantPresentation_copy_cached_qosI(self, &defaultUnicast, nullptr, &discovery, &ports, &mask) !=
      DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_Long domainId = self->_domainId;
  // Tested before anything is reserved, so a plain return is enough. Both gains must be positive
  // for the index arithmetic further down to make sense.
  if (ports.domain_id_gain < 1 || ports.participant_id_gain < 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "wire_protocol.rtps_well_known_ports must have gains > 0");
    return DDS_RETCODE_ERROR;
  }

  // The multicast lists and their entry ports: at most one metatraffic multicast locator.
  char metatrafficAliases[DDS_TRANSPORT_ALIAS_LIST_SIZE] = "";
  PRESLocatorQosPolicy metatrafficMulticast{};
  if (DDS_DiscoveryQosPolicy_to_multicast_locators(&discovery, &metatrafficMulticast, metatrafficAliases,
                                                   &ports, 1, domainId,
                                                   self->_configurator, worker) != DDS_RETCODE_OK) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "determine multicast transport locators");
    return DDS_RETCODE_ERROR;
  }
  // From here on every failure releases whatever this call has reserved.
  const auto fail = [self, worker](DDS_ReturnCode_t rc) {
    DDS_DomainParticipantPresentation_release_participant_index_entryports(self, worker);
    return rc;
  };
  PRESLocatorQosPolicy usertrafficMulticast{};
  DDS_DomainParticipantPresentation_get_usertraffic_multicast_locators(self, &usertrafficMulticast,
                                                                       &metatrafficMulticast);
  // Multicast entry ports are reserved once, ahead of the index search, because their locators do
  // not depend on the index. The count test protects the access to locators[0], as an empty list
  // is allowed.
  if ((mask & DDS_RTPS_RESERVED_PORT_BUILTIN_MULTICAST) != 0 && metatrafficMulticast.count > 0 &&
      !DDS_DomainParticipantPresentation_reserve_entryport(self, &self->_metatrafficMulticastEntryport,
                                                           metatrafficAliases, &metatrafficMulticast.locators[0],
                                                           worker)) {
    return fail(DDS_RETCODE_ERROR);
  }
  if ((mask & DDS_RTPS_RESERVED_PORT_USER_MULTICAST) != 0 && usertrafficMulticast.count > 0 &&
      !DDS_DomainParticipantPresentation_reserve_entryport(self, &self->_usertrafficMulticastEntryport, "",
                                                           &usertrafficMulticast.locators[0], worker)) {
    return fail(DDS_RETCODE_ERROR);
  }
  if (!copyMulticast(&self->_cachedMetatrafficMulticastLocator, metatrafficMulticast)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy _cachedMetatrafficMulticastLocator");
    return fail(DDS_RETCODE_ERROR);
  }

  // The candidate indices: the given one, or every automatic one from 0.
  const bool automatic = *participantIndex < 0;
  // A given index makes first and last equal, so the loop runs once and a port conflict is final.
  // An automatic search under the gains and offsets 250, 2, 10 and 11 runs from 0 to 119.
  const DDS_Long first = automatic ? 0 : *participantIndex;
  const DDS_Long last =
      automatic ? DDS_DomainParticipantPresentation_get_max_participant_index(
                      ports.port_base, ports.domain_id_gain, ports.participant_id_gain,
                      ports.builtin_multicast_port_offset, ports.builtin_unicast_port_offset,
                      ports.user_multicast_port_offset, ports.user_unicast_port_offset)
                : *participantIndex;
  const bool builtinUnicast = (mask & DDS_RTPS_RESERVED_PORT_BUILTIN_UNICAST) != 0;
  const bool userUnicast = (mask & DDS_RTPS_RESERVED_PORT_USER_UNICAST) != 0;
  // A given index with neither unicast bit reserves no unicast entry port at all.
  const bool reserveUnicast = automatic || builtinUnicast || userUnicast;
  const DDS_Long limit = self->_maxAnnouncedLocatorListSize;

  PRESLocatorQosPolicy metatrafficUnicast{};
  PRESLocatorQosPolicy usertrafficUnicast{};
  DDS_Long taken = -1;
  // Two kinds of failure are kept apart in this loop: a port that cannot be reserved moves on to
  // the next index, while locators that cannot be computed end the whole call.
  for (DDS_Long i = first; i <= last && taken < 0; ++i) {
    metatrafficUnicast.count = 0;
    usertrafficUnicast.count = 0;
    char unicastAliases[DDS_TRANSPORT_ALIAS_LIST_SIZE] = "";
    if (DDS_DiscoveryQosPolicy_to_unicast_locators(&discovery, &metatrafficUnicast, unicastAliases,
                                                   &ports, limit, domainId, i, self->_configurator,
                                                   worker) != DDS_RETCODE_OK) {
      DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "determine unicast transport locators");
      return fail(DDS_RETCODE_ERROR);
    }
    if (reserveUnicast && metatrafficUnicast.count > 0) {
      DDSLog_local(SUB, METHOD, &TRYING_TO_RESERVE_dd, domainId, i);
      if (builtinUnicast) {
        if (!DDS_DomainParticipantPresentation_reserve_entryports(self, unicastAliases, &metatrafficUnicast,
                                                                  &self->_metatrafficUnicastEntryports, worker)) {
          continue;
        }
      } else if (!userUnicast) {
        // One entry port, for the locator of the smallest kind (the first of equal kinds).
        int32_t smallest = 0;
        // The strict comparison keeps the earlier of two equals: kinds 3, 1, 1 select position 1.
        for (int32_t k = 1; k < metatrafficUnicast.count; ++k) {
          if (metatrafficUnicast.locators[k].kind < metatrafficUnicast.locators[smallest].kind) {
            smallest = k;
          }
        }
        // The count is 0 during the attempt and becomes 1 after success, so the release on failure
        // does not return a reference that was never obtained.
        self->_metatrafficUnicastEntryports.count = 0;
        if (!DDS_DomainParticipantPresentation_reserve_entryport(self, &self->_metatrafficUnicastEntryports.entryports[0],
                                                                 unicastAliases,
                                                                 &metatrafficUnicast.locators[smallest], worker)) {
          continue;
        }
        self->_metatrafficUnicastEntryports.count = 1;
      }
    }
    if (DDS_TransportUnicastQosPolicy_to_default_locators(&defaultUnicast, &usertrafficUnicast, limit,
                                                          domainId, i, &ports, nullptr, self->_configurator,
                                                          DDS_BOOLEAN_FALSE, worker) != DDS_RETCODE_OK) {
      DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "determine unicast transport locators");
      return fail(DDS_RETCODE_ERROR);
    }
    if (userUnicast && usertrafficUnicast.count > 0) {
      DDSLog_local(SUB, METHOD, &TRYING_TO_RESERVE_dd, domainId, i);
      if (!DDS_DomainParticipantPresentation_reserve_entryports(self, "", &usertrafficUnicast,
                                                                &self->_usertrafficUnicastEntryports, worker)) {
        // The metatraffic ports of this index were already taken. They go back before the next
        // try, which fills the same array and would otherwise lose the references while the ports
        // stayed reserved.
        DDS_DomainParticipantPresentation_release_entryports(self, &self->_metatrafficUnicastEntryports, worker);
        continue;
      }
    }
    // Without a locator in either list there is no address to be reached at, so the call ends here
    // and does not accept an index that stands for nothing.
    if (metatrafficUnicast.count == 0 && usertrafficUnicast.count == 0) {
      return fail(DDS_RETCODE_NO_DATA);
    }
    taken = i;
  }
  // Either each candidate had a port conflict or the range was empty. The multicast ports reserved
  // before the loop are given back by fail.
  if (taken < 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, "reserve participant index");
    return fail(DDS_RETCODE_ERROR);
  }
  // An automatic search starts from a negative value, so it always stores and logs its result; a
  // given index is already right and is left alone.
  if (taken != *participantIndex) {
    *participantIndex = taken;
    DDSLog_local(SUB, METHOD, &USING_PARTICIPANT_INDEX_dd, domainId, taken);
  }
  // The two lists still hold the locators of the index that was taken, which is why they are
  // declared outside the loop. These unicast caches and the flag are written last, so a failed
  // call leaves their former values untouched.
  self->_cachedDefaultUnicastLocator = usertrafficUnicast;
  self->_cachedMetatrafficUnicastLocator = metatrafficUnicast;
  self->_entryportsReserved = 1;
  return DDS_RETCODE_OK;
}
