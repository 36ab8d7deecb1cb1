// The property policy: default, copy, equality, the consistency check against the participant's
// limits with its exact lines, the conversions through the presentation twin, and the helper
// operations (add, assert, remove, look-ups, extraction by prefix, pointer properties).
#include <expat.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/qos/property_qos_policy.h"
#include "api/seq/property_seq.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "xml/save_context.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/values/property.h"

namespace {

// Wraps each test in a count of outstanding heap blocks, so a string or buffer that a policy
// function fails to give back fails the test that lost it. The log capture is a member and so
// exists before SetUp takes the count.
class PropertyPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = QEXOsapiHeap_g_outstandingAllocations.load(); }
  void TearDown() override {
    // Disarmed first, because a fatal assertion can leave a test between arming and disarming the
    // failure countdown, and the next test would then start with an allocation set to fail.
    QEXOsapiHeap_setFailureCountdown(-1);
    // The test body's locals are already destroyed here, so blocks freed by policy destructors are
    // accounted for. What a test takes outside a policy, such as a lent array or a duplicated
    // string in a local slot, it must free itself.
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }
  // Returns what was logged since the last clear, which is why tests call log_.clear() just before
  // the call whose exact lines they compare.
  std::vector<std::string> lines() const { return log_.all(); }
  korvane::test::ApiLogCapture log_;
  int64_t blocks_ = 0;
};

// "name=value" per property, "+" when propagated.
std::vector<std::string> texts(const DDS_PropertySeq &s) {
  std::vector<std::string> out;
  // Runs to the length, not the maximum, so slots that are allocated but unused never show up in a
  // comparison. An empty list with a null buffer skips the loop.
  for (uint32_t i = 0; i < s._length; ++i) {
    const DDS_Property_t &e = static_cast<const DDS_Property_t *>(s._contiguous_buffer)[i];
    // A null name or value becomes "(null)", since building a std::string from a null pointer is
    // undefined. One propagated property "a" with value "1" gives "a=1+".
    out.push_back(std::string(e.name ? e.name : "(null)") + "=" + (e.value ? e.value : "(null)") +
                  (e.propagate ? "+" : ""));
  }
  return out;
}

void add(DDS_PropertyQosPolicy &p, const char *name, const char *value, bool propagate = false) {
  // The fatal assertion returns from this helper only. The calling test goes on with a shorter
  // list and fails again at its own comparison.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&p, name, value, propagate));
}

TEST_F(PropertyPolicyTest, DefaultIsAnEmptyOwningListAndCopiesAreDeep) {
  DDS_PropertyQosPolicy p;
  DDS_PropertyQosPolicy_get_default(&p);
  // The default owns its storage although it has none yet: a null buffer with maximum and length
  // 0. The absolute maximum is the largest signed 32-bit value, so it sets no practical bound on
  // growth.
  EXPECT_TRUE(p.value._owned);
  EXPECT_EQ(nullptr, p.value._contiguous_buffer);
  EXPECT_EQ(0u, p.value._maximum);
  EXPECT_EQ(0u, p.value._length);
  EXPECT_EQ(0x7FFFFFFF, p.value._absolute_maximum);
  EXPECT_EQ(0, DDS_PropertyQosPolicyHelper_get_number_of_properties(&p));

  // Allocated with new so that the test can destroy the source before it reads the copies.
  auto *src = new DDS_PropertyQosPolicy;
  add(*src, "dds.a", "1", true);
  add(*src, "dds.b", "22");
  DDS_PropertyQosPolicy copy;
  ASSERT_EQ(&copy, DDS_PropertyQosPolicy_copy(&copy, src));
  EXPECT_TRUE(DDS_PropertyQosPolicy_equals(&copy, src, DDS_BOOLEAN_FALSE));
  // Equal text at different addresses: the copy duplicated the strings instead of sharing the
  // pointers. With shared pointers, deleting the source would leave the copy dangling.
  EXPECT_NE(DDS_PropertySeq_get_reference(&src->value, 0)->name, DDS_PropertySeq_get_reference(&copy.value, 0)->name);
  DDS_PropertyQosPolicy assigned;
  assigned = *src;
  delete src;  // the copies own their strings
  EXPECT_EQ(std::vector<std::string>({"dds.a=1+", "dds.b=22"}), texts(copy.value));
  EXPECT_EQ(std::vector<std::string>({"dds.a=1+", "dds.b=22"}), texts(assigned.value));

  log_.clear();
  // A null source returns null instead of the destination and logs one line, so callers can use
  // the return value as the success test.
  EXPECT_EQ(nullptr, DDS_PropertyQosPolicy_copy(&copy, nullptr));
  EXPECT_EQ(std::vector<std::string>({"DDS_PropertyQosPolicy_copy:!bad parameter\n"}), lines());
}

