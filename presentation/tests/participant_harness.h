// Test harness for the presentation participant: a worker factory and worker, a table database
// with the participant's area (level 10), a participant record with the default property, a
// clock the test moves by hand, and a recording security forwarder that fills every slot.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "netio/configurator_util.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_lifecycle.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_new.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/tests/pres_log_capture.h"
#include "protocol/tests/facade_fixture.h"
#include "testsupport/test_ports.h"
#include "transports/tests/shmem_keys.h"
#include "transports/tests/udp_fixture.h"

namespace korvane::test {

// A type plug-in with every operation a type registration asks for, of a type without a key; each
// data operation is the given function.
inline PRESTypePlugin unkeyedTypePlugin(void (*operation)()) {
  // Zeroed first, so a slot that is not set below is null and not an arbitrary address.
  PRESTypePlugin p{};
  // There is no per-participant data, so attaching gives null and detaching has nothing to
  // release.
  p.onParticipantAttached = [](void *, const PRESTypePluginParticipantInfo *, int, void *,
                               const QEXCdrTypeCode *) -> PRESTypePluginParticipantData { return nullptr; };
  p.onParticipantDetached = [](PRESTypePluginParticipantData) {};
  // Takes the slot's own function pointer type from decltype and casts operation to it, so one
  // function can sit in slots of different signatures. The operation sees none of the arguments a
  // caller passes.
  auto fill = [operation](auto &slot) { slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(operation); };
  fill(p.copySampleFnc);
  fill(p.createSampleFnc);
  fill(p.destroySampleFnc);
  fill(p.serializeFnc);
  fill(p.deserializeFnc);
  fill(p.getSampleFnc);
  fill(p.returnSampleFnc);
  fill(p.getSerializedSampleMaxSizeFnc);
  p.getKeyKindFnc = []() { return PRES_TYPEPLUGIN_NO_KEY; };
  p.languageKind = PRES_TYPEPLUGIN_GENERATED_TYPE;
  return p;
}

// A property list the caller owns.
struct Properties {
  // Each entry holds raw pointers into text: entry i uses text[2i] for its name and text[2i + 1]
  // for its value. A copy of the struct still points into the original's strings and entries, so
  // the original has to stay alive while the copy is used.
  std::vector<PRESProperty> entries;
  std::vector<std::string> text;
  PRESPropertyQosPolicy policy{};
  explicit Properties(std::initializer_list<std::pair<const char *, const char *>> list)
      : Properties(std::vector<std::pair<const char *, const char *>>(list)) {}
  explicit Properties(const std::vector<std::pair<const char *, const char *>> &list) {
    // Reserving room for two strings per pair (6 for 3 pairs) keeps the vector from reallocating
    // in the loop. A reallocation would move the strings, and a short string can hold its
    // characters inside the object, so the pointers already put in entries would dangle.
    text.reserve(2 * list.size());
    for (const auto &[n, v] : list) {
      text.emplace_back(n);
      // Taken before the value is appended; it stays good only because of the reserve above.
      char *name = text.back().data();
      text.emplace_back(v);
      entries.push_back({name, text.back().data(), 0});
    }
    // Maximum equals length, so the list counts as full; an empty list gives 0 for both.
    policy._maximum = policy._length = static_cast<uint32_t>(entries.size());
    // Set after the loop, because entries itself may reallocate while it grows.
    policy._buffer = entries.data();
  }
};

// A clock the test moves by hand.
struct ManualClock {
  // Has to stay the first member: getTime turns the address of base back into the ManualClock.
  QEXClock base{};
  // Starts at 100 seconds, so a test can also look at times before now without going below zero.
  // It is a plain value, so move it only while no other thread reads the clock.
  QEXNtpTime now{100, 0};
  std::atomic<int> reads{0};  // the readings taken, by any thread
  ManualClock() { base.getTime = &getTime; }
  static bool getTime(QEXClock *clock, QEXNtpTime *t) {
    auto *me = reinterpret_cast<ManualClock *>(clock);
    // Relaxed order is enough, because the counter only counts and no other data is published
    // through it.
    me->reads.fetch_add(1, std::memory_order_relaxed);
    *t = me->now;
    return true;
  }
};

// A participant record on a real table database, with its remote-participant and ignore tables.
class ParticipantRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 64 is the room for per-worker objects, which table cursors use up; ParticipantTest makes the
    // same number a member so that a subclass can raise it.
    factory_ = REDAWorkerFactory_new(64);
    ASSERT_NE(factory_, nullptr);
    worker_ = REDAWorkerFactory_createWorker(factory_, "participant test");
    adminEa_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    database_ = REDADatabase_new(factory_, adminEa_, nullptr, worker_);
    ASSERT_NE(database_, nullptr);
    // The record is put together by hand and not with PRESParticipant_new, so only the fields set
    // below and, when asked for, the remote tables are ready. A test that reaches another part of
    // the participant has to set that part up itself.
    me_ = std::make_unique<PRESParticipant>();
    PRESParticipantProperty_getDefault(&me_->_property);
    // Tests build GUIDs inside and outside this participant from the prefix {1, 2, 3}, so a change
    // here reaches their expected values.
    me_->_parent.guid = {{1, 2, 3}, 0x1C1};
    me_->tableDatabase = database_;
    me_->tableEa = REDADatabase_createExclusiveArea(database_, 10, worker_);
    ASSERT_NE(me_->tableEa, nullptr);
    me_->clock = &clock_.base;
    // Both rates start at the largest time the type can hold; a test about liveliness periods sets
    // its own.
    me_->livelinessRate = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    me_->secureLivelinessRate = me_->livelinessRate;
    me_->lastLivelinessUpdateMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    REDAInlineList_init(&me_->serviceList);
    REDAInlineList_init(&me_->_securityState.remoteInterceptorHandleList);
    // The flag is read once, here, so it has to be settled before SetUp runs.
    if (withRemoteTables_) {
      ASSERT_EQ(PRESParticipant_createRemoteParticipantTable(me_.get(), worker_), 1);
      ASSERT_EQ(PRESParticipant_createIgnoreTables(me_.get(), worker_), 1);
    }
  }
  void TearDown() override {
    // Called whether or not SetUp made the tables, so tables that a test created itself through
    // the record are covered too. It has to come before the cleanup below, which checks that no
    // table is left.
    PRESParticipant_destroyRemoteTables(me_.get(), worker_);
    QEXOsapiSemaphore_delete(me_->lastLivelinessUpdateMutex);
    REDADatabase_destroyExclusiveArea(database_, me_->tableEa, worker_);
    // The cleanup reports through canBeDeleted whether the database is empty. A test that leaves a
    // table behind therefore fails here, before the delete.
    int canBeDeleted = 0;
    EXPECT_EQ(REDADatabase_cleanup(database_, &canBeDeleted, worker_), 1);
    EXPECT_EQ(canBeDeleted, 1) << "a table was left behind";
    EXPECT_EQ(REDADatabase_delete(database_, worker_), 1);
    // The administration area was given to the database when it was made, so it goes only after
    // the database; the worker and then the factory that made both go last.
    REDAWorkerFactory_destroyExclusiveArea(factory_, adminEa_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  // Inserts one record through the worker's cursor of a table.
  void insert(REDACursorPerWorker *perWorker, const void *key, const void *ro, const void *rw) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, perWorker->_objectPerWorker));
    // The ASSERT macros leave only this function, so a test that cannot go on after a failed
    // insert has to check HasFatalFailure() itself.
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    // The read-write area decides the route: with one, the record is asserted together with its
    // contents under the table's exclusive area; a null rw is for tables whose records have only a
    // key and a read-only part.
    if (rw != nullptr) {
      ASSERT_TRUE(REDACursor_assertAndReplaceRecord(c, nullptr, nullptr, nullptr, key, ro, rw, me_->tableEa));
      // This route leaves the read-write area open on the cursor, so it is closed before the
      // cursor is finished.
      REDACursor_finishReadWriteArea(c);
    } else {
      ASSERT_TRUE(REDACursor_assertRecord(c, nullptr, nullptr, nullptr, key, ro));
    }
    REDACursor_finish(c);
  }

  // The worker's first cursor on "remoteParticipant".
  REDACursor *remoteParticipantCursor() {
    return static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->remoteParticipantCursorPerWorker->_objectPerWorker));
  }
  // The weak reference of the remote participant's record.
  REDAWeakReference remoteParticipantWeakReference(const MIGRtpsGuidPrefix &key) {
    // Zeroed, so when a step below fails the caller gets an empty reference along with the
    // reported failure.
    REDAWeakReference wr{};
    REDACursor *c = remoteParticipantCursor();
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; the
    // cursor is therefore finished on every path.
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    EXPECT_TRUE(REDACursor_lockTable(c, nullptr));
    EXPECT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &key));
    EXPECT_TRUE(REDACursor_getWeakReference(c, nullptr, &wr));
    REDACursor_finish(c);
    return wr;
  }
  // A copy of the remote participant's read-write area, or nothing when there is no record.
  std::unique_ptr<PRESRemoteParticipantRW> readRemoteParticipant(const MIGRtpsGuidPrefix &key) {
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    REDACursor *c = remoteParticipantCursor();
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    // Unlike in the neighbouring helpers, a missing record is an answer here and not a failure:
    // the lookup gives false, the copy is skipped and the caller gets null. A copy that fails ends
    // the same way.
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &key) &&
                       REDACursor_copyReadWriteArea(c, nullptr, rw.get(), static_cast<int>(sizeof *rw), 0, 0);
    REDACursor_finish(c);
    if (!found) rw.reset();
    return rw;
  }
  // Changes the remote participant's read-write area in place.
  template <typename F>
  void modifyRemoteParticipant(const MIGRtpsGuidPrefix &key, F change) {
    REDACursor *c = remoteParticipantCursor();
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &key));
    // Gives the area inside the table and not a copy, so change works on the stored record and
    // must not keep the pointer after it returns.
    auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    // The cursor is still started here. The callback must not use the other helpers of this
    // fixture, which would start the same cursor again.
    change(rw);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }
  // Removes the remote participant's record, or every record without a key; the finalizer runs at
  // the database's next cleanup.
  void removeRemoteParticipants(const MIGRtpsGuidPrefix *key = nullptr) {
    REDACursor *c = remoteParticipantCursor();
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    if (key != nullptr) {
      // A key without a record is passed over silently, so a test that needs the record to have
      // existed has to check that first.
      if (REDACursor_gotoKeyEqual(c, nullptr, key)) REDACursor_removeRecord(c, nullptr, nullptr);
    } else {
      // The cursor is placed before the first record, and each turn steps to a record and then
      // removes it, so an empty table ends the loop at once.
      REDACursor_gotoTop(c);
      while (REDACursor_gotoNext(c)) REDACursor_removeRecord(c, nullptr, nullptr);
    }
    REDACursor_finish(c);
  }

  bool withRemoteTables_ = true;  // a test of the tables themselves clears it in its constructor
  // Built with the fixture and destroyed after TearDown, so it spans both SetUp and TearDown.
  PresLogCapture log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *adminEa_ = nullptr;
  REDADatabase *database_ = nullptr;
  // Its base is what the participant's clock field points to; a test advances time by writing
  // clock_.now.
  ManualClock clock_;
  // Declared last and so destroyed first, while the clock it points to still exists.
  std::unique_ptr<PRESParticipant> me_;
};

