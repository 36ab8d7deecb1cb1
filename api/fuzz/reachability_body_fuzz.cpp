// Locator reachability request bodies as peers send them, through the plug-in the service calls:
// the conversion into the presentation form never takes more nodes than the pool gives and always
// gives back every node it took; a body that converts is written again from its nodes and reads
// back to the same locators.
// Input: one byte whose low 3 bits are the pool's node limit (0: unlimited), then the body.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/domain/participant_locator_reachability.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "containers/buffer_pool.h"
#include "netio/locator.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

int32_t inUse(const REDAFastBufferPool *pool) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}

std::vector<QEXNetioLocator> locatorsOf(const REDAInlineList *list) {
  std::vector<QEXNetioLocator> out;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    out.push_back(reinterpret_cast<QEXNetioLocatorInlineList *>(n)->locator);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const int32_t limit = data[0] & 7;
  const MIGRtpsGuid guid = {{1, 2, 3}, 0x000001C1u};
  DDS_ServiceRequest *request = DDS_LocatorReachabilityPlugin_create_sample(&guid);
  require(request != nullptr);
  if (size > 1 && !DDS_OctetSeq_from_array(&request->request_body, data + 1, static_cast<DDS_Long>(size - 1))) {
    std::abort();
  }
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  if (limit > 0) property.growth = {limit, limit, 0};
  REDAFastBufferPool *pool =
      REDAFastBufferPool_new(sizeof(QEXNetioLocatorInlineList), alignof(QEXNetioLocatorInlineList), &property);
  require(pool != nullptr);

  PRESLocatorReachabilitySample pres{};
  REDAInlineList_init(&pres.reachableLocatorList.list);
  const bool converted =
      DDS_LocatorReachabilityPlugin_transform_sample_to_pres(&pres, pool, request) != 0;
  const std::vector<QEXNetioLocator> got = locatorsOf(&pres.reachableLocatorList.list);
  require(static_cast<int32_t>(got.size()) == inUse(pool));
  if (limit > 0) require(static_cast<int32_t>(got.size()) <= limit);
  require(pres.participantGuid.prefix.hostId == 1 && pres.participantGuid.objectId == 0x000001C1u);

  if (converted) {
    // Written again from the list (which holds them in reverse), then read back.
    DDS_ServiceRequest *again = DDS_LocatorReachabilityPlugin_create_sample(&guid);
    require(again != nullptr);
    require(DDS_LocatorReachabilityPlugin_transform_sample_from_pres(again, &pres.reachableLocatorList.list) != 0);
    require(static_cast<size_t>(DDS_OctetSeq_get_length(&again->request_body)) == 24 + 24 * got.size());
    DDS_LocatorReachabilityData back;
    require(DDS_LocatorReachabilityDataHelper_locator_reachability_from_octet_seq(&back, &again->request_body) != 0);
    require(static_cast<size_t>(back.locator_list.length()) == got.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const DDS_Locator_t &l = back.locator_list[static_cast<int32_t>(i)];
      require(l.kind == got[i].kind && l.port == got[i].port && std::memcmp(l.address, &got[i].address, 16) == 0);
    }
    DDS_LocatorReachabilityPlugin_delete_sample(again);
  }
  require(DDS_LocatorReachabilityPlugin_return_pres_sample(&pres, pool) != 0);
  require(inUse(pool) == 0);
  require(REDAInlineList_getFirst(&pres.reachableLocatorList.list) == nullptr);
  REDAFastBufferPool_delete(pool);
  DDS_LocatorReachabilityPlugin_delete_sample(request);
  return 0;
}
