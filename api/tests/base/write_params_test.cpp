// The write parameters: consistency, copy and comparison, and their conversions into the
// presentation writer's write parameters, back after a write, and to and from a sample's
// information; the cookie they carry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/base/cookie_conversions.h"
#include "api/base/write_params_conversions.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "korvane/dds_write_params.h"
#include "platform/heap.h"

namespace {

using seqtest::ApiLogCapture;

DDS_GUID_t guidFrom(uint8_t first) {
  DDS_GUID_t g;
  for (int i = 0; i < 16; ++i) g.value[i] = static_cast<uint8_t>(first + i);
  return g;
}

bool sameGuid(const DDS_GUID_t &a, const DDS_GUID_t &b) { return std::memcmp(a.value, b.value, 16) == 0; }
bool sameGuid(const PRESOctetGuid &a, const DDS_GUID_t &b, int) { return std::memcmp(a.value, b.value, 16) == 0; }

void setOctets(DDS_Cookie_t &cookie, const std::vector<uint8_t> &octets) {
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&cookie.value, static_cast<DDS_Long>(octets.size()),
                                         static_cast<DDS_Long>(octets.size())));
  for (size_t i = 0; i < octets.size(); ++i) cookie.value[static_cast<int32_t>(i)] = octets[i];
}

// A record with a distinct value in every field.
void fillDistinct(DDS_WriteParams_t &p) {
  p.replace_auto = DDS_BOOLEAN_TRUE;
  p.identity = DDS_SampleIdentity_t(guidFrom(0x10), {3, 4u});
  p.related_sample_identity = DDS_SampleIdentity_t(guidFrom(0x20), {5, 6u});
  p.source_timestamp = {7, 8u};
  setOctets(p.cookie, {0xC0, 0x0C});
  p.handle.isValid = 1;
  p.handle.length = 16;
  for (int i = 0; i < 16; ++i) p.handle.keyHash[i] = static_cast<uint8_t>(0x90 + i);
  p.priority = 9;
  p.reserved_boolean = DDS_BOOLEAN_TRUE;
  p.flag = 0x0A0B;
  p.source_guid = guidFrom(0x30);
  p.related_source_guid = guidFrom(0x40);
  p.related_reader_guid = guidFrom(0x50);
  p.reserved_guid = guidFrom(0x60);
}

TEST(WriteParamsDefaults, InitializeGivesTheDefaultRecordAndPassesForEveryProtectionKind) {
  DDS_WriteParams_t p;
  EXPECT_FALSE(p.replace_auto);
  EXPECT_TRUE(DDS_SampleIdentity_equals(&p.identity, &DDS_AUTO_SAMPLE_IDENTITY));
  EXPECT_TRUE(DDS_SampleIdentity_equals(&p.related_sample_identity, &DDS_UNKNOWN_SAMPLE_IDENTITY));
  EXPECT_EQ(-1, p.source_timestamp.sec);
  EXPECT_EQ(0u, p.source_timestamp.nanosec);
  EXPECT_EQ(0, DDS_OctetSeq_get_length(&p.cookie.value));
  EXPECT_EQ(0, DDS_OctetSeq_get_maximum(&p.cookie.value));
  EXPECT_TRUE(DDS_OctetSeq_has_ownership(&p.cookie.value));
  EXPECT_TRUE(DDS_InstanceHandle_equals(&p.handle, &DDS_HANDLE_NIL));
  EXPECT_EQ(0, p.priority);
  EXPECT_FALSE(p.reserved_boolean);
  EXPECT_EQ(0, p.flag);
  for (const DDS_GUID_t *g : {&p.source_guid, &p.related_source_guid, &p.related_reader_guid, &p.reserved_guid}) {
    EXPECT_TRUE(sameGuid(*g, DDS_GUID_UNKNOWN));
  }
  for (DDS_Long kind : {0, 1, 2}) EXPECT_TRUE(DDS_WriteParams_is_consistent(&p, kind)) << kind;

  // Reset releases what the cookie held and gives the defaults again.
  fillDistinct(p);
  DDS_WriteParams_reset(&p);
  DDS_WriteParams_t fresh;
  EXPECT_TRUE(DDS_WriteParams_equals(&p, &fresh));
  EXPECT_EQ(0, DDS_OctetSeq_get_maximum(&p.cookie.value));
}

