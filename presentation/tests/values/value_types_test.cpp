// The presentation value types: GUID octets, writer identities, entity names, locator lists,
// transport information and encapsulation lists, and the three sequence forms.
#include "presentation/values/value_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netio/configurator_util.h"
#include "netio/tests/netio_fixture.h"
#include "platform/heap.h"
#include "presentation/tests/pres_log_capture.h"
#include "presentation/tests/test_locators.h"
#include "testsupport/hex.h"
#include "transports/tests/udp_fixture.h"

namespace {

using korvane::test::hexOf;
using korvane::test::PresLogCapture;
using korvane::test::udpv4Locator;

TEST(PresOctetGuid, HostIdOneIsBigEndianFollowedByTwelveZeros) {
  MIGRtpsGuid guid = {{1, 0, 0}, 0};
  PRESOctetGuid octets;
  // The 0xAA fill makes any octet that the conversion fails to write visible.
  memset(&octets, 0xAA, sizeof(octets));
  PRESOctetGuid_fromRtpsGuid(&octets, &guid);
  EXPECT_EQ("00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00", hexOf(octets.value, 16));
  // Sixteen different octets show the order of the four words and that each is big-endian,
  // whatever the host's own byte order.
  MIGRtpsGuid all = {{0x01020304, 0x05060708, 0x090A0B0C}, 0x0D0E0F10};
  PRESOctetGuid_fromRtpsGuid(&octets, &all);
  EXPECT_EQ("01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10", hexOf(octets.value, 16));
  MIGRtpsGuid back{};
  PRESOctetGuid_toRtpsGuid(&octets, &back);
  EXPECT_EQ(0x01020304u, back.prefix.hostId);
  EXPECT_EQ(0x090A0B0Cu, back.prefix.instanceId);
  EXPECT_EQ(0x0D0E0F10u, back.objectId);
  PRESOctetGuid copy;
  PRESOctetGuid_copy(&copy, &octets);
  EXPECT_EQ(0, PRESOctetGuid_compare(&copy, &octets));
  // Only the last octet differs, 0x11 against 0x10, so the comparison has to reach all 16.
  copy.value[15] = 0x11;
  EXPECT_GT(PRESOctetGuid_compare(&copy, &octets), 0);
  EXPECT_FALSE(PRESOctetGuid_isZero(&copy));
  PRESOctetGuid_setZero(&copy);
  EXPECT_TRUE(PRESOctetGuid_isZero(&copy));
  PresLogCapture log;
  // A null argument gives -1, the same as an ordinary "less". Only the log tells the two apart.
  EXPECT_EQ(-1, PRESOctetGuid_compare(&copy, nullptr));
  EXPECT_TRUE(log.contains("!precondition: other==((void *)0)"));
}

TEST(PresOriginalWriterInfo, UnknownIsTheZeroGuidWithSequenceNumberMinusOneAndAllOnes) {
  PRESOriginalWriterInfo unknown = {{{0, 0, 0}, 0}, {-1, 0xFFFFFFFFu}};
  // This differs from the unknown value only in the low half of the sequence number, 0 where all
  // ones are needed, and that is enough to make it a known writer.
  PRESOriginalWriterInfo rtpsUnknown = {{{0, 0, 0}, 0}, {-1, 0}};
  EXPECT_TRUE(PRESOriginalWriterInfo_isUnknown(&unknown));
  EXPECT_FALSE(PRESOriginalWriterInfo_isUnknown(&rtpsUnknown));
  PRESOriginalWriterInfo a = {{{1, 2, 3}, 4}, {0, 5}};
  PRESOriginalWriterInfo b = a;
  EXPECT_TRUE(PRESOriginalWriterInfo_equal(&a, &b));
  // Changing just the object id makes the writers unequal, although prefix and sequence number
  // still match.
  b.writerGuid.objectId = 5;
  EXPECT_FALSE(PRESOriginalWriterInfo_equal(&a, &b));
  PRESFilterSampleInfo info;
  MIGRtpsGuid reader = {{9, 9, 9}, 9};
  // The original writer's GUID is stored in octet form, which is why the words 1, 2, 3 and 4 are
  // read back as big-endian octets.
  PRESFilterSampleInfo_initialize(&info, &a.writerGuid, &a.sn, &b.writerGuid, &reader, 7);
  EXPECT_EQ("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04", hexOf(info.relatedOriginalVirtualWriterGuid.value, 16));
  EXPECT_EQ(5u, info.relatedOriginalVirtualSn.low);
  EXPECT_EQ(7, info.priority);
  PRESEndpointSecurity sec{0, 0};
  EXPECT_TRUE(PRESEndpointSecurity_isDefault(&sec));
  // One attribute that is not zero is enough to leave the default.
  sec.pluginEndpointSecurityAttributes = 1;
  EXPECT_FALSE(PRESEndpointSecurity_isDefault(&sec));
}

// An entity-name destination with 256-octet heap buffers.
struct NameDestination {
  PRESEntityNameQosPolicy policy{};
  NameDestination() {
    QEXOsapiHeap_allocateString(&policy.name, 255);
    QEXOsapiHeap_allocateString(&policy.roleName, 255);
  }
  // The pointers are freed as they stand at the end and are not remembered from the constructor,
  // because a copy can free a name and set the policy's pointer to null.
  ~NameDestination() {
    QEXOsapiHeap_freeString(policy.name);
    QEXOsapiHeap_freeString(policy.roleName);
  }
};

TEST(PresEntityName, CompareAndCopyWithinTheNameRoom) {
  std::string empty;
  PRESEntityNameQosPolicy nullName{nullptr, nullptr};
  PRESEntityNameQosPolicy emptyName{empty.data(), nullptr};
  // A null name sorts before an empty one; the two are not treated as equal.
  EXPECT_EQ(-1, PRESEntityNameQosPolicy_compare(&nullName, &emptyName));
  EXPECT_EQ(1, PRESEntityNameQosPolicy_compare(&emptyName, &nullName));
  std::string longA(300, 'x'), longB(300, 'x');
  // The difference at index 280 lies beyond the part of a name that is compared, so two names that
  // differ only that far in count as equal.
  longB[280] = 'y';
  PRESEntityNameQosPolicy la{longA.data(), nullptr}, lb{longB.data(), nullptr};
  EXPECT_EQ(0, PRESEntityNameQosPolicy_compare(&la, &lb));

  NameDestination d;
  // 255 characters and a terminator fill a 256-octet buffer exactly. One character more has to be
  // refused.
  std::string n255(255, 'n'), n256(256, 'n'), role("role");
  PRESEntityNameQosPolicy ok{n255.data(), role.data()};
  EXPECT_TRUE(PRESEntityNameQosPolicy_copy(&d.policy, &ok));
  EXPECT_EQ(n255, d.policy.name);
  EXPECT_STREQ("role", d.policy.roleName);
  PresLogCapture log;
  // The role is null in this source, and copying it would free the destination's. That "role"
  // survives shows that the copy stops at the name's failure and never gets to the role.
  PRESEntityNameQosPolicy tooLong{n256.data(), nullptr};
  EXPECT_FALSE(PRESEntityNameQosPolicy_copy(&d.policy, &tooLong));
  EXPECT_TRUE(log.contains("!copy sequence for Entity name"));
  EXPECT_STREQ("role", d.policy.roleName);  // untouched
  // The copy is not undone on failure: after a refused role the destination holds the new name
  // beside its old role, so a caller must not rely on the old pair.
  PRESEntityNameQosPolicy badRole{role.data(), n256.data()};
  EXPECT_FALSE(PRESEntityNameQosPolicy_copy(&d.policy, &badRole));
  EXPECT_TRUE(log.contains("!copy sequence for Entity roleName"));
  EXPECT_STREQ("role", d.policy.name);  // the name was copied before the failure
  // A missing destination buffer refuses a non-null source name.
  PRESEntityNameQosPolicy noBuffer{nullptr, nullptr};
  EXPECT_FALSE(PRESEntityNameQosPolicy_copy(&noBuffer, &ok));
  // A null source name frees the destination's.
  PRESEntityNameQosPolicy roleOnly{nullptr, role.data()};
  EXPECT_TRUE(PRESEntityNameQosPolicy_copy(&d.policy, &roleOnly));
  EXPECT_EQ(nullptr, d.policy.name);
}

TEST(PresLocatorList, CopyRefusesCountsOutsideTheDestinationsRoom) {
  PresLogCapture log;
  PRESLocatorQosPolicy from{};
  PRESLocatorQosPolicy to{};
  // Sixteen locators fill the list completely, so this is the largest count the copy accepts.
  for (int i = 0; i < 16; ++i) from.locators[i] = udpv4Locator(10, 0, 0, static_cast<uint8_t>(i));
  from.count = 16;
  EXPECT_TRUE(PRESLocatorQosPolicy_copy(&to, &from));
  EXPECT_EQ(0, PRESLocatorQosPolicy_compare(&to, &from));
  // A count of 17 (as a peer could announce) is refused and nothing is written.
  PRESLocatorQosPolicy hostile{};
  hostile.count = 17;
  // The 3 is there to be kept: a copy that stored the count before checking it would change it.
  to.count = 3;
  EXPECT_FALSE(PRESLocatorQosPolicy_copy(&to, &hostile));
  EXPECT_TRUE(log.contains("locator count 17 outside the list's room of 16"));
  EXPECT_EQ(3, to.count);
  // The count is signed, so a check of the upper bound alone would let -1 through.
  hostile.count = -1;
  EXPECT_FALSE(PRESLocatorQosPolicy_copy(&to, &hostile));
  // Into the participant's 4-room multicast list: 4 fit, 5 are refused.
  PRESMulticastLocatorQosPolicy multicast{};
  from.count = 4;
  // The limit is the destination's own room, so the same copy works between lists of different
  // sizes, and a count that suits the 16-room source can still be too large here.
  EXPECT_TRUE(PRESLocatorQosPolicy_copy(&multicast, &from));
  EXPECT_EQ(4, multicast.count);
  from.count = 5;
  EXPECT_FALSE(PRESLocatorQosPolicy_copy(&multicast, &from));
  EXPECT_TRUE(log.contains("locator count 5 outside the list's room of 4"));
  // The refused copy leaves the count of the last successful one.
  EXPECT_EQ(4, multicast.count);
  // And back into a 16-room list.
  PRESLocatorQosPolicy wide{};
  EXPECT_TRUE(PRESLocatorQosPolicy_copy(&wide, &multicast));
  EXPECT_EQ(4, wide.count);
  PRESLocatorDerivableQosPolicy dTo{}, dFrom{};
  dFrom.isDerived = 1;
  // The derivable form applies the same bound to the list inside it, and the derived flag does not
  // get round it.
  dFrom.value.count = 17;
  EXPECT_FALSE(PRESLocatorDerivableQosPolicy_copy(&dTo, &dFrom));
  dFrom.value = wide;
  EXPECT_TRUE(PRESLocatorDerivableQosPolicy_copy(&dTo, &dFrom));
  EXPECT_EQ(1, dTo.isDerived);
  EXPECT_EQ(4, dTo.value.count);
}

TEST(PresLocatorList, CompareAndContainsAddress) {
  PRESLocatorQosPolicy three{}, one{};
  three.count = 3;
  one.count = 1;
  // Lists of different length compare by the difference of their counts, 3 - 1 = 2, so callers
  // should test the sign and not expect 1.
  EXPECT_EQ(2, PRESLocatorQosPolicy_compare(&three, &one));
  PRESLocatorQosPolicy a{}, b{};
  a.count = b.count = 1;
  a.locators[0] = udpv4Locator(10, 0, 0, 1);
  b.locators[0] = udpv4Locator(10, 0, 0, 2);
  EXPECT_LT(PRESLocatorQosPolicy_compare(&a, &b), 0);
  // A hostile count never makes the compare read past the list.
  a.count = b.count = 1000;
  (void)PRESLocatorQosPolicy_compare(&a, &b);
  a.count = 1;
  // The 9999 plays no part in the search, because only the address octets are handed over. The
  // number before them has to match too: the same address with 2 is not found.
  const QEXNetioLocator other = udpv4Locator(10, 0, 0, 1, 9999);
  EXPECT_TRUE(PRESLocatorQosPolicy_containsAddress(&a, 1, other.address.network_ordered_value));
  EXPECT_FALSE(PRESLocatorQosPolicy_containsAddress(&a, 2, other.address.network_ordered_value));
  EXPECT_FALSE(PRESLocatorQosPolicy_containsAddress(&a, 1, b.locators[0].address.network_ordered_value));
}

class PresLocatorRemoteHost : public korvane::test::NetioTest {
 protected:
  // The plug-in is taken out of the registry before it is deleted, so the registry never refers to
  // a deleted plug-in. Both steps use the base fixture's registry and worker, so the base class is
  // torn down last. A test that stopped before creating the plug-in leaves it null, and the two
  // steps are skipped.
  void TearDown() override {
    if (plugin_ != nullptr) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &handle_, worker_));
      plugin_->delete_(plugin_, nullptr);
    }
    NetioTest::TearDown();
  }
  ZOVA_Transport_Plugin *plugin_ = nullptr;
  REDAWeakReference handle_{};
};

