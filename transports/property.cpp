/*
 * Copies, frees and checks the property part common to the transports, and lists its property
 * names. A copy starts as a plain assignment and then replaces each of the four interface lists
 * with strings of its own, so the copy outlives its source and must later go through the finalize
 * function. When a copy fails halfway, the destination still holds only what it owns, which lets
 * the same finalize clean it up. The check only reads the property and logs what it rejects.
 */
#include "transports/property.h"

#include <cstring>

#include "platform/heap.h"
#include "transports/address.h"
#include "transports/plugin.h"
#include "transports/transport_log.h"

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_ADDRESS;

// Gives dst its own copy of a list of length strings; false on a null entry or an exhausted heap,
// with what was copied so far kept in *dst.
bool copyList(char ***dst, int32_t *dstLength, char **src, int32_t length) {
  *dst = nullptr;
  *dstLength = 0;
  // A null source or a length of 0 or below is a valid empty list, and the destination then ends
  // as null with length 0, whatever negative length came in.
  if (src == nullptr || length <= 0) {
    return true;
  }
  char **array = nullptr;
  if (QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(length), "char *") == nullptr) {
    return false;
  }
  *dst = array;
  for (int32_t i = 0; i < length; ++i) {
    // The length counts only finished copies: if entry 2 of 5 is null, *dstLength stays 2, so
    // finalizeList frees entries 0 and 1 and never reads the unset ones.
    if (src[i] == nullptr) {
      return false;
    }
    array[i] = ZOVA_Transport_duplicateString(src[i]);
    if (array[i] == nullptr) {
      return false;
    }
    *dstLength = i + 1;
  }
  return true;
}

// Frees the strings before the array that holds them, then resets pointer and length, so a second
// call on the same list does nothing.
void finalizeList(char ***list, int32_t *length) {
  if (*list != nullptr) {
    for (int32_t i = 0; i < *length; ++i) {
      QEXOsapiHeap_freeString((*list)[i]);
    }
    QEXOsapiHeap_freeArray(*list);
  }
  *list = nullptr;
  *length = 0;
}

}  // namespace

// The assignment overwrites dst without freeing anything, so dst must not own lists yet. After a
// failure dst can still hold partial lists, and the caller has to finalize it, as
// ZOVA_Transport_Shmem_newI does through its delete function.
int ZOVA_Transport_Property_copy(ZOVA_Transport_Property *dst, const ZOVA_Transport_Property *src) {
  static const char *const METHOD = "ZOVA_Transport_Property_copy";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, dst == nullptr || src == nullptr, return 0);
  *dst = *src;
  bool ok = copyList(&dst->allow_interfaces_list, &dst->allow_interfaces_list_length, src->allow_interfaces_list,
                     src->allow_interfaces_list_length);
  // Once one list fails, the && skips the rest, and those fields still carry the pointers taken
  // over by the plain assignment.
  ok = ok && copyList(&dst->deny_interfaces_list, &dst->deny_interfaces_list_length, src->deny_interfaces_list,
                      src->deny_interfaces_list_length);
  ok = ok && copyList(&dst->allow_multicast_interfaces_list, &dst->allow_multicast_interfaces_list_length,
                      src->allow_multicast_interfaces_list, src->allow_multicast_interfaces_list_length);
  ok = ok && copyList(&dst->deny_multicast_interfaces_list, &dst->deny_multicast_interfaces_list_length,
                      src->deny_multicast_interfaces_list, src->deny_multicast_interfaces_list_length);
  if (!ok) {
    // Lists not reached yet must not keep src's pointers: dst owns only what it copied.
    if (dst->deny_interfaces_list == src->deny_interfaces_list && src->deny_interfaces_list != nullptr) {
      // copyList sets its target to null before anything else, so a pointer still equal to a
      // non-null source pointer marks a list that was not reached. The allow list needs no such
      // test because it is reached first in every case.
      dst->deny_interfaces_list = nullptr;
      dst->deny_interfaces_list_length = 0;
    }
    if (dst->allow_multicast_interfaces_list == src->allow_multicast_interfaces_list &&
        src->allow_multicast_interfaces_list != nullptr) {
      dst->allow_multicast_interfaces_list = nullptr;
      dst->allow_multicast_interfaces_list_length = 0;
    }
    if (dst->deny_multicast_interfaces_list == src->deny_multicast_interfaces_list &&
        src->deny_multicast_interfaces_list != nullptr) {
      dst->deny_multicast_interfaces_list = nullptr;
      dst->deny_multicast_interfaces_list_length = 0;
    }
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                "copy property failed");
    return 0;
  }
  return 1;
}

// Releases the lists only. The structure itself stays with the caller, since it is usually
// embedded in a transport object.
void ZOVA_Transport_Property_finalize(ZOVA_Transport_Property *property) {
  if (property == nullptr) {
    return;
  }
  finalizeList(&property->allow_interfaces_list, &property->allow_interfaces_list_length);
  finalizeList(&property->deny_interfaces_list, &property->deny_interfaces_list_length);
  finalizeList(&property->allow_multicast_interfaces_list, &property->allow_multicast_interfaces_list_length);
  finalizeList(&property->deny_multicast_interfaces_list, &property->deny_multicast_interfaces_list_length);
}

int ZOVA_Transport_Property_verify(const ZOVA_Transport_Property *property) {
  static const char *const METHOD = "ZOVA_Transport_Property_verify";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, property == nullptr, return 0);
  // The result is lowered instead of returned at once, so a bad classid and a too small gather
  // count are both logged in one call.
  int ok = 1;
  if (property->classid == ZOVA_TRANSPORT_CLASSID_INVALID) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "invalid classid");
    ok = 0;
  }
  if (property->gather_send_buffer_count_max < ZOVA_TRANSPORT_PROPERTY_GATHER_SEND_BUFFER_COUNT_MIN) {
    if (QEXLog_gate(&ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING)) {
      QEXLog_printf("%s: gather_send_buffer_count_max %d < min %d", METHOD, property->gather_send_buffer_count_max,
                    ZOVA_TRANSPORT_PROPERTY_GATHER_SEND_BUFFER_COUNT_MIN);
    }
    ok = 0;
  }
  // Both ends are valid: 0 and 128 pass, -1 and 129 fail.
  if (property->address_bit_count < 0 || property->address_bit_count > 128) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_INVALID_s,
                "address_bit_count");
    return 0;
  }
  return ok;
}

// Callers walk the array up to the closing nullptr. It is static and shared, so nobody frees it,
// and a new name must go in front of that end mark.
const char *const *ZOVA_Transport_Property_getNames() {
  static const char *const names[] = {"parent.classid",
                                      "parent.address_bit_count",
                                      "parent.properties_bitmap",
                                      "parent.gather_send_buffer_count_max",
                                      "parent.message_size_max",
                                      "parent.allow_interfaces",
                                      "parent.allow_interfaces_list",
                                      "parent.allow_interfaces_list_length",
                                      "parent.deny_interfaces",
                                      "parent.deny_interfaces_list",
                                      "parent.deny_interfaces_list_length",
                                      "parent.domain_participant_ptr",
                                      "parent.allow_multicast_interfaces",
                                      "parent.allow_multicast_interfaces_list",
                                      "parent.allow_multicast_interfaces_list_length",
                                      "parent.deny_multicast_interfaces",
                                      "parent.deny_multicast_interfaces_list",
                                      "parent.deny_multicast_interfaces_list_length",
                                      "library",
                                      "create_function",
                                      "create_function_ptr",
                                      "aliases",
                                      "network_address",
                                      "prefix",
                                      "",
                                      nullptr};
  return names;
}
