// The transport-settings sequences: deep copies through every path (sequence copy, growth, get,
// element construction and assignment), the element copies' failures, the multicast
// comparisons and the XML form of the multicast receive entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/seq/encapsulation_id_seq.h"
#include "api/seq/transport_seq.h"
#include "api/tests/qos/alias_support.h"
#include "api/tests/save_buffer.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

using seqtest::HeapCheckedTest;

using korvane::test::setAliases;

// Fills transport elements with their own strings and ids, passes them through the copy, get,
// assignment, finalize, compare and save calls, and checks what comes out. setMulticast and
// setAliases build the input, while aliasesOf turns an alias list back into plain strings so that
// whole lists can be compared at once. The tests share a fixture that captures the log in log_ and
// checks the heap at the end, so a leaked text fails a test even where no expectation names it.
std::vector<std::string> aliasesOf(const DDS_StringSeq &seq) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < seq.length(); ++i) out.emplace_back(seq[i] == nullptr ? "(null)" : seq[i]);
  return out;
}

// Returns void because the gtest ASSERT macros leave the function with a bare return. A failed
// assertion here ends this helper and not the calling test, which then goes on with a half-filled
// entry.
void setMulticast(DDS_TransportMulticastSettings_t &e, const std::vector<std::string> &aliases, const char *address,
                  DDS_Long port) {
  setAliases(&e.transports, aliases);
  // With a null address the result of the replace is not checked; the tests use this to make an
  // entry without an address.
  ASSERT_TRUE(DDS_String_replace(&e.receive_address, address) != nullptr || address == nullptr);
  e.receive_port = port;
}

// ---- Element copies: independent of their source, whatever path made them ----

using TransportQosElements = HeapCheckedTest;

