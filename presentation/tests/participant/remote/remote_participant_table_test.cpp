// The assertion of remote participants on an enabled participant of either facade: new and known
// participants, the refusals (changed immutable part, ignored participant or locator, the table's
// limit), the copies into and out of a record, and an assertion failing at each of its steps.
#include "presentation/participant/remote/remote_participant_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/heap.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/remote_participant_removal.h"
#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

class RemoteParticipantAssertion : public RemoteParticipantTest {};
KORVANE_REMOTE_PARTICIPANT_FACADES(RemoteParticipantAssertion);

TEST_P(RemoteParticipantAssertion, ANewParticipantIsAdmittedWithoutTokensAndGetsItsServiceRequestPair) {
  AnnouncementStorage storage;
  PRESRemoteParticipantProperty p = announcement(5, &storage);
  p.parameter.identityToken.classId = storage.identityClass;  // announced, and never presented back
  p.parameter.permissionsToken.classId = storage.identityClass;
  // Read before the assertion, to bound the liveliness stamp from below. The comparison further
  // down allows equality, since the clock need not advance in between.
  const QEXNtpTime before = now();
  int failReason = 0;
  ASSERT_EQ(1, assertRemote(p, 5, &failReason)) << log_.text();
  EXPECT_EQ(nullptr, verified_->parameter.identityToken.classId);
  EXPECT_EQ(nullptr, verified_->parameter.permissionsToken.classId);
  EXPECT_EQ(2, count("svc:assertRemoteEndpoint"));
  // Must be exact and fatal, because the next lines index both entries: the writer is asserted
  // first, then the reader.
  ASSERT_EQ(2u, service_.asserted.size()) << "the mask 0x3 asks for the writer and the reader";
  EXPECT_EQ(0x00020082u, service_.asserted[0].guid.objectId);
  EXPECT_EQ(0x00020087u, service_.asserted[1].guid.objectId);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(service_.asserted[0].guid.prefix, keyOf(5)));

  // The record has two parts. The lease and the transport information are in the read-only one,
  // which no later announcement may change; name, user data, properties and locators are in the
  // read-write one.
  PRESRemoteParticipantRO ro{};
  PRESRemoteParticipantRW rw{};
  ASSERT_TRUE(readRecord(5, &ro, &rw));
  EXPECT_EQ(PRES_SECURITY_STATE_UNAUTHENTICATED, rw.security.state);
  EXPECT_EQ(10, ro.leaseDuration.sec);
  EXPECT_EQ(0x0101, ro.vendorId);
  ASSERT_EQ(1u, ro.transportInfo._length);
  EXPECT_EQ(65507, ro.transportInfo._buffer[0].messageSizeMax);
  EXPECT_STREQ("remote participant", rw.participantName.name);
  // The length is checked before an element is read, as the buffer may be missing when nothing was
  // copied.
  ASSERT_EQ(4u, rw.userData._length);
  EXPECT_EQ(3, rw.userData._buffer[2]);
  ASSERT_EQ(1u, rw.property._length);
  EXPECT_STREQ("value", rw.property._buffer[0].value);
  EXPECT_EQ(1, rw.metatrafficUnicastLocator.count);
  EXPECT_EQ(1, rw.metatrafficMulticastLocator.count);
  EXPECT_GE(QEXNtpTime_compare(rw.autoLivelinessTs, before), 0);
  // The name, user data, properties and transport information of the record live in pooled
  // buffers, so a participant with such data must show up in this count.
  EXPECT_GT(remoteBuffersInUse(), 0);
}

