/*
 * Brings a participant to the enabled state and chooses its participant index with the matching
 * ports, which can happen earlier when the index is asked for. Enabling and the index look-ups
 * take _enableMutex and call helpers that expect it held. Enabling copies the QoS, installs the
 * transports, reserves the index, then starts discovery, the presentation participant and the
 * services on top of it. _participantId is negative until an index is chosen, the configurator's
 * state is 0 until transports are installed, and _enableResult keeps a failure that came after the
 * participant already counted as enabled.
 */
#include "api/domain/participant_enable.h"

#include <mutex>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_configurator.h"
#include "api/domain/participant_creation.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_index.h"
#include "api/domain/participant_liveliness.h"
#include "api/domain/participant_monitoring.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_properties.h"
#include "api/domain/participant_security_channel.h"
#include "api/domain/participant_service.h"
#include "api/qos/property_qos_policy.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_time.h"
#include "netio/configurator.h"
#include "netio/configurator_util.h"
#include "platform/heap.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_lifecycle.h"
#include "presentation/service/core/service_core.h"
#include "protocol/facade.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

const char *const DDS_PARTICIPANT_AUTO_THROTTLE_PROPERTY = "dds.domain_participant.auto_throttle.enable";
const char *const DDS_PARTICIPANT_AUTO_ENABLE_BUILTIN_PROPERTY = "dds.domain_participant.auto_enable_builtin_entities";