// The order of the three steps matters: fill the sources, copy them, then finalize the sources
// before the copies are read. A copy that merely shared a string pointer would look right while
// its source lived, but after the finalize it would point at released memory.
TEST_F(TransportQosElements, CopiesOutliveTheirSourceOnEveryPath) {
  DDS_TransportUnicastSettingsSeq unicast;
  ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_ensure_length(&unicast, 2, 2));
  setAliases(&unicast[0].transports, {"udpv4", "shmem"});
  unicast[0].receive_port = 7777;
  setAliases(&unicast[1].transports, {"udpv6"});

  DDS_TransportEncapsulationSettingsSeq encaps;
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_ensure_length(&encaps, 1, 1));
  setAliases(&encaps[0].transports, {"udpv4"});
  ASSERT_TRUE(DDS_EncapsulationIdSeq_ensure_length(&encaps[0].encapsulations, 2, 2));
  encaps[0].encapsulations[0] = 0x0001;
  // 0xFFFF is the largest 16-bit value. Held in a signed 16-bit element it would read back as -1
  // and miss the 0xFFFF expected below.
  encaps[0].encapsulations[1] = 0xFFFF;

  DDS_TransportMulticastSettingsSeq multicast;
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&multicast, 1, 1));
  setMulticast(multicast[0], {"udpv4"}, "239.255.0.1", 7500);

  DDS_TransportMulticastMappingSeq mappings;
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&mappings, 1, 1));
  ASSERT_NE(nullptr, DDS_String_replace(&mappings[0].addresses, "239.255.1.1-239.255.1.9"));
  ASSERT_NE(nullptr, DDS_String_replace(&mappings[0].topic_expression, "abc*"));
  ASSERT_NE(nullptr, DDS_String_replace(&mappings[0].mapping_function.dll, "mapper"));
  ASSERT_NE(nullptr, DDS_String_replace(&mappings[0].mapping_function.function_name, "map"));

  // Every copying path: the sequence copy, the template's get, element construction, assignment.
  DDS_TransportUnicastSettingsSeq unicastCopy;
  ASSERT_NE(nullptr, DDS_TransportUnicastSettingsSeq_copy(&unicastCopy, &unicast));
  DDS_TransportUnicastSettings_t got = DDS_TransportUnicastSettingsSeq_get(&unicast, 0);
  DDS_TransportUnicastSettings_t assigned;
  // Declared first and assigned in a separate statement, because a declaration with an initializer
  // would run the copy constructor and leave the assignment operator untested.
  assigned = unicast[1];
  DDS_TransportEncapsulationSettingsSeq encapsCopy;
  ASSERT_NE(nullptr, DDS_TransportEncapsulationSettingsSeq_copy(&encapsCopy, &encaps));
  DDS_TransportEncapsulationSettings_t encapsGot = DDS_TransportEncapsulationSettingsSeq_get(&encaps, 0);
  DDS_TransportMulticastSettings_t multicastGot = DDS_TransportMulticastSettingsSeq_get(&multicast, 0);
  DDS_TransportMulticastSettings_t multicastAssigned;
  multicastAssigned = multicast[0];
  DDS_TransportMulticastMapping_t mappingGot = DDS_TransportMulticastMappingSeq_get(&mappings, 0);
  DDS_TransportMulticastMappingSeq mappingsCopy;
  ASSERT_NE(nullptr, DDS_TransportMulticastMappingSeq_copy(&mappingsCopy, &mappings));

  // Sources gone: every copy still holds its own texts and ids.
  ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_finalize(&unicast));
  ASSERT_TRUE(DDS_TransportEncapsulationSettingsSeq_finalize(&encaps));
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_finalize(&multicast));
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_finalize(&mappings));

  ASSERT_EQ(2, unicastCopy.length());
  EXPECT_EQ((std::vector<std::string>{"udpv4", "shmem"}), aliasesOf(unicastCopy[0].transports));
  EXPECT_EQ(7777, unicastCopy[0].receive_port);
  EXPECT_EQ((std::vector<std::string>{"udpv6"}), aliasesOf(unicastCopy[1].transports));
  EXPECT_EQ((std::vector<std::string>{"udpv4", "shmem"}), aliasesOf(got.transports));
  EXPECT_EQ(7777, got.receive_port);
  EXPECT_EQ((std::vector<std::string>{"udpv6"}), aliasesOf(assigned.transports));
  for (const DDS_TransportEncapsulationSettings_t *e : {&encapsCopy[0], &encapsGot}) {
    EXPECT_EQ((std::vector<std::string>{"udpv4"}), aliasesOf(e->transports));
    ASSERT_EQ(2, e->encapsulations.length());
    EXPECT_EQ(0x0001, e->encapsulations[0]);
    EXPECT_EQ(0xFFFF, e->encapsulations[1]);
  }
  for (const DDS_TransportMulticastSettings_t *e : {&multicastGot, &multicastAssigned}) {
    EXPECT_EQ((std::vector<std::string>{"udpv4"}), aliasesOf(e->transports));
    EXPECT_STREQ("239.255.0.1", e->receive_address);
    EXPECT_EQ(7500, e->receive_port);
  }
  for (const DDS_TransportMulticastMapping_t *m : {&mappingGot, &mappingsCopy[0]}) {
    EXPECT_STREQ("239.255.1.1-239.255.1.9", m->addresses);
    EXPECT_STREQ("abc*", m->topic_expression);
    EXPECT_STREQ("mapper", m->mapping_function.dll);
    EXPECT_STREQ("map", m->mapping_function.function_name);
  }
}

// Length 1 with maximum 4 gives slots 0 to 3. The test fills slots 0 and 3, then lowers the
// maximum to 1, so one filled slot has to survive and the other has to be released.
TEST_F(TransportQosElements, NewSlotsAreInitializedUpToTheMaximumAndShrinkingReleasesThemAll) {
  DDS_TransportMulticastSettingsSeq seq;
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&seq, 1, 4));
  setMulticast(seq[0], {"udpv4"}, "239.255.0.2", 1);
  // Slots past the length are initialized elements too: they can be written and later released.
  DDS_TransportMulticastSettings_t *spare = DDS_TransportMulticastSettingsSeq_get_contiguous_bufferI(&seq) + 3;
  // Slot 3 lies beyond the length of 1, hence the access through the buffer pointer; an
  // uninitialized slot would show garbage here.
  EXPECT_EQ(0, spare->transports.length());
  EXPECT_EQ(nullptr, spare->receive_address);
  EXPECT_EQ(0, spare->receive_port);
  setMulticast(*spare, {"held", "past", "length"}, "224.0.0.9", 9);
  // Shrinking to 1 keeps entry 0 and releases every old slot, the spare one included (the heap
  // check at the end of the test finds its texts otherwise).
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_set_maximum(&seq, 1));
  ASSERT_EQ(1, seq.length());
  EXPECT_STREQ("239.255.0.2", seq[0].receive_address);
  EXPECT_EQ((std::vector<std::string>{"udpv4"}), aliasesOf(seq[0].transports));
}

