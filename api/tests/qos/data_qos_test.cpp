// The data and partition policies: their members, copies and equality, checks, saved XML, the
// lending of their buffers to the presentation layer, and the partition's joined text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/qos/data_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/saved_text.h"

namespace korvane::test {
namespace {

// Returns void because the fatal gtest assertions require it. Such a failure leaves only this
// helper, and the calling test goes on.
void fill(DDS_OctetSeq &s, std::initializer_list<int> octets) {
  // Passes the count as both length and maximum, so an empty sequence gets room for all octets
  // before they are stored by index.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&s, static_cast<DDS_Long>(octets.size()), static_cast<DDS_Long>(octets.size())));
  int i = 0;
  for (int o : octets) {
    s[i++] = static_cast<DDS_Octet>(o);
  }
}

void names(DDS_PartitionQosPolicy &p, std::initializer_list<const char *> list) {
  // Holds only the pointers, to give the call a mutable contiguous array; the sequence makes its
  // own copies of the strings.
  std::vector<const char *> v(list);
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&p.name, v.data(), static_cast<DDS_Long>(v.size())));
}

TEST(DataPolicies, ConstructorsAllocateNothing) {
  DDS_UserDataQosPolicy u;
  DDS_TopicDataQosPolicy t;
  DDS_GroupDataQosPolicy g;
  DDS_PartitionQosPolicy p;
  EXPECT_EQ(u.value.maximum(), 0);
  EXPECT_EQ(u.value.get_contiguous_buffer(), nullptr);
  // An empty sequence already counts as owner, which is what lets it allocate later when it is
  // filled.
  EXPECT_TRUE(u.value.has_ownership());
  EXPECT_EQ(t.value.maximum(), 0);
  EXPECT_EQ(t.value.get_contiguous_buffer(), nullptr);
  EXPECT_EQ(g.value.maximum(), 0);
  EXPECT_EQ(g.value.get_contiguous_buffer(), nullptr);
  EXPECT_EQ(p.name.maximum(), 0);
  EXPECT_EQ(p.name.get_contiguous_buffer(), nullptr);
  EXPECT_TRUE(p.name.has_ownership());
  // Filled members are freed by the destructors (the leak checker of the address build sees it).
  fill(t.value, {1, 2, 3});
  names(p, {"a", "bc"});
}

TEST(DataPolicies, UserDataAssignmentIsADeepCopy) {
  DDS_UserDataQosPolicy target;
  {
    DDS_UserDataQosPolicy source;
    fill(source.value, {9, 8, 7});
    // The source is destroyed at the end of this block, so the reads after it would touch freed
    // memory if the assignment had shared the buffer.
    target = source;
    EXPECT_NE(target.value.get_contiguous_buffer(), source.value.get_contiguous_buffer());
  }
  ASSERT_EQ(target.value.length(), 3);
  EXPECT_EQ(target.value[2], 7);
}

