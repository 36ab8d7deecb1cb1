/*
 * Recomputes the locators of a participant and its local readers and writers when a network
 * interface changes, and gives access to the built-in transport properties. The change callback
 * locks the participant, updates the participant's own locators and, if that worked, walks the
 * local endpoints. For each endpoint the current property is read from the presentation service,
 * its unicast list and, for a reader, its multicast list are worked out again, and the property is
 * written back. Transport properties are kept by the participant's configurator, and setting them
 * is refused once the participant is enabled.
 */
#include "api/domain/participant_locator_updates.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_builtin_transports.h"
#include "api/domain/participant_locators.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/transport_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_log.h"
#include "korvane/dds_transport_support.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t LOCATOR_GROUP = 0x9F;

// The last number tells the messages of this group apart, so a new message needs one that is not
// yet taken.
const QEXLogMessage LOG_UPDATE_FAILED_s = {QEXLog_makeId(M, LOCATOR_GROUP, 0x00), "Failed to update locators: %s\n"};
const QEXLogMessage LOG_LOCK_FAILED = {QEXLog_makeId(M, LOCATOR_GROUP, 0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_FAILED = {QEXLog_makeId(M, LOCATOR_GROUP, 0x02), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, LOCATOR_GROUP, 0x03), "!get %s\n"};
const QEXLogMessage LOG_ALREADY_ENABLED = {QEXLog_makeId(M, LOCATOR_GROUP, 0x04),
                                           "ERROR: participant has already been enabled\n"};

bool isEnabled(DDS_DomainParticipant *self) {
  // An entity without the callback counts as not enabled. Interface changes are then ignored for
  // it, and its transport properties can still be set.
  return self->_entity._isEnabledFn != nullptr && self->_entity._isEnabledFn(&self->_entity);
}

// The presentation endpoint's function-interface endpoint, or null for one made without.
template <class Endpoint, class PresEndpoint>
Endpoint *userEndpoint(PresEndpoint *endpoint) {
  // The cast is not checked at run time, and the endpoint type cannot be deduced, so the caller
  // has to name the matching one: DDS_DataReader for a presentation reader, DDS_DataWriter for a
  // writer.
  return static_cast<Endpoint *>(PRESEntity_getUserObject(&endpoint->_parent.parent));
}

// The unicast locators of an endpoint with settings or transports of its own, recomputed from the
// interfaces the transports see now; an endpoint with neither keeps its (derived) list.
template <class Endpoint, class Property>
DDS_ReturnCode_t recomputeUnicast(DDS_DomainParticipant *self, const Endpoint *endpoint, Property *property,
                                  const char *method, REDAWorker *worker) {
  // Either condition is enough: an endpoint without unicast settings but with one entry in
  // enabled_transports still gets its list recomputed.
  if (endpoint->_unicast.value.length() > 0 || endpoint->_transportSelection.enabled_transports.length() > 0) {
    const DDS_ReturnCode_t rc = DDS_TransportUnicastQosPolicy_to_default_locators(
        &endpoint->_unicast, &property->unicastLocators.value,
        DDS_DomainParticipant_get_max_announced_locator_list_sizeI(self), DDS_DomainParticipant_get_domain_id(self),
        DDS_DomainParticipant_get_participant_indexI(self), DDS_DomainParticipant_get_rtps_well_known_portsI(self),
        property->enabledTransports, DDS_DomainParticipant_get_netio_configuratorI(self), endpoint->_metaEntity,
        worker);
    // The caller drops the whole property on a failure, so the service keeps the locators it had,
    // even if the list here was partly rewritten.
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "determine unicast transport locators");
      return rc;
    }
  }
  // The test looks at the count and not at the branch taken above: a list with at least one
  // locator loses its derived mark, while an empty list keeps the flag it came with.
  if (property->unicastLocators.value.count > 0) {
    property->unicastLocators.isDerived = 0;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

// The listener's data pointer must be the participant, and the participant's memory must outlive
// the registration, since its flag is read before the lock is taken. The plugin and interface
// arguments are ignored: any reported change leads to a full recomputation instead of an update
// for one interface.
void DDS_DomainParticipant_onNetworkInterfaceChanged(void *listener_data, ZOVA_Transport_Plugin *,
                                                     const ZOVA_Transport_Interface *) {
  static const char *const METHOD = "DDS_DomainParticipant_onNetworkInterfaceChanged";
  auto *participant = static_cast<DDS_DomainParticipant *>(listener_data);
  DDSLog_local(SUB, METHOD, &DDS_LOG_ANY_s, "network change detected");
  // This first test needs no lock, so a callback that arrives during deletion can leave without
  // waiting for the area the deleting thread may hold.
  if (participant == nullptr || participant->_isBeingDestroyed.load(std::memory_order_acquire) != 0) {
    return;
  }
  if (DDS_Entity_lock(&participant->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOCK_FAILED);
    return;
  }
  // Checked again inside the area: deletion sets the flag under it.
  if (participant->_isBeingDestroyed.load(std::memory_order_acquire) == 0 && isEnabled(participant)) {
    // The three steps form a chain. Without a worker nothing is updated, and if the participant's
    // own locators fail, the endpoints are left as they are. Failures are logged and not passed
    // on, because the callback returns nothing.
    REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
    if (worker == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    } else if (DDS_DomainParticipant_update_participant_locatorsI(participant, worker) != 0) {
      DDSLog_error(SUB, METHOD, &LOG_UPDATE_FAILED_s, "update participant locators");
    } else if (DDS_DomainParticipant_update_local_endpoint_locatorsI(participant, worker) != 0) {
      DDSLog_error(SUB, METHOD, &LOG_UPDATE_FAILED_s, "update endpoint locators");
    }
  }
  // Every path that took the lock comes through here, since the failures above log without
  // returning. A return added in between would leave the participant locked.
  if (DDS_Entity_unlock(&participant->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UNLOCK_FAILED);
  }
}

// Answers 0 or 1 instead of a DDS return code; the reason for a failure is not passed on, and the
// callback just tests for zero.
DDS_Long DDS_DomainParticipant_update_participant_locatorsI(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_update_participant_locatorsI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 1);
  if (DDS_DomainParticipantPresentation_update_participant_locatorsI(
          &self->_presentation, self, DDS_DomainParticipant_get_participant_indexI(self), 0, worker) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UPDATE_FAILED_s, "participant locators");
    return 1;
  }
  return 0;
}

