// The property of the shared-memory transport: the common transport property followed by the
// shared-memory fields, and its default.
#pragma once

#include <cstdint>

#include "korvane/transports/address.h"
#include "korvane/transports/property.h"

struct ZOVA_Transport_Shmem_Property {
  ZOVA_Transport_Property parent;
  int32_t received_message_count_max;
  int32_t receive_buffer_size;
  int32_t segmentKeyOffset;
  int32_t segmentKeyFactor;
  int32_t semaphoreKeyOffset;
  int32_t semaphoreKeyFactor;
  int32_t mutexKeyOffset;
  int32_t mutexKeyFactor;
  // Where a copy of every sent message goes while the traffic copy is on. All zero (the default)
  // keeps the copy off; a configured address must be an IPv4 multicast or loopback address, and
  // the copy leaves only through the loopback interface with a multicast TTL of 0.
  ZOVA_Transport_Address snifferAddress;
  uint32_t snifferPort;
  uint32_t maxAllowedWriterDurationMillisec;
  int32_t CORE_6518_unit_test_disable_shmem;
};

extern const ZOVA_Transport_Shmem_Property ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