namespace {

// SUB goes with the log calls; M and G form the message ids together with each message's own
// number, 0x00 to 0x0C below, so a new message needs a number of its own.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x92;

const QEXLogMessage LOG_INIT_s = {QEXLog_makeId(M, G, 0x00), "!init %s\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x01), "!get %s\n"};
const QEXLogMessage LOG_ENABLE_s = {QEXLog_makeId(M, G, 0x02), "!enable %s\n"};
const QEXLogMessage LOG_REMOVE_s = {QEXLog_makeId(M, G, 0x03), "!remove %s\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x04), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_NO_AUTO_THROTTLE = {
    QEXLog_makeId(M, G, 0x05),
    "The auto throttle feature is not available for this participant because clock lacks required resolution\n"};
const QEXLogMessage LOG_NO_VALID_LOCATORS = {
    QEXLog_makeId(M, G, 0x06),
    "There are no valid locators for use by this participant. Please validate that a valid transport is available "
    "for use by the participant and check your DDS_TransportUnicastQosPolicy and DDS_TransportMulticastQosPolicy "
    "settings. \n"};
const QEXLogMessage LOG_AUTOMATIC_INDEX_FAILED_s = {
    QEXLog_makeId(M, G, 0x07),
    "Automatic participant index failed to initialize. PLEASE VERIFY CONSISTENT TRANSPORT / DISCOVERY "
    "CONFIGURATION. %s\n"};
const QEXLogMessage LOG_INDEX_IN_USE_d = {
    QEXLog_makeId(M, G, 0x08), "Participant index %d is in use. PLEASE SPECIFY A DIFFERENT PARTICIPANT INDEX.\n"};
const QEXLogMessage LOG_UNUSABLE_SHMEM_s = {
    QEXLog_makeId(M, G, 0x09),
    "Unusable shared memory transport. For a more in-depth explanation of the possible problem and solution, please "
    "visit %s\n"};
const QEXLogMessage LOG_ENABLED = {QEXLog_makeId(M, G, 0x0A), "enabled\n"};
const QEXLogMessage LOG_PRECONDITION_s = {QEXLog_makeId(M, G, 0x0B), "!precondition: %s\n"};
const QEXLogMessage LOG_ENABLE_EARLIER_FAILURE_d = {
    QEXLog_makeId(M, G, 0x0C), "an earlier enabling of this participant failed (%d); it stays failed\n"};

// The two notes fill the %s of LOG_AUTOMATIC_INDEX_FAILED_s. They begin with a line break and end
// without one because the message itself ends the line.
const char *const NOTE_INTERFACES_CAN_CHANGE =
    "\n  [NOTE: If the participant is running on a machine where the network interfaces can change, you should "
    "manually set wire protocol's participant id]";
const char *const NOTE_WINDOWS = "\n  [NOTE: On Windows, verify at least one network interface is enabled.]";
const char *const SHMEM_ARTICLE = "https://community.korvane.example/kb/unusable-shared-memory-transport";

// The index look-ups are const for their callers, yet they may lock the mutex, install transports
// and store a newly reserved index, which needs a mutable participant.
DDS_DomainParticipant *mutableParticipant(const DDS_DomainParticipant *self) {
  return const_cast<DDS_DomainParticipant *>(self);
}

// A participant QoS on the heap, initialized; null after its message when that fails.
DDS_DomainParticipantQos *newParticipantQos(const char *method) {
  DDS_DomainParticipantQos *storage = nullptr;
  if (QEXOsapiHeap_allocateStructure(&storage, "DDS_DomainParticipantQos") == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "participant qos");
    return nullptr;
  }
  // The heap call only gives raw memory, so the object is constructed in place. On failure the
  // steps are undone in reverse: destructor, then memory. Finalizing is left to
  // deleteParticipantQos, for a QoS whose initialization succeeded.
  auto *qos = new (storage) DDS_DomainParticipantQos();
  if (DDS_DomainParticipantQos_initialize(qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_INIT_s, "participant qos");
    qos->~DDS_DomainParticipantQos();
    QEXOsapiHeap_freeStructure(storage);
    return nullptr;
  }
  return qos;
}

void deleteParticipantQos(DDS_DomainParticipantQos *qos) {
  // Null is accepted so that DDS_DomainParticipant_enableI can call this on its one way out, even
  // when no QoS could be made.
  if (qos == nullptr) {
    return;
  }
  // What the QoS holds is released first, then the object is destroyed, then its memory freed; any
  // other order would touch a dead object.
  DDS_DomainParticipantQos_finalize(qos);
  qos->~DDS_DomainParticipantQos();
  QEXOsapiHeap_freeStructure(qos);
}

// Installs the transports: the transport and discovery properties of qos, the GUID and the
// internal clock handed to the configurator, then the message-size limit. Enabling stops without
// a clock; the early preparation (early) installs the transports without one. OK or the failing
// step's code after its message.
DDS_ReturnCode_t enableConfigurator(DDS_DomainParticipant *self, DDS_DomainParticipantQos *qos,
                                    DDS_PropertyQosPolicy *transportProperties,
                                    DDS_PropertyQosPolicy *discoveryProperties, const char *method, bool early,
                                    REDAWorker *worker) {
  DDS_ReturnCode_t rc = DDS_PropertyQosPolicyHelper_get_propertiesI(&qos->property, &transportProperties->value,
                                                                    "dds.transport.", method, DDS_BOOLEAN_TRUE,
                                                                    DDS_BOOLEAN_TRUE);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_GET_s, "transport properties from property qos");
    // The early preparation goes on after a failed property read, with whatever the policy then
    // holds; enabling gives up here. The same split applies to the discovery properties and the
    // clock.
    if (!early) {
      return rc;
    }
  }
  rc = DDS_PropertyQosPolicyHelper_get_properties(&qos->property, &discoveryProperties->value, "dds.discovery.");
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_GET_s, "discovery-plugin properties from property qos");
    if (!early) {
      return rc;
    }
  }
  // The presentation participant keeps the GUID in the RTPS form, so it is converted to the DDS
  // form the configurator takes.
  MIGRtpsGuid presentationGuid{};
  PRESParticipant_getGuid(self->_presentation._presentationParticipant, &presentationGuid);
  DDS_GUID_t guid;
  DDS_GUID_copy_from_pres_guid(&guid, &presentationGuid);
  QEXClock *clock = DDS_DomainParticipant_get_internal_clockI(qos, self->_globals);
  if (clock == nullptr) {
    DDSLog_error(SUB, method, &LOG_GET_s, "internal clock");
    if (!early) {
      return DDS_RETCODE_ERROR;
    }
  }
  // A failure here is returned in both modes, because without transports there is nothing to
  // limit. In the early mode the clock passed may be null.
  rc = DDS_DomainParticipantConfigurator_enable(&self->_configurator, &guid, clock, self, transportProperties,
                                                discoveryProperties, &qos->discovery.initial_peers, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_ENABLE_s, "transport configurator");
    return rc;
  }
  // Has to follow the configurator's enabling: the limit is asked from the network configurator,
  // whose transports are in place only now.
  return DDS_DomainParticipant_limit_message_sizeI(self, worker);
}

