// The reader and subscriber callbacks of a recording test listener: each hands its name, the
// entity and the address of its status (null where there is none) to Recorder::note. Listener is
// the listener class the recorder derives from (a subscriber listener or one derived from it).
#pragma once

#include "korvane/object_listeners.h"

namespace korvane::test {

template <typename Recorder, typename Listener>
class ReaderCallbacksNoted : public Listener {
 public:
  void on_requested_deadline_missed(DDSDataReader *r, const DDS_RequestedDeadlineMissedStatus &s) override {
    self().note("on_requested_deadline_missed", r, &s);
  }
  void on_liveliness_changed(DDSDataReader *r, const DDS_LivelinessChangedStatus &s) override {
    self().note("on_liveliness_changed", r, &s);
  }
  void on_requested_incompatible_qos(DDSDataReader *r, const DDS_RequestedIncompatibleQosStatus &s) override {
    self().note("on_requested_incompatible_qos", r, &s);
  }
  void on_sample_rejected(DDSDataReader *r, const DDS_SampleRejectedStatus &s) override {
    self().note("on_sample_rejected", r, &s);
  }
  void on_data_available(DDSDataReader *r) override { self().note("on_data_available", r, nullptr); }
  void on_sample_lost(DDSDataReader *r, const DDS_SampleLostStatus &s) override {
    self().note("on_sample_lost", r, &s);
  }
  void on_subscription_matched(DDSDataReader *r, const DDS_SubscriptionMatchedStatus &s) override {
    self().note("on_subscription_matched", r, &s);
  }
  void on_data_on_readers(DDSSubscriber *s) override { self().note("on_data_on_readers", s, nullptr); }

 private:
  Recorder &self() { return static_cast<Recorder &>(*this); }
};

}  // namespace korvane::test
