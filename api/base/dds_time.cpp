/*
 * Converts, compares, copies and prints the small value records of the interface: times,
 * durations, GUIDs, instance handles, sequence numbers and sample identities. The time and
 * duration conversions deal with the special values first and leave ordinary ones to the
 * presentation layer. GUID work goes to the octet GUID operations, except where the octets move to
 * or from an instance handle. Equality of GUIDs and handles rests on their compare functions, and
 * sample identity equality ends in GUID equality. Results go into records the caller supplies, and
 * no state is kept between calls.
 */
#include "korvane/dds_time.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "cdr/type_print.h"
#include "platform/ntp_time.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t kNanosecondsPerSecond = 1000000000u;

// Either field alone makes a duration infinite, so {5, DDS_DURATION_INFINITE_NSEC} counts as
// infinite too; isAuto below needs both fields to match.
bool isInfinite(const DDS_Duration_t *d) {
  return d->sec == DDS_DURATION_INFINITE_SEC || d->nanosec == DDS_DURATION_INFINITE_NSEC;
}

bool isAuto(const DDS_Duration_t *d) { return d->sec == DDS_DURATION_AUTO_SEC && d->nanosec == DDS_DURATION_AUTO_NSEC; }

// The meaningful octets of a handle: its length, never more than the 16 it holds.
uint32_t meaningfulLength(const PRESTypePluginInstanceHandle *h) {
  return std::min<uint32_t>(h->length, sizeof(h->keyHash));
}

// Octets past the length keep what dst held: a length of 4 copies 4 octets and leaves the other 12
// as they were. A length of 20 is stored as 20 while 16 octets are copied.
void copyHandle(PRESTypePluginInstanceHandle *dst, const PRESTypePluginInstanceHandle *src) {
  dst->isValid = src->isValid;
  dst->length = src->length;
  memcpy(dst->keyHash, src->keyHash, meaningfulLength(src));
}

