// The DynamicData type plug-in and type support without a participant: CDR buffers against byte
// vectors written out by hand (plain and parameter-list, both byte orders), refused payloads, key
// hashes, the record's slots, pooled samples, the keep-serialized mode and the type support's checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_plugin.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/dynamic_data/dynamic_data_whole_sample_support.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::HeapCheckedTest;
using korvane::test::ws::Owned;
using korvane::test::ws::REF_BE;
using korvane::test::ws::REF_LE;
using korvane::test::ws::RefTypes;
using Octets = std::vector<uint8_t>;

// Returns a new vector and leaves both inputs as they were, so the shared constants can be joined
// freely. The usual call puts a 4-byte encapsulation header in front of a plain body.
Octets cat(const Octets &a, const Octets &b) {
  Octets out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The sample through to_cdr_buffer; empty when that fails.
Octets toCdr(DDS_DynamicData *sample) {
  // The first call passes no buffer and asks just for the size. The second call treats length as
  // the capacity on entry and as the bytes written on return.
  DDS_UnsignedLong size = 0;
  if (DDS_DynamicData_to_cdr_buffer(sample, nullptr, &size) != DDS_RETCODE_OK) return {};
  // The 16 spare bytes of 0xEE make a wrong length visible. If the call left length at the
  // capacity, the filler would stay in the result and no byte comparison would match.
  Octets out(size + 16, 0xEE);
  DDS_UnsignedLong length = static_cast<DDS_UnsignedLong>(out.size());
  if (DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(out.data()), &length) != DDS_RETCODE_OK) {
    return {};
  }
  out.resize(length);
  return out;
}

// Hands back the return code unchecked, so a test can expect either success or refusal. The size
// passed is the whole vector, header included.
DDS_ReturnCode_t fromCdr(DDS_DynamicData *sample, const Octets &bytes) {
  return DDS_DynamicData_from_cdr_buffer(sample, reinterpret_cast<const char *>(bytes.data()),
                                         static_cast<DDS_UnsignedLong>(bytes.size()));
}

// Types of these tests beside Ref.
struct PluginTypes : RefTypes {
  // Builds each type once per test. The members' ids, bounds and key flags are chosen so that a
  // type sits on one side of a limit that some test checks.
  PluginTypes() {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory *f = ddtest::factory();
    // AB is mutable and gives its ids by hand, because these ids appear in the parameter headers
    // that the tests compare byte by byte.
    ab = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "AB", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    ddtest::add(ab, "a", 0, &DDS_g_tc_long, ddtest::REQUIRED);
    ddtest::add(ab, "b", 1, &DDS_g_tc_short, ddtest::REQUIRED);
    far = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Far", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    // The id 0x3F01 is one above 0x3F00, the last id that fits the short parameter header, so this
    // type forces the extended form.
    ddtest::add(far, "x", 0x3F01, &DDS_g_tc_long, ddtest::REQUIRED);
    big = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Big", DDS_MUTABLE_EXTENSIBILITY, nullptr, &ex));
    // With a bound of 0x7FFFFFFF, a declared count of 2^28 is legal for the type. A payload with
    // that count has to be refused for lack of data, not for breaking the bound.
    ddtest::add(big, "values", 0, sequence(0x7FFFFFFF, &DDS_g_tc_long), ddtest::REQUIRED);
    lot = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Lot", nullptr, &ex));
    // The key can take 4 + 33 = 37 bytes at most, which is above 16. Its hash is therefore an MD5
    // even when the actual name is short.
    ddtest::add(lot, "name", ddtest::NEXT_ID, string(32), ddtest::KEY);
    // Four longs make a key of exactly 16 bytes, the largest that is still copied into the hash.
    // Five adds one octet, and its 17 bytes cross over to MD5.
    four = structure("Four", {{"a", &DDS_g_tc_long}, {"b", &DDS_g_tc_long}, {"c", &DDS_g_tc_long}, {"d", &DDS_g_tc_long}},
                     {"a", "b", "c", "d"});
    five = structure("Five", {{"a", &DDS_g_tc_long}, {"b", &DDS_g_tc_long}, {"c", &DDS_g_tc_long},
                              {"d", &DDS_g_tc_long}, {"e", &DDS_g_tc_octet}},
                     {"a", "b", "c", "d", "e"});
    // The key takes at most 4 + 9 = 13 bytes, so a string key can also stay under the MD5 limit.
    // The double is not part of the key.
    short8 = structure("Short8", {{"s", string(8)}, {"v", &DDS_g_tc_double}}, {"s"});
    opt = keep(DDS_TypeCodeFactory_create_struct_tc(f, "Opt", nullptr, &ex));
    ddtest::add(opt, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::KEY);
    ddtest::add(opt, "extra", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::OPTIONAL);
    appendable = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "App", DDS_EXTENSIBLE_EXTENSIBILITY, nullptr, &ex));
    ddtest::add(appendable, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::KEY);
    ddtest::add(appendable, "v", ddtest::NEXT_ID, &DDS_g_tc_short, ddtest::REQUIRED);
    unbounded = structure("Unb", {{"text", string(0x7FFFFFFF)}});
    // Fin is the final type that is offered a parameter list, which its extensibility does not
    // allow.
    fin = keep(DDS_TypeCodeFactory_create_struct_tc_ex(f, "Fin", DDS_FINAL_EXTENSIBILITY, nullptr, &ex));
    ddtest::add(fin, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::KEY);
  }
  // The case tables choose a type through a pointer to member such as &PluginTypes::fin, so these
  // fields must keep the type DDS_TypeCode *.
  DDS_TypeCode *fin = nullptr;
  DDS_TypeCode *ab = nullptr;
  DDS_TypeCode *far = nullptr;
  DDS_TypeCode *big = nullptr;
  DDS_TypeCode *lot = nullptr;
  DDS_TypeCode *four = nullptr;
  DDS_TypeCode *five = nullptr;
  DDS_TypeCode *short8 = nullptr;
  DDS_TypeCode *opt = nullptr;
  DDS_TypeCode *appendable = nullptr;
  DDS_TypeCode *unbounded = nullptr;
};

// Each parameter is a 2-byte id and a 2-byte length followed by its value. The short b still has
// length 4, because the value is padded to a multiple of four. The whole is 4 + 8 + 8 + 4 = 24
// bytes, and the closing id 0x7F02 appears as 02 7F in little-endian order.
const Octets AB_LE = {0x00, 0x03, 0x00, 0x00,                          // PL_CDR_LE
                      0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,  // a (id 0) = 1
                      0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,  // b (id 1) = 2, padded
                      0x02, 0x7F, 0x00, 0x00};                         // sentinel