// Each row differs from the base list in one respect. The "order" row holds the same two
// properties swapped and must be unequal, so equality goes by position and not by name look-up.
TEST_F(PropertyPolicyTest, EqualityNoticesEveryFieldAndTheOrder) {
  DDS_PropertyQosPolicy base;
  add(base, "a", "1", true);
  add(base, "b", "2");
  struct Row {
    const char *what;
    std::vector<std::vector<std::string>> props;  // name, value, "+" for propagate
    bool equal;
  } rows[] = {
      {"same", {{"a", "1", "+"}, {"b", "2", ""}}, true},
      {"name", {{"x", "1", "+"}, {"b", "2", ""}}, false},
      {"value", {{"a", "9", "+"}, {"b", "2", ""}}, false},
      {"propagate", {{"a", "1", ""}, {"b", "2", ""}}, false},
      {"order", {{"b", "2", ""}, {"a", "1", "+"}}, false},
      {"length", {{"a", "1", "+"}}, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    DDS_PropertyQosPolicy other;
    // The third string of each entry is read by index without a bounds check, so a new row has to
    // spell it out even when the property is not propagated.
    for (const auto &prop : r.props) add(other, prop[0].c_str(), prop[1].c_str(), prop[2] == "+");
    EXPECT_EQ(r.equal, DDS_PropertyQosPolicy_equals(&base, &other, DDS_BOOLEAN_FALSE) != 0);
  }
  // Two null pointers count as equal, and one null against a real policy as unequal; neither case
  // may dereference its argument.
  EXPECT_TRUE(DDS_PropertyQosPolicy_equals(nullptr, nullptr, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_PropertyQosPolicy_equals(&base, nullptr, DDS_BOOLEAN_FALSE));
}

// Runs one two-property policy against different limits. The participant rows expect extra advice
// after the field name, while the reader and writer rows end at the field name.
TEST_F(PropertyPolicyTest, ConsistencyAgainstTheParticipantsLimits) {
  const std::string participantField = "DDS_DomainParticipantQos.resource_limits.participant_";
  const std::string advice =
      "By default, the property QoS policy in a participant QoS is populated with some system properties. "
      "Delete these properties or increase the resource limit ";
  // An empty lines vector stands for "consistent", so one column gives both the expected result
  // and the expected log. Each refused row breaks a single rule, which keeps it to one line.
  struct Row {
    const char *what;
    DDS_Long kind;
    DDS_Long maxCount;
    DDS_Long maxString;
    bool missingValue;
    std::vector<std::string> lines;  // empty: consistent
  } rows[] = {
      // Two properties "ab"="c" and "de"="f": 5 octets each with their terminators.
      {"at both limits", DDS_PROPERTY_QOS_POLICY_ENTITY_PARTICIPANT, 2, 10, false, {}},
      {"participant, one property too many", DDS_PROPERTY_QOS_POLICY_ENTITY_PARTICIPANT, 1, 10, false,
       {"DDS_PropertyQosPolicy_is_consistentI:inconsistent QoS policies: number of properties in the property QoS "
        "policy and " +
        participantField + "property_list_max_length. " + advice + participantField + "property_list_max_length\n"}},
      {"participant, one octet too many", DDS_PROPERTY_QOS_POLICY_ENTITY_PARTICIPANT, 2, 9, false,
       {"DDS_PropertyQosPolicy_is_consistentI:inconsistent QoS policies: cumulative string length of the properties "
        "in the property QoS policy and " +
        participantField + "property_string_max_length. " + advice + participantField +
        "property_string_max_length\n"}},
      {"reader", DDS_PROPERTY_QOS_POLICY_ENTITY_READER, 1, 10, false,
       {"DDS_PropertyQosPolicy_is_consistentI:inconsistent QoS policies: number of properties in the property QoS "
        "policy and DDS_DomainParticipantQos.resource_limits.reader_property_list_max_length\n"}},
      {"writer", DDS_PROPERTY_QOS_POLICY_ENTITY_WRITER, 2, 9, false,
       {"DDS_PropertyQosPolicy_is_consistentI:inconsistent QoS policies: cumulative string length of the properties "
        "in the property QoS policy and DDS_DomainParticipantQos.resource_limits.writer_property_string_max_length\n"}},
      {"a missing value", DDS_PROPERTY_QOS_POLICY_ENTITY_WRITER, 2, 10, true,
       {"DDS_PropertyQosPolicy_is_consistentI:inconsistent QoS policy: property\n"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    DDS_PropertyQosPolicy p;
    add(p, "ab", "c");
    add(p, "de", "f");
    // The helper functions refuse a null value, so the inconsistent state has to be made by hand.
    // The string is freed before the pointer is cleared; otherwise the fixture would count it as a
    // lost block.
    if (r.missingValue) {
      DDS_Property_t *e = DDS_PropertyQosPolicyHelper_lookup_property(&p, "de");
      DDS_String_free(e->value);
      e->value = nullptr;
    }
    log_.clear();
    // Both limits are inclusive. "ab", "c", "de" and "f" with their terminators take 3 + 2 + 3 + 2
    // = 10 octets, so a string limit of 10 passes and 9 is refused; likewise two properties pass a
    // count limit of 2 but not 1.
    EXPECT_EQ(r.lines.empty(), DDS_PropertyQosPolicy_is_consistentI(&p, r.kind, r.maxCount, r.maxString) != 0);
    EXPECT_EQ(r.lines, lines());
  }
}

// Down through the lent form, into a receiving block as the presentation layer copies, and back.
TEST_F(PropertyPolicyTest, RoundTripThroughThePresentationTwin) {
  DDS_PropertyQosPolicy p;
  add(p, "dds.transport.UDPv4.builtin.parent.message_size_max", "65507", true);
  add(p, "dds.sys_info.process_id", "4242");
  add(p, "x", "", true);
  PRESPropertyQosPolicy lent{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicy_to_presentation_qos_policy(&p, &lent));
  // The lent form carries over the policy's capacity as its maximum, not the number of properties,
  // which is 3 here.
  EXPECT_EQ(p.value._maximum, lent._maximum);
  EXPECT_EQ(3u, lent._length);
  // The same address, not just the same text: the lent form borrows the policy's strings, so it
  // must not outlive them or free them.
  EXPECT_EQ(DDS_PropertyQosPolicyHelper_lookup_property(&p, "x")->name, lent._buffer[2].name);

  PRESPropertyQosPolicy block{};
  // Sets up a block with room for 8 properties and 1024 octets of string text. Unlike the lent
  // form it receives copies, so its capacity has to be fixed before the copy.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicy_setup_presentation_policyI(&block, 8, 1024));
  ASSERT_TRUE(PRESPropertyQosPolicy_copy(&block, &lent));
  // Only the entry array was allocated for the lent form. The names and values still belong to p
  // and are freed with it.
  QEXOsapiHeap_freeArray(lent._buffer);
  DDS_PropertyQosPolicy back;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicy_from_presentation_qos_policy(&back, &block));
  // The block goes before the comparison, so the equality below holds only if the conversion back
  // duplicated the strings out of it.
  DDS_PropertyQosPolicy_finalize_presentation_policyI(&block);
  EXPECT_EQ(nullptr, block._buffer);
  EXPECT_TRUE(DDS_PropertyQosPolicy_equals(&p, &back, DDS_BOOLEAN_FALSE)) << ::testing::PrintToString(texts(back.value));

  log_.clear();
  // Each direction checks its own target: a null target returns BAD_PARAMETER and logs under the
  // name of the function called.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PropertyQosPolicy_to_presentation_qos_policy(&p, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PropertyQosPolicy_from_presentation_qos_policy(nullptr, &block));
  EXPECT_EQ(std::vector<std::string>({"DDS_PropertyQosPolicy_to_presentation_qos_policy:!bad parameter\n",
                                      "DDS_PropertyQosPolicy_from_presentation_qos_policy:!bad parameter\n"}),
            lines());
}

TEST_F(PropertyPolicyTest, AddAssertAndRemoveKeepNamesUniqueAndTheOrder) {
  DDS_PropertyQosPolicy p;
  add(p, "a", "1");
  // The first add makes room for ten properties, so the next nine need no new array. The
  // allocation failure test below relies on this when it counts allocations.
  EXPECT_EQ(10, DDS_PropertySeq_get_maximum(&p.value));  // room for ten more at a time
  add(p, "b", "2");
  add(p, "c", "3");

  log_.clear();
  // Adding an existing name is refused whatever the new value or flag. The list afterwards still
  // shows "b=2" without a plus, so neither was applied.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_PropertyQosPolicyHelper_add_property(&p, "b", "other", true));
  EXPECT_EQ(std::vector<std::string>({"DDS_PropertyQosPolicyHelper_add_property:!new property. PROPERTY ALREADY "
                                      "EXISTS. EITHER REMOVE THIS CALL OR CALL assert_property INSTEAD.\n"}),
            lines());
  EXPECT_EQ(std::vector<std::string>({"a=1", "b=2", "c=3"}), texts(p.value));

  // Replaced in place, a shorter value in its own buffer, a longer one in a new buffer.
  char *const bBuffer = DDS_PropertyQosPolicyHelper_lookup_property(&p, "b")->value;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_assert_property(&p, "b", "9", true));
  // "2" and "9" have the same length, so the new value fits the old storage and the pointer stays
  // the same. A caller that kept the value pointer would see the new text.
  EXPECT_EQ(bBuffer, DDS_PropertyQosPolicyHelper_lookup_property(&p, "b")->value);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_assert_property(&p, "c", "three", false));
  // Asserting a name that is not in the list appends it, so "d" lands last while the updated "b"
  // and "c" keep their places.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_assert_property(&p, "d", "4", true));
  EXPECT_EQ(std::vector<std::string>({"a=1", "b=9+", "c=three", "d=4+"}), texts(p.value));

  // Removing the first entry moves the later ones down by one: "b", "c" and "d" go from slots 1 to
  // 3 into slots 0 to 2, and slot 3 is vacated.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_remove_property(&p, "a"));
  EXPECT_EQ(std::vector<std::string>({"b=9+", "c=three", "d=4+"}), texts(p.value));
  // The slot left at the end is cleared, not a second owner of "d"'s strings.
  EXPECT_EQ(nullptr, static_cast<DDS_Property_t *>(p.value._contiguous_buffer)[3].name);
  log_.clear();
  // Removing an absent name gives the same return code as adding a duplicate but logs nothing, so
  // a caller can remove a property without first checking for it.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_PropertyQosPolicyHelper_remove_property(&p, "a"));
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(3, DDS_PropertyQosPolicyHelper_get_number_of_properties(&p));

  // A refilled slot beyond the length reuses nothing it should not.
  add(p, "e", "5");
  EXPECT_EQ(std::vector<std::string>({"b=9+", "c=three", "d=4+", "e=5"}), texts(p.value));

  log_.clear();
  // The return type decides how a bad argument is reported: a return code, a null pointer from the
  // look-up, or -1 from the count. Each call logs one line naming the argument, and the lines
  // below stand in call order.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PropertyQosPolicyHelper_add_property(nullptr, "n", "v", false));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PropertyQosPolicyHelper_assert_property(&p, nullptr, "v", false));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PropertyQosPolicyHelper_add_property(&p, "n", nullptr, false));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PropertyQosPolicyHelper_remove_property(&p, nullptr));
  EXPECT_EQ(nullptr, DDS_PropertyQosPolicyHelper_lookup_property(nullptr, "n"));
  EXPECT_EQ(-1, DDS_PropertyQosPolicyHelper_get_number_of_properties(nullptr));
  EXPECT_EQ(std::vector<std::string>({"DDS_PropertyQosPolicyHelper_add_property:ERROR: Bad parameter: policy\n",
                                      "DDS_PropertyQosPolicyHelper_assert_property:ERROR: Bad parameter: name\n",
                                      "DDS_PropertyQosPolicyHelper_add_property:ERROR: Bad parameter: value\n",
                                      "DDS_PropertyQosPolicyHelper_remove_property:ERROR: Bad parameter: name\n",
                                      "DDS_PropertyQosPolicyHelper_lookup_property:ERROR: Bad parameter: policy\n",
                                      "DDS_PropertyQosPolicyHelper_get_number_of_properties:ERROR: Bad parameter: "
                                      "policy\n"}),
            lines());
}

TEST_F(PropertyPolicyTest, FailedAllocationsLeaveTheListAsItWas) {
  DDS_PropertyQosPolicy p;
  // Made while the heap still works, so that the list already has its ten slots. After this an add
  // allocates just two strings, which gives the countdowns 0 and 1 their meaning.
  add(p, "a", "1");
  for (int64_t countdown : {0, 1}) {  // the name, then the value
    SCOPED_TRACE(countdown);
    // The countdown is the number of allocations let through before one fails: 0 fails the name, 1
    // lets the name through and fails the value. In the second case the name must be given back,
    // or the fixture finds a lost block.
    QEXOsapiHeap_setFailureCountdown(countdown);
    EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_PropertyQosPolicyHelper_add_property(&p, "bb", "22", false));
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(std::vector<std::string>({"a=1"}), texts(p.value));
  }
  // A replacement value that needs a new buffer and cannot get one keeps the old value.
  QEXOsapiHeap_setFailureCountdown(0);
  // "longer" does not fit the storage of "1", so a new buffer is needed. The call also asks for
  // propagation, and the missing plus in the result shows that the flag is not changed when the
  // value fails.
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_PropertyQosPolicyHelper_assert_property(&p, "a", "longer", true));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(std::vector<std::string>({"a=1"}), texts(p.value));
  QEXOsapiHeap_setFailureCountdown(1);
  // An assert of an unknown name takes the adding path: the name is allocated, the value fails,
  // and the half-made property does not stay in the list.
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_PropertyQosPolicyHelper_assert_property(&p, "new", "v", true));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(std::vector<std::string>({"a=1"}), texts(p.value));
}

