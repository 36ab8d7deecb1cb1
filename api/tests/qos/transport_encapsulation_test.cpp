// The transport encapsulation policy: the writer's presentation encapsulation list (merged and
// not, eight ids at most, unknown aliases), the ids on a reader's own locators through a real
// configurator, the network-prefix match, comparisons, checks and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/qos/transport_qos.h"
#include "api/seq/transport_seq.h"
#include "api/tests/qos/policy_test_support.h"
#include "api/tests/qos/transport_fixture.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;

// Turns transport encapsulation settings into presentation form in two ways: as a list of entries
// for a writer, and as ids added to the locators of a reader. The fixture keeps the policy, the
// list and the locators as members next to a real configurator, and a transport has to be set up
// there before a conversion can resolve its alias. The locator conversion builds the list first,
// so an unknown alias makes both fail. Address matching, comparison, checks and copies need no
// transport and are plain tests.
constexpr const char *LIST_METHOD = "DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy";
constexpr const char *LOCATORS_METHOD = "DDS_TransportEncapsulationQosPolicy_to_presentation_locators";
constexpr DDS_RtpsWellKnownPorts_t PORTS = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;

// Appends one setting at the end of the policy, so repeated calls build a list in call order. No
// aliases means the setting is for every transport. A failed assertion leaves only this helper,
// not the calling test.
void addSetting(DDS_TransportEncapsulationQosPolicy *p, const std::vector<std::string> &aliases,
                const std::vector<DDS_EncapsulationId_t> &ids) {
  // The old length is read before growing, because it is also the index of the new element.
  const DDS_Long n = DDS_TransportEncapsulationSettingsSeq_get_length(&p->value);
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_ensure_length(&p->value, n + 1, n + 1));
  korvane::test::setAliases(&p->value[n].transports, aliases);
  const auto count = static_cast<DDS_Long>(ids.size());
  ASSERT_TRUE(DDS_EncapsulationIdSeq_ensure_length(&p->value[n].encapsulations, count, count));
  for (DDS_Long i = 0; i < count; ++i) p->value[n].encapsulations[i] = ids[static_cast<size_t>(i)];
}

// Reads only as many ids as the count says, so whatever lies behind them in the fixed array does
// not affect a comparison.
std::vector<uint16_t> idsOf(const PRESTransportEncapsulationProperty &e) {
  return std::vector<uint16_t>(e.encapsulations, e.encapsulations + e.encapsulationCount);
}

std::vector<uint16_t> idsOf(const QEXNetioLocator &l) {
  return std::vector<uint16_t>(l.encapsulation, l.encapsulation + l.encapsulationCount);
}

class TransportQosEncapsulation : public korvane::test::TransportQosFixture {
 protected:
  void TearDown() override {
    // The conversion allocates the array of the list, so it is released here before the base
    // fixture tears down. Tests that never fill the list pass it zeroed, which the call has to
    // accept.
    DDS_TransportEncapsulationQosPolicy_finalize_presentation_qos_policy(&list_);
    TransportQosFixture::TearDown();
  }
  // Reuses the same list at every call without clearing it, which lets a test see whether the
  // array is kept or replaced.
  DDS_ReturnCode_t toList(bool merge) {
    return DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(&policy_, &list_, merge, registry_, worker_);
  }
  ZOVA_Transport_Plugin *setupIntra() {
    REDAWeakReference h{};
    ZOVA_Transport_Plugin *plugin = QEXNetioConfiguratorUtil_setupIntraPlugin(&h, nullptr, registry_, 07654, 0321, 5,
                                                                              nullptr, "my.intra", nullptr, worker_);
    EXPECT_NE(nullptr, plugin);
    // The plugin joins the vector that also holds the UDP ones. A test that takes udp_[0] as the
    // UDP transport therefore has to call setupUdp first.
    if (plugin != nullptr) udp_.push_back({plugin, h});
    return plugin;
  }
  // The unicast locators go in and out through out_: when it is empty it is filled with default
  // locators, otherwise the ones present receive the ids.
  DDS_ReturnCode_t toLocators(PRESMulticastLocatorQosPolicy *multicast) {
    return DDS_TransportEncapsulationQosPolicy_to_presentation_locators(&policy_, &out_, PRES_LOCATOR_LIST_MAX_SIZE,
                                                                        multicast, 0, 0, 0, &PORTS, "", registry_,
                                                                        worker_);
  }
  DDS_TransportEncapsulationQosPolicy policy_;
  PRESTransportEncapsulationPropertySeq list_{};
};

