/*
 * Gives the communication statuses their initialize, finalize and copy operations and carries
 * their fields to and from the presentation layer's records. The exported functions are thin:
 * statuses of the same shape share a template, which each function instantiates with its own
 * types, member pointers or log names. Sample reasons are range-checked before they are cast, and
 * the policy lists of the incompatible-QoS statuses go through sequence conversions, so these
 * status conversions return a code while the others return nothing. The acknowledgment response
 * data at the end wraps one octet sequence, which can be copied, compared, exposed to the
 * presentation layer or lent its octets.
 */
#include <array>

#include "api/base/api_log.h"
#include "api/base/octet_seq_conversions.h"
#include "api/base/status_conversions.h"
#include "api/base/status_value.h"
#include "korvane/dds_octet_seq.h"
#include "api/qos/qos_policy_id.h"
#include "api/qos/writer_cache_event_count.h"
#include "api/seq/qos_policy_count_seq_conversions.h"

namespace {

// Log messages are filed under the submodule of the entity a status belongs to: topic, reader or
// writer.
constexpr uint32_t kTopic = DDS_SUBMODULE_MASK_TOPIC;
constexpr uint32_t kReader = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t kWriter = DDS_SUBMODULE_MASK_PUBLICATION;

// The highest reasons the range checks accept, inclusive: a rejected reason of 9 passes and 10
// does not, a lost reason of 11 passes and 12 does not. Both directions use the same bound, so a
// reason kind added above it is logged as unknown and replaced until the bound is raised too.
constexpr int32_t kLastSampleRejectedReason = 9;
constexpr int32_t kLastSampleLostReason = 11;
// The presentation reason a rejected status with an unknown reason is written back with.
constexpr int32_t kSampleRejectedFallbackReason = 2;

// ---------------------------------------------------------------------------------------------
// The incompatible-QoS statuses: the requested and the offered twin share these, each logging
// under its own names and submodule.
// ---------------------------------------------------------------------------------------------
struct IncompatibleQosNames {
  // Passed to the log together with the names below, so that a message from a shared template
  // points to the exported function that was called.
  uint32_t submodule;
  const char *initialize;
  const char *copy;
};

// The scalars are reset before the policy sequence is initialized, so a failure of the sequence
// leaves the counts at 0 and the last policy invalid.
template <class S>
DDS_ReturnCode_t incompatibleQosInitialize(S *self, const IncompatibleQosNames &names) {
  // The last argument is the statement carried out when the condition holds, so a null self leaves
  // the function here, before the first field is touched.
  DDSLog_checkParameter(names.submodule, names.initialize, self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  self->total_count = 0;
  self->total_count_change = 0;
  // Stands for "no policy recorded yet"; incompatibleQosFromPresentation tests for the same value
  // before it reads the policy counters.
  self->last_policy_id = DDS_INVALID_QOS_POLICY_ID;
  // The initialization itself runs inside the condition. Its failure is reported as a bad
  // parameter, the same code as for a null self.
  DDSLog_checkParameter(names.submodule, names.initialize, !DDS_QosPolicyCountSeq_initialize(&self->policies),
                        "&self->policies", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_RETCODE_OK;
}

// Only the policy sequence is finalized; the counts and the last policy id keep their values. The
// submodule and method name come as separate arguments because IncompatibleQosNames has no entry
// for finalize.
template <class S>
DDS_ReturnCode_t incompatibleQosFinalize(S *self, uint32_t submodule, const char *method) {
  DDSLog_checkParameter(submodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_QosPolicyCountSeq_finalize(&self->policies);
  return DDS_RETCODE_OK;
}

// The scalars are assigned before the sequence, so after a failure self already holds the new
// counts beside a policy list that cannot be relied on. Callers have to look at the return code
// before using self. Any failure of the sequence copy is reported as DDS_RETCODE_OUT_OF_RESOURCES.
template <class S>
DDS_ReturnCode_t incompatibleQosCopy(S *self, const S *source, const IncompatibleQosNames &names) {
  DDSLog_checkParameter(names.submodule, names.copy, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(names.submodule, names.copy, source == nullptr, "source", return DDS_RETCODE_BAD_PARAMETER);
  self->total_count = source->total_count;
  self->total_count_change = source->total_count_change;
  self->last_policy_id = source->last_policy_id;
  if (DDS_QosPolicyCountSeq_copy(&self->policies, &source->policies) == nullptr) {
    // A status whose policies were not copied must not pass for a copy.
    DDSLog_error(names.submodule, names.copy, &DDS_LOG_COPY_FAILURE_s, "policies");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_OK;
}

// The counts and the last policy id are written before the policies are converted, so they are set
// even when the returned code is an error.
template <class S>
DDS_ReturnCode_t incompatibleQosFromPresentation(S *self, const PRESIncompatibleQosStatus *presentation) {
  self->total_count = presentation->totalCount;
  self->total_count_change = presentation->totalCountChange;
  // Has to be assigned before the sequence conversion below, whose length argument depends on it.
  self->last_policy_id = DDS_QosPolicyId_from_presentation_idI(presentation->lastPolicyId);
  // The last policy id decides how many counters are offered: the full array when it is valid, 0
  // when it is DDS_INVALID_QOS_POLICY_ID. In the second case counts still standing in the record's
  // array do not reach the application.
  return DDS_QosPolicyCountSeq_from_presentation_sequence(
      &self->policies, presentation->policies,
      self->last_policy_id != DDS_INVALID_QOS_POLICY_ID ? PRES_INCOMPATIBLE_QOS_POLICY_COUNT : 0);
}

// The reverse of incompatibleQosFromPresentation. The result is that of the policy conversion, and
// the counts and last policy id are already in the record when it fails.
template <class S>
DDS_ReturnCode_t incompatibleQosToPresentation(const S *self, PRESIncompatibleQosStatus *presentation) {
  presentation->totalCount = self->total_count;
  presentation->totalCountChange = self->total_count_change;
  presentation->lastPolicyId = DDS_QosPolicyId_to_presentation_idI(self->last_policy_id);
  // The sequence may name fewer policies than the record has counters. With two policies and eight
  // counters, the other six must read 0 and not what the record held before, because the opposite
  // conversion picks out counters by a count above 0. The loop variable is a reference, so the
  // record itself is cleared.
  for (PRESQosPolicyCount &counter : presentation->policies) {
    counter.policyId = 0;
    counter.count = 0;
  }
  // The array is passed as a pointer and loses its size, so the number of counters goes along as
  // the limit.
  return DDS_QosPolicyCountSeq_to_presentation_sequence(&self->policies, presentation->policies,
                                                        PRES_INCOMPATIBLE_QOS_POLICY_COUNT);
}

// The requested status belongs to the reader side and the offered one to the writer side, which is
// why the two sets differ in submodule as well as in names.
constexpr IncompatibleQosNames kRequestedNames = {kReader, "DDS_RequestedIncompatibleQosStatus_initialize",
                                                  "DDS_RequestedIncompatibleQosStatus_copy"};
constexpr IncompatibleQosNames kOfferedNames = {kWriter, "DDS_OfferedIncompatibleQosStatus_initialize",
                                                "DDS_OfferedIncompatibleQosStatus_copy"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_InconsistentTopicStatus, kTopic)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_SampleRejectedStatus, kReader)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_SampleLostStatus, kReader)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_RequestedDeadlineMissedStatus, kReader)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_LivelinessChangedStatus, kReader)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_SubscriptionMatchedStatus, kReader)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_LivelinessLostStatus, kWriter)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_OfferedDeadlineMissedStatus, kWriter)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_PublicationMatchedStatus, kWriter)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_ReliableReaderActivityChangedStatus, kWriter)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_ReliableWriterCacheChangedStatus, kWriter)
