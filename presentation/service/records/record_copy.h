// What the record conversions of groups, writers and readers share: the entity-name copy into
// pool buffers, its comparison, and the refusal of a changed immutable member.
//
// A record or a property holds each name in a 256-octet buffer that its owner provides (a pool
// buffer in a record, the caller's in a property), or no buffer. A null name and an empty one both
// mean "no name": copying no name into a buffer leaves the empty string there, into no buffer
// leaves none. Nothing here frees or takes a buffer.
#pragma once

#include "platform/ntp_time.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/values/property.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

// Fail reason of a property whose policies contradict each other.
constexpr int PRES_RETCODE_INCONSISTENT_POLICY = 0x020D1006;

// 1 on success; 0 (logged as "!%s" with failureText under method) when a name is given and the
// destination has no buffer for it.
int PRESPsServiceRecord_copyEntityName(PRESEntityNameQosPolicy *destination, const PRESEntityNameQosPolicy *source,
                                       const char *failureText, const char *method);
// 0 when equal (null and empty alike), else the order of the first differing name.
int PRESPsServiceRecord_compareEntityName(const PRESEntityNameQosPolicy *left, const PRESEntityNameQosPolicy *right);
// The warning "!modify immutable property of %s" with the table name, and 0x020D1005 in failReason
// (when given).
void PRESPsServiceRecord_refuseImmutableChange(int *failReason, const char *tableName, const char *method);
// A property check's refusal: failReason (when given) becomes reason; with logged, the warning
// "incompatible property" under method.
void PRESPsServiceRecord_refuseProperty(int *failReason, int reason, bool logged, const char *method);

inline bool PRESPsServiceRecord_isZeroGuid(const MIGRtpsGuid &g) {
  return g.prefix.hostId == 0 && g.prefix.appId == 0 && g.prefix.instanceId == 0 && g.objectId == 0;
}
inline bool PRESPsServiceRecord_isPositive(const QEXNtpTime &t) { return t.sec > 0 || (t.sec == 0 && t.frac > 0); }
inline bool PRESPsServiceRecord_isNegative(const QEXNtpTime &t) { return t.sec < 0; }
// An initial/maximum pair of a resource limit: initial above zero, maximum unlimited or not below.
inline bool PRESPsServiceRecord_isAllocationPair(int32_t initial, int32_t maximum) {
  return initial > 0 && (maximum < 0 || maximum >= initial);
}

// User data and property list, property → record: 0 after "copySequenceOctet" or
// "copyPropertyPolicy" under method.
int PRESPsServiceRecord_copyUserDataAndProperties(PRESSequenceOctet *userData, const PRESSequenceOctet *fromUserData,
                                                  PRESPropertyQosPolicy *properties,
                                                  const PRESPropertyQosPolicy *fromProperties, const char *method);
// The same, record → caller's property: each only where the caller gave room (user data: a buffer
// with a maximum of at least the record's length; properties: a buffer).
int PRESPsServiceRecord_copyUserDataAndPropertiesOut(PRESSequenceOctet *userData,
                                                     const PRESSequenceOctet *fromUserData,
                                                     PRESPropertyQosPolicy *properties,
                                                     const PRESPropertyQosPolicy *fromProperties, const char *method);
// A property's endpoint security attributes replace the endpoint's when they are not the default.
void PRESPsServiceRecord_applyEndpointSecurity(PRESLocalEndpointSecurity *endpoint,
                                               const PRESEndpointSecurity *fromProperty);
// The endpoint's current attributes into a property's two attribute members.
void PRESPsServiceRecord_reportEndpointSecurity(PRESEndpointSecurity *attributes, uint32_t *attributeMask,
                                                const PRESLocalEndpointSecurity *endpoint);

// The read-only area (protocol version, vendor id, product version) from and into a writer or
// reader property.
template <typename RO, typename Property>
void PRESPsServiceRecord_copyVersionsFromProperty(RO *ro, const Property &property) {
  ro->protocolVersion = property.protocolVersion;
  ro->vendorId = property.vendorId;
  ro->productVersion = property.productVersion;
}
template <typename RO, typename Property>
void PRESPsServiceRecord_copyVersionsToProperty(Property *property, const RO &ro) {
  property->protocolVersion = ro.protocolVersion;
  property->vendorId = ro.vendorId;
  property->productVersion = ro.productVersion;
}
