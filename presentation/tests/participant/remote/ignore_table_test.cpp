// The ignore tables: ignoring participants (once, never discovered, at the limit with either
// replacement kind), ignoring endpoints, and the entries the finalizer unlinks.
#include "presentation/participant/remote/ignore_table.h"

#include <gtest/gtest.h>

#include "presentation/participant/participant_liveliness.h"
#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

class IgnoreTable : public RemoteParticipantTest {
 protected:
  // The object id 0x1C1 is handed over with the GUID, so a test can check that the listener
  // receives the very value the caller passed. deny() uses object id 0 instead, yet ignored()
  // finds the entries of both: a participant's entry is matched by its key, not by the object id.
  int ignore(uint32_t host) {
    const MIGRtpsGuid guid = {keyOf(host), 0x1C1};
    return PRESParticipant_ignoreRemoteParticipant(me_, &guid, worker_);
  }
  // As the security layer ignores a participant it denies access.
  int deny(uint32_t host) {
    const MIGRtpsGuid guid = {keyOf(host), 0};
    return PRESParticipant_ignoreDeniedRemoteParticipant(me_, &guid, worker_);
  }
  // Left at its default, objectId asks about the participant; another value asks about one of its
  // endpoints. The result must be exactly 1, so an error return counts as not ignored.
  bool ignored(uint32_t host, uint32_t objectId = 0x1C1) {
    const MIGRtpsGuid guid = {keyOf(host), objectId};
    return PRESParticipant_isEndpointIgnored(me_, &guid, worker_) == 1;
  }
};
KORVANE_REMOTE_PARTICIPANT_FACADES(IgnoreTable);

TEST_P(IgnoreTable, IgnoringTwiceSucceedsTwiceAndActsOnlyTheFirstTime) {
  ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();
  // Drops the events of the announcement above, so that the comparison below sees only what
  // ignoring caused.
  journal_.clear();
  ASSERT_EQ(1, ignore(5)) << log_.text();
  EXPECT_EQ(journal_, (std::vector<std::string>{"listener:ignored", "svc:removeMatchingRemoteEndpoints:1",
                                                "listener:removed"}))
      << "discovery first, then the endpoints, then the record";
  EXPECT_EQ(0x1C1u, listener_.ignoredGuid.objectId) << "the caller's GUID as it stands";
  // With null for both areas this asks only whether the record exists.
  EXPECT_FALSE(readRecord(5, nullptr, nullptr));
  EXPECT_TRUE(ignored(5));
  journal_.clear();
  // The entry from the first call is still there, so this one reports success without telling the
  // listener or the services a second time.
  EXPECT_EQ(1, ignore(5));
  EXPECT_TRUE(journal_.empty());
}

TEST_P(IgnoreTable, IgnoringAParticipantNeverDiscoveredEntersIt) {
  log_.clear();
  EXPECT_EQ(1, ignore(8)) << log_.text();
  EXPECT_TRUE(ignored(8));
  EXPECT_TRUE(ignored(8, 0x00000102)) << "its endpoints are ignored with it";
  // A host that was never ignored keeps the two checks above from passing on a lookup that says
  // yes to everything.
  EXPECT_FALSE(ignored(9));
}

// Every participant denied access leaves an entry. Past the ceiling of such entries the oldest
// goes (that participant is checked again when it next comes); the application's entries stay,
// and so does the entry of a denied participant that the application then ignores itself.
class IgnoreTableDenied : public IgnoreTable {
  // A ceiling of 2 makes the third denied participant the first to push an entry out.
  void configure(PRESParticipantProperty *p) override { p->ignoredDeniedParticipantMax = 2; }
};
KORVANE_REMOTE_PARTICIPANT_FACADES(IgnoreTableDenied);

