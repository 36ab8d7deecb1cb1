// Topic-query requests as peers send them, through the channel plug-in the service calls: the
// conversion into the presentation sample never reads outside the body, always gives its
// selection back through the loan's return, and a request it accepts carries a consistent
// selection whose parameters are the body's, each with its zero, inside the counted octets.
// Input: one byte for the service id (its low bit set: 1, else the byte itself), one byte whose
// low bit is the sample's valid-data flag, then the request body.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/domain/participant_builtin_channel.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "korvane/presentation/sample_info.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  DDS_ServiceRequest request;
  request.service_id = (data[0] & 1u) != 0 ? 1 : data[0];
  for (int i = 0; i < 16; ++i) request.instance_id.value[i] = static_cast<uint8_t>(i + 1);
  const auto length = static_cast<DDS_Long>(size - 2);
  // The body in a block of its own size, so that a read past it is a fault.
  if (length > 0 && !DDS_OctetSeq_from_array(&request.request_body, data + 2, length)) return 0;

  PRESSampleInfo info{};
  info.valid_data = static_cast<uint8_t>(data[1] & 1u);
  info.instance_state = info.valid_data ? 1 : 2;
  info.instance_handle.length = 16;
  PRESTopicQueryDispatchInfo pres{};
  pres.topicQueryInstanceHandle.length = 16;
  const bool accepted = DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(&info, &pres, &request) != 0;
  if (accepted && info.valid_data) {
    require(request.service_id == 1);
    require(pres.selection.filterExpression != nullptr);
    const PRESSequenceString &p = pres.selection.filterParameters;
    require(p.length >= 0 && static_cast<uint32_t>(p.length) <= p.bufferLength);
    require(p.length == 0 || p.buffer[p.length - 1] == '\0');
    // No parameter text is longer than the body that carried it.
    require(p.length <= length);
  }
  if (accepted && !info.valid_data) require(pres.syncSequenceNumber == -1);
  require(DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(nullptr, &pres) != 0);
  require(pres.selection.filterExpression == nullptr && pres.selection.filterClassName == nullptr &&
          pres.selection.filterParameters.buffer == nullptr);
  return 0;
}
