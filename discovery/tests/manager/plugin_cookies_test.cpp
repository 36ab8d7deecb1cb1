// Discovery cookies: assertion, the entity lists, the count, removal by handle and by value, the
// disabled manager, and what a removal leaves in the records of the entities listed under it.
#include <gtest/gtest.h>

#include <cstring>

#include "discovery/tests/fixtures/manager_fixture.h"

namespace disctest {
namespace {

// The value is zero except for its first and last octets. cookieValue(7) and cookieValue(7, 1)
// therefore differ only at the very end, which a comparison that stops early would miss.
QEXEventGeneratorListenerStorage cookieValue(uint8_t first, uint8_t last = 0) {
  QEXEventGeneratorListenerStorage v{};
  auto *octets = reinterpret_cast<uint8_t *>(&v);
  octets[0] = first;
  octets[sizeof v - 1] = last;
  return v;
}

// A weak reference that only has to be told apart in a list.
REDAWeakReference referenceNumber(uint32_t n) {
  REDAWeakReference wr{};
  // The index carries n because listed() reads exactly this field back, so the numbers in the
  // expected vectors are the n given here. The reference names no real record; a test that needs
  // one to be found again has to take its reference from a cursor instead.
  wr._referentIndex = n;
  wr._referentEpochAtCreation = 1;
  return wr;
}

// Two participant plug-ins, a and b, and one endpoint plug-in, e, share one manager. The cookies
// of a and b are reached through one cursor and those of e through another, so a record count
// through pdpCursor() leaves out the cookies of e.
class Cookies : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only. Without this check the
    // plug-ins would be created on a fixture that is not fully set up.
    if (HasFatalFailure()) return;
    pdpA_ = recordingPdp("a");
    pdpB_ = recordingPdp("b");
    edp_ = recordingEdp("e");
    ASSERT_TRUE(pdpA_->plugin != nullptr && pdpB_->plugin != nullptr && edp_->plugin != nullptr) << log_.text();
  }

  DISCPluginBase *a() { return &pdpA_->plugin->_parent; }
  DISCPluginBase *b() { return &pdpB_->plugin->_parent; }
  DISCPluginBase *e() { return &edp_->plugin->_parent; }
  REDACursorPerWorker *pdpCursor() { return manager_->cookieCursorPerWorker[0]; }
  REDACursorPerWorker *edpCursor() { return manager_->cookieCursorPerWorker[1]; }

  // gtest's ASSERT macros work only in functions returning void, so a helper that returns a value
  // uses EXPECT. After a failure the test goes on with whatever the call left in the zeroed
  // handle.
  DISCCookieHandle assertCookie(DISCPluginBase *plugin, const QEXEventGeneratorListenerStorage &value) {
    DISCCookieHandle h{};
    EXPECT_EQ(1, DISCPluginManager_assertCookie(manager_, nullptr, &h, plugin == e() ? edpCursor() : pdpCursor(),
                                                plugin, &value, worker_))
        << log_.text();
    return h;
  }
  // Lists wr under the cookie and returns the element taken from the manager's pool for it. The
  // element stays linked in the cookie's list, so the caller may keep the pointer in a record but
  // must not give it back while the cookie still lists it.
  DISCCookieAssertedEntity *add(DISCPluginBase *plugin, const DISCCookieHandle &h, int32_t kind,
                                const REDAWeakReference &wr) {
    DISCCookieAssertedEntity *element = nullptr;
    EXPECT_EQ(1, DISCPluginManager_addToCookie(manager_, nullptr, &element, plugin == e() ? edpCursor() : pdpCursor(),
                                               plugin, &h, kind, &wr, worker_))
        << log_.text();
    return element;
  }
  // The weak references listed under the cookie for a kind, front first.
  std::vector<uint32_t> listed(const DISCCookieHandle &h, int32_t kind) {
    // The vector is empty when the cursor cannot be started, when the cookie is gone and when its
    // list is empty. An empty result alone therefore does not prove that the cookie exists. The
    // lookup goes through pdpCursor(), so this serves cookies of participant plug-ins, not those
    // of e.
    std::vector<uint32_t> out;
    REDACursor *c = startCursor(pdpCursor());
    if (c == nullptr) return out;
    if (REDACursor_gotoWeakReference(c, nullptr, &h.cookieWR)) {
      // The area is opened for modification although it is only read here, so it has to be closed
      // with REDACursor_finishReadWriteArea before the cursor itself is finished.
      auto *rw = static_cast<DISCCookieRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&rw->entityList[kind]); n != nullptr; n = n->next) {
        // The cast from list node to element holds only while the node is the first member of
        // DISCCookieAssertedEntity.
        out.push_back(reinterpret_cast<DISCCookieAssertedEntity *>(n)->remoteEntityWR._referentIndex);
      }
      REDACursor_finishReadWriteArea(c);
    }
    REDACursor_finish(c);
    return out;
  }
  // The pool is shared by the cookies of every plug-in of the manager. The number is thus the
  // total over all cookies and kinds, and it shows both a leaked element and one returned too
  // early.
  int32_t elementsInUse() {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(manager_->_cookieAssertedEntitiesPool, &info);
    return info.buffersInUse;
  }

  RecordingPdp *pdpA_ = nullptr;
  RecordingPdp *pdpB_ = nullptr;
  RecordingEdp *edp_ = nullptr;
};

