/*
 * Turns the name and text pairs of a property policy into typed fields of a transport's property
 * record. Shared-memory and UDP setup both start with the parent setup, which fills the common
 * fields and the interface lists, then read their own names, and return a count of the properties
 * they took. A field whose property is absent keeps its value, so a caller fills in defaults
 * first. Heap copies made on the way are marked in an allocations record; a repeated setup and the
 * release functions use those marks to tell their own memory from the caller's. That record must
 * therefore start cleared and stay paired with the same property record.
 */
#include "api/domain/participant_transport_properties.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "api/base/api_log.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"
#include "transports/plugin.h"

namespace {

constexpr uint32_t SUB = DDS_TRANSPORT_PROPERTY_SUBMODULE;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = DDS_TRANSPORT_PROPERTY_LOG_GROUP;

const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x00), "!%s\n"};
const QEXLogMessage LOG_GET_FAILURE_s = {QEXLog_makeId(M, G, 0x01), "!get %s\n"};
const QEXLogMessage LOG_UNEXPECTED_PROPERTY_ssss = {QEXLog_makeId(M, G, 0x02),
                                                    "Unexpected property: %s%s. Closest valid property: %s%s\n"};

// Method names given to the log calls. The UDPv4 and UDPv6 entry points share the UDP worker, so
// both report under its name.
const char *const PARENT_METHOD = "DDS_DomainParticipantConfigurator_setupParentTransportProperty";
const char *const SHMEM_METHOD = "ZOVA_Transport_setupShmemProperty";
const char *const UDP_METHOD = "ZOVA_Transport_setupUDPProperty";

// The shared-memory transport's own names, in the order of its record; ended by an empty text.
const char *const SHMEM_NAMES[] = {"received_message_count_max",
                                   "receive_buffer_size",
                                   "segmentKeyOffset",
                                   "segmentKeyFactor",
                                   "semaphoreKeyOffset",
                                   "semaphoreKeyFactor",
                                   "mutexKeyOffset",
                                   "mutexKeyFactor",
                                   "snifferAddress.network_ordered_value",
                                   "snifferPort",
                                   "maxAllowedWriterDurationMillisec",
                                   "major_version",
                                   "CORE_6518_unit_test_disable_shmem",
                                   "host_id",
                                   ""};

// The UDP transport's own names (the order of the unexpected-name check); ended by an empty text.
const char *const UDP_NAMES[] = {"send_socket_buffer_size",
                                 "recv_socket_buffer_size",
                                 "unicast_enabled",
                                 "multicast_enabled",
                                 "multicast_ttl",
                                 "multicast_loopback_disabled",
                                 "ignore_loopback_interface",
                                 "ignore_nonrunning_interfaces",
                                 "no_zero_copy",
                                 "send_blocking",
                                 "enable_v4mapped",
                                 "use_checksum",
                                 "transport_priority_mask",
                                 "transport_priority_mapping_low",
                                 "transport_priority_mapping_high",
                                 "send_ping",
                                 "interface_poll_period",
                                 "ignore_nonup_interfaces",
                                 "reuse_multicast_receive_resource",
                                 "protocol_overhead_max",
                                 "disable_interface_tracking",
                                 "public_address",
                                 ""};

// The value of the property named prefix.name (name alone without a prefix), or null.
const char *lookup(const DDS_PropertyQosPolicy *properties, const char *prefix, const char *name) {
  // The lookup only reads the list.
  DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property_with_prefix(
      const_cast<DDS_PropertyQosPolicy *>(properties), prefix, name);
  // The text still belongs to the property list, so a caller that keeps it has to copy it. A
  // property present with a null value reads as absent.
  return p == nullptr ? nullptr : p->value;
}