KORVANE_DEFINE_PLAIN_STATUS_VALUE_OPERATIONS(DDS_ServiceRequestAcceptedStatus, kWriter)

DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_initialize(DDS_RequestedIncompatibleQosStatus *self) {
  // The two incompatible-QoS statuses are handled apart from the macro list above because they
  // hold a policy sequence, which needs its own initialize, finalize and copy. Null arguments are
  // checked in the templates, not in these wrappers.
  return incompatibleQosInitialize(self, kRequestedNames);
}
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_finalize(DDS_RequestedIncompatibleQosStatus *self) {
  return incompatibleQosFinalize(self, kReader, "DDS_RequestedIncompatibleQosStatus_finalize");
}
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_copy(DDS_RequestedIncompatibleQosStatus *self,
                                                         const DDS_RequestedIncompatibleQosStatus *source) {
  return incompatibleQosCopy(self, source, kRequestedNames);
}
DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_initialize(DDS_OfferedIncompatibleQosStatus *self) {
  return incompatibleQosInitialize(self, kOfferedNames);
}
DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_finalize(DDS_OfferedIncompatibleQosStatus *self) {
  return incompatibleQosFinalize(self, kWriter, "DDS_OfferedIncompatibleQosStatus_finalize");
}
DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_copy(DDS_OfferedIncompatibleQosStatus *self,
                                                       const DDS_OfferedIncompatibleQosStatus *source) {
  return incompatibleQosCopy(self, source, kOfferedNames);
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------
namespace {

// The two counts most records begin with.
template <class S, class P>
void totalsFromPresentation(S *self, const P *presentation) {
  // Works for any pair of records that have these member names; a record lacking one of them fails
  // to compile where the template is instantiated.
  self->total_count = presentation->totalCount;
  self->total_count_change = presentation->totalCountChange;
}

// The mirror of totalsFromPresentation. The two have to stay in step, as a field carried in one
// direction only is lost on a round trip.
template <class S, class P>
void totalsToPresentation(const S *self, P *presentation) {
  presentation->totalCount = self->total_count;
  presentation->totalCountChange = self->total_count_change;
}

// The deadline-missed twins: the two counts and the last instance.
template <class S, class P>
void deadlineFromPresentation(S *self, const P *presentation) {
  // The sample-rejected conversion uses this as well: its record has the same two counts and last
  // instance, and adds a reason.
  totalsFromPresentation(self, presentation);
  // The handle is assigned directly, whereas activityFromPresentation needs a conversion call for
  // its handle.
  self->last_instance_handle = presentation->lastInstanceHandle;
}

template <class S, class P>
void deadlineToPresentation(const S *self, P *presentation) {
  totalsToPresentation(self, presentation);
  presentation->lastInstanceHandle = self->last_instance_handle;
}

// The matched twins: the counts, the current count with its peak and change, and the last remote
// endpoint (the handle members given).
template <auto Handle, auto PresentationHandle, class S, class P>
void matchedFromPresentation(S *self, const P *presentation) {
  totalsFromPresentation(self, presentation);
  self->current_count = presentation->currentCount;
  self->current_count_peak = presentation->currentCountPeak;
  self->current_count_change = presentation->currentCountChange;
  // The twins name this member differently, one after the publication and one after the
  // subscription, so it is reached through a member pointer fixed at compile time.
  self->*Handle = presentation->*PresentationHandle;
}

// The two handle members come first in the parameter list so that a caller names just those and
// leaves S and P to be deduced from the arguments.
template <auto Handle, auto PresentationHandle, class S, class P>
void matchedToPresentation(const S *self, P *presentation) {
  totalsToPresentation(self, presentation);
  presentation->currentCount = self->current_count;
  presentation->currentCountPeak = self->current_count_peak;
  presentation->currentCountChange = self->current_count_change;
  presentation->*PresentationHandle = self->*Handle;
}

// The liveliness-changed and reader-activity statuses share one presentation record: the four
// counts (the members given, in the record's order) and the last handle, which crosses through the
// handle conversions. The record's two transition counts are neither read nor written.
template <auto Up, auto Down, auto UpChange, auto DownChange, auto Handle, class S>
void activityFromPresentation(S *self, const PRESLivelinessChangedStatus *presentation) {
  // The presentation's alive count fills the first member given: with three endpoints alive and
  // one not, a liveliness status gets alive_count 3 and not_alive_count 1, and a reader-activity
  // status gets active_count 3 and inactive_count 1. The parameters are plain auto, so the
  // template has no check against swapped members; the order at the call decides.
  self->*Up = presentation->aliveCount;
  self->*Down = presentation->notAliveCount;
  self->*UpChange = presentation->aliveCountChange;
  self->*DownChange = presentation->notAliveCountChange;
  DDS_InstanceHandle_tcopy_from_pres_instance_handle(&(self->*Handle), &presentation->lastHandle);
}

// Because the transition counts are not written, whatever the record held in them before the call
// is still there afterwards. A caller that needs defined values there sets them itself.
template <auto Up, auto Down, auto UpChange, auto DownChange, auto Handle, class S>
void activityToPresentation(const S *self, PRESLivelinessChangedStatus *presentation) {
  presentation->aliveCount = self->*Up;
  presentation->notAliveCount = self->*Down;
  presentation->aliveCountChange = self->*UpChange;
  presentation->notAliveCountChange = self->*DownChange;
  DDS_InstanceHandle_tcopy_to_pres_instance_handle(&(self->*Handle), &presentation->lastHandle);
}

using Liveliness = DDS_LivelinessChangedStatus;
using Activity = DDS_ReliableReaderActivityChangedStatus;

}  // namespace

void DDS_InconsistentTopicStatus_from_presentation_status(DDS_InconsistentTopicStatus *self,
                                                          const PRESInconsistentTopicStatus *presentation) {
  totalsFromPresentation(self, presentation);
}

void DDS_InconsistentTopicStatus_to_presentation_status(const DDS_InconsistentTopicStatus *self,
                                                        PRESInconsistentTopicStatus *presentation) {
  totalsToPresentation(self, presentation);
}

// The counts and the handle are copied before the reason is checked, so on DDS_RETCODE_ERROR they
// are still good and only the reason has been replaced.
DDS_ReturnCode_t DDS_SampleRejectedStatus_from_presentation_status(DDS_SampleRejectedStatus *self,
                                                                   const PRESSampleRejectedStatus *presentation) {
  deadlineFromPresentation(self, presentation);
  // The check comes before the cast so that no number outside the known kinds ends up in the enum.
  // A reason of 9 is cast and returned with DDS_RETCODE_OK; 10 or -1 is logged and becomes
  // DDS_NOT_REJECTED.
  if (presentation->lastReason < 0 || presentation->lastReason > kLastSampleRejectedReason) {
    DDSLog_error(kReader, "DDS_SampleRejectedStatus_from_presentation_status", &DDS_LOG_GET_FAILURE_s,
                 "SampleRejectedStatus (unknown kind)");
    self->last_reason = DDS_NOT_REJECTED;
    return DDS_RETCODE_ERROR;
  }
  self->last_reason = static_cast<DDS_SampleRejectedStatusKind>(presentation->lastReason);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_SampleRejectedStatus_to_presentation_status(const DDS_SampleRejectedStatus *self,
                                                                 PRESSampleRejectedStatus *presentation) {
  deadlineToPresentation(self, presentation);
  if (self->last_reason < 0 || self->last_reason > kLastSampleRejectedReason) {
    DDSLog_error(kReader, "DDS_SampleRejectedStatus_to_presentation_status", &DDS_LOG_SET_FAILURE_s,
                 "SampleRejectedStatus (unknown kind)");
    // The fallback lies inside the accepted range, so converting the record back succeeds. The
    // unknown reason shows only in the log and in this return code.
    presentation->lastReason = kSampleRejectedFallbackReason;
    return DDS_RETCODE_ERROR;
  }
  presentation->lastReason = self->last_reason;
  return DDS_RETCODE_OK;
}

// Same scheme as the rejected status with a wider range and no instance handle: 11 is accepted,
// while 12 is logged and becomes DDS_NOT_LOST.
DDS_ReturnCode_t DDS_SampleLostStatus_from_presentation_status(DDS_SampleLostStatus *self,
                                                               const PRESSampleLostStatus *presentation) {
  totalsFromPresentation(self, presentation);
  if (presentation->lastReason < 0 || presentation->lastReason > kLastSampleLostReason) {
    DDSLog_error(kReader, "DDS_SampleLostStatus_from_presentation_status", &DDS_LOG_GET_FAILURE_s,
                 "SampleLostStatus (unknown kind)");
    self->last_reason = DDS_NOT_LOST;
    return DDS_RETCODE_ERROR;
  }
  self->last_reason = static_cast<DDS_SampleLostStatusKind>(presentation->lastReason);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_SampleLostStatus_to_presentation_status(const DDS_SampleLostStatus *self,
                                                             PRESSampleLostStatus *presentation) {
  totalsToPresentation(self, presentation);
  if (self->last_reason < 0 || self->last_reason > kLastSampleLostReason) {
    // Both directions report a "get" failure.
    DDSLog_error(kReader, "DDS_SampleLostStatus_to_presentation_status", &DDS_LOG_GET_FAILURE_s,
                 "SampleLostStatus (unknown kind)");
    // The substitute is 0 here, not the 2 that a rejected status gets. It also passes the range
    // check of the opposite conversion.
    presentation->lastReason = 0;
    return DDS_RETCODE_ERROR;
  }
  presentation->lastReason = self->last_reason;
  return DDS_RETCODE_OK;
}

void DDS_RequestedDeadlineMissedStatus_from_presentation_status(
    DDS_RequestedDeadlineMissedStatus *self, const PRESRequestedDeadlineMissedStatus *presentation) {
  deadlineFromPresentation(self, presentation);
}

void DDS_RequestedDeadlineMissedStatus_to_presentation_status(const DDS_RequestedDeadlineMissedStatus *self,
                                                              PRESRequestedDeadlineMissedStatus *presentation) {
  deadlineToPresentation(self, presentation);
}

void DDS_LivelinessChangedStatus_from_presentation_status(DDS_LivelinessChangedStatus *self,
                                                          const PRESLivelinessChangedStatus *presentation) {
  // The members must be listed as up, down, up change, down change, the order in which the
  // template takes them from the record.
  activityFromPresentation<&Liveliness::alive_count, &Liveliness::not_alive_count, &Liveliness::alive_count_change,
                           &Liveliness::not_alive_count_change, &Liveliness::last_publication_handle>(self,
                                                                                                      presentation);
}

void DDS_LivelinessChangedStatus_to_presentation_status(const DDS_LivelinessChangedStatus *self,
                                                        PRESLivelinessChangedStatus *presentation) {
  activityToPresentation<&Liveliness::alive_count, &Liveliness::not_alive_count, &Liveliness::alive_count_change,
                         &Liveliness::not_alive_count_change, &Liveliness::last_publication_handle>(self,
                                                                                                    presentation);
}

// An error code comes from the policy list alone; the counts and the last policy id have been
// stored by then.
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_from_presentation_status(
    DDS_RequestedIncompatibleQosStatus *self, const PRESRequestedIncompatibleQosStatus *presentation) {
  return incompatibleQosFromPresentation(self, presentation);
}

DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_to_presentation_status(
    const DDS_RequestedIncompatibleQosStatus *self, PRESRequestedIncompatibleQosStatus *presentation) {
  return incompatibleQosToPresentation(self, presentation);
}

void DDS_SubscriptionMatchedStatus_from_presentation_status(DDS_SubscriptionMatchedStatus *self,
                                                            const PRESSubscriptionMatchStatus *presentation) {
  // A reader is matched with writers, so the remote endpoint in its status is a publication. The
  // publication-matched conversions below use the subscription handle instead.
  matchedFromPresentation<&DDS_SubscriptionMatchedStatus::last_publication_handle,
                          &PRESSubscriptionMatchStatus::lastPublicationHandle>(self, presentation);
}

void DDS_SubscriptionMatchedStatus_to_presentation_status(const DDS_SubscriptionMatchedStatus *self,
                                                          PRESSubscriptionMatchStatus *presentation) {
  matchedToPresentation<&DDS_SubscriptionMatchedStatus::last_publication_handle,
                        &PRESSubscriptionMatchStatus::lastPublicationHandle>(self, presentation);
}

void DDS_LivelinessLostStatus_from_presentation_status(DDS_LivelinessLostStatus *self,
                                                       const PRESLivelinessLostStatus *presentation) {
  totalsFromPresentation(self, presentation);
}

void DDS_LivelinessLostStatus_to_presentation_status(const DDS_LivelinessLostStatus *self,
                                                     PRESLivelinessLostStatus *presentation) {
  totalsToPresentation(self, presentation);
}

void DDS_OfferedDeadlineMissedStatus_from_presentation_status(DDS_OfferedDeadlineMissedStatus *self,
                                                              const PRESOfferedDeadlineMissedStatus *presentation) {
  deadlineFromPresentation(self, presentation);
}

void DDS_OfferedDeadlineMissedStatus_to_presentation_status(const DDS_OfferedDeadlineMissedStatus *self,
                                                            PRESOfferedDeadlineMissedStatus *presentation) {
  deadlineToPresentation(self, presentation);
}

DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_from_presentation_status(
    DDS_OfferedIncompatibleQosStatus *self, const PRESOfferedIncompatibleQosStatus *presentation) {
  return incompatibleQosFromPresentation(self, presentation);
}

DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_to_presentation_status(
    const DDS_OfferedIncompatibleQosStatus *self, PRESOfferedIncompatibleQosStatus *presentation) {
  return incompatibleQosToPresentation(self, presentation);
}

void DDS_PublicationMatchedStatus_from_presentation_status(DDS_PublicationMatchedStatus *self,
                                                           const PRESPublicationMatchStatus *presentation) {
  matchedFromPresentation<&DDS_PublicationMatchedStatus::last_subscription_handle,
                          &PRESPublicationMatchStatus::lastSubscriptionHandle>(self, presentation);
}

void DDS_PublicationMatchedStatus_to_presentation_status(const DDS_PublicationMatchedStatus *self,
                                                         PRESPublicationMatchStatus *presentation) {
  matchedToPresentation<&DDS_PublicationMatchedStatus::last_subscription_handle,
                        &PRESPublicationMatchStatus::lastSubscriptionHandle>(self, presentation);
}

void DDS_ReliableReaderActivityChangedStatus_from_presentation_status(
    DDS_ReliableReaderActivityChangedStatus *self, const PRESLivelinessChangedStatus *presentation) {
  // The liveliness record serves here for the writer's view of its readers: what the presentation
  // layer counts as alive is reported as active, and not alive as inactive.
  activityFromPresentation<&Activity::active_count, &Activity::inactive_count, &Activity::active_count_change,
                           &Activity::inactive_count_change, &Activity::last_instance_handle>(self, presentation);
}

void DDS_ReliableReaderActivityChangedStatus_to_presentation_status(
    const DDS_ReliableReaderActivityChangedStatus *self, PRESLivelinessChangedStatus *presentation) {
  activityToPresentation<&Activity::active_count, &Activity::inactive_count, &Activity::active_count_change,
                         &Activity::inactive_count_change, &Activity::last_instance_handle>(self, presentation);
}

namespace {

// The four event counts of the writer-cache status in the presentation record's level order.
template <class S>
auto writerCacheEvents(S *self) {
  // Yields pointers, not copies, so a write through an element changes the status itself. With a
  // const status the pointers are to const, which lets one helper serve both directions. The
  // position is the index into the presentation's events: 0 empty, 1 full, 2 low watermark, 3 high
  // watermark. Reordering the list would silently exchange the counts.
  return std::array{&self->empty_reliable_writer_cache, &self->full_reliable_writer_cache,
                    &self->low_watermark_reliable_writer_cache, &self->high_watermark_reliable_writer_cache};
}

}  // namespace

void DDS_ReliableWriterCacheChangedStatus_from_presentation_status(
    DDS_ReliableWriterCacheChangedStatus *self, const PRESPublicationReliableQueueStatus *presentation) {
  const auto events = writerCacheEvents(self);
  // The loop runs over the helper's four entries, so the presentation's event array must have at
  // least that many.
  for (size_t level = 0; level < events.size(); ++level) {
    DDS_ReliableWriterCacheEventCount_from_presentation_count(events[level], &presentation->events[level]);
  }
  self->unacknowledged_sample_count = presentation->unacknowledgedSampleCount;
  self->unacknowledged_sample_count_peak = presentation->unacknowledgedSampleCountPeak;
}

void DDS_ReliableWriterCacheChangedStatus_to_presentation_status(const DDS_ReliableWriterCacheChangedStatus *self,
                                                                 PRESPublicationReliableQueueStatus *presentation) {
  // The record has room for one event kind, so the order of these tests is a priority. With a full
  // change of 2 and a low watermark change of 1, the kind is full; the low watermark change still
  // crosses in its own event record below. Signs matter too: a change of -1 selects a watermark
  // kind but is passed over for empty and full.
  if (self->empty_reliable_writer_cache.total_count_change > 0) {
    presentation->currentEventKind = PRES_RELIABLE_QUEUE_EVENT_EMPTY;
  } else if (self->full_reliable_writer_cache.total_count_change > 0) {
    presentation->currentEventKind = PRES_RELIABLE_QUEUE_EVENT_FULL;
  } else if (self->low_watermark_reliable_writer_cache.total_count_change != 0) {
    presentation->currentEventKind = PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK;
  } else if (self->high_watermark_reliable_writer_cache.total_count_change != 0) {
    presentation->currentEventKind = PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK;
  } else {
    // Reached when no change qualifies, even if the total counts are above 0: the kind reflects
    // changes, not totals.
    presentation->currentEventKind = PRES_RELIABLE_QUEUE_EVENT_NONE;
  }
  const auto events = writerCacheEvents(self);
  for (size_t level = 0; level < events.size(); ++level) {
    // The array index doubles as the event kind stored in the record, so it is handed over as a
    // third argument.
    DDS_ReliableWriterCacheEventCount_to_presentation_count(events[level], &presentation->events[level],
                                                            static_cast<int32_t>(level));
  }
  presentation->unacknowledgedSampleCount = self->unacknowledged_sample_count;
  presentation->unacknowledgedSampleCountPeak = self->unacknowledged_sample_count_peak;
}

// Close to the matched statuses, but with no peak count and with a service id, so the matched
// templates do not fit and the fields are assigned one by one.
void DDS_ServiceRequestAcceptedStatus_from_presentation_status(DDS_ServiceRequestAcceptedStatus *self,
                                                               const PRESServiceRequestAcceptedStatus *presentation) {
  totalsFromPresentation(self, presentation);
  self->current_count = presentation->currentCount;
  self->current_count_change = presentation->currentCountChange;
  self->last_request_handle = presentation->lastRequestHandle;
  self->service_id = presentation->serviceId;
}

void DDS_ServiceRequestAcceptedStatus_to_presentation_status(const DDS_ServiceRequestAcceptedStatus *self,
                                                             PRESServiceRequestAcceptedStatus *presentation) {
  totalsToPresentation(self, presentation);
  presentation->currentCount = self->current_count;
  presentation->currentCountChange = self->current_count_change;
  presentation->lastRequestHandle = self->last_request_handle;
  presentation->serviceId = self->service_id;
}

// ---------------------------------------------------------------------------------------------
// Acknowledgment response data
// ---------------------------------------------------------------------------------------------
namespace {
// The acknowledgment data functions log under the infrastructure submodule, not under a reader or
// writer.
constexpr uint32_t kInfrastructure = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
}  // namespace

// With no return value, a null self shows up only in the log.
void DDS_AckResponseData_t_initialize(DDS_AckResponseData_t *self) {
  DDSLog_checkParameter(kInfrastructure, "DDS_AckResponseData_t_initialize", self == nullptr, "self", return);
  DDS_OctetSeq_initialize(&self->value);
}

void DDS_AckResponseData_t_finalize(DDS_AckResponseData_t *self) {
  DDSLog_checkParameter(kInfrastructure, "DDS_AckResponseData_t_finalize", self == nullptr, "self", return);
  // A refused finalize is logged and not passed on to the caller. Octets borrowed through
  // DDS_AckResponseData_t_loan_from_presentation_dataI have to be unloaned before this point.
  if (!DDS_OctetSeq_finalize(&self->value)) {
    DDSLog_error(kInfrastructure, "DDS_AckResponseData_t_finalize", &DDS_LOG_SET_FAILURE_s, "maximum to 0");
  }
}

// Success is signalled by returning self and failure by nullptr, unlike the status copies above,
// which return a code.
DDS_AckResponseData_t *DDS_AckResponseData_t_copy(DDS_AckResponseData_t *self, const DDS_AckResponseData_t *src) {
  DDSLog_checkParameter(kInfrastructure, "DDS_AckResponseData_t_copy", self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kInfrastructure, "DDS_AckResponseData_t_copy", src == nullptr, "src", return nullptr);
  if (DDS_OctetSeq_copy(&self->value, &src->value) == nullptr) {
    DDSLog_error(kInfrastructure, "DDS_AckResponseData_t_copy", &DDS_LOG_COPY_FAILURE_s, "value");
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_AckResponseData_t_equals(const DDS_AckResponseData_t *left, const DDS_AckResponseData_t *right) {
  if (left == nullptr || right == nullptr) {
    // At least one side is null here, so the pointers compare equal only when both are: two nulls
    // are equal, a null and a value are not.
    return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  return DDS_OctetSeq_equals(&left->value, &right->value);
}

// Since destination refers to the octets of self, it is usable only while self keeps that buffer;
// finalizing or regrowing the value leaves it dangling.
void DDS_AckResponseData_t_to_presentation_dataI(DDS_AckResponseData_t *self, PRESSequenceOctet *destination) {
  DDS_OctetSeq_to_presentation_sequenceI(&self->value, destination);
}

// After a successful loan the value uses the buffer of source, which therefore has to outlive the
// loan.
DDS_ReturnCode_t DDS_AckResponseData_t_loan_from_presentation_dataI(DDS_AckResponseData_t *self,
                                                                    const PRESSequenceOctet *source) {
  // Length and maximum are both handed over: a source with 3 octets in a buffer for 8 gives a
  // value of length 3 and maximum 8. A refusal becomes DDS_RETCODE_ERROR without a log message
  // from this function.
  return DDS_OctetSeq_loan_contiguous(&self->value, source->_buffer, source->_length, source->_maximum)
             ? DDS_RETCODE_OK
             : DDS_RETCODE_ERROR;
}