struct ConsistencyCase {
  const char *name;
  std::function<void(DDS_WriteParams_t &)> change;
  DDS_Long protectionKind;
  bool consistent;
  const char *message;  // logged under DDS_WriteParams_is_consistent when refused
};

TEST(WriteParamsConsistency, EachRuleRefusesWithItsText) {
  const DDS_GUID_t writer = guidFrom(1);
  const std::vector<ConsistencyCase> cases = {
      {"flag bits 0 to 15", [](DDS_WriteParams_t &p) { p.flag = 0xFFFF; }, 0, true, nullptr},
      {"flag bit 16", [](DDS_WriteParams_t &p) { p.flag = 0x10000; }, 0, false,
       "ERROR: Bad parameter: flag (only bits 0-15 are valid)"},
      {"flag bit 31", [](DDS_WriteParams_t &p) { p.flag = static_cast<DDS_Long>(0x80000000u); }, 0, false,
       "ERROR: Bad parameter: flag (only bits 0-15 are valid)"},
      {"related identity complete",
       [&](DDS_WriteParams_t &p) { p.related_sample_identity = DDS_SampleIdentity_t(writer, {0, 1u}); }, 0, true,
       nullptr},
      {"related identity without a sequence number",
       [&](DDS_WriteParams_t &p) { p.related_sample_identity = DDS_SampleIdentity_t(writer, {-1, 0xFFFFFFFFu}); }, 0,
       false, "ERROR: Bad parameter: related_sample_identity"},
      {"related identity without a writer",
       [](DDS_WriteParams_t &p) { p.related_sample_identity = DDS_SampleIdentity_t(DDS_GUID_UNKNOWN, {0, 1u}); }, 0,
       false, "ERROR: Bad parameter: related_sample_identity"},
      {"valid handle, kind 0", [](DDS_WriteParams_t &p) { p.handle.isValid = 1; }, 0, true, nullptr},
      {"valid handle, kind 1", [](DDS_WriteParams_t &p) { p.handle.isValid = 1; }, 1, true, nullptr},
      {"valid handle, kind 2", [](DDS_WriteParams_t &p) { p.handle.isValid = 1; }, 2, false,
       "ERROR: Bad parameter: handle. Incompatible instance handle. Expected 'Secure' instance handle"},
      {"secure handle, kind 2", [](DDS_WriteParams_t &p) { p.handle.isValid = 2; }, 2, true, nullptr},
      {"secure handle, kind 0", [](DDS_WriteParams_t &p) { p.handle.isValid = 2; }, 0, false,
       "ERROR: Bad parameter: handle. Incompatible instance handle. Expected 'Non-Secure' instance handle"},
      {"secure handle, kind 1", [](DDS_WriteParams_t &p) { p.handle.isValid = 2; }, 1, false,
       "ERROR: Bad parameter: handle. Incompatible instance handle. Expected 'Non-Secure' instance handle"},
      {"nil handle, kind 2", [](DDS_WriteParams_t &p) { p.handle = DDS_HANDLE_NIL; }, 2, true, nullptr},
      // Fields the rule leaves alone.
      {"any identity, time, priority and GUIDs",
       [&](DDS_WriteParams_t &p) {
         p.identity = DDS_SampleIdentity_t(DDS_GUID_UNKNOWN, {0, 1u});
         p.source_timestamp = {-5, 7u};
         p.priority = -1;
         p.reserved_guid = writer;
       },
       0, true, nullptr},
  };
  for (const ConsistencyCase &c : cases) {
    SCOPED_TRACE(c.name);
    ApiLogCapture log;
    DDS_WriteParams_t p;
    c.change(p);
    EXPECT_EQ(c.consistent, DDS_WriteParams_is_consistent(&p, c.protectionKind) != 0);
    if (c.message != nullptr) {
      EXPECT_TRUE(log.logged("DDS_WriteParams_is_consistent", c.message)) << log.text();
    } else {
      EXPECT_EQ("", log.text());
    }
  }
  ApiLogCapture log;
  EXPECT_FALSE(DDS_WriteParams_is_consistent(nullptr, 0));
  EXPECT_TRUE(log.logged("DDS_WriteParams_is_consistent", "!precondition: self == ((void *)0)"));
}