// An integer text: optional sign, decimal, 0x hexadecimal or 0 octal, read up to the first
// character that is not part of it; no digits give 0; clamped to the 32-bit signed range.
int32_t readNumber(const char *text) {
  // Base 0 lets the text choose its base: "0x10" gives 16, "010" gives 8 and "12abc" gives 12.
  // strtoll itself stops at the 64-bit limits, so even a longer number still lands in the right
  // clamp below: "3000000000" becomes 2147483647.
  long long v = std::strtoll(text, nullptr, 0);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The same text into an unsigned 32-bit value: above the range clamps to all ones, a negative
// value takes the bits of its signed clamp.
uint32_t readUnsigned(const char *text) {
  // Parsed as signed 64-bit so that both ends can be tested before narrowing: "4294967295" fits
  // and stays whole, "-1" becomes 0xFFFFFFFF, and "-3000000000" becomes 0x80000000.
  long long v = std::strtoll(text, nullptr, 0);
  if (v > static_cast<long long>(UINT32_MAX)) return UINT32_MAX;
  if (v < INT32_MIN) return static_cast<uint32_t>(INT32_MIN);
  return static_cast<uint32_t>(v);
}

// A transport class given by name or by number. The name is tried first; a text that is neither a
// known name nor starts with digits ends as 0 through readNumber.
int32_t readClassId(const char *text) {
  ZOVA_Transport_ClassId_t id = 0;
  if (ZOVA_Transport_ClassId_fromName(&id, text)) return id;
  return readNumber(text);
}

// A message size given as a number or as one of four symbolic names, matched whole and without
// regard to case. A misspelt name falls through to readNumber and gives 0.
int32_t readMessageSize(const char *text) {
  static const char *const SIZE_NAMES[] = {"UDPV4_MESSAGE_SIZE_MAX_DEFAULT", "ZOVA_TRANSPORT_UDPV4_MESSAGE_SIZE_MAX_DEFAULT",
                                           "UDPV4_PAYLOAD_SIZE_MAX", "ZOVA_TRANSPORT_UDPV4_PAYLOAD_SIZE_MAX"};
  for (const char *name : SIZE_NAMES) {
    // 65507 is the largest UDP payload in an IPv4 datagram: 65535 less 20 bytes of IP header and 8
    // of UDP header.
    if (strcasecmp(text, name) == 0) return 65507;
  }
  return readNumber(text);
}

// Reads the property into *field when it is present; true when it was.
bool setNumber(int32_t *field, const DDS_PropertyQosPolicy *properties, const char *prefix, const char *name) {
  const char *v = lookup(properties, prefix, name);
  // An absent property leaves the field alone, which is how the defaults already in the record
  // survive. Callers add the result straight to their count, true being 1.
  if (v == nullptr) return false;
  *field = readNumber(v);
  return true;
}

// The unsigned twin of setNumber, for a value that may use the full 32 bits.
bool setUnsigned(uint32_t *field, const DDS_PropertyQosPolicy *properties, const char *prefix, const char *name) {
  const char *v = lookup(properties, prefix, name);
  if (v == nullptr) return false;
  *field = readUnsigned(v);
  return true;
}

// Frees a list this setup made: its strings up to the closing null, then the array.
void freeList(char **list) {
  // The closing null is the only end marker, so the list must not be null and must have been
  // terminated before its first string was stored; copyList sees to both.
  for (char **s = list; *s != nullptr; ++s) DDS_String_free(*s);
  QEXOsapiHeap_freeBufferAligned(list);
}

// Describes one interface list of the parent record. The pointers to members let the setup and
// release loops treat the four lists alike instead of repeating the code for each.
struct InterfaceList {
  const char *name;
  // An alternative name for the same list, looked up only when the first name is absent.
  const char *secondName;
  // The optional element count; it is checked against the split list and never sets the length.
  const char *lengthName;
  char **ZOVA_Transport_Property::*list;
  int32_t ZOVA_Transport_Property::*length;
  // The mark that the list in the record was made here, and so may be freed here.
  int32_t ZOVA_Transport_PropertyAllocations::*allocated;
  const char *outOfResources;
  const char *lengthMismatch;
};

// The allow list has to stay first: the parent setup recognises it by its address in this table,
// to clear the reserved field. A new list added at the end is handled by both setup and release
// without further code.
const InterfaceList INTERFACE_LISTS[] = {
    {"parent.allow_interfaces", "parent.allow_interfaces_list", "parent.allow_interfaces_list_length",
     &ZOVA_Transport_Property::allow_interfaces_list, &ZOVA_Transport_Property::allow_interfaces_list_length,
     &ZOVA_Transport_PropertyAllocations::allow_interfaces_list, "ERROR: Out of resources for allow interfaces list",
     "ERROR: Specified allow_interfaces_list_lengthdifferent from number of elements in allow_interfaces_list"},
    {"parent.deny_interfaces", "parent.deny_interfaces_list", "parent.deny_interfaces_list_length",
     &ZOVA_Transport_Property::deny_interfaces_list, &ZOVA_Transport_Property::deny_interfaces_list_length,
     &ZOVA_Transport_PropertyAllocations::deny_interfaces_list, "ERROR: Out of resources for deny interfaces list",
     "ERROR: Specified deny_interfaces_list_lengthdifferent from number of elements in deny_interfaces_list"},
    {"parent.allow_multicast_interfaces", "parent.allow_multicast_interfaces_list",
     "parent.allow_multicast_interfaces_list_length", &ZOVA_Transport_Property::allow_multicast_interfaces_list,
     &ZOVA_Transport_Property::allow_multicast_interfaces_list_length,
     &ZOVA_Transport_PropertyAllocations::allow_multicast_interfaces_list,
     "ERROR: Out of resources for allow multicast interfaces list",
     "ERROR: Specified allow_multicast_interfaces_list_length different from number of elements in "
     "allow_multicast_interfaces_list"},
    {"parent.deny_multicast_interfaces", "parent.deny_multicast_interfaces_list",
     "parent.deny_multicast_interfaces_list_length", &ZOVA_Transport_Property::deny_multicast_interfaces_list,
     &ZOVA_Transport_Property::deny_multicast_interfaces_list_length,
     &ZOVA_Transport_PropertyAllocations::deny_multicast_interfaces_list,
     "ERROR: Out of resources for deny multicast interfaces list",
     "ERROR: Specified deny_multicast_interfaces_list_length different from number of elements in "
     "deny_multicast_interfaces_list"},
};

// A null-terminated heap copy of the split list, or null when the heap cannot hold it.
char **copyList(DDS_StringSeq *elements, DDS_Long k) {
  void *buffer = nullptr;
  // One slot more than the elements, for the closing null: three interfaces take four pointers.
  if (QEXOsapiHeap_allocateBufferAligned(&buffer, (static_cast<size_t>(k) + 1) * sizeof(char *),
                                         static_cast<int>(alignof(char *)), "char *") == nullptr) {
    return nullptr;
  }
  char **array = static_cast<char **>(buffer);
  // Nulls go in before any string, so that freeList, called when a later copy fails, stops after
  // the strings already made instead of reading unset slots.
  for (DDS_Long i = 0; i <= k; ++i) array[i] = nullptr;
  for (DDS_Long i = 0; i < k; ++i) {
    const char *element = DDS_StringSeq_get(elements, i);
    // A null element is stored as an empty text, since a null inside the array would end the list
    // early for freeList and leak the strings after it.
    array[i] = DDS_String_dup(element == nullptr ? "" : element);
    if (array[i] == nullptr) {
      freeList(array);
      return nullptr;
    }
  }
  return array;
}

// The text of the "prefix" property (empty when absent), counting it when present.
const char *prefixText(const DDS_PropertyQosPolicy *properties, DDS_Long *count) {
  // The value of this property serves as text in the log messages only; the look-ups take their
  // prefix from the caller.
  const char *text = lookup(properties, nullptr, "prefix");
  if (text == nullptr) return "";
  ++*count;
  return text;
}

// Reports every property whose name neither the transport nor the common vocabulary holds, with
// the nearest valid name. Such a property is only left unused.
void checkUnexpectedNames(const DDS_PropertyQosPolicy *properties, const char *prefix, const char *const *ownNames,
                          const char *method) {
  const char *const *genericNames = ZOVA_Transport_Property_getNames();
  // The casts only satisfy the sequence functions' signatures; the list is not changed here.
  const DDS_Long n = DDS_PropertySeq_get_length(const_cast<DDS_PropertySeq *>(&properties->value));
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_Property_t *p = DDS_PropertySeq_get_reference(const_cast<DDS_PropertySeq *>(&properties->value), i);
    if (p == nullptr || p->name == nullptr) continue;
    int32_t ownIndex = 0;
    int32_t ownDistance = INT32_MAX;
    int32_t genericIndex = 0;
    // Both distances start at the maximum, so a table that yields no candidate cannot win the
    // comparison below.
    int32_t genericDistance = INT32_MAX;
    // The common names are tried only after the transport's own have failed. A match in either
    // table is enough to pass over the property.
    if (REDAString_validateName(&ownIndex, &ownDistance, p->name, ownNames, 1) ||
        REDAString_validateName(&genericIndex, &genericDistance, p->name, genericNames, 1)) {
      continue;
    }
    // On equal distances the transport's own name is suggested: 2 against 2 picks ownNames, 1
    // against 2 picks genericNames.
    const char *closest = genericDistance < ownDistance ? genericNames[genericIndex] : ownNames[ownIndex];
    DDSLog_error(SUB, method, &LOG_UNEXPECTED_PROPERTY_ssss, prefix, p->name, prefix, closest);
  }
}

}  // namespace