TEST_F(PresLocatorRemoteHost, TrueOnlyWithAUdpLocatorAndNoLocalOne) {
  ZOVA_Transport_UDP_Property p = korvane::test::loopbackProperty();
  // The plug-in is stored in the fixture's member at once, so TearDown releases it even if a later
  // assertion ends the test.
  plugin_ = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&handle_, registry_, nullptr, nullptr, "builtin.udpv4", &p, worker_);
  ASSERT_NE(nullptr, plugin_);
  PRESLocatorQosPolicy list{};
  list.count = 1;
  // Shared memory on its own does not point to a remote host, so a list without any UDP locator
  // gives false.
  list.locators[0].kind = QEX_NETIO_LOCATOR_KIND_SHMEM;
  EXPECT_FALSE(PRESLocatorQosPolicy_isRemoteHost(&list, registry_, worker_));
  list.locators[0] = udpv4Locator(10, 99, 99, 99);
  EXPECT_TRUE(PRESLocatorQosPolicy_isRemoteHost(&list, registry_, worker_));
  // One local address settles it: with the loopback address added, the list no longer counts as
  // remote although its first locator still does.
  list.count = 2;
  list.locators[1] = udpv4Locator(127, 0, 0, 1);
  EXPECT_FALSE(PRESLocatorQosPolicy_isRemoteHost(&list, registry_, worker_));
  // The same check accepts the smaller multicast list.
  PRESMulticastLocatorQosPolicy small{};
  small.count = 1;
  small.locators[0] = udpv4Locator(10, 99, 99, 99);
  EXPECT_TRUE(PRESLocatorQosPolicy_isRemoteHost(&small, registry_, worker_));
}

