// Test fixture of the writer-history driver: a passive participant of the harness (manual clock),
// the real in-memory history behind a plug-in wrapper that records and can fail its calls, the four
// test types, a recording writer listener, and helpers that write, dispose and finish samples.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "history/memory_plugin.h"
#include "platform/heap.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "presentation/writer/ps_writer.h"
#include "testsupport/hex.h"

namespace korvane::test {

// The in-memory plug-in behind a wrapper whose slots the tests watch: every call the driver makes
// during creation and the reclaim and counting calls are recorded, any of them can be made to fail
// with a chosen code, and the answers of some can be replaced.
struct WrappedPlugin {
  ZOVA_WriterHistory_Plugin table{};  // first: the plug-in argument is the wrapper
  // Made in the constructor and destroyed in the destructor. The replaced slots pass this pointer
  // on as the self argument, because the real functions expect their own plug-in and not the
  // wrapper.
  ZOVA_WriterHistory_Plugin *real = nullptr;
  // A name that is absent, or mapped to 0, lets the call through. With failing["get_next_sn"] = 5
  // that slot returns 5 and the real history is not asked.
  std::map<std::string, int32_t> failing;  // slot name -> result code
  std::vector<std::string> calls;
  // Counts only the creations that succeeded, while destroyCalls counts each request to destroy,
  // whatever its result.
  int createCalls = 0;
  int destroyCalls = 0;
  ZOVA_WriterHistory_Property lastProperty{};
  REDAExclusiveArea *lastEa = nullptr;  // the exclusive area create_history was given
  // Replaced answers.
  bool replaceFirstNonReclaimable = false;
  REDASequenceNumber firstNonReclaimable{};
  bool replaceCounts = false;
  // Indexed by session id, so it needs an entry for each session the driver asks about once
  // replaceCounts is set.
  std::vector<int32_t> sessionCounts;  // per session; the virtual session counts the sum
  // Recorded reclaim arguments: first non-reclaimable sequence numbers told, with their sessions.
  std::vector<std::pair<int32_t, REDASequenceNumber>> reclaims;
  std::vector<REDASequenceNumber> madeReclaimable;
  // The crypto-token slots of a history that stores them.
  bool offerTokens = false;
  REDABuffer restoredTokens{};
  int returnTokensCalls = 0;

  // The cast works because table is the first member and so shares the wrapper's address; a member
  // placed before it would break all the replaced slots.
  static WrappedPlugin *of(ZOVA_WriterHistory_Plugin *self) { return reinterpret_cast<WrappedPlugin *>(self); }
  int32_t fails(const char *slot) {
    // Recorded before the lookup, so a call that is made to fail is listed as well.
    calls.emplace_back(slot);
    auto it = failing.find(slot);
    return it == failing.end() ? 0 : it->second;
  }