// Fills the fields common to the transports and returns how many properties it took. Later values
// overwrite what the record held, and the lists are copied, so the record does not depend on the
// property list once this returns.
DDS_Long DDS_DomainParticipantConfigurator_setupParentTransportProperty(ZOVA_Transport_Property *property,
                                                                         ZOVA_Transport_PropertyAllocations *allocations,
                                                                         const DDS_PropertyQosPolicy *properties,
                                                                         const char *prefix) {
  DDS_Long count = 0;
  const char *v = lookup(properties, prefix, "parent.classid");
  if (v != nullptr) {
    property->classid = readClassId(v);
    ++count;
  }
  // setNumber's true converts to 1, so the count grows only for a property that was found.
  count += setNumber(&property->address_bit_count, properties, prefix, "parent.address_bit_count");
  count += setNumber(&property->properties_bitmap, properties, prefix, "parent.properties_bitmap");
  count += setNumber(&property->gather_send_buffer_count_max, properties, prefix,
                     "parent.gather_send_buffer_count_max");
  v = lookup(properties, prefix, "parent.message_size_max");
  if (v != nullptr) {
    property->message_size_max = readMessageSize(v);
    ++count;
  }

  for (const InterfaceList &l : INTERFACE_LISTS) {
    const bool isAllow = &l == &INTERFACE_LISTS[0];
    v = lookup(properties, prefix, l.name);
    // With both names present the first one wins, and the second is neither read nor counted.
    if (v == nullptr) v = lookup(properties, prefix, l.secondName);
    if (v == nullptr) continue;
    DDS_StringSeq elements;
    // A text that cannot be split leaves the list and its length as they were and is not counted;
    // the loop goes on with the next list. The sequence is finalized on each way out of this
    // block, because it may hold strings.
    if (DDS_StringSeq_from_delimited_string(&elements, v, ',') != DDS_RETCODE_OK) {
      DDS_StringSeq_finalize(&elements);
      if (isAllow) property->reserved = 0;
      continue;
    }
    const DDS_Long k = DDS_StringSeq_get_length(&elements);
    if (k > 0) {
      char **array = copyList(&elements, k);
      // The array has its own copies by now, so the sequence can go before the result is tested,
      // which covers the failure return too.
      DDS_StringSeq_finalize(&elements);
      if (array == nullptr) {
        DDSLog_warning(SUB, PARENT_METHOD, &LOG_ANY_FAILURE_s, l.outOfResources);
        // Running out of memory ends the parent setup: this list keeps its old pointer and length,
        // the lists after it are not looked at, and the count so far is returned.
        return count;
      }
      // A list an earlier setup made for this record is replaced: free it, never a caller's.
      if (allocations->*l.allocated && property->*l.list != nullptr) freeList(property->*l.list);
      property->*l.list = array;
      // Set along with the pointer, so that release, or the next setup, frees this array.
      allocations->*l.allocated = 1;
    } else {
      DDS_StringSeq_finalize(&elements);
    }
    // The length is the number of elements actually split. With none, the old pointer and its mark
    // stay in place under a length of 0, so a list made here earlier can still be released.
    property->*l.length = k;
    ++count;
    const char *length = lookup(properties, prefix, l.lengthName);
    if (length != nullptr) {
      // The split count prevails over the stated one: "eth0,lo" with a stated length of 3 logs a
      // warning and keeps 2. The length property is counted either way, but is not looked at when
      // the list itself is absent.
      if (readNumber(length) != k) DDSLog_warning(SUB, PARENT_METHOD, &LOG_ANY_FAILURE_s, l.lengthMismatch);
      ++count;
    }
    // Done only when an allow list was given; otherwise the field keeps the caller's value.
    if (isAllow) property->reserved = 0;
  }
  return count;
}

