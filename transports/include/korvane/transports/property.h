// The common head of every transport's property, with its copy, release and check, and the table of
// the common property names.
#pragma once

#include <cstdint>

// Bit of properties_bitmap: the transport's receive never blocks (its unblock operation is refused).
constexpr int32_t ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED = 0x1;

// The smallest gather_send_buffer_count_max a transport may have.
constexpr int32_t ZOVA_TRANSPORT_PROPERTY_GATHER_SEND_BUFFER_COUNT_MIN = 3;

struct ZOVA_Transport_Property {
  int32_t classid;
  int32_t address_bit_count;
  int32_t properties_bitmap;
  int32_t gather_send_buffer_count_max;
  int32_t message_size_max;
  char **allow_interfaces_list;
  int32_t allow_interfaces_list_length;
  char **deny_interfaces_list;
  int32_t deny_interfaces_list_length;
  char **allow_multicast_interfaces_list;
  int32_t allow_multicast_interfaces_list_length;
  char **deny_multicast_interfaces_list;
  int32_t deny_multicast_interfaces_list_length;
  int32_t reserved;  // kept 0
};

// Deep copy: the fourteen fields, then dst's own copy of each of the four lists. A null entry inside
// a list or an exhausted heap fails; what was copied so far stays in dst (release it with finalize).
int ZOVA_Transport_Property_copy(ZOVA_Transport_Property *dst, const ZOVA_Transport_Property *src);
// Frees every string and the array of each list that is set, and clears the list.
void ZOVA_Transport_Property_finalize(ZOVA_Transport_Property *property);
// Checks the common fields (class id, gather count, address bit count).
int ZOVA_Transport_Property_verify(const ZOVA_Transport_Property *property);
// The common property names, ended by an empty string and a null entry.
const char *const *ZOVA_Transport_Property_getNames();
