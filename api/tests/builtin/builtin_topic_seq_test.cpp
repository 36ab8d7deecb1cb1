// The sequences of the four built-in topic samples: slots initialized up to the maximum (the name
// buffers of every slot, whatever the length), growth and shrinking over deep copies, copies that
// share nothing with their source, get copies that outlive the sequence, set_at, to_array into
// samples without name buffers, loans that stay the lender's, and the sequence class members.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "api/seq/builtin_topic_data_seq.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

using BuiltinTopicSeq = seqtest::HeapCheckedTest;

std::string text(const char *s) { return s == nullptr ? "<null>" : s; }

// A participant sample that owns something in every kind of member the sequence must copy deeply:
// user data, a property, a locator, a transport info entry and the participant name.
void fillParticipant(DDS_ParticipantBuiltinTopicData &p, uint32_t n) {
  p.key.value[0] = n;
  const DDS_Octet bytes[3] = {static_cast<DDS_Octet>(n), 2, 3};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&p.user_data.value, bytes, 3));
  const std::string name = "prop" + std::to_string(n);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&p.property, name.c_str(), "v", DDS_BOOLEAN_TRUE));
  ASSERT_TRUE(DDS_LocatorSeq_ensure_length(&p.default_unicast_locators, 1, 1));
  DDS_Locator_t *loc = DDS_LocatorSeq_get_reference(&p.default_unicast_locators, 0);
  loc->kind = 1;
  loc->port = 7400 + n;
  loc->address[15] = static_cast<DDS_Octet>(n);
  ASSERT_TRUE(DDS_TransportInfoSeq_ensure_length(&p.transport_info, 1, 1));
  DDS_TransportInfoSeq_get_reference(&p.transport_info, 0)->classid = 1;
  DDS_TransportInfoSeq_get_reference(&p.transport_info, 0)->messageSizeMax = 65000 + static_cast<int32_t>(n);
  DDS_String_free(p.participant_name.name);
  p.participant_name.name = DDS_String_dup(("participant" + std::to_string(n)).c_str());
}

void expectParticipant(const DDS_ParticipantBuiltinTopicData &p, uint32_t n) {
  EXPECT_EQ(n, p.key.value[0]);
  ASSERT_EQ(3, DDS_OctetSeq_get_length(const_cast<DDS_OctetSeq *>(&p.user_data.value)));
  EXPECT_EQ(n, *DDS_OctetSeq_get_reference(const_cast<DDS_OctetSeq *>(&p.user_data.value), 0));
  DDS_PropertySeq *props = const_cast<DDS_PropertySeq *>(&p.property.value);
  ASSERT_EQ(1, DDS_PropertySeq_get_length(props));
  EXPECT_EQ("prop" + std::to_string(n), text(DDS_PropertySeq_get_reference(props, 0)->name));
  DDS_LocatorSeq *locs = const_cast<DDS_LocatorSeq *>(&p.default_unicast_locators);
  ASSERT_EQ(1, DDS_LocatorSeq_get_length(locs));
  EXPECT_EQ(7400 + n, DDS_LocatorSeq_get_reference(locs, 0)->port);
  DDS_TransportInfoSeq *infos = const_cast<DDS_TransportInfoSeq *>(&p.transport_info);
  ASSERT_EQ(1, DDS_TransportInfoSeq_get_length(infos));
  EXPECT_EQ(65000 + static_cast<int32_t>(n), DDS_TransportInfoSeq_get_reference(infos, 0)->messageSizeMax);
  EXPECT_EQ("participant" + std::to_string(n), text(p.participant_name.name));
}

// Names that are the topic, publication or subscription sample's own.
template <typename T>
char *const &firstName(const T &s);
template <>
char *const &firstName(const DDS_TopicBuiltinTopicData &s) {
  return s.name;
}
template <>
char *const &firstName(const DDS_PublicationBuiltinTopicData &s) {
  return s.topic_name;
}
template <>
char *const &firstName(const DDS_SubscriptionBuiltinTopicData &s) {
  return s.topic_name;
}
template <typename T>
void setNames(T &s, const char *first, const char *type) {
  std::strcpy(const_cast<char *>(firstName(s)), first);
  std::strcpy(s.type_name, type);
}