// Reads the shared-memory properties, all without a prefix, into the record, and the host id into
// a separate output. Lists allocated by the parent part are the only memory left to release
// afterwards.
DDS_Long ZOVA_Transport_setupShmemProperty(ZOVA_Transport_Shmem_Property *property,
                                           ZOVA_Transport_PropertyAllocations *allocations, uint32_t *host_id_out,
                                           const DDS_PropertyQosPolicy *properties) {
  DDS_Long count = 0;
  const char *prefix = prefixText(properties, &count);
  count += DDS_DomainParticipantConfigurator_setupParentTransportProperty(&property->parent, allocations, properties,
                                                                          nullptr);
  // Reports only; neither the count nor the record depends on the outcome.
  checkUnexpectedNames(properties, prefix, SHMEM_NAMES, SHMEM_METHOD);

  count += setNumber(&property->received_message_count_max, properties, nullptr, "received_message_count_max");
  count += setNumber(&property->receive_buffer_size, properties, nullptr, "receive_buffer_size");
  count += setNumber(&property->segmentKeyOffset, properties, nullptr, "segmentKeyOffset");
  count += setNumber(&property->segmentKeyFactor, properties, nullptr, "segmentKeyFactor");
  count += setNumber(&property->semaphoreKeyOffset, properties, nullptr, "semaphoreKeyOffset");
  count += setNumber(&property->semaphoreKeyFactor, properties, nullptr, "semaphoreKeyFactor");
  count += setNumber(&property->mutexKeyOffset, properties, nullptr, "mutexKeyOffset");
  count += setNumber(&property->mutexKeyFactor, properties, nullptr, "mutexKeyFactor");

  const char *v = lookup(properties, nullptr, "snifferAddress.network_ordered_value");
  if (v != nullptr) {
    DDS_StringSeq elements;
    // The address is a comma-separated list of byte values. A failed split returns at once with
    // the count so far, so the properties further down are not read.
    if (DDS_StringSeq_from_delimited_string(&elements, v, ',') != DDS_RETCODE_OK) {
      DDS_StringSeq_finalize(&elements);
      DDSLog_warning(SUB, SHMEM_METHOD, &LOG_GET_FAILURE_s, "network_ordered_value from property qos");
      return count;
    }
    const DDS_Long k = DDS_StringSeq_get_length(&elements);
    // The address has 16 bytes. The limit also keeps the index below from going negative: 17
    // elements would start at 16 - 17 = -1.
    if (k > 16) {
      DDS_StringSeq_finalize(&elements);
      DDSLog_warning(SUB, SHMEM_METHOD, &LOG_ANY_FAILURE_s, "too many elements for network_ordered_value");
      return count;
    }
    for (DDS_Long i = 0; i < k; ++i) {
      const char *element = DDS_StringSeq_get(&elements, i);
      // Elements are aligned to the end of the address: "192,168,1,2" has k = 4 and fills bytes 12
      // to 15, leaving bytes 0 to 11 as they were. Each number keeps its low 8 bits, so 300 is
      // stored as 44.
      property->snifferAddress.network_ordered_value[16 - k + i] =
          static_cast<uint8_t>(readNumber(element == nullptr ? "" : element) & 0xFF);
    }
    DDS_StringSeq_finalize(&elements);
    ++count;
  }
  v = lookup(properties, nullptr, "snifferPort");
  if (v != nullptr) {
    // Read through the signed clamp, so a text above 2147483647 is stored as 0x7FFFFFFF, and a
    // negative one keeps its bit pattern.
    property->snifferPort = static_cast<uint32_t>(readNumber(v));
    ++count;
  }
  v = lookup(properties, nullptr, "maxAllowedWriterDurationMillisec");
  if (v != nullptr) {
    // The signed reading is reinterpreted, so "-1" is stored as 0xFFFFFFFF.
    property->maxAllowedWriterDurationMillisec = static_cast<uint32_t>(readNumber(v));
    ++count;
  }
  v = lookup(properties, nullptr, "major_version");
  if (v != nullptr) {
    // Version 1 is recorded in the top bit of the port field, so this must come after the port is
    // stored, which overwrites the whole field: port 7400 becomes 0x80001CE8. Another version is
    // counted but does not clear the bit.
    if (readNumber(v) == 1) property->snifferPort |= 0x80000000u;
    ++count;
  }
  v = lookup(properties, nullptr, "CORE_6518_unit_test_disable_shmem");
  if (v != nullptr) {
    // Only "true", in any case, sets the flag. Other texts, "1" and "false" included, are counted
    // and leave it unchanged.
    if (strcasecmp(v, "true") == 0) property->CORE_6518_unit_test_disable_shmem = 1;
    ++count;
  }
  // The output is optional. When it is given, 0 means that no host id was found, or that its text
  // read as 0; when it is null the property is neither read nor counted.
  if (host_id_out != nullptr) {
    *host_id_out = 0;
    count += setUnsigned(host_id_out, properties, nullptr, "host_id");
  }
  return count;
}