// A security forwarder whose every slot records its call by name. The slots the presentation
// layer calls answer with the recorder's scripted verdicts (1 unless named in failing) and keep
// their arguments; the others are filled so that the creation checks pass, and fail the test when
// called. No answer ever makes a security-channel sample (the crypto tokens message stays null).
struct RecordingSecurityForwarder {
  // Calls in the order they came, with repeats. A call that was told to fail is in the list too,
  // because answer() adds the name before it looks at failing.
  std::vector<std::string> calls;
  // Names must match the strings passed to answer() exactly, and stay in force until the test
  // takes them out. A named slot answers 0, or a null handle where it returns a handle. The log,
  // pre-authentication and sample size slots ignore the verdict.
  std::vector<std::string> failing;
  int32_t category = 2;  // what preprocessInterceptorSubmsg reports
  // Replaced and not appended to at each call that keeps handles. A slot that keeps none, such as
  // returnIdentityToken, leaves those of an earlier call, so check calls as well.
  std::vector<PRESSecurityHandle> handles;  // the last call's handle arguments
  PRESTrustedState trustedState{};
  // The security plug-ins' log: level and message.
  std::vector<std::pair<int32_t, std::string>> logs;
  // Authentication: the validation result and the handles it gives.
  int32_t preAuthenticatedResult = PRES_VALIDATION_OK;
  // The handles given out are made-up values that differ from each other, so a test can tell which
  // one comes back in a later call. They are to be compared and not followed.
  PRESSecurityHandle identityHandleOut = reinterpret_cast<PRESSecurityHandle>(0x1D);
  // Null unless a test sets it, which goes with the default result: validation is over at once and
  // no handshake is left open.
  PRESSecurityHandle handshakeHandleOut = nullptr;
  PRESTrustedParticipantInfo trustedInfo{};
  // Authorization: the handles it gives (a null interceptor handle: the crypto plug-in made none).
  PRESSecurityHandle permissionsHandleOut = reinterpret_cast<PRESSecurityHandle>(0x9E);
  PRESSecurityHandle sharedSecretHandleOut = reinterpret_cast<PRESSecurityHandle>(0x5E);
  PRESSecurityHandle interceptorHandleOut = reinterpret_cast<PRESSecurityHandle>(0xC1);
  // Only the address is kept, unlike trustedState, which is a copy. Compare it, or read through it
  // only while the caller's state still exists.
  const PRESTrustedState *verifiedTrustedState = nullptr;
  // Endpoints.
  uint32_t endpointAttributes = 0;
  // -1 means that no slot taking an endpoint type has been called yet.
  int32_t lastEndpointType = -1;
  MIGRtpsGuid lastEndpointGuid{};
  PRESSecurityHandle matchedEndpointHandle = reinterpret_cast<PRESSecurityHandle>(0xE1);
  PRESSecurityHandle localEndpointHandle = reinterpret_cast<PRESSecurityHandle>(0xE2);
  // The table to hand to the participant. Its functions capture nothing and reach this recorder
  // through current, so the recorder has to outlive each call through the table.
  PRESSecurityForwarder table{};

  // The slots receive a participant and not the recorder, so this pointer is their only way back
  // to it. That allows one recorder at a time: a second one takes over the calls of both tables,
  // and destroying either clears the pointer.
  static inline RecordingSecurityForwarder *current = nullptr;