// Returns 0 when every endpoint with a user object was updated, 1 when the service is missing, and
// otherwise the first failure met, readers before writers. A missing iterator counts as a failure
// with the value 1.
DDS_Long DDS_DomainParticipant_update_local_endpoint_locatorsI(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_update_local_endpoint_locatorsI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 1);
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self);
  if (service == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "service");
    return 1;
  }
  // Every endpoint is tried: one that fails must not leave the others on locators of an
  // interface that is gone. The first failure is the result.
  DDS_Long result = 0;
  int failReason = 0;
  // The iterator is on loan from the service and has to go back through the matching return call
  // after the loop, so the loop body must not return early.
  REDACursor *readers = PRESPsService_getLocalReaderIterator(service, &failReason, worker);
  if (readers == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "presReader iterator");
    result = 1;
  } else {
    while (PRESPsReader *reader =
               PRESPsService_getNextLocalReader(service, &failReason, nullptr, nullptr, readers, worker)) {
      // An endpoint without a user object has no DataReader settings to compute locators from. It
      // is skipped here because the update function would report it as a failure.
      if (userEndpoint<DDS_DataReader>(reader) == nullptr) {
        continue;
      }
      const DDS_ReturnCode_t rc = DDS_DomainParticipant_update_local_reader_locatorsI(self, reader, worker);
      if (rc != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &LOG_UPDATE_FAILED_s, "reader locators");
        // Keeps the first failure: readers that return 0, 3 and then 1 make the result 3, although
        // both failures are logged.
        if (result == 0) result = rc;
      }
    }
    PRESPsService_returnLocalReaderIterator(service, readers);
  }
  // Runs even when the reader iterator could not be had, so trouble with the readers does not keep
  // the writers on old locators.
  REDACursor *writers = PRESPsService_getLocalWriterIterator(service, &failReason, worker);
  if (writers == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "writer iterator");
    // A failure from the readers takes precedence over the missing writer iterator.
    if (result == 0) result = 1;
  } else {
    while (PRESPsWriter *writer =
               PRESPsService_getNextLocalWriter(service, &failReason, nullptr, nullptr, writers, worker)) {
      // Writers without a DataWriter are passed over for the same reason as readers without a
      // DataReader.
      if (userEndpoint<DDS_DataWriter>(writer) == nullptr) {
        continue;
      }
      const DDS_ReturnCode_t rc = DDS_DomainParticipant_update_local_writer_locatorsI(self, writer, worker);
      if (rc != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &LOG_UPDATE_FAILED_s, "writer locators");
        if (result == 0) result = rc;
      }
    }
    PRESPsService_returnLocalWriterIterator(service, writers);
  }
  return result;
}

