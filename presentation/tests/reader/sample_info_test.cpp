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
      FIELD(sampleState, 0),
      FIELD(viewState, 4),
      FIELD(instanceState, 8),
      FIELD(sourceTimestamp, 12),
      FIELD(instanceHandle, 20),
      FIELD(publicationHandle, 44),
      FIELD(disposedGenerationCount, 68),
      FIELD(noWritersGenerationCount, 72),
      FIELD(sampleRank, 76),
      FIELD(generationRank, 80),
      FIELD(absoluteGenerationRank, 84),
      FIELD(validData, 88),
      FIELD(receptionTimestamp, 92),
      FIELD(publicationSequenceNumber, 100),
      FIELD(receptionSequenceNumber, 108),
      FIELD(publicationVirtualGuid, 116),
      FIELD(publicationVirtualSequenceNumber, 132),
      FIELD(originalPublicationVirtualGuid, 140),
      FIELD(originalPublicationVirtualSequenceNumber, 156),
      FIELD(relatedOriginalPublicationVirtualGuid, 164),
      FIELD(relatedOriginalPublicationVirtualSequenceNumber, 180),
      FIELD(flag, 188),
      FIELD(sourceGuid, 192),
      FIELD(relatedSourceGuid, 208),
      FIELD(relatedSubscriptionGuid, 224),
      FIELD(topicQueryGuid, 240),
      FIELD(sampleHash, 256),
      FIELD(sampleSignature, 280),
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
      {{0, 0}, {0, 0}},                     // a zero fraction adds nothing
      {{5, 0x89705F41u}, {5, 536870912u}},  // 2^29 exactly: no added nanosecond
      {{5, 0x80000000u}, {5, 500000001u}},  // half a second (2^60 / 0x89705F41 = 500000000.05) + 1
      {{-1, 0}, {-1, 0}},                   // the unknown time stamp stays as it is
      {{7, 1u}, {7, 1u}},                   // the smallest fraction: 0 + 1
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
  std::memcpy(info.publicationHandle.keyHash, octets, sizeof octets);
  info.publicationHandle.length = 16;
  info.publicationHandle.isValid = 1;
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
    unknown.publicationHandle.length = c.length;
    unknown.publicationHandle.isValid = c.isValid;
    EXPECT_FALSE(PRESSampleInfo_getWriterGuid(&unknown, &writer));
    EXPECT_TRUE(MIGRtpsGuidPrefix_isUnknown(writer.prefix) && writer.objectId == 0);
    EXPECT_FALSE(PRESSampleInfo_speaksForParticipant(&unknown, MIGRtpsGuidPrefix{0x010F7F01u, 0xAABBCCDDu, 0}));
    EXPECT_FALSE(PRESSampleInfo_speaksForParticipant(&unknown, MIGRtpsGuidPrefix{0, 0, 0}));
  }
}

}  // namespace
