// The policies that own storage: the user, topic and group data an application attaches to its
// entities (opaque octets that discovery carries to remote participants) and the partition names
// of a publisher or subscriber. Initialize before use and finalize after; the classes do both.
#pragma once

#include "korvane/dds_octet_seq.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_UserDataQosPolicy {
  DDS_OctetSeq value;
  // An empty owned value; allocates nothing.
  DDS_UserDataQosPolicy();
  ~DDS_UserDataQosPolicy();
  DDS_UserDataQosPolicy(const DDS_UserDataQosPolicy &) = delete;
  // A deep copy (DDS_UserDataQosPolicy_copy; a failure leaves what the copy left).
  DDS_UserDataQosPolicy &operator=(const DDS_UserDataQosPolicy &src);
};

struct DDS_TopicDataQosPolicy {
  DDS_OctetSeq value;
  DDS_TopicDataQosPolicy();
  ~DDS_TopicDataQosPolicy();
  DDS_TopicDataQosPolicy(const DDS_TopicDataQosPolicy &) = delete;
  DDS_TopicDataQosPolicy &operator=(const DDS_TopicDataQosPolicy &) = delete;
};

struct DDS_GroupDataQosPolicy {
  DDS_OctetSeq value;
  DDS_GroupDataQosPolicy();
  ~DDS_GroupDataQosPolicy();
  DDS_GroupDataQosPolicy(const DDS_GroupDataQosPolicy &) = delete;
  DDS_GroupDataQosPolicy &operator=(const DDS_GroupDataQosPolicy &) = delete;
};

struct DDS_PartitionQosPolicy {
  DDS_StringSeq name;
  DDS_PartitionQosPolicy();
  ~DDS_PartitionQosPolicy();
  DDS_PartitionQosPolicy(const DDS_PartitionQosPolicy &) = delete;
  DDS_PartitionQosPolicy &operator=(const DDS_PartitionQosPolicy &) = delete;
};

// The data policies, each with the same operations. initialize makes an empty owned value;
// finalize releases it (maximum 0); copy is deep and returns self, or null after its message;
// equals compares lengths and octets (maxima may differ); get_default empties the value and
// frees its buffer (0, or 1 on failure); save writes the octets as one "value" child, none when
// empty (base is ignored).
void DDS_UserDataQosPolicy_initialize(DDS_UserDataQosPolicy *self);
void DDS_UserDataQosPolicy_finalize(DDS_UserDataQosPolicy *self);
DDS_UserDataQosPolicy *DDS_UserDataQosPolicy_copy(DDS_UserDataQosPolicy *self, const DDS_UserDataQosPolicy *src);
DDS_Boolean DDS_UserDataQosPolicy_equals(const DDS_UserDataQosPolicy *left, const DDS_UserDataQosPolicy *right);
int DDS_UserDataQosPolicy_get_default(DDS_UserDataQosPolicy *self);
void DDS_UserDataQosPolicy_save(const DDS_UserDataQosPolicy *self, const DDS_UserDataQosPolicy *base,
                                QEXXMLSaveContext *dst);

void DDS_TopicDataQosPolicy_initialize(DDS_TopicDataQosPolicy *self);
void DDS_TopicDataQosPolicy_finalize(DDS_TopicDataQosPolicy *self);
DDS_TopicDataQosPolicy *DDS_TopicDataQosPolicy_copy(DDS_TopicDataQosPolicy *self, const DDS_TopicDataQosPolicy *src);
DDS_Boolean DDS_TopicDataQosPolicy_equals(const DDS_TopicDataQosPolicy *left, const DDS_TopicDataQosPolicy *right);
int DDS_TopicDataQosPolicy_get_default(DDS_TopicDataQosPolicy *self);
void DDS_TopicDataQosPolicy_save(const DDS_TopicDataQosPolicy *self, const DDS_TopicDataQosPolicy *base,
                                 QEXXMLSaveContext *dst);

void DDS_GroupDataQosPolicy_initialize(DDS_GroupDataQosPolicy *self);
void DDS_GroupDataQosPolicy_finalize(DDS_GroupDataQosPolicy *self);
DDS_GroupDataQosPolicy *DDS_GroupDataQosPolicy_copy(DDS_GroupDataQosPolicy *self, const DDS_GroupDataQosPolicy *src);
DDS_Boolean DDS_GroupDataQosPolicy_equals(const DDS_GroupDataQosPolicy *left, const DDS_GroupDataQosPolicy *right);
int DDS_GroupDataQosPolicy_get_default(DDS_GroupDataQosPolicy *self);
void DDS_GroupDataQosPolicy_save(const DDS_GroupDataQosPolicy *self, const DDS_GroupDataQosPolicy *base,
                                 QEXXMLSaveContext *dst);

// An empty owned name list.
void DDS_PartitionQosPolicy_initialize(DDS_PartitionQosPolicy *self);
// Refused with "ERROR: Sequence does not own element buffer" while the names are on loan.
void DDS_PartitionQosPolicy_finalize(DDS_PartitionQosPolicy *self);
DDS_PartitionQosPolicy *DDS_PartitionQosPolicy_copy(DDS_PartitionQosPolicy *self, const DDS_PartitionQosPolicy *src);
DDS_Boolean DDS_PartitionQosPolicy_equals(const DDS_PartitionQosPolicy *left, const DDS_PartitionQosPolicy *right);
// At most max_partitions names, none null or holding ',', whose lengths with one terminator each
// add up to at most max_partition_cumulative_characters.
DDS_Boolean DDS_PartitionQosPolicy_is_consistent(const DDS_PartitionQosPolicy *self, DDS_Long max_partitions,
                                                 DDS_Long max_partition_cumulative_characters);
// One "name" block with an "element" child per name.
void DDS_PartitionQosPolicy_save(const DDS_PartitionQosPolicy *self, const DDS_PartitionQosPolicy *base,
                                 QEXXMLSaveContext *dst);