// Reads the reader's whole property from the service, replaces its locator lists and writes the
// whole property back, so the other settings keep the values they had. The steps form one if/else
// chain in which a failure skips the rest, which means the service sees either the complete new
// property or no change from here.
DDS_ReturnCode_t DDS_DomainParticipant_update_local_reader_locatorsI(DDS_DomainParticipant *self,
                                                                     PRESPsReader *presentation_reader,
                                                                     REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_update_local_reader_locatorsI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || presentation_reader == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // Starts as ERROR, so the branches that merely log a problem already return a failure.
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  PRESPsReaderProperty property;
  PRESPsReaderProperty_initialize(&property);
  PRESService *service = presentation_reader->_parent.service;
  const DDS_DataReader *reader = userEndpoint<DDS_DataReader>(presentation_reader);
  // Has to come before the property is read from the service, because that call writes into what
  // is prepared here. The sizes passed are the participant's own limits for reader user data,
  // property lists and strings, and endpoint groups.
  if (DDS_DataReaderQos_setup_presentation_qosI(&qos, &property, DDS_DomainParticipant_get_reader_user_data_max_lengthI(self),
                                                DDS_DomainParticipant_get_reader_property_list_max_lengthI(self),
                                                DDS_DomainParticipant_get_reader_property_string_max_lengthI(self),
                                                DDS_DomainParticipant_get_endpoint_group_max_countI(self),
                                                DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(
                                                    self)) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "prepare QoS");
  } else if (service == nullptr || service->getLocalEndpointProperty == nullptr ||
             !service->getLocalEndpointProperty(service, &property, &presentation_reader->_parent, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "reader property");
  } else if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "reader");
  } else if ((result = recomputeUnicast(self, reader, &property, METHOD, worker)) == DDS_RETCODE_OK) {
    // The new list is built in an empty local policy and then copied over the one read from the
    // service, so multicast locators from before the change are not mixed with the new ones.
    PRESLocatorQosPolicy multicast{};
    result = DDS_TransportMulticastQosPolicy_to_locators(
        &reader->_multicast, &multicast, 1, DDS_DomainParticipant_get_domain_id(self),
        DDS_DomainParticipant_get_rtps_well_known_portsI(self), property.enabledTransports,
        DDS_DomainParticipant_get_netio_configuratorI(self), worker);
    // Covers two failures. The copy is tried only after a successful conversion, so an incomplete
    // list does not get into the property.
    if (result != DDS_RETCODE_OK || !PRESLocatorQosPolicy_copy(&property.multicastLocators, &multicast)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "determine multicast transport locators");
      // A failed copy leaves the OK of the conversion in result, which has to become an error; a
      // failed conversion keeps its own code.
      if (result == DDS_RETCODE_OK) result = DDS_RETCODE_ERROR;
    } else {
      // Stays 0 when the service has no setter, because the test below then stops before the call
      // that could fill it in.
      int failReason = 0;
      if (service->setLocalEndpointProperty == nullptr ||
          !service->setLocalEndpointProperty(service, &failReason, &presentation_reader->_parent, &property,
                                             worker)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "reader property");
        result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
        // A missing setter or one that gives no reason may translate to OK. This line makes sure
        // that a write that did not happen is not reported as success.
        if (result == DDS_RETCODE_OK) result = DDS_RETCODE_ERROR;
      } else {
        result = DDS_RETCODE_OK;
      }
    }
  }
  // Reached from every branch above, failed or not, because property and qos were both initialized
  // at the top. A return added inside the chain would skip this cleanup.
  DDS_DataReaderQos_finalize_presentation_policiesI(&property);
  DDS_DataReaderQos_finalize(&qos);
  return result;
}

