// Endpoint locator derivation: a local endpoint's own lists or the local participant's, a remote
// endpoint's announced lists or its participant's (from its record, or by the local rule when the
// endpoint is the local participant's own).
#include "presentation/participant/participant_endpoint_locators.h"

#include <gtest/gtest.h>

#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

// In RTPS the top two bits of the last id byte mark a built-in entity: they are set in 0xC7 and
// clear in 0x07. This is what steers the derivation to the metatraffic or the default lists.
constexpr uint32_t BUILTIN_READER = 0x000200C7;
constexpr uint32_t USER_READER = 0x00000107;

// A, B and C share one address and differ by port alone, so a comparison that ignored the port
// would not tell them apart.
const QEXNetioLocator A = udpv4Locator(127, 0, 0, 1, 1001);
const QEXNetioLocator B = udpv4Locator(127, 0, 0, 1, 1002);
const QEXNetioLocator C = udpv4Locator(127, 0, 0, 1, 1003);
const QEXNetioLocator M1 = udpv4Locator(239, 255, 0, 1, 2001);
const QEXNetioLocator M2 = udpv4Locator(239, 255, 0, 2, 2002);
const QEXNetioLocator M3 = udpv4Locator(239, 255, 0, 3, 2003);
const QEXNetioLocator D1 = udpv4Locator(239, 255, 1, 1, 3001);

// The library comparison is three-way, with zero for equal.
bool same(const QEXNetioLocator &a, const QEXNetioLocator &b) { return QEXNetioLocator_compare(&a, &b) == 0; }

class EndpointLocators : public RemoteParticipantTest {
 protected:
  // The local participant's four lists.
  void localLists(std::initializer_list<QEXNetioLocator> metaUnicast, std::initializer_list<QEXNetioLocator> metaMulticast,
                  std::initializer_list<QEXNetioLocator> userUnicast,
                  std::initializer_list<QEXNetioLocator> userMulticast) {
    // Changes the participant's property in place, so the lists stay in effect until the next call
    // replaces them.
    PRESParticipantParameter &d = me_->_property.parameter;
    setLocators(&d.metatrafficUnicastLocators, metaUnicast);
    setLocators(&d.metatrafficMulticastLocators, metaMulticast);
    setLocators(&d.defaultUnicastLocators, userUnicast);
    setLocators(&d.defaultMulticastLocators, userMulticast);
  }
  // The local rule with an empty own list unless given.
  int local(uint32_t entityId, int32_t selector, const PRESLocatorQosPolicy &own = {}) {
    count_ = -7;  // what the caller passed
    // Cleared on each call, so a locator left from an earlier derivation cannot pass for a new
    // result.
    for (QEXNetioLocator &l : out_) l = QEXNetioLocator{};
    return PRESParticipant_fillLocalEndpointLocator(me_, &count_, out_, &own, entityId, selector, worker_);
  }

  int32_t count_ = 0;
  QEXNetioLocator out_[PRES_LOCATOR_LIST_MAX_SIZE] = {};
};
KORVANE_REMOTE_PARTICIPANT_FACADES(EndpointLocators);

TEST_P(EndpointLocators, ALocalEndpointKeepsItsOwnListsAndTakesOnlyTheFirstMulticastLocator) {
  PRESLocatorQosPolicy own{};
  setLocators(&own, {A, B, C});
  ASSERT_EQ(1, local(USER_READER, PRES_LOCATOR_SELECTOR_UNICAST, own));
  ASSERT_EQ(3, count_);
  EXPECT_TRUE(same(A, out_[0]) && same(B, out_[1]) && same(C, out_[2])) << "in order";
  // The same two locators as an own list give a count of 1 for multicast, whereas the unicast list
  // above was copied whole.
  setLocators(&own, {M1, M2});
  ASSERT_EQ(1, local(USER_READER, PRES_LOCATOR_SELECTOR_MULTICAST, own));
  ASSERT_EQ(1, count_);
  EXPECT_TRUE(same(M1, out_[0]));
  // Filled in place: nothing moves.
  int32_t count = own.count;
  // The output is the endpoint's own array. Here the count stays 2 even for multicast, so the cut
  // to one locator does not apply when source and target are the same.
  EXPECT_EQ(1, PRESParticipant_fillLocalEndpointLocator(me_, &count, own.locators, &own, USER_READER,
                                                        PRES_LOCATOR_SELECTOR_MULTICAST, worker_));
  EXPECT_EQ(2, count);
}