// A writer or reader endpoint of a support, attached as a participant attaches it.
struct Endpoint {
  // Attaches the participant first, since the endpoint attach needs the data it returns. The
  // checks use EXPECT because gtest's ASSERT macros return from the function, which a constructor
  // does not allow.
  Endpoint(DDS_DynamicDataPluginSupport *support, PRESTypePluginEndpointKind kind, bool keyed, bool forceMd5 = false) {
    participantData = DDS_DynamicDataTypePlugin_on_participant_attached(support, &participantInfo, 1, nullptr, nullptr);
    EXPECT_NE(participantData, nullptr);
    // Runs before the assignments below, so that the values of the test are the ones that reach
    // the attach call.
    PRESTypePluginEndpointInfo_initialize(&info);
    info.endpointKind = kind;
    info.isKeyed = keyed ? 1 : 0;
    info.forceMd5KeyHash = forceMd5 ? 1 : 0;
    info.initialSamples = 2;
    info.maxSamples = 4;
    // After a failed participant attach the endpoint step is skipped, data stays null, and the
    // check below reports it.
    if (participantData != nullptr) {
      data = DDS_DynamicDataTypePlugin_on_endpoint_attached(participantData, &info, 1, nullptr);
    }
    EXPECT_NE(data, nullptr);
  }
  // Detaches in the reverse order of attaching, and skips whatever was never attached. The Support
  // must outlive this object, so tests declare it before their endpoints.
  ~Endpoint() {
    if (data != nullptr) DDS_DynamicDataTypePlugin_on_endpoint_detached(data);
    if (participantData != nullptr) DDS_DynamicDataTypePlugin_on_participant_detached(participantData);
  }
  // A copy would hold the same two handles and detach them a second time.
  Endpoint(const Endpoint &) = delete;
  Endpoint &operator=(const Endpoint &) = delete;
  // Reaches the plug-in's own endpoint record, where the tests read the buffer sizes and the keep
  // flag.
  DDS_DynamicDataTypePluginEndpointData *dd() const { return DDS_DynamicDataTypePlugin_get_endpoint_dataI(data); }

  // Both info structures are members rather than locals of the constructor, so the addresses
  // passed at attach remain valid until the detach calls have run.
  PRESTypePluginParticipantInfo participantInfo{};
  PRESTypePluginEndpointInfo info{};
  PRESTypePluginParticipantData participantData = nullptr;
  PRESTypePluginEndpointData data = nullptr;
};

struct Support {
  // Owns one plug-in support for a type. The default property is a temporary that lives until the
  // constructor has finished, and its address is used nowhere later in this struct.
  Support(const DDS_TypeCode *type, const DDS_DynamicDataTypeProperty_t &property = DDS_DynamicDataTypeProperty_t{})
      : support(DDS_DynamicDataPluginSupport_new(type, &property)) {
    EXPECT_NE(support, nullptr);
  }
  ~Support() { DDS_DynamicDataPluginSupport_delete(support); }
  // Copying is off because two owners would delete the same support twice.
  Support(const Support &) = delete;
  Support &operator=(const Support &) = delete;
  DDS_DynamicDataPluginSupport *support;
};

// Takes the hash from a live sample through the endpoint, whose settings decide whether MD5 is
// forced. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
Octets hashOf(const Endpoint &endpoint, DDS_DynamicData *sample) {
  // Zeroed first, so a call that fails compares as zeros rather than as leftover stack bytes.
  PRESTypePluginKeyHash hash{};
  EXPECT_EQ(DDS_DynamicDataTypePlugin_instance_to_keyhash(endpoint.data, &hash, sample), 1);
  EXPECT_EQ(hash.length, 16u);
  return Octets(hash.value, hash.value + 16);
}

// Turns pairs of hex digits into bytes, so 32 digits give a 16-byte hash. A single digit left at
// the end is dropped.
Octets hex(const char *text) {
  Octets out;
  // The second character is looked at only when the first is not the terminator, so the loop never
  // reads past the end of the text.
  for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(text + i, 2), nullptr, 16)));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// CDR buffers
// ---------------------------------------------------------------------------------------------
using DynamicDataCdrBufferTest = HeapCheckedTest;

TEST_F(DynamicDataCdrBufferTest, PlainSamplesCarryTheirByteOrderInTheHeaderAndReadBackAsWritten) {
  PluginTypes types;
  // The plain body is held by reference to a shared constant and must not be changed here. The
  // header is what differs on the wire: 00 01 for little-endian, 00 00 for big-endian.
  struct Case {
    const Octets &plain;
    uint8_t endian;
    Octets header;
  } cases[] = {{REF_LE, QEX_CDR_LITTLE_ENDIAN, {0x00, 0x01, 0x00, 0x00}},
               {REF_BE, QEX_CDR_BIG_ENDIAN, {0x00, 0x00, 0x00, 0x00}}};
  for (const Case &c : cases) {
    Owned sample(types.ref, c.plain, c.endian);
    DDS_UnsignedLong size = 0;
    ASSERT_EQ(DDS_DynamicData_to_cdr_buffer(sample.data, nullptr, &size), DDS_RETCODE_OK);
    // 4 header bytes and the 32 bytes of the plain body.
    EXPECT_EQ(size, 36u);
    const Octets written = toCdr(sample.data);
    EXPECT_EQ(written, cat(c.header, c.plain));

    Owned back(types.ref);
    ASSERT_EQ(fromCdr(back.data, written), DDS_RETCODE_OK);
    // The stored form equals the body without its header, in the byte order it arrived in. A
    // big-endian payload is therefore not converted on reading, and writing it again gives back
    // the same bytes.
    EXPECT_EQ(back.stored(), c.plain);
    EXPECT_EQ(toCdr(back.data), written);
  }

  // One byte short of the size: refused, with the error logged.
  Owned sample(types.ref, REF_LE, QEX_CDR_LITTLE_ENDIAN);
  // The sample needs 36 bytes, so 35 is the largest capacity that must still be refused.
  Octets small(35, 0);
  DDS_UnsignedLong length = 35;
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_to_cdr_buffer(sample.data, reinterpret_cast<char *>(small.data()), &length),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("serialization error: buffer"));
}

