// A transport plug-in library for the tests of transports loaded from properties: its create
// function makes a UDPv4 plug-in through the program's create function and fails when its own
// property "fail" is given. The loader hands it the properties of its entry with the entry's
// prefix ("dds.transport.relay.") already cut off the names, so it reads the UDP properties under
// no further prefix: "dds.transport.relay.parent.message_size_max" arrives as
// "parent.message_size_max". It links no middleware code.
#include "korvane/dds_transport_support.h"

extern "C" {

__attribute__((visibility("default"))) ZOVA_Transport_Plugin *korvane_test_relay_transport_create(
    ZOVA_Transport_Address *network_address_out, const DDS_PropertyQosPolicy *property) {
  if (DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(property), "fail") != nullptr) {
    return nullptr;
  }
  return ZOVA_Transport_UDPv4_create_with_prefix(network_address_out, property, nullptr);
}

}  // extern "C"
