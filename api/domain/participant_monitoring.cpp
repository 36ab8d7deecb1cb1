/*
 * Stands between a participant and its monitoring plug-in, so that callers need not ask whether
 * one is configured. Initialization reads the plug-in's properties and stores the registry's value
 * in the monitoring record; the later calls test that this value is non-null before they forward
 * to the library support. The calls belong in the order initialize, enable, notifications,
 * shutdown, finalize. Finalizing clears the value, so a shutdown after it would return OK without
 * detaching anything.
 */
#include "api/domain/participant_monitoring.h"

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_monitoring_library.h"
#include "korvane/dds_property_qos_policy.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// Tests only that the record has a value, not that the value has a monitoring class; the attach,
// detach and release functions test the class themselves. Accepts a null record.
bool hasLibrary(const DDS_DomainParticipantMonitoring *monitoring) {
  return monitoring != nullptr && monitoring->value != nullptr;
}
}  // namespace

// A const pointer at namespace scope has internal linkage by default; the extern declarations in
// the included header are what make these three visible to other code.
const char *const DDS_MONITORING_LIBRARY_PROPERTY = "qex.monitor.library";
const char *const DDS_MONITORING_CREATE_FUNCTION_PROPERTY = "qex.monitor.create_function";
const char *const DDS_MONITORING_CREATE_FUNCTION_PTR_PROPERTY = "qex.monitor.create_function_ptr";

DDS_ReturnCode_t DDS_DomainParticipantMonitoring_initializeI(DDS_DomainParticipantMonitoring *monitoring,
                                                             DDS_Registry *registry,
                                                             DDS_DomainParticipant *participant,
                                                             const DDS_DomainParticipantQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_initializeI";
  // The participant is left out of this test because a null one is accepted below and just gives a
  // null factory.
  DDSLog_precondition(SUB, METHOD, monitoring == ((void *)0) || qos == ((void *)0), return DDS_RETCODE_ERROR);
  *monitoring = DDS_DomainParticipantMonitoring{};
  auto *properties = const_cast<DDS_PropertyQosPolicy *>(&qos->property);
  const DDS_Property_t *library = DDS_PropertyQosPolicyHelper_lookup_property(properties, DDS_MONITORING_LIBRARY_PROPERTY);
  // A missing library property is the normal unmonitored case, so it returns OK and leaves the
  // record zeroed.
  if (library == nullptr) {
    DDSLog_local(SUB, METHOD, &DDS_LOG_ANY_s, "monitoring not configured");
    return DDS_RETCODE_OK;
  }
  const DDS_Property_t *createFunction =
      DDS_PropertyQosPolicyHelper_lookup_property(properties, DDS_MONITORING_CREATE_FUNCTION_PROPERTY);
  // The name property wins: with both given, the pointer property is not looked up here. Only the
  // presence of one of them is checked; the plug-in loader gets the whole property policy later.
  if (createFunction == nullptr) {
    createFunction = DDS_PropertyQosPolicyHelper_lookup_property(properties, DDS_MONITORING_CREATE_FUNCTION_PTR_PROPERTY);
  }
  if (createFunction == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "create function property");
    return DDS_RETCODE_ERROR;
  }
  DDS_DomainParticipantFactory *factory =
      participant != nullptr ? DDS_DomainParticipant_get_participant_factoryI(participant) : nullptr;
  monitoring->factory = factory;
  // Lives on this stack frame and borrows the caller's QoS, so the creation function may read it
  // during the call but must not keep it.
  DDS_DomainParticipantMonitoringCreateParameter parameter{factory, &qos->property};
  int32_t failReason = 0;
  // A null registry or a library property without a value skips the call and ends in the same
  // error as a failed creation.
  void *value = registry == nullptr || library->value == nullptr
                    ? nullptr
                    : DDS_Registry_addRecord(&failReason, registry, library->value,
                                             DDS_DomainParticipantMonitoring_initializeBrevanta, &parameter,
                                             DDS_DomainParticipantMonitoring_finalizeBrevanta, nullptr);
  monitoring->value = static_cast<DDS_DomainParticipantMonitoringValue *>(value);
  if (monitoring->value == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "Brevanta instance");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantMonitoring_enableI(DDS_DomainParticipantMonitoring *monitoring,
                                                         DDS_DomainParticipant *participant) {
  if (!hasLibrary(monitoring)) {
    return DDS_RETCODE_OK;
  }
  return DDS_DomainParticipantMonitoring_attach_libraryI(monitoring, participant);
}

