#include "presentation/service/core/service_tables.h"

#include <cinttypes>
#include <cstring>
#include <type_traits>

#include "containers/string.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/writer/writer_record.h"

const char *const PRES_PS_WRITER_TABLE_NAME = "pres psWriter";
const char *const PRES_PS_READER_TABLE_NAME = "pres psReader";
const char *const PRES_PS_REMOTE_READER_TABLE_NAME = "pres psRemoteReader";
const char *const PRES_PS_REMOTE_WRITER_TABLE_NAME = "pres psRemoteWriter";
const char *const PRES_PS_WRITER_MATCH_TABLE_NAME = "pres writer matching remote reader";
const char *const PRES_PS_READER_MATCH_TABLE_NAME = "pres reader matching remote writer";
const char *const PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME = "pres writer matching remote reader pending";
const char *const PRES_PS_READER_MATCH_PENDING_TABLE_NAME = "pres reader matching remote writer pending";
const char *const PRES_PS_READER_GROUP_TABLE_NAME = "pres psReaderGroup";
const char *const PRES_PS_WRITER_GROUP_TABLE_NAME = "pres psWriterGroup";
const char *const PRES_PS_SEMAPHORE_TABLE_NAME = "pres semaphore";
const char *const PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME = "pres filtered writer remote reader";
const char *const PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME = "pres filtered type writer";

static_assert(std::has_unique_object_representations_v<PRESPsServiceEndpointKey> &&
                  std::has_unique_object_representations_v<PRESPsServiceMatchingKey> &&
                  std::has_unique_object_representations_v<PRESFilteredWrrKey> &&
                  std::has_unique_object_representations_v<PRESFilteredWrrRO>,
              "keys and areas compared as words hold no padding");
static_assert(offsetof(PRESPsServiceWriterGroupRW, _endpointCount) == offsetof(PRESPsServiceReaderGroupRW, _endpointCount) &&
                  offsetof(PRESPsServiceWriterGroupRW, _groupEntity) == offsetof(PRESPsServiceReaderGroupRW, _groupEntity),
              "the group print reads both group records through their common beginning");