  RecordingSecurityForwarder() {
    current = this;
    PRESSecurityForwarder &t = table;
    t.returnIdentityHandle = [](PRESParticipant *, PRESSecurityHandle h) { return record("returnIdentityHandle", h); };
    t.returnIdentityToken = [](PRESParticipant *, PRESIdentityToken *) { return answer("returnIdentityToken"); };
    t.returnPermissionsHandle = [](PRESParticipant *, PRESSecurityHandle h) {
      return record("returnPermissionsHandle", h);
    };
    t.returnPermissionsToken = [](PRESParticipant *, PRESPermissionsToken *) {
      return answer("returnPermissionsToken");
    };
    t.unregisterParticipant = [](PRESParticipant *, PRESSecurityHandle h) {
      return record("unregisterParticipant", h);
    };
    // A null message is kept as an empty string. The slot returns nothing, so naming "log" in
    // failing changes nothing.
    t.log = [](PRESParticipant *, int32_t level, const char *, const char *, const char *message) {
      current->logs.emplace_back(level, message != nullptr ? message : "");
      answer("log");
    };
    t.returnHandshakeHandle = [](PRESParticipant *, PRESSecurityHandle h) {
      return record("returnHandshakeHandle", h);
    };
    t.returnSharedSecretHandle = [](PRESParticipant *, PRESSecurityHandle h) {
      return record("returnSharedSecretHandle", h);
    };
    t.setLocalParticipantTrustedState = [](PRESParticipant *, PRESSecurityHandle h, const PRESTrustedState *s) {
      // A copy, so the test can read the state after the caller's own is gone.
      current->trustedState = *s;
      return record("setLocalParticipantTrustedState", h);
    };
    t.getPreAuthenticatedRemoteParticipantSecurityState =
        [](PRESParticipant *, PRESSecurityHandle *identity, PRESSecurityHandle *handshake,
           PRESSecurityChannelSample **, PRESSecurityChannelSample *, const void *, PRESSecurityHandle,
           const PRESIdentityToken *, const MIGRtpsGuidPrefix *, const PRESParticipantSerializedData *,
           const PRESTrustedParticipantInfo *info) -> int32_t {
      // The verdict is dropped, because this slot returns a validation code and not 1 or 0. Script
      // its outcome with preAuthenticatedResult; the two handles are written whatever that result
      // is.
      answer("getPreAuthenticatedRemoteParticipantSecurityState");
      *identity = current->identityHandleOut;
      *handshake = current->handshakeHandleOut;
      current->trustedInfo = *info;
      return current->preAuthenticatedResult;
    };
    t.getAuthenticatedRemoteParticipantSecurityState =
        [](PRESParticipant *, PRESSecurityHandle *permissions, PRESSecurityHandle *sharedSecret,
           PRESSecurityHandle *interceptor, PRESSecurityChannelSample **cryptoTokens, PRESSecurityHandle handshake,
           PRESSecurityHandle identity, PRESSecurityHandle, const PRESParticipantParameter *, PRESSecurityHandle,
           PRESSecurityHandle, const PRESParticipantSecurity *, int32_t, const MIGRtpsGuidPrefix *) {
          // Kept as handshake, then identity. verifyRemoteParticipantTrustedState keeps the same
          // two the other way round.
          current->handles = {handshake, identity};
          EXPECT_EQ(nullptr, *cryptoTokens) << "the crypto tokens message must be none on entry";
          // On a scripted failure the three output handles are left as the caller had them, so a
          // test can see whether the caller uses them without a success.
          if (!answer("getAuthenticatedRemoteParticipantSecurityState")) return 0;
          *permissions = current->permissionsHandleOut;
          *sharedSecret = current->sharedSecretHandleOut;
          *interceptor = current->interceptorHandleOut;
          return 1;
        };
    t.verifyRemoteParticipantTrustedState = [](PRESParticipant *, PRESSecurityHandle identity,
                                               PRESSecurityHandle handshake, const PRESTrustedState *state) {
      current->handles = {identity, handshake};
      current->verifiedTrustedState = state;
      return answer("verifyRemoteParticipantTrustedState");
    };
    t.getEndpointAttributes = [](PRESParticipant *, uint32_t *mask, PRESSecurityHandle permissions,
                                 const MIGRtpsGuid *guid, const char *, int32_t type) {
      // The mask is written before the verdict is given, so even a scripted failure leaves
      // endpointAttributes in it.
      current->handles = {permissions};
      current->lastEndpointGuid = *guid;
      current->lastEndpointType = type;
      *mask = current->endpointAttributes;
      return answer("getEndpointAttributes");
    };
    t.unregisterDataReader = [](PRESParticipant *, PRESSecurityHandle h) { return record("unregisterDataReader", h); };
    t.unregisterDataWriter = [](PRESParticipant *, PRESSecurityHandle h) { return record("unregisterDataWriter", h); };
    t.checkRemoteDataReader = [](PRESParticipant *, PRESSecurityHandle permissions, const MIGRtpsGuid *guid,
                                 const PRESPsSubscriptionParameter *) {
      // Guid and permissions are kept apart: the guid goes to lastEndpointGuid, which the writer
      // check below shares, and record() stores the handle.
      current->lastEndpointGuid = *guid;
      return record("checkRemoteDataReader", permissions);
    };
    t.checkRemoteDataWriter = [](PRESParticipant *, PRESSecurityHandle permissions, const MIGRtpsGuid *guid,
                                 const PRESPsPublicationParameter *) {
      current->lastEndpointGuid = *guid;
      return record("checkRemoteDataWriter", permissions);
    };
    t.registerMatchedRemoteEndpoint = [](PRESParticipant *, PRESSecurityHandle local, PRESSecurityHandle remote,
                                         PRESSecurityHandle secret, int32_t type) -> PRESSecurityHandle {
      // Order is local, remote, shared secret. The shared secret tells this call from
      // checkMatchPermissions, which keeps only the first two.
      current->handles = {local, remote, secret};
      current->lastEndpointType = type;
      // This slot reports failure as a null handle, so a 0 verdict is turned into null.
      return answer("registerMatchedRemoteEndpoint") ? current->matchedEndpointHandle : nullptr;
    };
    t.checkMatchPermissions = [](PRESParticipant *, PRESSecurityHandle local, PRESSecurityHandle remote,
                                 int32_t type) {
      current->handles = {local, remote};
      current->lastEndpointType = type;
      return answer("checkMatchPermissions");
    };
    t.transformIncomingRtpsMessage = [](PRESParticipant *, void *, const void *, PRESSecurityHandle local,
                                        PRESSecurityHandle remote) {
      // The message buffers are not touched; only the two handles and the verdict are of interest.
      current->handles = {local, remote};
      return answer("transformIncomingRtpsMessage");
    };
    t.preprocessInterceptorSubmsg = [](PRESParticipant *, int32_t *category, PRESSecurityHandle *writer,
                                       PRESSecurityHandle *reader, const void *, PRESSecurityHandle local,
                                       PRESSecurityHandle remote) {
      *category = current->category;
      *writer = reinterpret_cast<PRESSecurityHandle>(0x11);
      *reader = reinterpret_cast<PRESSecurityHandle>(0x22);
      // The outputs are set whatever the verdict: writer 0x11 and reader 0x22. The two values
      // differ so that a test can see which of them reaches the submessage transforms below.
      current->handles = {local, remote};
      return answer("preprocessInterceptorSubmsg");
    };
    t.transformIncomingDataWriterSubmessage = [](PRESParticipant *, void *, const void *, PRESSecurityHandle reader,
                                                 PRESSecurityHandle writer) {
      // Kept in argument order, reader first. The reader submessage slot below has the writer
      // first, so the same pair shows up there reversed.
      current->handles = {reader, writer};
      return answer("transformIncomingDataWriterSubmessage");
    };
    t.transformIncomingDataReaderSubmessage = [](PRESParticipant *, void *, const void *, PRESSecurityHandle writer,
                                                 PRESSecurityHandle reader) {
      current->handles = {writer, reader};
      return answer("transformIncomingDataReaderSubmessage");
    };
    t.getTransformedOutgoingSerializedSampleSize = [](PRESParticipant *, int32_t size) {
      // The size comes back unchanged, as if protection added no bytes, and the verdict is dropped
      // because the result is a size.
      answer("getTransformedOutgoingSerializedSampleSize");
      return size;
    };
    t.registerLocalDataReader = [](PRESParticipant *, PRESSecurityHandle h,
                                   const PRESPropertyQosPolicy *) -> PRESSecurityHandle {
      // Keeps the handle passed in, while the result is localEndpointHandle, or null on a scripted
      // failure; the writer slot below does the same.
      current->handles = {h};
      return answer("registerLocalDataReader") ? current->localEndpointHandle : nullptr;
    };
    t.registerLocalDataWriter = [](PRESParticipant *, PRESSecurityHandle h,
                                   const PRESPropertyQosPolicy *) -> PRESSecurityHandle {
      current->handles = {h};
      return answer("registerLocalDataWriter") ? current->localEndpointHandle : nullptr;
    };
    t.transformOutgoingDataWriterSubmessage = [](PRESParticipant *, REDABuffer *, const REDABuffer *, int,
                                                 PRESSecurityHandle h, REDAInlineList *) {
      // The three outgoing transforms write nothing to the output buffer or the list. A caller
      // gets 1 with its output as it was, so tests can check the call but not the bytes.
      return record("transformOutgoingDataWriterSubmessage", h);
    };
    t.transformOutgoingDataReaderSubmessage = [](PRESParticipant *, REDABuffer *, const REDABuffer *, int,
                                                 PRESSecurityHandle h, REDAInlineList *) {
      return record("transformOutgoingDataReaderSubmessage", h);
    };
    t.transformOutgoingRtpsMessage = [](PRESParticipant *, REDABuffer *, const REDABuffer *, int,
                                        PRESSecurityHandle h, REDAInlineList *) {
      return record("transformOutgoingRtpsMessage", h);
    };
    // The slots the layers above call: present, and a test that reaches one fails.
    PRESSecurityForwarderOperation other = [] { ADD_FAILURE() << "an unexpected forwarder slot was called"; };
    for (PRESSecurityForwarderOperation *slot :
         {&t.getMaxPrivateSignatureSize, &t.privateSign, &t.assertLocalEndpointInterceptorState,
          &t.transformOutgoingSerializedData, &t.transformIncomingSerializedData,
          &t.setLocalDataWriterInterceptorState, &t.transformOutgoingLocalDataWriterInterceptorState,
          &t.transformIncomingLocalDataWriterInterceptorState}) {
      *slot = other;
    }
    // The handshake, token and signature slots: present, and a test that reaches one fails.
    t.verifyPrivateSignature = [](PRESParticipant *, const PRESSecurityOctets *, const PRESSecurityOctets *,
                                  PRESSecurityHandle) {
      // ADD_FAILURE marks the test as failed but does not leave the function, so a value still has
      // to be returned.
      ADD_FAILURE() << "verifyPrivateSignature called";
      return 0;
    };
    t.beginHandshakeReply = [](PRESParticipant *, PRESSecurityHandle *, PRESSecurityChannelSample *,
                               const PRESSecurityChannelSample *, PRESSecurityHandle, PRESSecurityHandle,
                               const MIGRtpsGuidPrefix *, const PRESParticipantSerializedData *) -> int32_t {
      ADD_FAILURE() << "beginHandshakeReply called";
      return 1;
    };
    t.processHandshake = [](PRESParticipant *, PRESSecurityChannelSample *, const PRESSecurityChannelSample *,
                            PRESSecurityHandle, const MIGRtpsGuidPrefix *) -> int32_t {
      ADD_FAILURE() << "processHandshake called";
      return 1;
    };
    t.setRemoteParticipantInterceptorState = [](PRESParticipant *, PRESSecurityHandle, PRESSecurityHandle,
                                                const PRESSecurityChannelSample *) {
      ADD_FAILURE() << "setRemoteParticipantInterceptorState called";
      return 0;
    };
    // The three slots have one signature and share one function, so a call to either of these is
    // also reported as "setRemoteParticipantInterceptorState called".
    t.setRemoteDataWriterInterceptorState = t.setRemoteParticipantInterceptorState;
    t.setRemoteDataReaderInterceptorState = t.setRemoteParticipantInterceptorState;
  }
  // After this a call through the table would follow a null pointer, so the participant has to let
  // go of the table first.
  ~RecordingSecurityForwarder() { current = nullptr; }
  // For slots with one handle of interest: makes it the only entry in handles, then lets answer()
  // journal the name and give the verdict.
  static int record(const char *name, PRESSecurityHandle h) {
    current->handles = {h};
    return answer(name);
  }
  // Adds the name first and then searches failing. With failing = {"log"}, answer("log") gives 0
  // and answer("logs") gives 1, because the whole name has to match.
  static int answer(const char *name) {
    current->calls.emplace_back(name);
    for (const std::string &f : current->failing) {
      if (f == name) return 0;
    }
    return 1;
  }
  // With calls {"log", "returnIdentityHandle", "log"}, count("log") gives 2; a name that was not
  // called gives 0.
  int count(const char *name) const {
    int n = 0;
    for (const std::string &c : calls) n += c == name ? 1 : 0;
    return n;
  }
};