// The messages of a failed reservation of an automatic index.
void logAutomaticIndexFailure(DDS_ReturnCode_t rc, const char *method) {
  // NO_DATA means that no usable locator was found, so a warning on the transport settings comes
  // before the error. Any other code gives the error alone, with the hint about network interfaces
  // on Windows.
  if (rc == DDS_RETCODE_NO_DATA) {
    DDSLog_warning(SUB, method, &LOG_NO_VALID_LOCATORS);
    DDSLog_error(SUB, method, &LOG_AUTOMATIC_INDEX_FAILED_s, NOTE_INTERFACES_CAN_CHANGE);
  } else {
    DDSLog_error(SUB, method, &LOG_AUTOMATIC_INDEX_FAILED_s, NOTE_WINDOWS);
  }
}

// The index under _enableMutex: reserves when none is chosen yet.
DDS_Long getParticipantIndexLocked(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_participant_indexI";
  // Tests again under the mutex, since another thread may have reserved an index while this one
  // waited for the lock. An index of 0 or more is returned without touching the ports.
  if (self->_participantId.load(std::memory_order_acquire) < 0) {
    REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
    if (worker == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
      return self->_participantId.load(std::memory_order_acquire);
    }
    const DDS_ReturnCode_t rc = DDS_DomainParticipant_reserve_participant_index_entryports(self, worker);
    if (rc != DDS_RETCODE_OK) {
      // A failed reservation has already released whatever it had reserved.
      logAutomaticIndexFailure(rc, METHOD);
    }
  }
  // Read afresh because the reservation stores its outcome in the participant. The value can still
  // be negative after a failure, so callers must be ready for that.
  return self->_participantId.load(std::memory_order_acquire);
}