TEST_F(PropertyPolicyTest, LookupsByNameAndWithAPrefix) {
  DDS_PropertyQosPolicy p;
  add(p, "b", "plain");
  add(p, "a.b", "qualified");
  // The prefix and the name are joined with a dot, so "a" and "b" find "a.b". A null prefix looks
  // up the bare name.
  EXPECT_STREQ("qualified", DDS_PropertyQosPolicyHelper_lookup_property_with_prefix(&p, "a", "b")->value);
  EXPECT_STREQ("plain", DDS_PropertyQosPolicyHelper_lookup_property_with_prefix(&p, nullptr, "b")->value);
  // A prefixed look-up does not fall back to the bare name: "c.b" is absent and the result is
  // null, although "b" exists.
  EXPECT_EQ(nullptr, DDS_PropertyQosPolicyHelper_lookup_property_with_prefix(&p, "c", "b"));
  // Names are compared with their case.
  EXPECT_EQ(nullptr, DDS_PropertyQosPolicyHelper_lookup_property(&p, "B"));
}

TEST_F(PropertyPolicyTest, ExtractionByPrefixWithAndWithoutTheCase) {
  DDS_PropertyQosPolicy p;
  add(p, "dds.transport.UDPv4.builtin.parent.message_size_max", "65507", true);
  add(p, "dds.participant.x", "1");
  add(p, "DDS.Transport.x", "2");
  add(p, "dds.transport.shmem.builtin.received_message_count_max", "64");

  DDS_PropertySeq out;
  // This form matches with the case and keeps the full names, so "DDS.Transport.x" is left out.
  // Matches come in source order with their propagate flags.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_get_properties(&p, &out, "dds.transport."));
  EXPECT_EQ(std::vector<std::string>({"dds.transport.UDPv4.builtin.parent.message_size_max=65507+",
                                      "dds.transport.shmem.builtin.received_message_count_max=64"}),
            texts(out));
  EXPECT_EQ(p.value._maximum, out._maximum);  // grown to the source's maximum

  // The target still holds the previous result, which is replaced and not appended to. Matching
  // names lose the prefix, and a last property named "prefix" records what was cut off.
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_PropertyQosPolicyHelper_get_properties_without_prefix(&p, &out, "dds.transport.", DDS_BOOLEAN_FALSE));
  EXPECT_EQ(std::vector<std::string>({"UDPv4.builtin.parent.message_size_max=65507+",
                                      "shmem.builtin.received_message_count_max=64", "prefix=dds.transport."}),
            texts(out));
  // Ignoring the case also takes in "DDS.Transport.x", which becomes "x" at its source position.
  // The closing "prefix" entry holds the prefix as the caller spelled it.
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_PropertyQosPolicyHelper_get_properties_without_prefix(&p, &out, "dds.transport.", DDS_BOOLEAN_TRUE));
  EXPECT_EQ(std::vector<std::string>({"UDPv4.builtin.parent.message_size_max=65507+", "x=2",
                                      "shmem.builtin.received_message_count_max=64", "prefix=dds.transport."}),
            texts(out));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_get_properties(&p, &out, ""));
  EXPECT_EQ(4, DDS_PropertySeq_get_length(&out));

  // A borrowed target of two takes two of the three matches.
  DDS_Property_t slots[2] = {};
  DDS_PropertySeq lent;
  // Lends two empty slots: length 0, maximum 2. A sequence that does not own its buffer cannot
  // grow, which forces the overflow.
  ASSERT_TRUE(DDS_PropertySeq_loan_contiguous(&lent, slots, 0, 2));
  log_.clear();
  // "dds." matches three names, "DDS.Transport.x" not being one of them. The first two in source
  // order are stored before the call reports that it ran out of room, so a failed call can leave a
  // partial result.
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_PropertyQosPolicyHelper_get_properties(&p, &lent, "dds."));
  EXPECT_EQ(std::vector<std::string>({"DDS_PropertyQosPolicyHelper_get_properties:!sequence out of space\n"}), lines());
  EXPECT_EQ(std::vector<std::string>({"dds.transport.UDPv4.builtin.parent.message_size_max=65507+",
                                      "dds.participant.x=1"}),
            texts(lent));
  // The strings copied into a borrowed buffer are not freed by the borrowing sequence, so the
  // lender finalizes each slot before it takes the buffer back.
  for (DDS_Property_t &e : slots) DDS_PropertySeq_finalize_propertyI(&e);
  ASSERT_TRUE(DDS_PropertySeq_unloan(&lent));

  log_.clear();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PropertyQosPolicyHelper_get_properties(&p, &out, nullptr));
  EXPECT_EQ(std::vector<std::string>(
                {"DDS_PropertyQosPolicyHelper_get_properties:ERROR: Bad parameter: name_prefix\n"}),
            lines());
}