TEST_F(Cookies, AssertingTwiceGivesOneRecordWhoseListsSurvive) {
  const DISCCookieHandle first = assertCookie(a(), cookieValue(7));
  EXPECT_EQ(a(), first._plugin);
  add(a(), first, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(1));
  // Asserting an equal value has to find the existing record rather than replace it: the weak
  // reference is the same and the entity listed before, 1, is still there.
  const DISCCookieHandle again = assertCookie(a(), cookieValue(7));
  EXPECT_EQ(0, REDAWeakReference_compare(&first.cookieWR, &again.cookieWR));
  EXPECT_EQ((std::vector<uint32_t>{1}), listed(again, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT));
  EXPECT_EQ(1, recordCount(pdpCursor()));
  // Another plug-in's equal value is another record; so is another value.
  const DISCCookieHandle other = assertCookie(b(), cookieValue(7));
  EXPECT_NE(0, REDAWeakReference_compare(&first.cookieWR, &other.cookieWR));
  assertCookie(a(), cookieValue(7, 1));
  // The three records are value 7 of a, value 7 of b, and the value of a that starts with 7 and
  // ends with 1.
  EXPECT_EQ(3, recordCount(pdpCursor()));
  EXPECT_TRUE(listed(other, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT).empty());
}

TEST_F(Cookies, EqualValuesAreWhatThePluginsCompareSays) {
  // A plug-in that looks only at the first octet of its values.
  pdpA_->listener.compareCookieValue = [](void *, const QEXEventGeneratorListenerStorage *l,
                                          const QEXEventGeneratorListenerStorage *r) {
    return static_cast<int>(reinterpret_cast<const uint8_t *>(l)[0]) -
           static_cast<int>(reinterpret_cast<const uint8_t *>(r)[0]);
  };
  // SetUp has already created the plug-in, so the function is set on the plug-in itself too. This
  // has to come before the first assertion, because the comparison is part of how cookie keys are
  // ordered, and records stored under another order might not be found again.
  a()->compareCookieValue = pdpA_->listener.compareCookieValue;
  const DISCCookieHandle h1 = assertCookie(a(), cookieValue(7, 1));
  // The values differ only in their last octet, and this comparison gives 7 - 7 = 0, so the second
  // assertion returns the first record.
  const DISCCookieHandle h2 = assertCookie(a(), cookieValue(7, 2));
  EXPECT_EQ(0, REDAWeakReference_compare(&h1.cookieWR, &h2.cookieWR));
  EXPECT_EQ(1, recordCount(pdpCursor()));
}