TEST_P(RemoteParticipantAssertion, TheSameAnnouncementAgainCallsNoServiceClearsUnregisteredAndStampsLiveliness) {
  PRESRemoteParticipantProperty p = announcement(5);
  ASSERT_EQ(1, assertRemote(p, 5)) << log_.text();
  const PRESRemoteParticipantKey key = keyOf(5);
  me_->_property.remoteParticipantPurgeEnabled = 0;  // unregistering only marks
  ASSERT_EQ(1, PRESParticipant_unregisterRemoteParticipant(me_, nullptr, &key, worker_));
  PRESRemoteParticipantRW rw{};
  // Makes sure that the mark was really set, otherwise the 0 expected after the next assertion
  // would prove nothing.
  ASSERT_TRUE(readRecord(5, nullptr, &rw));
  ASSERT_EQ(1, rw.unregistered);
  journal_.clear();
  // Moves the manual clock on by 7 seconds, so that a stamp left over from the first assertion
  // lies before the new lower bound and is noticed.
  manual_.now.sec += 7;
  const QEXNtpTime before = now();
  ASSERT_EQ(1, assertRemote(p, 5)) << log_.text();
  EXPECT_TRUE(journal_.empty()) << journal_.front();
  ASSERT_TRUE(readRecord(5, nullptr, &rw));
  EXPECT_EQ(0, rw.unregistered);
  EXPECT_GE(QEXNtpTime_compare(rw.autoLivelinessTs, before), 0);
  // Only the facade with parameter true, the passive one, is held to the exact second of the
  // manual clock. For the other facade the lower bound above has to do.
  if (GetParam()) {
    EXPECT_EQ(manual_.now.sec, rw.autoLivelinessTs.sec);
  }
}

TEST_P(RemoteParticipantAssertion, NewMetatrafficLocatorsReturnTheOldListsAndReassertNewDefaultLocatorsDoNot) {
  PRESRemoteParticipantProperty p = announcement(5);
  ASSERT_EQ(1, assertRemote(p, 5)) << log_.text();
  // A copy, because p is changed in place below and would no longer show what the first assertion
  // announced.
  const PRESLocatorQosPolicy firstUnicast = p.parameter.metatrafficUnicastLocators;
  journal_.clear();
  setLocators(&p.parameter.defaultUnicastLocators, {udpv4Locator(127, 0, 0, 1, 9999)});
  ASSERT_EQ(1, assertRemote(p, 5));
  EXPECT_TRUE(journal_.empty()) << "new default locators reach only the locator ping channel, which is absent";
  setLocators(&p.parameter.metatrafficUnicastLocators, {udpv4Locator(127, 0, 0, 1, 8888)});
  // Emptied, so that the list compared below must have been filled by the next assertion.
  oldUnicast_ = {};
  ASSERT_EQ(1, assertRemote(p, 5));
  EXPECT_EQ(0, PRESLocatorQosPolicy_compare(&oldUnicast_, &firstUnicast)) << "the lists before this assertion";
  // The multicast list was not changed, yet it is returned as well: the old lists come back as a
  // pair when either of them is replaced.
  EXPECT_EQ(1, oldMulticast_.count);
  EXPECT_EQ(2, count("svc:assertRemoteEndpoint")) << "the built-in endpoints are asserted again";
  PRESRemoteParticipantRW rw{};
  ASSERT_TRUE(readRecord(5, nullptr, &rw));
  // Both changes are in the record: 8888 from this assertion, and 9999 from the one before, which
  // made no service call but was stored all the same.
  EXPECT_EQ(8888u, rw.metatrafficUnicastLocator.locators[0].port);
  EXPECT_EQ(9999u, rw.defaultUnicastLocator.locators[0].port);
}