// Checks that reading goes by parameter id and not by position, and that writing follows one fixed
// order whatever order came in.
TEST_F(DynamicDataCdrBufferTest, MutableSamplesTravelAsParameterListsInAnyParameterOrder) {
  PluginTypes types;
  Owned sample(types.ab);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "a", 0, 1), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_short(sample.data, "b", 0, 2), DDS_RETCODE_OK);
  EXPECT_EQ(toCdr(sample.data), AB_LE);

  // The same two parameters as AB_LE with b in front of a. A reader that relied on position would
  // swap the values.
  const Octets reversed = {0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  // Header 00 02 marks a big-endian parameter list. Ids, lengths, values and the closing 7F 02 are
  // all in that order, and the short b fills the first two bytes of its four.
  const Octets bigEndian = {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01,
                            0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x7F, 0x02, 0x00, 0x00};
  for (const Octets *input : {&AB_LE, &reversed}) {
    Owned back(types.ab);
    ASSERT_EQ(fromCdr(back.data, *input), DDS_RETCODE_OK);
    DDS_Long a = 0;
    DDS_Short b = 0;
    EXPECT_EQ(DDS_DynamicData_get_long(back.data, &a, "a", 0), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DynamicData_get_short(back.data, &b, "b", 0), DDS_RETCODE_OK);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Both inputs end up as AB_LE, so the order of the received parameters is not remembered.
    EXPECT_EQ(toCdr(back.data), AB_LE);
  }
  Owned be(types.ab);
  ASSERT_EQ(fromCdr(be.data, bigEndian), DDS_RETCODE_OK);
  // Unlike the parameter order, the byte order of the input is kept when the sample is written
  // again.
  EXPECT_EQ(toCdr(be.data), bigEndian);

  // An id above 0x3F00 takes the extended parameter header.
  Owned far(types.far);
  ASSERT_EQ(DDS_DynamicData_set_long(far.data, "x", 0, 9), DDS_RETCODE_OK);
  // The extended header is the id 0x7F01 with length 8, followed by the real id 0x3F01 and the
  // real length 4, each in four bytes. The value 9 and the sentinel come after it.
  const Octets farLe = {0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0x01, 0x3F, 0x00, 0x00, 0x04, 0x00,
                        0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  EXPECT_EQ(toCdr(far.data), farLe);
  Owned farBack(types.far);
  ASSERT_EQ(fromCdr(farBack.data, farLe), DDS_RETCODE_OK);
  EXPECT_EQ(toCdr(farBack.data), farLe);
}

// The type is not mutable, so its samples carry the plain header 00 01, yet the optional member
// still gets a parameter header of its own.
TEST_F(DynamicDataCdrBufferTest, AnUnsetOptionalMemberTravelsAsAnEmptyParameterAndStaysUnset) {
  PluginTypes types;
  Owned sample(types.opt);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "id", 0, 4), DDS_RETCODE_OK);
  // Struct {@key long id (id 0); @optional long extra (id 1)}: extra absent is a header of length 0.
  const Octets unset = {0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(toCdr(sample.data), unset);
  Owned back(types.opt);
  ASSERT_EQ(fromCdr(back.data, unset), DDS_RETCODE_OK);
  DDS_Long extra = 0;
  // Any code but OK is accepted here. What matters is that an absent member is reported as absent
  // and not handed out as 0.
  EXPECT_NE(DDS_DynamicData_get_long(back.data, &extra, "extra", 0), DDS_RETCODE_OK);
  // Had reading filled in a default for extra, this would write a length of 4 and a value instead
  // of the empty parameter.
  EXPECT_EQ(toCdr(back.data), unset);

  // Setting the member on the same sample turns the length from 0 into 4 and appends the value, so
  // the size grows from 12 to 16 bytes.
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "extra", 0, 6), DDS_RETCODE_OK);
  const Octets set = {0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                      0x01, 0x00, 0x04, 0x00, 0x06, 0x00, 0x00, 0x00};
  EXPECT_EQ(toCdr(sample.data), set);
  Owned setBack(types.opt);
  ASSERT_EQ(fromCdr(setBack.data, set), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_get_long(setBack.data, &extra, "extra", 0), DDS_RETCODE_OK);
  EXPECT_EQ(extra, 6);
}