TEST(PresTransportInfo, CompareLooksAtEveryField) {
  PRESTransportInfo l[2] = {{1, 65000}, {2, 9000}};
  // The difference is in the last field of the last entry, 9001 against 9000, so a comparison that
  // skipped either would find the lists equal.
  PRESTransportInfo r[2] = {{1, 65000}, {2, 9001}};
  PRESTransportInfoSeq left{2, 2, l}, right{2, 2, r};
  EXPECT_NE(0, PRESTransportInfoSeq_compare(&left, &right));
  // Now the length decides, and swapping the arguments swaps the sign.
  right._length = 1;
  EXPECT_EQ(1, PRESTransportInfoSeq_compare(&left, &right));
  EXPECT_EQ(-1, PRESTransportInfoSeq_compare(&right, &left));
  // With both lengths at 0 the buffers, which still differ, are not looked at.
  left._length = right._length = 0;
  EXPECT_EQ(0, PRESTransportInfoSeq_compare(&left, &right));
}

TEST(PresTransportEncapsulation, AssertedIdsStayDistinctAndAtMostEight) {
  PRESTransportEncapsulationProperty entries[2];
  PRESTransportEncapsulationPropertySeq seq{2, 0, entries};
  PRESTransportEncapsulationProperty tmpl;
  PRESTransportEncapsulationProperty_initialize(&tmpl);
  tmpl.allTransports = 1;
  // The second 1 is a repeat and is dropped, so three ids leave a count of 2.
  const uint16_t ids[] = {1, 2, 1};
  // Starting from true shows that the call writes the flag on success as well as on overflow.
  bool overflow = true;
  PRESTransportEncapsulationPropertySeq_assertEntry(&seq, &tmpl, 3, ids, true, &overflow);
  ASSERT_EQ(1u, seq._length);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(2u, entries[0].encapsulationCount);
  const uint16_t more[] = {3, 4, 5, 6, 7, 8, 9};
  // Merging adds to the entry with the same transports and makes no new one. It holds 2 ids and 7
  // more would make 9, so 3 to 8 fill the remaining six places, the 9 is dropped and the overflow
  // is reported. The ids that fitted are kept.
  PRESTransportEncapsulationPropertySeq_assertEntry(&seq, &tmpl, 7, more, true, &overflow);
  EXPECT_EQ(1u, seq._length);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(8u, entries[0].encapsulationCount);
  EXPECT_EQ(8, entries[0].encapsulations[7]);
  // Without merge a second entry is made; a third finds no room.
  PRESTransportEncapsulationPropertySeq_assertEntry(&seq, &tmpl, 1, ids, false, &overflow);
  EXPECT_EQ(2u, seq._length);
  EXPECT_FALSE(overflow);
  // Both entries are in use, so the length stays at 2 and the flag reports the loss.
  PRESTransportEncapsulationPropertySeq_assertEntry(&seq, &tmpl, 1, ids, false, &overflow);
  EXPECT_EQ(2u, seq._length);
  EXPECT_TRUE(overflow);
}

