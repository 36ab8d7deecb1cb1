// The forwarders of the function-interface reader listener record: the listener data is the
// application's listener of class Stored (DDSDataReaderListener in a reader's record,
// DDSSubscriberListener in a subscriber's), cast back to exactly that class; the reader passed on
// is the typed reader the application holds. A reader without a wrapper reaches no callback; an
// exception thrown by the listener is caught and logged.
#pragma once

#include "api/base/api_log.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_log.h"
#include "korvane/object_listeners.h"
#include "object_api/pubsub/data_reader_impl.h"

namespace korvane_reader_forwarding {

inline void logThrow(const char *callback) {
  DDSLog_error(DDS_SUBMODULE_MASK_SUBSCRIPTION, callback, &DDS_LOG_ANY_s, "exception thrown by a listener");
}

template <typename Stored, typename Status, void (DDSDataReaderListener::*Callback)(DDSDataReader *, const Status &)>
void forwardStatus(void *listener_data, DDS_DataReader *reader, const Status *status) noexcept {
  DDSDataReader *typed = DDSDataReader_impl::typed_reader_ofI(reader);
  Stored *stored = static_cast<Stored *>(listener_data);
  if (typed == nullptr || stored == nullptr || status == nullptr) return;
  DDSDataReaderListener *listener = stored;
  try {
    (listener->*Callback)(typed, *status);
  } catch (...) {
    logThrow("DDSDataReaderListener");
  }
}

template <typename Stored>
void forwardDataAvailable(void *listener_data, DDS_DataReader *reader) noexcept {
  DDSDataReader *typed = DDSDataReader_impl::typed_reader_ofI(reader);
  Stored *stored = static_cast<Stored *>(listener_data);
  if (typed == nullptr || stored == nullptr) return;
  DDSDataReaderListener *listener = stored;
  try {
    listener->on_data_available(typed);
  } catch (...) {
    logThrow("DDSDataReaderListener::on_data_available");
  }
}

// The record for listener (all null for null), in the record's field order.
template <typename Stored>
DDS_DataReaderListener readerRecord(Stored *listener) {
  DDS_DataReaderListener record{};
  if (listener == nullptr) return record;
  record.listener_data = listener;
  record.on_requested_deadline_missed =
      &forwardStatus<Stored, DDS_RequestedDeadlineMissedStatus, &DDSDataReaderListener::on_requested_deadline_missed>;
  record.on_requested_incompatible_qos =
      &forwardStatus<Stored, DDS_RequestedIncompatibleQosStatus,
                     &DDSDataReaderListener::on_requested_incompatible_qos>;
  record.on_sample_rejected =
      &forwardStatus<Stored, DDS_SampleRejectedStatus, &DDSDataReaderListener::on_sample_rejected>;
  record.on_liveliness_changed =
      &forwardStatus<Stored, DDS_LivelinessChangedStatus, &DDSDataReaderListener::on_liveliness_changed>;
  record.on_data_available = &forwardDataAvailable<Stored>;
  record.on_subscription_matched =
      &forwardStatus<Stored, DDS_SubscriptionMatchedStatus, &DDSDataReaderListener::on_subscription_matched>;
  record.on_sample_lost = &forwardStatus<Stored, DDS_SampleLostStatus, &DDSDataReaderListener::on_sample_lost>;
  return record;
}

}  // namespace korvane_reader_forwarding
