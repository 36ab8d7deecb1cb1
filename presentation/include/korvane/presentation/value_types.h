// The presentation layer's small value types that the function interface takes as its own: GUIDs
// held as octets and the transport information entries.
#pragma once

#include <cstdint>

struct MIGRtpsGuid;

// ---------------------------------------------------------------------------------------------
// GUID octets: the four words of a GUID, each most significant octet first.
// ---------------------------------------------------------------------------------------------
struct PRESOctetGuid {
  uint8_t value[16];
};

int PRESOctetGuid_compare(const PRESOctetGuid *self, const PRESOctetGuid *other);
void PRESOctetGuid_copy(PRESOctetGuid *dst, const PRESOctetGuid *src);
void PRESOctetGuid_fromRtpsGuid(PRESOctetGuid *dst, const MIGRtpsGuid *src);
void PRESOctetGuid_toRtpsGuid(const PRESOctetGuid *src, MIGRtpsGuid *dst);
bool PRESOctetGuid_isZero(const PRESOctetGuid *self);
void PRESOctetGuid_setZero(PRESOctetGuid *self);

// ---------------------------------------------------------------------------------------------
// Transport information: the class id and largest message of each transport.
// ---------------------------------------------------------------------------------------------
struct PRESTransportInfo {
  int32_t classid;
  int32_t messageSizeMax;
};
static_assert(sizeof(PRESTransportInfo) == 8, "transport information entries are compared octet by octet");
