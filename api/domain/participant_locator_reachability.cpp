/*
 * Converts locator reachability reports between a service request, whose body is serialized bytes,
 * and the presentation form, a GUID with a list of locator nodes. For sending, create_sample makes
 * the request, transform_sample_from_pres copies the list into a local data object and serializes
 * it into the body, and delete_sample frees the request. For receiving, transform_sample_to_pres
 * deserializes the body and copies each locator into a pool node, and return_pres_sample gives the
 * nodes back. The two octet sequence helpers do the serializing for both directions. Requests live
 * on the heap, while nodes belong to the caller's pool.
 */
#include "api/domain/participant_locator_reachability.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "korvane/dds_log.h"
#include "korvane/dds_time.h"
#include "netio/locator.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr const char *HEAP_NAME = "struct DDS_ServiceRequest";
// The number of bytes copied in both directions, so the address fields of both locator types must
// hold at least this many.
constexpr unsigned int ADDRESS_SIZE = 16;

// A node of the presentation list: a list node followed by the locator.
QEXNetioLocatorInlineList *locatorNodeOf(REDAInlineListNode *node) {
  // Valid because the list node is the first member, so node and wrapper share one address. A list
  // whose nodes are embedded in another type must not be passed here.
  return reinterpret_cast<QEXNetioLocatorInlineList *>(node);
}

bool isZeroGuid(const MIGRtpsGuid &guid) {
  return guid.prefix.hostId == 0 && guid.prefix.appId == 0 && guid.prefix.instanceId == 0 && guid.objectId == 0;
}

// The local data of a conversion, finalized on every way out.
struct LocalData {
  DDS_LocatorReachabilityData data;
  // Set once initialize has succeeded, so the destructor does not finalize data that was never set
  // up.
  bool initialized = false;
  ~LocalData() {
    if (initialized) DDS_LocatorReachabilityData_finalize(&data);
  }
};

}  // namespace

// The caller owns the result and must release it with delete_sample, because the memory comes from
// the platform heap and not from new.
DDS_ServiceRequest *DDS_LocatorReachabilityPlugin_create_sample(const MIGRtpsGuid *participantGuid) {
  const char *const METHOD = "DDS_LocatorReachabilityPlugin_create_sample";
  DDSLog_precondition(SUB, METHOD, participantGuid == ((void *)0), return nullptr);
  if (isZeroGuid(*participantGuid)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unexpected invalid participant guid");
  }
  DDS_ServiceRequest *request = nullptr;
  if (QEXOsapiHeap_allocateStructure(&request, HEAP_NAME) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "DDS_ServiceRequest");
    return nullptr;
  }
  // The heap hands out raw memory, so the constructor is run in place. For the same reason the
  // destructor is called by hand before each free.
  request = new (request) DDS_ServiceRequest;
  request->service_id = DDS_LOCATOR_REACHABILITY_SERVICE_ID;
  DDS_GUID_copy_from_pres_guid(&request->instance_id, participantGuid);
  if (!DDS_OctetSeq_initialize(&request->request_body)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "request_body");
    request->~DDS_ServiceRequest();
    QEXOsapiHeap_freeStructure(request);
    return nullptr;
  }
  return request;
}

void DDS_LocatorReachabilityPlugin_delete_sample(DDS_ServiceRequest *serviceRequest) {
  const char *const METHOD = "DDS_LocatorReachabilityPlugin_delete_sample";
  DDSLog_precondition(SUB, METHOD, serviceRequest == ((void *)0), return);
  // A failed finalize is logged but does not stop the release, so the pointer is dead after this
  // call either way.
  if (!DDS_OctetSeq_finalize(&serviceRequest->request_body)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "request_body");
  }
  serviceRequest->~DDS_ServiceRequest();
  QEXOsapiHeap_freeStructure(serviceRequest);
}

