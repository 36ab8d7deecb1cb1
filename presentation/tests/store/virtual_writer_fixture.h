// Test helpers of the virtual writers: a list property with small pools, a listener that records
// its calls, GUIDs and sequence numbers from small numbers, and a list with one virtual reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/store/app_ack_state.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/pres_log_capture.h"
#include "presentation/tests/store/virtual_writer_list_property.h"

namespace korvane::test {

// Only the last prefix word and the object vary, so equal arguments give equal GUIDs and a
// different n gives a different one.
inline MIGRtpsGuid guidOf(uint32_t n, uint32_t object = 0x000001C2u) {
  return MIGRtpsGuid{{0x0A0B0C0Du, 7u, n}, object};
}
inline REDASequenceNumber snOf(int64_t n) { return REDASequenceNumber_fromInt64(n); }
inline int64_t valueOf(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }

// "[1,5][7,9]", or "" for an empty list.
inline std::string text(REDASequenceNumberIntervalList *list) {
  std::string s;
  // The position of the walk is kept in the list itself, as the next call takes nothing else.
  // Calling this in the middle of another walk over the same list would therefore disturb that
  // walk.
  for (REDASequenceNumberListInterval *i = REDASequenceNumberIntervalList_getFirstInterval(list); i != nullptr;
       i = REDASequenceNumberIntervalList_getNextInterval(list)) {
    s += "[" + std::to_string(valueOf(i->firstSn)) + "," + std::to_string(valueOf(i->lastSn)) + "]";
  }
  return s;
}

constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// A listener that records each call and answers with its verdict.
struct RecordingReaderQueueListener {
  PRESReaderQueueListener listener{};
  PRESReaderQueueListenerStorage storage{};
  // calls, writers and samples grow together: index i in each describes the same callback, with
  // null where the callback has no writer or sample. The pointers are borrowed, so they should not
  // be followed once the list is deleted.
  std::vector<std::string> calls;
  std::vector<PRESReaderQueueVirtualWriter *> writers;
  std::vector<PRESReaderQueueVirtualSample *> samples;
  // Returned by every callback; a test changes it before the step that should get another verdict.
  int answer = 1;
  static inline RecordingReaderQueueListener *current = nullptr;

  // The lambdas capture nothing, so they convert to plain function pointers and find their
  // recorder through the storage. Since field[0] holds this object's address, a copy would still
  // record into the original.
  RecordingReaderQueueListener() {
    current = this;
    storage.field[0] = this;
    listener.onLostRequiredMatchedEndpointGroups = [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *s,
                                                      PRESReaderQueueVirtualWriter *vw) {
      return of(s)->note("lost", vw, nullptr);
    };
    listener.onDiscoveredRequiredMatchedEndpointGroups =
        [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *s, PRESReaderQueueVirtualWriter *vw) {
          return of(s)->note("discovered", vw, nullptr);
        };
    listener.onNewVirtualSample = [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *s,
                                     PRESReaderQueueVirtualWriter *vw,
                                     PRESReaderQueueVirtualSample *vs) { return of(s)->note("sample", vw, vs); };
    listener.onSendAppAck = [](PRESReaderQueueListener *, PRESReaderQueueListenerStorage *s) {
      return of(s)->note("sendAppAck", nullptr, nullptr);
    };
  }
  ~RecordingReaderQueueListener() { current = nullptr; }
  // Reverses the store into field[0] made by the constructor, so it only works on a storage set up
  // there.
  static RecordingReaderQueueListener *of(PRESReaderQueueListenerStorage *s) {
    return static_cast<RecordingReaderQueueListener *>(s->field[0]);
  }
  int note(const char *name, PRESReaderQueueVirtualWriter *vw, PRESReaderQueueVirtualSample *vs) {
    calls.emplace_back(name);
    writers.push_back(vw);
    samples.push_back(vs);
    return answer;
  }
  int count(const char *name) const {
    int n = 0;
    for (const std::string &c : calls) n += c == name;
    return n;
  }
};

// A list of the property with one virtual reader that keeps no durable state.
class VirtualWriterListTest : public ::testing::Test {
 protected:
  // The list may have been given pointers to listener_ and its storage, so it is deleted while
  // those members still exist.
  void TearDown() override { destroy(); }
  // May be called again in one test, which replaces the earlier list. A failed ASSERT leaves only
  // this helper, not the calling test, so list_ or reader_ can still be null afterwards.
  void make(const PRESReaderQueueVirtualWriterListProperty &property, bool withListener = false) {
    destroy();
    // Listener and storage are passed together or not at all, since the callbacks cannot find
    // their recorder without the storage.
    list_ = PRESReaderQueueVirtualWriterList_new(&property, withListener ? &listener_.listener : nullptr,
                                                 withListener ? &listener_.storage : nullptr);
    ASSERT_NE(nullptr, list_);
    const PRESReaderQueueVirtualReaderProperty readerProperty = {0, 1, 0, {0, 0, 0}, 0x7FFF};
    reader_ = PRESReaderQueueVirtualWriterList_assertVirtualReader(list_, &readerGuid_, &readerProperty, nullptr);
    ASSERT_NE(nullptr, reader_);
  }
  void destroy() {
    // Also reached with a null list_, on the first make() and at the end of a test that never
    // called it.
    PRESReaderQueueVirtualWriterList_delete(list_);
    list_ = nullptr;
    // The reader was obtained from the list just deleted, so its pointer is dropped with it.
    reader_ = nullptr;
  }
  // Needs make() first, as list_ and reader_ are null until then. The same n asks for the same
  // GUID again, which lets a test repeat a request for one writer.
  PRESReaderQueueVirtualWriter *writer(uint32_t n, int *failReason = nullptr) {
    const MIGRtpsGuid g = guidOf(n);
    return PRESReaderQueueVirtualWriterList_assertVirtualWriter(list_, reader_, failReason, &g, 0);
  }

  PresLogCapture log_;
  RecordingReaderQueueListener listener_;
  // The object differs from guidOf's default, so even writer(900) does not share the reader's
  // GUID.
  MIGRtpsGuid readerGuid_ = guidOf(900, 0x000001C7u);
  PRESReaderQueueVirtualWriterList *list_ = nullptr;
  PRESReaderQueueVirtualReader *reader_ = nullptr;
};

}  // namespace korvane::test