// A publish/subscribe service record whose every slot is filled; each call is journaled as
// "<tag>:<operation>" in the shared journal, and the answers are the record's settings. Several
// instances make several services.
struct RecordingPubSubService {
  PRESService ops{};  // first, so the record's address is the service's
  // Tells services apart in a shared journal: tag "a" makes entries such as "a:createGroup".
  std::string tag;
  // Not owned and not checked for null by note(), so a journal has to be given and has to outlive
  // the service. When services share one, the order of calls across them can be compared.
  std::vector<std::string> *journal = nullptr;
  int result = 1;             // what the operations that answer 1 / 0 return
  int32_t removedCount = 0;   // what removeRemoteEndpointsByTopic reports
  // Null unless set, so by default an object id that is not in entities is reported as not found.
  void *entity = nullptr;     // what lookupEntity answers for an object id not in entities
  std::vector<std::pair<MIGRtpsObjectId, void *>> entities;  // lookupEntity's answers by object id
  const PRESPsServiceBuiltinChannelForwarder *forwarder = nullptr;  // what getBuiltinChannelForwarder answers
  int groups = 0;
  PRESLocalEndpoint *endpoint = nullptr;  // what createLocalEndpoint returns
  // The arguments of the last createLocalEndpoint.
  REDAWeakReference lastLocalTopicWR{};
  // The address as passed, not a copy of the plug-in, so that a test can check which one was
  // handed on.
  PRESTypePlugin *lastTypePlugin = nullptr;
  MIGRtpsGuid lastPattern{};
  void *lastListener = nullptr;
  // With keepAsserted, the remote endpoints asserted, with copies of their properties (the one that
  // fits the GUID's kind: a writer for kinds 2 and 3, else a reader) and their topic names;
  // assertFailReason (when set) is what assertRemoteEndpoint reports.
  struct AssertedEndpoint {
    // The structure copies are shallow, so the name pointers inside them may be stale once the
    // call is over. Read topic and typeName below instead, which hold their own characters.
    MIGRtpsGuid guid;
    bool isWriter;
    PRESPsRemoteWriterProperty writer;
    PRESPsRemoteReaderProperty reader;
    std::string topic;
    std::string typeName;
  };
  // In order of arrival. An endpoint asserted twice is listed twice, and entries are added even
  // when the answer is a failure.
  std::vector<AssertedEndpoint> asserted;
  bool keepAsserted = false;  // the properties are a remote writer's or reader's (the callers' choice)
  int assertFailReason = 0;