TEST(PresDDSSequence, GetStaysInsideTheSequence) {
  int32_t elements[3] = {10, 20, 30};
  QEXCdrSequenceHeader seq{};
  // The sequence only borrows the array: it does not own it, and the array has to outlive it.
  PRESDDSSequence_loanContiguous(&seq, elements, 3);
  EXPECT_FALSE(seq._owned);
  EXPECT_EQ(3u, seq._length);
  EXPECT_EQ(&elements[2], PRESDDSSequence_get(&seq, 2, sizeof(int32_t)));
  PresLogCapture log;
  // An index past the end logs an error and returns the first element, not null. A caller cannot
  // detect the mistake from the pointer.
  EXPECT_EQ(&elements[0], PRESDDSSequence_get(&seq, 5, sizeof(int32_t)));
  EXPECT_TRUE(log.contains("!assert index out of bounds"));
  QEXCdrSequenceHeader empty{};
  // An empty sequence has no first element to give, so here the result is null.
  EXPECT_EQ(nullptr, PRESDDSSequence_get(&empty, 0, sizeof(int32_t)));
  // In this form the buffer holds pointers to the elements, and the stored pointer itself is
  // returned. The elements can therefore lie in any order.
  void *pointers[2] = {&elements[2], &elements[1]};
  QEXCdrSequenceHeader disc{};
  disc._discontiguous_buffer = pointers;
  disc._length = 2;
  EXPECT_EQ(&elements[1], PRESDDSSequence_get(&disc, 1, sizeof(int32_t)));
}

