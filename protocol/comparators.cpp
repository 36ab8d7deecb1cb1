/*
 * Orders the keys of the writer services' tables, the reader's nack ranges, the dispatcher
 * threads' keys and the job priorities. A key compare goes through the fields in a fixed order and
 * returns at the first that differs, so later fields only break ties. The helper order gives the
 * negative-first results of the tables, while firstIfLess gives the job priorities' reversed sign.
 * The two get functions write a sample into a priority's octets, which the priority compares later
 * read through the same structures.
 */
#include "protocol/comparators.h"

#include <cstddef>
#include <cstring>

#include "containers/sequence_number.h"

namespace {

// Compares instead of subtracting, since a difference can wrap: for the unsigned ids 0xFFFFFFFF
// and 1 this gives 1, while their difference read as int32_t would be -2 and turn the order round.
template <typename T>
int32_t order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Priorities of the dispatcher sort the more urgent one first, which their compares report as
// positive: "sorts first" maps to a positive result.
int32_t firstIfLess(int64_t a, int64_t b) { return a < b ? 1 : (a > b ? -1 : 0); }

// Stands in when at least one priority is missing. Two nulls give 0. A null on the left counts as
// 0 and so is less than a positive address on the right, which gives 1: the missing one sorts
// first.
int32_t byAddress(const void *left, const void *right) {
  return firstIfLess(static_cast<int64_t>(reinterpret_cast<uintptr_t>(left)),
                     static_cast<int64_t>(reinterpret_cast<uintptr_t>(right)));
}

int64_t valueOf(int32_t high, uint32_t low) { return REDASequenceNumber_toInt64(REDASequenceNumber{high, low}); }

}  // namespace

int32_t COMMENDWriterService_compareGroupKey(const void *left, const void *right) {
  const auto *a = static_cast<const COMMENDWriterServiceGroupKey *>(left);
  const auto *b = static_cast<const COMMENDWriterServiceGroupKey *>(right);
  if (int32_t c = order(a->writerOid, b->writerOid); c != 0) return c;
  // Only the value 1 counts as multicast, so keys holding 0 and 2 are equal here. For one writer
  // every unicast key sorts before the multicast ones, whatever their message sizes.
  if ((a->isMulticast == 1) != (b->isMulticast == 1)) return a->isMulticast == 1 ? 1 : -1;
  if (int32_t c = order(a->destinationMessageSizeMax, b->destinationMessageSizeMax); c != 0) return c;
  return REDAWeakReference_compare(&a->destination, &b->destination);
}

// The reliable writer's reader-locator key is this key under its own field names.
static_assert(sizeof(COMMENDSrWriterReaderLocatorKey) == sizeof(COMMENDWriterServiceWriterReaderKey));
// Both key types go through compareWriterReaderKey, which casts to only one of them. These checks
// stop the build when a field of either moves, instead of letting the compare read the wrong
// bytes.
static_assert(offsetof(COMMENDSrWriterReaderLocatorKey, remoteReaderWR) ==
              offsetof(COMMENDWriterServiceWriterReaderKey, remoteReader));
static_assert(offsetof(COMMENDSrWriterReaderLocatorKey, locatorWR) ==
              offsetof(COMMENDWriterServiceWriterReaderKey, destination));

namespace {
int32_t compareWriterReaderKey(const void *left, const void *right) {
  const auto *a = static_cast<const COMMENDWriterServiceWriterReaderKey *>(left);
  const auto *b = static_cast<const COMMENDWriterServiceWriterReaderKey *>(right);
  if (int32_t c = order(a->writerOid, b->writerOid); c != 0) return c;
  if (int32_t c = REDAWeakReference_compare(&a->remoteReader, &b->remoteReader); c != 0) return c;
  return REDAWeakReference_compare(&a->destination, &b->destination);
}
}  // namespace

int32_t COMMENDBeWriterService_compareWriterReaderGroupKey(const void *left, const void *right) {
  return compareWriterReaderKey(left, right);
}

int32_t COMMENDSrWriterService_compareWriterReaderLocatorKey(const void *left, const void *right) {
  return compareWriterReaderKey(left, right);
}

int32_t COMMENDSrWriterService_compareWriterLocatorKey(const void *left, const void *right) {
  const auto *a = static_cast<const COMMENDSrWriterServiceWriterLocatorKey *>(left);
  const auto *b = static_cast<const COMMENDSrWriterServiceWriterLocatorKey *>(right);
  if (int32_t c = order(a->writerOid, b->writerOid); c != 0) return c;
  if (int32_t c = order(a->isMulticast, b->isMulticast); c != 0) return c;
  return REDAWeakReference_compare(&a->destinationWR, &b->destinationWR);
}

