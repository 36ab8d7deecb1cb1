// Times, durations, GUIDs, instance handles, sequence numbers and sample identities of the function
// interface, and their conversions to and from the core's forms. The core keeps time as seconds and
// a 2^-32 s fraction (QEXNtpTime) and GUIDs as four host-order words (MIGRtpsGuid); the interface
// keeps nanoseconds and 16 octets, each 4-octet group most significant first.
#pragma once

#include "korvane/cdr/type_plugin.h"
#include "korvane/containers/sequence_number.h"
#include "korvane/dds_types.h"
#include "korvane/presentation/sample_info.h"
#include "korvane/presentation/value_types.h"
#include "korvane/xml/save_context.h"

struct MIGRtpsGuid;
struct QEXNtpTime;

// ---------------------------------------------------------------------------------------------
// Time: signed seconds and nanoseconds (0 to 999,999,999 when normalized). Negative seconds are
// an invalid time.
// ---------------------------------------------------------------------------------------------
typedef PRESDdsTime DDS_Time_t;

inline constexpr DDS_Long DDS_TIME_INVALID_SEC = -1;
inline constexpr DDS_UnsignedLong DDS_TIME_INVALID_NSEC = 0u;
inline constexpr DDS_Time_t DDS_TIME_INVALID = {DDS_TIME_INVALID_SEC, DDS_TIME_INVALID_NSEC};
inline constexpr DDS_Time_t DDS_TIME_ZERO = {0, 0u};

// Core time to nanoseconds; negative seconds give DDS_TIME_INVALID.
void DDS_Time_from_ntp_time(DDS_Time_t *dst, const QEXNtpTime *src);
// Nanoseconds to core time, rounded to the nearest fraction (the way back gives the same
// nanoseconds); negative seconds give (-1, 0).
void DDS_Time_to_ntp_time(const DDS_Time_t *src, QEXNtpTime *dst);

// ---------------------------------------------------------------------------------------------
// Duration: a span of seconds and nanoseconds. It is infinite when either field is 0x7FFFFFFF;
// (-1, 0) is the automatic duration.
// ---------------------------------------------------------------------------------------------
struct DDS_Duration_t {
  DDS_Long sec;
  DDS_UnsignedLong nanosec;
};

inline constexpr DDS_Long DDS_DURATION_INFINITE_SEC = 0x7FFFFFFF;
inline constexpr DDS_UnsignedLong DDS_DURATION_INFINITE_NSEC = 0x7FFFFFFFu;
inline constexpr DDS_Long DDS_DURATION_AUTO_SEC = -1;
inline constexpr DDS_UnsignedLong DDS_DURATION_AUTO_NSEC = 0u;
inline constexpr DDS_Long DDS_DURATION_ZERO_SEC = 0;
inline constexpr DDS_UnsignedLong DDS_DURATION_ZERO_NSEC = 0u;
inline constexpr DDS_Duration_t DDS_DURATION_INFINITE = {DDS_DURATION_INFINITE_SEC, DDS_DURATION_INFINITE_NSEC};
inline constexpr DDS_Duration_t DDS_DURATION_AUTO = {DDS_DURATION_AUTO_SEC, DDS_DURATION_AUTO_NSEC};
inline constexpr DDS_Duration_t DDS_DURATION_ZERO = {DDS_DURATION_ZERO_SEC, DDS_DURATION_ZERO_NSEC};