TEST_F(Cookies, EntitiesAreListedNewestFirstUnderTheirOwnKind) {
  const DISCCookieHandle h = assertCookie(a(), cookieValue(1));
  for (uint32_t n : {1u, 2u, 3u}) add(a(), h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(n));
  add(a(), h, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, referenceNumber(9));
  EXPECT_EQ((std::vector<uint32_t>{3, 2, 1}), listed(h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT));
  EXPECT_EQ((std::vector<uint32_t>{9}), listed(h, DISC_BUILTIN_TOPIC_KIND_PUBLICATION));
  EXPECT_TRUE(listed(h, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION).empty());
  EXPECT_TRUE(listed(h, DISC_BUILTIN_TOPIC_KIND_TOPIC).empty());
  // The count covers the three participants and leaves out the publication, while the pool has
  // handed out 3 + 1 = 4 elements.
  EXPECT_EQ(3, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, a(), &h, worker_));
  EXPECT_EQ(4, elementsInUse());
}

TEST_F(Cookies, AdditionsThatAreRefused) {
  const DISCCookieHandle h = assertCookie(a(), cookieValue(1));
  const REDAWeakReference wr = referenceNumber(1);
  // The pointer starts as a non-null dummy, so that finding nullptr after the refused calls shows
  // that the output was written and not merely left alone.
  DISCCookieAssertedEntity *element = reinterpret_cast<DISCCookieAssertedEntity *>(0x1);
  int failReason = 0;
  EXPECT_EQ(0, DISCPluginManager_addToCookie(manager_, &failReason, &element, pdpCursor(), a(), &h,
                                             _DISC_BUILTIN_TOPIC_KIND, &wr, worker_));
  EXPECT_EQ(1, failReason);
  EXPECT_TRUE(discLog_.contains("entityKind >= _DISC_BUILTIN_TOPIC_KIND")) << discLog_.text();
  // A handle of another plug-in.
  EXPECT_EQ(0, DISCPluginManager_addToCookie(manager_, nullptr, &element, pdpCursor(), b(), &h,
                                             DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, &wr, worker_));
  EXPECT_EQ(nullptr, element);
  EXPECT_TRUE(discLog_.contains("bad parameter cookieHandle->_plugin")) << discLog_.text();
  // -1 sets a refused count apart from 0, which would mean a cookie with no participants.
  EXPECT_EQ(-1, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, b(), &h, worker_));
  EXPECT_EQ(0, DISCPluginManager_removeCookie(manager_, nullptr, pdpCursor(), b(),
                                              const_cast<DISCCookieHandle *>(&h), worker_));
  EXPECT_TRUE(listed(h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT).empty());
  // A refused addition must not keep an element: nothing is listed and nothing is missing from the
  // pool.
  EXPECT_EQ(0, elementsInUse());
}

class CookiesWithOneElement : public Cookies {
 protected:
  // gtest runs the constructor before SetUp, so the limit is in place before the base fixture
  // starts its work. One element can be handed out, and a second request fails.
  CookiesWithOneElement() { managerProperty_.cookieEntityAllocation = {1, 1, 0}; }
};

TEST_F(CookiesWithOneElement, AnExhaustedPoolFailsTheAdditionAndLeavesTheCookie) {
  const DISCCookieHandle h = assertCookie(a(), cookieValue(1));
  add(a(), h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(1));
  DISCCookieAssertedEntity *element = reinterpret_cast<DISCCookieAssertedEntity *>(0x1);
  const REDAWeakReference wr = referenceNumber(2);
  EXPECT_EQ(0, DISCPluginManager_addToCookie(manager_, nullptr, &element, pdpCursor(), a(), &h,
                                             DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, &wr, worker_));
  EXPECT_EQ(nullptr, element);
  EXPECT_TRUE(discLog_.contains("!create assertedEntity")) << discLog_.text();
  EXPECT_EQ((std::vector<uint32_t>{1}), listed(h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT));
}