TEST(DataPolicies, CopyEqualityAndDefault) {
  DDS_TopicDataQosPolicy a;
  DDS_TopicDataQosPolicy b;
  fill(a.value, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_FALSE(DDS_TopicDataQosPolicy_equals(&a, &b));
  // The target starts with no buffer, so the copy has to grow it to ten octets. The conversion
  // from the presentation layer, tested further down, refuses to grow its target.
  EXPECT_EQ(DDS_TopicDataQosPolicy_copy(&b, &a), &b);
  EXPECT_TRUE(DDS_TopicDataQosPolicy_equals(&a, &b));
  // Equal bytes with other maxima are equal.
  ASSERT_TRUE(DDS_OctetSeq_set_maximum(&b.value, 64));
  EXPECT_TRUE(DDS_TopicDataQosPolicy_equals(&a, &b));
  // Changes the last of the ten octets, so a comparison that stopped early would miss it.
  b.value[9] = 11;
  EXPECT_FALSE(DDS_TopicDataQosPolicy_equals(&a, &b));
  EXPECT_TRUE(DDS_TopicDataQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TopicDataQosPolicy_equals(&a, nullptr));
  // get_default empties the value and frees its buffer.
  EXPECT_EQ(DDS_TopicDataQosPolicy_get_default(&a), 0);
  EXPECT_EQ(a.value.length(), 0);
  EXPECT_EQ(a.value.maximum(), 0);

  ApiLogCapture log;
  EXPECT_EQ(DDS_GroupDataQosPolicy_copy(nullptr, nullptr), nullptr);
  DDS_GroupDataQosPolicy g;
  EXPECT_EQ(DDS_GroupDataQosPolicy_copy(&g, nullptr), nullptr);
  // With both arguments null only self is reported, so the target is checked before the source.
  // Comparing the whole log also rules out additional lines.
  EXPECT_EQ(log.all(), (std::vector<std::string>{"DDS_GroupDataQosPolicy_copy:ERROR: Bad parameter: self\n",
                                                  "DDS_GroupDataQosPolicy_copy:ERROR: Bad parameter: src\n"}));
}

TEST(DataPolicies, SavedFragments) {
  DDS_UserDataQosPolicy u;
  // An empty value writes no value element, whereas an empty partition below still writes its name
  // element.
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_UserDataQosPolicy_save(&u, nullptr, c); }),
            "<user_data>\n</user_data>\n");
  // Takes both ends of the octet range; 255 must appear as an unsigned decimal, not as -1.
  fill(u.value, {0, 17, 255});
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_UserDataQosPolicy_save(&u, nullptr, c); }),
            "<user_data>\n    <value>0,17,255</value>\n</user_data>\n");
  DDS_GroupDataQosPolicy g;
  fill(g.value, {4});
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_GroupDataQosPolicy_save(&g, nullptr, c); }),
            "<group_data>\n    <value>4</value>\n</group_data>\n");
  DDS_PartitionQosPolicy p;
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_PartitionQosPolicy_save(&p, nullptr, c); }),
            "<partition>\n    <name>\n    </name>\n</partition>\n");
  // The second name holds characters that XML reserves, so the expected text shows them escaped
  // and the well-formedness check has something to prove.
  names(p, {"A", "b&<\""});
  const std::string saved = savedText([&](QEXXMLSaveContext *c) { DDS_PartitionQosPolicy_save(&p, nullptr, c); });
  EXPECT_EQ(saved,
            "<partition>\n    <name>\n        <element>A</element>\n        <element>b&amp;&lt;&quot;</element>\n"
            "    </name>\n</partition>\n");
  EXPECT_TRUE(wellFormedInRoot(saved));
  ApiLogCapture log;
  QEXXMLSaveContext c;
  QEXXMLSaveContext_initialize(&c);
  DDS_UserDataQosPolicy_save(nullptr, nullptr, &c);
  EXPECT_EQ(log.all(), std::vector<std::string>{"DDS_UserDataPolicy_save:!precondition: (self == (0) || dst == (0))\n"});
}

// Setup lends the policy's own buffer; reading back from the same twin copies nothing.
TEST(DataPolicies, LendingThroughSetup) {
  DDS_TopicDataQosPolicy t;
  PRESSequenceOctet twin{};
  // Makes the policy allocate 256 octets and lends them through the twin. The length starts at 0
  // because nothing has been written yet.
  ASSERT_EQ(DDS_TopicDataQosPolicy_setup_presentation_policyI(&t, &twin, 256), 0);
  EXPECT_EQ(twin._maximum, 256u);
  EXPECT_EQ(twin._length, 0u);
  ASSERT_NE(twin._buffer, nullptr);
  EXPECT_EQ(twin._buffer, t.value.get_contiguous_buffer());
  // The presentation layer writes into the lent buffer...
  std::memcpy(twin._buffer, "\x05\x06\x07", 3);
  twin._length = 3;
  // ...and the way back finds its octets in place. The policy's own length only follows.
  const DDS_Octet *before = t.value.get_contiguous_buffer();
  ASSERT_EQ(DDS_TopicDataQosPolicy_from_presentation_qos_policy(&t, &twin), 0);
  // An unchanged address shows that the value was neither reallocated nor replaced; only its
  // length moved from 0 to 3.
  EXPECT_EQ(t.value.get_contiguous_buffer(), before);
  ASSERT_EQ(t.value.length(), 3);
  EXPECT_EQ(t.value[2], 7);
  // Pointer identity: a twin that still describes the policy's buffer exactly copies nothing, so
  // octets changed behind it stay as they are.
  PRESSequenceOctet same{};
  DDS_TopicDataQosPolicy_to_presentation_qos_policy(&t, &same);
  EXPECT_EQ(same._buffer, before);
  EXPECT_EQ(same._length, 3u);
  // The twin reports the capacity of 256, not the three octets in use, so the receiver knows how
  // far it may write.
  EXPECT_EQ(same._maximum, 256u);
  t.value[0] = 42;
  ASSERT_EQ(DDS_TopicDataQosPolicy_from_presentation_qos_policy(&t, &same), 0);
  EXPECT_EQ(t.value[0], 42);
}