// Walks the list twice, first to count and then to copy, so the list must not change in the
// meantime. An empty list is no error: the count is 0 and data without locators is serialized. The
// request's body is not touched until the last step.
DDS_Boolean DDS_LocatorReachabilityPlugin_transform_sample_from_pres(DDS_ServiceRequest *serviceRequest,
                                                                     const REDAInlineList *locatorList) {
  const char *const METHOD = "DDS_LocatorReachabilityPlugin_transform_sample_from_pres";
  DDSLog_precondition(SUB, METHOD, serviceRequest == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, locatorList == ((void *)0), return DDS_BOOLEAN_FALSE);
  LocalData local;
  if (!DDS_LocatorReachabilityData_initialize(&local.data)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "LocatorReachabilityData");
    return DDS_BOOLEAN_FALSE;
  }
  local.initialized = true;
  int32_t count = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(locatorList); n != nullptr; n = n->next) ++count;
  // Length and maximum are both set to the count, since the loop below writes by index: three
  // nodes give length 3 and indices 0 to 2.
  if (!DDS_LocatorSeq_ensure_length(&local.data.locator_list, count, count)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "ensure length for LocatorSeq for the provided locator list");
    return DDS_BOOLEAN_FALSE;
  }
  int32_t i = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(locatorList); n != nullptr && i < count; n = n->next, ++i) {
    const QEXNetioLocator &from = locatorNodeOf(n)->locator;
    DDS_Locator_t &to = local.data.locator_list[i];
    to.kind = from.kind;
    to.port = from.port;
    std::memcpy(to.address, &from.address, ADDRESS_SIZE);
  }
  // This resizes the body before writing it, so after a failure the old body may be gone and the
  // request must not be used as if unchanged.
  if (!DDS_LocatorReachabilityHelper_locator_reachability_to_octet_seq(&local.data, &serviceRequest->request_body)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "serialize the LocatorReachabilityData");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// The GUID is stored before anything can fail, and nodes are added to whatever the list already
