// Locators and the values built on them: the locator with its order and text form, the locator
// info (a locator with its transport priority and alias list), the resource key of the sender's
// and receiver's tables, alias lists, address filters, and the reference-counted destination list.
//
// Everything but the destination list is plain value code. The destination list is shared between
// the thread that asserts and removes destinations and the threads that iterate it; all of them go
// through the list's exclusive area.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/weak_reference.h"
#include "transports/address.h"

struct REDAExclusiveArea;
struct REDAWorker;

constexpr int QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX = 8;

// Kinds that have a text prefix of their own (beside the transport class ids of the plug-ins).
constexpr int32_t QEX_NETIO_LOCATOR_KIND_INVALID = -1;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_UDPv4 = 1;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_UDPv6 = 2;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_INTRA = 3;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_WAN = 7;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_TCPV4_LAN = 8;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_TCPV4_WAN = 9;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_TLSV4_LAN = 10;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_TLSV4_WAN = 11;
constexpr int32_t QEX_NETIO_LOCATOR_KIND_SHMEM = 0x01000000;

// Room for the text form of any locator with its terminator.
constexpr int QEX_NETIO_LOCATOR_STRING_BUFFER_SIZE = 178;

struct QEXNetioLocator {
  int32_t kind;
  ZOVA_Transport_Address address;
  uint32_t port;
  uint32_t encapsulationCount;
  uint16_t encapsulation[QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX];
};

// Comma-separated transport aliases: at most 128 characters and the terminator. Producers zero the
// whole array first, since the alias-list order compares all of its bytes.
constexpr int QEX_NETIO_ALIAS_LIST_LENGTH_MAX = 128;
constexpr int QEX_NETIO_ALIAS_LIST_SIZE = QEX_NETIO_ALIAS_LIST_LENGTH_MAX + 1;
typedef char QEXNetioAliasList[QEX_NETIO_ALIAS_LIST_SIZE];

struct QEXNetioLocatorInfo {
  QEXNetioLocator locator;
  int32_t transport_priority;
  QEXNetioAliasList aliasList;
};

// The key of the sender's destination table and of the receiver's entry-port table: a main record
// per locator info (invalid resourceWR) followed by one record per serving resource.
struct QEXNetioLocatorResourceKey {
  QEXNetioLocatorInfo locatorInfo;
  REDAWeakReference resourceWR;
};

struct QEXNetioAddressFilter {
  ZOVA_Transport_Address address;  // every bit outside the mask cleared
  ZOVA_Transport_Address mask;     // the leading bits that must match
};

// A locator-list node and the destination node built on it.
struct QEXNetioLocatorInlineList {
  REDAInlineListNode node;
  QEXNetioLocator locator;
};
struct QEXNetioDestinationListNode {
  QEXNetioLocatorInlineList parent;
  int32_t refCount;
};

struct QEXNetioDestinationList {
  REDAInlineList list;       // of QEXNetioDestinationListNode
  REDAFastBufferPool *pool;  // owned
  REDAExclusiveArea *ea;     // not owned
};

// Locator.
int QEXNetioLocator_compare(const void *a, const void *b);
int QEXNetioLocator_compareWithEncapsulations(const void *a, const void *b);
int QEXNetioLocator_isInArray(const QEXNetioLocator *locator, int count, const QEXNetioLocator *array);
void QEXNetioLocator_addEncapsulations(QEXNetioLocator *locator, int count, const uint16_t *ids, int *overflow_out);
int QEXNetioLocator_toString(const QEXNetioLocator *locator, const char *alias, char *buffer, int buffer_size);
void QEXNetioLocator_print(const QEXNetioLocator *locator, const char *name, int indent);
// True when the locator's address is an IPv4 multicast address behind 12 zero bytes (for a kind
// other than UDPv6) or an IPv6 multicast address (first byte 0xFF, any kind).
int QEXNetioLocator_isMulticast(const QEXNetioLocator *locator);

// Locator info and resource key.
int QEXNetioLocatorInfo_compare(const void *a, const void *b);
void QEXNetioLocatorInfo_print(const QEXNetioLocatorInfo *info, const char *name, int indent);
int QEXNetioLocatorResourceKey_compare(const void *a, const void *b);
void QEXNetioLocatorResourceKey_print(const void *key, const char *name, int indent);

// Alias lists.
int QEXNetioAliasList_append(char *list, const char *alias);
int QEXNetioAliasList_appendFromString(char *list, const char *alias);
int QEXNetioAliasList_compare(const void *a, const void *b);
void QEXNetioAliasList_fromLocatorString(char *list, const char *locator_text);
int QEXNetioAliasList_fromStringArray(char *list, const char *const *strings, int count);
int QEXNetioAliasList_split(const char *list, char *first_out, char *rest_out);
void QEXNetioAliasList_print(const char *list, const char *name, int indent);
// The registry's matching rule: either list empty, or an element in common.
int QEXNetioAliasList_matches(const char *a, const char *b);

// Address filter.
int QEXNetioAddressFilter_from(QEXNetioAddressFilter *filter_out, const ZOVA_Transport_Address *address,
                               int ignored_bit_count);
// True when (address AND mask) equals the filter's address, byte by byte.
int QEXNetioAddressFilter_matches(const QEXNetioAddressFilter *filter, const ZOVA_Transport_Address *address);
void QEXNetioAddressFilter_print(const QEXNetioAddressFilter *filter, const char *name, int indent);

// Destination list.
int QEXNetioDestinationList_init(QEXNetioDestinationList *list, REDAExclusiveArea *exclusive_area);
void QEXNetioDestinationList_finalize(QEXNetioDestinationList *list);
int QEXNetioDestinationList_assert(QEXNetioDestinationList *list, const QEXNetioLocator *locators, int count,
                                   int *added_out, REDAWorker *worker);
int QEXNetioDestinationList_remove(QEXNetioDestinationList *list, const QEXNetioLocator *locators, int count,
                                   int remove_all, int *removed_out, REDAWorker *worker);
int QEXNetioDestinationList_startIteration(QEXNetioDestinationList *list, QEXNetioDestinationListNode **first_node_out,
                                           REDAWorker *worker);
int QEXNetioDestinationList_endIteration(QEXNetioDestinationList *list, REDAWorker *worker);
QEXNetioDestinationListNode *QEXNetioDestinationList_find(QEXNetioDestinationList *list,
                                                         const QEXNetioLocator *locator);
QEXNetioLocatorInlineList *QEXNetioLocatorInlineList_addEA(REDAInlineList *list, REDAFastBufferPool *pool,
                                                          const QEXNetioLocator *locator);

// Weak-reference helpers shared by the registry, the sender and the receiver.
// True when the reference is the invalid one (no manager or the slot of no slot).
inline bool QEXNetioWeakReference_isInvalid(const REDAWeakReference *wr) {
  return wr->_manager == nullptr || wr->_referentIndex == REDA_WEAK_REFERENCE_INDEX_INVALID;
}
// The comparison on the first two words (manager and slot): the same record, whatever the epoch.
inline bool QEXNetioWeakReference_sameReferent(const REDAWeakReference *a, const REDAWeakReference *b) {
  return a->_manager == b->_manager && a->_referentIndex == b->_referentIndex;
}