// What a write hands the presentation writer, over the writer's own record.
class WriteParamsToPresentation : public ::testing::Test {
 protected:
  void convert() {
    // Whatever the destination held before is replaced.
    std::memset(static_cast<void *>(&dst), 0xA5, sizeof(dst));
    DDS_WriteParams_to_presentation_params(&params, &dst, &stamp, &cookie);
  }
  DDS_WriteParams_t params;
  PRESPsWriterWriteParams dst;
  QEXNtpTime stamp{};
  PRESSequenceOctet cookie{};
};

TEST_F(WriteParamsToPresentation, DefaultsGiveNoTimeStampAndUnknownIdentities) {
  convert();
  EXPECT_EQ(nullptr, dst.timestamp);
  EXPECT_EQ(&cookie, dst.cookie);
  EXPECT_EQ(nullptr, cookie._buffer);
  EXPECT_EQ(0u, cookie._length);
  EXPECT_EQ(0u, cookie._maximum);
  EXPECT_EQ(&params.handle, dst.handle);
  EXPECT_EQ(0, dst.priority);
  EXPECT_EQ(0, dst.flushOnWrite);
  EXPECT_EQ(0, dst.flags);
  for (const PRESOriginalWriterInfo *id : {&dst.identity, &dst.relatedIdentity}) {
    EXPECT_TRUE(PRESOriginalWriterInfo_isUnknown(id));
    EXPECT_EQ(-1, id->sn.high);
    EXPECT_EQ(0xFFFFFFFFu, id->sn.low);
  }
  for (const PRESOctetGuid *g :
       {&dst.relatedReaderGuid, &dst.sourceGuid, &dst.relatedSourceGuid, &dst.topicQueryGuid}) {
    EXPECT_TRUE(PRESOctetGuid_isZero(g));
  }
  EXPECT_EQ(nullptr, dst.locatorList);
}

TEST_F(WriteParamsToPresentation, EveryFieldLandsInItsPresentationField) {
  fillDistinct(params);
  params.related_sample_identity.writer_guid.value[0] = 0x01;
  params.related_sample_identity.writer_guid.value[1] = 0x02;
  params.related_sample_identity.writer_guid.value[2] = 0x03;
  params.related_sample_identity.writer_guid.value[3] = 0x04;
  params.source_timestamp = {10, 500000000u};
  convert();

  ASSERT_EQ(&stamp, dst.timestamp);
  EXPECT_EQ(10, stamp.sec);
  EXPECT_EQ(0x80000000u, stamp.frac);  // half a second, the nearest fraction
  // The handle is the record's own, not a copy.
  EXPECT_EQ(&params.handle, dst.handle);
  // The cookie describes the record's octets without copying them.
  ASSERT_EQ(&cookie, dst.cookie);
  EXPECT_EQ(DDS_OctetSeq_get_contiguous_buffer(&params.cookie.value), cookie._buffer);
  EXPECT_EQ(2u, cookie._length);
  EXPECT_EQ(2u, cookie._maximum);
  EXPECT_EQ(9, dst.priority);
  EXPECT_EQ(1, dst.flushOnWrite);
  EXPECT_EQ(0x0A0B, dst.flags);
  // The related identity in words, each word most significant octet first.
  EXPECT_EQ(0x01020304u, dst.relatedIdentity.writerGuid.prefix.hostId);
  EXPECT_EQ(5, dst.relatedIdentity.sn.high);
  EXPECT_EQ(6u, dst.relatedIdentity.sn.low);
  // The identity is the writer's to pass: it stays unknown here.
  EXPECT_TRUE(PRESOriginalWriterInfo_isUnknown(&dst.identity));
  EXPECT_TRUE(sameGuid(dst.relatedReaderGuid, params.related_reader_guid, 0));
  EXPECT_TRUE(sameGuid(dst.sourceGuid, params.source_guid, 0));
  EXPECT_TRUE(sameGuid(dst.relatedSourceGuid, params.related_source_guid, 0));
  EXPECT_TRUE(sameGuid(dst.topicQueryGuid, params.reserved_guid, 0));
  EXPECT_EQ(nullptr, dst.locatorList);
}