// Takes the same steps as the reader update but changes the unicast list alone, so the multicast
// part of the property goes back as it was read. When the unicast step fails, its code is returned
// and the setter is not called.
DDS_ReturnCode_t DDS_DomainParticipant_update_local_writer_locatorsI(DDS_DomainParticipant *self,
                                                                     PRESPsWriter *presentation_writer,
                                                                     REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_update_local_writer_locatorsI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || presentation_writer == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // Covers the branches for a failed preparation, an unreadable property and a missing DataWriter,
  // none of which sets a result.
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  PRESPsWriterProperty property;
  PRESPsWriterProperty_initialize(&property);
  PRESService *service = presentation_writer->_parent.service;
  const DDS_DataWriter *writer = userEndpoint<DDS_DataWriter>(presentation_writer);
  // Prepares the property before the service fills it, here with the participant's writer limits;
  // the endpoint group limits are the same ones the readers use.
  if (DDS_DataWriterQos_setup_presentation_qosI(&qos, &property, DDS_DomainParticipant_get_writer_user_data_max_lengthI(self),
                                                DDS_DomainParticipant_get_writer_property_list_max_lengthI(self),
                                                DDS_DomainParticipant_get_writer_property_string_max_lengthI(self),
                                                DDS_DomainParticipant_get_endpoint_group_max_countI(self),
                                                DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(
                                                    self)) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "prepare QoS");
  } else if (service == nullptr || service->getLocalEndpointProperty == nullptr ||
             !service->getLocalEndpointProperty(service, &property, &presentation_writer->_parent, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "writer property");
  } else if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "writer");
  } else if ((result = recomputeUnicast(self, writer, &property, METHOD, worker)) == DDS_RETCODE_OK) {
    // A writer has no multicast locators.
    int failReason = 0;
    // The pointer test comes first, so a service without a setter counts as a failed write and
    // failReason keeps its 0.
    if (service->setLocalEndpointProperty == nullptr ||
        !service->setLocalEndpointProperty(service, &failReason, &presentation_writer->_parent, &property, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "writer property");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
      // Needed for the same case as in the reader update: a failed write whose reason translates
      // to OK must still come out as an error.
      if (result == DDS_RETCODE_OK) result = DDS_RETCODE_ERROR;
    } else {
      result = DDS_RETCODE_OK;
    }
  }
  // Runs on success and failure alike; the policies held by the property are released before the
  // qos.
  DDS_DataWriterQos_finalize_presentation_policiesI(&property);
  DDS_DataWriterQos_finalize(&qos);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Built-in transport properties

DDS_ReturnCode_t DDS_DomainParticipant_set_builtin_transport_property(
    DDS_DomainParticipant *participant, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    const ZOVA_Transport_Property *builtin_transport_property_in) {
  static const char *const METHOD = "DDS_DomainParticipant_set_builtin_transport_property";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant must be non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  // Tested before the property pointer, so an enabled participant answers PRECONDITION_NOT_MET
  // even when the property is null. The participant itself has to be checked earlier, because
  // isEnabled dereferences it.
  if (isEnabled(participant)) {
    DDSLog_error(SUB, METHOD, &LOG_ALREADY_ENABLED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, METHOD, builtin_transport_property_in == nullptr,
                        "builtin_transport_property_in must be non-NULL", return DDS_RETCODE_BAD_PARAMETER);
  // The kind mask is passed on without a check here, and the configurator's return code goes back
  // to the caller unchanged.
  return DDS_DomainParticipantConfigurator_set_builtin_transport_property(
      &participant->_configurator, builtin_transport_kind_in, builtin_transport_property_in);
}

// Checks the participant alone; the output pointer is passed on as it is, so a direct caller has
// to supply a valid one. There is no test for being enabled, so the properties can be read at any
// point.
DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_transport_propertyI(
    DDS_DomainParticipant *self, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    ZOVA_Transport_Property *builtin_transport_property_inout) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_builtin_transport_propertyI", self == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantConfigurator_get_builtin_transport_property(
      &self->_configurator, builtin_transport_kind_in, builtin_transport_property_inout);
}

// Makes no checks of its own, because the function it forwards to tests the participant, the
// enabled state and the property in that order.
DDS_ReturnCode_t ZOVA_Transport_Support_set_builtin_transport_property(
    DDS_DomainParticipant *participant, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    const ZOVA_Transport_Property *builtin_transport_property_in) {
  return DDS_DomainParticipant_set_builtin_transport_property(participant, builtin_transport_kind_in,
                                                              builtin_transport_property_in);
}

DDS_ReturnCode_t ZOVA_Transport_Support_get_builtin_transport_property(
    DDS_DomainParticipant *participant, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    ZOVA_Transport_Property *builtin_transport_property_inout) {
  static const char *const METHOD = "ZOVA_Transport_Support_get_builtin_transport_property";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant must be non-NULL",
                        return DDS_RETCODE_BAD_PARAMETER);
  // Checked here because the internal getter tests nothing but the participant. With both pointers
  // tested in this function, a null argument gives BAD_PARAMETER before the configurator is
  // reached.
  DDSLog_checkParameter(SUB, METHOD, builtin_transport_property_inout == nullptr,
                        "builtin_transport_property_inout must be non-NULL", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipant_get_builtin_transport_propertyI(participant, builtin_transport_kind_in,
                                                               builtin_transport_property_inout);
}