TEST_F(TransportQosEncapsulation, ASettingWithoutTransportsIsForEveryTransport) {
  addSetting(&policy_, {}, {1, 3});
  ASSERT_EQ(DDS_RETCODE_OK, toList(true)) << log_.text();
  ASSERT_EQ(1u, list_._length);
  EXPECT_EQ(1, list_._buffer[0].allTransports);
  EXPECT_EQ(nullptr, list_._buffer[0].transport);
  EXPECT_EQ((std::vector<uint16_t>{1, 3}), idsOf(list_._buffer[0]));

  // An empty policy empties the list.
  DDS_TransportEncapsulationQosPolicy none;
  // The list still holds the entry of the previous conversion, so the length has to be reset even
  // though there is nothing to add.
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(&none, &list_, true, registry_, worker_));
  EXPECT_EQ(0u, list_._length);
}

TEST_F(TransportQosEncapsulation, SettingsOfOneTransportShareItsEntryWhenMerged) {
  ZOVA_Transport_Plugin *udp = setupUdp("builtin.udpv4");
  addSetting(&policy_, {"builtin.udpv4"}, {0});
  addSetting(&policy_, {"builtin.udpv4"}, {1, 0});
  // Merged, the first setting gives {0}; the second adds 1 and skips the 0 already present, hence
  // {0, 1} in one entry.
  ASSERT_EQ(DDS_RETCODE_OK, toList(true)) << log_.text();
  ASSERT_EQ(1u, list_._length);
  EXPECT_EQ(udp, list_._buffer[0].transport);
  EXPECT_EQ(0, list_._buffer[0].allTransports);
  EXPECT_EQ((std::vector<uint16_t>{0, 1}), idsOf(list_._buffer[0]));
  // Remembered to show below that the merged run already made room for two entries, one for each
  // setting, although it used only one.
  PRESTransportEncapsulationProperty *const array = list_._buffer;

  // Without merging, each setting keeps an entry of its own with its ids in their given order, so
  // 0 appears in both.
  ASSERT_EQ(DDS_RETCODE_OK, toList(false));
  ASSERT_EQ(2u, list_._length);
  EXPECT_EQ(array, list_._buffer);  // an array large enough is kept
  EXPECT_EQ((std::vector<uint16_t>{0}), idsOf(list_._buffer[0]));
  EXPECT_EQ((std::vector<uint16_t>{1, 0}), idsOf(list_._buffer[1]));

  // More entries than the array holds: a new array of the total.
  addSetting(&policy_, {}, {5});
  ASSERT_EQ(DDS_RETCODE_OK, toList(false));
  EXPECT_EQ(3u, list_._length);
  // The new maximum is exactly the three entries needed, with no spare room for a later setting.
  EXPECT_EQ(3u, list_._maximum);
}

TEST_F(TransportQosEncapsulation, AnEntryHoldsEightIds) {
  addSetting(&policy_, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(DDS_RETCODE_OK, toList(true));
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}), idsOf(list_._buffer[0]));
  EXPECT_FALSE(log_.contains("exceeded")) << log_.text();  // dropped without a message here

  // Onto a locator that already holds one id the eighth has no room: the warning names 8.
  setupUdp("builtin.udpv4");
  // One locator is already present, so the default ones are not filled in and the test controls
  // what the ids are added to.
  out_.count = 1;
  // The kind has to be the class id of the installed plugin, as this is how a locator is tied to
  // its transport.
  out_.locators[0].kind = udp_[0].first->property->classid;
  out_.locators[0].encapsulationCount = 1;
  out_.locators[0].encapsulation[0] = 100;
  PRESMulticastLocatorQosPolicy multicast{};
  log_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, toLocators(&multicast));
  // The entry brings eight ids and the locator already holds 100, nine in all for eight places: 1
  // to 7 are added after the 100 and 8 is left out. This is not a failure, only a warning.
  EXPECT_EQ((std::vector<uint16_t>{100, 1, 2, 3, 4, 5, 6, 7}), idsOf(out_.locators[0]));
  EXPECT_TRUE(logged(LOCATORS_METHOD, "exceeded internal encapsulation sequence capacity of 8 encapsulation; "
                                      "ignoring extra encapsulations"))
      << log_.text();
}