TEST_F(WriteParamsToPresentation, NegativeSecondsGiveNoTimeStamp) {
  params.source_timestamp = {-5, 0u};
  stamp = QEXNtpTime{123, 456u};
  convert();
  EXPECT_EQ(nullptr, dst.timestamp);
  EXPECT_EQ(123, stamp.sec);
}

TEST_F(WriteParamsToPresentation, NullArgumentsAreRefusedInOrder) {
  struct Case {
    DDS_WriteParams_t *self;
    PRESPsWriterWriteParams *to;
    QEXNtpTime *time;
    PRESSequenceOctet *octets;
    const char *text;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "self == ((void *)0)"},
      {&params, nullptr, &stamp, &cookie, "dst == ((void *)0)"},
      {&params, &dst, nullptr, nullptr, "timestamp == ((void *)0)"},
      {&params, &dst, &stamp, nullptr, "cookie == ((void *)0)"},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    dst.priority = 77;
    DDS_WriteParams_to_presentation_params(c.self, c.to, c.time, c.octets);
    EXPECT_TRUE(log.logged("DDS_WriteParams_to_presentation_params", std::string("!precondition: ") + c.text))
        << log.text();
    EXPECT_EQ(1, log.count("!precondition")) << c.text;
    EXPECT_EQ(77, dst.priority) << "nothing filled";
  }
}