// Each block forces an allocation failure in one element copy, then checks the null result. The
// destinations are destroyed at the end of the test, so even a half-copied one must remain
// releasable.
TEST_F(TransportQosElements, FailedElementCopiesReportNullAndKeepTheDestinationSound) {
  DDS_TransportUnicastSettings_t src;
  setAliases(&src.transports, {"udpv4", "shmem"});
  src.receive_port = 7777;
  DDS_TransportUnicastSettings_t dst;
  dst.receive_port = 5;
  log_.clear();
  // A countdown of 0 makes the very next heap allocation fail, and -1 turns the failures off. The
  // reset must follow the tested call at once, as the setup of the next block allocates as well.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DDS_TransportUnicastSettings_t_copy(&dst, &src));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log_.logged("DDS_TransportUnicastSettings_t_copy", "ERROR: Failed to copy transports\n"));
  EXPECT_EQ(5, dst.receive_port);  // the port stays when the transports failed

  DDS_TransportEncapsulationSettings_t esrc;
  setAliases(&esrc.transports, {"udpv4"});
  ASSERT_TRUE(DDS_EncapsulationIdSeq_ensure_length(&esrc.encapsulations, 3, 3));
  DDS_TransportEncapsulationSettings_t edst;
  // The transports take two blocks (buffer and one string); the third is the ids' buffer.
  log_.clear();
  QEXOsapiHeap_setFailureCountdown(2);
  EXPECT_EQ(nullptr, DDS_TransportEncapsulationSettings_t_copy(&edst, &esrc));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log_.logged("DDS_TransportEncapsulationSettings_t_copy", "ERROR: Failed to copy encapsulations\n"))
      << log_.text();
  // The copy is not rolled back: the transports that were already copied stay in the destination,
  // which then has to release them.
  EXPECT_EQ((std::vector<std::string>{"udpv4"}), aliasesOf(edst.transports));

  DDS_TransportMulticastSettings_t msrc;
  setMulticast(msrc, {}, "239.255.0.1", 7400);
  DDS_TransportMulticastSettings_t mdst;
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DDS_TransportMulticastSettings_t_copy(&mdst, &msrc));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(nullptr, mdst.receive_address);

  DDS_TransportMulticastMapping_t mapsrc;
  ASSERT_NE(nullptr, DDS_String_replace(&mapsrc.addresses, "239.255.1.1"));
  DDS_TransportMulticastMapping_t mapdst;
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DDS_TransportMulticastMapping_t_copy(&mapdst, &mapsrc));
  QEXOsapiHeap_setFailureCountdown(-1);
  // The same call on the same destination succeeds once allocation works again, so a failed copy
  // leaves an element that can be used for a retry.
  EXPECT_NE(nullptr, DDS_TransportMulticastMapping_t_copy(&mapdst, &mapsrc));
  EXPECT_STREQ("239.255.1.1", mapdst.addresses);
}

// A lent buffer belongs to someone else, so finalize must leave it alone and log an error. The
// encapsulation element mixes a lent list with an owned one to show that refusing the first does
// not stop the release of the second.
TEST_F(TransportQosElements, FinalizingLentTransportsIsRefusedAndLogged) {
  char *lent[1] = {nullptr};
  DDS_TransportUnicastSettings_t unicast;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&unicast.transports, lent, 0, 1));
  DDS_TransportEncapsulationSettings_t encaps;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&encaps.transports, lent, 0, 1));
  ASSERT_TRUE(DDS_EncapsulationIdSeq_ensure_length(&encaps.encapsulations, 2, 2));
  log_.clear();
  DDS_TransportUnicastSettings_t_finalize(&unicast);
  DDS_TransportEncapsulationSettings_t_finalize(&encaps);
  EXPECT_TRUE(log_.logged("DDS_TransportUnicastSettings_t_finalize", "ERROR: Sequence does not own element buffer\n"));
  EXPECT_TRUE(
      log_.logged("DDS_TransportEncapsulationSettings_t_finalize", "ERROR: Sequence does not own element buffer\n"));
  // The owned ids were released all the same.
  EXPECT_EQ(0, encaps.encapsulations.length());
  // A maximum of 0 shows that the id buffer itself is gone; a length of 0 alone would also fit a
  // buffer that is empty but still held.
  EXPECT_EQ(0, DDS_EncapsulationIdSeq_get_maximum(&encaps.encapsulations));
  // Unloaning succeeds because the refused finalize left the loan in place. It comes before the
  // elements are destroyed, while their sequences still refer to the lent array.
  ASSERT_TRUE(DDS_StringSeq_unloan(&unicast.transports));
  ASSERT_TRUE(DDS_StringSeq_unloan(&encaps.transports));
}