// The shared worker for UDPv4 and UDPv6. The prefix, which may be null, applies to the parent
// fields and to the UDP fields alike.
DDS_Long ZOVA_Transport_setupUDPProperty(ZOVA_Transport_UDP_Property *property,
                                         ZOVA_Transport_PropertyAllocations *allocations,
                                         const DDS_PropertyQosPolicy *properties, const char *prefix) {
  DDS_Long count =
      DDS_DomainParticipantConfigurator_setupParentTransportProperty(&property->parent, allocations, properties, prefix);
  // The check compares listed names with the bare vocabulary, so it runs only when the look-ups
  // use no prefix. The "prefix" property is likewise read and counted only in that case.
  if (prefix == nullptr) {
    checkUnexpectedNames(properties, prefixText(properties, &count), UDP_NAMES, UDP_METHOD);
  }
  // Ties a field to its property name and to the way its text is read, so that one loop can serve
  // the plain number fields.
  struct NumberField {
    int32_t ZOVA_Transport_UDP_Property::*field;
    const char *name;
    bool isUnsigned;
  };
  // A name added here belongs in UDP_NAMES as well, or the check above may report it as unexpected
  // even though it is applied.
  static const NumberField FIELDS[] = {
      {&ZOVA_Transport_UDP_Property::send_socket_buffer_size, "send_socket_buffer_size", false},
      {&ZOVA_Transport_UDP_Property::recv_socket_buffer_size, "recv_socket_buffer_size", false},
      {&ZOVA_Transport_UDP_Property::unicast_enabled, "unicast_enabled", false},
      {&ZOVA_Transport_UDP_Property::multicast_enabled, "multicast_enabled", false},
      {&ZOVA_Transport_UDP_Property::multicast_ttl, "multicast_ttl", false},
      {&ZOVA_Transport_UDP_Property::multicast_loopback_disabled, "multicast_loopback_disabled", false},
      {&ZOVA_Transport_UDP_Property::ignore_loopback_interface, "ignore_loopback_interface", false},
      {&ZOVA_Transport_UDP_Property::ignore_nonup_interfaces, "ignore_nonup_interfaces", false},
      {&ZOVA_Transport_UDP_Property::ignore_nonrunning_interfaces, "ignore_nonrunning_interfaces", false},
      {&ZOVA_Transport_UDP_Property::no_zero_copy, "no_zero_copy", false},
      {&ZOVA_Transport_UDP_Property::send_blocking, "send_blocking", false},
      {&ZOVA_Transport_UDP_Property::enable_v4mapped, "enable_v4mapped", false},
      {&ZOVA_Transport_UDP_Property::use_checksum, "use_checksum", false},
      {&ZOVA_Transport_UDP_Property::transport_priority_mask, "transport_priority_mask", true},
      {&ZOVA_Transport_UDP_Property::transport_priority_mapping_low, "transport_priority_mapping_low", false},
      {&ZOVA_Transport_UDP_Property::transport_priority_mapping_high, "transport_priority_mapping_high", false},
      {&ZOVA_Transport_UDP_Property::send_ping, "send_ping", false},
      {&ZOVA_Transport_UDP_Property::interface_poll_period, "interface_poll_period", true},
      {&ZOVA_Transport_UDP_Property::reuse_multicast_receive_resource, "reuse_multicast_receive_resource", false},
      {&ZOVA_Transport_UDP_Property::protocol_overhead_max, "protocol_overhead_max", false},
      {&ZOVA_Transport_UDP_Property::disable_interface_tracking, "disable_interface_tracking", false},
  };
  for (const NumberField &f : FIELDS) {
    const char *v = lookup(properties, prefix, f.name);
    if (v == nullptr) continue;
    // The record holds signed fields, but two of them use the full 32 bits. "0xFFFFFFFF" for
    // transport_priority_mask goes through readUnsigned and keeps all its bits, stored as -1;
    // readNumber would have clamped it to 0x7FFFFFFF.
    property->*f.field = f.isUnsigned ? static_cast<int32_t>(readUnsigned(v)) : readNumber(v);
    ++count;
  }
  const char *v = lookup(properties, prefix, "public_address");
  if (v != nullptr) {
    // An address an earlier setup copied for this record is replaced: free it, never a caller's.
    if (allocations->public_address && property->public_address != nullptr) DDS_String_free(property->public_address);
    // The record gets its own copy, as the looked-up text belongs to the property list.
    property->public_address = DDS_String_dup(v);
    // The mark follows the result of the copy: after a failure the pointer is null and the mark 0,
    // so release has nothing to free.
    allocations->public_address = property->public_address != nullptr ? 1 : 0;
    if (property->public_address == nullptr) {
      DDSLog_error(SUB, UDP_METHOD, &LOG_ANY_FAILURE_s,
                   "ERROR: Out of resources for public_address. The transport property will be ignored");
    }
    // Counted because the property was present, even when the copy failed and only the log tells
    // of it.
    ++count;
  }
  return count;
}