// Three elements are out, two under the cookie of a and one under that of b. Removing the cookie
// of a leaves 1, and repeating the removal through the same handle still answers success and
// leaves 1, so a caller may remove twice without harm.
TEST_F(Cookies, RemovingGivesEveryElementBackOnceAndASecondRemovalChangesNothing) {
  DISCCookieHandle h = assertCookie(a(), cookieValue(1));
  add(a(), h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(1));
  add(a(), h, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, referenceNumber(2));
  const DISCCookieHandle kept = assertCookie(b(), cookieValue(1));
  add(b(), kept, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(3));
  ASSERT_EQ(3, elementsInUse());
  EXPECT_EQ(1, DISCPluginManager_removeCookie(manager_, nullptr, pdpCursor(), a(), &h, worker_));
  EXPECT_EQ(1, elementsInUse());
  EXPECT_EQ(1, DISCPluginManager_removeCookie(manager_, nullptr, pdpCursor(), a(), &h, worker_));
  EXPECT_EQ(1, elementsInUse());
  EXPECT_EQ(1, recordCount(pdpCursor()));
  // By value: a value never asserted, then the other cookie.
  const QEXEventGeneratorListenerStorage never = cookieValue(99);
  EXPECT_EQ(1, DISCPluginManager_removeCookieByValue(manager_, nullptr, pdpCursor(), b(), &never, worker_));
  EXPECT_EQ(1, recordCount(pdpCursor()));
  const QEXEventGeneratorListenerStorage value = cookieValue(1);
  // This value has the same octets as the cookie of a removed above. The plug-in is part of the
  // key, so the cookie of b was untouched until now.
  EXPECT_EQ(1, DISCPluginManager_removeCookieByValue(manager_, nullptr, pdpCursor(), b(), &value, worker_));
  EXPECT_EQ(0, elementsInUse());
  EXPECT_EQ(0, recordCount(pdpCursor()));
  EXPECT_EQ(1, DISCPluginManager_removeCookieByValue(manager_, nullptr, pdpCursor(), b(), &value, worker_));
}

// The shutdown empties the cookies that are still there before their table goes, and does not
// give back again what a removal gave back.
TEST_F(Cookies, ShutdownGivesBackWhatIsStillListedAndNothingTwice) {
  const DISCCookieHandle removed = assertCookie(a(), cookieValue(1));
  add(a(), removed, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(1));
  const DISCCookieHandle left = assertCookie(b(), cookieValue(2));
  add(b(), left, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(2));
  add(b(), left, DISC_BUILTIN_TOPIC_KIND_TOPIC, referenceNumber(3));
  const QEXEventGeneratorListenerStorage value = cookieValue(1);
  ASSERT_EQ(1, DISCPluginManager_removeCookieByValue(manager_, nullptr, pdpCursor(), a(), &value, worker_));
  ASSERT_EQ(2, elementsInUse());
  ASSERT_EQ(1, DISCPluginManager_shutdown(manager_, worker_)) << log_.text();
  EXPECT_EQ(0, elementsInUse());
  int canBeDeleted = 0;
  REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  // The count is read again after the database cleanup, since an element given back once by the
  // shutdown must not be given back again when the table's records go.
  EXPECT_EQ(0, elementsInUse());
  EXPECT_EQ(1, DISCPluginManager_delete(manager_, worker_));
  // The manager has been deleted here, so the fixture's pointer is cleared; otherwise it would
  // dangle into the teardown.
  manager_ = nullptr;
}

TEST_F(Cookies, CountIsOfTheParticipantsOfAParticipantPluginWhateverItsIndex) {
  RecordingPdp *c = recordingPdp("c");
  RecordingPdp *d = recordingPdp("d");
  RecordingPdp *fifth = recordingPdp("fifth");
  ASSERT_TRUE(c->plugin && d->plugin && fifth->plugin);
  // With a and b from SetUp, the fifth participant plug-in gets index 4. The count has to pick its
  // list by entity kind, so a high index must not change the answer: 2 participants out of 4
  // listed entities.
  ASSERT_EQ(4, fifth->plugin->_parent.index);
  DISCPluginBase *plugin = &fifth->plugin->_parent;
  const DISCCookieHandle h = assertCookie(plugin, cookieValue(5));
  add(plugin, h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(1));
  add(plugin, h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(2));
  add(plugin, h, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, referenceNumber(3));
  add(plugin, h, DISC_BUILTIN_TOPIC_KIND_SUBSCRIPTION, referenceNumber(4));
  EXPECT_EQ(2, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, plugin, &h, worker_));
  // The second participant plug-in (index 1) counts its participants too, not its publications.
  const DISCCookieHandle hb = assertCookie(b(), cookieValue(5));
  // Two publications against one participant make the two lists tell apart: an answer of 2 would
  // mean that the wrong list was counted.
  add(b(), hb, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, referenceNumber(5));
  add(b(), hb, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, referenceNumber(6));
  add(b(), hb, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(7));
  EXPECT_EQ(1, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, b(), &hb, worker_));
  // An endpoint plug-in's entities have no one count.
  const DISCCookieHandle he = assertCookie(e(), cookieValue(5));
  add(e(), he, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, referenceNumber(8));
  EXPECT_EQ(-1, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, e(), &he, worker_));
}

