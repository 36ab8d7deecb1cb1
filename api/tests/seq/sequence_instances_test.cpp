// Every sequence instance of the function interface in one table, each row made by the same
// macro: a distinct type of its own name over the common header's layout, its element type and
// width, and the name its operations log under.
#include "api/tests/seq/sequence_fixtures.h"

#include <cstddef>
#include <set>
#include <typeindex>

#include "api/seq/encapsulation_id_seq.h"
#include "api/seq/typed_sequences.h"
#include "korvane/dds_annotation_seq.h"
#include "korvane/dds_bit_bound_seq.h"
#include "korvane/dds_channel_settings.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_cookie.h"
#include "korvane/dds_endpoint_group.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_locator_filter.h"
#include "korvane/dds_property.h"
#include "korvane/dds_qos_policy_count_seq.h"
#include "korvane/dds_transport_info.h"
#include "korvane/dds_transport_seq.h"
#include "korvane/dds_type_object_seq.h"

namespace {

using namespace seqtest;

using SequenceInstances = HeapCheckedTest;

// The result of one INSTANCE_ROW run, reduced to plain values so that rows made from unrelated
// sequence types fit in one vector. The macro does the work that needs the type; the loop in the
// test then compares these values with the row's key and with the expected texts.
struct InstanceRow {
  std::string name;
  // A std::type_index, unlike std::type_info, can be copied and ordered, which the vector of rows
  // and the std::set in the test both need.
  std::type_index type;
  size_t elementSize;
  // The WIDTH argument of the macro. It is compared with elementSize at run time, so a mismatch is
  // reported under the name of its row and the remaining rows are still checked.
  size_t expectedSize;
  bool headerOffsets;
  // The first line logged by the call, or an empty string when it logged nothing. An empty string
  // cannot equal the expected text, so a missing message fails the comparison instead of reading
  // front() of an empty vector.
  std::string negativeMaximumLine;   // what a negative maximum logged
  std::string smallAbsoluteLine;     // what an absolute maximum below the maximum logged
};

// Tells whether S places its fields exactly where the common header places them. It compares
// positions and the total size, not the types of the fields. A field added to the header needs its
// own line here: the size comparison notices that one side has grown, but not that two fields of
// equal width have changed places.
template <typename S>
bool sameOffsetsAsTheHeader() {
  // Standard layout comes first because offsetof is guaranteed to work only for such types. The
  // equal size excludes an additional field behind the last one compared, which the offsets alone
  // would not reveal.
  return std::is_standard_layout_v<S> && sizeof(S) == sizeof(QEXCdrSequenceHeader) &&
         offsetof(S, _owned) == offsetof(QEXCdrSequenceHeader, _owned) &&
         offsetof(S, _contiguous_buffer) == offsetof(QEXCdrSequenceHeader, _contiguous_buffer) &&
         offsetof(S, _discontiguous_buffer) == offsetof(QEXCdrSequenceHeader, _discontiguous_buffer) &&
         offsetof(S, _maximum) == offsetof(QEXCdrSequenceHeader, _maximum) &&
         offsetof(S, _length) == offsetof(QEXCdrSequenceHeader, _length) &&
         offsetof(S, _sequence_init) == offsetof(QEXCdrSequenceHeader, _sequence_init) &&
         offsetof(S, _read_token1) == offsetof(QEXCdrSequenceHeader, _read_token1) &&
         offsetof(S, _read_token2) == offsetof(QEXCdrSequenceHeader, _read_token2) &&
         offsetof(S, _elementAllocParams) == offsetof(QEXCdrSequenceHeader, _elementAllocParams) &&
         offsetof(S, _elementDeallocParams) == offsetof(QEXCdrSequenceHeader, _elementDeallocParams) &&
         offsetof(S, _absolute_maximum) == offsetof(QEXCdrSequenceHeader, _absolute_maximum);
}

// Builds one InstanceRow in a lambda that is called on the spot. The lambda uses log_, so the
// macro works only inside a test of this fixture. SEQ is pasted into the function names, so it
// must be the plain name of the sequence. The log is cleared before each part, which makes front()
// the first line of that part. The maximum is raised to 1 before the absolute maximum of 0 is
// tried, since 0 is refused only when it lies below the maximum. The finalize call then releases
// that one slot.
#define INSTANCE_ROW(SEQ, ELEMENT, WIDTH)                                                          \
  [&] {                                                                                            \
    static_assert(std::is_same_v<SEQ::Element, ELEMENT>);                                          \
    SEQ s;                                                                                         \
    log_.clear();                                                                                  \
    EXPECT_FALSE(SEQ##_set_maximum(&s, -1));                                                       \
    const std::vector<std::string> negative = log_.all();                                          \
    log_.clear();                                                                                  \
    EXPECT_TRUE(SEQ##_set_maximum(&s, 1));                                                         \
    EXPECT_FALSE(SEQ##_set_absolute_maximum(&s, 0));                                               \
    const std::vector<std::string> absolute = log_.all();                                          \
    EXPECT_TRUE(SEQ##_finalize(&s));                                                               \
    return InstanceRow{SEQ::sequence_names.sequence, std::type_index(typeid(SEQ)), sizeof(SEQ::Element), \
                       WIDTH, sameOffsetsAsTheHeader<SEQ>(), negative.empty() ? "" : negative.front(), \
                       absolute.empty() ? "" : absolute.front()};                                  \
  }()

// Running the same two refusals on each instance shows that its functions carry its own name: an
// instance defined with the name of another would log the wrong prefix and fail in its own row.
TEST_F(SequenceInstances, EveryInstanceIsADistinctHeaderTypeThatLogsUnderItsOwnName) {
  // The string in front of each row is written out separately from the macro's argument, so it can
  // be checked against the name stored in the type. Widths of elements holding pointers or
  // sequences are given as sums of sizes: DDS_Property_t is two pointers plus 8 bytes, which makes
  // 24 where a pointer has 8 bytes. A new instance needs one more row here.
  const std::vector<std::pair<std::string, InstanceRow>> rows = {
      {"DDS_BooleanSeq", INSTANCE_ROW(DDS_BooleanSeq, DDS_Boolean, 1)},
      {"DDS_CharSeq", INSTANCE_ROW(DDS_CharSeq, DDS_Char, 1)},
      {"DDS_DoubleSeq", INSTANCE_ROW(DDS_DoubleSeq, DDS_Double, 8)},
      {"DDS_FloatSeq", INSTANCE_ROW(DDS_FloatSeq, DDS_Float, 4)},
      {"DDS_LongDoubleSeq", INSTANCE_ROW(DDS_LongDoubleSeq, DDS_LongDouble, 16)},
      {"DDS_LongLongSeq", INSTANCE_ROW(DDS_LongLongSeq, DDS_LongLong, 8)},
      {"DDS_LongSeq", INSTANCE_ROW(DDS_LongSeq, DDS_Long, 4)},
      {"DDS_OctetSeq", INSTANCE_ROW(DDS_OctetSeq, DDS_Octet, 1)},
      {"DDS_ShortSeq", INSTANCE_ROW(DDS_ShortSeq, DDS_Short, 2)},
      {"DDS_UnsignedLongLongSeq", INSTANCE_ROW(DDS_UnsignedLongLongSeq, DDS_UnsignedLongLong, 8)},
      {"DDS_UnsignedLongSeq", INSTANCE_ROW(DDS_UnsignedLongSeq, DDS_UnsignedLong, 4)},
      {"DDS_UnsignedShortSeq", INSTANCE_ROW(DDS_UnsignedShortSeq, DDS_UnsignedShort, 2)},
      {"DDS_WcharSeq", INSTANCE_ROW(DDS_WcharSeq, DDS_Wchar, 4)},
      {"DDS_StringSeq", INSTANCE_ROW(DDS_StringSeq, char *, sizeof(char *))},
      {"DDS_EncapsulationIdSeq", INSTANCE_ROW(DDS_EncapsulationIdSeq, DDS_EncapsulationId_t, 2)},
      {"DDS_FlowControllerSeq", INSTANCE_ROW(DDS_FlowControllerSeq, DDS_FlowController *, sizeof(void *))},
      {"DDS_TopicQuerySeq", INSTANCE_ROW(DDS_TopicQuerySeq, DDS_TopicQuery *, sizeof(void *))},
      {"DDS_ReadConditionSeq", INSTANCE_ROW(DDS_ReadConditionSeq, DDS_ReadCondition *, sizeof(void *))},
      {"DDS_DomainParticipantSeq", INSTANCE_ROW(DDS_DomainParticipantSeq, DDS_DomainParticipant *, sizeof(void *))},
      {"DDS_PublisherSeq", INSTANCE_ROW(DDS_PublisherSeq, DDS_Publisher *, sizeof(void *))},
      {"DDS_SubscriberSeq", INSTANCE_ROW(DDS_SubscriberSeq, DDS_Subscriber *, sizeof(void *))},
      {"DDS_TopicSeq", INSTANCE_ROW(DDS_TopicSeq, DDS_Topic *, sizeof(void *))},
      {"DDS_ContentFilteredTopicSeq",
       INSTANCE_ROW(DDS_ContentFilteredTopicSeq, DDS_ContentFilteredTopic *, sizeof(void *))},
      {"DDS_DataReaderSeq", INSTANCE_ROW(DDS_DataReaderSeq, DDS_DataReader *, sizeof(void *))},
      {"DDS_DataWriterSeq", INSTANCE_ROW(DDS_DataWriterSeq, DDS_DataWriter *, sizeof(void *))},
      {"DDS_ConditionSeq", INSTANCE_ROW(DDS_ConditionSeq, DDS_Condition *, sizeof(void *))},
      {"DDS_SampleInfoSeq", INSTANCE_ROW(DDS_SampleInfoSeq, DDS_SampleInfo, sizeof(PRESSampleInfo))},
      {"DDS_InstanceHandleSeq", INSTANCE_ROW(DDS_InstanceHandleSeq, DDS_InstanceHandle_t, 24)},
      {"DDS_CookieSeq", INSTANCE_ROW(DDS_CookieSeq, DDS_Cookie_t, sizeof(DDS_Cookie_t))},
      {"DDS_LocatorSeq", INSTANCE_ROW(DDS_LocatorSeq, DDS_Locator_t, sizeof(DDS_Locator_t))},
      {"DDS_TransportInfoSeq", INSTANCE_ROW(DDS_TransportInfoSeq, DDS_TransportInfo_t, sizeof(PRESTransportInfo))},
      {"DDS_TransportUnicastSettingsSeq",
       INSTANCE_ROW(DDS_TransportUnicastSettingsSeq, DDS_TransportUnicastSettings_t, sizeof(QEXCdrSequenceHeader) + 8)},
      {"DDS_TransportEncapsulationSettingsSeq", INSTANCE_ROW(DDS_TransportEncapsulationSettingsSeq,
                                                             DDS_TransportEncapsulationSettings_t,
                                                             2 * sizeof(QEXCdrSequenceHeader))},
      {"DDS_TransportMulticastSettingsSeq", INSTANCE_ROW(DDS_TransportMulticastSettingsSeq,
                                                         DDS_TransportMulticastSettings_t,
                                                         sizeof(QEXCdrSequenceHeader) + 16)},
      {"DDS_TransportMulticastMappingSeq",
       INSTANCE_ROW(DDS_TransportMulticastMappingSeq, DDS_TransportMulticastMapping_t, 4 * sizeof(char *))},
      {"DDS_ChannelSettingsSeq", INSTANCE_ROW(DDS_ChannelSettingsSeq, DDS_ChannelSettings_t,
                                              sizeof(QEXCdrSequenceHeader) + 16)},
      {"DDS_LocatorFilterSeq",
       INSTANCE_ROW(DDS_LocatorFilterSeq, DDS_LocatorFilter_t, sizeof(QEXCdrSequenceHeader) + sizeof(char *))},
      {"DDS_QosPolicyCountSeq", INSTANCE_ROW(DDS_QosPolicyCountSeq, DDS_QosPolicyCount, 8)},
      {"DDS_EndpointGroupSeq", INSTANCE_ROW(DDS_EndpointGroupSeq, DDS_EndpointGroup_t, sizeof(DDS_EndpointGroup_t))},
      {"DDS_PropertySeq", INSTANCE_ROW(DDS_PropertySeq, DDS_Property_t, 2 * sizeof(char *) + 8)},
      {"DDS_MemberSeq", INSTANCE_ROW(DDS_MemberSeq, DDS_Member, sizeof(QEXCdrTypeObjectMember))},
      {"DDS_TypeLibraryElementSeq",
       INSTANCE_ROW(DDS_TypeLibraryElementSeq, DDS_TypeLibraryElement, sizeof(QEXCdrTypeObjectTypeLibraryElement))},
      {"DDS_TypeObjectUnionMemberSeq",
       INSTANCE_ROW(DDS_TypeObjectUnionMemberSeq, DDS_TypeObjectUnionMember, sizeof(QEXCdrTypeObjectUnionMember))},
      {"DDS_OctetsSeq", INSTANCE_ROW(DDS_OctetsSeq, DDS_Octets, 16)},
      {"DDS_KeyedStringSeq", INSTANCE_ROW(DDS_KeyedStringSeq, DDS_KeyedString, 16)},
      {"DDS_KeyedOctetsSeq", INSTANCE_ROW(DDS_KeyedOctetsSeq, DDS_KeyedOctets, 24)},
      {"DDS_AnnotationMemberSeq",
       INSTANCE_ROW(DDS_AnnotationMemberSeq, DDS_AnnotationMember, sizeof(QEXCdrTypeObjectAnnotationMember))},
      {"DDS_AnnotationUsageMemberSeq", INSTANCE_ROW(DDS_AnnotationUsageMemberSeq, DDS_AnnotationUsageMember,
                                                    sizeof(QEXCdrTypeObjectAnnotationUsageMember))},
      {"DDS_AnnotationUsageSeq",
       INSTANCE_ROW(DDS_AnnotationUsageSeq, DDS_AnnotationUsage, sizeof(QEXCdrTypeObjectAnnotationUsage))},
      {"DDS_BitSeq", INSTANCE_ROW(DDS_BitSeq, DDS_Bit, 16)},
      {"DDS_BoundSeq", INSTANCE_ROW(DDS_BoundSeq, DDS_Bound, 4)},
      {"DDS_EnumeratedConstantSeq", INSTANCE_ROW(DDS_EnumeratedConstantSeq, DDS_EnumeratedConstant, 16)},
  };
  // A set keeps equal types once, so its final size is the number of different types among the
  // rows.
  std::set<std::type_index> types;
  for (const auto &[name, row] : rows) {
    // The expectations below are shared by all rows, so the trace is what tells which instance
    // failed.
    SCOPED_TRACE(name);
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(row.expectedSize, row.elementSize);
    EXPECT_TRUE(row.headerOffsets);
    // This is an equality, not a search: the line must consist of the instance's name, the
    // operation, a colon and the text, with the line break at its end. For DDS_LongSeq it begins
    // with DDS_LongSeq_set_maximum.
    EXPECT_EQ(name + "_set_maximum:!assert max size must be positive\n", row.negativeMaximumLine);
    // Twins log under one name: the absolute maximum's refusal under set_maximum.
    EXPECT_EQ(name + "_set_maximum:!assert new absolute max cannot be smaller than max\n", row.smallAbsoluteLine);
    types.insert(row.type);
  }
  // If two names were aliases of one type, the second insert would add nothing and the set would
  // end up smaller than the table. The name checks cannot replace this, as they look at one row at
  // a time.
  EXPECT_EQ(rows.size(), types.size()) << "two instances share one type";
}

}  // namespace