TEST(PresSequenceOctet, CompareAndCopy) {
  uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5}, c[3] = {};
  // The third sequence has room for 3 octets but holds none, which makes it the smaller one in the
  // comparison and too small a destination for four.
  PRESSequenceOctet sa{4, 4, a}, sb{4, 4, b}, sc{3, 0, c};
  EXPECT_LT(PRESSequenceOctet_compare(&sa, &sb), 0);
  EXPECT_EQ(1, PRESSequenceOctet_compare(&sa, &sc));
  PresLogCapture log;
  EXPECT_FALSE(PRESSequenceOctet_copy(&sc, &sa));  // 4 > maximum 3
  EXPECT_TRUE(log.contains("(from->_length > to->_maximum)"));
  EXPECT_EQ(0u, sc._length);
  // The check looks at the source's length and not its maximum, so a source cut to 3 octets now
  // fits. The destination keeps its own maximum of 3 and does not take over the source's 4.
  sa._length = 3;
  EXPECT_TRUE(PRESSequenceOctet_copy(&sc, &sa));
  EXPECT_EQ("01 02 03", hexOf(c, 3));
  EXPECT_EQ(3u, sc._maximum);
}

// A packed string sequence over a heap copy of the given octets.
struct Packed {
  PRESSequenceString seq{};
  // The length is given separately from the octets so that a test can claim more than the buffer
  // holds. The octets are put on the heap because finalize releases the buffer, and an empty list
  // allocates nothing.
  Packed(const std::vector<char> &octets, int32_t length) {
    PRESSequenceString_initialize(&seq);
    if (!octets.empty()) {
      QEXOsapiHeap_allocateArray(&seq.buffer, octets.size(), "char");
      memcpy(seq.buffer, octets.data(), octets.size());
    }
    seq.bufferLength = static_cast<uint32_t>(octets.size());
    seq.length = length;
  }
  ~Packed() { PRESSequenceString_finalize(&seq); }
};