// Same fields and rules as the shared UDP setup; the two address families differ in no step here.
DDS_Long ZOVA_Transport_setupUDPv4Property(ZOVA_Transport_UDP_Property *property,
                                           ZOVA_Transport_PropertyAllocations *allocations,
                                           const DDS_PropertyQosPolicy *properties, const char *prefix) {
  return ZOVA_Transport_setupUDPProperty(property, allocations, properties, prefix);
}

DDS_Long ZOVA_Transport_setupUDPv6Property(ZOVA_Transport_UDP_Property *property,
                                           ZOVA_Transport_PropertyAllocations *allocations,
                                           const DDS_PropertyQosPolicy *properties, const char *prefix) {
  return ZOVA_Transport_setupUDPProperty(property, allocations, properties, prefix);
}

// Frees the interface lists that the parent setup made and leaves a caller's own lists untouched,
// going by the marks. A second call finds the marks cleared and does nothing.
void ZOVA_Transport_Property_releaseInterfaceLists(ZOVA_Transport_Property *property,
                                                   ZOVA_Transport_PropertyAllocations *allocations) {
  for (const InterfaceList &l : INTERFACE_LISTS) {
    if (!(allocations->*l.allocated)) continue;
    if (property->*l.list != nullptr) freeList(property->*l.list);
    property->*l.list = nullptr;
    // Reset with the pointer, so that no reader walks a freed list by its old length.
    property->*l.length = 0;
    // Cleared, so that a list the caller puts in the record later is never taken for ours.
    allocations->*l.allocated = 0;
  }
}