// ---- Multicast comparisons ----

using TransportQosMulticastCompare = HeapCheckedTest;

TEST_F(TransportQosMulticastCompare, SettingsEntriesCompareFieldByField) {
  struct Case {
    const char *name;
    std::vector<std::string> aliases;
    const char *address;
    DDS_Long port;
    bool equal;
  };
  // Each row after the first differs from the base in one field, so a field the comparison skipped
  // would show by name. The alias order row swaps the same two names: lists are compared by
  // position, not as sets.
  const std::vector<Case> cases = {
      {"same", {"udpv4", "shmem"}, "239.255.0.1", 7400, true},
      {"port", {"udpv4", "shmem"}, "239.255.0.1", 7401, false},
      {"address", {"udpv4", "shmem"}, "239.255.0.2", 7400, false},
      {"null address", {"udpv4", "shmem"}, nullptr, 7400, false},
      {"alias order", {"shmem", "udpv4"}, "239.255.0.1", 7400, false},
      {"fewer aliases", {"udpv4"}, "239.255.0.1", 7400, false},
  };
  DDS_TransportMulticastSettings_t base;
  setMulticast(base, {"udpv4", "shmem"}, "239.255.0.1", 7400);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DDS_TransportMulticastSettings_t other;
    setMulticast(other, c.aliases, c.address, c.port);
    EXPECT_EQ(c.equal ? 1 : 0, DDS_TransportMulticastSettings_is_equal(&base, &other, DDS_BOOLEAN_FALSE));
    EXPECT_EQ(c.equal, DDS_TransportMulticastSettings_t_equals(&other, &base) != DDS_BOOLEAN_FALSE);
  }
  DDS_TransportMulticastSettings_t noAddressA, noAddressB;
  // Two null addresses count as equal, while a null against a real address was unequal in the
  // table above.
  EXPECT_EQ(1, DDS_TransportMulticastSettings_is_equal(&noAddressA, &noAddressB, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(0, DDS_TransportMulticastSettings_is_equal(&noAddressA, nullptr, DDS_BOOLEAN_FALSE));
}

// Different lengths return 0 and can log, whereas a differing entry returns 0 silently. The
// message is logged under the method name that the caller passes in.
TEST_F(TransportQosMulticastCompare, SequencesLogOnlyALengthDifferenceAndOnlyWhenAsked) {
  DDS_TransportMulticastSettingsSeq a, b;
  EXPECT_EQ(1, DDS_TransportMulticastSettingsSeq_is_equalI(&a, &b, "caller", DDS_BOOLEAN_TRUE));
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&a, 1, 1));
  log_.clear();
  // The lengths are 1 and 0 here. The same pair is compared twice, first with logging off and then
  // with it on, so the flag alone accounts for the message.
  EXPECT_EQ(0, DDS_TransportMulticastSettingsSeq_is_equalI(&a, &b, "caller", DDS_BOOLEAN_FALSE));
  EXPECT_EQ("", log_.text());
  EXPECT_EQ(0, DDS_TransportMulticastSettingsSeq_is_equalI(&a, &b, "caller", DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(log_.logged("caller", "ERROR: Trying to change immutable policy sequence length\n")) << log_.text();
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&b, 1, 1));
  EXPECT_EQ(1, DDS_TransportMulticastSettingsSeq_is_equalI(&a, &b, "caller", DDS_BOOLEAN_TRUE));
  a[0].receive_port = 1;
  log_.clear();
  EXPECT_EQ(0, DDS_TransportMulticastSettingsSeq_is_equalI(&a, &b, "caller", DDS_BOOLEAN_TRUE));
  EXPECT_EQ("", log_.text());

  DDS_TransportMulticastMappingSeq m1, m2;
  EXPECT_EQ(1, DDS_TransportMulticastMappingSeq_is_equalI(&m1, &m2, 1, "mapper"));
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&m1, 1, 1));
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&m2, 1, 1));
  EXPECT_EQ(1, DDS_TransportMulticastMappingSeq_is_equalI(&m1, &m2, 1, "mapper"));
  ASSERT_NE(nullptr, DDS_String_replace(&m2[0].mapping_function.function_name, "f"));
  // A null name differs from "f". Storing "f" in the other sequence as well makes them equal
  // again, so texts are compared and not pointers.
  EXPECT_EQ(0, DDS_TransportMulticastMappingSeq_is_equalI(&m1, &m2, 1, "mapper"));
  ASSERT_NE(nullptr, DDS_String_replace(&m1[0].mapping_function.function_name, "f"));
  EXPECT_EQ(1, DDS_TransportMulticastMappingSeq_is_equalI(&m1, &m2, 1, "mapper"));
  ASSERT_NE(nullptr, DDS_String_replace(&m1[0].topic_expression, "t"));
  EXPECT_EQ(0, DDS_TransportMulticastMappingSeq_is_equalI(&m1, &m2, 1, "mapper"));
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&m2, 2, 2));
  log_.clear();
  // Entry 0 still differs by its topic expression while the lengths are now 1 and 2. The length
  // message appears all the same, so an entry difference does not hide it.
  EXPECT_EQ(0, DDS_TransportMulticastMappingSeq_is_equalI(&m1, &m2, 1, "mapper"));
  EXPECT_TRUE(log_.logged("mapper", "ERROR: Trying to change immutable policy sequence length\n"));
}