namespace {

// -1, 0 or 1.
template <typename T>
int32_t order(T left, T right) {
  return left < right ? -1 : (left > right ? 1 : 0);
}

int32_t compareBytes(const void *left, const void *right, size_t size) {
  const int c = std::memcmp(left, right, size);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename T>
int32_t compareArea(const void *left, const void *right) {
  return compareBytes(left, right, sizeof(T));
}

// Labels a value; false (after "NULL") when there is none.
bool label(const void *value, const char *description, int32_t indent) {
  REDAString_printLabel(description, indent);
  if (value == nullptr) {
    QEXLog_printf("NULL\n");
    return false;
  }
  return true;
}

const uint32_t *words(const void *value) { return static_cast<const uint32_t *>(value); }

void printWordKey(const void *key, const char *description, int32_t indent) {
  if (label(key, description, indent)) QEXLog_printf("%#X\n", words(key)[0]);
}

void printLabelOnly(const void *value, const char *description, int32_t indent) {
  if (label(value, description, indent)) QEXLog_printf("\n");
}

void printNothing(const void *, const char *, int32_t) {}

// The protocol version and vendor id as one signed word, composed, never read through memory.
int32_t versionWord(uint16_t protocolVersion, uint16_t vendorId) {
  return static_cast<int32_t>((static_cast<uint32_t>(protocolVersion) << 16) | vendorId);
}

// Equal when the sign bit is set in both (both unset), else ordered as signed words.
int32_t compareSecurityAttributes(uint32_t left, uint32_t right) {
  if ((left & 0x80000000u) && (right & 0x80000000u)) return 0;
  return order(static_cast<int32_t>(left), static_cast<int32_t>(right));
}

int32_t compareTime(const QEXNtpTime &left, const QEXNtpTime &right) {
  return REDAOrderedDataType_compareSequenceNumber(&left, &right);
}

// The first non-zero result of the comparisons, in order.
template <typename... C>
int32_t firstDifference(C... comparisons) {
  int32_t result = 0;
  ((result = result != 0 ? result : comparisons()), ...);
  return result;
}

REDAOrderedDataType define(int32_t size, int32_t alignment, REDAOrderedDataTypeCompareFunction compare,
                           REDAOrderedDataTypePrintFunction print) {
  REDAOrderedDataType t;
  REDAOrderedDataType_define(&t, size, alignment, compare, print);
  return t;
}

template <typename T>
REDAOrderedDataType defineOf(REDAOrderedDataTypeCompareFunction compare, REDAOrderedDataTypePrintFunction print) {
  return define(static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(alignof(T)), compare, print);
}

REDAOrderedDataType none() { return define(0, 1, nullptr, nullptr); }

// An area type for a record with the user area that follows it.
template <typename T>
bool defineWithUserObject(REDAOrderedDataType *type, const PRESPsServiceUserObjectSetting *userObject,
                          REDAOrderedDataTypeCompareFunction compare, REDAOrderedDataTypePrintFunction print) {
  const int32_t size = PRESPsService_getAreaSizeWithUserObject(sizeof(T), userObject);
  if (size < 0) return false;
  int32_t alignment = static_cast<int32_t>(alignof(T));
  if (userObject != nullptr && userObject->size > 0 && userObject->alignment > alignment) {
    alignment = userObject->alignment;
  }
  *type = define(size, alignment, compare, print);
  return true;
}

const PRESPsServiceUserObjectSetting *userObjectOf(const PRESPsServiceUserObjectSetting *userObjects,
                                                   PRESPsServiceUserObjectKind kind) {
  return userObjects == nullptr ? nullptr : &userObjects[kind];
}

// What both remote read-only areas compare alike: presentation, destination order, group object
// id and service kind; the versions; the security word and the name.
template <typename RO>
int32_t compareGroupPart(const RO &l, const RO &r) {
  return firstDifference(
      [&] {
        return order(PRESPresentationQosPolicy_compare(&l.presentationQosPolicy, &r.presentationQosPolicy), 0);
      },
      [&] {
        return order(
            PRESDestinationOrderQosPolicy_compare(&l.destinationOrderQosPolicy, &r.destinationOrderQosPolicy), 0);
      },
      [&] { return order(static_cast<int32_t>(l.groupObjectID), static_cast<int32_t>(r.groupObjectID)); },
      [&] { return order(l.serviceQosPolicy.kind, r.serviceQosPolicy.kind); });
}

template <typename RO>
int32_t compareVersions(const RO &l, const RO &r) {
  return firstDifference(
      [&] { return order(versionWord(l.protocolVersion, l.vendorId), versionWord(r.protocolVersion, r.vendorId)); },
      [&] { return order(l.vendorId, r.vendorId); },
      [&] { return order(PRESProductVersion_compare(&l.ProductVersion, &r.ProductVersion), 0); });
}

template <typename RO>
int32_t compareReliabilityPart(const RO &l, const RO &r) {
  return firstDifference([&] { return REDAWeakReference_compare(&l.topicTypeWR, &r.topicTypeWR); },
                         [&] { return order(l.isReliable, r.isReliable); });
}

}  // namespace

int32_t PRESPsService_getAreaSizeWithUserObject(size_t recordSize, const PRESPsServiceUserObjectSetting *userObject) {
  if (userObject == nullptr || userObject->size <= 0) return recordSize <= INT32_MAX ? static_cast<int32_t>(recordSize) : -1;
  const uint64_t alignment = userObject->alignment > 0 ? static_cast<uint64_t>(userObject->alignment) : 1u;
  const uint64_t start = (recordSize + alignment - 1) / alignment * alignment;
  const uint64_t size = start + static_cast<uint64_t>(userObject->size);
  return size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
}

// ---------------------------------------------------------------------------------------------
// Local endpoints and groups
// ---------------------------------------------------------------------------------------------
int32_t PRESPsServiceEndpointRO_compare(const void *left, const void *right) {
  return compareArea<PRESPsServiceEndpointRO>(left, right);
}

void PRESPsServiceEndpointRO_print(const void *ro, const char *description, int32_t indent) {
  printLabelOnly(ro, description, indent);
}

void PRESPsServiceEndpointKey_print(const void *key, const char *description, int32_t indent) {
  if (label(key, description, indent)) QEXLog_printf("%#X,%#X\n", words(key)[0], words(key)[1]);
}

int32_t PRESPsServiceWriterRW_compare(const void *left, const void *right) {
  const auto *l = static_cast<const PRESPsServiceWriterRW *>(left);
  const auto *r = static_cast<const PRESPsServiceWriterRW *>(right);
  const int32_t c = compareBytes(l, r, offsetof(PRESPsServiceWriterRW, _publicationName));
  return c != 0 ? c : order(PRESEntityNameQosPolicy_compare(&l->_publicationName, &r->_publicationName), 0);
}

void PRESPsServiceWriterRW_print(const void *rw, const char *description, int32_t indent) {
  if (!label(rw, description, indent)) return;
  const auto *w = static_cast<const PRESPsServiceWriterRW *>(rw);
  QEXLog_printf("guid %x\n", w->_endpoint != nullptr ? w->_endpoint->_parent.parent.guid.objectId : 0u);
}

int32_t PRESPsServiceReaderRW_compare(const void *left, const void *right) {
  const auto *l = static_cast<const PRESPsServiceReaderRW *>(left);
  const auto *r = static_cast<const PRESPsServiceReaderRW *>(right);
  const int32_t c = compareBytes(l, r, offsetof(PRESPsServiceReaderRW, _subscriptionName));
  return c != 0 ? c : order(PRESEntityNameQosPolicy_compare(&l->_subscriptionName, &r->_subscriptionName), 0);
}

void PRESPsServiceReaderRW_print(const void *rw, const char *description, int32_t indent) {
  if (!label(rw, description, indent)) return;
  const auto *r = static_cast<const PRESPsServiceReaderRW *>(rw);
  QEXLog_printf("guid %x\n", r->_endpoint != nullptr ? r->_endpoint->_parent.parent.guid.objectId : 0u);
  QEXLog_printf("property change epoch %" PRId64 "\n", r->_propertyChangeEpoch);
}

int32_t PRESPsServiceWriterGroupRW_compare(const void *left, const void *right) {
  return compareArea<PRESPsServiceWriterGroupRW>(left, right);
}

int32_t PRESPsServiceReaderGroupRW_compare(const void *left, const void *right) {
  return compareArea<PRESPsServiceReaderGroupRW>(left, right);
}

void PRESPsServiceGroupKey_print(const void *key, const char *description, int32_t indent) {
  printWordKey(key, description, indent);
}

void PRESPsServiceGroupRW_print(const void *rw, const char *description, int32_t indent) {
  if (!label(rw, description, indent)) return;
  const auto *g = static_cast<const PRESPsServiceWriterGroupRW *>(rw);
  const auto *entity = reinterpret_cast<const PRESGroup *>(g->_groupEntity);
  QEXLog_printf("group id %x number of endpoints %d\n", entity != nullptr ? entity->_parent.guid.objectId : 0u,
                g->_endpointCount);
}

void PRESPsServiceSemaphoreKey_print(const void *key, const char *description, int32_t indent) {
  if (!label(key, description, indent)) return;
  QEXLog_printf("%#" PRIXPTR "\n",
                reinterpret_cast<uintptr_t>(static_cast<const PRESPsServiceSemaphoreKey *>(key)->semaphore));
}

void PRESPsServiceSemaphoreRW_print(const void *rw, const char *description, int32_t indent) {
  if (!label(rw, description, indent)) return;
  QEXLog_printf("%#" PRIXPTR "\n",
                reinterpret_cast<uintptr_t>(static_cast<const PRESPsServiceSemaphoreRW *>(rw)->semaphore));
}

// ---------------------------------------------------------------------------------------------
// Remote endpoints
// ---------------------------------------------------------------------------------------------
void PRESPsServiceRemoteEndpointKey_print(const void *key, const char *description, int32_t indent) {
  if (!label(key, description, indent)) return;
  const uint32_t *w = words(key);
  QEXLog_printf("%#x, %#X, %#X, %#X\n", w[0], w[1], w[2], w[3]);
}

void PRESPsServiceRemoteEndpointRO_print(const void *ro, const char *description, int32_t indent) {
  printLabelOnly(ro, description, indent);
}

int32_t PRESPsServiceRemoteReaderRO_compare(const void *left, const void *right) {
  const auto &l = *static_cast<const PRESPsServiceRemoteReaderRO *>(left);
  const auto &r = *static_cast<const PRESPsServiceRemoteReaderRO *>(right);
  return firstDifference(
      [&] { return compareReliabilityPart(l, r); }, [&] { return order(l.expectsInlineQos, r.expectsInlineQos); },
      [&] { return compareTime(l.maxBlockingTime, r.maxBlockingTime); },
      [&] { return order(l.acknowledgmentKind, r.acknowledgmentKind); },
      [&] { return order(l.recvQueueSize, r.recvQueueSize); },
      [&] { return order(PRESLivelinessQosPolicy_compare(&l.livelinessQosPolicy, &r.livelinessQosPolicy), 0); },
      [&] { return order(PRESDurabilityQosPolicy_compare(&l.durabilityQosPolicy, &r.durabilityQosPolicy), 0); },
      [&] { return order(PRESOwnershipQosPolicy_compare(&l.ownershipQosPolicy, &r.ownershipQosPolicy), 0); },
      [&] { return compareGroupPart(l, r); },
      [&] { return order(MIGRtpsGuid_compare(&l.virtualGuid, &r.virtualGuid), 0); },
      [&] { return compareVersions(l, r); },
      [&] { return compareSecurityAttributes(l.securityAttributes, r.securityAttributes); },
      [&] { return order(l.typeConsistency, r.typeConsistency); },
      [&] { return order(PRESEntityNameQosPolicy_compare(&l.entityName, &r.entityName), 0); });
}

int32_t PRESPsServiceRemoteWriterRO_compare(const void *left, const void *right) {
  const auto &l = *static_cast<const PRESPsServiceRemoteWriterRO *>(left);
  const auto &r = *static_cast<const PRESPsServiceRemoteWriterRO *>(right);
  return firstDifference(
      [&] { return compareReliabilityPart(l, r); },
      [&] { return compareTime(l.maxBlockingTime, r.maxBlockingTime); },
      [&] { return order(l.acknowledgmentKind, r.acknowledgmentKind); },
      [&] { return order(l.sendQueueSize, r.sendQueueSize); },
      [&] { return order(l.maxSampleSerializedSize, r.maxSampleSerializedSize); },
      [&] { return order(PRESLivelinessQosPolicy_compare(&l.livelinessQosPolicy, &r.livelinessQosPolicy), 0); },
      [&] { return order(PRESDurabilityQosPolicy_compare(&l.durabilityQosPolicy, &r.durabilityQosPolicy), 0); },
      [&] {
        return order(
            PRESDurabilityServiceQosPolicy_compare(&l.durabilityServiceQosPolicy, &r.durabilityServiceQosPolicy), 0);
      },
      [&] { return order(l.ownershipQosPolicy.kind, r.ownershipQosPolicy.kind); },
      [&] { return compareGroupPart(l, r); },
      [&] { return order(MIGRtpsGuid_compare(&l.virtualGuid, &r.virtualGuid), 0); },
      [&] { return order(MIGRtpsGuid_compare(&l.groupVirtualGuid, &r.groupVirtualGuid), 0); },
      [&] { return compareVersions(l, r); },
      [&] { return order(PRESTopicQueryPublicationProperty_compare(&l.vendorValue, &r.vendorValue), 0); },
      [&] { return order(l._topicQuerySessionCount, r._topicQuerySessionCount); },
      [&] { return compareSecurityAttributes(l.securityAttributes, r.securityAttributes); },
      [&] { return order(PRESEntityNameQosPolicy_compare(&l.entityName, &r.entityName), 0); });
}

int32_t PRESPsServiceRemoteReaderRW_compare(const void *left, const void *right) {
  return compareArea<PRESPsServiceRemoteReaderRW>(left, right);
}

void PRESPsServiceRemoteReaderRW_print(const void *rw, const char *description, int32_t indent) {
  if (!label(rw, description, indent)) return;
  const QEXNtpTime &t = static_cast<const PRESPsServiceRemoteReaderRW *>(rw)->minimumSeparation;
  QEXLog_printf("minimumSeparation: {%08x,%08X}\n", static_cast<uint32_t>(t.sec), t.frac);
}

int32_t PRESPsServiceRemoteWriterRW_compare(const void *left, const void *right) {
  return compareArea<PRESPsServiceRemoteWriterRW>(left, right);
}

void PRESPsServiceRemoteWriterRW_print(const void *rw, const char *description, int32_t indent) {
  if (label(rw, description, indent)) {
    QEXLog_printf("strength = %d\n", static_cast<const PRESPsServiceRemoteWriterRW *>(rw)->strength);
  }
}

// ---------------------------------------------------------------------------------------------
// Matches and filtered records
// ---------------------------------------------------------------------------------------------
void PRESPsServiceMatchingKey_print(const void *key, const char *description, int32_t indent) {
  if (!label(key, description, indent)) return;
  const uint32_t *w = words(key);
  QEXLog_printf("%#x, %#X, %#X, %#X, %#X\n", w[0], w[1], w[2], w[3], w[4]);
}

// Both match read-only areas begin with the two references and the signed word.
static_assert(offsetof(PRESPsServiceWrrRO, remoteReaderWR) == offsetof(PRESPsServiceRrwRO, remoteWriterWR) &&
                  offsetof(PRESPsServiceWrrRO, topicQuerySession) == offsetof(PRESPsServiceRrwRO, topicQuerySession),
              "the match read-only compare serves both match tables");
int32_t PRESPsServiceMatchRO_compare(const void *left, const void *right) {
  const auto &l = *static_cast<const PRESPsServiceWrrRO *>(left);
  const auto &r = *static_cast<const PRESPsServiceWrrRO *>(right);
  return firstDifference([&] { return REDAWeakReference_compare(&l.writerWR, &r.writerWR); },
                         [&] { return REDAWeakReference_compare(&l.remoteReaderWR, &r.remoteReaderWR); },
                         [&] { return order(l.topicQuerySession, r.topicQuerySession); });
}

int32_t PRESPsServiceWrrRW_compare(const void *left, const void *right) {
  return compareArea<PRESPsServiceWrrRW>(left, right);
}

int32_t PRESPsServiceRrwRW_compare(const void *left, const void *right) {
  return compareArea<PRESPsServiceRrwRW>(left, right);
}

int32_t PRESFilteredWrrKey_compare(const void *left, const void *right) {
  const auto &l = *static_cast<const PRESFilteredWrrKey *>(left);
  const auto &r = *static_cast<const PRESFilteredWrrKey *>(right);
  return firstDifference([&] { return REDAOrderedDataType_compareDoubleUInt(&l.writerKey, &r.writerKey); },
                         [&] { return order(l.notWriterCompiled, r.notWriterCompiled); },
                         [&] { return order(l.notKeyOnly, r.notKeyOnly); },
                         [&] { return order(l.filterIndex, r.filterIndex); });
}

void PRESFilteredWrrKey_print(const void *key, const char *description, int32_t indent) {
  if (!label(key, description, indent)) return;
  const uint32_t *w = words(key);
  QEXLog_printf("%#x, %#X, %#X, %#X\n", w[0], w[1], w[2], w[3]);
}

int32_t PRESFilteredWrrRO_compare(const void *left, const void *right) {
  const auto &l = *static_cast<const PRESFilteredWrrRO *>(left);
  const auto &r = *static_cast<const PRESFilteredWrrRO *>(right);
  return firstDifference([&] { return REDAWeakReference_compare(&l.remoteReaderWR, &r.remoteReaderWR); },
                         [&] { return REDAWeakReference_compare(&l.matchWR, &r.matchWR); });
}

void PRESFilteredWrrRO_print(const void *ro, const char *description, int32_t indent) {
  printNothing(ro, description, indent);
}

int32_t PRESFilteredWrrRW_compare(const void *left, const void *right) {
  return compareArea<PRESFilteredWrrRW>(left, right);
}

int32_t PRESFilteredTypeWriterKey_compare(const void *left, const void *right) {
  const auto &l = *static_cast<const PRESFilteredTypeWriterKey *>(left);
  const auto &r = *static_cast<const PRESFilteredTypeWriterKey *>(right);
  return firstDifference([&] { return REDAOrderedDataType_compareDoubleUInt(&l.writerKey, &r.writerKey); },
                         [&] { return REDAWeakReference_compare(&l.filterNameWR, &r.filterNameWR); });
}

// Member by member: the record holds padding that a byte compare would read.
int32_t PRESFilteredTypeWriterRO_compare(const void *left, const void *right) {
  const auto &l = *static_cast<const PRESFilteredTypeWriterRO *>(left);
  const auto &r = *static_cast<const PRESFilteredTypeWriterRO *>(right);
  const PRESContentFilter &a = l.presContentFilter;
  const PRESContentFilter &b = r.presContentFilter;
  using P = const void *;
  auto address = [](auto f) { return reinterpret_cast<uintptr_t>(reinterpret_cast<P>(f)); };
  const uintptr_t la[] = {address(a.compile),  address(a.writerCompile),  address(a.evaluate),
                          address(a.writerEvaluate), address(a.evaluateOnSerialized), address(a.isInstanceFilter),
                          address(a.finalize), address(a.writerFinalize), address(a.writerAttach),
                          address(a.writerDetach), address(a.writerReturnLoan)};
  const uintptr_t lb[] = {address(b.compile),  address(b.writerCompile),  address(b.evaluate),
                          address(b.writerEvaluate), address(b.evaluateOnSerialized), address(b.isInstanceFilter),
                          address(b.finalize), address(b.writerFinalize), address(b.writerAttach),
                          address(b.writerDetach), address(b.writerReturnLoan)};
  for (size_t i = 0; i < sizeof la / sizeof la[0]; ++i) {
    if (la[i] != lb[i]) return order(la[i], lb[i]);
  }
  return firstDifference([&] { return order(a.evaluateOnSerializedEnabled, b.evaluateOnSerializedEnabled); },
                         [&] { return order(address(a.filterData), address(b.filterData)); },
                         [&] { return order(address(l.reservedData), address(r.reservedData)); });
}

// ---------------------------------------------------------------------------------------------
// Descriptions
// ---------------------------------------------------------------------------------------------
int PRESPsService_getTableDescription(PRESPsServiceTableDescription *d, int32_t table,
                                      const PRESPsServiceUserObjectSetting *userObjects) {
  const char *const METHOD = "PRESPsService_getTableDescription";
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, METHOD, d == nullptr, "description == (0)", return 0);
  const REDAOrderedDataType endpointKey =
      defineOf<PRESPsServiceEndpointKey>(&REDAOrderedDataType_compareDoubleUInt, &PRESPsServiceEndpointKey_print);
  const REDAOrderedDataType endpointRO =
      defineOf<PRESPsServiceEndpointRO>(&PRESPsServiceEndpointRO_compare, &PRESPsServiceEndpointRO_print);
  const REDAOrderedDataType remoteKey = defineOf<PRESPsServiceRemoteEndpointKey>(
      &REDAOrderedDataType_compareQuadUInt, &PRESPsServiceRemoteEndpointKey_print);
  const REDAOrderedDataType matchKey =
      defineOf<PRESPsServiceMatchingKey>(&REDAOrderedDataType_compareQuintUInt, &PRESPsServiceMatchingKey_print);
  const REDAOrderedDataType groupKey =
      defineOf<PRESPsServiceGroupKey>(&REDAOrderedDataType_compareUInt, &PRESPsServiceGroupKey_print);
  const REDAOrderedDataType pendingRW =
      defineOf<PRESPsServicePendingMatchRW>(&REDAOrderedDataType_comparePointer, nullptr);
  bool ok = true;
  switch (table) {
    case PRES_PS_SERVICE_TABLE_WRITER:
      *d = {PRES_PS_WRITER_TABLE_NAME, endpointKey, endpointRO, none()};
      ok = defineWithUserObject<PRESPsServiceWriterRW>(&d->readWriteArea,
                                                       userObjectOf(userObjects, PRES_PS_SERVICE_USER_OBJECT_WRITER),
                                                       &PRESPsServiceWriterRW_compare, &PRESPsServiceWriterRW_print);
      break;
    case PRES_PS_SERVICE_TABLE_READER:
      *d = {PRES_PS_READER_TABLE_NAME, endpointKey, endpointRO, none()};
      ok = defineWithUserObject<PRESPsServiceReaderRW>(&d->readWriteArea,
                                                       userObjectOf(userObjects, PRES_PS_SERVICE_USER_OBJECT_READER),
                                                       &PRESPsServiceReaderRW_compare, &PRESPsServiceReaderRW_print);
      break;
    case PRES_PS_SERVICE_TABLE_REMOTE_READER:
      *d = {PRES_PS_REMOTE_READER_TABLE_NAME, remoteKey,
            defineOf<PRESPsServiceRemoteReaderRO>(&PRESPsServiceRemoteReaderRO_compare,
                                                  &PRESPsServiceRemoteEndpointRO_print),
            defineOf<PRESPsServiceRemoteReaderRW>(&PRESPsServiceRemoteReaderRW_compare,
                                                  &PRESPsServiceRemoteReaderRW_print)};
      break;
    case PRES_PS_SERVICE_TABLE_REMOTE_WRITER:
      *d = {PRES_PS_REMOTE_WRITER_TABLE_NAME, remoteKey,
            defineOf<PRESPsServiceRemoteWriterRO>(&PRESPsServiceRemoteWriterRO_compare,
                                                  &PRESPsServiceRemoteEndpointRO_print),
            defineOf<PRESPsServiceRemoteWriterRW>(&PRESPsServiceRemoteWriterRW_compare,
                                                  &PRESPsServiceRemoteWriterRW_print)};
      break;
    case PRES_PS_SERVICE_TABLE_WRITER_MATCH:
      *d = {PRES_PS_WRITER_MATCH_TABLE_NAME, matchKey,
            defineOf<PRESPsServiceWrrRO>(&PRESPsServiceMatchRO_compare, nullptr),
            defineOf<PRESPsServiceWrrRW>(&PRESPsServiceWrrRW_compare, nullptr)};
      break;
    case PRES_PS_SERVICE_TABLE_READER_MATCH:
      *d = {PRES_PS_READER_MATCH_TABLE_NAME, matchKey,
            defineOf<PRESPsServiceRrwRO>(&PRESPsServiceMatchRO_compare, nullptr),
            defineOf<PRESPsServiceRrwRW>(&PRESPsServiceRrwRW_compare, nullptr)};
      break;
    case PRES_PS_SERVICE_TABLE_WRITER_MATCH_PENDING:
      *d = {PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME, matchKey, none(), pendingRW};
      break;
    case PRES_PS_SERVICE_TABLE_READER_MATCH_PENDING:
      *d = {PRES_PS_READER_MATCH_PENDING_TABLE_NAME, matchKey, none(), pendingRW};
      break;
    case PRES_PS_SERVICE_TABLE_READER_GROUP:
      *d = {PRES_PS_READER_GROUP_TABLE_NAME, groupKey, none(), none()};
      ok = defineWithUserObject<PRESPsServiceReaderGroupRW>(
          &d->readWriteArea, userObjectOf(userObjects, PRES_PS_SERVICE_USER_OBJECT_READER_GROUP),
          &PRESPsServiceReaderGroupRW_compare, &PRESPsServiceGroupRW_print);
      break;
    case PRES_PS_SERVICE_TABLE_WRITER_GROUP:
      *d = {PRES_PS_WRITER_GROUP_TABLE_NAME, groupKey, none(), none()};
      ok = defineWithUserObject<PRESPsServiceWriterGroupRW>(
          &d->readWriteArea, userObjectOf(userObjects, PRES_PS_SERVICE_USER_OBJECT_WRITER_GROUP),
          &PRESPsServiceWriterGroupRW_compare, &PRESPsServiceGroupRW_print);
      break;
    case PRES_PS_SERVICE_TABLE_SEMAPHORE:
      *d = {PRES_PS_SEMAPHORE_TABLE_NAME,
            defineOf<PRESPsServiceSemaphoreKey>(&REDAOrderedDataType_comparePointer, &PRESPsServiceSemaphoreKey_print),
            none(),
            defineOf<PRESPsServiceSemaphoreRW>(&REDAOrderedDataType_comparePointer, &PRESPsServiceSemaphoreRW_print)};
      break;
    case PRES_PS_SERVICE_TABLE_FILTERED_WRITER_REMOTE_READER:
      *d = {PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME,
            defineOf<PRESFilteredWrrKey>(&PRESFilteredWrrKey_compare, &PRESFilteredWrrKey_print),
            defineOf<PRESFilteredWrrRO>(&PRESFilteredWrrRO_compare, &PRESFilteredWrrRO_print),
            defineOf<PRESFilteredWrrRW>(&PRESFilteredWrrRW_compare, nullptr)};
      break;
    case PRES_PS_SERVICE_TABLE_FILTERED_TYPE_WRITER:
      *d = {PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME,
            defineOf<PRESFilteredTypeWriterKey>(&PRESFilteredTypeWriterKey_compare, nullptr),
            defineOf<PRESFilteredTypeWriterRO>(&PRESFilteredTypeWriterRO_compare, nullptr), none()};
      break;
    default:
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, METHOD, &PRESLog_ANY_FAILURE_s, "unknown table");
      return 0;
  }
  if (!ok) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, METHOD, &PRESLog_ANY_FAILURE_s, "user object size");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Hashes