TEST(WriteParamsResolveAuto, TheIdentityUsedComesBackOnlyWhenAsked) {
  PRESPsWriterWriteParams after{};
  after.identity.writerGuid = MIGRtpsGuid{{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x0D0E0F10u};
  after.identity.sn = {2, 7u};

  DDS_WriteParams_t p;
  DDS_WriteParams_resolve_auto(&p, &after);
  EXPECT_TRUE(DDS_SampleIdentity_equals(&p.identity, &DDS_AUTO_SAMPLE_IDENTITY));

  p.replace_auto = DDS_BOOLEAN_TRUE;
  DDS_WriteParams_resolve_auto(&p, &after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i + 1, p.identity.writer_guid.value[i]) << i;
  EXPECT_EQ(2, p.identity.sequence_number.high);
  EXPECT_EQ(7u, p.identity.sequence_number.low);

  ApiLogCapture log;
  DDS_WriteParams_resolve_auto(&p, nullptr);
  EXPECT_TRUE(log.logged("DDS_WriteParams_resolve_auto", "!precondition: src == ((void *)0)"));
}

TEST(WriteParamsCopy, ACopyEqualsItsSourceAndEveryFieldTakesPartInTheComparison) {
  DDS_WriteParams_t src;
  fillDistinct(src);
  DDS_WriteParams_t copy;
  ASSERT_EQ(&copy, DDS_WriteParams_copy(&copy, &src));
  EXPECT_TRUE(DDS_WriteParams_equals(&copy, &src));
  EXPECT_NE(DDS_OctetSeq_get_contiguous_buffer(&copy.cookie.value),
            DDS_OctetSeq_get_contiguous_buffer(&src.cookie.value))
      << "the cookie's octets are copied";

  const std::vector<std::pair<const char *, std::function<void(DDS_WriteParams_t &)>>> changes = {
      {"replace_auto", [](DDS_WriteParams_t &p) { p.replace_auto = DDS_BOOLEAN_FALSE; }},
      {"identity", [](DDS_WriteParams_t &p) { p.identity.sequence_number.low++; }},
      {"related_sample_identity", [](DDS_WriteParams_t &p) { p.related_sample_identity.writer_guid.value[15]++; }},
      {"source_timestamp.sec", [](DDS_WriteParams_t &p) { p.source_timestamp.sec++; }},
      {"source_timestamp.nanosec", [](DDS_WriteParams_t &p) { p.source_timestamp.nanosec++; }},
      {"cookie", [](DDS_WriteParams_t &p) { p.cookie.value[1] = 0x0D; }},
      {"handle", [](DDS_WriteParams_t &p) { p.handle.keyHash[3]++; }},
      {"priority", [](DDS_WriteParams_t &p) { p.priority++; }},
      {"reserved_boolean", [](DDS_WriteParams_t &p) { p.reserved_boolean = DDS_BOOLEAN_FALSE; }},
      {"flag", [](DDS_WriteParams_t &p) { p.flag ^= 1; }},
      {"source_guid", [](DDS_WriteParams_t &p) { p.source_guid.value[0]++; }},
      {"related_source_guid", [](DDS_WriteParams_t &p) { p.related_source_guid.value[0]++; }},
      {"related_reader_guid", [](DDS_WriteParams_t &p) { p.related_reader_guid.value[0]++; }},
      {"reserved_guid", [](DDS_WriteParams_t &p) { p.reserved_guid.value[0]++; }},
  };
  for (const auto &[field, change] : changes) {
    DDS_WriteParams_t other;
    ASSERT_NE(nullptr, DDS_WriteParams_copy(&other, &src));
    change(other);
    EXPECT_FALSE(DDS_WriteParams_equals(&other, &src)) << field;
    EXPECT_FALSE(DDS_WriteParams_equals(&src, &other)) << field;
  }
  EXPECT_TRUE(DDS_WriteParams_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_WriteParams_equals(&src, nullptr));
  EXPECT_FALSE(DDS_WriteParams_equals(nullptr, &src));
}

TEST(WriteParamsCopy, ACookieThatCannotBeCopiedFailsTheCopyAfterTheFieldsBeforeIt) {
  DDS_WriteParams_t src;
  fillDistinct(src);
  DDS_WriteParams_t dst;
  ApiLogCapture log;
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DDS_WriteParams_copy(&dst, &src));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log.logged("DDS_Cookie_t_copy", "ERROR: Failed to copy value")) << log.text();
  EXPECT_TRUE(log.logged("DDS_WriteParams_copy", "ERROR: Failed to copy cookie")) << log.text();
  EXPECT_TRUE(sameGuid(dst.reserved_guid, src.reserved_guid)) << "copied before the cookie";
  EXPECT_EQ(7, dst.source_timestamp.sec) << "copied before the cookie";
  EXPECT_TRUE(DDS_InstanceHandle_equals(&dst.handle, &DDS_HANDLE_NIL)) << "not copied after it";
  EXPECT_EQ(0, dst.priority);

  ApiLogCapture nulls;
  EXPECT_EQ(nullptr, DDS_WriteParams_copy(nullptr, &src));
  EXPECT_EQ(nullptr, DDS_WriteParams_copy(&dst, nullptr));
  EXPECT_TRUE(nulls.logged("DDS_WriteParams_copy", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(nulls.logged("DDS_WriteParams_copy", "ERROR: Bad parameter: src"));
}

TEST(WriteParamsSampleInfo, TheRecordGoesIntoASampleInformationAndComesBack) {
  DDS_WriteParams_t p;
  fillDistinct(p);
  DDS_SampleInfo info;
  std::memset(static_cast<void *>(&info), 0x5A, sizeof(info));
  DDS_WriteParams_to_pres_sample_info(&p, &info);

  // The identity names the sample's publication and is its identity.
  EXPECT_TRUE(sameGuid(info.publication_virtual_guid, p.identity.writer_guid));
  EXPECT_EQ(3, info.publication_virtual_sequence_number.high);
  EXPECT_EQ(4u, info.publication_virtual_sequence_number.low);
  EXPECT_TRUE(sameGuid(info.original_publication_virtual_guid, p.identity.writer_guid));
  EXPECT_EQ(3, info.original_publication_virtual_sequence_number.high);
  EXPECT_TRUE(sameGuid(info.related_original_publication_virtual_guid, p.related_sample_identity.writer_guid));
  EXPECT_EQ(5, info.related_original_publication_virtual_sequence_number.high);
  EXPECT_EQ(6u, info.related_original_publication_virtual_sequence_number.low);
  EXPECT_EQ(7, info.source_timestamp.sec);
  EXPECT_EQ(8u, info.source_timestamp.nanosec);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&info.instance_handle, &p.handle));
  EXPECT_EQ(0x0A0B, info.flag);
  EXPECT_TRUE(sameGuid(info.source_guid, p.source_guid));
  EXPECT_TRUE(sameGuid(info.related_source_guid, p.related_source_guid));
  EXPECT_TRUE(sameGuid(info.related_subscription_guid, p.related_reader_guid));
  EXPECT_TRUE(sameGuid(info.topic_query_guid, p.reserved_guid));
  // Everything else is the default sample information.
  EXPECT_TRUE(DDS_InstanceHandle_equals(&info.publication_handle, &DDS_HANDLE_NIL));
  EXPECT_EQ(-1, info.reception_timestamp.sec);
  EXPECT_EQ(-1, info.publication_sequence_number.high);
  EXPECT_EQ(0xFFFFFFFFu, info.reception_sequence_number.low);
  EXPECT_EQ(0, info.sample_state);
  EXPECT_EQ(0, info.valid_data);
  EXPECT_EQ(nullptr, info.sample_signature);

  DDS_SampleIdentity_t identity;
  DDS_SampleInfo_get_sample_identity(&info, &identity);
  EXPECT_TRUE(DDS_SampleIdentity_equals(&identity, &p.identity));
  DDS_SampleInfo_get_related_sample_identity(&info, &identity);
  EXPECT_TRUE(DDS_SampleIdentity_equals(&identity, &p.related_sample_identity));

  // Back into a fresh record: what a sample carries comes back; the writer's own choices
  // (replace_auto, cookie, priority, reserved_boolean) stay as they were.
  DDS_WriteParams_t back;
  back.priority = -1;
  DDS_WriteParams_from_sample_info(&back, &info);
  DDS_WriteParams_t expected;
  ASSERT_NE(nullptr, DDS_WriteParams_copy(&expected, &p));
  expected.replace_auto = DDS_BOOLEAN_FALSE;
  expected.priority = -1;
  expected.reserved_boolean = DDS_BOOLEAN_FALSE;
  DDS_Cookie_t_finalize(&expected.cookie);
  EXPECT_TRUE(DDS_WriteParams_equals(&back, &expected));

  // A time stamp with negative seconds is the invalid one, whatever its nanoseconds.
  p.source_timestamp = {-3, 99u};
  DDS_WriteParams_to_pres_sample_info(&p, &info);
  EXPECT_EQ(-1, info.source_timestamp.sec);
  EXPECT_EQ(0u, info.source_timestamp.nanosec);

  ApiLogCapture log;
  DDS_WriteParams_to_pres_sample_info(&p, nullptr);
  DDS_WriteParams_from_sample_info(nullptr, &info);
  EXPECT_TRUE(log.logged("DDS_WriteParams_to_pres_sample_info", "!precondition: info == ((void *)0)"));
  EXPECT_TRUE(log.logged("DDS_WriteParams_from_sample_info", "!precondition: self == ((void *)0)"));
}