  WrappedPlugin() {
    EXPECT_EQ(0, ZOVA_WriterHistory_MemoryPlugin_create(&real));
    // The whole table is copied first, so the slots not replaced below stay those of the in-memory
    // history.
    table = *real;
    // The slots are plain function pointers, so these lambdas can capture nothing and find their
    // wrapper through of(self).
    table.create_history = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle **out,
                              const ZOVA_WriterHistory_Property *p, const ZOVA_WriterHistory_Listener *l,
                              const MIGRtpsGuid *g, const MIGRtpsGuid *vg, const ZOVA_WriterHistory_AttributeSeq *a,
                              QEXClock *c, REDAExclusiveArea *ea) -> int32_t {
      WrappedPlugin *me = of(self);
      // Kept before the failure check, so a test can inspect what was asked for even when the
      // creation is made to fail.
      me->lastProperty = *p;
      me->lastEa = ea;
      if (int32_t r = me->fails("create_history")) return r;
      const int32_t r = me->real->create_history(me->real, out, p, l, g, vg, a, c, ea);
      if (r == 0) ++me->createCalls;
      return r;
    };
    // Only counted: this slot does not go through fails(), so it cannot be made to fail and does
    // not appear in calls.
    table.destroy_history = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *h) -> int32_t {
      WrappedPlugin *me = of(self);
      ++me->destroyCalls;
      return me->real->destroy_history(me->real, h);
    };
    table.get_first_non_reclaimable_sn = [](ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn, QEXNtpTime *t,
                                            ZOVA_WriterHistory_Handle *h, int32_t n, const int32_t *ids) -> int32_t {
      WrappedPlugin *me = of(self);
      if (int32_t r = me->fails("get_first_non_reclaimable_sn")) return r;
      const int32_t r = me->real->get_first_non_reclaimable_sn(me->real, sn, t, h, n, ids);
      // The real slot has already run, so its result code and whatever it wrote through t are
      // kept; only the sequence numbers are replaced, with the same value for all n sessions.
      if (me->replaceFirstNonReclaimable) {
        for (int32_t i = 0; i < n; ++i) sn[i] = me->firstNonReclaimable;
      }
      return r;
    };
    table.get_first_available_sn = [](ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn, REDASequenceNumber *vsn,
                                      ZOVA_WriterHistory_Handle *h, int32_t n, const int32_t *ids) -> int32_t {
      WrappedPlugin *me = of(self);
      if (int32_t r = me->fails("get_first_available_sn")) return r;
      return me->real->get_first_available_sn(me->real, sn, vsn, h, n, ids);
    };
    table.get_last_available_sn = [](ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn,
                                     ZOVA_WriterHistory_Handle *h, int32_t n, const int32_t *ids) -> int32_t {
      WrappedPlugin *me = of(self);
      if (int32_t r = me->fails("get_last_available_sn")) return r;
      return me->real->get_last_available_sn(me->real, sn, h, n, ids);
    };
    table.get_next_sn = [](ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn, ZOVA_WriterHistory_Handle *h,
                           int32_t n, const int32_t *ids) -> int32_t {
      WrappedPlugin *me = of(self);
      if (int32_t r = me->fails("get_next_sn")) return r;
      return me->real->get_next_sn(me->real, sn, h, n, ids);
    };
    table.register_instance = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *h, const MIGRtpsKeyHash *k,
                                 const void *d, const QEXNtpTime *ts, const QEXNtpTime *now) -> int32_t {
      WrappedPlugin *me = of(self);
      if (int32_t r = me->fails("register_instance")) return r;
      return me->real->register_instance(me->real, h, k, d, ts, now);
    };
    table.change_first_non_reclaimable_sn = [](ZOVA_WriterHistory_Plugin *self, int32_t *reusable,
                                               REDASequenceNumber *out, ZOVA_WriterHistory_Handle *h, int32_t session,
                                               const MIGRtpsGuid *reader, int32_t skip, const REDASequenceNumber *sn,
                                               const QEXNtpTime *now) -> int32_t {
      WrappedPlugin *me = of(self);
      // Recorded ahead of the failure check, so a refused reclaim is listed too. The number is
      // copied, which requires sn not to be null.
      me->reclaims.emplace_back(session, *sn);
      if (int32_t r = me->fails("change_first_non_reclaimable_sn")) return r;
      return me->real->change_first_non_reclaimable_sn(me->real, reusable, out, h, session, reader, skip, sn, now);
    };
    table.make_sample_reclaimable = [](ZOVA_WriterHistory_Plugin *self, int32_t *reusable, ZOVA_WriterHistory_Handle *h,
                                       ZOVA_WriterHistory_Sample *sample, int32_t session, const REDASequenceNumber *sn,
                                       const QEXNtpTime *now) -> int32_t {
      WrappedPlugin *me = of(self);
      // A null sn means the sample's own number is the one to record; the sample is read only in
      // that case.
      me->madeReclaimable.push_back(sn != nullptr ? *sn : sample->sn);
      if (int32_t r = me->fails("make_sample_reclaimable")) return r;
      return me->real->make_sample_reclaimable(me->real, reusable, h, sample, session, sn, now);
    };
    table.get_non_reclaimable_samples_count = [](ZOVA_WriterHistory_Plugin *self, int32_t *counts,
                                                 ZOVA_WriterHistory_Handle *h, int32_t n, const int32_t *ids) -> int32_t {
      WrappedPlugin *me = of(self);
      // The session ids become part of the recorded text: ids 0 and 1 give
      // "get_non_reclaimable_samples_count(0,1)", so a test can tell one call for two sessions
      // from two calls.
      std::string call = "get_non_reclaimable_samples_count(";
      for (int32_t i = 0; i < n; ++i) call += (i > 0 ? "," : "") + std::to_string(ids[i]);
      me->calls.push_back(call + ")");
      // Looked up directly because fails() would add a second entry to calls. The key in failing
      // is still the bare slot name, without ids.
      auto failure = me->failing.find("get_non_reclaimable_samples_count");
      if (failure != me->failing.end()) return failure->second;
      if (!me->replaceCounts) return me->real->get_non_reclaimable_samples_count(me->real, counts, h, n, ids);
      for (int32_t i = 0; i < n; ++i) {
        int32_t sum = 0;
        for (int32_t c : me->sessionCounts) sum += c;
        // Id -1 asks for the virtual session. With sessionCounts {2, 3} and ids {-1, 1} the
        // answers are 5 and 3. An id with no entry makes at() throw instead of reading past the
        // end.
        counts[i] = ids[i] == -1 ? sum : me->sessionCounts.at(static_cast<size_t>(ids[i]));
      }
      return 0;
    };
    // Must follow the assignment above, or it would copy the real slot. Both counts now share one
    // function, so calls to either are recorded, failed and replaced under the name
    // get_non_reclaimable_samples_count.
    table.get_app_ack_non_reclaimable_samples_count = table.get_non_reclaimable_samples_count;
  }
  // The wrapper is a member of the fixture, so this runs after TearDown has deleted the driver and
  // with it the use of the history.
  ~WrappedPlugin() {
    if (real != nullptr) {
      EXPECT_EQ(0, real->destroy(real));
    }
  }
  // Offers the two crypto-token slots of a history that keeps tokens with its samples.
  void offerCryptoTokens() {
    offerTokens = true;
    // The buffer is assigned as a struct, so the caller gets the same pointer as restoredTokens
    // holds; the test must keep those bytes alive while the tokens are in use.
    table.get_crypto_tokens = [](ZOVA_WriterHistory_Plugin *self, void *tokens, ZOVA_WriterHistory_Handle *) -> int32_t {
      WrappedPlugin *me = of(self);
      if (int32_t r = me->fails("get_crypto_tokens")) return r;
      *static_cast<REDABuffer *>(tokens) = me->restoredTokens;
      return 0;
    };
    table.return_crypto_tokens = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *) -> int32_t {
      ++of(self)->returnTokensCalls;
      return 0;
    };
  }
  // This is the pointer to hand to the driver; giving it real instead would bypass the recording
  // and the chosen failures.
  ZOVA_WriterHistory_Plugin *plugin() { return &table; }
};