  // Fills the method table with functions that capture nothing; each gets back to its recorder
  // with of(s), so several services keep separate answers and arguments.
  RecordingPubSubService(const char *t, std::vector<std::string> *j) : tag(t), journal(j) {
    PRESService &o = ops;
    o.createGroup = [](PRESService *s, int *, int *, int32_t, const void *, const void *, PRESStatusKind,
                       REDAExclusiveArea *, REDAWorker *) -> PRESGroup * {
      // Journals the call and gives no group, so a caller sees a creation that failed. groups is
      // left alone, because only the test sets it.
      note(s, "createGroup");
      return nullptr;
    };
    o.destroyGroup = [](PRESService *s, int *failReason, PRESGroup *, REDAWorker *) {
      // An easily recognised reason, written whatever the result is, so that a test can check that
      // the caller passes it on.
      if (failReason != nullptr) *failReason = 0x4321;
      return note(s, "destroyGroup");
    };
    // Answers from groups alone and is not journaled, so polling it does not disturb an expected
    // list of calls.
    o.hasGroup = [](PRESService *s, REDAWorker *) { return of(s)->groups > 0 ? 1 : 0; };
    o.createLocalEndpoint = [](PRESService *s, int *, void *, PRESGroup *, const REDAWeakReference *topicWR,
                               PRESTypePlugin *plugin, int32_t, const void *, const void *, PRESStatusKind,
                               REDAWorker *) -> PRESLocalEndpoint * {
      note(s, "createLocalEndpoint");
      // The topic reference is copied without a null check, so a caller has to pass one.
      of(s)->lastLocalTopicWR = *topicWR;
      of(s)->lastTypePlugin = plugin;
      return of(s)->endpoint;
    };
    o.destroyLocalEndpoint = [](PRESService *s, int *, PRESGroup *, PRESLocalEndpoint *, REDAWorker *) {
      return note(s, "destroyLocalEndpoint");
    };
    o.assertRemoteEndpoint = [](PRESService *s, int *failReason, const MIGRtpsGuid *guid, const void *property,
                                REDAWorker *) {
      // The property is not looked at on this path, so tests that do not set keepAsserted may pass
      // something that is not a remote writer's or reader's property.
      if (!of(s)->keepAsserted) {
        if (of(s)->assertFailReason != 0 && failReason != nullptr) *failReason = of(s)->assertFailReason;
        return note(s, "assertRemoteEndpoint");
      }
      AssertedEndpoint e{};
      e.guid = *guid;
      // The low six bits of the object id give the kind. For 0x102 they are 2, a writer; for 0x107
      // they are 7, which is taken as a reader.
      const uint32_t kind = guid->objectId & 0x3Fu;
      e.isWriter = kind == 2 || kind == 3;
      if (e.isWriter) {
        // The cast follows the kind found in the GUID, so the caller's property has to be of the
        // matching structure; nothing here could notice a wrong one.
        e.writer = *static_cast<const PRESPsRemoteWriterProperty *>(property);
        // A std::string cannot be built from a null pointer, so a missing name is kept as an empty
        // one and the two cannot be told apart.
        e.topic = e.writer.parameter.topic != nullptr ? e.writer.parameter.topic : "";
        e.typeName = e.writer.parameter.typeName != nullptr ? e.writer.parameter.typeName : "";
      } else {
        e.reader = *static_cast<const PRESPsRemoteReaderProperty *>(property);
        e.topic = e.reader.parameter.topic != nullptr ? e.reader.parameter.topic : "";
        e.typeName = e.reader.parameter.typeName != nullptr ? e.reader.parameter.typeName : "";
      }
      of(s)->asserted.push_back(e);
      // The reason is set apart from the return value, which comes from result. A test that wants
      // a refusal sets result to 0 as well.
      if (of(s)->assertFailReason != 0 && failReason != nullptr) *failReason = of(s)->assertFailReason;
      return note(s, "assertRemoteEndpoint");
    };
    o.removeRemoteEndpoint = [](PRESService *s, int *, const MIGRtpsGuid *, REDAWorker *) {
      return note(s, "removeRemoteEndpoint");
    };
    o.removeRemoteEndpointsByTopic = [](PRESService *s, int *, int32_t *count, const REDAWeakReference *,
                                        REDAWorker *) {
      *count = of(s)->removedCount;
      // The count is written whatever the result, so a failure can be combined with a number of
      // endpoints already removed.
      return note(s, "removeRemoteEndpointsByTopic");
    };
    o.removeMatchingRemoteEndpoints = [](PRESService *s, const MIGRtpsGuid *pattern, int includeAll, REDAWorker *) {
      of(s)->lastPattern = *pattern;
      // The flag becomes part of the entry: a non-zero includeAll is journaled with ":1", zero
      // with ":0".
      return note(s, includeAll ? "removeMatchingRemoteEndpoints:1" : "removeMatchingRemoteEndpoints:0");
    };
    o.unregisterRemoteEndpoint = [](PRESService *s, int *, const MIGRtpsGuid *, REDAWorker *) {
      return note(s, "unregisterRemoteEndpoint");
    };
    o.unregisterMatchingRemoteEndpoints = [](PRESService *s, const MIGRtpsGuid *pattern, REDAWorker *) {
      // Goes to the same field as the pattern of removeMatchingRemoteEndpoints, so only the later
      // of the two calls can be read back.
      of(s)->lastPattern = *pattern;
      return note(s, "unregisterMatchingRemoteEndpoints");
    };
    o.notifyOfTopicDataChange = [](PRESService *s, const REDAWeakReference *, const PRESSequenceOctet *,
                                   REDAWorker *) { return note(s, "notifyOfTopicDataChange"); };
    o.setLocalEndpointConfigListener = [](PRESService *s, void *l, REDAWorker *) {
      // Local and remote listeners share this one field: after both are set, both getters give the
      // one set last.
      of(s)->lastListener = l;
      return note(s, "setLocalEndpointConfigListener");
    };
    o.getLocalEndpointConfigListener = [](PRESService *s) { return of(s)->lastListener; };
    o.setRemoteEndpointConfigListener = [](PRESService *s, void *l, REDAWorker *) {
      of(s)->lastListener = l;
      return note(s, "setRemoteEndpointConfigListener");
    };
    o.getRemoteEndpointConfigListener = [](PRESService *s) { return of(s)->lastListener; };
    o.lookupEntity = [](PRESService *s, int *, const MIGRtpsGuid *guid, REDAWorker *) {
      note(s, "lookupEntity");
      // The first entry with the object id wins, and its pointer is returned even when it is null.
      // The GUID's prefix is not compared.
      for (const auto &e : of(s)->entities) {
        if (e.first == guid->objectId) return e.second;
      }
      return of(s)->entity;
    };
    o.getBuiltinChannelForwarder = [](PRESService *s) {
      note(s, "getBuiltinChannelForwarder");
      return of(s)->forwarder;
    };
    o.dispatchBuiltinChannelSample = [](PRESService *s, void *, const char *, int32_t, void *, void *, void *,
                                        REDAWorker *) { return note(s, "dispatchBuiltinChannelSample"); };
    o.enableAllEntities = [](PRESService *s, int *, REDAWorker *) { return note(s, "enableAllEntities"); };
    o.destroyAllEntities = [](PRESService *s, int *, REDAWorker *) { return note(s, "destroyAllEntities"); };
    // Has no return value, so result does not reach the caller here.
    o.cleanup = [](PRESService *s, REDAWorker *) { note(s, "cleanup"); };
    o.finalizeFilteredRemoteReader = [](PRESService *s, const REDAWeakReference *, REDAWorker *) {
      return note(s, "finalizeFilteredRemoteReader");
    };
    o.finalizeFilteredTypeWriter = [](PRESService *s, const REDAWeakReference *, REDAWorker *) {
      return note(s, "finalizeFilteredTypeWriter");
    };
  }
  // What a test registers with the participant. It points into this object, so the recorder must
  // neither move nor go away while it is registered.
  PRESService *service() { return &ops; }
  // The reverse of service(). It holds only while ops is the first member; a member placed before
  // it would shift the address.
  static RecordingPubSubService *of(PRESService *s) { return reinterpret_cast<RecordingPubSubService *>(s); }
  // Writes the entry and returns result, so a slot can do both in one return statement.
  static int note(PRESService *s, const char *operation) {
    of(s)->journal->push_back(of(s)->tag + ":" + operation);
    return of(s)->result;
  }
};

// A local participant configuration listener that journals its calls by slot name (also into a
// shared journal, as "listener:<slot>", when one is given) and keeps the arguments of the remote
// slots. Slot 5 (removed) is optional and left empty until installRemoved().
struct RecordingConfigListener {
  PRESLocalParticipantConfigListener listener{};  // first: the callbacks receive its address
  std::vector<std::string> calls;
  // Optional, unlike the service recorder's journal: note() checks it for null.
  std::vector<std::string> *journal = nullptr;
  int authenticatedAnswer = 1;  // what onAfterRemoteParticipantAuthenticated returns
  MIGRtpsGuid ignoredGuid{};
  MIGRtpsGuidPrefix removedPrefix{};
  // The removed callback's locators are kept as copies, so they can be checked after the
  // participant's record is gone.
  PRESMulticastLocatorQosPolicy removedMetatrafficMulticast{};
  PRESLocatorQosPolicy removedMetatrafficUnicast{};
  MIGRtpsGuid authenticatedGuid{};
  // Only the address, so read through it only while the caller's parameter exists.
  const PRESParticipantParameter *authenticatedParameter = nullptr;

