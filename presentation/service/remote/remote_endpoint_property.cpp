/*
 * Brings a remote writer or reader property to its default state: the whole structure is cleared,
 * then the shared defaults are written over it, and a reader also gets an empty multicast list.
 */
#include "presentation/service/remote/remote_endpoint_property.h"

#include <cstring>

#include "presentation/service/records/endpoint_property.h"

namespace {

// The defaults both parameters share; the rest stays zero, null or empty.
template <typename Parameter>
void setCommonDefaults(Parameter *parameter) {
  parameter->reliabilityQosPolicy.kind = 1;  // best effort
  parameter->durabilityQosPolicy.kind = 0;
  parameter->durabilityQosPolicy.direct_communication = 1;
  parameter->presentationQosPolicy.accessScope = 0;
  parameter->presentationQosPolicy.coherentAccess = 0;
  parameter->presentationQosPolicy.orderedAccess = 0;
  parameter->securityAttributes = PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET;
  PRESPsServiceLocatorList_setEmpty(&parameter->unicastLocator);
}

}  // namespace

void PRESPsRemoteWriterProperty_initialize(PRESPsRemoteWriterProperty *property) {
  // The clear has to come first, as it would wipe the defaults. Pointers the property already
  // holds are dropped here, not freed.
  std::memset(static_cast<void *>(property), 0, sizeof(*property));
  setCommonDefaults(&property->parameter);
}

void PRESPsRemoteReaderProperty_initialize(PRESPsRemoteReaderProperty *property) {
  std::memset(static_cast<void *>(property), 0, sizeof(*property));
  setCommonDefaults(&property->parameter);
  PRESPsServiceLocatorList_setEmpty(&property->parameter.multicastLocator);
}