TEST_F(TransportQosEncapsulation, AnAliasNoTransportHasFails) {
  setupUdp("builtin.udpv4");
  addSetting(&policy_, {}, {1});
  addSetting(&policy_, {"builtin.shmem"}, {2});
  EXPECT_EQ(DDS_RETCODE_ERROR, toList(true));
  // The first setting was converted before the second one failed, so after an error the list may
  // hold part of the policy and must not be read as the full result.
  EXPECT_EQ(1u, list_._length);  // entries added before stay
  EXPECT_TRUE(logged(LIST_METHOD, "!transport with specified alias not found")) << log_.text();

  PRESMulticastLocatorQosPolicy multicast{};
  log_.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, toLocators(&multicast));
  EXPECT_TRUE(logged(LOCATORS_METHOD, "!convert to presentation qos policy")) << log_.text();
  // The failure comes before the default locators are filled in, so the empty list is still empty.
  EXPECT_EQ(0, out_.count);
}

TEST_F(TransportQosEncapsulation, AReadersOwnLocatorsOfTheTransportReceiveTheIds) {
  setupUdp("builtin.udpv4");
  setupIntra();
  // The first setting is for UDP only, the second for every transport. A UDP locator therefore
  // collects 7 and 9, the intra-process one just 9.
  addSetting(&policy_, {"builtin.udpv4"}, {7});
  addSetting(&policy_, {}, {9});
  PRESMulticastLocatorQosPolicy multicast{};
  multicast.count = 1;
  multicast.locators[0].kind = udp_[0].first->property->classid;
  multicast.locators[0].address.network_ordered_value[12] = 239;
  multicast.locators[0].address.network_ordered_value[15] = 1;
  ASSERT_EQ(DDS_RETCODE_OK, toLocators(&multicast)) << log_.text();
  // The empty unicast list was first filled with the reader's default locators, one per transport.
  ASSERT_EQ(2, out_.count);
  // The order of the default locators is not taken for granted, so the UDP one is looked up by its
  // class id and the other index follows from it.
  const int udpAt = out_.locators[0].kind == udp_[0].first->property->classid ? 0 : 1;
  // The RTPS port rule for user unicast traffic, with domain 0 and participant 0: 7400 + 250 * 0 +
  // 2 * 0 + 11 = 7411.
  EXPECT_EQ(7411u, out_.locators[udpAt].port);
  EXPECT_EQ((std::vector<uint16_t>{7, 9}), idsOf(out_.locators[udpAt]));
  EXPECT_EQ((std::vector<uint16_t>{9}), idsOf(out_.locators[1 - udpAt]));  // the intra-process one
  EXPECT_EQ((std::vector<uint16_t>{7, 9}), idsOf(multicast.locators[0]));
  EXPECT_FALSE(log_.contains("did not find")) << log_.text();

  // A setting for the intra-process transport on a reader with only UDP locators finds none of
  // them: a warning, no failure, the UDP locators untouched.
  out_.locators[0] = out_.locators[udpAt];
  out_.count = 1;
  DDS_TransportEncapsulationQosPolicy intra;
  addSetting(&intra, {"my.intra"}, {4});
  log_.clear();
  // The alias resolves, since the transport is still installed; only a locator for it is absent.
  // That is why this call succeeds where an unknown alias fails.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
                                &intra, &out_, PRES_LOCATOR_LIST_MAX_SIZE, &multicast, 0, 0, 0, &PORTS, "", registry_,
                                worker_));
  EXPECT_EQ(1, out_.count);
  EXPECT_EQ((std::vector<uint16_t>{7, 9}), idsOf(out_.locators[0]));
  EXPECT_EQ((std::vector<uint16_t>{7, 9}), idsOf(multicast.locators[0]));
  EXPECT_TRUE(logged(LOCATORS_METHOD, "did not find locators for specified transport-encapsulation pair"))
      << log_.text();

  // The endpoint-list form of the multicast list works alike.
  PRESLocatorQosPolicy wide{};
  wide.count = 1;
  wide.locators[0] = multicast.locators[0];
  // The copied locator brings its ids along. Without this reset they would already be {7, 9}, and
  // the check would pass even if nothing were added.
  wide.locators[0].encapsulationCount = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
                                &policy_, &out_, PRES_LOCATOR_LIST_MAX_SIZE, &wide, 0, 0, 0, &PORTS, "", registry_,
                                worker_));
  EXPECT_EQ((std::vector<uint16_t>{7, 9}), idsOf(wide.locators[0]));
}