// Every refused payload leaves the sample with the value it had, logs an error and reads nothing
// beyond the bytes given (each case owns a buffer of exactly its size, so ASan sees an overrun).
TEST_F(DynamicDataCdrBufferTest, MalformedPayloadsAreRefusedAndLeaveTheSampleAsItWas) {
  PluginTypes types;
  // The damaged copies below have no header yet. Their offsets count from the start of the body,
  // and this header is put in front when the table is built.
  const Octets header = {0x00, 0x01, 0x00, 0x00};
  Octets refLong = REF_LE;
  refLong[12] = 0xFF;  // pts count 0x7FFFFFFF
  refLong[13] = 0xFF;
  refLong[14] = 0xFF;
  refLong[15] = 0x7F;
  // Each broken body starts from a fresh copy of REF_LE, so a refusal can be traced to a single
  // fault.
  Octets refOverBound = REF_LE;
  refOverBound[12] = 11;  // pts count 11 of at most 10
  Octets refName = REF_LE;
  refName[4] = 200;  // name length beyond its bound and the data
  // Some rows break a bound of the type, others promise more than the bytes hold. For instance,
  // "pl length beyond data" declares 0x40 = 64 bytes where 4 remain, and "pl without sentinel" is
  // AB_LE less its last 4 bytes.
  struct Case {
    const char *name;
    DDS_TypeCode *PluginTypes::*type;
    Octets bytes;
  } cases[] = {
      {"empty", &PluginTypes::ref, {}},
      {"header cut", &PluginTypes::ref, {0x00, 0x01, 0x00}},
      {"cut short", &PluginTypes::ref, cat(header, Octets(REF_LE.begin(), REF_LE.begin() + 10))},
      {"bad encapsulation", &PluginTypes::ref, cat({0x00, 0x05, 0x00, 0x00}, REF_LE)},
      {"count beyond data", &PluginTypes::ref, cat(header, refLong)},
      {"count over bound", &PluginTypes::ref, cat(header, refOverBound)},
      {"string over bound", &PluginTypes::ref, cat(header, refName)},
      {"parameter list for a final type", &PluginTypes::fin, {0x00, 0x03, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}},
      {"final cut short", &PluginTypes::fin, {0x00, 0x01, 0x00, 0x00, 0x07, 0x00}},
      // 20 bytes declaring 2^28 longs.
      {"pl count 2^28", &PluginTypes::big,
       {0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x02, 0x7F,
        0x00, 0x00}},
      {"pl length beyond data", &PluginTypes::ab,
       {0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00}},
      {"pl without sentinel", &PluginTypes::ab, Octets(AB_LE.begin(), AB_LE.end() - 4)},
      {"pl bad encapsulation", &PluginTypes::ab, cat({0x00, 0x10, 0x00, 0x00}, Octets(AB_LE.begin() + 4, AB_LE.end()))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const DDS_TypeCode *type = types.*(c.type);
    // Each case gets a sample of its own and is first loaded with values other than the defaults.
    // Otherwise a refused read that reset the sample could not be told from one that left it
    // alone.
    Owned sample(type);
    if (type == types.ref) {
      ASSERT_EQ(fromCdr(sample.data, cat(header, REF_LE)), DDS_RETCODE_OK);
    } else if (type == types.ab) {
      ASSERT_EQ(fromCdr(sample.data, AB_LE), DDS_RETCODE_OK);
    } else if (type == types.fin) {
      // Holds 9 while the Fin payloads carry 7, so a value stored before the refusal would show up
      // in the comparison.
      ASSERT_EQ(fromCdr(sample.data, {0x00, 0x01, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}), DDS_RETCODE_OK);
    } else {
      // The one type left at this point is Big. A new type in the table needs its own branch
      // above, because this one sets a member called "values".
      DDS_LongSeq values;
      ASSERT_TRUE(values.ensure_length(2, 2));
      values[0] = 5;
      values[1] = 6;
      ASSERT_EQ(DDS_DynamicData_set_long_seq(sample.data, "values", 0, &values), DDS_RETCODE_OK);
    }
    const Octets before = toCdr(sample.data);
    // toCdr returns an empty vector on failure. Without this check, two failures would compare as
    // equal and the test would prove nothing.
    ASSERT_FALSE(before.empty());
    // A heap block of exactly the payload's size, so that reading one byte too many runs off the
    // end and is caught by ASan.
    std::vector<char> exact(c.bytes.begin(), c.bytes.end());
    // Starts after the sample is set up, so the message looked for below comes from the refused
    // call.
    ApiLogCapture log;
    // An empty vector may have a null data pointer. The literal keeps this a case of zero length
    // with a valid pointer.
    EXPECT_EQ(DDS_DynamicData_from_cdr_buffer(sample.data, exact.empty() ? "" : exact.data(),
                                              static_cast<DDS_UnsignedLong>(exact.size())),
              DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("deserialization error: buffer"));
    EXPECT_EQ(toCdr(sample.data), before);
  }
}

// ---------------------------------------------------------------------------------------------
// Key hashes
// ---------------------------------------------------------------------------------------------
using DynamicDataKeyHashTest = HeapCheckedTest;

// The choice between padding and MD5 depends on the largest key the type allows, not on the value
// at hand. The key "lot-8" is short but is hashed, because string<32> could exceed 16 bytes.
TEST_F(DynamicDataKeyHashTest, KeysOfAtMostSixteenBytesArePaddedLargerMaximaHashWithMd5) {
  PluginTypes types;
  struct Case {
    const char *name;
    DDS_TypeCode *PluginTypes::*type;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*fill)(DDS_DynamicData *);
    bool forceMd5;
    // The expected bytes hold the key in big-endian order whatever the host uses. The long 7 is
    // 00000007, and the string "ab" is its length 3, the characters 61 62 and the terminator,
    // filled up with zeros to 16 bytes.
    Octets expected;
  } cases[] = {
      {"long key", &PluginTypes::ref, [](DDS_DynamicData *s) { DDS_DynamicData_set_long(s, "id", 0, 7); }, false,
       hex("00000007000000000000000000000000")},
      {"long key, MD5 forced", &PluginTypes::ref, [](DDS_DynamicData *s) { DDS_DynamicData_set_long(s, "id", 0, 7); },
       true, hex("679e19234b295ee432a3920c30fda6ac")},
      {"string<32> key", &PluginTypes::lot,
       [](DDS_DynamicData *s) { DDS_DynamicData_set_string(s, "name", 0, "lot-8"); }, false,
       hex("82a6349743d88038fdc3f6b9a1a1ec5f")},
      {"string<8> key", &PluginTypes::short8,
       [](DDS_DynamicData *s) { DDS_DynamicData_set_string(s, "s", 0, "ab"); }, false,
       hex("00000003616200000000000000000000")},
      {"four longs: 16 bytes", &PluginTypes::four,
       [](DDS_DynamicData *s) {
         DDS_DynamicData_set_long(s, "a", 0, 1);
         DDS_DynamicData_set_long(s, "b", 0, 2);
         DDS_DynamicData_set_long(s, "c", 0, 3);
         DDS_DynamicData_set_long(s, "d", 0, -1);
       },
       false, hex("000000010000000200000003ffffffff")},
      // 17 bytes at most: MD5 of 00000001 00000000 00000000 00000000 00.
      {"17 bytes", &PluginTypes::five, [](DDS_DynamicData *s) { DDS_DynamicData_set_long(s, "a", 0, 1); }, false,
       hex("3ee9d421b34e4e898dfd6375ed0d3d43")},
      {"appendable type", &PluginTypes::appendable,
       [](DDS_DynamicData *s) { DDS_DynamicData_set_long(s, "id", 0, 5); }, false,
       hex("00000005000000000000000000000000")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const DDS_TypeCode *type = types.*(c.type);
    Support support(type);
    // The endpoint is keyed, and this is where MD5 can be forced on a key that would otherwise
    // fit.
    Endpoint writer(support.support, PRES_TYPEPLUGIN_ENDPOINT_WRITER, true, c.forceMd5);
    Owned sample(type);
    c.fill(sample.data);
    EXPECT_EQ(hashOf(writer, sample.data), c.expected);

    // The same hash from the serialized sample, as a reader gets it.
    const Octets bytes = toCdr(sample.data);
    // An exact copy again, so a key search that runs past the serialized sample is noticed.
    std::vector<char> exact(bytes.begin(), bytes.end());
    QEXCdrStream stream;
    // Initialise, set the buffer, then return to its start: the stream code in these tests follows
    // this order. The position now stands on the 4-byte encapsulation header.
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, exact.data(), static_cast<int32_t>(exact.size()));
    QEXCdrStream_resetPosition(&stream);
    Endpoint reader(support.support, PRES_TYPEPLUGIN_ENDPOINT_READER, true, c.forceMd5);
    PRESTypePluginKeyHash hash{};
    // Has to agree with the hash from the live sample. If the writer and reader computed different
    // hashes, one instance would look like two.
    ASSERT_EQ(DDS_DynamicDataTypePlugin_serialized_sample_to_keyhash(reader.data, &stream, &hash, 1, nullptr), 1);
    EXPECT_EQ(Octets(hash.value, hash.value + 16), c.expected);
  }
}

