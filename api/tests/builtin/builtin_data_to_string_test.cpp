// The text form of the built-in types, the service request and the generic message, through their
// plug-ins and type supports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_generic_message_endpoints.h"
#include "korvane/dds_octet_seq.h"
#include "korvane/dds_print_format.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_service_request_endpoints.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;

// Evaluated during static initialization, normally before main, so monitoring is already on when
// the first fixture takes its count. The result is kept because SetUp cannot compare counts
// without it.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Live blocks are allocations minus frees since monitoring began. The absolute number includes
// blocks taken outside the test, so it means something only as a difference between two calls.
int64_t blocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// Brackets each test body with two block counts. The body's local objects are destroyed before
// TearDown runs, so whatever a sample or sequence allocated must be back by then: 40 blocks in
// SetUp must be 40 blocks again in TearDown.
class DynamicDataBuiltinTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    blocks_ = blocksInUse();
  }
  void TearDown() override { EXPECT_EQ(blocks_, blocksInUse()) << "heap blocks left behind"; }

 private:
  int64_t blocks_ = 0;
};

// The flag switches the layout alone. In the texts expected below, the compact form is a single
// line without a final newline, while the pretty form indents by three spaces and ends with one.
DDS_PrintFormatProperty json(bool pretty) {
  DDS_PrintFormatProperty p;
  p.kind = DDS_PRINT_FORMAT_JSON;
  p.pretty_layout = pretty ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  p.sample_bounds = DDS_BOOLEAN_TRUE;
  return p;
}

// The whole text through the size protocol of a data_to_string operation.
template <typename F>
std::string render(F toText) {
  // The first call passes a null buffer and a size of 0, and gets back the bytes needed,
  // terminator included.
  DDS_UnsignedLong size = 0;
  EXPECT_EQ(toText(nullptr, &size), DDS_RETCODE_OK);
  // One byte more than reported serves as a guard. For {"value":[1,0,255]}, which is 19
  // characters, the size is 20 and the vector has 21 bytes, so text[20] must still be 'X' after
  // the second call or the operation wrote past the size it announced.
  std::vector<char> text(size + 1, 'X');
  EXPECT_EQ(toText(text.data(), &size), DDS_RETCODE_OK);
  EXPECT_EQ(text[size], 'X');
  // Building from the char pointer stops at the terminator, so the result compares directly with a
  // literal.
  return std::string(text.data());
}

TEST_F(DynamicDataBuiltinTextTest, TheBuiltInTypesPrintTheirValues) {
  const DDS_PrintFormatProperty pretty = json(true);
  const DDS_PrintFormatProperty compact = json(false);
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) { return DDS_StringPlugin_data_to_string("hello", t, n, &pretty); }),
            "{\n   \"value\":\"hello\"\n}\n");
  // A quote inside the value must come out escaped, or it would end the JSON string early: the
  // three characters a, quote, b print as four.
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return DDS_StringTypeSupport_data_to_string("a\"b", t, n, &compact);
            }),
            "{\"value\":\"a\\\"b\"}");

  DDS_Octets octets;
  DDS_Octet bytes[3] = {1, 0, 255};
  octets.length = 3;
  // The sample borrows a stack array here; length, not a terminator, decides how many numbers are
  // printed, which is why the 0 in the middle is harmless.
  octets.value = bytes;
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) { return DDS_OctetsPlugin_data_to_string(&octets, t, n, &compact); }),
            "{\"value\":[1,0,255]}");
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return DDS_OctetsTypeSupport_data_to_string(&octets, t, n, &compact);
            }),
            "{\"value\":[1,0,255]}");
  // Detaches the stack array before the sample goes out of scope, so nothing done on its
  // destruction can try to free memory that did not come from the heap. The keyed samples below
  // get the same treatment.
  octets.value = nullptr;
  octets.length = 0;

  DDS_KeyedString keyed;
  char key[] = "lot-8";
  char value[] = "dark";
  keyed.key = key;
  keyed.value = value;
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return DDS_KeyedStringPlugin_data_to_string(&keyed, t, n, &compact);
            }),
            "{\"key\":\"lot-8\",\"value\":\"dark\"}");
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return DDS_KeyedStringTypeSupport_data_to_string(&keyed, t, n, &compact);
            }),
            "{\"key\":\"lot-8\",\"value\":\"dark\"}");
  keyed.key = nullptr;
  keyed.value = nullptr;

  DDS_KeyedOctets keyedOctets;
  DDS_Octet two[2] = {9, 8};
  // The key array is shared with the previous sample, which has already let go of it.
  keyedOctets.key = key;
  keyedOctets.length = 2;
  keyedOctets.value = two;
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return DDS_KeyedOctetsPlugin_data_to_string(&keyedOctets, t, n, &compact);
            }),
            "{\"key\":\"lot-8\",\"value\":[9,8]}");
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return DDS_KeyedOctetsTypeSupport_data_to_string(&keyedOctets, t, n, &compact);
            }),
            "{\"key\":\"lot-8\",\"value\":[9,8]}");
  keyedOctets.key = nullptr;
  keyedOctets.value = nullptr;
  keyedOctets.length = 0;
}