// The writer's side of the driver listener: it records what the driver forwards. The driver keeps
// a copy of the three operations; the listener storage's first word leads back to the recorder.
struct RecordingDriverListener {
  PRESWriterHistoryDriverListener listener{};
  std::vector<std::string> removedCookies;
  int replaced = 0;
  int appAcks = 0;
  // Returned by all three callbacks alike, so changing it alters the answer to removals,
  // replacements and acknowledgments at once.
  int answer = 1;
  static RecordingDriverListener *of(PRESWriterHistoryDriverListenerStorage *storage) {
    // The first word must point to the recorder before the driver makes its first callback; the
    // fixture's SetUp sees to that.
    return static_cast<RecordingDriverListener *>(storage->value[0]);
  }
  RecordingDriverListener() {
    listener.onSampleRemoved = [](PRESWriterHistoryDriverListener *, const REDABuffer *cookie,
                                  PRESWriterHistoryDriverListenerStorage *s) {
      // The bytes are copied by length, so the record outlives the call and keeps embedded zeros.
      // A cookie without a pointer adds an empty string, so the vector's size still tells the
      // number of removals.
      of(s)->removedCookies.emplace_back(cookie->pointer != nullptr ? std::string(cookie->pointer, cookie->length) : "");
      return of(s)->answer;
    };
    listener.onInstanceReplaced = [](PRESWriterHistoryDriverListener *, const MIGRtpsKeyHash *,
                                     PRESWriterHistoryDriverListenerStorage *s) {
      ++of(s)->replaced;
      return of(s)->answer;
    };
    listener.onApplicationAcknowledgement = [](PRESWriterHistoryDriverListener *, const MIGRtpsGuid *,
                                               const REDASequenceNumber *, const REDABuffer *, const REDABuffer *,
                                               int32_t, const MIGRtpsGuid *, int32_t, ZOVA_WriterHistory_Sample *,
                                               PRESWriterHistoryDriverListenerStorage *s, REDAWorker *) {
      ++of(s)->appAcks;
      return of(s)->answer;
    };
  }
};

