// Test-only stand-ins for the transport support interface: registering a transport plug-in in a
// participant and the built-in transports' create functions. They come with the transport support
// module; until then no test may reach them, so each fails the test that does (a test that means
// to reach one expects that failure).
#include <gtest/gtest.h>

#include "korvane/dds_transport_support.h"

ZOVA_Transport_Handle_t ZOVA_Transport_Support_register_transport(DDS_DomainParticipant *, ZOVA_Transport_Plugin *,
                                                                  const DDS_StringSeq *,
                                                                  const ZOVA_Transport_Address *) {
  ADD_FAILURE() << "ZOVA_Transport_Support_register_transport is not available before the transport support exists";
  return ZOVA_TRANSPORT_HANDLE_NIL;
}

ZOVA_Transport_Plugin *ZOVA_Transport_Shmem_create(ZOVA_Transport_Address *, const DDS_PropertyQosPolicy *) {
  ADD_FAILURE() << "ZOVA_Transport_Shmem_create is not available before the transport support exists";
  return nullptr;
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv4_create(ZOVA_Transport_Address *, const DDS_PropertyQosPolicy *) {
  ADD_FAILURE() << "ZOVA_Transport_UDPv4_create is not available before the transport support exists";
  return nullptr;
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv6_create(ZOVA_Transport_Address *, const DDS_PropertyQosPolicy *) {
  ADD_FAILURE() << "ZOVA_Transport_UDPv6_create is not available before the transport support exists";
  return nullptr;
}