TEST_F(TransportQosEncapsulation, NullArgumentsAreRefusedByName) {
  PRESMulticastLocatorQosPolicy multicast{};
  struct Case {
    DDS_ReturnCode_t rc;
    const char *name;
  };
  // The calls run in order while the array is built, before the loop looks at any result. The log
  // thus holds all their messages, and each case searches it for its own argument name. The null
  // multicast list needs a cast, as the function also takes the endpoint-list form.
  const Case list[] = {
      {DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(nullptr, &list_, true, registry_, worker_),
       "self"},
      {DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(&policy_, nullptr, true, registry_, worker_),
       "dst"},
      {DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(&policy_, &list_, true, nullptr, worker_),
       "configuratorIn"},
      {DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(&policy_, &list_, true, registry_, nullptr),
       "worker"},
      {DDS_TransportEncapsulationQosPolicy_to_presentation_locators(&policy_, nullptr, 1, &multicast, 0, 0, 0, &PORTS,
                                                                   "", registry_, worker_),
       "unicastLocatorInOut"},
      {DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
           &policy_, &out_, 1, static_cast<PRESMulticastLocatorQosPolicy *>(nullptr), 0, 0, 0, &PORTS, "", registry_,
           worker_),
       "multicastLocatorInOut"},
  };
  for (const Case &c : list) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, c.rc);
    EXPECT_TRUE(log_.contains(std::string("ERROR: Bad parameter: ") + c.name)) << log_.text();
  }
}

TEST(TransportQosEncapsulationMatch, TheNetworkPrefixIsCompared) {
  struct Case {
    // Counts the low bits left out of the comparison, so the prefix is 128 minus this many bits:
    // 32 compares the first 12 octets, and 124 only 4 bits. There 0xA0 matches 0xAF, as both start
    // with A, but not 0xB0. With 127 just the top bit counts, set in 0x80 and 0xFF but not in
    // 0x7F.
    DDS_Long bits;
    std::vector<uint8_t> network;  // the first octets; the rest are 0
    std::vector<uint8_t> locator;
    bool match;
  } cases[] = {
      {32, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 1}, true},
      {32, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 127, 0, 0, 1}, false},  // octet 11 is in the prefix
      {124, {0xA0}, {0xAF, 0xFF}, true},                                      // only the high 4 bits of octet 0
      {124, {0xA0}, {0xB0}, false},
      {127, {0x80}, {0xFF, 0xFF}, true},
      {127, {0x80}, {0x7F}, false},
      {128, {0x12}, {0x34}, true},  // no prefix at all
      {0, {0x12}, {0x12}, true},
      {0, {0x12}, {0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},  // the whole address
      {-5, {0x12}, {0x12}, true},  // held to 0
      {500, {0x12}, {0x34}, true},  // held to 128
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    // Both addresses start zeroed, so a row may give just its first octets and the rest compares
    // as 0.
    uint8_t network[16] = {};
    std::copy(c.network.begin(), c.network.end(), network);
    QEXNetioLocator locator{};
    std::copy(c.locator.begin(), c.locator.end(), locator.address.network_ordered_value);
    EXPECT_EQ(c.match, DDS_TransportEncapsulationSettings_network_address_matches(network, c.bits, &locator) != 0);
  }
}