template <typename S>
class BuiltinTopicNamedSeq : public seqtest::HeapCheckedTest {};
using NamedSeqs =
    ::testing::Types<DDS_TopicBuiltinTopicDataSeq, DDS_PublicationBuiltinTopicDataSeq, DDS_SubscriptionBuiltinTopicDataSeq>;
TYPED_TEST_SUITE(BuiltinTopicNamedSeq, NamedSeqs);

// Every slot up to the maximum holds two empty 255-character name buffers, whatever the length,
// and releasing the buffer frees all of them: the buffer and 2 x maximum strings are the
// sequence's only heap blocks.
TYPED_TEST(BuiltinTopicNamedSeq, EverySlotOwnsItsNamesUntilTheBufferGoes) {
  for (const int length : {0, 1, 3}) {
    SCOPED_TRACE(length);
    TypeParam s;
    const int64_t before = seqtest::outstandingBlocks();
    ASSERT_TRUE(s.maximum(3));
    EXPECT_EQ(0, s.length());
    EXPECT_EQ(before + 1 + 6, seqtest::outstandingBlocks()) << "one buffer and six name strings";
    ASSERT_TRUE(s.length(length));
    for (int i = 0; i < 3; ++i) {
      const auto &slot = s.get_contiguous_buffer()[i];
      ASSERT_NE(nullptr, firstName(slot));
      ASSERT_NE(nullptr, slot.type_name);
      EXPECT_STREQ("", firstName(slot));
      EXPECT_STREQ("", slot.type_name);
    }
    // Room for 255 characters and the terminator in a slot beyond the length too.
    std::memset(s.get_contiguous_buffer()[2].type_name, 'x', 255);
    ASSERT_TRUE(s.maximum(0));
    EXPECT_EQ(before, seqtest::outstandingBlocks()) << "all six names freed";
  }
}

// Lowering the maximum keeps deep copies of the kept samples and finalizes the rest with the old
// buffer; the same maximum does no element work; samples beyond a lowered length keep their text.
TYPED_TEST(BuiltinTopicNamedSeq, ShrinkingAndLengthChangesKeepSamples) {
  TypeParam s(4);
  ASSERT_TRUE(s.length(4));
  const char *names[4] = {"t0", "t1", "t2", "t3"};
  for (int i = 0; i < 4; ++i) setNames(s[i], names[i], "Type");
  auto *buffer = s.get_contiguous_buffer();
  char *oldName0 = firstName(s[0]);

  ASSERT_TRUE(s.maximum(4));
  EXPECT_EQ(buffer, s.get_contiguous_buffer()) << "the same maximum keeps the buffer";
  EXPECT_EQ(oldName0, firstName(s[0]));

  ASSERT_TRUE(s.length(1));
  ASSERT_TRUE(s.length(3));
  EXPECT_STREQ("t2", firstName(s[2])) << "within the maximum the length alone changes";

  const int64_t before = seqtest::outstandingBlocks();
  ASSERT_TRUE(s.maximum(2));
  EXPECT_EQ(2, s.length());
  EXPECT_NE(oldName0, firstName(s[0])) << "a kept sample is a copy in the new buffer";
  EXPECT_STREQ("t0", firstName(s[0]));
  EXPECT_STREQ("t1", firstName(s[1]));
  EXPECT_STREQ("Type", s[1].type_name);
  EXPECT_EQ(before - 4, seqtest::outstandingBlocks()) << "two slots' names fewer; one buffer for another";
}

