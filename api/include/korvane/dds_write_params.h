// The parameters of one write (write, dispose, register and unregister with parameters): the
// identity the sample gets, the identity of a sample it relates to, its source time stamp, a
// cookie that comes back in the writer's callbacks, the instance, a publication priority, flag bits
// and related GUIDs. Also the sample information's identity getters.
#pragma once

#include "korvane/dds_cookie.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/presentation/sample_info.h"

// The information a read or take gives about each sample: the reader's own record.
typedef PRESSampleInfo DDS_SampleInfo;

struct DDS_WriteParams_t {
  // After a successful write, replace an automatic identity here by the one the writer used.
  DDS_Boolean replace_auto;
  DDS_SampleIdentity_t identity;                 // automatic: the writer's GUID and next number
  DDS_SampleIdentity_t related_sample_identity;  // unknown: none
  DDS_Time_t source_timestamp;                   // invalid (negative seconds): none
  DDS_Cookie_t cookie;
  DDS_InstanceHandle_t handle;  // nil: no instance named
  DDS_Long priority;            // 0 undefined, -1 automatic
  DDS_Boolean reserved_boolean;
  DDS_Long flag;  // application flag bits; only bits 0 to 15 may be set
  DDS_GUID_t source_guid;
  DDS_GUID_t related_source_guid;
  DDS_GUID_t related_reader_guid;
  // Stored with the sample; while it is not zero the writer accepts an explicit identity whose
  // sequence number is out of order.
  DDS_GUID_t reserved_guid;

  // The defaults (DDS_WriteParams_t_initialize); allocates nothing.
  DDS_WriteParams_t();
  // Releases the cookie (DDS_WriteParams_t_finalize).
  ~DDS_WriteParams_t();
  DDS_WriteParams_t(const DDS_WriteParams_t &) = delete;
  DDS_WriteParams_t &operator=(const DDS_WriteParams_t &) = delete;
};

void DDS_WriteParams_t_initialize(DDS_WriteParams_t *self);
void DDS_WriteParams_t_finalize(DDS_WriteParams_t *self);
// Finalize, then initialize.
void DDS_WriteParams_reset(DDS_WriteParams_t *self);
// Field by field; null when the cookie cannot be copied (the fields before it stay copied).
DDS_WriteParams_t *DDS_WriteParams_copy(DDS_WriteParams_t *self, const DDS_WriteParams_t *src);
DDS_Boolean DDS_WriteParams_equals(const DDS_WriteParams_t *left, const DDS_WriteParams_t *right);
// Whether the record can be handed to a writer of the given data protection kind (2: the writer
// protects its data and works with secure instance handles): flag bits 16 to 31 clear, a related
// identity either unknown or complete, and an instance handle of the writer's kind or nil.
DDS_Boolean DDS_WriteParams_is_consistent(const DDS_WriteParams_t *self, DDS_Long data_protection_kind);

// The identity of the sample (writer GUID and sequence number) and of the sample it relates to.
void DDS_SampleInfo_get_sample_identity(const DDS_SampleInfo *info, DDS_SampleIdentity_t *identity);
void DDS_SampleInfo_get_related_sample_identity(const DDS_SampleInfo *info, DDS_SampleIdentity_t *identity);