  // Relies on listener being the first member, in the same way as the service recorder's of().
  static RecordingConfigListener *of(PRESLocalParticipantConfigListener *l) {
    return reinterpret_cast<RecordingConfigListener *>(l);
  }
  // With a shared journal a call is written twice: as "enabled" in calls and as "listener:enabled"
  // in the journal, where it stands in order among the services' entries.
  void note(const char *slot) {
    calls.emplace_back(slot);
    if (journal != nullptr) journal->push_back(std::string("listener:") + slot);
  }
  RecordingConfigListener() {
    listener.onAfterLocalParticipantEnabled = [](PRESLocalParticipantConfigListener *l, const MIGRtpsGuid *,
                                                 const PRESParticipantProperty *, REDAWorker *) {
      of(l)->note("enabled");
    };
    listener.onAfterLocalParticipantPropertyChanged = [](PRESLocalParticipantConfigListener *l, const MIGRtpsGuid *,
                                                         const PRESParticipantProperty *, REDAWorker *) {
      of(l)->note("propertyChanged");
    };
    listener.onBeforeLocalParticipantDeleted = [](PRESLocalParticipantConfigListener *l, const MIGRtpsGuid *,
                                                  const PRESParticipantProperty *, REDAWorker *) {
      of(l)->note("beforeDeleted");
    };
    listener.onAfterLocalParticipantDeleted = [](PRESLocalParticipantConfigListener *l, const MIGRtpsGuid *,
                                                 const PRESParticipantProperty *, REDAWorker *) {
      of(l)->note("afterDeleted");
    };
    listener.onBeforeRemoteParticipantIgnored = [](PRESLocalParticipantConfigListener *l, const MIGRtpsGuid *guid,
                                                   REDAWorker *) {
      // Copied before the call is noted; the pointer belongs to the caller.
      of(l)->ignoredGuid = *guid;
      of(l)->note("ignored");
    };
    listener.onAfterRemoteParticipantAuthenticated = [](PRESLocalParticipantConfigListener *l,
                                                        const MIGRtpsGuid *guid,
                                                        const PRESParticipantParameter *parameter, REDAWorker *) {
      of(l)->authenticatedGuid = *guid;
      of(l)->authenticatedParameter = parameter;
      of(l)->note("authenticated");
      // Read at the time of the call, so a test can change the answer between two authentications.
      return of(l)->authenticatedAnswer;
    };
  }
  // Until this is called the slot is null, so a test without it covers the path on which the
  // participant has no such callback. The callback reads through its three pointers without a
  // check.
  void installRemoved() {
    listener.onBeforeRemoteParticipantRemoved =
        [](PRESLocalParticipantConfigListener *l, const MIGRtpsGuidPrefix *prefix,
           const PRESMulticastLocatorQosPolicy *metatrafficMulticast, const PRESLocatorQosPolicy *metatrafficUnicast,
           REDAWorker *) {
          of(l)->removedPrefix = *prefix;
          of(l)->removedMetatrafficMulticast = *metatrafficMulticast;
          of(l)->removedMetatrafficUnicast = *metatrafficUnicast;
          of(l)->note("removed");
        };
  }
};

// A whole participant on real parts: workers with the participant's areas (table area level 10,
// record area level 20), an active database with its cleanup thread (or, for the passive-facade
// variant, a plain table database and a clock the test moves, on which the facade's timed events
// fire when the test calls fire()), a network configurator with UDPv4 on the loopback interface,
// and the ports of the test (a base per test, chosen by its name).
class ParticipantTest : public ::testing::Test, protected ParticipantBase {
 protected:
  // Fixed for the fixture's life, because SetUp, TearDown, clock() and databaseArgument() all
  // branch on it and have to agree.
  explicit ParticipantTest(bool passive = false) : passive_(passive) {}

  void SetUp() override {
    factory_ = REDAWorkerFactory_new(maxObjectsPerWorker_);
    ASSERT_NE(factory_, nullptr);
    worker_ = REDAWorkerFactory_createWorker(factory_, "participant test");
    // Made in both variants: the transports run on it even when the participant itself runs on the
    // manual clock.
    monotonic_ = QEXMonotonicClock_new();
    ASSERT_NE(monotonic_, nullptr);
    if (passive_) {
      // Builds by hand, in the base class's own members, what the facade needs of makeBase but
      // without an active database, so no thread runs the cleanup and the test has to.
      adminEA = REDAWorkerFactory_createExclusiveArea(factory_, 50);
      database_ = REDADatabase_new(factory_, adminEA, nullptr, worker_);
      ASSERT_NE(database_, nullptr);
      tableEA = REDADatabase_createExclusiveArea(database_, 10, worker_);
      registry = QEXNetioConfigurator_new(nullptr, database_, tableEA, &registryStop, worker_);
      ASSERT_NE(registry, nullptr);
    } else {
      makeBase(factory_, worker_);
      // A fatal failure inside makeBase returns only from makeBase. Without this check the next
      // line could read an active database that was not made.
      if (HasFatalFailure()) return;
      // Borrowed: in this variant the database goes with destroyBase, and TearDown deletes
      // database_ only in the passive one.
      database_ = activeDatabase->database;
    }
    // Level 20, above the table area's 10, in both variants.
    recordEa_ = REDADatabase_createExclusiveArea(database_, 20, worker_);
    ASSERT_NE(recordEa_, nullptr);
    ZOVA_Transport_UDP_Property udp = loopbackProperty();
    plugin_ = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&pluginHandle_, registry, monotonic_, nullptr, "builtin.udpv4",
                                                        &udp, worker_);
    ASSERT_NE(plugin_, nullptr);
    // The flag is read here, so a test sets it, and shmemKeyDelta_ with it, before SetUp.
    if (withShmem_) {
      shmemProperty_ = shmemProperty(shmemKeyDelta_);
      shmemPlugin_ = QEXNetioConfiguratorUtil_setupShmemPlugin(&shmemPluginHandle_, &shmemAddress_, registry,
                                                               kShmemHostId, monotonic_, "builtin.shmem",
                                                               &shmemProperty_, worker_);
      ASSERT_NE(shmemPlugin_, nullptr);
    }
    // Has to come before setFacadeIdentity, which works out the participant id from the ports.
    ports_ = portBase();
    PRESParticipantProperty_getDefault(&property_);
    setFacadeIdentity(&property_);
    if (participantProperties_ != nullptr) property_.parameter.properties = *participantProperties_;
  }

  void TearDown() override {
    // The null checks here and below let TearDown run after a SetUp that stopped half-way.
    // Transports are taken out of the configurator first, while it still exists.
    if (plugin_ != nullptr) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry, &pluginHandle_, worker_));
    }
    if (shmemPlugin_ != nullptr) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry, &shmemPluginHandle_, worker_));
    }
    if (passive_) {
      if (registry != nullptr) {
        EXPECT_EQ(1, QEXNetioConfigurator_shutdown(registry, worker_));
        // Without a cleanup thread the test runs the cleanup that lets the configurator stop.
        int canBeDeleted = 0;
        // Stopping takes some cleanup passes. The limit of 100 turns a configurator that does not
        // stop into a failed expectation and not an endless loop.
        for (int i = 0; i < 100 && registry->state.load() != QEX_NETIO_CONFIGURATOR_STATE_STOPPED; ++i) {
          REDADatabase_cleanup(database_, &canBeDeleted, worker_);
        }
        EXPECT_EQ(QEX_NETIO_CONFIGURATOR_STATE_STOPPED, registry->state.load());
        QEXNetioConfigurator_delete(registry, worker_);
        registry = nullptr;
      }
    } else {
      destroyRegistry(worker_);
    }
    // Deleted only after the configurator is gone, since until then it could still refer to the
    // plug-in.
    if (plugin_ != nullptr) plugin_->delete_(plugin_, worker_);
    plugin_ = nullptr;
    if (shmemPlugin_ != nullptr) shmemPlugin_->delete_(shmemPlugin_, worker_);
    shmemPlugin_ = nullptr;
    // The area was created through the database, so it has to go before either branch below
    // disposes of the database.
    if (database_ != nullptr && recordEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, recordEa_, worker_);
    if (passive_) {
      if (database_ != nullptr) {
        REDADatabase_destroyExclusiveArea(database_, tableEA, worker_);
        int canBeDeleted = 0;
        // By now the participant and the configurator should have removed their tables;
        // canBeDeleted left at 0 means that a test forgot one.
        EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
        EXPECT_EQ(1, canBeDeleted) << "a table was left behind";
        EXPECT_EQ(1, REDADatabase_delete(database_, worker_));
      }
      if (adminEA != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA);
      adminEA = nullptr;
    } else {
      destroyBase(factory_, worker_);
    }
    // The transports were given this clock, so it goes after them.
    if (monotonic_ != nullptr) QEXMonotonicClock_delete(monotonic_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  // Ports 14000 to 18095 (below the ephemeral range, where no socket bound to port 0 can hold
  // one), four per test: the block the test's name falls on, or the next one that no other test
  // process holds.
  static uint32_t portBase() { return claimTestPorts(14000, 1024, 4); }

  void setFacadeIdentity(PRESParticipantProperty *p) const {
    p->isPassive = passive_ ? 1 : 0;
    // The ids are those of guid_, so the facade and a participant made with the default GUID name
    // the same prefix.
    p->facadeProperty.hostId = guid_.prefix.hostId;
    p->facadeProperty.appId = guid_.prefix.appId;
    p->facadeProperty.instanceId = guid_.prefix.instanceId;
    // Turns the port block into an id from 0 to 99: ports from 14004 on give 4. Blocks 100 ports
    // apart, such as 14004 and 14104, give the same id.
    p->facadeProperty.participantId = static_cast<int32_t>(ports_ % 100);
    p->facadeProperty.participantIdKind = 1;
    p->facadeProperty.shutdownPollPeriod = {0, 0x028F5C29};  // 10 ms
  }

  // create() passes this as both of the participant's clocks, so moving manual_.now moves all of a
  // passive participant's time.
  QEXClock *clock() { return passive_ ? &manual_.base : monotonic_; }
  // The parameter is untyped and takes a different object in each variant: the plain database for
  // a passive facade, the active database otherwise. The choice has to match isPassive in the
  // property.
  void *databaseArgument() { return passive_ ? static_cast<void *>(database_) : static_cast<void *>(activeDatabase); }

  PRESParticipant *create(PRESParticipantProperty *property, const PRESParticipantSecurity *security = nullptr,
                          const MIGRtpsGuid *guid = nullptr) {
    // Without a guid the participant gets guid_. With another one, the ids in property_ still come
    // from guid_ unless the test changes them. The caller owns the result and gives it to
    // destroy().
    return PRESParticipant_new(guid != nullptr ? guid : &guid_, registry, factory_, databaseArgument(), clock(),
                               clock(), tableEA, recordEa_, nullptr, nullptr, property, nullptr, 0, security,
                               nullptr, nullptr, nullptr, worker_);
  }

  // Enables with unicast locators on the test's ports.
  int enable(PRESParticipant *me, int *autoenable = nullptr, const PRESTransportInfoSeq *info = nullptr) {
    PRESLocatorQosPolicy user{}, meta{}, metaMulticast{};
    // User traffic takes the first port of the test's block and metatraffic the second. With a
    // block at 14004 these are 14004 and 14005, and 14006 and 14007 stay free for the test. The
    // multicast policy stays empty.
    user.count = 1;
    user.locators[0].kind = 1;
    user.locators[0].port = ports_;
    meta.count = 1;
    meta.locators[0].kind = 1;
    meta.locators[0].port = ports_ + 1;
    // Takes the place of a null info, so the participant receives an empty sequence.
    PRESTransportInfoSeq none{};
    return PRESParticipant_enable(me, autoenable, &user, &meta, &metaMulticast, info != nullptr ? info : &none,
                                  worker_);
  }

  // The teardown the function interface runs: pre-shutdown, the user flow controllers, the
  // wake-up of the receive threads, shutdown and delete.
  void destroy(PRESParticipant *me) {
    EXPECT_EQ(1, PRESParticipant_preShutdown(me, worker_));
    EXPECT_EQ(1, PRESParticipant_destroyUserFlowControllers(me, nullptr, worker_));
    // A passive facade has no receive threads to wake. An active one is woken only if the test has
    // not already taken the participant to that state.
    if (!passive_ && me->_parent.state.load() < PRES_ENTITY_STATE_SHUTDOWN_WOKEN) {
      EXPECT_EQ(1, PRESParticipant_preShutdownWakeup(me, nullptr, worker_));
    }
    int failReason = 0;
    // ASSERT, because a participant that did not shut down must not be deleted; the helper then
    // stops here.
    ASSERT_EQ(1, PRESParticipant_shutdown(me, &failReason, worker_)) << std::hex << failReason;
    ASSERT_EQ(1, PRESParticipant_delete(me, &failReason, worker_));
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
  }

  // The passive facade's events that are due by the manual clock.
  void fire(PRESParticipant *me) {
    // The cast holds only for a participant made in the passive variant, so an active test must
    // not call this. Move manual_.now first, or nothing new falls due.
    COMMENDPassiveFacade_fireEvents(static_cast<COMMENDPassiveFacade *>(me->facade), worker_);
  }

  bool passive_;
  // Used when SetUp makes the factory, so a subclass raises it in its constructor, as ServiceTest
  // does.
  int32_t maxObjectsPerWorker_ = 64;  // the worker factory's per-worker objects
  PresLogCapture log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  QEXClock *monotonic_ = nullptr;
  ManualClock manual_;
  REDADatabase *database_ = nullptr;
  REDAExclusiveArea *recordEa_ = nullptr;
  ZOVA_Transport_Plugin *plugin_ = nullptr;
  REDAWeakReference pluginHandle_{};
  // First of the four ports claimed for this test; 0 until SetUp has run.
  uint32_t ports_ = 0;
  // With withShmem_ set before SetUp, the configurator also has the shared-memory transport
  // ("builtin.shmem"), its objects' keys moved by shmemKeyDelta_ (the same in every process that
  // is to reach this one), on a host id that every such process shares.
  static constexpr uint32_t kShmemHostId = 0x2a;
  bool withShmem_ = false;
  int32_t shmemKeyDelta_ = 0;
  ZOVA_Transport_Shmem_Property shmemProperty_{};
  ZOVA_Transport_Plugin *shmemPlugin_ = nullptr;
  REDAWeakReference shmemPluginHandle_{};
  ZOVA_Transport_Address shmemAddress_{};
  // A shared-memory locator of this host on the port given.
  QEXNetioLocator shmemLocator(uint32_t port) const {
    // The address is filled in when SetUp installs the transport, so with withShmem_ off the
    // locator has a zero address.
    QEXNetioLocator l{};
    l.kind = QEX_NETIO_LOCATOR_KIND_SHMEM;
    l.address = shmemAddress_;
    l.port = port;
    return l;
  }
  MIGRtpsGuid guid_{{0x0A0B0C0D, 0x01020304, 1}, 0x1C1};
  // Filled with defaults at the end of SetUp. Changes for a participant belong after that and
  // before create(); ones made earlier are overwritten.
  PRESParticipantProperty property_{};
  // The participant's property list, when a test sets it before SetUp (it outlives the test).
  const PRESPropertyQosPolicy *participantProperties_ = nullptr;
};