// A copy shares no name with its source; get gives a copy that outlives the sequence; set_at
// stores a deep copy and refuses an index at the length.
TYPED_TEST(BuiltinTopicNamedSeq, CopiesGetAndSetAtShareNothing) {
  using Sample = typename TypeParam::Element;
  Sample sample;
  Sample *fresh = &sample;
  // A sample initialized as the family does, with names.
  if constexpr (std::is_same_v<Sample, DDS_TopicBuiltinTopicData>) {
    DDS_TopicBuiltinTopicData_initialize(fresh);
  } else if constexpr (std::is_same_v<Sample, DDS_PublicationBuiltinTopicData>) {
    DDS_PublicationBuiltinTopicData_initialize(fresh);
  } else {
    DDS_SubscriptionBuiltinTopicData_initialize(fresh);
  }
  setNames(sample, "Square", "ShapeType");

  std::optional<Sample> got;
  {
    TypeParam s(2);
    ASSERT_TRUE(s.length(2));
    Sample &stored = s.set_at(1, sample);
    EXPECT_EQ(&stored, &s[1]);
    EXPECT_STREQ("Square", firstName(s[1]));
    EXPECT_NE(firstName(sample), firstName(s[1]));
    std::strcpy(const_cast<char *>(firstName(sample)), "Circle");
    EXPECT_STREQ("Square", firstName(s[1])) << "set_at stored a copy";

    this->log_.clear();
    s.set_at(2, sample);
    EXPECT_TRUE(this->log_.contains("index out of bounds")) << this->log_.text();

    TypeParam copy;
    ASSERT_TRUE(copy.copy(s));
    ASSERT_EQ(2, copy.length());
    EXPECT_NE(firstName(s[1]), firstName(copy[1]));
    EXPECT_STREQ("Square", firstName(copy[1]));
    EXPECT_STREQ("ShapeType", copy[1].type_name);

    got.emplace(s[1]);
  }
  EXPECT_STREQ("Square", firstName(*got)) << "a copy-constructed sample outlives the sequence";
}

TEST_F(BuiltinTopicSeq, GetReturnsACopyThatOutlivesTheSequence) {
  std::optional<DDS_PublicationBuiltinTopicData> got;
  {
    DDS_PublicationBuiltinTopicDataSeq s(1);
    ASSERT_TRUE(s.length(1));
    setNames(s[0], "Square", "ShapeType");
    got.emplace(DDS_PublicationBuiltinTopicDataSeq_get(&s, 0));
    // The copy's names are its own buffers, not the slot's.
    EXPECT_NE(s[0].topic_name, got->topic_name);
  }
  // Read after the sequence and its slot's names are gone (the address build checks the reads).
  EXPECT_STREQ("Square", got->topic_name);
  EXPECT_STREQ("ShapeType", got->type_name);
}

// Two participant samples copied into an empty sequence are deep copies: finalizing the source
// leaves every owned member of the copies intact.
TEST_F(BuiltinTopicSeq, ParticipantCopyIsDeep) {
  DDS_ParticipantBuiltinTopicDataSeq copy;
  {
    DDS_ParticipantBuiltinTopicDataSeq src(2);
    ASSERT_TRUE(src.length(2));
    fillParticipant(src[0], 1);
    fillParticipant(src[1], 2);
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, DDS_ParticipantBuiltinTopicDataSeq_copy(&copy, &src));
    EXPECT_NE(src[0].participant_name.name, copy[0].participant_name.name);
    ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataSeq_finalize(&src));
  }
  ASSERT_EQ(2, copy.length());
  expectParticipant(copy[0], 1);
  expectParticipant(copy[1], 2);

  // Growth copies them again into the new buffer.
  ASSERT_TRUE(copy.maximum(5));
  expectParticipant(copy[0], 1);
  expectParticipant(copy[1], 2);
  // A fresh participant slot owns nothing.
  ASSERT_TRUE(copy.length(3));
  EXPECT_EQ(nullptr, copy[2].participant_name.name);
  EXPECT_EQ(0, DDS_PropertySeq_get_length(&copy[2].property.value));
}