// The LotState type as DynamicData: the same bytes and key hash as its generated plug-in gives.
// Keys alone, as a dispose carries them: written by a writer endpoint with their header, read by a
// reader endpoint into an empty sample, which then holds the key and defaults elsewhere.
TEST_F(DynamicDataKeyHashTest, KeysTravelAloneAndReadBackIntoASample) {
  PluginTypes types;
  // Brings in M, a mutable type whose key has the id 10. The other case, App, writes its key as
  // plain CDR without parameter headers.
  ddtest::Types more;
  struct Case {
    const char *name;
    const DDS_TypeCode *type;
    Octets expected;
  } cases[] = {
      // M: @key long id (id 10) as a parameter list of its key, little-endian.
      {"mutable", more.m, {0x00, 0x03, 0x00, 0x00, 0x0A, 0x00, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}},
      {"appendable", types.appendable, {0x00, 0x01, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Support support(c.type);
    Endpoint writer(support.support, PRES_TYPEPLUGIN_ENDPOINT_WRITER, true);
    Endpoint reader(support.support, PRES_TYPEPLUGIN_ENDPOINT_READER, true);
    Owned sample(c.type);
    // The key 42 is the 2A in both expected byte rows.
    ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "id", 0, 42), DDS_RETCODE_OK);
    Octets out(64, 0xEE);
    QEXCdrStream o;
    QEXCdrStream_init(&o);
    QEXCdrStream_set(&o, reinterpret_cast<char *>(out.data()), static_cast<int32_t>(out.size()));
    QEXCdrStream_resetPosition(&o);
    ASSERT_EQ(DDS_DynamicDataTypePlugin_serialize_key(writer.data, sample.data, &o, 1, 1, 1, nullptr), 1);
    // The stream position is the number of bytes written, 16 for the mutable type and 8 for the
    // appendable one. Cutting there removes the filler before the comparison.
    out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&o)));
    EXPECT_EQ(out, c.expected);

    Owned key(c.type);
    QEXCdrStream in;
    QEXCdrStream_init(&in);
    // Reads the bytes just written, from the start and with their exact length, so the reader sees
    // what the writer sent.
    QEXCdrStream_set(&in, reinterpret_cast<char *>(out.data()), static_cast<int32_t>(out.size()));
    QEXCdrStream_resetPosition(&in);
    // The plug-in takes the address of a sample pointer, so the sample has to be held in a void *
    // variable.
    void *target = key.data;
    ASSERT_EQ(DDS_DynamicDataTypePlugin_deserialize_instance_key(reader.data, &target, nullptr, &in, 1, 1, nullptr), 1);
    DDS_Long id = 0;
    ASSERT_EQ(DDS_DynamicData_get_long(key.data, &id, "id", 0), DDS_RETCODE_OK);
    EXPECT_EQ(id, 42);
    // A sample rebuilt from its key alone must still hash to the instance of the full sample, or a
    // dispose would not find its instance.
    EXPECT_EQ(hashOf(reader, key.data), hashOf(writer, sample.data));
  }
}

// Not heap-checked: the LotState type code is made on first use and kept for the process.
TEST(DynamicDataLotStateTest, LotStateAsDynamicDataMatchesItsGeneratedPlugin) {
  LotState lot;
  ASSERT_TRUE(LotState_initialize(&lot));
  lot.lotID = 8;
  DDS_String_replace(&lot.recipe, "Dark");
  const char *ingredients[2] = {"SUGAR", "COCOA_BUTTER"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&lot.ingredients, ingredients, 2));
  char generated[512];
  // Holds the capacity on entry and the bytes written afterwards. Every later use of the buffer
  // relies on the second meaning.
  DDS_UnsignedLong length = sizeof generated;
  ASSERT_TRUE(LotState_to_cdr_buffer(generated, &length, &lot));
  // A prefix written out by hand: the header, lotID 8, then the length 5 and "Dark" with its
  // terminator. The rest of the payload, with the ingredients, is compared further down between
  // the two implementations.
  const Octets golden = {0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x44, 0x61, 0x72, 0x6B, 0x00};
  // Guards the range taken on the next line, which would otherwise reach beyond what was written.
  ASSERT_GE(length, golden.size());
  EXPECT_EQ(Octets(generated, generated + golden.size()), golden);

  Support support(LotState_get_typecode());
  Owned sample(LotState_get_typecode());
  ASSERT_EQ(DDS_DynamicData_from_cdr_buffer(sample.data, generated, length), DDS_RETCODE_OK);
  // Compares the whole payload, so the members after the prefix are covered as well.
  EXPECT_EQ(toCdr(sample.data), Octets(generated, generated + length));
  Endpoint writer(support.support, PRES_TYPEPLUGIN_ENDPOINT_WRITER, true);
  EXPECT_EQ(hashOf(writer, sample.data), hex("00000008000000000000000000000000"));
}

// ---------------------------------------------------------------------------------------------
// The record, pooled samples and endpoints
// ---------------------------------------------------------------------------------------------
using DynamicDataTypePluginTest = HeapCheckedTest;

