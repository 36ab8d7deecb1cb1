// A cookie removed before the remote participants asserted under it, through the participant
// plug-in services: the participants' later removal gives back nothing a second time and leaves
// alone the elements another cookie has taken from the pool since (run under the address
// sanitizer as well).
#include <gtest/gtest.h>

#include "discovery/tests/manager/participant_services_fixture.h"

namespace disctest {
namespace {

class CookieRemoval : public ParticipantServicesTest {
 protected:
  CookieRemoval() { participantPlugins_ = 2; }

  int32_t elementsInUse() {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(manager_->_cookieAssertedEntitiesPool, &info);
    return info.buffersInUse;
  }
  int32_t countOf(TestParticipantPlugin &p) {
    return DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &p.plugin()->_parent, p.cookie(),
                                                          worker_);
  }
};

TEST_F(CookieRemoval, CookieRemovedBeforeItsParticipantsThenTheParticipants) {
  TestParticipantPlugin &first = *pdp_[0];
  TestParticipantPlugin &second = *pdp_[1];
  ASSERT_TRUE(first.assertCookie(1, worker_));
  const RemoteParticipantData a = remote(0x80000000u), b = remote(0x11), c = remote(0x12);
  for (const RemoteParticipantData *d : {&a, &b, &c}) ASSERT_EQ(1, first.assertParticipant(*d, worker_)) << log_.text();
  ASSERT_EQ(3, countOf(first));
  ASSERT_EQ(3, elementsInUse());
  const int32_t column = first.plugin()->_parent.index;
  for (const RemoteParticipantData *d : {&a, &b, &c}) {
    DISCRemoteParticipantRW rw;
    ASSERT_TRUE(record(d->guid(), &rw));
    ASSERT_NE(nullptr, rw._pdpAssertedEntity[column]);
  }

  ASSERT_EQ(1, first.removeCookie(worker_)) << log_.text();
  EXPECT_EQ(0, elementsInUse());
  for (const RemoteParticipantData *d : {&a, &b, &c}) {
    DISCRemoteParticipantRW rw;
    ASSERT_TRUE(record(d->guid(), &rw));
    EXPECT_EQ(nullptr, rw._pdpAssertedEntity[column]) << "the record still names a returned element";
  }

  // The second plug-in's cookie takes the returned elements for participants of its own.
  ASSERT_TRUE(second.assertCookie(2, worker_));
  const RemoteParticipantData d = remote(0x21), e = remote(0x22), f = remote(0x23);
  for (const RemoteParticipantData *p : {&d, &e, &f}) {
    ASSERT_EQ(1, second.assertParticipant(*p, worker_)) << log_.text();
  }
  ASSERT_EQ(3, countOf(second));

  for (const RemoteParticipantData *p : {&a, &b, &c}) {
    EXPECT_EQ(1, first.removeParticipant(p->guid(), worker_)) << log_.text();
  }
  EXPECT_EQ(3, countOf(second)) << "removing the first cookie's participants took the second cookie's elements";
  EXPECT_EQ(3, elementsInUse());
  EXPECT_EQ(3, recordCount());
  for (const RemoteParticipantData *p : {&d, &e, &f}) {
    EXPECT_EQ(1, second.removeParticipant(p->guid(), worker_)) << log_.text();
  }
  EXPECT_EQ(0, countOf(second));
  EXPECT_EQ(0, elementsInUse());
  EXPECT_EQ(0, recordCount());
}

}  // namespace
}  // namespace disctest