// The own list is empty in every row, which sends the call on to the participant's lists.
TEST_P(EndpointLocators, ALocalEndpointWithoutItsOwnListsTakesTheParticipants) {
  struct Case {
    const char *what;
    uint32_t entityId;
    int32_t selector;
    std::initializer_list<QEXNetioLocator> metaMulticast;
    std::initializer_list<QEXNetioLocator> userMulticast;
    int32_t count;  // -7: the caller's value kept
    // Compared only when the count is above zero; rows that yield nothing leave it empty.
    QEXNetioLocator first;
  };
  const Case cases[] = {
      {"built-in unicast: the metatraffic list", BUILTIN_READER, PRES_LOCATOR_SELECTOR_UNICAST, {}, {}, 2, B},
      {"user unicast: the default list", USER_READER, PRES_LOCATOR_SELECTOR_UNICAST, {}, {}, 1, A},
      {"built-in multicast: the first metatraffic one", BUILTIN_READER, PRES_LOCATOR_SELECTOR_MULTICAST, {M1, M2},
       {D1}, 1, M1},
      {"built-in multicast: else the first default one", BUILTIN_READER, PRES_LOCATOR_SELECTOR_MULTICAST, {}, {D1}, 1,
       D1},
      {"built-in multicast: neither list has one", BUILTIN_READER, PRES_LOCATOR_SELECTOR_MULTICAST, {}, {}, 0, {}},
      {"user multicast: nothing derived", USER_READER, PRES_LOCATOR_SELECTOR_MULTICAST, {M1}, {D1}, -7, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The unicast lists are the same in each row and differ in length and first entry: 2 with B
    // means metatraffic, 1 with A means default.
    localLists({B, C}, c.metaMulticast, {A}, c.userMulticast);
    ASSERT_EQ(1, local(c.entityId, c.selector));
    EXPECT_EQ(c.count, count_);
    if (c.count > 0) {
      EXPECT_TRUE(same(c.first, out_[0]));
    }
  }
}

TEST_P(EndpointLocators, AnotherSelectorFailsSilently) {
  PRESLocatorQosPolicy own{};
  setLocators(&own, {A});
  log_.clear();
  // An own list does not rescue an unknown selector, and the second call shows the same for a
  // derived one.
  EXPECT_EQ(0, local(USER_READER, 2, own));
  EXPECT_EQ(0, local(BUILTIN_READER, 2));
  // local() sets the count anew each time, so this looks at the second call: a failure leaves the
  // caller's value.
  EXPECT_EQ(-7, count_);
  EXPECT_TRUE(log_.all().empty()) << log_.text();
}

TEST_P(EndpointLocators, ARemoteEndpointTakesItsAnnouncedListsElseItsParticipants) {
  PRESRemoteParticipantProperty p = announcement(5);
  // Three metatraffic multicast locators, because a remote endpoint takes them all where a local
  // one would take just the first.
  setLocators(&p.parameter.metatrafficMulticastLocators, {M1, M2, M3});
  setLocators(&p.parameter.defaultMulticastLocators, {D1});
  setLocators(&p.parameter.defaultUnicastLocators, {C});
  // Creates the record that the derived rows read; without it they would fail like the unknown
  // participant below.
  ASSERT_EQ(1, assertRemote(p, 5)) << log_.text();
  struct Case {
    const char *what;
    uint32_t entityId;
    bool multicast;
    std::initializer_list<QEXNetioLocator> announced;
    int32_t isDerived;
    std::vector<QEXNetioLocator> expected;
  };
  // The expected metatraffic unicast locator with port 7415 comes from announcement(5), since this
  // test does not replace that list.
  const Case cases[] = {
      {"announced unicast", USER_READER, false, {A, B}, 0, {A, B}},
      {"announced multicast", USER_READER, true, {M2}, 0, {M2}},
      {"built-in multicast: all metatraffic ones", BUILTIN_READER, true, {}, 1, {M1, M2, M3}},
      {"user multicast: the default ones", USER_READER, true, {}, 1, {D1}},
      {"built-in unicast: the metatraffic ones", BUILTIN_READER, false, {}, 1, {udpv4Locator(127, 0, 0, 1, 7415)}},
      {"user unicast: the default ones", USER_READER, false, {}, 1, {C}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const MIGRtpsGuid guid = {keyOf(5), c.entityId};
    PRESLocatorDerivableQosPolicy out{};
    // Neither 0 nor 1, so both outcomes have to be written by the call.
    out.isDerived = -1;
    if (c.multicast) {
      PRESMulticastLocatorQosPolicy announced{};
      setLocators(&announced, c.announced);
      ASSERT_EQ(1, PRESParticipant_fillRemoteEndpointMulticastLocatorQos(me_, &out, &announced, &guid, worker_));
    } else {
      PRESLocatorQosPolicy announced{};
      setLocators(&announced, c.announced);
      ASSERT_EQ(1, PRESParticipant_fillRemoteEndpointUnicastLocator(me_, &out, &announced, &guid, worker_));
    }
    EXPECT_EQ(c.isDerived, out.isDerived);
    // Fatal on a mismatch, because the loop below indexes the output by the expected size.
    ASSERT_EQ(static_cast<int32_t>(c.expected.size()), out.value.count);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_TRUE(same(c.expected[i], out.value.locators[i])) << i;
  }
  // An announced list needs no record; an empty one of an unknown participant fails.
  const MIGRtpsGuid unknown = {keyOf(9), USER_READER};
  PRESLocatorQosPolicy announced{};
  setLocators(&announced, {A});
  PRESLocatorDerivableQosPolicy out{};
  EXPECT_EQ(1, PRESParticipant_fillRemoteEndpointUnicastLocator(me_, &out, &announced, &unknown, worker_));
  // The locator A is still in the array; the count alone makes the list empty.
  announced.count = 0;
  out.isDerived = 5;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_fillRemoteEndpointUnicastLocator(me_, &out, &announced, &unknown, worker_));
  EXPECT_TRUE(log_.contains("!get property")) << log_.text();
  EXPECT_EQ(5, out.isDerived) << "left as it was";
}

TEST_P(EndpointLocators, ARemoteEndpointOfTheLocalParticipantFollowsTheLocalRule) {
  localLists({B}, {}, {A}, {});
  // An endpoint with the local participant's own prefix is derived from me_ itself, so this test
  // asserts no remote record.
  const MIGRtpsGuidPrefix own = me_->_parent.guid.prefix;
  struct Case {
    const char *what;
    uint32_t entityId;
    bool multicast;
    int32_t count;
  };
  const Case cases[] = {
      {"built-in unicast", BUILTIN_READER, false, 1},
      {"user unicast", USER_READER, false, 1},
      {"built-in multicast without any multicast list", BUILTIN_READER, true, 0},
      {"user multicast: as the caller passed it", USER_READER, true, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const MIGRtpsGuid guid = {own, c.entityId};
    PRESLocatorDerivableQosPolicy out{};
    // Stands for what a caller may have left there. User multicast derives nothing, so this 3
    // survives although the call returns 1 and sets isDerived.
    out.value.count = 3;
    if (c.multicast) {
      const PRESMulticastLocatorQosPolicy none{};
      ASSERT_EQ(1, PRESParticipant_fillRemoteEndpointMulticastLocatorQos(me_, &out, &none, &guid, worker_));
    } else {
      const PRESLocatorQosPolicy none{};
      ASSERT_EQ(1, PRESParticipant_fillRemoteEndpointUnicastLocator(me_, &out, &none, &guid, worker_));
    }
    EXPECT_EQ(1, out.isDerived);
    EXPECT_EQ(c.count, out.value.count);
    // With no multicast lists set, the multicast rows have no locator to compare.
    if (!c.multicast) {
      EXPECT_TRUE(same(c.entityId == BUILTIN_READER ? B : A, out.value.locators[0]));
    }
  }
}

}  // namespace
}  // namespace korvane::test
