/*
 * Gives plug-ins a total order and a printed form, and maps class id names to their values. The
 * comparison and the print receive a pointer to a plug-in pointer, not the plug-in itself, and
 * read the class id through its property. The name lookup is independent of both and scans a fixed
 * table.
 */
#include "transports/plugin.h"

#include <cstdio>
#include <cstring>

#include "containers/string.h"
#include "platform/log.h"

// Class id decides first and the object's address second, so two plug-ins of one class stay
// distinct and only the same object gives 0. Neither plug-in nor its property may be null here.
int32_t ZOVA_Transport_Plugin_compare(const void *left, const void *right) {
  const ZOVA_Transport_Plugin *a = *static_cast<ZOVA_Transport_Plugin *const *>(left);
  const ZOVA_Transport_Plugin *b = *static_cast<ZOVA_Transport_Plugin *const *>(right);
  int32_t ca = a->property->classid;
  int32_t cb = b->property->classid;
  if (ca != cb) {
    return ca < cb ? -1 : 1;
  }
  if (a == b) {
    return 0;
  }
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? -1 : 1;
}

void ZOVA_Transport_Plugin_print(const void *key, const char *name, int32_t indent) {
  const ZOVA_Transport_Plugin *p = *static_cast<ZOVA_Transport_Plugin *const *>(key);
  REDAString_printLabel(name, indent);
  QEXLog_printf("transport classid: %d\n", p != nullptr && p->property != nullptr ? p->property->classid : -1);
}

int ZOVA_Transport_ClassId_fromName(ZOVA_Transport_ClassId_t *classid_out, const char *name) {
  static const struct {
    const char *name;
    ZOVA_Transport_ClassId_t value;
  } table[] = {
      {"ZOVA_TRANSPORT_CLASSID_INVALID", ZOVA_TRANSPORT_CLASSID_INVALID},
      {"ZOVA_TRANSPORT_CLASSID_ANY", ZOVA_TRANSPORT_CLASSID_ANY},
      {"ZOVA_TRANSPORT_CLASSID_UDPv4", ZOVA_TRANSPORT_CLASSID_UDPv4},
      {"ZOVA_TRANSPORT_CLASSID_UDPv6", ZOVA_TRANSPORT_CLASSID_UDPv6},
      {"ZOVA_TRANSPORT_CLASSID_SHMEM_510", ZOVA_TRANSPORT_CLASSID_SHMEM_510},
      {"ZOVA_TRANSPORT_CLASSID_INTRA", ZOVA_TRANSPORT_CLASSID_INTRA},
      {"ZOVA_TRANSPORT_CLASSID_UDPv6_510", ZOVA_TRANSPORT_CLASSID_UDPv6_510},
      {"ZOVA_TRANSPORT_CLASSID_WAN", ZOVA_TRANSPORT_CLASSID_WAN},
      {"ZOVA_TRANSPORT_CLASSID_DTLS", ZOVA_TRANSPORT_CLASSID_DTLS},
      {"ZOVA_TRANSPORT_CLASSID_RESERVED_RANGE", ZOVA_TRANSPORT_CLASSID_RESERVED_RANGE},
      {"ZOVA_TRANSPORT_CLASSID_SHMEM", ZOVA_TRANSPORT_CLASSID_SHMEM},
  };
  if (classid_out == nullptr || name == nullptr) {
    return 0;
  }
  // The match is exact and case-sensitive. An unknown name leaves *classid_out untouched, so
  // callers must test the result.
  for (const auto &e : table) {
    if (std::strcmp(e.name, name) == 0) {
      *classid_out = e.value;
      return 1;
    }
  }
  return 0;
}
