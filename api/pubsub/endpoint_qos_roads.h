// Pieces the data writer's and the data reader's QoS operations share: the copies of the values an
// endpoint keeps from its creation into a QoS read back, and the frame of set_qos around the
// endpoint's own checks (the default sentinel, the factory's before and after hooks).
#pragma once

#include <cstdint>

#include "api/base/api_log.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/qos/transport_qos.h"

// Copies into qos what the endpoint kept from its creation: the protocol's vendor-specific and
// meta flags, the transport selection, unicast and encapsulation, then the fourth policy the
// endpoint kind keeps (copyLast(qos) gives false after its own failure is to be logged under
// lastName), and finally the endpoint's object id. The first failed copy is logged; ERROR.
template <typename Endpoint, typename Qos, typename CopyLast>
DDS_ReturnCode_t DDS_EndpointQos_copy_creation_valuesI(const Endpoint *self, Qos *qos, DDS_UnsignedLong objectId,
                                                      CopyLast copyLast, const char *lastName, uint32_t submodule,
                                                      const char *method) {
  qos->protocol.vendor_specific_entity = self->_vendorSpecificEntity;
  qos->protocol.meta_entity = self->_metaEntity;
  const char *failed = nullptr;
  if (DDS_TransportSelectionQosPolicy_copy(&qos->transport_selection, &self->_transportSelection) == nullptr) {
    failed = "transport_selection";
  } else if (DDS_TransportUnicastQosPolicy_copy(&qos->unicast, &self->_unicast) == nullptr) {
    failed = "transport_unicast";
  } else if (DDS_TransportEncapsulationQosPolicy_copy(&qos->encapsulation, &self->_encapsulation) == nullptr) {
    failed = "transport_encapsulation";
  } else if (!copyLast(qos)) {
    failed = lastName;
  }
  if (failed != nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_COPY_FAILURE_s, failed);
    return DDS_RETCODE_ERROR;
  }
  qos->protocol.rtps_object_id = objectId;
  return DDS_RETCODE_OK;
}

// The frame of an endpoint's set_qos once self is checked: a null qos is refused, the sentinel
// resolved first (so that a hook sees the QoS that would be set), a before hook given a copy it
// may change or veto with its code, then apply(resolvedQos) and the after hook with every result.
// Side names the endpoint kind:
//   Endpoint, Qos, LocalQos (a Qos initialized and finalized by scope);
//   isDefault(qos), resolveDefault(self, &local.qos) (logged on failure), copy(out, in).
template <typename Side, typename Apply>
DDS_ReturnCode_t DDS_EndpointQos_setI(typename Side::Endpoint *self, const typename Side::Qos *qos,
                                      const DDS_EndpointHooks &hooks, Apply apply, uint32_t submodule,
                                      const char *method) {
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  typename Side::LocalQos defaultQos;
  typename Side::LocalQos hookQos;
  if (qos == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_BAD_PARAMETER_s, "qos");
    result = DDS_RETCODE_BAD_PARAMETER;
  } else if (Side::isDefault(qos)) {
    result = Side::resolveDefault(self, &defaultQos.qos);
    qos = &defaultQos.qos;
  }
  if (result == DDS_RETCODE_OK && hooks.before != nullptr) {
    if (Side::copy(&hookQos.qos, qos) != DDS_RETCODE_OK) {
      DDSLog_error(submodule, method, &DDS_LOG_COPY_FAILURE_s, "qos");
      result = DDS_RETCODE_ERROR;
    } else {
      qos = &hookQos.qos;
      beforeValue = hooks.before(self, &hookQos.qos, nullptr, &result, hooks.data);
    }
  }
  if (result == DDS_RETCODE_OK) {
    result = apply(qos);
  }
  if (hooks.after != nullptr) {
    hooks.after(self, result, beforeValue, hooks.data);
  }
  return result;
}
