/*
 * Supplies the order and print callbacks that the tables about other participants are created
 * with, and the initial value of a security record. The compare functions take untyped areas, cast
 * them to the record type and return a negative, zero or positive result, with the first differing
 * field deciding. Several of them leave fields out, so a result of 0 does not always mean that two
 * records are identical. The print functions write through the platform log at the indent they are
 * given and change nothing.
 */
#include "presentation/participant/remote/remote_participant_records.h"

#include <cstring>

#include "containers/string.h"
#include "platform/log.h"

// The values are matched to the fields by position, so a field added to or moved within the struct
// needs the same change here. The tenth value is latestValidationResult, which starts as failed so
// that a record with no validation yet does not read as a success.
const PRESRemoteParticipantSecurity PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT = {
    nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, PRES_VALIDATION_FAILED, 0,
    REDAWeakReference{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0}};

namespace {

// Compares instead of subtracting, because a difference can wrap: for the unsigned words 0 and
// 0xFFFFFFFF it would be 1 and put the smaller word last.
template <typename T>
int32_t compareValues(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The fraction counts only when the seconds are equal: {1, 5} comes before {2, 0} although its
// fraction is larger.
int32_t compareTimes(const QEXNtpTime &a, const QEXNtpTime &b) {
  return a.sec != b.sec ? compareValues(a.sec, b.sec) : compareValues(a.frac, b.frac);
}

void printTime(const char *name, const QEXNtpTime &t, int32_t indent) {
  REDAString_printIndent(indent);
  // Both parts appear as raw hexadecimal words, not as decimal seconds: one and a half seconds
  // prints as (0X00000001, 80000000). The cast shows negative seconds as their bit pattern, so -1
  // appears as 0XFFFFFFFF.
  QEXLog_printf("%s = (%#010X, %08X)\n", name, static_cast<uint32_t>(t.sec), t.frac);
}

}  // namespace

// Each test returns at the first difference, so later fields are looked at only when all earlier
// ones are equal. Fields without a test here, such as the nonce, can change without the areas
// comparing as different.
int32_t PRESParticipant_compareRemoteParticipantRO(const void *left, const void *right) {
  const auto *l = static_cast<const PRESRemoteParticipantRO *>(left);
  const auto *r = static_cast<const PRESRemoteParticipantRO *>(right);
  int32_t c;
  if ((c = compareValues(l->protocolVersion, r->protocolVersion)) != 0) return c;
  if ((c = compareValues(l->vendorId, r->vendorId)) != 0) return c;
  if ((c = compareValues(l->managerKey.count, r->managerKey.count)) != 0) return c;
  // The counts are equal at this point, so the left one serves both sides. It is clamped to the
  // four words the array holds: a count of 6 compares four words and a count of -1 compares none.
  // Words beyond the count do not take part.
  const int32_t keys = l->managerKey.count < 0 ? 0 : (l->managerKey.count > 4 ? 4 : l->managerKey.count);
  for (int32_t i = 0; i < keys; ++i) {
    if ((c = compareValues(l->managerKey.key[i], r->managerKey.key[i])) != 0) return c;
  }
  if ((c = compareTimes(l->leaseDuration, r->leaseDuration)) != 0) return c;
  if ((c = PRESProductVersion_compare(&l->productVersion, &r->productVersion)) != 0) return c;
  if ((c = compareValues(l->pluginPromiscuityKind, r->pluginPromiscuityKind)) != 0) return c;
  if ((c = compareValues(l->builtinEndpointMask, r->builtinEndpointMask)) != 0) return c;
  if ((c = compareValues(l->domainId, r->domainId)) != 0) return c;
  if ((c = PRESTransportInfoSeq_compare(&l->transportInfo, &r->transportInfo)) != 0) return c;
  if ((c = compareTimes(l->reachabilityLeaseDuration, r->reachabilityLeaseDuration)) != 0) return c;
  return compareValues(l->serviceKind, r->serviceKind);
}

// Security state, epoch, sample hashes and the locator lists have no part in the order. Two areas
// that differ only there compare as 0, so this result cannot be used to detect such a change.
int32_t PRESParticipant_compareRemoteParticipantRW(const void *left, const void *right) {
  const auto *l = static_cast<const PRESRemoteParticipantRW *>(left);
  const auto *r = static_cast<const PRESRemoteParticipantRW *>(right);
  int32_t c;
  if ((c = REDASequenceNumber_compare(l->lastSn, r->lastSn)) != 0) return c;
  if ((c = compareValues(l->unregistered, r->unregistered)) != 0) return c;
  if ((c = compareTimes(l->manualLivelinessTs, r->manualLivelinessTs)) != 0) return c;
  if ((c = compareTimes(l->autoLivelinessTs, r->autoLivelinessTs)) != 0) return c;
  if ((c = compareTimes(l->secureManualLivelinessTs, r->secureManualLivelinessTs)) != 0) return c;
  if ((c = compareTimes(l->secureAutoLivelinessTs, r->secureAutoLivelinessTs)) != 0) return c;
  if ((c = PRESEntityNameQosPolicy_compare(&l->participantName, &r->participantName)) != 0) return c;
  if ((c = PRESPropertyQosPolicy_compare(&l->property, &r->property)) != 0) return c;
  return PRESSequenceOctet_compare(&l->userData, &r->userData);
}

void PRESParticipant_printRemoteParticipantKey(const void *key, const char *description, int32_t indent) {
  const auto *k = static_cast<const PRESRemoteParticipantKey *>(key);
  REDAString_printLabel(description, indent);
  QEXLog_printf("hostId = %x appId = %x instanceId = %x\n", k->hostId, k->appId, k->instanceId);
}

// Prints just the sequence number and the four liveliness times. The description is ignored, so
// the output carries no heading of its own.
void PRESParticipant_printRemoteParticipantRW(const void *readWriteArea, const char * /*description*/,
                                              int32_t indent) {
  const auto *rw = static_cast<const PRESRemoteParticipantRW *>(readWriteArea);
  REDASequenceNumber_print(&rw->lastSn, "lastSn", indent);
  printTime("manualLivelinessTs", rw->manualLivelinessTs, indent);
  printTime("autoLivelinessTs", rw->autoLivelinessTs, indent);
  printTime("secureManualLivelinessTs", rw->secureManualLivelinessTs, indent);
  printTime("secureAutoLivelinessTs", rw->secureAutoLivelinessTs, indent);
}

int32_t PRESParticipant_compareIgnoredLocator(const void *left, const void *right) {
  return QEXNetioLocator_compare(left, right);
}

void PRESParticipant_printIgnoredLocator(const void *key, const char *description, int32_t indent) {
  QEXNetioLocator_print(static_cast<const QEXNetioLocator *>(key), description, indent);
}

// The participant's three words decide first and the locator breaks ties, so the entries of one
// participant lie next to each other in key order.
int32_t PRESLocatorParticipantTable_compareKey(const void *left, const void *right) {
  const auto *l = static_cast<const PRESLocatorParticipantKey *>(left);
  const auto *r = static_cast<const PRESLocatorParticipantKey *>(right);
  // Relies on the three id words being the first members of the key, with the locator after them.
  // The bytes are compared, not the numbers: on a little-endian machine 256 sorts before 1,
  // because its first byte is 0. The order is consistent, which is what a lookup needs, but it is
  // not numeric.
  const int c = std::memcmp(l, r, 3 * sizeof(uint32_t));
  if (c != 0) {
    // memcmp promises only the sign of its result, so it is reduced to -1 or 1 like the other
    // compare results.
    return c < 0 ? -1 : 1;
  }
  return QEXNetioLocator_compare(&l->locator, &r->locator);
}

// The lease decides first, and the secure flag matters only between equal leases, with 0 before 1.
int32_t PRESLocatorParticipantTable_compareReadOnlyArea(const void *left, const void *right) {
  const auto *l = static_cast<const PRESLocatorParticipantRO *>(left);
  const auto *r = static_cast<const PRESLocatorParticipantRO *>(right);
  const int32_t c = compareTimes(l->leaseDuration, r->leaseDuration);
  return c != 0 ? c : compareValues(l->secure, r->secure);
}

// The area is compared as raw bytes, so 0 means byte-for-byte equality, list links included. The
// sign gives no order by time.
int32_t PRESLocatorParticipantTable_compareReadWriteArea(const void *left, const void *right) {
  const int c = std::memcmp(left, right, sizeof(PRESLocatorParticipantRW));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The ids are printed in decimal, while the remoteParticipant key prints them in hexadecimal: a
// host id shown here as 16 appears there as 10.
void PRESLocatorParticipantTable_printKey(const void *key, const char *description, int32_t indent) {
  const auto *k = static_cast<const PRESLocatorParticipantKey *>(key);
  REDAString_printHeading(description, indent);
  REDAString_printIndent(indent + 1);
  QEXLog_printf("hostId = %u appId = %u instanceId = %u\n", k->hostId, k->appId, k->instanceId);
  QEXNetioLocator_print(&k->locator, "locator", indent + 1);
}

void PRESLocatorParticipantTable_printReadOnlyArea(const void *readOnlyArea, const char * /*description*/,
                                                   int32_t indent) {
  const auto *ro = static_cast<const PRESLocatorParticipantRO *>(readOnlyArea);
  REDAString_printIndent(indent);
  // The fraction is the raw count of 1/2^32 second units, so a lease of half a second prints as 0
  // sec, 2147483648 frac.
  QEXLog_printf("%d sec, %u frac, secure = %d\n", ro->leaseDuration.sec, ro->leaseDuration.frac, ro->secure);
}

void PRESLocatorParticipantTable_printReadWriteArea(const void *readWriteArea, const char * /*description*/,
                                                    int32_t indent) {
  const auto *rw = static_cast<const PRESLocatorParticipantRW *>(readWriteArea);
  REDAString_printIndent(indent + 1);
  // Dividing by 2^32 as a double turns the fraction into seconds: {5, 2147483648} prints as
  // 5.500000.
  QEXLog_printf("Timestamp: %lf\n", static_cast<double>(rw->timestamp.sec) + rw->timestamp.frac / 4294967296.0);
}