// holds. The caller must therefore pass an initialized list, and call return_pres_sample even
// after a false result.
DDS_Boolean DDS_LocatorReachabilityPlugin_transform_sample_to_pres(PRESLocatorReachabilitySample *presLocatorReachabilityData,
                                                                   REDAFastBufferPool *locatorPool,
                                                                   const DDS_ServiceRequest *serviceRequest) {
  const char *const METHOD = "DDS_LocatorReachabilityPlugin_transform_sample_to_pres";
  DDSLog_precondition(SUB, METHOD, presLocatorReachabilityData == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, locatorPool == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, serviceRequest == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_GUID_copy_to_pres_guid(&serviceRequest->instance_id, &presLocatorReachabilityData->participantGuid);
  LocalData local;
  local.initialized = DDS_LocatorReachabilityData_initialize(&local.data) != 0;
  // A failed initialize stops the evaluation before the deserializer can touch the data; both
  // failures share one log line.
  if (!local.initialized ||
      !DDS_LocatorReachabilityDataHelper_locator_reachability_from_octet_seq(&local.data,
                                                                            &serviceRequest->request_body)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "deserialize the LocatorReachabilityData");
    return DDS_BOOLEAN_FALSE;
  }
  REDAInlineList *list = &presLocatorReachabilityData->reachableLocatorList.list;
  const int32_t count = local.data.locator_list.length();
  for (int32_t i = 0; i < count; ++i) {
    // The pool's buffers must be at least as large as this node type, because the whole size is
    // cleared next.
    auto *node = static_cast<QEXNetioLocatorInlineList *>(REDAFastBufferPool_getBuffer(locatorPool));
    if (node == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "locator node buffer");
      return DDS_BOOLEAN_FALSE;
    }
    // A pool buffer may hold leftovers of an earlier use. The clearing has to come before the node
    // is initialized, or it would wipe that out.
    std::memset(static_cast<void *>(node), 0, sizeof(*node));
    REDAInlineListNode_init(&node->node);
    const DDS_Locator_t &from = local.data.locator_list[i];
    node->locator.kind = from.kind;
    node->locator.port = from.port;
    std::memcpy(&node->locator.address, from.address, ADDRESS_SIZE);
    // Adding at the front turns locators A, B, C into the list C, B, A.
    REDAInlineList_addNodeToFrontEA(list, &node->node);
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_LocatorReachabilityPlugin_return_pres_sample(PRESLocatorReachabilitySample *presLocatorReachabilityData,
                                                             REDAFastBufferPool *locatorPool) {
  const char *const METHOD = "DDS_LocatorReachabilityPlugin_return_pres_sample";
  DDSLog_precondition(SUB, METHOD, presLocatorReachabilityData == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, locatorPool == ((void *)0), return DDS_BOOLEAN_FALSE);
  REDAInlineList *list = &presLocatorReachabilityData->reachableLocatorList.list;
  // The first node is fetched anew on each round, because n belongs to the pool again once
  // returned and its next pointer must not be read. The list ends empty, so a second call does
  // nothing and still returns true.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = REDAInlineList_getFirst(list)) {
    REDAInlineList_removeNodeEA(list, n);
    REDAFastBufferPool_returnBuffer(locatorPool, n);
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_LocatorReachabilityHelper_locator_reachability_to_octet_seq(const DDS_LocatorReachabilityData *self,
                                                                            DDS_OctetSeq *seq) {
  const char *const METHOD = "DDS_LocatorReachabilityHelper_locator_reachability_to_octet_seq";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, seq == ((void *)0), return DDS_BOOLEAN_FALSE);
  unsigned int size = 0;
  // The first of two passes: with a null buffer the serializer reports the size it needs.
  // 0x7FFFFFFF is the largest DDS_Long, so the bound keeps the cast below from turning a size such
  // as 0x80000000 into a negative length.
  if (!DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer(nullptr, &size, self) || size == 0 ||
      size > 0x7FFFFFFFu) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "get serialized length of the LocatorReachabilityData");
    return DDS_BOOLEAN_FALSE;
  }
  const auto length = static_cast<DDS_Long>(size);
  if (!DDS_OctetSeq_ensure_length(seq, length, length)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "ensure length for OctetSeq for LocatorReachabilityData");
    return DDS_BOOLEAN_FALSE;
  }
  // Goes in as the room available and comes back as the bytes produced. The two passes must agree
  // exactly, otherwise the sequence would end in bytes that the serializer did not write.
  unsigned int written = size;
  DDS_Octet *buffer = DDS_OctetSeq_get_contiguous_buffer(seq);
  if (buffer == nullptr ||
      !DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(buffer), &written, self) ||
      written != size) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "serialize the LocatorReachabilityData");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_LocatorReachabilityDataHelper_locator_reachability_from_octet_seq(DDS_LocatorReachabilityData *self,
                                                                                  const DDS_OctetSeq *seq) {
  const char *const METHOD = "DDS_LocatorReachabilityDataHelper_locator_reachability_from_octet_seq";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, seq == ((void *)0), return DDS_BOOLEAN_FALSE);
  // The const is dropped so that the sequence can be passed to the accessors; the contents are not
  // modified here.
  auto *body = const_cast<DDS_OctetSeq *>(seq);
  const DDS_Long length = DDS_OctetSeq_get_length(body);
  const DDS_Octet *buffer = DDS_OctetSeq_get_contiguous_buffer(body);
  // An empty body fails here, as with a request fresh from create_sample. Ruling out lengths below
  // 1 also keeps the cast to unsigned from producing a huge size.
  if (length <= 0 || buffer == nullptr ||
      !DDS_LocatorReachabilityDataPlugin_deserialize_from_cdr_buffer(self, reinterpret_cast<const char *>(buffer),
                                                                     static_cast<unsigned int>(length))) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "deserialize LocatorReachabilityData from cdr buffer");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