// The variant on the passive facade and the manual clock.
class PassiveParticipantTest : public ParticipantTest {
 protected:
  // Chooses the passive branch throughout the base fixture, so time stands still until the test
  // moves manual_.now and calls fire().
  PassiveParticipantTest() : ParticipantTest(true) {}
};

// The property of the harness's publish/subscribe services: small pools, every optional pool
// made, no user objects.
inline PRESPsServiceProperty ServiceHarness_defaultProperty() {
  // Zeroed first, so a setting not named below is 0 or null; a test that needs one sets it itself.
  PRESPsServiceProperty p{};
  const REDAFastBufferPoolGrowthProperty small = {4, -1, -1};
  for (REDAFastBufferPoolGrowthProperty *g :
       {&p.writerAllocation, &p.readerAllocation, &p.remoteWriterAllocation, &p.remoteReaderAllocation,
        &p.readerMatchAllocation, &p.writerMatchAllocation, &p.writerGroupAllocation, &p.readerGroupAllocation,
        &p.remoteTopicQueryAllocation, &p.readConditionAllocation, &p.queryConditionAllocation}) {
    *g = small;
  }
  // Five buckets are few on purpose of small tables: as soon as one holds six records, at least
  // two of them share a bucket.
  for (int32_t *buckets : {&p.writerHashBuckets, &p.readerHashBuckets, &p.remoteWriterHashBuckets,
                           &p.remoteReaderHashBuckets, &p.readerMatchHashBuckets, &p.writerMatchHashBuckets,
                           &p.writerGroupHashBuckets, &p.readerGroupHashBuckets, &p.remoteTopicQueryHashBuckets}) {
    *buckets = 5;
  }
  p.maxGatherDestinations = 16;
  // These limits bound what the tests may put in a QoS. A test that needs longer data raises them
  // in serviceProperty_ before it calls newService().
  p.readerGroupDataMaxLength = p.writerGroupDataMaxLength = 32;
  p.readerUserDataMaxLength = p.writerUserDataMaxLength = 32;
  p.topicDataMaxLength = 32;
  p.partitionMaxCumulativeLength = 256;
  p.contentFilterPropertyMaxLength = 256;
  p.maxLivelinessLossDetectionPeriod = {60, 0};
  p.writerPropertyListMaxLength = p.readerPropertyListMaxLength = 8;
  p.writerPropertyStringMaxLength = p.readerPropertyStringMaxLength = 512;
  p.channelSeqMaxLength = 4;
  p.channelFilterExpressionMaxLength = 64;
  p.endpointGroupMaxCount = 4;
  p.endpointGroupMaxCumulativeLength = 64;
  return p;
}

