// Test helper: callbacks that count who was called, remember the entity and the counts they were
// given, for the writer's and the reader's statuses. Each level (endpoint, group, participant)
// gets its own counter as listener_data, so a test tells from the counters which level took a
// status.
#pragma once

#include <atomic>

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_status.h"

namespace korvane::test {

// The three counters are kept apart because each listener points at its own one through
// listener_data. The fields below them are a single slot shared by all levels: every recorded
// callback overwrites them, so they describe the latest call and not the latest per level.
struct ListenerCalls {
  std::atomic<int> endpoint{0};
  std::atomic<int> group{0};
  std::atomic<int> participant{0};
  // What the last callback received.
  std::atomic<void *> entity{nullptr};
  // The -1 start lets a test tell "no callback yet" from a callback that recorded zeros, as
  // onDataAvailable does. For second this is weaker, because a change such as alive_count_change
  // can itself be -1.
  std::atomic<DDS_Long> first{-1};
  std::atomic<DDS_Long> second{-1};
  std::atomic<DDS_Long> third{-1};

  void reset() {
    endpoint = 0;
    group = 0;
    participant = 0;
    entity = nullptr;
    first = -1;
    second = -1;
    third = -1;
  }
};

// The static local of an inline function is one object across all translation units that include
// this header. It lives until the program exits and keeps its values from one test to the next
// unless reset() is called.
inline ListenerCalls &listenerCalls() {
  static ListenerCalls calls;
  return calls;
}

inline void recordCall(void *listener_data, void *entity, DDS_Long first, DDS_Long second, DDS_Long third) {
  // The cast from void* is unchecked, so listener_data must point to a live std::atomic<int> and
  // must not be null.
  ++*static_cast<std::atomic<int> *>(listener_data);
  ListenerCalls &calls = listenerCalls();
  calls.entity = entity;
  calls.first = first;
  calls.second = second;
  calls.third = third;
}

// Writer callbacks: (total or first count, its change, a third count where the status has one).
inline void onOfferedDeadlineMissed(void *d, DDS_DataWriter *w, const DDS_OfferedDeadlineMissedStatus *s) {
  // Only the first element of the key hash is kept, so instances are told apart only when their
  // hashes differ there.
  recordCall(d, w, s->total_count, s->total_count_change, s->last_instance_handle.keyHash[0]);
}
inline void onLivelinessLost(void *d, DDS_DataWriter *w, const DDS_LivelinessLostStatus *s) {
  // This status has no third count, so 0 replaces whatever an earlier callback left in third.
  recordCall(d, w, s->total_count, s->total_count_change, 0);
}
inline void onPublicationMatched(void *d, DDS_DataWriter *w, const DDS_PublicationMatchedStatus *s) {
  // The total keeps growing while the current count can fall: one match records 1, 1, 1, and
  // losing it then records 1, 0, 0.
  recordCall(d, w, s->total_count, s->total_count_change, s->current_count);
}
inline void onReaderActivityChanged(void *d, DDS_DataWriter *w, const DDS_ReliableReaderActivityChangedStatus *s) {
  recordCall(d, w, s->active_count, s->active_count_change, s->inactive_count);
}
inline void onWriterCacheChanged(void *d, DDS_DataWriter *w, const DDS_ReliableWriterCacheChangedStatus *s) {
  // First and second describe the full-cache event alone; a callback that leaves that count
  // unchanged shows up in the level counter.
  recordCall(d, w, s->full_reliable_writer_cache.total_count, s->full_reliable_writer_cache.total_count_change,
             s->unacknowledged_sample_count);
}
inline void onOfferedIncompatibleQos(void *d, DDS_DataWriter *w, const DDS_OfferedIncompatibleQosStatus *s) {
  recordCall(d, w, s->total_count, s->total_count_change, s->last_policy_id);
}

// Every writer callback this helper has, listener_data the given counter.
inline DDS_DataWriterListener fullWriterListener(std::atomic<int> *counter) {
  // Empty braces leave every callback not assigned below null instead of indeterminate.
  DDS_DataWriterListener l{};
  // The listener holds only a raw pointer, so the counter must outlive its use. All callbacks
  // share it, so it shows the level and not which status arrived.
  l.listener_data = counter;
  l.on_offered_deadline_missed = &onOfferedDeadlineMissed;
  l.on_offered_incompatible_qos = &onOfferedIncompatibleQos;
  l.on_liveliness_lost = &onLivelinessLost;
  l.on_publication_matched = &onPublicationMatched;
  l.on_reliable_reader_activity_changed = &onReaderActivityChanged;
  l.on_reliable_writer_cache_changed = &onWriterCacheChanged;
  return l;
}

// Reader callbacks.
inline void onRequestedDeadlineMissed(void *d, DDS_DataReader *r, const DDS_RequestedDeadlineMissedStatus *s) {
  recordCall(d, r, s->total_count, s->total_count_change, s->last_instance_handle.keyHash[0]);
}
inline void onRequestedIncompatibleQos(void *d, DDS_DataReader *r, const DDS_RequestedIncompatibleQosStatus *s) {
  recordCall(d, r, s->total_count, s->total_count_change, s->last_policy_id);
}
inline void onSampleRejected(void *d, DDS_DataReader *r, const DDS_SampleRejectedStatus *s) {
  recordCall(d, r, s->total_count, s->total_count_change, static_cast<DDS_Long>(s->last_reason));
}
inline void onLivelinessChanged(void *d, DDS_DataReader *r, const DDS_LivelinessChangedStatus *s) {
  // These are present counts, not totals: when the only live writer stops being alive, 0, -1, 1 is
  // recorded.
  recordCall(d, r, s->alive_count, s->alive_count_change, s->not_alive_count);
}
inline void onSubscriptionMatched(void *d, DDS_DataReader *r, const DDS_SubscriptionMatchedStatus *s) {
  recordCall(d, r, s->total_count, s->total_count_change, s->current_count);
}
inline void onSampleLost(void *d, DDS_DataReader *r, const DDS_SampleLostStatus *s) {
  recordCall(d, r, s->total_count, s->total_count_change, static_cast<DDS_Long>(s->last_reason));
}
// No status comes with this callback, so only the entity and the counter carry information.
inline void onDataAvailable(void *d, DDS_DataReader *r) { recordCall(d, r, 0, 0, 0); }

inline DDS_DataReaderListener fullReaderListener(std::atomic<int> *counter) {
  DDS_DataReaderListener l{};
  l.listener_data = counter;
  l.on_requested_deadline_missed = &onRequestedDeadlineMissed;
  l.on_requested_incompatible_qos = &onRequestedIncompatibleQos;
  l.on_sample_rejected = &onSampleRejected;
  l.on_liveliness_changed = &onLivelinessChanged;
  l.on_data_available = &onDataAvailable;
  l.on_subscription_matched = &onSubscriptionMatched;
  l.on_sample_lost = &onSampleLost;
  return l;
}

// The participant listener with the writer and reader callbacks above.
inline DDS_DomainParticipantListener fullParticipantListener(std::atomic<int> *counter) {
  DDS_DomainParticipantListener l{};
  // Both halves are copied in by value with the same counter, so writer and reader statuses taken
  // at participant level add up in one number.
  l.as_publisherlistener.as_datawriterlistener = fullWriterListener(counter);
  l.as_subscriberlistener.as_datareaderlistener = fullReaderListener(counter);
  return l;
}

}  // namespace korvane::test