// A heap failure anywhere in the extraction fails it, the appending of "prefix" too (its last two
// allocations are the prefix's name and value): a collection reported OK always ends with the prefix.
TEST_F(PropertyPolicyTest, ExtractionByPrefixFailsWithEveryHeapFailure) {
  DDS_PropertyQosPolicy p;
  add(p, "dds.transport.a", "1");
  add(p, "other", "2");
  add(p, "dds.transport.b", "3");
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // The result goes to rc because the helpers wrapping this call return values of their own: an
  // allocation count or a flag.
  auto collect = [&](DDS_PropertySeq &out) {
    rc = DDS_PropertyQosPolicyHelper_get_properties_without_prefix(&p, &out, "dds.transport.", DDS_BOOLEAN_FALSE);
  };
  int64_t made = 0;
  {
    DDS_PropertySeq out;
    // A successful run gives the number of allocations, so the loop below covers each one without
    // a fixed count that a change in the code would outdate.
    made = korvane::test::countAllocations([&] { collect(out); });
    ASSERT_EQ(DDS_RETCODE_OK, rc);
    EXPECT_EQ(std::vector<std::string>({"a=1", "b=3", "prefix=dds.transport."}), texts(out));
  }
  // Keeps the indexes made - 2 and made - 1 used below from going negative.
  ASSERT_GE(made, 2);
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    log_.clear();
    // A fresh target for each round. One that kept its storage from an earlier round would need
    // fewer allocations, and n would no longer point at the same one.
    DDS_PropertySeq out;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { collect(out); }));
    EXPECT_NE(DDS_RETCODE_OK, rc) << ::testing::PrintToString(texts(out));
  }
  // The byte counts include the terminator: "prefix" takes 6 + 1 = 7 and "dds.transport." takes 14
  // + 1 = 15. Indexes start at 0, so made - 2 is the name and made - 1 the value.
  const struct {
    int64_t failing;
    const char *heapLine;
    const char *line;
  } prefixFailures[] = {
      {made - 2, "QEXOsapiHeap_allocateString:!malloc 7 bytes\n",
       "DDS_PropertyQosPolicyHelper_get_properties_without_prefix:!error adding name of the prefix property\n"},
      {made - 1, "QEXOsapiHeap_allocateString:!malloc 15 bytes\n",
       "DDS_PropertyQosPolicyHelper_get_properties_without_prefix:!error associating a value for the prefix property\n"},
  };
  for (const auto &c : prefixFailures) {
    SCOPED_TRACE(c.line);
    log_.clear();
    DDS_PropertySeq out;
    ASSERT_TRUE(korvane::test::failAllocation(c.failing, [&] { collect(out); }));
    EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, rc);
    // The heap logs its own line first, then the policy function says which step failed.
    EXPECT_EQ(std::vector<std::string>({c.heapLine, c.line}), lines());
    EXPECT_EQ(std::vector<std::string>({"a=1", "b=3"}), texts(out));  // the partial prefix given back
  }
}