TEST_F(Cookies, DisabledManagerStillRemovesCookies) {
  DISCCookieHandle h = assertCookie(a(), cookieValue(1));
  add(a(), h, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(1));
  // This listener call is what disables the manager. The cookie and its element are made before
  // it, as neither can be added afterwards.
  DISCPluginManager_onBeforeLocalParticipantDeleted(&manager_->localParticipantConfigListener,
                                                    &participant_->_parent.guid, nullptr, worker_);
  // Clearing the log makes the count of 3 below cover just the refused assertion, addition and
  // count.
  discLog_.clear();
  DISCCookieHandle other{};
  const QEXEventGeneratorListenerStorage value = cookieValue(2);
  EXPECT_EQ(0, DISCPluginManager_assertCookie(manager_, nullptr, &other, pdpCursor(), a(), &value, worker_));
  const REDAWeakReference wr = referenceNumber(2);
  EXPECT_EQ(0, DISCPluginManager_addToCookie(manager_, nullptr, nullptr, pdpCursor(), a(), &h,
                                             DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, &wr, worker_));
  EXPECT_EQ(-1, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, a(), &h, worker_));
  EXPECT_EQ(3, discLog_.count("Plugin manager already disabled, call has no effect")) << discLog_.text();
  // The refused addition took nothing from the pool; the one element in use is that of the earlier
  // addition.
  EXPECT_EQ(1, elementsInUse());
  EXPECT_EQ(1, DISCPluginManager_removeCookie(manager_, nullptr, pdpCursor(), a(), &h, worker_));
  EXPECT_EQ(0, elementsInUse());
  EXPECT_EQ(0, recordCount(pdpCursor()));
}