TEST_F(DynamicDataTypePluginTest, TheRecordNamesTheKeyKindTypeAndKeepMode) {
  PluginTypes types;
  Support keyed(types.ref);
  Support plain(types.ab);
  // The keep flag is given to the support at creation, so a record made from that support already
  // knows about it.
  DDS_DynamicDataTypeProperty_t keepProperty;
  keepProperty.serialization.keep_serialized_form = DDS_BOOLEAN_TRUE;
  Support keeping(types.ref, keepProperty);
  PRESTypePlugin *k = DDS_DynamicDataTypePlugin_new("Ref", keyed.support);
  PRESTypePlugin *p = DDS_DynamicDataTypePlugin_new("AB", plain.support);
  PRESTypePlugin *kp = DDS_DynamicDataTypePlugin_new("Ref", keeping.support);
  // Stops the test here if a record is missing, because the checks below dereference all three.
  ASSERT_TRUE(k != nullptr && p != nullptr && kp != nullptr);
  EXPECT_EQ(k->getKeyKindFnc(), PRES_TYPEPLUGIN_USER_KEY);
  EXPECT_EQ(p->getKeyKindFnc(), PRES_TYPEPLUGIN_NO_KEY);
  EXPECT_STREQ(k->endpointTypeName, "@DynamicData");
  EXPECT_EQ(k->languageKind, PRES_TYPEPLUGIN_NON_DDS_TYPE);
  // This slot tells whether samples are kept serialized. It is null for an ordinary record, and
  // the record points to itself when keeping is on.
  EXPECT_EQ(k->typeSpecificData, nullptr);
  EXPECT_EQ(kp->typeSpecificData, kp);
  // Compares addresses: the record refers to the type held by its support, not to a copy. The
  // support must therefore live longer than the record.
  EXPECT_EQ(k->typeCode, keyed.support->type);
  EXPECT_EQ(PRESTypePlugin_hasRequiredSlots(k), 1);
  // The records go first, while their supports still exist. The supports are deleted when the test
  // returns.
  DDS_DynamicDataTypePlugin_delete(k);
  DDS_DynamicDataTypePlugin_delete(p);
  DDS_DynamicDataTypePlugin_delete(kp);
}

TEST_F(DynamicDataTypePluginTest, PooledSamplesOfUnboundedTypesStartSmallAndGrowToWhatArrives) {
  PluginTypes types;
  Support support(types.unbounded);
  EXPECT_EQ(support.support->max_serialized_size, DDS_DYNAMIC_DATA_PLUGIN_UNBOUNDED_SIZE);
  DDS_DynamicData *pooled = DDS_DynamicDataPluginSupport_create_data(support.support);
  ASSERT_NE(pooled, nullptr);
  // A buffer as large as the unbounded maximum for each pooled sample would be out of proportion,
  // so the initial size is the upper limit until data arrives.
  EXPECT_LE(DDS_DynamicDataBuffer_get_size(&pooled->_buffer), DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE);

  // A reader endpoint of the type holds no buffer sized by the unbounded maximum either.
  {
    Endpoint reader(support.support, PRES_TYPEPLUGIN_ENDPOINT_READER, false);
    ASSERT_NE(reader.dd(), nullptr);
    EXPECT_LE(reader.dd()->key_buffer_size, DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE);
    EXPECT_LE(reader.dd()->work_buffer_size, DDS_DYNAMIC_DATA_PLUGIN_INITIAL_BUFFER_SIZE);

    // A text of 5,000 characters arrives whole.
    Owned big(types.unbounded);
    const std::string text(5000, 'q');
    ASSERT_EQ(DDS_DynamicData_set_string(big.data, "text", 0, text.c_str()), DDS_RETCODE_OK);
    Octets bytes = toCdr(big.data);
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, reinterpret_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_resetPosition(&stream);
    void *target = pooled;
    // Reads into the pooled sample created above, whose buffer has to grow during the call.
    ASSERT_EQ(DDS_DynamicDataTypePlugin_deserialize(reader.data, &target, nullptr, &stream, 1, 1, nullptr), 1);
    EXPECT_EQ(toCdr(pooled), bytes);
  }
  // Goes back to the support that created it, after the reader was detached at the end of the
  // block above.
  DDS_DynamicDataPluginSupport_destroy_data(support.support, pooled);
}

// A received sample whose plain form would exceed the type's serialization bound is refused
// before any buffer is sized for it; one within the bound is taken.
TEST_F(DynamicDataTypePluginTest, ASampleMeasuredAboveTheSerializationBoundIsRefused) {
  PluginTypes types;
  DDS_DynamicDataTypeProperty_t property;
  // The bound is 40 bytes of plain form. A sequence of longs takes 4 + 4 * count, so 9 values give
  // exactly 40 and are still taken, while 16 give 68 and are refused.
  property.serialization.max_size_serialized = 40;
  Support support(types.big, property);
  Endpoint reader(support.support, PRES_TYPEPLUGIN_ENDPOINT_READER, false);
  DDS_DynamicData *sample = DDS_DynamicDataPluginSupport_create_data(support.support);
  ASSERT_NE(sample, nullptr);
  // Builds a parameter list with one sequence member. The parameter length is written into a
  // single byte, so count must not exceed 62, where 4 + 4 * 62 = 252.
  auto payload = [](uint32_t count) {
    Octets p = {0x00, 0x03, 0x00, 0x00, 0x00, 0x00, static_cast<uint8_t>(4 + 4 * count), 0x00,
                static_cast<uint8_t>(count), 0x00, 0x00, 0x00};
    for (uint32_t i = 0; i < count; ++i) p.insert(p.end(), {static_cast<uint8_t>(i), 0x00, 0x00, 0x00});
    p.insert(p.end(), {0x02, 0x7F, 0x00, 0x00});
    return p;
  };
  struct Case {
    uint32_t count;
    bool taken;
  } cases[] = {{9, true}, {16, false}};  // plain sizes 40 and 68
  // Both cases read into the same sample, so the refusal is tested on one that already holds data.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    Octets bytes = payload(c.count);
    QEXCdrStream in;
    QEXCdrStream_init(&in);
    QEXCdrStream_set(&in, reinterpret_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_resetPosition(&in);
    void *target = sample;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicDataTypePlugin_deserialize(reader.data, &target, nullptr, &in, 1, 1, nullptr),
              c.taken ? 1 : 0);
    // The message must appear for the refused payload and must be absent for the accepted one, so
    // both directions are checked.
    EXPECT_EQ(log.contains("error resizing deserialization buffer"), !c.taken);
  }
  DDS_DynamicDataPluginSupport_destroy_data(support.support, sample);
}

TEST_F(DynamicDataTypePluginTest, DestroyingALentSampleLeavesTheCallersMemoryAlone) {
  PluginTypes types;
  Support support(types.ref);
  DDS_DynamicData *sample = DDS_DynamicDataPluginSupport_create_data(support.support);
  ASSERT_NE(sample, nullptr);
  // Far more than the 56 bytes a Ref can need, so setting a member has room in the lent memory.
  alignas(8) char memory[256];
  std::memset(memory, 0x5A, sizeof(memory));
  // From here on the sample works in memory it does not own. Destroying it must release the sample
  // itself and not this stack array, which was never on the heap.
  ASSERT_EQ(DDS_DynamicData_set_buffer(sample, memory, sizeof(memory)), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(sample, "id", 0, 3), DDS_RETCODE_OK);
  DDS_DynamicDataPluginSupport_destroy_data(support.support, sample);
  // Still the caller's: writable, and nothing was given back to the heap twice (ASan).
  memory[0] = 1;
  EXPECT_EQ(memory[0], 1);
}