// The whole address is written: a high 64-bit address reads back as itself.
TEST_F(PropertyPolicyTest, PointerPropertiesHoldTheWholeAddress) {
  // The upper half of this address is not zero, so a conversion that went through 32 bits would
  // lose the leading ffff8000 and fail the comparison.
  const void *const high = reinterpret_cast<const void *>(static_cast<uintptr_t>(0xffff8000deadbeefULL));
  const void *const low = reinterpret_cast<const void *>(static_cast<uintptr_t>(0x1234ULL));
  DDS_PropertyQosPolicy p;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_pointer_property(&p, "create_function_ptr", high));
  const DDS_Property_t *e = DDS_PropertyQosPolicyHelper_lookup_property(&p, "create_function_ptr");
  ASSERT_NE(nullptr, e);
  EXPECT_STREQ("0xffff8000deadbeef", e->value);
  // Base 16 accepts the leading "0x", so the stored text can be passed to strtoull as it is.
  EXPECT_EQ(static_cast<uintptr_t>(0xffff8000deadbeefULL), static_cast<uintptr_t>(std::strtoull(e->value, nullptr, 16)));
  EXPECT_EQ(0, e->propagate);
  // The digits are not padded: the long text of 18 characters is replaced by "0x1234". Asserting
  // the high address again then covers the step from a short value to a longer one.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_assert_pointer_property(&p, "create_function_ptr", low));
  EXPECT_STREQ("0x1234", DDS_PropertyQosPolicyHelper_lookup_property(&p, "create_function_ptr")->value);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_assert_pointer_property(&p, "create_function_ptr", high));
  EXPECT_STREQ("0xffff8000deadbeef", DDS_PropertyQosPolicyHelper_lookup_property(&p, "create_function_ptr")->value);
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET,
            DDS_PropertyQosPolicyHelper_add_pointer_property(&p, "create_function_ptr", low));
}