// The head of a record's debug print: the description and ":" (or only the line break) at the
// given level; false, after "NULL", for a null record.
bool printHead(const void *self, const char *desc, int indent) {
  QEXCdrType_printIndent(indent);
  if (desc != nullptr) {
    QEXLog_printf("%s:\n", desc);
  } else {
    QEXLog_printf("\n");
  }
  if (self == nullptr) {
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("NULL\n");
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Time and duration. Core time to nanoseconds is the presentation layer's conversion, the one
// every sample information uses too.
// ---------------------------------------------------------------------------------------------

void DDS_Time_from_ntp_time(DDS_Time_t *dst, const QEXNtpTime *src) {
  if (src->sec < 0) {
    *dst = DDS_TIME_INVALID;
    return;
  }
  PRESDdsTime_fromNtpTime(dst, src);
}

void DDS_Time_to_ntp_time(const DDS_Time_t *src, QEXNtpTime *dst) {
  // Negative times collapse into one core value: {-5, 7} becomes {-1, 0}, which
  // DDS_Time_from_ntp_time turns into DDS_TIME_INVALID.
  if (src->sec < 0) {
    *dst = QEXNtpTime{-1, 0};
    return;
  }
  PRESDdsTime_toNtpTime(dst, src);
}

void DDS_Duration_from_ntp_time(DDS_Duration_t *dst, const QEXNtpTime *src) {
  // The null test must stay first, as the second test reads src. A null source means infinite, and
  // so does the largest second with any fraction.
  if (src == nullptr || src->sec == QEX_NTP_TIME_SEC_MAX) {
    *dst = DDS_DURATION_INFINITE;
    return;
  }
  // Only the exact pair is auto; {-1, 5} goes on to the ordinary conversion.
  if (src->sec == -1 && src->frac == 0) {
    *dst = DDS_DURATION_AUTO;
    return;
  }
  PRESDdsTime t;
  PRESDdsTime_fromNtpTime(&t, src);
  dst->sec = t.sec;
  dst->nanosec = t.nanosec;
}

void DDS_Duration_to_ntp_time(const DDS_Duration_t *src, QEXNtpTime *dst) {
  if (isInfinite(src)) {
    *dst = QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    return;
  }
  if (isAuto(src)) {
    *dst = QEXNtpTime{-1, 0};
    return;
  }
  // Whole seconds held in the nanoseconds are carried; a sum past the largest second is the
  // largest second (the sum is formed in 64 bits, where it cannot overflow).
  const int64_t sec = int64_t{src->sec} + src->nanosec / kNanosecondsPerSecond;
  // For {2, 1500000000} the sum above is 2 + 1 = 3, and 500000000 nanoseconds remain here for the
  // fraction.
  const PRESDdsTime rest{0, src->nanosec % kNanosecondsPerSecond};
  PRESDdsTime_toNtpTime(dst, &rest);
  // Must follow the conversion, which fills dst from a time of 0 seconds. A sum cut to
  // QEX_NTP_TIME_SEC_MAX reads back as infinite in DDS_Duration_from_ntp_time, which looks at the
  // seconds alone.
  dst->sec = static_cast<int32_t>(std::min<int64_t>(sec, QEX_NTP_TIME_SEC_MAX));
}

int DDS_Duration_compare(const DDS_Duration_t *left, const DDS_Duration_t *right) {
  // Infinite values are settled before the fields are compared, since two of them can differ in
  // their fields: {DDS_DURATION_INFINITE_SEC, 0} and {0, DDS_DURATION_INFINITE_NSEC} compare
  // equal.
  if (isInfinite(left)) {
    return isInfinite(right) ? 0 : 1;
  }
  if (isInfinite(right)) {
    return -1;
  }
  if (left->sec != right->sec) {
    return left->sec < right->sec ? -1 : 1;
  }
  if (left->nanosec != right->nanosec) {
    return left->nanosec < right->nanosec ? -1 : 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// GUID
// ---------------------------------------------------------------------------------------------

int DDS_GUID_compare(const DDS_GUID_t *left, const DDS_GUID_t *right) { return PRESOctetGuid_compare(left, right); }

DDS_Boolean DDS_GUID_equals(const DDS_GUID_t *left, const DDS_GUID_t *right) {
  return DDS_GUID_compare(left, right) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_GUID_copy(DDS_GUID_t *dst, const DDS_GUID_t *src) { PRESOctetGuid_copy(dst, src); }

void DDS_GUID_zero(DDS_GUID_t *self) { PRESOctetGuid_setZero(self); }

void DDS_GUID_copy_to_pres_guid(const DDS_GUID_t *src, MIGRtpsGuid *dst) { PRESOctetGuid_toRtpsGuid(src, dst); }

void DDS_GUID_copy_from_pres_guid(DDS_GUID_t *dst, const MIGRtpsGuid *src) { PRESOctetGuid_fromRtpsGuid(dst, src); }

void DDS_GUID_copy_to_pres_octets(const DDS_GUID_t *src, PRESOctetGuid *dst) { PRESOctetGuid_copy(dst, src); }

void DDS_GUID_copy_from_pres_octets(DDS_GUID_t *dst, const PRESOctetGuid *src) { PRESOctetGuid_copy(dst, src); }

// Moves the octets only: isValid and length keep what the handle held. The static assertion stops
// the build if the two arrays ever differ in size, which the single memcpy relies on.
void DDS_GUID_copy_to_instance_handle(const DDS_GUID_t *src, DDS_InstanceHandle_t *dst) {
  static_assert(sizeof(dst->keyHash) == sizeof(src->value));
  memcpy(dst->keyHash, src->value, sizeof(src->value));
}

// Takes the full array whatever the handle's length or validity, so a caller that cares must test
// isValid itself.
void DDS_GUID_copy_from_instance_handle(DDS_GUID_t *dst, const DDS_InstanceHandle_t *src) {
  memcpy(dst->value, src->keyHash, sizeof(dst->value));
}

// Differs from the plain copy by marking the handle valid; length still keeps its former value.
void DDS_GUID_to_instance_handle(const DDS_GUID_t *src, DDS_InstanceHandle_t *dst) {
  DDS_GUID_copy_to_instance_handle(src, dst);
  dst->isValid = 1;
}

void DDS_GUID_from_instance_handle(DDS_GUID_t *dst, const DDS_InstanceHandle_t *src) {
  DDS_GUID_copy_from_instance_handle(dst, src);
}

void DDS_GUID_print(const DDS_GUID_t *self, const char *desc, int indent) {
  // sizeof does not evaluate its operand, so a null self is not read here; the printer is given
  // null octets instead.
  QEXCdrType_printArray(self != nullptr ? self->value : nullptr, sizeof(self->value), 1, &QEXCdrType_printOctet,
                        desc, indent);
}

// ---------------------------------------------------------------------------------------------
// Instance handle
// ---------------------------------------------------------------------------------------------

int DDS_InstanceHandle_compare(const DDS_InstanceHandle_t *left, const DDS_InstanceHandle_t *right) {
  // Validity ranks first: for 0 against 1 the unsigned difference 4294967295 turns into -1, and
  // for 1 against 0 it is 1.
  if (left->isValid != right->isValid) {
    return static_cast<int>(static_cast<uint32_t>(left->isValid) - static_cast<uint32_t>(right->isValid));
  }
  if (left->length != right->length) {
    return left->length < right->length ? -1 : 1;
  }
  // The lengths are equal by now, so the left one serves for both. Two handles of length 0 are
  // equal whatever their octets hold. Of the memcmp result only the sign has a meaning.
  const uint32_t n = meaningfulLength(left);
  return n == 0 ? 0 : memcmp(left->keyHash, right->keyHash, n);
}

DDS_Boolean DDS_InstanceHandle_equals(const DDS_InstanceHandle_t *left, const DDS_InstanceHandle_t *right) {
  return DDS_InstanceHandle_compare(left, right) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_InstanceHandle_tcopy_from_pres_instance_handle(DDS_InstanceHandle_t *self,
                                                              const PRESTypePluginInstanceHandle *other) {
  static const char *const METHOD = "DDS_InstanceHandle_tcopy_from_pres_instance_handle";
  // The condition names the failure: a null argument ends the call with DDS_BOOLEAN_FALSE before
  // anything is copied.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, other == ((void *)0), return DDS_BOOLEAN_FALSE);
  copyHandle(self, other);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_InstanceHandle_tcopy_to_pres_instance_handle(const DDS_InstanceHandle_t *self,
                                                            PRESTypePluginInstanceHandle *other) {
  static const char *const METHOD = "DDS_InstanceHandle_tcopy_to_pres_instance_handle";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, other == ((void *)0), return DDS_BOOLEAN_FALSE);
  copyHandle(other, self);
  return DDS_BOOLEAN_TRUE;
}

void DDS_InstanceHandle_print(const DDS_InstanceHandle_t *self, const char *desc, int indent) {
  if (!printHead(self, desc, indent)) {
    return;
  }
  // Prints the whole array, octets beyond the length included, so two handles that compare equal
  // can print differently.
  QEXCdrType_printArray(self->keyHash, sizeof(self->keyHash), 1, &QEXCdrType_printOctet, "value", indent + 1);
  QEXCdrType_printUnsignedLong(&self->length, "length", indent + 1);
  const unsigned char valid = self->isValid != 0 ? 1 : 0;
  QEXCdrType_printBoolean(&valid, "isValid", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Sequence number and sample identity
// ---------------------------------------------------------------------------------------------

void DDS_SequenceNumber_print(const DDS_SequenceNumber_t *self, const char *desc, int indent) {
  if (!printHead(self, desc, indent)) {
    return;
  }
  QEXCdrType_printLong(&self->high, "high", indent + 1);
  QEXCdrType_printUnsignedLong(&self->low, "low", indent + 1);
}

void DDS_SampleIdentity_t_initialize(DDS_SampleIdentity_t *self) { *self = DDS_AUTO_SAMPLE_IDENTITY; }

void DDS_SampleIdentity_t_finalize(DDS_SampleIdentity_t *) {}

DDS_SampleIdentity_t *DDS_SampleIdentity_t_copy(DDS_SampleIdentity_t *dst, const DDS_SampleIdentity_t *src) {
  DDS_GUID_copy(&dst->writer_guid, &src->writer_guid);
  dst->sequence_number = src->sequence_number;
  return dst;
}

DDS_Boolean DDS_SampleIdentity_equals(const DDS_SampleIdentity_t *left, const DDS_SampleIdentity_t *right) {
  // The sequence numbers come first as the cheaper test; the GUIDs are compared only when both
  // halves agree.
  if (left->sequence_number.high != right->sequence_number.high ||
      left->sequence_number.low != right->sequence_number.low) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_GUID_equals(&left->writer_guid, &right->writer_guid);
}