TEST_P(IgnoreTableDenied, TheEntriesOfDeniedAccessStayWithinTheirCeiling) {
  PRESParticipantProperty defaults;
  PRESParticipantProperty_getDefault(&defaults);
  EXPECT_EQ(1024, defaults.ignoredDeniedParticipantMax);
  ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();
  ASSERT_EQ(1, ignore(4));  // the application's
  ASSERT_EQ(1, deny(5));
  EXPECT_FALSE(readRecord(5, nullptr, nullptr)) << "a denied participant goes like an ignored one";
  ASSERT_EQ(1, deny(6));
  // If the repeat took a place of its own, the ceiling of 2 would push out the entry of 5; the
  // size and the three lookups below rule that out.
  ASSERT_EQ(1, deny(6)) << "denied again: still one entry";
  EXPECT_EQ(2, me_->deniedEntityList._size);
  EXPECT_TRUE(ignored(4) && ignored(5) && ignored(6));
  ASSERT_EQ(1, deny(7)) << log_.text();
  EXPECT_FALSE(ignored(5)) << "the oldest entry of denied access went";
  EXPECT_TRUE(ignored(4) && ignored(6) && ignored(7));
  EXPECT_EQ(1, assertRemote(announcement(5), 5)) << "checked again when it comes: " << log_.text();

  // This takes 6 off the list of denied entries without dropping its entry. The list goes from 6,
  // 7 to just 7; deny(8) makes it 7, 8 and deny(9) drops 7, leaving 8, 9. Were 6 still counted,
  // deny(8) would have dropped it as the oldest.
  ASSERT_EQ(1, ignore(6));  // the application now ignores a denied participant itself
  ASSERT_EQ(1, deny(8));
  ASSERT_EQ(1, deny(9));
  EXPECT_TRUE(ignored(6)) << "the application's entry stays";
  EXPECT_FALSE(ignored(7));
  EXPECT_TRUE(ignored(4) && ignored(8) && ignored(9));
  EXPECT_EQ(2, me_->deniedEntityList._size);
  // The size is 2 before and after cleanup: an entry leaves the list when it is dropped, and
  // finalizing it later must not unlink anything again.
  cleanup();  // the dropped entries are finalized
  EXPECT_EQ(2, me_->deniedEntityList._size);
  EXPECT_FALSE(log_.contains("!remove record ignoredEntity")) << log_.text();
}

class IgnoreTableLimit : public IgnoreTable {
  // Room for two entries, so the third new one in each test below meets the limit.
  void configure(PRESParticipantProperty *p) override { p->ignoredEntityTable.growth = {2, 2, 1}; }
};
KORVANE_REMOTE_PARTICIPANT_FACADES(IgnoreTableLimit);

TEST_P(IgnoreTableLimit, NotAliveFirstDropsTheParticipantSeenAliveLongestAgo) {
  // Set on the running participant: the kind takes effect when an entry needs room, not when the
  // table is made.
  me_->_property.ignoredEntityReplacementKind = PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST;
  ASSERT_EQ(1, ignore(5));  // A
  ASSERT_EQ(1, ignore(6));  // B
  int failReason = 0;
  // The announcement is refused, but it still moves 5 behind 6 in the replacement order. Without
  // this call 5 would be the oldest and ignore(7) would drop it instead of 6.
  EXPECT_EQ(0, assertRemote(announcement(5), 5, &failReason));  // A seen alive again
  EXPECT_EQ(PRES_RETCODE_ENTITY_IGNORED, failReason);
  ASSERT_EQ(1, ignore(7)) << log_.text();  // C
  EXPECT_TRUE(ignored(5));
  EXPECT_FALSE(ignored(6)) << "B went";
  EXPECT_TRUE(ignored(7));
  EXPECT_EQ(1, assertRemote(announcement(6), 6)) << "B is a new participant again";
  cleanup();  // the dropped entry is finalized
  EXPECT_EQ(2, me_->ignoredEntityList._size);
}