// ---- XML form ----

using TransportQosMulticastSave = HeapCheckedTest;

// The first entry has text that needs escaping; the second has no aliases, no address and a
// negative port. An empty transports list still gets both tags, a null address leaves its tag out,
// and port 0 is written like any other.
TEST_F(TransportQosMulticastSave, EntriesAreWrittenWithEscapesAndOptionalAddress) {
  DDS_TransportMulticastSettingsSeq seq;
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&seq, 2, 2));
  setMulticast(seq[0], {"udpv4", "a<b"}, "239.255.0.1&x", 0);
  setMulticast(seq[1], {}, nullptr, -3);
  // Starting at depth 1 indents the outer tag by four spaces, and each nested level adds four
  // more, so the aliases stand at depth 4 with sixteen.
  korvane::test::SaveBuffer out(1);
  DDS_TransportMulticastSettingsSeq_save("value", &seq, &out.context);
  EXPECT_EQ(
      "    <value>\n"
      "        <element>\n"
      "            <transports>\n"
      "                <element>udpv4</element>\n"
      "                <element>a&lt;b</element>\n"
      "            </transports>\n"
      "            <receive_address>239.255.0.1&amp;x</receive_address>\n"
      "            <receive_port>0</receive_port>\n"
      "        </element>\n"
      "        <element>\n"
      "            <transports>\n"
      "            </transports>\n"
      "            <receive_port>-3</receive_port>\n"
      "        </element>\n"
      "    </value>\n",
      out.text());
  EXPECT_EQ(1, out.context.depth);

  DDS_TransportMulticastSettingsSeq empty;
  korvane::test::SaveBuffer emptyOut;
  DDS_TransportMulticastSettingsSeq_save("value", &empty, &emptyOut.context);
  EXPECT_EQ("<value>\n</value>\n", emptyOut.text());

  korvane::test::SaveBuffer failed;
  // An error flag set before the call suppresses the output entirely, so a save that follows a
  // failed one adds no text.
  failed.context.failed = 1;
  DDS_TransportMulticastSettingsSeq_save("value", &seq, &failed.context);
  EXPECT_EQ("", failed.text());

  log_.clear();
  DDS_TransportMulticastSettingsSeq_save(nullptr, &seq, &emptyOut.context);
  DDS_TransportMulticastSettingsSeq_save("value", nullptr, &emptyOut.context);
  DDS_TransportMulticastSettingsSeq_save("value", &seq, nullptr);
  EXPECT_EQ(3, log_.count("DDS_TransportMulticastSettingsSeq_save:!precondition: "
                           "(self == (0) || dst == (0) || tag_name == (0))\n"))
      << log_.text();
}

}  // namespace