// The enabling steps from the QoS copy on; the caller holds _enableMutex and frees qos.
DDS_ReturnCode_t enableLocked(DDS_DomainParticipant *self, DDS_DomainParticipantQos *qos, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_enableI";
  DDS_PropertyQosPolicy transportProperties;
  DDS_PropertyQosPolicy discoveryProperties;

  // Enabling twice is allowed: after a success the second call returns OK without running a step
  // again, and after a late failure it returns that failure's code.
  if (DDS_DomainParticipant_is_enabledI(&self->_entity)) {
    // A participant counts as enabled once its presentation participant is; an enabling that
    // failed after that point stays failed.
    if (self->_enableResult != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_ENABLE_EARLIER_FAILURE_d, static_cast<int>(self->_enableResult));
    }
    return self->_enableResult;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(self, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }

  // Captured by reference in the lambda below, so each exit sees the value the flag has at that
  // moment, not the one it has here.
  bool pastTransports = false;
  // Every exit from here on goes through this lambda, which cleans up and passes the result
  // through. The metatraffic ports are released on success too; the user traffic ports and the
  // transports are given back only when a failure comes before pastTransports is set.
  auto end = [&](DDS_ReturnCode_t result) {
    DDS_DomainParticipantPresentation_release_metatraffic_entryports(&self->_presentation, worker);
    if (result != DDS_RETCODE_OK && !pastTransports) {
      DDS_DomainParticipantPresentation_release_usertraffic_entryports(&self->_presentation, worker);
      // The transports are disabled only after the released ports are reported closed; if the wait
      // fails they stay installed. This also takes down transports that an early index look-up had
      // installed, as the state does not tell who did it.
      if (self->_configurator.state != 0 &&
          DDS_DomainParticipantPresentation_wait_for_released_entryports(&self->_presentation, nullptr, worker) ==
              DDS_RETCODE_OK &&
          DDS_DomainParticipantConfigurator_disable(&self->_configurator, worker) != DDS_RETCODE_OK) {
        // Only logged, so that the caller still receives the code of the failure that ended the
        // enabling.
        DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "disable transport configurator");
      }
    }
    return result;
  };

  // The working copy is put together from three holders: the presentation part first, then the
  // configurator's and the discovery's own settings on the same object. The steps below read this
  // copy, so it has to be complete before them.
  DDS_ReturnCode_t rc = DDS_DomainParticipantPresentation_get_qos(&self->_presentation, self, qos, DDS_BOOLEAN_TRUE,
                                                                 worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant QoS");
    return end(rc);
  }
  DDS_DomainParticipantConfigurator_get_qos(&self->_configurator, qos, worker);
  DDS_DomainParticipantDiscovery_get_qos(&self->_discovery, qos, worker);

  if (DDS_DomainParticipant_get_boolean_propertyI(&qos->property, DDS_PARTICIPANT_AUTO_THROTTLE_PROPERTY,
                                                  DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE)) {
    const DDS_UnsignedLongLong spin =
        DDS_DomainParticipantFactory_get_spin_per_usec(DDS_DomainParticipant_get_participant_factoryI(self));
    // Zero means that no spin rate is available. Auto throttle is then left unset and enabling
    // goes on, so the error in the log does not make the call fail.
    if (spin == 0) {
      DDSLog_error(SUB, METHOD, &LOG_NO_AUTO_THROTTLE);
    } else {
      PRESPsService_setSpinPerMicrosecond(self->_service._service, spin);
    }
  }

  // A state other than 0 means that DDS_DomainParticipant_before_get_participant_indexI has
  // already installed the transports, or that an earlier attempt failed after installing them;
  // they are not installed twice.
  if (self->_configurator.state == 0) {
    rc = enableConfigurator(self, qos, &transportProperties, &discoveryProperties, METHOD, false, worker);
    if (rc != DDS_RETCODE_OK) {
      return end(rc);
    }
  }

  // Asking for the index before enabling may already have reserved the ports, in which case that
  // index is kept.
  if (!DDS_DomainParticipantPresentation_are_entryports_reserved(&self->_presentation)) {
    // Remembered before the attempt because the reservation overwrites _participantId. A negative
    // value means that the index is to be chosen automatically, a value of 0 or more that it was
    // already set.
    const DDS_Long given = self->_participantId.load(std::memory_order_acquire);
    rc = DDS_DomainParticipant_reserve_participant_index_entryports(self, worker);
    // With an automatic index every failure ends the enabling. With a given index of 3, NO_DATA
    // only warns below and enabling continues, while any other failure reports index 3 as in use
    // and stops.
    if (rc != DDS_RETCODE_OK && given < 0) {
      logAutomaticIndexFailure(rc, METHOD);
      return end(rc);
    }
    if (rc == DDS_RETCODE_NO_DATA) {
      DDSLog_warning(SUB, METHOD, &LOG_NO_VALID_LOCATORS);
    } else if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_INDEX_IN_USE_d, static_cast<int>(given));
      return end(rc);
    }
  }

  // Announcing to the domain needs the lowest bit of the built-in transport mask and a finite
  // period. The period counts as infinite as soon as either of its two fields holds its infinite
  // value.
  const DDS_Duration_t &period = qos->discovery_config.default_domain_announcement_period;
  const DDS_Boolean announceToDomain = (qos->transport_builtin.mask & 1) != 0 &&
                                               period.sec != DDS_DURATION_INFINITE_SEC &&
                                               period.nanosec != DDS_DURATION_INFINITE_NSEC
                                           ? DDS_BOOLEAN_TRUE
                                           : DDS_BOOLEAN_FALSE;
  // From here on a failure leaves the transports installed.
  pastTransports = true;

  PRESParticipant *presentation = self->_presentation._presentationParticipant;
  // Zero is success here, whereas the PRESParticipant calls further down return 1. A failure is
  // not kept in _enableResult, since the participant does not count as enabled yet; a later enable
  // runs the steps again and finds the transports installed.
  if (DDS_DomainParticipantDiscovery_enableI(&self->_discovery, announceToDomain,
                                             DDS_DomainParticipant_get_initial_peersI(self),
                                             &self->_presentation._cachedWellKnownPorts, presentation,
                                             DDS_DomainParticipant_get_netio_configuratorI(self), worker) != 0) {
    DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "discovery");
    return end(DDS_RETCODE_ERROR);
  }
  // Set by the presentation's enabling. It decides whether the built-in entities are told to
  // enable everything and whether the entities already contained in the participant are enabled
  // below.
  DDS_Long enableAll = 0;
  rc = DDS_DomainParticipantPresentation_enable(&self->_presentation, getParticipantIndexLocked(self), qos,
                                                &enableAll, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "participant");
    return end(rc);
  }
  // The participant counts as enabled now: a later failure is kept for later enablings.
  auto late = [&](DDS_ReturnCode_t result) {
    // Stored before the cleanup, so the next enable finds the participant enabled and returns this
    // code instead of OK. By now pastTransports is set, so end releases only the metatraffic
    // ports.
    self->_enableResult = result;
    return end(result);
  };
  // The steps from here on are a chain in which the first failure ends the enabling. Those already
  // started are not stopped here; the participant stays enabled with its failure on record.
  rc = DDS_DomainParticipantService_enable(&self->_service, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "service");
    return late(rc);
  }
  if (DDS_DomainParticipant_get_boolean_propertyI(&qos->property, DDS_PARTICIPANT_AUTO_ENABLE_BUILTIN_PROPERTY,
                                                  DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE)) {
    // enableAll is a DDS_Long, so it is turned into a plain true or false before it is passed as a
    // DDS_Boolean.
    rc = DDS_Builtin_enableI(&self->_builtin, self, enableAll != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "builtin entities");
      return late(rc);
    }
  }
  // Without trust plug-ins there is no channel to enable, and the step is skipped without counting
  // as a failure.
  if (self->_trustPlugins.trustPlugins != nullptr) {
    rc = DDS_DomainParticipantTrustPluginsChannel_enableI(&self->_trustPluginsChannel, presentation, worker);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "trust plugins channel");
      return late(rc);
    }
  }
  if (DDS_DomainParticipantLiveliness_is_auto_enabledI(&qos->property)) {
    rc = DDS_DomainParticipantLiveliness_enableI(&self->_liveliness, self, worker);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "liveliness");
      return late(rc);
    }
  }
  // Locator pings are started only for a finite reachability lease; with an infinite one the step
  // is left out.
  if (!DDS_DomainParticipantPresentation_is_reachability_lease_infinite(&self->_presentation)) {
    rc = DDS_DomainParticipantLocatorPing_enableI(&self->_locatorPing, self, worker);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "locator ping");
      return late(rc);
    }
  }
  if (PRESParticipant_postEnable(presentation, worker) != 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "PRESParticipant_postEnable");
    return late(DDS_RETCODE_ERROR);
  }
  // The flag is read with acquire ordering before the listener's fields. The callback then runs on
  // the enabling thread with _enableMutex held: it may call back into the index look-ups because
  // the mutex is recursive, but it must not wait for another thread that needs that mutex.
  if (self->_monitoringListenerInstalled.load(std::memory_order_acquire) != 0 &&
      self->_monitoringListener.callbacks[0] != nullptr) {
    self->_monitoringListener.callbacks[0](self, self->_monitoringListener.listener_data);
  }
  // Comes after the monitoring callback and the services above, so contained entities are enabled
  // on a participant whose own parts are already running. Monitoring is told only after all of
  // them were enabled.
  if (enableAll != 0) {
    int failReason = 0;
    if (PRESParticipant_enableAllEntities(presentation, &failReason, worker) != 1) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "enable");
      return late(DDS_RETCODE_ERROR);
    }
    DDS_DomainParticipantMonitoring_participantNotifyEnableContainedEntities(&self->_monitoring, self);
  }
  // The last step that can fail; zero is success. The interface listener is installed only once
  // everything above is in place.
  if (DDS_DomainParticipantConfigurator_setup_transports_listener(&self->_configurator, &self->_interfaceListener) !=
      0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "installing transport listener");
    return late(DDS_RETCODE_ERROR);
  }
  DDSLog_local(SUB, METHOD, &LOG_ENABLED);
  return end(DDS_RETCODE_OK);
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_enableI(DDS_Entity *entity) {
  static const char *const METHOD = "DDS_DomainParticipant_enableI";
  DDSLog_precondition(SUB, METHOD, entity == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // The cast relies on the entity being the one embedded in a participant; an entity of another
  // kind must not be passed.
  auto *self = reinterpret_cast<DDS_DomainParticipant *>(entity);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  REDAWorker *context = DDS_DomainEntity_enter_contextI(&self->_entity, worker);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_ENABLE, 0, nullptr);
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  // Allocated before the mutex is taken. When it fails, rc keeps its initial ERROR and the
  // enabling is skipped, but the activity and the context are still left below.
  DDS_DomainParticipantQos *qos = newParticipantQos(METHOD);
  if (qos != nullptr) {
    // Serializes enabling with the index look-ups, which may install transports or reserve ports
    // themselves. The block ends before the QoS is deleted, so that work happens outside the lock.
    std::lock_guard<std::recursive_mutex> guard(self->_enableMutex);
    rc = enableLocked(self, qos, worker);
  }
  deleteParticipantQos(qos);
  // The activity and the context are left in the reverse of the order they were entered. No path
  // returns between entering and here, so an added early return would leave both open.
  ADVLOGContext_leave(context, &DDS_ACTIVITY_ENABLE);
  DDS_DomainEntity_leave_contextI(context);
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipant_reserve_participant_index_entryports(DDS_DomainParticipant *self,
                                                                            REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_reserve_participant_index_entryports";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_PRECONDITION_s, "self == ((void *)0)");
    return DDS_RETCODE_ERROR;
  }
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_PRECONDITION_s, "worker == ((void *)0)");
    return DDS_RETCODE_ERROR;
  }
  // The index is worked on as a local copy and stored afterwards, which is not one atomic step.
  // The callers in this code hold _enableMutex, and that keeps two reservations from overwriting
  // each other.
  DDS_Long index = self->_participantId.load(std::memory_order_acquire);
  DDS_ReturnCode_t rc =
      DDS_DomainParticipantPresentation_reserve_participant_index_entryports(&self->_presentation, &index, worker);
  // Stored whatever the result, so after a failure _participantId holds what the reservation left
  // in index.
  self->_participantId.store(index, std::memory_order_release);
  // Only a plain ERROR leads to the second try. OK is finished, and NO_DATA or another code would
  // not be explained by a broken shared-memory transport.
  if (rc != DDS_RETCODE_ERROR) {
    return rc;
  }
  QEXNetioConfigurator *netio = DDS_DomainParticipant_get_netio_configuratorI(self);
  ZOVA_Transport_Plugin *shmem = nullptr;
  // The second try is made only when a shared-memory plug-in exists and was judged not valid. If
  // there is none, or it works, the first result stands.
  if (netio == nullptr || QEXNetioConfiguratorUtil_isShmemPluginValid(netio, &shmem, worker) != 0 ||
      shmem == nullptr) {
    return rc;
  }
  // An unusable shared-memory transport takes every index's ports: without it, try once more,
  // once the ports the failed reservation released are closed.
  if (DDS_DomainParticipantPresentation_wait_for_released_entryports(&self->_presentation, nullptr, worker) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_REMOVE_s, "entryports");
    return DDS_RETCODE_ERROR;
  }
  DDSLog_error(SUB, METHOD, &LOG_UNUSABLE_SHMEM_s, SHMEM_ARTICLE);
  // The transport is removed for good, not just for the second try: the participant goes on
  // without shared memory even when the reservation then succeeds.
  DDS_DomainParticipantConfigurator_uninstall_transport_plugin(&self->_configurator, shmem, worker);
  // Starts from the index the first try left in the local copy. Its result is final, as there is
  // no third attempt.
  rc = DDS_DomainParticipantPresentation_reserve_participant_index_entryports(&self->_presentation, &index, worker);
  self->_participantId.store(index, std::memory_order_release);
  return rc;
}