TEST(TransportQosEncapsulationPolicy, ComparisonsChecksAndCopies) {
  DDS_TransportEncapsulationQosPolicy a, b;
  addSetting(&a, {"x"}, {1, 2});
  addSetting(&b, {"x"}, {1, 2});
  EXPECT_TRUE(DDS_TransportEncapsulationQosPolicy_equals(&a, &b));

  ApiLogCapture log;
  // Only the second id changes, and the aliases still agree. The settings are unequal, but the
  // difference is not logged.
  b.value[0].encapsulations[1] = 3;  // ids differ: no message
  EXPECT_FALSE(DDS_TransportEncapsulationQosPolicy_is_equalI(&a, &b));
  EXPECT_TRUE(log.all().empty()) << log.text();
  // Now the aliases differ as well as the ids. The transports line appears although an id
  // difference is silent, so the aliases are compared first.
  korvane::test::setAliases(&b.value[0].transports, {"y"});
  log.clear();
  EXPECT_FALSE(DDS_TransportEncapsulationQosPolicy_equals(&a, &b));  // logged through equals too
  korvane::test::expectOneLine(log, "DDS_TransportEncapsulationSettings_is_equal",
                               "ERROR: Trying to change immutable policy encapsulation value.transports");
  log.clear();
  EXPECT_EQ(0, DDS_TransportEncapsulationSettings_is_equal(&a.value[0], nullptr));
  korvane::test::expectOneLine(log, "DDS_TransportEncapsulationSettings_is_equal",
                               "ERROR: Trying to change immutable policy default_encapsulation value");

  // Gives b a second setting while a has one. The first settings still differ in their aliases,
  // yet no transports line appears, so the length is compared before any setting.
  addSetting(&b, {}, {});
  log.clear();
  EXPECT_FALSE(DDS_TransportEncapsulationQosPolicy_equals(&a, &b));
  EXPECT_TRUE(log.all().empty()) << log.text();  // equals leaves the length out
  EXPECT_FALSE(DDS_TransportEncapsulationQosPolicy_is_equalI(&a, &b));
  korvane::test::expectOneLine(log, "DDS_TransportEncapsulationQosPolicy_is_equalI",
                               "ERROR: Trying to change immutable policy sequence length");

  // Checks: the aliases only.
  korvane::test::setAliases(&b.value[1].transports, {""});
  log.clear();
  EXPECT_TRUE(DDS_TransportEncapsulationQosPolicy_is_consistentI(&a));
  EXPECT_FALSE(DDS_TransportEncapsulationQosPolicy_is_consistentI(&b));
  korvane::test::expectOneLine(log, "DDS_TransportEncapsulationQosPolicy_is_consistentI",
                               "inconsistent QoS policy: value[i].transports (empty string)");

  // Copies: deep, and a failure on any allocation is reported.
  DDS_TransportEncapsulationQosPolicy c;
  // The copy returns its target on success and null on failure, so callers have to look at the
  // pointer to learn of an error.
  ASSERT_EQ(&c, DDS_TransportEncapsulationQosPolicy_copy(&c, &a));
  EXPECT_TRUE(DDS_TransportEncapsulationQosPolicy_equals(&a, &c));
  // A trial run counts the allocations of a copy into a fresh target, where no existing buffer can
  // be reused and lower the number.
  const int64_t made = korvane::test::countAllocations([&] {
    DDS_TransportEncapsulationQosPolicy dst;
    (void)DDS_TransportEncapsulationQosPolicy_copy(&dst, &a);
  });
  // With a count of 0 the loop below would run no pass and prove nothing.
  ASSERT_GT(made, 0);
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_TransportEncapsulationQosPolicy dst;
    // Starts as a non-null pointer, so a null afterwards can only come from the copy itself.
    DDS_TransportEncapsulationQosPolicy *result = &dst;
    ASSERT_TRUE(
        korvane::test::failAllocation(n, [&] { result = DDS_TransportEncapsulationQosPolicy_copy(&dst, &a); }));
    // Each pass makes a different allocation fail, from the first to the last. The target may be
    // left half copied, and its destructor has to cope with that at the end of the pass.
    EXPECT_EQ(nullptr, result);
  }
}

}  // namespace