// Core time to a duration, the fraction rounded to the nearest nanosecond; a null source or
// infinite seconds give the infinite duration, (-1, 0) the automatic one.
void DDS_Duration_from_ntp_time(DDS_Duration_t *dst, const QEXNtpTime *src);
// A duration to core time: infinite gives (0x7FFFFFFF, 0xFFFFFFFF), automatic (-1, 0); whole
// seconds held in the nanoseconds are carried, and a carry past 0x7FFFFFFF gives 0x7FFFFFFF; the
// rest becomes the nearest fraction, so that 50 ms is (0, 214748365) and DDS_Duration_from_ntp_time
// gives the same duration back.
void DDS_Duration_to_ntp_time(const DDS_Duration_t *src, QEXNtpTime *dst);
// -1, 0 or 1; every infinite duration equals every other and exceeds every finite one.
int DDS_Duration_compare(const DDS_Duration_t *left, const DDS_Duration_t *right);
// The duration as an element of its own with the children "sec" and "nanosec" (0x7FFFFFFF as
// "DURATION_INFINITE_SEC" and "DURATION_INFINITE_NSEC", every other value as a number).
void DDS_Duration_save(const char *tag_name, const DDS_Duration_t *value, QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// GUID: 16 octets, the 12-octet participant prefix then the entity id.
// ---------------------------------------------------------------------------------------------
typedef PRESOctetGuid DDS_GUID_t;

inline constexpr DDS_GUID_t DDS_GUID_AUTO = {{0}};
inline constexpr DDS_GUID_t DDS_GUID_UNKNOWN = {{0}};

// Octet-wise comparison as unsigned bytes: negative, zero or positive.
int DDS_GUID_compare(const DDS_GUID_t *left, const DDS_GUID_t *right);
DDS_Boolean DDS_GUID_equals(const DDS_GUID_t *left, const DDS_GUID_t *right);
void DDS_GUID_copy(DDS_GUID_t *dst, const DDS_GUID_t *src);
void DDS_GUID_zero(DDS_GUID_t *self);
// To and from the core's word form: word i is octets 4i to 4i+3, most significant first.
void DDS_GUID_copy_to_pres_guid(const DDS_GUID_t *src, MIGRtpsGuid *dst);
void DDS_GUID_copy_from_pres_guid(DDS_GUID_t *dst, const MIGRtpsGuid *src);
void DDS_GUID_copy_to_pres_octets(const DDS_GUID_t *src, PRESOctetGuid *dst);
void DDS_GUID_copy_from_pres_octets(DDS_GUID_t *dst, const PRESOctetGuid *src);

// ---------------------------------------------------------------------------------------------
// Instance handle: the key hash (for an entity, its GUID) in keyHash, its length (at most 16) and
// a valid flag: 0 nil, 1 valid, 2 valid with a key hash forced to an MD5 digest.
// ---------------------------------------------------------------------------------------------
typedef PRESTypePluginInstanceHandle DDS_InstanceHandle_t;

inline constexpr DDS_InstanceHandle_t DDS_HANDLE_NIL = {{0}, 16u, 0};

// The GUID's octets into the handle's keyHash; length and valid flag untouched.
void DDS_GUID_copy_to_instance_handle(const DDS_GUID_t *src, DDS_InstanceHandle_t *dst);
void DDS_GUID_copy_from_instance_handle(DDS_GUID_t *dst, const DDS_InstanceHandle_t *src);
// As DDS_GUID_copy_to_instance_handle, and the handle becomes valid.
void DDS_GUID_to_instance_handle(const DDS_GUID_t *src, DDS_InstanceHandle_t *dst);
void DDS_GUID_from_instance_handle(DDS_GUID_t *dst, const DDS_InstanceHandle_t *src);
void DDS_GUID_print(const DDS_GUID_t *self, const char *desc, int indent);
// The GUID as an element of its own whose child "value" holds "GUID_AUTO" for the zero GUID,
// else the 16 octets as decimal numbers joined by ",".
void DDS_GUID_save(const char *tag_name, const DDS_GUID_t *value, QEXXMLSaveContext *dst);

// Orders by valid flag (their difference), then length, then the first length octets.
int DDS_InstanceHandle_compare(const DDS_InstanceHandle_t *left, const DDS_InstanceHandle_t *right);
DDS_Boolean DDS_InstanceHandle_equals(const DDS_InstanceHandle_t *left, const DDS_InstanceHandle_t *right);
// Valid flag, length and the first length octets (at most 16) between the interface's handle and
// the presentation layer's; false, nothing copied, for a null argument.
DDS_Boolean DDS_InstanceHandle_tcopy_from_pres_instance_handle(DDS_InstanceHandle_t *self,
                                                              const PRESTypePluginInstanceHandle *other);
DDS_Boolean DDS_InstanceHandle_tcopy_to_pres_instance_handle(const DDS_InstanceHandle_t *self,
                                                            PRESTypePluginInstanceHandle *other);
void DDS_InstanceHandle_print(const DDS_InstanceHandle_t *self, const char *desc, int indent);

// ---------------------------------------------------------------------------------------------
// Sequence number: high x 2^32 + low.
// ---------------------------------------------------------------------------------------------
typedef REDASequenceNumber DDS_SequenceNumber_t;

inline constexpr DDS_SequenceNumber_t DDS_SEQUENCE_NUMBER_UNKNOWN = {-1, 0xFFFFFFFFu};
inline constexpr DDS_SequenceNumber_t DDS_SEQUENCE_NUMBER_ZERO = {0, 0u};

void DDS_SequenceNumber_print(const DDS_SequenceNumber_t *self, const char *desc, int indent);

// ---------------------------------------------------------------------------------------------
// Sample identity: the writer's GUID and the sample's sequence number. A default-constructed
// identity is the automatic one (zero GUID, unknown sequence number).
// ---------------------------------------------------------------------------------------------
struct DDS_SampleIdentity_t {
  DDS_GUID_t writer_guid;
  DDS_SequenceNumber_t sequence_number;

  constexpr DDS_SampleIdentity_t() : writer_guid{}, sequence_number(DDS_SEQUENCE_NUMBER_UNKNOWN) {}
  constexpr DDS_SampleIdentity_t(const DDS_GUID_t &guid, const DDS_SequenceNumber_t &sn)
      : writer_guid(guid), sequence_number(sn) {}
};

// Let the writer fill in its own GUID and next sequence number.
inline constexpr DDS_SampleIdentity_t DDS_AUTO_SAMPLE_IDENTITY{DDS_GUID_AUTO, DDS_SEQUENCE_NUMBER_UNKNOWN};
// No identity (the same value).
inline constexpr DDS_SampleIdentity_t DDS_UNKNOWN_SAMPLE_IDENTITY{DDS_GUID_UNKNOWN, DDS_SEQUENCE_NUMBER_UNKNOWN};

void DDS_SampleIdentity_t_initialize(DDS_SampleIdentity_t *self);
void DDS_SampleIdentity_t_finalize(DDS_SampleIdentity_t *self);
DDS_SampleIdentity_t *DDS_SampleIdentity_t_copy(DDS_SampleIdentity_t *dst, const DDS_SampleIdentity_t *src);
DDS_Boolean DDS_SampleIdentity_equals(const DDS_SampleIdentity_t *left, const DDS_SampleIdentity_t *right);