// ---------------------------------------------------------------------------------------------
namespace {

int bucketOfWords(const void *key, int wordCount, int32_t bucketCount) {
  if (bucketCount <= 1) return 0;
  uint32_t sum = 0;
  for (int i = 0; i < wordCount; ++i) {
    uint32_t word = 0;
    std::memcpy(&word, static_cast<const char *>(key) + i * sizeof word, sizeof word);
    sum += word;
  }
  const int64_t remainder = static_cast<int64_t>(static_cast<int32_t>(sum)) % bucketCount;
  return static_cast<int>(remainder < 0 ? -remainder : remainder);
}

}  // namespace

int PRESPsService_hashFirstWord(const void *key, int32_t bucketCount) { return bucketOfWords(key, 1, bucketCount); }

int PRESPsService_hashSumOfFourWords(const void *key, int32_t bucketCount) {
  return bucketOfWords(key, 4, bucketCount);
}

int PRESPsService_hashSumOfTwoWords(const void *key, int32_t bucketCount) {
  return bucketOfWords(key, 2, bucketCount);
}

// ---------------------------------------------------------------------------------------------
// Per-worker semaphore
// ---------------------------------------------------------------------------------------------
void *PRESPsService_createSemaphorePerWorker(void * /*param*/, REDAWorker * /*worker*/) {
  return QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
}

void PRESPsService_destroySemaphorePerWorker(void *semaphore, void * /*param*/, REDAWorker * /*worker*/) {
  QEXOsapiSemaphore_delete(static_cast<QEXOsapiSemaphore *>(semaphore));
}