// An unblock listener that records the storage it is served with.
struct RecordingUnblockListener {
  PRESWriterHistoryDriverUnblockListener listener{};  // first
  std::vector<uint32_t> served;  // the first storage word of each call
  RecordingUnblockListener() {
    listener.onUnblock = [](PRESWriterHistoryDriverUnblockListener *l, const void *storage, REDAWorker *) {
      uint32_t word = 0;
      // Copied bytewise because the storage comes as an untyped pointer; it must hold at least
      // four bytes.
      std::memcpy(&word, storage, sizeof(word));
      // Relies on listener being the first member, as the wrapper of the plug-in does with its
      // table.
      reinterpret_cast<RecordingUnblockListener *>(l)->served.push_back(word);
    };
  }
};

// A test adjusts property, sessions or wrapped first, then calls make(), since these are read when
// the driver is created. Loans from write() pile up in samples until finishAll() or the deletion
// of the driver.
class DriverTest : public PassiveParticipantTest {
 protected:
  void SetUp() override {
    PassiveParticipantTest::SetUp();
    // A failed ASSERT in the base class leaves only the base's SetUp, so it has to be checked here
    // before the participant is created.
    if (HasFatalFailure()) return;
    participant_ = create(&property_);
    ASSERT_NE(nullptr, participant_) << log_.text();
    // The defaults come first, since they would overwrite the names set below.
    PRESWriterHistoryDriverProperty_getDefault(&property);
    property.topicName = const_cast<char *>("DriverTopic");
    property.typeName = const_cast<char *>("DriverType");
    property.zeroPadding = 0;
    // A fixed starting time: write() takes both the timestamp and the current time from this
    // clock, so time moves only when a test changes it.
    manual_.now = {1000, 0};
    storage.value[0] = &listener;
  }
  void TearDown() override {
    // The driver goes first, because giving back its loans still uses the worker and the
    // participant must outlast it. GoogleTest runs TearDown after a failed SetUp too, hence the
    // null checks.
    deleteDriver();
    if (participant_ != nullptr) {
      // Cleared so that destroying the participant does not meet a forwarder that a test put in
      // place.
      participant_->_security.forwarder = nullptr;
      destroy(participant_);
    }
    PassiveParticipantTest::TearDown();
  }

  // Creates the driver over the wrapped in-memory history and, unless autoEnable is cleared,
  // enables it as the service does; null on failure (the driver is kept).
  PRESWriterHistoryDriver *make(TestType &type, const PRESWriterHistoryDriverSecurity *security = nullptr,
                                int32_t encapsulationCount = 0, const QEXEncapsulationInfo *encapsulations = nullptr) {
    // Lets a test call make() again, for instance with other settings, without leaking the earlier
    // driver or its loans.
    deleteDriver();
    sessionIds.assign(static_cast<size_t>(sessions), 0);
    // Session ids run from 0 without gaps: with sessions at 3 they are 0, 1 and 2. The three
    // sequence number arrays are sized alike, as the driver gets one element per session from
    // each.
    for (int32_t i = 0; i < sessions; ++i) sessionIds[static_cast<size_t>(i)] = i;
    firstSn.assign(static_cast<size_t>(sessions), {});
    lastSn.assign(static_cast<size_t>(sessions), {});
    lowestUnackSn.assign(static_cast<size_t>(sessions), {});
    // Static, so the address stays valid for as long as a driver may refer to it.
    static const PRESPropertyQosPolicy kNoProperties{};
    // The same manual clock is passed for both clock arguments, so the driver cannot see two
    // different times.
    driver = PRESWriterHistoryDriver_new(firstSn.data(), lastSn.data(), lowestUnackSn.data(), &property, &writerGuid,
                                         &virtualGuid, &groupInfo, nullptr, &kNoProperties, &kNoProperties,
                                         &type.plugin, type.endpointData(), "dds.data_writer.history.memory_plugin.builtin",
                                         wrapped.plugin(), sessions, sessionIds.data(), &manual_.base, &manual_.base,
                                         encapsulationCount, encapsulations, &listener.listener, &storage, recordEa_,
                                         security);
    // EXPECT does not leave the function, so a failed enable marks the test as failed and the
    // driver is still returned; null comes back only when the creation itself failed.
    if (driver != nullptr && autoEnable) {
      EXPECT_EQ(1, PRESWriterHistoryDriver_enable(driver, nullptr, nullptr, worker_));
    }
    return driver;
  }
  void deleteDriver() {
    if (driver != nullptr) {
      // Loans can be given back only while the driver exists, so this must come before the
      // deletion. Resetting the pointer afterwards makes a second call, such as the one from
      // TearDown, do nothing.
      finishAll();
      PRESWriterHistoryDriver_delete(driver);
      driver = nullptr;
    }
  }