// An entry of denied access dropped to make room for another participant leaves the list of such
// entries with it.
TEST_P(IgnoreTableLimit, NotAliveFirstDropsADeniedEntryFromBothLists) {
  me_->_property.ignoredEntityReplacementKind = PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST;
  ASSERT_EQ(1, deny(5));
  ASSERT_EQ(1, deny(6));
  // Both denied entries fill the table and stand in both lists. Making room drops 5, which leaves
  // 6 as the one denied entry and 6, 7 as the ignored ones.
  ASSERT_EQ(1, ignore(7)) << log_.text();
  EXPECT_FALSE(ignored(5));
  EXPECT_EQ(1, me_->deniedEntityList._size);
  EXPECT_EQ(2, me_->ignoredEntityList._size);
  cleanup();
  EXPECT_EQ(1, me_->deniedEntityList._size);
}

TEST_P(IgnoreTableLimit, NoReplacementRefusesAndTheParticipantStays) {
  me_->_property.ignoredEntityReplacementKind = PRES_IGNORED_ENTITY_REPLACEMENT_NO_REPLACEMENT;
  ASSERT_EQ(1, ignore(5));
  ASSERT_EQ(1, ignore(6));
  // 7 has to be known beforehand, so that the refused call has something it could wrongly remove.
  // The entry must be secured before the record and its endpoints go; otherwise a full table would
  // cost the participant its record without ignoring it.
  ASSERT_EQ(1, assertRemote(announcement(7), 7));
  journal_.clear();
  log_.clear();
  EXPECT_EQ(0, ignore(7));
  EXPECT_TRUE(log_.contains("!assert ignoredEntity")) << log_.text();
  EXPECT_TRUE(readRecord(7, nullptr, nullptr)) << "not ignored, not removed";
  EXPECT_TRUE(journal_.empty());
  EXPECT_FALSE(ignored(7));
}

TEST_P(IgnoreTableLimit, ATableFullOfEndpointEntriesHasNoParticipantToReplace) {
  me_->_property.ignoredEntityReplacementKind = PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST;
  for (uint32_t objectId : {0x00000102u, 0x00000202u}) {
    const MIGRtpsGuid endpoint = {keyOf(5), objectId};
    ASSERT_EQ(1, PRESParticipant_assertEntityToIgnoreTable(me_, &endpoint, worker_));
  }
  EXPECT_EQ(0, me_->ignoredEntityList._size) << "endpoint entries never join the list";
  log_.clear();
  // Replacement picks its victim from ignoredEntityList, which is empty here, so the call fails
  // just as it would without replacement although the kind allows one.
  EXPECT_EQ(0, ignore(6));
  EXPECT_TRUE(log_.contains("!assert ignoredEntity")) << log_.text();
}

TEST_P(IgnoreTableLimit, IgnoringAnEndpointRemovesItFromItsServiceAndFailsOnAFullTable) {
  for (int32_t kind :
       {PRES_IGNORED_ENTITY_REPLACEMENT_NO_REPLACEMENT, PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST}) {
    SCOPED_TRACE(kind);
    me_->_property.ignoredEntityReplacementKind = kind;
    // Adding the kind to the host gives each pass its own endpoint, so the two passes leave two
    // entries and the table is full after the loop.
    const MIGRtpsGuid endpoint = {keyOf(static_cast<uint32_t>(10 + kind)), 0x00000102};
    journal_.clear();
    EXPECT_EQ(1, PRESParticipant_ignoreRemoteEndpoint(me_, 1, &endpoint, worker_)) << "no table holds it";
    EXPECT_EQ(journal_, std::vector<std::string>{"svc:removeRemoteEndpoint"});
    EXPECT_EQ(1, PRESParticipant_isEndpointIgnored(me_, &endpoint, worker_));
  }
  const MIGRtpsGuid third = {keyOf(12), 0x00000102};
  log_.clear();
  // The kind is still NOT_ALIVE_FIRST from the last pass, but both entries belong to endpoints and
  // cannot be replaced.
  EXPECT_EQ(0, PRESParticipant_ignoreRemoteEndpoint(me_, 1, &third, worker_));
  EXPECT_TRUE(log_.contains("!assert ignoredEntity")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