// The description of a harness service on a participant: its table area is the participant's.
inline PRESPsServiceDescription ServiceHarness_description(PRESParticipant *participant, QEXNetioConfigurator *registry,
                                                           const PRESPsServiceProperty &property,
                                                           REDAWorkerFactory *factory, REDADatabase *database,
                                                           QEXClock *clock, REDAExclusiveArea *remoteEa,
                                                           REDAExclusiveArea *blockingEa) {
  PRESPsServiceDescription d{};
  d.participant = participant;
  d.configuratorIn = registry;
  // Copied by value, so a later change to the caller's property does not reach this description.
  d.property = property;
  d.workerFactory = factory;
  d.database = database;
  d.clock = clock;
  // A null participant gives a null table area, so a description without a participant can still
  // be built.
  d.tableEa = participant != nullptr ? participant->tableEa : nullptr;
  d.remoteEa = remoteEa;
  d.blockingWriteEa = blockingEa;
  return d;
}

// A publish/subscribe service on a harness participant (passive facade, manual clock), made with
// PRESPsService_new and used through its method table. The participant is made but not enabled;
// the remote-endpoint and blocking areas are the service's own (level 40).
class ServiceTest : public PassiveParticipantTest {
 protected:
  // A service keeps about forty per-worker cursors besides the participant's.
  ServiceTest() { maxObjectsPerWorker_ = 256; }

  void SetUp() override {
    PassiveParticipantTest::SetUp();
    // A fatal failure in the base SetUp returns only from there; going on would create areas on a
    // database that may not exist.
    if (HasFatalFailure()) return;
    // Both areas are at level 40, above the participant's 10 and 20 and below the administration
    // area's 50.
    remoteEa_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    blockingEa_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    ASSERT_NE(remoteEa_, nullptr);
    ASSERT_NE(blockingEa_, nullptr);
    serviceProperty_ = ServiceHarness_defaultProperty();
  }
  void TearDown() override {
    // The order follows who uses what: the service goes before the topics, the topics before their
    // type, the type before the participant, and the areas and the base fixture come last.
    deleteService();
    for (PRESTopic *topic : topics_) {
      EXPECT_EQ(1, PRESParticipant_destroyTopic(participant_, nullptr, topic, worker_)) << log_.text();
    }
    topics_.clear();
    // The answer is not checked; a type that is still in use would show up in the participant's
    // own teardown.
    if (typeRegistered_) PRESParticipant_unregisterType(participant_, nullptr, "Shape", worker_);
    typeRegistered_ = false;
    if (participant_ != nullptr) destroy(participant_);
    participant_ = nullptr;
    if (remoteEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, remoteEa_, worker_);
    if (blockingEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, blockingEa_, worker_);
    PassiveParticipantTest::TearDown();
  }

  // The participant the services are made for (once; with the test's participant property, and
  // with security on when participantSecurity_ was set before SetUp).
  PRESParticipant *participant() {
    // Made at the first call, so a test can still change property_ after SetUp. After a failed
    // creation the pointer stays null and the next call tries again.
    if (participant_ == nullptr) {
      if (participantSecurity_ != nullptr) property_.securityEnabled = 1;
      participant_ = create(&property_, participantSecurity_);
    }
    // Reports a failure but still returns null, so a caller that follows the pointer has to check
    // it.
    EXPECT_NE(participant_, nullptr) << log_.text();
    return participant_;
  }

  PRESPsServiceDescription description() {
    return ServiceHarness_description(participant(), registry, serviceProperty_, factory_, database_, clock(),
                                      remoteEa_, blockingEa_);
  }

  // The service, kept for the test's end.
  PRESPsService *newService() {
    // description() also creates the participant if there is none yet. Only one service is
    // remembered, so call deleteService() before making another.
    const PRESPsServiceDescription d = description();
    service_ = PRESPsService_new(&d, worker_);
    EXPECT_NE(service_, nullptr) << log_.text();
    return service_;
  }
  // Follows service_ without a check, so it is for use after newService() has succeeded.
  PRESService *ops() { return &service_->_parent; }

  // A user topic of the type "Shape" (registered with the first topic), destroyed at the end.
  PRESTopic *makeTopic(const char *name) {
    PRESParticipant *p = participant();
    if (p == nullptr) return nullptr;
    // Registration is given the address of typePlugin_, which is a member so that it lasts as long
    // as the participant. The flag keeps later topics from registering the type again.
    if (!typeRegistered_) {
      typePlugin_ = topicTypePlugin();
      EXPECT_EQ(1, PRESParticipant_registerType(p, nullptr, &typePlugin_, "Shape", nullptr, worker_)) << log_.text();
      typeRegistered_ = true;
    }
    PRESTopic *topic =
        PRESParticipant_createTopic(p, nullptr, nullptr, name, "Shape", 0x0A, nullptr, nullptr, 0, worker_);
    EXPECT_NE(topic, nullptr) << log_.text();
    // Only topics that were really made are kept for TearDown, so a failed creation does not fail
    // a second time there.
    if (topic != nullptr) topics_.push_back(topic);
    return topic;
  }
  static PRESTypePlugin topicTypePlugin() {
    // The unary plus turns the lambda into a plain function pointer. A test in which a sample is
    // copied, created or serialized through this plug-in fails.
    return unkeyedTypePlugin(+[] { ADD_FAILURE() << "type operation"; });
  }

  // Destroys every group of the service with its endpoints through the method table, so that the
  // service can shut down.
  void drainService() {
    PRESPsService *me = service_;
    // Groups are collected first and destroyed after the cursors are finished, because destroying
    // a group changes the tables that the loop walks.
    std::vector<PRESGroup *> groups;
    for (REDACursorPerWorker *handle : {me->tables.writerGroupCursor[0], me->tables.readerGroupCursor[0]}) {
      // Both tables are walked by the same code; which cursor it is tells whether the record is a
      // writer group's or a reader group's, and so which structure the area is cast to.
      const bool writer = handle == me->tables.writerGroupCursor[0];
      auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, handle->_objectPerWorker));
      ASSERT_TRUE(REDACursor_start(c, nullptr));
      REDACursor_gotoTop(c);
      while (REDACursor_gotoNext(c)) {
        void *rw = REDACursor_modifyReadWriteArea(c, nullptr);
        ASSERT_NE(nullptr, rw);
        groups.push_back(writer
                             ? reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceWriterGroupRW *>(rw)->_groupEntity)
                             : reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceReaderGroupRW *>(rw)->_groupEntity));
        // Closed for each record before the cursor steps to the next one.
        REDACursor_finishReadWriteArea(c);
      }
      REDACursor_finish(c);
    }
    for (PRESGroup *group : groups) {
      int failReason = 0;
      // A group goes only after its endpoints, and both calls are made through the method table,
      // as the participant would make them.
      EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, group, worker_)) << log_.text();
      EXPECT_EQ(1, ops()->destroyGroup(ops(), &failReason, group, worker_)) << std::hex << failReason << log_.text();
    }
  }

  // Shutdown and delete through the method table, then the database's cleanup, so that the
  // tables and their records are gone before the participant.
  void deleteService() {
    // Lets a test delete the service itself: TearDown calls this again and finds nothing to do.
    if (service_ == nullptr) return;
    drainService();
    int failReason = 0;
    // Shutdown comes after draining and before delete; its reason and the log are printed because
    // later failures in the teardown often follow from this one.
    EXPECT_EQ(1, ops()->shutdown(ops(), &failReason, worker_)) << std::hex << failReason << "\n" << log_.text();
    ops()->delete_(ops(), worker_);
    service_ = nullptr;
    int canBeDeleted = 0;
    // canBeDeleted is not checked here, unlike in TearDown: the participant still has its own
    // tables in this database, so it need not be empty yet.
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  }

  PRESParticipant *participant_ = nullptr;
  // When set, participant() also turns on securityEnabled in the property, so the two cannot
  // disagree.
  const PRESParticipantSecurity *participantSecurity_ = nullptr;
  PRESPsService *service_ = nullptr;
  std::vector<PRESTopic *> topics_;
  PRESTypePlugin typePlugin_{};
  bool typeRegistered_ = false;
  PRESPsServiceProperty serviceProperty_{};
  REDAExclusiveArea *remoteEa_ = nullptr;
  REDAExclusiveArea *blockingEa_ = nullptr;
};

}  // namespace korvane::test