TEST(PresSequenceString, CountStaysInsideTheBufferAndNeedsAFinalTerminator) {
  PresLogCapture log;
  // The terminators end the strings "a" and "bc", so five octets count as two.
  Packed two({'a', 0, 'b', 'c', 0}, 5);
  EXPECT_EQ(2, PRESSequenceString_getStringCount(&two.seq));
  // A length of 5 without any buffer counts as no strings.
  Packed none({}, 5);
  EXPECT_EQ(0, PRESSequenceString_getStringCount(&none.seq));
  Packed past({'a', 0, 'b', 'c', 0}, 64);
  EXPECT_EQ(0, PRESSequenceString_getStringCount(&past.seq));
  EXPECT_TRUE(log.contains("string sequence length 64 passes its buffer of 5 octets"));
  // The length fits the buffer, but the last octet is 'c'. The whole sequence then counts as 0,
  // not as the one string that is complete.
  Packed open({'a', 0, 'b', 'c'}, 4);
  EXPECT_EQ(0, PRESSequenceString_getStringCount(&open.seq));
  EXPECT_TRUE(log.contains("string sequence without a final terminator"));

  PRESSequenceString copy;
  PRESSequenceString_initialize(&copy);
  EXPECT_TRUE(PRESSequenceString_copy(&copy, &two.seq));
  // The first copy allocates exactly the source's 5 octets.
  EXPECT_EQ(5, copy.length);
  EXPECT_EQ(5u, copy.bufferLength);
  EXPECT_EQ(0, memcmp(copy.buffer, two.seq.buffer, 5));
  // The address is remembered to show that a shorter source reuses the buffer: 2 octets fit into
  // 5, so nothing new is allocated.
  char *kept = copy.buffer;
  Packed shorter({'x', 0}, 2);
  EXPECT_TRUE(PRESSequenceString_copy(&copy, &shorter.seq));
  EXPECT_EQ(kept, copy.buffer);
  // The old octets behind the new length do not count: the buffer still has five, but only "x" is
  // found.
  EXPECT_EQ(1, PRESSequenceString_getStringCount(&copy));
  PRESSequenceString_finalize(&copy);
  // Finalizing clears the pointer and the buffer length together, so the sequence does not claim
  // room it no longer has.
  EXPECT_EQ(nullptr, copy.buffer);
  EXPECT_EQ(0u, copy.bufferLength);
}

}  // namespace