TEST_F(DynamicDataTypePluginTest, AKeepingReaderHoldsTheReceivedBytesAndWritesThemBackUnchanged) {
  PluginTypes types;
  DDS_DynamicDataTypeProperty_t property;
  property.serialization.keep_serialized_form = DDS_BOOLEAN_TRUE;
  Support support(types.ab, property);
  Endpoint reader(support.support, PRES_TYPEPLUGIN_ENDPOINT_READER, false);
  ASSERT_NE(reader.dd(), nullptr);
  EXPECT_TRUE(reader.dd()->keeps_serialized_samples);
  DDS_DynamicData *sample = DDS_DynamicDataPluginSupport_create_data(support.support);
  ASSERT_NE(sample, nullptr);
  // The parameters stand in reverse order on purpose. A sample that was converted and written
  // again would come out as AB_LE, so getting this order back proves that the received bytes were
  // kept.
  Octets input = {0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00};
  QEXCdrStream in;
  QEXCdrStream_init(&in);
  QEXCdrStream_set(&in, reinterpret_cast<char *>(input.data()), static_cast<int32_t>(input.size()));
  QEXCdrStream_resetPosition(&in);
  // The keep request travels in the last argument of the deserialize call. With a first byte of 0
  // the reader keeps the bytes, and with 1, as used at the end of this test, it converts them.
  unsigned char qos[4] = {0, 0, 0, 0};
  void *target = sample;
  ASSERT_EQ(DDS_DynamicDataTypePlugin_deserialize(reader.data, &target, nullptr, &in, 1, 1, qos), 1);
  // The lock marks a buffer that holds a whole payload with its header instead of the plain form.
  EXPECT_TRUE(sample->_buffer._locked);
  EXPECT_EQ(DDS_DynamicDataTypePlugin_get_serialized_sample_size(reader.data, 1, 1, 0, sample), input.size());

  Octets out(64, 0xEE);
  QEXCdrStream o;
  QEXCdrStream_init(&o);
  QEXCdrStream_set(&o, reinterpret_cast<char *>(out.data()), static_cast<int32_t>(out.size()));
  QEXCdrStream_resetPosition(&o);
  ASSERT_EQ(DDS_DynamicDataTypePlugin_serialize(reader.data, sample, &o, 1, 1, 1, nullptr), 1);
  out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&o)));
  EXPECT_EQ(out, input);
  {
    // Typed reads cannot take the header for members; a copy is a serialized form too.
    ApiLogCapture locked;
    DDS_Long a = 0;
    // Refused because the buffer starts with the encapsulation header. A typed read would take
    // those bytes for member data.
    EXPECT_EQ(DDS_DynamicData_get_long(sample, &a, "a", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(locked.contains("sample holds a serialized form"));
    Owned copy(types.ab);
    ASSERT_EQ(DDS_DynamicData_copy(copy.data, sample), DDS_RETCODE_OK);
    // The lock has to be copied with the bytes, or the copy would treat the payload as plain data.
    EXPECT_TRUE(copy->_buffer._locked);
    Octets again(64, 0xEE);
    QEXCdrStream o2;
    QEXCdrStream_init(&o2);
    QEXCdrStream_set(&o2, reinterpret_cast<char *>(again.data()), static_cast<int32_t>(again.size()));
    QEXCdrStream_resetPosition(&o2);
    ASSERT_EQ(DDS_DynamicDataTypePlugin_serialize(reader.data, copy.data, &o2, 1, 1, 1, nullptr), 1);
    again.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&o2)));
    EXPECT_EQ(again, input);
  }
  // Its key serializes to nothing; a batch form is refused.
  QEXCdrStream_resetPosition(&o);
  // Reports success although the position stays at 0, so a caller cannot learn from the result
  // alone that no key was written.
  EXPECT_EQ(DDS_DynamicDataTypePlugin_serialize_key(reader.data, sample, &o, 0, 0, 1, nullptr), 1);
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&o), 0);
  ApiLogCapture log;
  // This differs from the successful call above in that the header is not asked for. Kept bytes
  // include their header and go out as a whole.
  EXPECT_EQ(DDS_DynamicDataTypePlugin_serialize(reader.data, sample, &o, 0, 1, 1, nullptr), 0);
  EXPECT_TRUE(log.contains("error copying CDR buffer (batching is not supported)"));
  // Without the keep byte the reader converts as usual.
  QEXCdrStream_resetPosition(&in);
  unsigned char other[1] = {1};
  // The same sample is used again, so this also shows that a later ordinary read clears the lock.
  ASSERT_EQ(DDS_DynamicDataTypePlugin_deserialize(reader.data, &target, nullptr, &in, 1, 1, other), 1);
  EXPECT_FALSE(sample->_buffer._locked);
  // Now the output is in declaration order, unlike the input, because the payload was really
  // converted this time.
  EXPECT_EQ(toCdr(sample), AB_LE);
  DDS_DynamicDataPluginSupport_destroy_data(support.support, sample);
}