DDS_Long DDS_DomainParticipant_get_participant_indexI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_participant_indexI", self == ((void *)0), return -1);
  DDS_DomainParticipant *participant = mutableParticipant(self);
  // An enabled participant's chosen index does not change: read without the mutex, which enabling
  // holds while it enters the participant's area, so that endpoint QoS conversions under that area
  // (a reader's creation, a listener on a receive thread) never wait for it.
  const DDS_Long chosen = participant->_participantId.load(std::memory_order_acquire);
  // Both conditions are needed: before the participant is enabled, a reservation may still change
  // an index already chosen, so that case goes through the mutex.
  if (chosen >= 0 && DDS_DomainParticipant_is_enabledI(&participant->_entity)) {
    return chosen;
  }
  std::lock_guard<std::recursive_mutex> guard(participant->_enableMutex);
  // For a participant that is not enabled yet, asking has an effect: with no index chosen, this
  // reserves one together with its ports. A negative result means that the reservation failed.
  return getParticipantIndexLocked(participant);
}

void DDS_DomainParticipant_before_get_participant_indexI(const DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_before_get_participant_indexI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDS_DomainParticipant *participant = mutableParticipant(self);
  // Enabling installs the transports before the participant counts as enabled; as in the index
  // look-up, an enabled participant needs nothing here and the mutex is not taken.
  if (DDS_DomainParticipant_is_enabledI(&participant->_entity)) {
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(participant->_enableMutex);
  // Checked under the mutex because another thread may have installed the transports, or enabled
  // the participant, while this one waited.
  if (participant->_configurator.state != 0) {
    return;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // From a successful initialization on, each way out has to finalize this QoS, which is why the
  // failure path below does so before it returns.
  DDS_DomainParticipantQos qos;
  if (DDS_DomainParticipantQos_initialize(&qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_INIT_s, "participant qos");
    return;
  }
  // Transports set up from a partly read property list would stay for good (enabling does not
  // install them again), so nothing is installed without the whole QoS.
  if (DDS_DomainParticipantPresentation_get_qos(&participant->_presentation, participant, &qos, DDS_BOOLEAN_TRUE,
                                                worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant QoS");
    DDS_DomainParticipantQos_finalize(&qos);
    return;
  }
  DDS_PropertyQosPolicy transportProperties;
  DDS_PropertyQosPolicy discoveryProperties;
  // Each later failure is logged; the transports are installed whatever the clock, and the
  // message size is limited as enabling limits it.
  enableConfigurator(participant, &qos, &transportProperties, &discoveryProperties, METHOD, true, worker);
  DDS_DomainParticipantQos_finalize(&qos);
}

const DDS_StringSeq *DDS_DomainParticipant_get_initial_peersI(DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_initial_peersI", self == ((void *)0), return nullptr);
  // Points into the participant's cached discovery settings: the caller must not free it or use it
  // after the participant is gone.
  return &self->_presentation._cachedDiscovery.initial_peers;
}

DDS_ReturnCode_t DDS_DomainParticipant_limit_message_sizeI(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_limit_message_sizeI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  COMMENDFacade *facade = PRESParticipant_getFacade(self->_presentation._presentationParticipant);
  // Without a facade there is no generator whose size could be limited, so this counts as success.
  if (facade == nullptr) {
    return DDS_RETCODE_OK;
  }
  int32_t size = 0;
  MIGGeneratorProperty generator{};
  // Success is 1 for both calls. If the size cannot be had, the generator's property is not even
  // read, and nothing has been changed when ERROR is returned.
  if (QEXNetioConfigurator_getMinMaxMessageSize(DDS_DomainParticipant_get_netio_configuratorI(self), nullptr, &size,
                                                worker) != 1 ||
      MIGGenerator_getProperty(facade->generator, &generator) != 1) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "minimum transport message size");
    return DDS_RETCODE_ERROR;
  }
  // Only this field is replaced; the whole property was read first so that writing it back keeps
  // the generator's other settings.
  generator.messageSizeMax = size;
  if (MIGGenerator_setProperty(facade->generator, &generator) != 1) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "minimum transport message size");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
