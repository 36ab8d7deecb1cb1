// Writer channels: a list of destinations (multicast receive entries), the filter expression that
// picks the samples sent there, and a publication priority. A data writer's multi-channel policy
// holds them in a sequence; an element owns its destinations and expression, so copies
// (construction, assignment, the sequence's get) are deep copies.
#pragma once

#include "korvane/dds_publication_qos_policies.h"  // the priorities the XML form names
#include "korvane/dds_sequence.h"
#include "korvane/dds_transport_seq.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

struct DDS_ChannelSettings_t {
  DDS_TransportMulticastSettingsSeq multicast_settings;
  char *filter_expression;
  DDS_Long priority;

  // No destinations, no expression, priority 0 (DDS_ChannelSettings_t_initialize).
  DDS_ChannelSettings_t();
  // An independent copy (initialize, then DDS_ChannelSettings_t_copy).
  DDS_ChannelSettings_t(const DDS_ChannelSettings_t &src);
  // DDS_ChannelSettings_t_copy; a failed copy leaves what the copy left.
  DDS_ChannelSettings_t &operator=(const DDS_ChannelSettings_t &src);
  ~DDS_ChannelSettings_t();
};

// Empty owning destinations, null expression, priority 0.
void DDS_ChannelSettings_t_initialize(DDS_ChannelSettings_t *self);
// Releases the destinations and the expression; the priority stays.
void DDS_ChannelSettings_t_finalize(DDS_ChannelSettings_t *self);
// The expression (a destination text at least as long is reused), then the destinations, then
// the priority. Null when the expression or the destinations cannot be copied.
DDS_ChannelSettings_t *DDS_ChannelSettings_t_copy(DDS_ChannelSettings_t *self, const DDS_ChannelSettings_t *src);
// Both null: true; one null: false; else equal destinations, priorities and expressions (both
// null or byte-equal: a null expression differs from an empty one).
DDS_Boolean DDS_ChannelSettings_t_equals(const DDS_ChannelSettings_t *left, const DDS_ChannelSettings_t *right);

struct DDS_ChannelSettingsSeq;
DDS_SEQUENCE_DECLARE(DDS_ChannelSettingsSeq,
                     DDSHookedElement<DDS_ChannelSettings_t, &DDS_ChannelSettings_t_initialize,
                                      &DDS_ChannelSettings_t_copy, &DDS_ChannelSettings_t_finalize>);

// Both null: true; one null: false; else equal lengths and equal channels in order. Logs nothing.
DDS_Boolean DDS_ChannelSettingsSeq_equals(const DDS_ChannelSettingsSeq *left, const DDS_ChannelSettingsSeq *right);
// <tag_name> with one <element> per channel: multicast_settings, filter_expression (when set) and
// priority (PUBLICATION_PRIORITY_AUTOMATIC, PUBLICATION_PRIORITY_UNDEFINED or the number).
void DDS_ChannelSettingsSeq_save(const char *tag_name, const DDS_ChannelSettingsSeq *self, QEXXMLSaveContext *dst);

// A data writer's multi-channel policy: the channels and the name of the filter class that
// evaluates their expressions. The name is one of the built-in filter names' constants (never
// freed) or a heap string the policy owns. Its operations are in korvane/dds_multi_channel.h.
struct DDS_MultiChannelQosPolicy {
  DDS_ChannelSettingsSeq channels;
  char *filter_name = nullptr;

  // No channels, the string-match filter's name (DDS_MultiChannelQosPolicy_initialize);
  // allocates nothing.
  DDS_MultiChannelQosPolicy();
  // Releases an owned name and the channels (DDS_MultiChannelQosPolicy_finalize).
  ~DDS_MultiChannelQosPolicy();
  DDS_MultiChannelQosPolicy(const DDS_MultiChannelQosPolicy &) = delete;
  DDS_MultiChannelQosPolicy &operator=(const DDS_MultiChannelQosPolicy &) = delete;
};