  // Writes a sample; the history's loan of every sample it produced is kept in samples.
  int write(const TestTypeSample *data, const PRESTypePluginInstanceHandle *handle = nullptr, int32_t endianness = -1,
            const PRESOriginalWriterInfo *identity = nullptr, int32_t flags = 0, int skipWindowCheck = 0) {
    // A nil handle stands in when the test gives none, so the driver does not receive a null
    // pointer.
    PRESTypePluginInstanceHandle nil;
    PRESTypePluginInstanceHandle_setNil(&nil);
    // The output arrays have room for eight entries, so a test must keep what one write produces
    // within that.
    ZOVA_WriterHistory_Sample *out[8] = {};
    int32_t count = 0;
    int32_t sessionOut[8] = {};
    REDASequenceNumber first[8], firstVirtual[8];
    const QEXNtpTime timestamp = manual_.now;
    COMMENDFilterStatusEx filter{};
    // Cleared so that a reason left by an earlier write is not taken for one of this write.
    failReason = 0;
    const int ok = PRESWriterHistoryDriver_addWrite(
        driver, &failReason, &identityOut, first, firstVirtual, out, &count, sessionOut, endianness, nullptr, identity,
        nullptr, data, handle != nullptr ? handle : &nil, &timestamp, &manual_.now, &filter, nullptr, skipWindowCheck,
        0, flags, &params, worker_);
    // Kept whatever the result is, so that samples handed out by a write that then failed are
    // given back as well.
    for (int32_t i = 0; i < count; ++i) samples.push_back(out[i]);
    return ok;
  }
  // A test type that lives as long as the fixture, so that the driver, deleted in TearDown, never
  // outlives the type plug-in's endpoint data.
  TestType &ownType(TestTypeKind kind, bool forceMd5 = false) {
    // The vector holds pointers, so a reference returned earlier stays valid when more types are
    // added and the vector grows.
    types_.push_back(std::make_unique<TestType>(kind, forceMd5));
    return *types_.back();
  }
  // Gives every loan back.
  void finishAll() {
    for (ZOVA_WriterHistory_Sample *s : samples) PRESWriterHistoryDriver_finish(driver, s, &manual_.now, worker_);
    // Emptied so that no loan is given back twice. For the same reason a test that finishes a
    // sample itself has to take it out of samples.
    samples.clear();
  }

  PRESParticipant *participant_ = nullptr;
  WrappedPlugin wrapped;
  RecordingDriverListener listener;
  PRESWriterHistoryDriverListenerStorage storage{};
  PRESWriterHistoryDriverProperty property{};
  PRESWriterHistoryDriver *driver = nullptr;
  // Set it before make(), which sizes the arrays and numbers the sessions from it.
  int32_t sessions = 1;
  bool autoEnable = true;
  std::vector<int32_t> sessionIds;
  std::vector<REDASequenceNumber> firstSn, lastSn, lowestUnackSn;
  // Has the same value as virtualGuid, so by default the writer writes under its own identity; a
  // test that needs the two to differ changes one before make().
  MIGRtpsGuid writerGuid{{0x0A0B0C0D, 0x01020304, 1}, 0x102};
  MIGRtpsGuid virtualGuid{{0x0A0B0C0D, 0x01020304, 1}, 0x102};
  ZOVA_WriterHistory_OriginalWriterInfo groupInfo{};
  PRESPsWriterWriteParams params{};
  PRESOriginalWriterInfo identityOut{};
  int32_t failReason = 0;
  // Loans not yet given back, in the order the writes produced them.
  std::vector<ZOVA_WriterHistory_Sample *> samples;
  std::vector<std::unique_ptr<TestType>> types_;
};

}  // namespace korvane::test