TEST_P(RemoteParticipantAssertion, AChangedImmutablePartIsRefusedAndTheRecordStaysByteEqual) {
  // Each change is a lambda without captures, so it fits a plain function pointer. It alters a
  // single value, which makes that value the sole cause of the refusal.
  struct Case {
    const char *what;
    void (*change)(PRESParticipantParameter *);
  };
  // The lease goes from the 10 seconds of the first announcement to 11. The domain and the manager
  // key count are likewise moved away from what was announced first.
  const Case cases[] = {
      {"lease", [](PRESParticipantParameter *a) { a->participantLivelinessLeaseDuration.sec = 11; }},
      {"domain", [](PRESParticipantParameter *a) { a->domainId = 3; }},
      {"manager keys", [](PRESParticipantParameter *a) { a->managerKeyCount = 1; }},
  };
  AnnouncementStorage storage;
  const PRESRemoteParticipantProperty first = announcement(5, &storage);
  ASSERT_EQ(1, assertRemote(first, 5)) << log_.text();
  PRESRemoteParticipantRO ro{};
  PRESRemoteParticipantRW rw{};
  // The picture of the record before any refusal. It is compared with the record after each case,
  // so a change that crept in early would still be seen in the later ones.
  ASSERT_TRUE(readRecord(5, &ro, &rw));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts again from the accepted announcement, so that the changes of the cases do not add up.
    PRESRemoteParticipantProperty p = first;
    c.change(&p.parameter);
    log_.clear();
    journal_.clear();
    int failReason = 0;
    EXPECT_EQ(0, assertRemote(p, 5, &failReason));
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
    EXPECT_TRUE(log_.contains("!assert remote participant 5 22 33 due to different ro area")) << log_.text();
    EXPECT_TRUE(journal_.empty());
    PRESRemoteParticipantRO roAfter{};
    PRESRemoteParticipantRW rwAfter{};
    ASSERT_TRUE(readRecord(5, &roAfter, &rwAfter));
    // Comparing bytes includes the pointers to the copied buffers. A refused announcement must
    // therefore not even replace a buffer by another one with the same content.
    EXPECT_EQ(0, std::memcmp(&ro, &roAfter, sizeof ro));
    EXPECT_EQ(0, std::memcmp(&rw, &rwAfter, sizeof rw));
  }
}

TEST_P(RemoteParticipantAssertion, AnIgnoredParticipantIsRefusedAndCountsAsSeenAlive) {
  me_->_property.ignoredEntityReplacementKind = PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST;
  // The order matters: 5 is ignored before 6, so 5 stands at the front of the list as the oldest
  // entry.
  for (uint32_t host : {5u, 6u}) {
    const MIGRtpsGuid guid = {keyOf(host), 0x1C1};
    ASSERT_EQ(1, PRESParticipant_ignoreRemoteParticipant(me_, &guid, worker_));
  }
  // Gives the host id at the front of the list of ignored entities. The list entry does not hold
  // the key, so its weak reference is followed to the record and the key is read there, before the
  // cursor is finished.
  const auto oldestIgnored = [&] {
    // The cast takes the list node for the whole entry, which works only while the node is the
    // first member of PRESIgnoredEntityRW.
    auto *entry = reinterpret_cast<PRESIgnoredEntityRW *>(REDAInlineList_getFirst(&me_->ignoredEntityList));
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->ignoredEntityCursorPerWorker->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(c, nullptr));
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &entry->recordWR));
    const uint32_t host = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(c))->prefix.hostId;
    REDACursor_finish(c);
    return host;
  };
  EXPECT_EQ(5u, oldestIgnored());
  journal_.clear();
  int failReason = 0;
  EXPECT_EQ(0, assertRemote(announcement(5), 5, &failReason));
  EXPECT_EQ(PRES_RETCODE_ENTITY_IGNORED, failReason);
  // The refusal comes before a record is made, unlike that of a participant that fails
  // authentication, whose record stays.
  EXPECT_EQ(0, remoteCount());
  EXPECT_TRUE(journal_.empty());
  // The order was 5, 6 and is now 6, 5: a refused announcement still counts as a sign of life, so
  // under this replacement kind participant 6 is now the first candidate to be replaced.
  EXPECT_EQ(6u, oldestIgnored()) << "the refused announcement moved 5 to the back";
}