TEST(DataPolicies, ATooSmallTargetFailsWithoutGrowing) {
  DDS_UserDataQosPolicy u;
  // Room for two octets against three in the twin, so the conversion has to fail or grow. It fails
  // with 1 and leaves maximum and length as they were.
  ASSERT_TRUE(DDS_OctetSeq_set_maximum(&u.value, 2));
  DDS_Octet octets[3] = {1, 2, 3};
  PRESSequenceOctet twin{3, 3, octets};
  ApiLogCapture log;
  EXPECT_EQ(DDS_UserDataQosPolicy_from_presentation_qos_policy(&u, &twin), 1);
  EXPECT_EQ(u.value.maximum(), 2);
  EXPECT_EQ(u.value.length(), 0);
  EXPECT_EQ(log.count("buffer not large enough"), 1);
  // Large enough: copied.
  ASSERT_TRUE(DDS_OctetSeq_set_maximum(&u.value, 3));
  EXPECT_EQ(DDS_UserDataQosPolicy_from_presentation_qos_policy(&u, &twin), 0);
  ASSERT_EQ(u.value.length(), 3);
  // This direction copies the octets when the twin describes a foreign buffer, so the policy does
  // not depend on the lifetime of the local array.
  EXPECT_NE(u.value.get_contiguous_buffer(), octets);
  EXPECT_EQ(u.value[1], 2);
  // An empty twin empties the value.
  PRESSequenceOctet empty{0, 0, nullptr};
  EXPECT_EQ(DDS_UserDataQosPolicy_from_presentation_qos_policy(&u, &empty), 0);
  EXPECT_EQ(u.value.length(), 0);
}

TEST(DataPolicies, ToPresentationLendsWithoutCopying) {
  DDS_GroupDataQosPolicy g;
  // Starts with stale numbers and some non-null address, so the checks show that even an empty
  // policy overwrites all three members.
  PRESSequenceOctet twin{7, 7, reinterpret_cast<uint8_t *>(&twin)};
  EXPECT_EQ(DDS_GroupDataQosPolicy_to_presentation_qos_policy(&g, &twin), DDS_RETCODE_OK);
  EXPECT_EQ(twin._buffer, nullptr);
  EXPECT_EQ(twin._maximum, 0u);
  EXPECT_EQ(twin._length, 0u);
  fill(g.value, {1, 2});
  EXPECT_EQ(DDS_GroupDataQosPolicy_to_presentation_qos_policy(&g, &twin), DDS_RETCODE_OK);
  // The twin only borrows this buffer, so it is valid no longer than the policy keeps it.
  EXPECT_EQ(twin._buffer, g.value.get_contiguous_buffer());
  EXPECT_EQ(twin._length, 2u);
}

// ---------------------------------------------------------------------------------------------
// Partition
// ---------------------------------------------------------------------------------------------
TEST(PartitionPolicy, ConsistencyRules) {
  // One case each: a list of names, the two limits it is checked against, and the exact log line
  // of a refusal.
  struct Row {
    const char *what;
    std::vector<const char *> list;
    DDS_Long maxPartitions;
    DDS_Long maxCharacters;
    const char *line;  // null: accepted
  };
  // One name over the limit of 64. Joined they take 65 letters and 64 commas, far below the 100000
  // characters allowed, so only the count can cause the refusal.
  std::vector<const char *> sixtyFive(65, "p");
  // "A,BC" is 4 characters and 5 with its terminator, so a limit of 5 passes and 4 does not. A
  // comma inside a name is refused because it separates names in the joined text. The empty list
  // passes even with both limits at 0.
  const Row rows[] = {
      {"empty", {}, 0, 0, nullptr},
      {"A and BC within 5", {"A", "BC"}, 64, 5, nullptr},
      {"A and BC over 4", {"A", "BC"}, 64, 4,
       "DDS_PartitionQosPolicy_is_consistent:inconsistent QoS policies: partition and "
       "DDS_DomainParticipantQos.resource_limits.max_partition_cumulative_characters\n"},
      {"65 names over 64", sixtyFive, 64, 100000,
       "DDS_PartitionQosPolicy_is_consistent:inconsistent QoS policies: partition and "
       "DDS_DomainParticipantQos.resource_limits.max_partitions\n"},
      {"a comma", {"x", "a,b"}, 64, 100, "DDS_PartitionQosPolicy_is_consistent:illegal character in partition name\n"},
      {"a null name", {"x", nullptr}, 64, 100, "DDS_PartitionQosPolicy_is_consistent:NULL partition name\n"},
  };
  for (const Row &row : rows) {
    DDS_PartitionQosPolicy p;
    // An empty list leaves the policy as constructed, which also avoids passing the possibly null
    // data pointer of an empty vector.
    if (!row.list.empty()) {
      ASSERT_TRUE(DDS_StringSeq_from_string_array(&p.name, row.list.data(), static_cast<DDS_Long>(row.list.size())));
    }
    ApiLogCapture log;
    EXPECT_EQ(DDS_PartitionQosPolicy_is_consistent(&p, row.maxPartitions, row.maxCharacters) != 0,
              row.line == nullptr)
        << row.what;
    // Accepted rows must log nothing, and refused ones exactly their one line.
    EXPECT_EQ(log.all(), row.line == nullptr ? std::vector<std::string>{} : std::vector<std::string>{row.line})
        << row.what;
  }
}

