// The sample information record: its public part laid out as the function interface's public
// sample information (offsets written from that layout's field list: 32-bit words, DDS times of
// two words, 24-octet instance handles, an 8-bit flag, sequence numbers of two words, 16-octet
// GUIDs, an 18-octet sample hash and a pointer), the conversion of core times to DDS times, and the
// writer a publication handle names.
#include "presentation/reader/sample_info.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

TEST(SampleInfoLayout, PublicPartHasTheFunctionInterfaceOffsets) {
  struct Field {
    const char *name;
    size_t offset;
    size_t expected;
  };
#define FIELD(NAME, EXPECTED) \
  { #NAME, offsetof(PRESSampleInfo, NAME), EXPECTED }
  const Field fields[] = {
      FIELD(sample_state, 0),
      FIELD(view_state, 4),
      FIELD(instance_state, 8),
      FIELD(source_timestamp, 12),
      FIELD(instance_handle, 20),
      FIELD(publication_handle, 44),
      FIELD(disposed_generation_count, 68),
      FIELD(no_writers_generation_count, 72),
      FIELD(sample_rank, 76),
      FIELD(generation_rank, 80),
      FIELD(absolute_generation_rank, 84),
      FIELD(valid_data, 88),
      FIELD(reception_timestamp, 92),
      FIELD(publication_sequence_number, 100),
      FIELD(reception_sequence_number, 108),
      FIELD(publication_virtual_guid, 116),
      FIELD(publication_virtual_sequence_number, 132),
      FIELD(original_publication_virtual_guid, 140),
      FIELD(original_publication_virtual_sequence_number, 156),
      FIELD(related_original_publication_virtual_guid, 164),
      FIELD(related_original_publication_virtual_sequence_number, 180),
      FIELD(flag, 188),
      FIELD(source_guid, 192),
      FIELD(related_source_guid, 208),
      FIELD(related_subscription_guid, 224),
      FIELD(topic_query_guid, 240),
      FIELD(sample_hash, 256),
      FIELD(sample_signature, 280),
      // The private words follow the public part.
      FIELD(extension, 288),
      FIELD(sample, 296),
      FIELD(owner, 304),
  };
#undef FIELD
  for (const Field &f : fields) {
    EXPECT_EQ(f.expected, f.offset) << f.name;
  }
  EXPECT_EQ(312u, sizeof(PRESSampleInfo));
  EXPECT_EQ(8u, sizeof(PRESDdsTime));
  EXPECT_EQ(24u, sizeof(PRESTypePluginInstanceHandle));
  EXPECT_EQ(18u, sizeof(PRESSampleHash));
}

TEST(SampleInfoTime, CoreTimesBecomeSecondsAndNanoseconds) {
  struct Case {
    QEXNtpTime in;
    PRESDdsTime out;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}},                     // a zero fraction is no nanosecond
      {{5, 0x89705F41u}, {5, 536870912u}},  // 536870911.9: the nearest nanosecond
      {{5, 0x80000000u}, {5, 500000000u}},  // exactly half a second
      {{5, 214748365u}, {5, 50000000u}},    // 50 ms as peers send it (the nearest fraction)
      {{5, 214748364u}, {5, 50000000u}},    // and as a sender rounding down does
      {{-1, 0}, {-1, 0}},                   // the unknown time stamp stays as it is
      {{7, 1u}, {7, 0u}},                   // the smallest fraction: 0.23 ns
      {{7, 3u}, {7, 1u}},                   // 0.70 ns
      {{7, 0xFFFFFFFFu}, {8, 0u}},          // a whole second is carried
      {{QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu}, {QEX_NTP_TIME_SEC_MAX, 1000000000u}},  // infinite keeps it
      {{-2, 0xFFFFFFFFu}, {-1, 0u}},                                               // the carry works below zero too
  };
  for (const Case &c : cases) {
    PRESDdsTime out{123, 456};
    PRESDdsTime_fromNtpTime(&out, &c.in);
    EXPECT_EQ(c.out.sec, out.sec) << c.in.sec << "," << c.in.frac;
    EXPECT_EQ(c.out.nanosec, out.nanosec) << c.in.sec << "," << c.in.frac;
  }
}

TEST(SampleInfoTime, NanosecondsNeverReachASecondBelowInfinity) {
  // The largest fractions: every one converts into 0..999999999 nanoseconds, carrying as needed.
  for (uint32_t frac = 0xFFFFFFFFu; frac > 0xFFFFFF00u; --frac) {
    const QEXNtpTime in{100, frac};
    PRESDdsTime out{};
    PRESDdsTime_fromNtpTime(&out, &in);
    EXPECT_LT(out.nanosec, 1000000000u) << frac;
    EXPECT_TRUE(out.sec == 100 || out.sec == 101) << frac;
  }
}

// The publication handle names the writer with each word most significant octet first: the GUID
// read back, and the participant it speaks for; a handle that is not valid, or not 16 octets long,
// names no writer and speaks for no one (not even the all-zero participant).
TEST(SampleInfoWriter, TheHandleNamesTheWriterAndItsParticipantOnly) {
  PRESSampleInfo info{};
  const unsigned char octets[16] = {0x01, 0x0F, 0x7F, 0x01, 0xAA, 0xBB, 0xCC, 0xDD,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xC2};
  std::memcpy(info.publication_handle.keyHash, octets, sizeof octets);
  info.publication_handle.length = 16;
  info.publication_handle.isValid = 1;
  MIGRtpsGuid writer{};
  ASSERT_TRUE(PRESSampleInfo_getWriterGuid(&info, &writer));
  EXPECT_EQ(0x010F7F01u, writer.prefix.hostId);
  EXPECT_EQ(0xAABBCCDDu, writer.prefix.appId);
  EXPECT_EQ(0u, writer.prefix.instanceId);
  EXPECT_EQ(0x000100C2u, writer.objectId);
  EXPECT_TRUE(PRESSampleInfo_speaksForParticipant(&info, MIGRtpsGuidPrefix{0x010F7F01u, 0xAABBCCDDu, 0}));
  EXPECT_FALSE(PRESSampleInfo_speaksForParticipant(&info, MIGRtpsGuidPrefix{0x010F7F01u, 0xAABBCCDDu, 1}));

  struct Case {
    const char *name;
    uint32_t length;
    int32_t isValid;
  };
  for (const Case &c : {Case{"not valid", 16, 0}, Case{"short", 12, 1}}) {
    SCOPED_TRACE(c.name);
    PRESSampleInfo unknown = info;
    unknown.publication_handle.length = c.length;
    unknown.publication_handle.isValid = c.isValid;
    EXPECT_FALSE(PRESSampleInfo_getWriterGuid(&unknown, &writer));
    EXPECT_TRUE(MIGRtpsGuidPrefix_isUnknown(writer.prefix) && writer.objectId == 0);
    EXPECT_FALSE(PRESSampleInfo_speaksForParticipant(&unknown, MIGRtpsGuidPrefix{0x010F7F01u, 0xAABBCCDDu, 0}));
    EXPECT_FALSE(PRESSampleInfo_speaksForParticipant(&unknown, MIGRtpsGuidPrefix{0, 0, 0}));
  }
}

}  // namespace