TEST_P(RemoteParticipantAssertion, AnIgnoredMetatrafficLocatorRefusesAndAnIgnoredDefaultLocatorDoesNot) {
  // The two locators differ only in their port, 7500 and 7501, so a comparison by address alone
  // would mix them up.
  QEXNetioLocator meta = udpv4Locator(127, 0, 0, 9, 7500);
  QEXNetioLocator user = udpv4Locator(127, 0, 0, 9, 7501);
  MIGRtpsGuid removed{};
  // No participant uses these locators yet, so the calls serve only to put both on the ignored
  // list. The guid is an output the test does not look at.
  ASSERT_EQ(1, PRESParticipant_removeRemoteParticipantFromLocator(me_, &meta, &removed, worker_));
  ASSERT_EQ(1, PRESParticipant_removeRemoteParticipantFromLocator(me_, &user, &removed, worker_));
  struct Case {
    const char *what;
    uint32_t host;
    void (*set)(PRESParticipantParameter *, const QEXNetioLocator &, const QEXNetioLocator &);
    int expected;
    int failReason;  // read only after a refusal
  };
  // Each case has a host of its own, so it is a new participant and does not depend on the case
  // before.
  const Case cases[] = {
      {"metatraffic unicast", 5,
       [](PRESParticipantParameter *a, const QEXNetioLocator &m, const QEXNetioLocator &) {
         // The ignored locator comes second, after a harmless one, so a check that looks only at
         // the head of the list would let it pass.
         setLocators(&a->metatrafficUnicastLocators, {udpv4Locator(127, 0, 0, 1, 1), m});
       },
       0, PRES_RETCODE_LOCATOR_IGNORED},
      {"metatraffic multicast", 6,
       [](PRESParticipantParameter *a, const QEXNetioLocator &m, const QEXNetioLocator &) {
         setLocators(&a->metatrafficMulticastLocators, {m});
       },
       0, PRES_RETCODE_LOCATOR_IGNORED},
      {"metatraffic unicast with encapsulation ids", 7,
       [](PRESParticipantParameter *a, const QEXNetioLocator &m, const QEXNetioLocator &) {
         // The same address and port, but with two encapsulation ids added. It must still be
         // recognized, so those ids may not take part in the comparison with the ignored locators.
         QEXNetioLocator withIds = m;
         withIds.encapsulationCount = 2;
         withIds.encapsulation[0] = 0x0001;
         withIds.encapsulation[1] = 0x0003;
         setLocators(&a->metatrafficUnicastLocators, {withIds});
       },
       0, PRES_RETCODE_LOCATOR_IGNORED},
      {"default unicast", 8,
       [](PRESParticipantParameter *a, const QEXNetioLocator &, const QEXNetioLocator &u) {
         setLocators(&a->defaultUnicastLocators, {u});
       },
       1, PRES_RETCODE_OK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PRESRemoteParticipantProperty p = announcement(c.host);
    c.set(&p.parameter, meta, user);
    int failReason = 0;
    EXPECT_EQ(c.expected, assertRemote(p, c.host, &failReason)) << log_.text();
    if (c.expected == 0) {
      EXPECT_EQ(c.failReason, failReason);
    }
    // A record must exist exactly for the one case that is admitted; a refusal leaves none behind.
    EXPECT_EQ(c.expected == 1, readRecord(c.host, nullptr, nullptr));
  }
}

class RemoteParticipantLimit : public RemoteParticipantTest {
  // The middle value is the maximum, so the table takes one remote participant and cannot grow.
  // The sweep at the end of the file uses -1 there for no limit.
  void configure(PRESParticipantProperty *p) override { p->remoteParticipantTable.growth = {1, 1, 1}; }
};
KORVANE_REMOTE_PARTICIPANT_FACADES(RemoteParticipantLimit);

TEST_P(RemoteParticipantLimit, AFullTableRefusesANewParticipantAndLeavesTheOtherAlone) {
  ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();
  PRESRemoteParticipantRW rw{};
  ASSERT_TRUE(readRecord(5, nullptr, &rw));
  journal_.clear();
  int failReason = 0;
  EXPECT_EQ(0, assertRemote(announcement(6), 6, &failReason));
  EXPECT_EQ(PRES_RETCODE_OUT_OF_RESOURCES, failReason);
  EXPECT_TRUE(log_.contains("the remote participant table holds its maximum of 1")) << log_.text();
  EXPECT_TRUE(journal_.empty());
  EXPECT_EQ(1, remoteCount());
  PRESRemoteParticipantRW after{};
  ASSERT_TRUE(readRecord(5, nullptr, &after));
  // The participant already in the table must not pay for the refused one: no field, stamp or
  // buffer pointer of its record may have changed.
  EXPECT_EQ(0, std::memcmp(&rw, &after, sizeof rw));
  // Asserting participant 5 again updates its record and needs no new one, so a full table is no
  // obstacle.
  EXPECT_EQ(1, assertRemote(announcement(5), 5)) << "the participant already there is refreshed";
}

TEST_P(RemoteParticipantAssertion, ReadersGiveBackTheNameAndTheAnnouncedData) {
  AnnouncementStorage storage;
  ASSERT_EQ(1, assertRemote(announcement(5, &storage), 5)) << log_.text();
  const PRESRemoteParticipantKey key = keyOf(5);
  // Eight bytes hold seven characters and the terminator, so "remote participant" is cut to
  // "remote " with the space at the end.
  char small[8];
  REDABuffer name{sizeof small, small};
  EXPECT_EQ(1, PRESParticipant_getRemoteParticipantName(me_, &name, &key, worker_));
  EXPECT_STREQ("remote ", small) << "cut to the buffer";
  const PRESRemoteParticipantKey unknown = keyOf(9);
  EXPECT_EQ(0, PRESParticipant_getRemoteParticipantName(me_, &name, &unknown, worker_));

  // Deep copies into the caller's buffers; a member without a buffer is left out.
  PRESRemoteParticipantProperty out;
  // Sets the members without a buffer to empty. The copy tells from this which members the caller
  // wants and which it has to leave out.
  PRESRemoteParticipantProperty_initialize(&out);
  uint8_t userData[16];
  char nameBuffer[PRES_ENTITY_NAME_BUFFER_SIZE];
  PRESTransportInfo info[4];
  // The values are the capacity, the length and the buffer. The length starts at 0, and the copy
  // sets it to what was announced, here 4 of 16 bytes.
  out.parameter.userData = {sizeof userData, 0, userData};
  out.parameter.participantName.name = nameBuffer;
  out.parameter.transportInfo = {4, 0, info};
  ASSERT_EQ(1, PRESParticipant_getRemoteParticipantProperty(me_, &out, &key, worker_));
  EXPECT_EQ(4u, out.parameter.userData._length);
  EXPECT_EQ(4, out.parameter.userData._buffer[3]);
  EXPECT_STREQ("remote participant", nameBuffer);
  EXPECT_EQ(0u, out.parameter.properties._length) << "no buffer was given for the properties";
  ASSERT_EQ(1u, out.parameter.transportInfo._length);
  EXPECT_EQ(10, out.parameter.participantLivelinessLeaseDuration.sec);
  // The fixture derives the port from the host, so host 5 announces 7415. Checking the sum shows
  // that the data belongs to this participant.
  EXPECT_EQ(7410u + 5, out.parameter.metatrafficUnicastLocators.locators[0].port);
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_getRemoteParticipantProperty(me_, &out, &unknown, worker_));
  EXPECT_TRUE(log_.contains("!goto key remoteParticipant"));
}