// Samples built by the default constructor have no name buffers: to_array fails at the first
// element copy and the array receives no names. Initialized samples take them.
TEST_F(BuiltinTopicSeq, ToArrayNeedsInitializedSamples) {
  DDS_PublicationBuiltinTopicDataSeq s(2);
  ASSERT_TRUE(s.length(2));
  setNames(s[0], "Square", "ShapeType");
  setNames(s[1], "Circle", "ShapeType");
  {
    DDS_PublicationBuiltinTopicData bare[2];
    EXPECT_FALSE(DDS_PublicationBuiltinTopicDataSeq_to_array(&s, bare, 2));
    EXPECT_EQ(nullptr, bare[0].topic_name);
    EXPECT_EQ(nullptr, bare[1].topic_name);
    EXPECT_TRUE(log_.contains("topic_name")) << log_.text();
  }
  DDS_PublicationBuiltinTopicData ready[2];
  for (auto &r : ready) DDS_PublicationBuiltinTopicData_initialize(&r);
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataSeq_to_array(&s, ready, 2));
  EXPECT_STREQ("Square", ready[0].topic_name);
  EXPECT_STREQ("Circle", ready[1].topic_name);
  EXPECT_NE(s[1].topic_name, ready[1].topic_name);
}

// A topic name longer than a slot's room is refused by every path into a slot (set_at, from_array,
// copy_no_alloc): the slot never holds it, and nothing is written past a 256-byte buffer (the
// address build checks). A name of exactly 255 characters is taken.
TEST_F(BuiltinTopicSeq, TopicSlotRefusesANameLongerThanItsRoom) {
  DDS_TopicBuiltinTopicData src;
  ASSERT_TRUE(DDS_TopicBuiltinTopicData_initialize(&src));
  std::memset(src.name, 'n', 255);
  std::strcpy(src.type_name, "T");
  DDS_TopicBuiltinTopicDataSeq s(2);
  ASSERT_TRUE(s.length(2));
  s.set_at(0, src);
  EXPECT_EQ(std::string(255, 'n'), text(s[0].name));

  DDS_String_free(src.name);
  src.name = DDS_String_dup(std::string(300, 'n').c_str());
  std::strcpy(s[1].name, "Kept");
  log_.clear();
  s.set_at(1, src);
  EXPECT_EQ("Kept", text(s[1].name));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: name")) << log_.text();

  DDS_TopicBuiltinTopicDataSeq from;
  EXPECT_FALSE(from.from_array(&src, 1));
  for (int i = 0; i < from.length(); ++i) EXPECT_LE(std::strlen(from[i].name), 255u);
  DDS_TopicBuiltinTopicDataSeq lent;
  ASSERT_TRUE(lent.loan_contiguous(&src, 1, 1));
  EXPECT_FALSE(DDS_TopicBuiltinTopicDataSeq_copy_no_alloc(&s, &lent));
  EXPECT_LE(std::strlen(s[0].name), 255u);
  ASSERT_TRUE(lent.unloan());
}

// A reader's loan: the lent samples are neither initialized nor finalized by the sequence; a
// maximum cannot change while it is held.
TEST_F(BuiltinTopicSeq, LoanedSamplesStayTheLenders) {
  DDS_SubscriptionBuiltinTopicData lent[2];
  for (auto &l : lent) ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&l));
  setNames(lent[0], "Square", "ShapeType");
  DDS_SubscriptionBuiltinTopicData *pointers[2] = {&lent[0], &lent[1]};
  const int64_t before = seqtest::outstandingBlocks();
  {
    DDS_SubscriptionBuiltinTopicDataSeq s;
    ASSERT_TRUE(s.loan_discontiguous(pointers, 2, 2));
    EXPECT_FALSE(s.has_ownership());
    EXPECT_EQ(nullptr, s.get_contiguous_buffer());
    EXPECT_EQ(pointers, s.get_discontiguous_buffer());
    EXPECT_EQ(&lent[0], &s[0]);
    log_.clear();
    EXPECT_FALSE(s.maximum(5));
    EXPECT_TRUE(log_.contains("buffer must not be loaned")) << log_.text();

    // Copying out of the loan gives samples of the copy's own.
    DDS_SubscriptionBuiltinTopicDataSeq copy(s);
    ASSERT_EQ(2, copy.length());
    EXPECT_STREQ("Square", copy[0].topic_name);
    EXPECT_NE(lent[0].topic_name, copy[0].topic_name);
    ASSERT_TRUE(s.unloan());
    EXPECT_TRUE(s.has_ownership());
    EXPECT_EQ(0, s.length());
  }
  EXPECT_EQ(before, seqtest::outstandingBlocks()) << "the sequences left the lent samples' names alone";
  EXPECT_STREQ("Square", lent[0].topic_name);
}