TEST(PartitionPolicy, CopyAndEquality) {
  DDS_PartitionQosPolicy a;
  DDS_PartitionQosPolicy b;
  names(a, {"one", "two"});
  EXPECT_FALSE(DDS_PartitionQosPolicy_equals(&a, &b));
  EXPECT_EQ(DDS_PartitionQosPolicy_copy(&b, &a), &b);
  EXPECT_TRUE(DDS_PartitionQosPolicy_equals(&a, &b));
  EXPECT_NE(b.name[0], a.name[0]);  // its own strings
  // Differs only in the case of the last letter, so equality has to compare the names exactly and
  // up to the end.
  names(b, {"one", "twO"});
  EXPECT_FALSE(DDS_PartitionQosPolicy_equals(&a, &b));
  ApiLogCapture log;
  EXPECT_EQ(DDS_PartitionQosPolicy_copy(&b, nullptr), nullptr);
  EXPECT_EQ(log.all(), std::vector<std::string>{"DDS_PartitionQosPolicy_copy:ERROR: Bad parameter: from\n"});
}

TEST(PartitionPolicy, JoinIntoThePresentationText) {
  DDS_PartitionQosPolicy p;
  char buffer[16];
  // Filled with a non-zero character, so the terminator expected for the empty text must have been
  // written by the join. The twin's length likewise starts at a stale 9.
  std::memset(buffer, 'x', sizeof(buffer));
  PRESPartitionQosPolicy twin{sizeof(buffer), 9, buffer};
  // No names: the empty text.
  EXPECT_EQ(DDS_PartitionQosPolicy_to_presentation_policy(&p, &twin), DDS_RETCODE_OK);
  EXPECT_EQ(twin._length, 0u);
  EXPECT_EQ(buffer[0], '\0');
  names(p, {"alpha", "beta"});
  EXPECT_EQ(DDS_PartitionQosPolicy_to_presentation_policy(&p, &twin), DDS_RETCODE_OK);
  EXPECT_STREQ(buffer, "alpha,beta");
  // The length counts 5 + 1 + 4 characters and leaves out the terminator.
  EXPECT_EQ(twin._length, 10u);
  // Back: the two names.
  DDS_PartitionQosPolicy back;
  EXPECT_EQ(DDS_PartitionQosPolicy_from_presentation_qos_policy(&back, &twin), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_PartitionQosPolicy_equals(&p, &back));

  ApiLogCapture log;
  // "alpha,beta" needs 11 bytes with its terminator, and the join keeps one spare byte.
  PRESPartitionQosPolicy shortTwin{11, 4, buffer};
  EXPECT_EQ(DDS_PartitionQosPolicy_to_presentation_policy(&p, &shortTwin), DDS_RETCODE_OUT_OF_RESOURCES);
  // A refused join resets the stale length 4 to 0 and empties the text, so no partial list is left
  // for a reader of the twin.
  EXPECT_EQ(shortTwin._length, 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(log.count("DDS_PartitionQosPolicy_to_presentation_policy:ERROR: Failed to set partition QoS policy"), 1);
  log.clear();
  // The smallest size that works: 10 characters, the terminator and the spare byte.
  PRESPartitionQosPolicy exact{12, 0, buffer};
  EXPECT_EQ(DDS_PartitionQosPolicy_to_presentation_policy(&p, &exact), DDS_RETCODE_OK);
  EXPECT_EQ(exact._length, 10u);
  DDS_StringSeq_finalize_stringI(&p.name[1]);  // a null name
  // Uses the 16-byte twin again, where the names fitted before, so the refusal is due to the null
  // name. The shared buffer still held "alpha,beta" and must come back empty.
  EXPECT_EQ(DDS_PartitionQosPolicy_to_presentation_policy(&p, &twin), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(twin._length, 0u);
  EXPECT_EQ(buffer[0], '\0');
}

// The split with loans, over buffers of exact size.
TEST(PartitionPolicy, SplitWithLoans) {
  // A joined text, the number of name slots lent for it, and the names and return value expected.
  struct Row {
    const char *text;
    DDS_Long elements;
    std::vector<std::string> names;
    int result;
  };
  // A comma at either end yields an empty name, so "a,b," gives three names, but the empty text
  // gives none. When the slots run out, the call returns 1 and keeps the names that fitted.
  const Row rows[] = {
      {"alpha,beta", 2, {"alpha", "beta"}, 0},
      {"a,b,", 3, {"a", "b", ""}, 0},
      {",a", 2, {"", "a"}, 0},
      {"one", 1, {"one"}, 0},
      {"", 1, {}, 0},
      {"a,b,c", 2, {"a", "b"}, 1},  // more names than elements
  };
  for (const Row &row : rows) {
    std::string text = row.text;
    // Heap buffers of exact size let the address build notice a read or write even one element
    // past the end.
    std::vector<char> twinBuffer(text.begin(), text.end());
    twinBuffer.push_back('\0');
    PRESPartitionQosPolicy twin{static_cast<uint32_t>(twinBuffer.size()), static_cast<uint32_t>(text.size()),
                                twinBuffer.data()};
    std::vector<char *> elements(static_cast<size_t>(row.elements), nullptr);
    // The text plus one terminator is enough for any split, because each comma's place goes to the
    // terminator of the name before it. "a,b," needs 2 + 2 + 1 = 5.
    std::vector<char> characters(text.size() + 1);
    DDS_PartitionQosPolicy p;
    ApiLogCapture log;
    EXPECT_EQ(DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(
                  &p, &twin, elements.data(), row.elements, row.elements, characters.data(),
                  static_cast<DDS_UnsignedLong>(characters.size())),
              row.result)
        << row.text;
    // Also checked for the row that returns 1: its length is 2, not 0.
    ASSERT_EQ(p.name.length(), static_cast<DDS_Long>(row.names.size())) << row.text;
    for (size_t i = 0; i < row.names.size(); ++i) {
      EXPECT_EQ(std::string(p.name[static_cast<DDS_Long>(i)]), row.names[i]) << row.text;
      // The names lie in the caller's character buffer.
      EXPECT_GE(p.name[static_cast<DDS_Long>(i)], characters.data());
      EXPECT_LT(p.name[static_cast<DDS_Long>(i)], characters.data() + characters.size());
    }
    // The sequence borrows both the slots and the characters, so it must not free them. Unloan
    // ends this before p is destroyed.
    EXPECT_FALSE(p.name.has_ownership());
    EXPECT_TRUE(DDS_StringSeq_unloan(&p.name));
  }
}

TEST(PartitionPolicy, SplitWithLoansRefusesWhatDoesNotFit) {
  char text[] = "alpha,beta";
  PRESPartitionQosPolicy twin{sizeof(text), 10, text};
  char *elements[2] = {nullptr, nullptr};
  // One character short of the text and its terminator: refused, nothing written.
  std::vector<char> characters(11, '#');
  DDS_PartitionQosPolicy p;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(&p, &twin, elements, 2, 2,
                                                                           characters.data(), 10),
              1);
    EXPECT_EQ(characters[0], '#');
    EXPECT_EQ(p.name.length(), 0);
    // The unloan succeeds after a refusal too, so the slots are lent even when the split fails.
    // The loan must end before p is used for the next case.
    EXPECT_TRUE(DDS_StringSeq_unloan(&p.name));
  }
  {
    // A twin whose length lies past its own buffer is refused too.
    ApiLogCapture log;
    // The memory behind it does hold the whole text, so the refusal can only come from comparing
    // length 10 with maximum 4.
    PRESPartitionQosPolicy lying{4, 10, text};
    EXPECT_EQ(DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(&p, &lying, elements, 2, 2,
                                                                           characters.data(), 11),
              1);
    EXPECT_EQ(p.name.length(), 0);
    EXPECT_TRUE(DDS_StringSeq_unloan(&p.name));
  }
  {
    // A twin without a terminator within its length: the text stops at its length.
    char unterminated[4] = {'a', ',', 'b', 'c'};
    // The length of 3 covers "a,b" and the c lies just behind it. A split that ignored the length
    // would give "bc" as the second name, or read on past the array.
    PRESPartitionQosPolicy twin2{5, 3, unterminated};
    EXPECT_EQ(DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(&p, &twin2, elements, 2, 2,
                                                                           characters.data(), 11),
              0);
    ASSERT_EQ(p.name.length(), 2);
    EXPECT_STREQ(p.name[1], "b");
    EXPECT_TRUE(DDS_StringSeq_unloan(&p.name));
  }
}

}  // namespace
}  // namespace korvane::test