TEST_P(RemoteParticipantAssertion, AParticipantLeftAtDeletionGivesItsBuffersBackWithTheParticipant) {
  // The teardown deletes the participant with this record in its table: the record's finalizer
  // runs while the pools it returns to still exist (the sanitizer build checks it).
  AnnouncementStorage storage;
  ASSERT_EQ(1, assertRemote(announcement(5, &storage), 5)) << log_.text();
  // Without buffers in use the teardown would have nothing to return, and the test would pass
  // without showing anything.
  EXPECT_GT(remoteBuffersInUse(), 0);
}

// A failure at each step of a new assertion (pool growth made on the heap, the record, its
// buffers): each refused assertion leaves no record and no buffer, and the first run that gets
// past every allocation asserts the participant.
class RemoteParticipantSweep : public RemoteParticipantTest {
  // Every pool holds two buffers at first and grows one at a time.
  void configure(PRESParticipantProperty *p) override { p->remoteParticipantTable.growth = {1, -1, 1}; }
};
// Instantiated by hand in place of the macro for both facades, so the sweep runs with the
// parameter true only.
INSTANTIATE_TEST_SUITE_P(Facades, RemoteParticipantSweep, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool> &) { return std::string("Passive"); });

TEST_P(RemoteParticipantSweep, AFailureAtEachStepOfANewAssertionLeavesNothingAndTheNextOneSucceeds) {
  AnnouncementStorage storage;
  storage.name[0] = 'A';
  // The first two participants take the buffers each pool holds from the start, and already
  // shortened the purge period to the lease the third one announces.
  ASSERT_EQ(1, assertRemote(announcement(5, &storage), 5)) << log_.text();
  ASSERT_EQ(1, assertRemote(announcement(7, &storage), 7)) << log_.text();
  // Done before the baseline is read and again after each failure, so that the two counts are
  // taken in the same condition.
  cleanup();
  const int32_t baseline = remoteBuffersInUse();
  PRESRemoteParticipantProperty p = announcement(6, &storage);
  // A role name in addition to the participant name gives the assertion one more string to copy,
  // and so one more step that can fail.
  p.parameter.participantName.roleName = storage.propertyValue;
  int failures = 0;
  int result = 0;
  // Round n makes the allocation with index n fail, starting with the first. Once n is past the
  // last allocation of the assertion nothing fails and the loop ends; the bound of 200 stops it if
  // that never happens.
  for (int64_t n = 0; n < 200 && result == 0; ++n) {
    log_.clear();
    journal_.clear();
    QEXOsapiHeap_setFailureCountdown(n);
    result = assertRemote(p, 6);
    // Switched off at once, so that the cleanup and the checks below do not run into the failure
    // themselves.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (result == 1) break;
    ++failures;
    EXPECT_FALSE(log_.all().empty()) << "allocation " << n << " failed silently";
    // No service call may come before a failing allocation: the endpoints are asserted only when
    // the record is complete, so there is nothing to take back from the service.
    EXPECT_TRUE(journal_.empty()) << "allocation " << n;
    cleanup();
    // The two participants asserted at the start are still there, and no half-made third one.
    EXPECT_EQ(2, remoteCount()) << "allocation " << n << "\n" << log_.text();
    // A buffer taken before the failing step must be back in its pool. One lost in an early round
    // would keep the count above the baseline in the later ones too.
    EXPECT_EQ(baseline, remoteBuffersInUse()) << "allocation " << n << "\n" << log_.text();
  }
  ASSERT_EQ(1, result) << log_.text();
  // Guards the sweep itself: if the pools had buffers to spare, the first round would succeed and
  // no failure path would have been tried.
  EXPECT_GE(failures, 5) << "the transport, record, user data, property and name buffers each grow a pool";
  EXPECT_EQ(3, remoteCount());
  PRESRemoteParticipantRW rw{};
  ASSERT_TRUE(readRecord(6, nullptr, &rw));
  // The role name was announced from the storage of the property value, so it reads "value" once
  // the copy is complete.
  EXPECT_STREQ("value", rw.participantName.roleName);
}

}  // namespace
}  // namespace korvane::test