TEST_F(DynamicDataBuiltinTextTest, TheServiceRequestAndTheGenericMessagePrintTheirMembers) {
  const DDS_PrintFormatProperty compact = json(false);
  DDS_ServiceRequest request;
  request.service_id = 4;
  // Sixteen different values make a swapped, dropped or repeated byte visible in the expected
  // text.
  for (int i = 0; i < 16; ++i) request.instance_id.value[i] = static_cast<DDS_Octet>(i);
  const DDS_Octet body[2] = {7, 200};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&request.request_body, body, 2));
  const std::string expected =
      "{\"service_id\":4,\"instance_id\":{\"value\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]},"
      "\"request_body\":[7,200]}";
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return DDS_ServiceRequestPlugin_data_to_string(&request, t, n, &compact);
            }),
            expected);
  // The lambda takes unsigned int * while render passes a DDS_UnsignedLong *, so this compiles
  // only where both are the same type.
  EXPECT_EQ(render([&](char *t, unsigned int *n) {
              return DDS_ServiceRequestTypeSupport_data_to_string(&request, t, n, &compact);
            }),
            expected);
  // A buffer one byte short: the needed size and a cut, terminated text.
  std::vector<char> shortText(expected.size(), 'X');
  // The expected text has 103 characters and needs 104 bytes with its terminator. Offering 103 is
  // therefore the largest size that must still fail.
  DDS_UnsignedLong size = static_cast<DDS_UnsignedLong>(expected.size());
  EXPECT_EQ(DDS_ServiceRequestPlugin_data_to_string(&request, shortText.data(), &size, &compact),
            DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(size, expected.size() + 1);
  // Where the cut falls is left open: any prefix passes, provided a terminator lies within the
  // buffer for strlen to find.
  EXPECT_EQ(std::string(shortText.data()), expected.substr(0, std::strlen(shortText.data())));

  DDS_ParticipantGenericMessage message;
  // The string is a heap copy handed over to the message. The fixture's count balances only if the
  // message releases it when it is destroyed.
  message.message_class_id = DDS_String_dup("dds.sec.auth");
  message.message_identity.sequence_number = 9;
  DDS_UnsignedLong needed = 0;
  EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_data_to_string(&message, nullptr, &needed, &compact), DDS_RETCODE_OK);
  EXPECT_GT(needed, 1u);
  std::vector<char> text(needed);
  // The buffer was sized by the plug-in call and is filled by the type support call, so both must
  // agree on the length.
  EXPECT_EQ(DDS_ParticipantGenericMessageTypeSupport_data_to_string(&message, text.data(), &needed, &compact),
            DDS_RETCODE_OK);
  const std::string printed(text.data());
  // rfind with position 0 matches only at the start, which makes this a starts-with check. Pieces
  // are compared instead of the whole text because most members were not set here.
  EXPECT_EQ(printed.rfind("{\"message_identity\":{", 0), 0u) << printed;
  // The closing brace pins the number as exactly 9 and the member as the last of its object.
  EXPECT_NE(printed.find("\"sequence_number\":9}"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"message_class_id\":\"dds.sec.auth\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"message_data\":[]"), std::string::npos) << printed;
}

TEST_F(DynamicDataBuiltinTextTest, MissingArgumentsAreRefused) {
  const DDS_PrintFormatProperty compact = json(false);
  DDS_UnsignedLong size = 0;
  ApiLogCapture log;
  // The refusal code depends on the type: the string and keyed types answer ERROR, the service
  // request and generic message BAD_PARAMETER. Callers that test for one particular code would
  // notice a change.
  EXPECT_EQ(DDS_StringPlugin_data_to_string(nullptr, nullptr, &size, &compact), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_StringPlugin_data_to_string("x", nullptr, nullptr, &compact), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_StringPlugin_data_to_string("x", nullptr, &size, nullptr), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("!precondition")) << log.text();
  DDS_KeyedOctets keyedOctets;
  EXPECT_EQ(DDS_KeyedOctetsPlugin_data_to_string(&keyedOctets, nullptr, nullptr, &compact), DDS_RETCODE_ERROR);
  DDS_ServiceRequest request;
  EXPECT_EQ(DDS_ServiceRequestPlugin_data_to_string(nullptr, nullptr, &size, &compact), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_ServiceRequestPlugin_data_to_string(&request, nullptr, nullptr, &compact), DDS_RETCODE_BAD_PARAMETER);
  DDS_ParticipantGenericMessage message;
  EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_data_to_string(&message, nullptr, &size, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  // A string the plug-in cannot serialize (none) gives ERROR.
  DDS_KeyedString keyed;
  EXPECT_EQ(DDS_KeyedStringPlugin_data_to_string(&keyed, nullptr, &size, &compact), DDS_RETCODE_ERROR);
}

}  // namespace