// Growth and copies when the heap fails at each allocation in turn: the operation either
// succeeds whole or fails with the sequence as it was, and nothing leaks (the fixture counts the
// heap blocks).
TEST_F(BuiltinTopicSeq, GrowthAndCopyUnderHeapFailuresKeepTheSequenceWhole) {
  bool grew = false;
  for (int64_t k = 0; k < 64 && !grew; ++k) {
    SCOPED_TRACE(k);
    DDS_PublicationBuiltinTopicDataSeq s(2);
    ASSERT_TRUE(s.length(2));
    setNames(s[0], "Square", "ShapeType");
    setNames(s[1], "Circle", "ShapeType");
    QEXOsapiHeap_setFailureCountdown(k);
    grew = s.maximum(5);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(grew ? 5 : 2, s.maximum());
    ASSERT_EQ(2, s.length());
    EXPECT_STREQ("Square", s[0].topic_name);
    EXPECT_STREQ("Circle", s[1].topic_name);
  }
  EXPECT_TRUE(grew) << "the growth succeeds once the heap lets it";

  bool copied = false;
  for (int64_t k = 0; k < 256 && !copied; ++k) {
    SCOPED_TRACE(k);
    DDS_ParticipantBuiltinTopicDataSeq src(2);
    ASSERT_TRUE(src.length(2));
    fillParticipant(src[0], 1);
    fillParticipant(src[1], 2);
    if (HasFatalFailure()) return;
    DDS_ParticipantBuiltinTopicDataSeq dst;
    QEXOsapiHeap_setFailureCountdown(k);
    copied = DDS_ParticipantBuiltinTopicDataSeq_copy(&dst, &src) != nullptr;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (copied) {
      ASSERT_EQ(2, dst.length());
      expectParticipant(dst[0], 1);
      expectParticipant(dst[1], 2);
    }
    expectParticipant(src[1], 2);
  }
  EXPECT_TRUE(copied);
}

// The class record: owned, empty, the marker and the absolute maximum; copy construction takes the
// source's maximum and copies its elements; assignment is a deep copy.
TEST_F(BuiltinTopicSeq, ClassMembersBuildOwningDeepCopies) {
  DDS_ParticipantBuiltinTopicDataSeq empty;
  EXPECT_TRUE(empty.has_ownership());
  EXPECT_EQ(0, empty.maximum());
  EXPECT_EQ(0, empty.length());
  EXPECT_EQ(nullptr, empty.get_contiguous_buffer());
  EXPECT_EQ(0x7344u, empty._sequence_init);
  EXPECT_EQ(0x7FFFFFFFu, static_cast<uint32_t>(empty._absolute_maximum));

  DDS_ParticipantBuiltinTopicDataSeq src(10);
  ASSERT_TRUE(src.length(2));
  fillParticipant(src[0], 7);
  fillParticipant(src[1], 8);
  if (HasFatalFailure()) return;
  DDS_ParticipantBuiltinTopicDataSeq built(src);
  EXPECT_EQ(10, built.maximum());
  ASSERT_EQ(2, built.length());
  EXPECT_NE(src[0].participant_name.name, built[0].participant_name.name);
  expectParticipant(built[1], 8);

  DDS_ParticipantBuiltinTopicDataSeq assigned;
  assigned = src;
  ASSERT_EQ(2, assigned.length());
  ASSERT_TRUE(src.maximum(0));
  expectParticipant(assigned[0], 7);
  expectParticipant(built[0], 7);
}

}  // namespace