TEST(Cookie, EqualityCopiesAndLentOctets) {
  DDS_Cookie_t a, b;
  EXPECT_TRUE(DDS_Cookie_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_Cookie_equals(&a, nullptr));
  EXPECT_TRUE(DDS_Cookie_equals(&a, &b)) << "two empty cookies";
  setOctets(a, {1, 2});
  setOctets(b, {1, 3});
  EXPECT_FALSE(DDS_Cookie_equals(&a, &b));
  setOctets(b, {1, 2, 3});
  EXPECT_FALSE(DDS_Cookie_equals(&a, &b));

  // Copies own their octets: they outlive the source's.
  DDS_Cookie_t *heapCookie = new DDS_Cookie_t;
  setOctets(*heapCookie, {9, 8, 7});
  DDS_Cookie_t constructed(*heapCookie);
  DDS_Cookie_t assigned;
  assigned = *heapCookie;
  delete heapCookie;
  for (const DDS_Cookie_t *c : {&constructed, &assigned}) {
    ASSERT_EQ(3, DDS_OctetSeq_get_length(const_cast<DDS_OctetSeq *>(&c->value)));
    EXPECT_EQ(9, c->value[0]);
    EXPECT_EQ(7, c->value[2]);
  }

  // Presentation octets are lent, not copied, and go back before the cookie is released.
  uint8_t octets[4] = {4, 5, 6, 0};
  PRESSequenceOctet lent{4u, 3u, octets};
  DDS_Cookie_t borrower;
  ASSERT_EQ(0, DDS_Cookie_from_presentation_cookieI(&borrower, &lent));
  EXPECT_FALSE(DDS_OctetSeq_has_ownership(&borrower.value));
  EXPECT_EQ(octets, DDS_OctetSeq_get_contiguous_buffer(&borrower.value));
  PRESSequenceOctet described{};
  DDS_Cookie_to_presentation_cookieI(&borrower, &described);
  EXPECT_EQ(octets, described._buffer);
  EXPECT_EQ(3u, described._length);
  EXPECT_EQ(4u, described._maximum);
  EXPECT_TRUE(DDS_OctetSeq_unloan(&borrower.value));

  // A cookie that owns octets refuses the loan and keeps them.
  ApiLogCapture log;
  EXPECT_EQ(1, DDS_Cookie_from_presentation_cookieI(&a, &lent));
  EXPECT_TRUE(DDS_OctetSeq_has_ownership(&a.value));
  ASSERT_EQ(2, DDS_OctetSeq_get_length(&a.value));
  EXPECT_EQ(2, a.value[1]);
}

TEST(Cookie, NullArgumentsAreRefusedWithTheirNames) {
  ApiLogCapture log;
  DDS_Cookie_t c;
  DDS_Cookie_t_initialize(nullptr);
  DDS_Cookie_t_finalize(nullptr);
  EXPECT_FALSE(DDS_Cookie_initialize_ex(nullptr, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE));
  EXPECT_EQ(nullptr, DDS_Cookie_t_copy(&c, nullptr));
  EXPECT_EQ(nullptr, DDS_Cookie_t_copy(nullptr, &c));
  DDS_WriteParams_t_initialize(nullptr);
  DDS_WriteParams_t_finalize(nullptr);
  EXPECT_TRUE(log.logged("DDS_Cookie_t_initialize", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_Cookie_t_finalize", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_Cookie_initialize_ex", "ERROR: Failed to initialize sample"));
  EXPECT_TRUE(log.logged("DDS_Cookie_t_copy", "ERROR: Bad parameter: src"));
  EXPECT_TRUE(log.logged("DDS_Cookie_t_copy", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_WriteParams_t_initialize", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_WriteParams_t_finalize", "ERROR: Bad parameter: self"));
}

}  // namespace