TEST_F(DynamicDataTypePluginTest, SizeBoundsAndEncapsulationIds) {
  PluginTypes types;
  Support support(types.ref);
  Endpoint writer(support.support, PRES_TYPEPLUGIN_ENDPOINT_WRITER, true);
  // Ref at most: 4 + 4 + 9 (pad 3) + 4 + 20 + 1 (pad 3) + 8 = 56; with the header 60.
  EXPECT_EQ(DDS_DynamicDataTypePlugin_get_serialized_sample_max_size(writer.data, 0, 1, 0), 56u);
  EXPECT_EQ(DDS_DynamicDataTypePlugin_get_serialized_sample_max_size(writer.data, 1, 1, 0), 60u);
  // The key of Ref is the one long id.
  EXPECT_EQ(DDS_DynamicDataTypePlugin_get_serialized_key_max_size(writer.data, 0, 0, 0), 4u);
  ApiLogCapture log;
  // An unknown id gives 1 and a logged error, not the true maximum, so the result cannot be used
  // as a buffer size by itself.
  EXPECT_EQ(DDS_DynamicDataTypePlugin_get_serialized_sample_max_size(writer.data, 1, 4, 0), 1u);
  EXPECT_TRUE(log.contains("invalid encapsulation id 4"));
  Owned sample(types.ref, REF_LE, QEX_CDR_LITTLE_ENDIAN);
  Octets out(64, 0);
  QEXCdrStream o;
  QEXCdrStream_init(&o);
  QEXCdrStream_set(&o, reinterpret_cast<char *>(out.data()), static_cast<int32_t>(out.size()));
  QEXCdrStream_resetPosition(&o);
  EXPECT_EQ(DDS_DynamicDataTypePlugin_serialize(writer.data, sample.data, &o, 1, 4, 1, nullptr), 0);
  // Whatever id the caller asks, the header names the sample's byte order.
  QEXCdrStream_resetPosition(&o);
  ASSERT_EQ(DDS_DynamicDataTypePlugin_serialize(writer.data, sample.data, &o, 1, 0, 1, nullptr), 1);
  EXPECT_EQ(Octets(out.begin(), out.begin() + 4), Octets({0x00, 0x01, 0x00, 0x00}));
  // The size of this particular sample, 4 + 32 bytes, as opposed to the maximum of 60 for the
  // type.
  EXPECT_EQ(DDS_DynamicDataTypePlugin_get_serialized_sample_size(writer.data, 1, 1, 0, sample.data), 36u);
}

// ---------------------------------------------------------------------------------------------
// The type support
// ---------------------------------------------------------------------------------------------
using DynamicDataTypeSupportTest = HeapCheckedTest;

TEST_F(DynamicDataTypeSupportTest, CreationChecksTheTypeAndTheSerializationBound) {
  PluginTypes types;
  DDS_DynamicDataTypeProperty_t property;
  // 1 is refused and 2 is accepted below, which fixes the lower limit from both sides.
  property.serialization.max_size_serialized = 1;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicDataTypeSupport_new(types.ref, &property), nullptr);
    EXPECT_TRUE(log.contains("property.serialization.max_size_serialized"));
  }
  property.serialization.max_size_serialized = 2;
  DDS_DynamicDataTypeSupport *support = DDS_DynamicDataTypeSupport_new(types.ref, &property);
  ASSERT_NE(support, nullptr);
  EXPECT_STREQ(DDS_DynamicDataTypeSupport_get_type_name(support), "Ref");
  EXPECT_NE(DDS_DynamicDataTypeSupport_get_data_type(support), nullptr);
  DDS_DynamicData *sample = DDS_DynamicDataTypeSupport_create_data(support);
  ASSERT_NE(sample, nullptr);
  // The sample refers to the very type object of the support, so the support should outlive the
  // samples it created.
  EXPECT_EQ(DDS_DynamicData_get_type(sample), DDS_DynamicDataTypeSupport_get_data_type(support));
  // A null sample is an error here, while deleting a null support a few lines further down is
  // accepted without a return code.
  EXPECT_EQ(DDS_DynamicDataTypeSupport_delete_data(support, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicDataTypeSupport_delete_data(support, sample), DDS_RETCODE_OK);
  DDS_DynamicDataTypeSupport_delete(support);
  DDS_DynamicDataTypeSupport_delete(nullptr);

  const DDS_DynamicDataTypeProperty_t defaults;
  // A bare primitive is refused, although it is a valid type code.
  EXPECT_EQ(DDS_DynamicDataTypeSupport_new(&DDS_g_tc_long, &defaults), nullptr);

  // A raw support is made from a size and a flag without a type, so its name and its type are both
  // null and callers must expect that.
  DDS_DynamicDataTypeSupport *raw = DDS_DynamicDataTypeSupport_new_raw(100, DDS_BOOLEAN_TRUE, &defaults);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(DDS_DynamicDataTypeSupport_get_type_name(raw), nullptr);
  EXPECT_EQ(DDS_DynamicDataTypeSupport_get_data_type(raw), nullptr);
  DDS_DynamicDataTypeSupport_delete(raw);
}

TEST_F(DynamicDataTypeSupportTest, PrintDataWritesTheSampleToStandardOutputAndLogsAFailure) {
  PluginTypes types;
  const DDS_DynamicDataTypeProperty_t defaults;
  DDS_DynamicDataTypeSupport *support = DDS_DynamicDataTypeSupport_new(types.ref, &defaults);
  ASSERT_NE(support, nullptr);
  DDS_DynamicData *sample = DDS_DynamicDataTypeSupport_create_data(support);
  ASSERT_NE(sample, nullptr);
  ASSERT_EQ(DDS_DynamicData_set_long(sample, "id", 0, 4711), DDS_RETCODE_OK);
  char *expected = nullptr;
  size_t expectedSize = 0;
  // The stream allocates the text itself. The pointer and size become reliable once the stream is
  // closed, and the caller has to free the memory.
  FILE *memory = open_memstream(&expected, &expectedSize);
  ASSERT_NE(memory, nullptr);
  ASSERT_EQ(DDS_DynamicData_print(sample, memory, 0), DDS_RETCODE_OK);
  std::fclose(memory);
  // Copies the text by its size and not up to a terminator, before the memory is released.
  const std::string printed(expected, expectedSize);
  std::free(expected);
  // Makes sure the reference text is real. An empty one would be found in every output, and the
  // comparison below would always pass.
  ASSERT_NE(printed.find("4711"), std::string::npos) << printed;
  {
    ApiLogCapture log;
    testing::internal::CaptureStdout();
    DDS_DynamicDataTypeSupport_print_data(support, sample);
    // Pushes buffered text out before the capture ends, so the end of the print is not lost.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // Searches instead of comparing for equality, so extra text around the sample does not fail
    // the test.
    EXPECT_NE(out.find(printed), std::string::npos) << out;
    EXPECT_FALSE(log.contains("Output failure"));
  }
  {
    ApiLogCapture log;
    testing::internal::CaptureStdout();
    DDS_DynamicDataTypeSupport_print_data(support, nullptr);
    // The text is not needed, but the call must be made because it ends the capture and restores
    // standard output.
    testing::internal::GetCapturedStdout();
    // The function returns no code to check here, so the log is where the failure for a null
    // sample can be seen.
    EXPECT_TRUE(log.contains("!Output failure"));
  }
  EXPECT_EQ(DDS_DynamicDataTypeSupport_delete_data(support, sample), DDS_RETCODE_OK);
  DDS_DynamicDataTypeSupport_delete(support);
}

}  // namespace