using Saved = korvane::test::SaveBuffer;

// The fragment is put inside a root element because a document needs exactly one, and a save may
// write nothing at all. The final argument 1 marks the last piece, so an element left open is an
// error.
bool wellFormed(const std::string &fragment) {
  const std::string doc = "<root>" + fragment + "</root>";
  XML_Parser parser = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

TEST_F(PropertyPolicyTest, SaveWritesEveryPropertyWithBothStringsEscaped) {
  DDS_PropertyQosPolicy p;
  Saved empty;
  DDS_PropertyQosPolicy_save(&p, nullptr, &empty.context);
  EXPECT_EQ("", empty.text());

  add(p, "dds.a", "x<y & \"z\"", true);
  add(p, "b", "");
  add(p, "c", "gone");
  DDS_Property_t *c = DDS_PropertyQosPolicyHelper_lookup_property(&p, "c");
  DDS_String_free(c->value);
  c->value = nullptr;  // an element without a value is not written
  Saved out;
  // Each depth level indents by four spaces, so depth 2 starts the element at column eight. The
  // save has to leave the depth as it found it, or whatever is saved next into the same context
  // would be misindented.
  out.context.depth = 2;
  // Passing the policy as its own base keeps the plain form, since the list equals its base. The
  // propagate element appears only for the property that has the flag set.
  DDS_PropertyQosPolicy_save(&p, &p, &out.context);
  EXPECT_EQ("        <property><value>\n"
            "            <element>\n"
            "                <name>dds.a</name>\n"
            "                <value>x&lt;y &amp; &quot;z&quot;</value>\n"
            "                <propagate>true</propagate>\n"
            "            </element>\n"
            "            <element>\n"
            "                <name>b</name>\n"
            "                <value></value>\n"
            "            </element>\n"
            "        </value></property>\n",
            out.text());
  EXPECT_EQ(2, out.context.depth);
  EXPECT_TRUE(wellFormed(out.text()));

  // One property: six lines.
  DDS_PropertyQosPolicy one;
  add(one, "n", "v");
  Saved six;
  DDS_PropertyQosPolicy_save(&one, nullptr, &six.context);
  EXPECT_EQ(std::string("<property><value>\n    <element>\n        <name>n</name>\n        <value>v</value>\n"
                        "    </element>\n</value></property>\n"),
            six.text());

  Saved failed;
  failed.context.failed = 1;
  // A context already marked as failed takes no more output, so the length stays 0.
  DDS_PropertyQosPolicy_save(&one, nullptr, &failed.context);
  EXPECT_EQ(0u, failed.context.length);
  log_.clear();
  DDS_PropertyQosPolicy_save(nullptr, nullptr, &failed.context);
  EXPECT_EQ(std::vector<std::string>({"DDS_PropertyQosPolicy_save:!precondition: (self == (0) || dst == (0))\n"}),
            lines());
}

// Over a base, the element replaces the base's list (inherit="false") exactly when the list is not
// what asserting its entries into the base's list gives: emptied, an entry dropped, the order
// changed. A list that extends or updates the base's by name keeps the plain form.
TEST_F(PropertyPolicyTest, SaveReplacesTheBasesListWhenReadingOverItWouldNotGiveTheListBack) {
  using List = std::vector<std::pair<const char *, const char *>>;
  // The rule follows from how asserting merges. Over base a, the list n, a would read back as a,
  // n, because a stays in place and n is appended, so it must replace. The list a, c reads back as
  // a, c and keeps the plain form.
  struct Case {
    const char *what;
    List base, list;
    bool replaces;
  };
  const Case cases[] = {
      {"emptied", {{"a", "1"}, {"b", "2"}}, {}, true},
      {"an entry dropped", {{"a", "1"}, {"b", "2"}}, {{"b", "2"}}, true},
      {"the order changed", {{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}, true},
      {"the base's entries after a new one", {{"a", "1"}}, {{"n", "0"}, {"a", "1"}}, true},
      {"extended", {{"a", "1"}}, {{"a", "1"}, {"c", "3"}}, false},
      {"a value changed", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "9"}}, false},
      {"over an empty base", {}, {{"a", "1"}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_PropertyQosPolicy base;
    DDS_PropertyQosPolicy p;
    for (const auto &[n, v] : c.base) add(base, n, v);
    for (const auto &[n, v] : c.list) add(p, n, v);
    // Only the opening tag depends on the case; the entries are written in full either way,
    // including those the base already has.
    std::string expected = c.replaces ? "<property inherit=\"false\"><value>\n" : "<property><value>\n";
    for (const auto &[n, v] : c.list) {
      expected += std::string("    <element>\n        <name>") + n + "</name>\n        <value>" + v +
                  "</value>\n    </element>\n";
    }
    expected += "</value></property>\n";
    Saved out;
    DDS_PropertyQosPolicy_save(&p, &base, &out.context);
    EXPECT_EQ(expected, out.text());
    EXPECT_EQ(0, out.context.depth);
    EXPECT_TRUE(wellFormed(out.text()));
  }

  // A changed propagate flag reads back through the plain form.
  DDS_PropertyQosPolicy base;
  DDS_PropertyQosPolicy p;
  add(base, "a", "1");
  add(p, "a", "1", true);
  Saved flag;
  DDS_PropertyQosPolicy_save(&p, &base, &flag.context);
  // Searching backwards from position 0 can only match at the start, so this tests that the text
  // begins with the plain tag.
  EXPECT_EQ(0u, flag.text().rfind("<property><value>\n", 0)) << flag.text();

  // Without a base an empty list still writes nothing, and a list is never a replacement.
  DDS_PropertyQosPolicy empty;
  Saved none;
  DDS_PropertyQosPolicy_save(&empty, nullptr, &none.context);
  EXPECT_EQ("", none.text());
  Saved plain;
  DDS_PropertyQosPolicy_save(&p, nullptr, &plain.context);
  EXPECT_EQ(0u, plain.text().rfind("<property><value>\n", 0)) << plain.text();

  // When the comparison cannot allocate, the list replaces the base's: that form reads back
  // whatever the base holds.
  add(p, "c", "3");
  // With a working heap, the list a, c over base a would take the plain form as an extension. The
  // replacing form expected below therefore comes from the failed allocation alone.
  QEXOsapiHeap_setFailureCountdown(0);
  Saved starved;
  DDS_PropertyQosPolicy_save(&p, &base, &starved.context);
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(0u, starved.text().rfind("<property inherit=\"false\"><value>\n", 0)) << starved.text();
  // The failed comparison affects only the choice of form; the list itself is still written out.
  EXPECT_NE(std::string::npos, starved.text().find("<name>c</name>")) << starved.text();
}

// Members: construction allocates nothing, destruction frees everything, a borrowed list is left
// to its lender.
TEST_F(PropertyPolicyTest, MembersAllocateNothingAndReleaseEverything) {
  {
    DDS_PropertyQosPolicy p;
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load());
    add(p, "a", "1");
  }
  EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load());
  DDS_Property_t slots[1] = {{DDS_String_dup("lender's"), DDS_String_dup("own"), 0}};
  {
    DDS_PropertyQosPolicy borrowing;
    ASSERT_TRUE(DDS_PropertySeq_loan_contiguous(&borrowing.value, slots, 1, 1));
  }
  // Read after the borrowing policy is gone, so its destructor must have left the slot and its
  // strings alone.
  EXPECT_STREQ("lender's", slots[0].name);
  // The two duplicated strings belong to this test, and the fixture would report them as lost
  // blocks if they stayed.
  DDS_PropertySeq_finalize_propertyI(&slots[0]);
}

}  // namespace
