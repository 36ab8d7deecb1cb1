// What a content filter learns about a sample besides its data: the identity of the sample it
// relates to, the related source and reader, and the priority the writer gave it. A value type
// that owns nothing; the filter wrappers keep one per call.
//
// The SQL filter reads the three identity fields as members of its filter sample ("@" names), laid
// out as the type code of DDS_FilterSampleInfo_get_typecode describes them; `priority` is not part
// of that type code, so expressions cannot name it.
#pragma once

#include <cstddef>

#include "korvane/dds_time.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"
#include "korvane/presentation/value_types.h"

struct PRESFilterSampleInfo;

struct DDS_FilterSampleInfo {
  DDS_SampleIdentity_t related_sample_identity;
  DDS_GUID_t related_source_guid;
  DDS_GUID_t related_reader_guid;
  DDS_Long priority;

  // The default value (as DDS_FilterSampleInfo_initialize sets it).
  constexpr DDS_FilterSampleInfo()
      : related_sample_identity(DDS_GUID_UNKNOWN, DDS_SEQUENCE_NUMBER_UNKNOWN),
        related_source_guid{},
        related_reader_guid{},
        priority(0) {}
};

static_assert(offsetof(DDS_FilterSampleInfo, related_sample_identity) == 0);
static_assert(offsetof(DDS_FilterSampleInfo, related_source_guid) == 24);
static_assert(offsetof(DDS_FilterSampleInfo, related_reader_guid) == 40);
static_assert(offsetof(DDS_FilterSampleInfo, priority) == 56);

// All zero except the related sequence number, which is {-1, 0xFFFFFFFF} (unknown).
inline constexpr DDS_FilterSampleInfo DDS_FILTER_SAMPLE_INFO_DEFAULT{};

// Sets the default value. A null self is logged ("self").
void DDS_FilterSampleInfo_initialize(DDS_FilterSampleInfo *self);
// Copies the four fields; self, or null when either argument is null (logged: "self", "src").
DDS_FilterSampleInfo *DDS_FilterSampleInfo_copy(DDS_FilterSampleInfo *self, const DDS_FilterSampleInfo *src);
// True when both are null; false when one is; else true when the related sample identities, the two
// other GUIDs and the priorities are equal.
DDS_Boolean DDS_FilterSampleInfo_equals(const DDS_FilterSampleInfo *a, const DDS_FilterSampleInfo *b);
// Nothing to release.
void DDS_FilterSampleInfo_finalize(DDS_FilterSampleInfo *self);
// Field for field from the presentation layer's record (related writer GUID, related sequence
// number, related source GUID, related reader GUID, priority). Null self or other is logged ("self",
// "other") and changes nothing.
void DDS_FilterSampleInfo_from_pres_filter_sample_info(DDS_FilterSampleInfo *self, const PRESFilterSampleInfo *other);

// The static type code "DDS_FilterSampleInfo": the structure of related_sample_identity
// ("DDS_SampleIdentity": writer_guid "DDS_GUID" {value octet[16]}, sequence_number
// "DDS_SequenceNumber" {high long, low unsigned long}), related_source_guid and related_reader_guid
// (both "DDS_GUID"). Never null; the same record on every call; never to be freed.
const DDS_TypeCode *DDS_FilterSampleInfo_get_typecode();