// Undoes what the UDP setup allocated: the public address, then the parent's lists. A null
// property is accepted, but a non-null one needs its allocations record.
void ZOVA_Transport_UDP_Property_releaseAllocations(ZOVA_Transport_UDP_Property *property,
                                                    ZOVA_Transport_PropertyAllocations *allocations) {
  if (property == nullptr) return;
  if (allocations->public_address) {
    if (property->public_address != nullptr) {
      DDS_String_free(property->public_address);
      property->public_address = nullptr;
    }
    // Cleared even if the pointer was already null, so an address the caller sets later is not
    // mistaken for one copied here.
    allocations->public_address = 0;
  }
  ZOVA_Transport_Property_releaseInterfaceLists(&property->parent, allocations);
}

// The shared-memory setup allocates nothing beyond the parent's interface lists, so releasing
// those is enough. A new heap-held field in that setup would need its release here.
void ZOVA_Transport_Shmem_Property_releaseAllocations(ZOVA_Transport_Shmem_Property *property,
                                                      ZOVA_Transport_PropertyAllocations *allocations) {
  if (property == nullptr) return;
  ZOVA_Transport_Property_releaseInterfaceLists(&property->parent, allocations);
}

void ZOVA_Transport_UDPv4_Property_releaseAllocations(ZOVA_Transport_UDP_Property *property,
                                                      ZOVA_Transport_PropertyAllocations *allocations) {
  ZOVA_Transport_UDP_Property_releaseAllocations(property, allocations);
}

void ZOVA_Transport_UDPv6_Property_releaseAllocations(ZOVA_Transport_UDP_Property *property,
                                                      ZOVA_Transport_PropertyAllocations *allocations) {
  ZOVA_Transport_UDP_Property_releaseAllocations(property, allocations);
}