void COMMENDBeWriterService_printWriterRO(const void *, const char *, int32_t) {}

// A result of 0 means that the left range encloses the right one, not that they are equal. Against
// 7..8 on the right, 5..10 gives 0, 9..10 gives -1 and 5..6 gives 1. The roles of the arguments
// matter: 7..8 against 5..10 gives -1.
int COMMENDSrReaderService_compareNackInfo(const void *left, const void *right) {
  const auto *a = static_cast<const COMMENDSrReaderServiceNackInfo *>(left);
  const auto *b = static_cast<const COMMENDSrReaderServiceNackInfo *>(right);
  if (REDASequenceNumber_compare(a->firstSn, b->firstSn) > 0) return -1;
  if (REDASequenceNumber_compare(a->lastSn, b->lastSn) < 0) return 1;
  return 0;
}

int COMMENDFacade_compareThreadKeys(const QEXEventJobDispatcherParam *stored, const QEXEventJobDispatcherParam *given) {
  if (stored != nullptr && given != nullptr) {
    // Compares bytes in memory order, so the sign need not follow the numeric order of an integer
    // stored in the key. Equality is exact over the four bytes.
    return std::memcmp(stored->octet, given->octet, 4);
  }
  // A missing key sorts first.
  if (stored == given) return 0;
  return stored == nullptr ? -1 : 1;
}

int COMMENDJobPriority_compareRoundRobin(const QEXEventJobDispatcherPriority *left,
                                         const QEXEventJobDispatcherPriority *right) {
  if (left == nullptr || right == nullptr) return byAddress(left, right);
  const auto *a = reinterpret_cast<const COMMENDJobPriorityRoundRobin *>(left->octet);
  const auto *b = reinterpret_cast<const COMMENDJobPriorityRoundRobin *>(right->octet);
  // The larger value first.
  return -firstIfLess(valueOf(a->high, a->low), valueOf(b->high, b->low));
}

void COMMENDJobPriority_getRoundRobin(QEXEventJobDispatcherPriority *priority, const void *sample) {
  if (priority == nullptr || sample == nullptr) return;
  std::memcpy(priority->octet, sample, sizeof(COMMENDJobPriorityRoundRobin));
}

// Looks at the priority word alone, and the smaller number is the more urgent: 2 against 5 gives
// 1. Jobs that differ only in their 8-byte value belong to the same group and give 0.
int COMMENDJobPriority_compareEarliestDeadlineGroup(const QEXEventJobDispatcherPriority *left,
                                                    const QEXEventJobDispatcherPriority *right) {
  if (left == nullptr || right == nullptr) return byAddress(left, right);
  const auto *a = reinterpret_cast<const COMMENDJobPriorityEarliestDeadline *>(left->octet);
  const auto *b = reinterpret_cast<const COMMENDJobPriorityEarliestDeadline *>(right->octet);
  return firstIfLess(a->priority, b->priority);
}

int COMMENDJobPriority_compareEarliestDeadline(const QEXEventJobDispatcherPriority *left,
                                               const QEXEventJobDispatcherPriority *right) {
  if (left == nullptr || right == nullptr) return byAddress(left, right);
  if (int c = COMMENDJobPriority_compareEarliestDeadlineGroup(left, right); c != 0) return c;
  const auto *a = reinterpret_cast<const COMMENDJobPriorityEarliestDeadline *>(left->octet);
  const auto *b = reinterpret_cast<const COMMENDJobPriorityEarliestDeadline *>(right->octet);
  return -firstIfLess(valueOf(a->high, a->low), valueOf(b->high, b->low));
}

void COMMENDJobPriority_getEarliestDeadline(QEXEventJobDispatcherPriority *priority, const void *sample) {
  if (priority == nullptr || sample == nullptr) return;
  auto *p = reinterpret_cast<COMMENDJobPriorityEarliestDeadline *>(priority->octet);
  COMMENDJobPriorityEarliestDeadline s;
  std::memcpy(&s, sample, sizeof(s));
  // A priority of -1 means not set yet and takes the sample's. A value already there stays, while
  // the 8-byte value below is replaced in either case.
  if (p->priority == -1) p->priority = s.priority;
  p->high = s.high;
  p->low = s.low;
}