DDS_ReturnCode_t DDS_DomainParticipantMonitoring_shutdownI(DDS_DomainParticipantMonitoring *monitoring,
                                                           DDS_DomainParticipant *participant) {
  if (!hasLibrary(monitoring)) {
    return DDS_RETCODE_OK;
  }
  return DDS_DomainParticipantMonitoring_detach_libraryI(monitoring, participant);
}

void DDS_DomainParticipantMonitoring_finalizeI(DDS_DomainParticipantMonitoring *monitoring) {
  if (!hasLibrary(monitoring)) {
    return;
  }
  DDS_DomainParticipantMonitoring_release_libraryI(monitoring);
}

void DDS_DomainParticipantMonitoring_participantNotifyEnableContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_DomainParticipant *participant) {
  if (!hasLibrary(monitoring)) {
    return;
  }
  DDS_DomainParticipantMonitoring_notify_contained_entitiesI(monitoring, participant, DDS_BOOLEAN_TRUE);
}

// Passes FALSE, which makes the walk report contents before their container: writers before their
// publisher, readers before their subscriber, topics last.
void DDS_DomainParticipantMonitoring_participantNotifyDeleteContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_DomainParticipant *participant) {
  if (!hasLibrary(monitoring)) {
    return;
  }
  DDS_DomainParticipantMonitoring_notify_contained_entitiesI(monitoring, participant, DDS_BOOLEAN_FALSE);
}

// The null subscriber selects the writers' half of the group walk; the subscriber variants pass a
// null publisher to select the readers' half.
void DDS_DomainParticipantMonitoring_publisherNotifyDeleteContainedEntities(DDS_DomainParticipantMonitoring *monitoring,
                                                                            DDS_Publisher *publisher) {
  if (!hasLibrary(monitoring) || publisher == nullptr) {
    return;
  }
  DDS_DomainParticipantMonitoring_notify_group_entitiesI(monitoring, publisher, nullptr, DDS_BOOLEAN_FALSE);
}

void DDS_DomainParticipantMonitoring_publisherNotifyEnableContainedEntities(DDS_DomainParticipantMonitoring *monitoring,
                                                                            DDS_Publisher *publisher) {
  if (!hasLibrary(monitoring) || publisher == nullptr) {
    return;
  }
  DDS_DomainParticipantMonitoring_notify_group_entitiesI(monitoring, publisher, nullptr, DDS_BOOLEAN_TRUE);
}

void DDS_DomainParticipantMonitoring_subscriberNotifyEnableContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_Subscriber *subscriber) {
  if (!hasLibrary(monitoring) || subscriber == nullptr) {
    return;
  }
  DDS_DomainParticipantMonitoring_notify_group_entitiesI(monitoring, nullptr, subscriber, DDS_BOOLEAN_TRUE);
}

void DDS_DomainParticipantMonitoring_subscriberNotifyDeleteContainedEntities(
    DDS_DomainParticipantMonitoring *monitoring, DDS_Subscriber *subscriber) {
  if (!hasLibrary(monitoring) || subscriber == nullptr) {
    return;
  }
  DDS_DomainParticipantMonitoring_notify_group_entitiesI(monitoring, nullptr, subscriber, DDS_BOOLEAN_FALSE);
}

DDS_ReturnCode_t DDS_DomainParticipant_enable_monitoringI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_enable_monitoringI";
  // Must come before the address of the record is formed from self below.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantMonitoring_enableI(&self->_monitoring, self);
}