// A cookie removed before the endpoints asserted under it: each endpoint's record forgets its
// element before the element goes back to the pool, so the endpoints' later removal (which gives
// back the element its record still names, as the endpoint services do) neither returns it twice
// nor unlinks an element that another cookie has taken from the pool since.
TEST_F(Cookies, RemovedCookieIsForgottenByTheRecordsOfItsEndpoints) {
  const DISCCookieHandle h = assertCookie(e(), cookieValue(1));
  const int32_t index = e()->index;
  REDACursor *c = startCursor(manager_->remoteWriterCursorPerWorker, true);
  ASSERT_NE(nullptr, c);
  DISCRemoteEndpointRO ro{};
  ro.serviceId = 1;
  REDAWeakReference_setInvalid(&ro.reference);
  const MIGRtpsGuid writers[] = {{{9, 9, 9}, 0x102}, {{9, 9, 9}, 0x202}};
  for (const MIGRtpsGuid &guid : writers) {
    REDAWeakReference wr{};
    // The cursor fills wr with the reference of the real writer record. The cookie has to list
    // this reference and not an invented one, because the removal follows it to find the record
    // whose element pointer it must clear.
    auto *rw = static_cast<DISCRemoteEndpointRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, &wr, &guid, &ro, manager_->tableEA));
    ASSERT_NE(nullptr, rw);
    rw->_numEdpAsserters = 1;
    rw->_edpAsserted[index] = 1;
    // The link goes both ways: the cookie's element names the record, and the record's slot for
    // this plug-in names the element. Removing either side has to undo the other's link.
    rw->_edpAssertedEntity[index] = add(e(), h, DISC_BUILTIN_TOPIC_KIND_PUBLICATION, wr);
    ASSERT_NE(nullptr, rw->_edpAssertedEntity[index]);
    REDACursor_finishReadWriteArea(c);
  }
  // The writer cursor is finished before the cookie is removed, since that removal has to change
  // these same writer records.
  REDACursor_finish(c);
  ASSERT_EQ(2, elementsInUse());

  DISCCookieHandle removed = h;
  ASSERT_EQ(1, DISCPluginManager_removeCookie(manager_, nullptr, edpCursor(), e(), &removed, worker_));
  EXPECT_EQ(0, elementsInUse());
  // Another cookie takes elements from the pool again.
  const DISCCookieHandle later = assertCookie(a(), cookieValue(2));
  // Two additions match the two elements just returned, so the pool can hand the same ones out
  // again. A pointer left behind in a writer record would then name an entry of this later cookie.
  add(a(), later, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(1));
  add(a(), later, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, referenceNumber(2));

  // The endpoints go: each gives back the element its record names, if any.
  c = startCursor(manager_->remoteWriterCursorPerWorker, true);
  ASSERT_NE(nullptr, c);
  for (const MIGRtpsGuid &guid : writers) {
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &guid));
    auto *rw = static_cast<DISCRemoteEndpointRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    EXPECT_EQ(nullptr, rw->_edpAssertedEntity[index]) << "the record still names a returned element";
    // The slot is cleared before the element is unlinked and returned, so the record never names a
    // returned one. When the cookie's removal has done its part, entry is null and nothing is
    // given back.
    DISCCookieAssertedEntity *entry = rw->_edpAssertedEntity[index];
    rw->_edpAssertedEntity[index] = nullptr;
    if (entry != nullptr) {
      if (entry->node.inlineList != nullptr) REDAInlineList_removeNodeEA(entry->node.inlineList, &entry->node);
      REDAFastBufferPool_returnBuffer(manager_->_cookieAssertedEntitiesPool, entry);
    }
    REDACursor_finishReadWriteArea(c);
    ASSERT_TRUE(REDACursor_removeRecord(c, nullptr, nullptr));
  }
  REDACursor_finish(c);
  // Had a record kept its old pointer, the loop would have taken an entry away from the later
  // cookie, and the count or the list would fall short.
  EXPECT_EQ(2, elementsInUse());
  EXPECT_EQ((std::vector<uint32_t>{2, 1}), listed(later, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT));
}

TEST(CookieKeys, OrderByPluginAddressThenByThePluginsCompare) {
  DISCPluginBase low{}, high{};
  low.compareCookieValue = [](void *, const QEXEventGeneratorListenerStorage *l,
                              const QEXEventGeneratorListenerStorage *r) { return memcmp(l, r, sizeof *l); };
  high.compareCookieValue = low.compareCookieValue;
  // Where the two locals end up in memory is not fixed, so the test finds out which address is
  // lower before it states an order.
  DISCPluginBase *first = &low < &high ? &low : &high;
  DISCPluginBase *second = first == &low ? &high : &low;
  DISCCookieKey k1{}, k2{};
  k1.plugin = first;
  k2.plugin = second;
  k1.value = cookieValue(9);
  k2.value = cookieValue(1);
  // The plug-in decides first: k1 sorts lower although its value, 9, is greater than 1. Once both
  // keys have the same plug-in, the values decide and the answer turns to 1.
  EXPECT_EQ(-1, DISCCookieKey_compare(&k1, &k2));
  EXPECT_EQ(1, DISCCookieKey_compare(&k2, &k1));
  k2.plugin = first;
  EXPECT_EQ(1, DISCCookieKey_compare(&k1, &k2));
  k2.value = cookieValue(9);
  EXPECT_EQ(0, DISCCookieKey_compare(&k1, &k2));
  DISCCookieRW r1, r2;
  // The records are plain locals with no initial value, so both are zeroed to compare equal. A
  // size of 1 against 0 in a single list is then enough to put r1 before r2.
  memset(&r1, 0, sizeof r1);
  memset(&r2, 0, sizeof r2);
  EXPECT_EQ(0, DISCCookieRW_compare(&r1, &r2));
  r2.entityList[3]._size = 1;
  EXPECT_LT(DISCCookieRW_compare(&r1, &r2), 0);
}

}  // namespace
}  // namespace disctest
