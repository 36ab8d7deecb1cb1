/*
 * Keeps a set of 64-bit sequence numbers as disjoint closed intervals in a skiplist, each with
 * optional user data and an expiration time. The assert functions add numbers, extending or
 * joining touching intervals whose user data match and creating new ones otherwise; merge, the set
 * operations and the buffer reader all go through them. The same intervals may also hang on an
 * expiration list and be pointed at by the one iteration node, so createInterval, deleteInterval
 * and clear keep the three in step. Intervals and user data live in caller-supplied pools that
 * must outlive them.
 */
#include "containers/sequence_number_interval_list.h"

#include <cstdio>
#include <cstring>

#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_SEQUENCE_NUMBER_INTERVAL_LIST;
// Stands for no expiration: an interval created with a null expiration gets this latest time, so
// its user data outlast every earlier now.
constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

#define SNIL_LOG(METHOD, TEMPLATE, ...) \
  QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &TEMPLATE, ##__VA_ARGS__)

// A failed check whose logged text is given apart from the code that tests it.
#define SNIL_PRECONDITION_TEXT(METHOD, COND, TEXT, ACTION)       \
  do {                                                           \
    if (COND) {                                                  \
      SNIL_LOG(METHOD, QEX_LOG_PRECONDITION_s, TEXT);            \
      QEXLog_onPreconditionFailed();                             \
      ACTION;                                                    \
    }                                                            \
  } while (0)

using Interval = REDASequenceNumberListInterval;
using List = REDASequenceNumberIntervalList;

// Numbers are worked on as their 64-bit values; the order is the same.
inline int64_t valueOf(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }
inline REDASequenceNumber snOf(int64_t v) { return REDASequenceNumber_fromInt64(v); }
// One more or one less, wrapping at the ends of the range (the callers never step past them).
inline int64_t plusOne(int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) + 1); }
// The step goes through uint64_t because signed overflow is undefined in C++, while unsigned
// arithmetic wraps.
inline int64_t minusOne(int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) - 1); }

// Null in, null out, so the node that search leaves when nothing follows can be passed straight
// in.
inline Interval *intervalOf(REDASkiplistNode *node) {
  return node != nullptr ? static_cast<Interval *>(node->userData) : nullptr;
}

// User data is given when it has bytes: an empty or null buffer is the same as none (an interval
// never keeps an empty block, so it could not match an empty buffer otherwise).
inline bool isGiven(const REDABuffer *userData) {
  return userData != nullptr && userData->pointer != nullptr && userData->length > 0;
}
inline bool holdsUserData(const Interval *interval) {
  return interval->userData.pointer != nullptr && interval->userData.length > 0;
}

// Decides whether an interval may absorb numbers asserted with this user data: same length and
// same bytes, or none on both sides. An invalidated interval matches nothing, not even absent user
// data, so asserts do not extend it.
bool matches(const Interval *interval, const REDABuffer *userData) {
  if (!interval->userDataValid) {
    return false;
  }
  if (holdsUserData(interval)) {
    return isGiven(userData) && userData->length == interval->userData.length &&
           std::memcmp(userData->pointer, interval->userData.pointer, static_cast<size_t>(userData->length)) == 0;
  }
  return !isGiven(userData);
}

// The node of the interval that holds v (true), or of the first interval after v (false; null
// when there is none).
bool search(List *self, int64_t v, REDASkiplistNode **node) {
  // Only firstSn of the key is filled in, because compareInterval reads nothing else from its key
  // argument.
  Interval key;
  key.firstSn = snOf(v);
  int found = 0;
  *node = nullptr;
  REDASkiplist_findNode(&self->_skiplist, node, &found, &key);
  return found != 0 && *node != nullptr;
}

// The top node stands before the first interval, so one step forward reaches it; a failed step
// means an empty list.
REDASkiplistNode *firstNode(List *list) {
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&list->_skiplist, &node);
  return REDASkiplist_gotoNextNode(&list->_skiplist, &node) ? node : nullptr;
}

// Steps on a copy of the caller's pointer. The node must still be in the list, so a loop that
// removes intervals has to fetch its next node first.
REDASkiplistNode *nextNode(List *list, REDASkiplistNode *node) {
  return REDASkiplist_gotoNextNode(&list->_skiplist, &node) ? node : nullptr;
}

// Leaves the interval with no user data whether or not a block was held, so a second call does not
// return the block twice.
void returnUserData(List *self, Interval *interval) {
  if (holdsUserData(interval) && self->userDataPool != nullptr) {
    REDAFastBufferPool_returnBuffer(self->userDataPool, interval->userData.pointer);
  }
  interval->userData.length = 0;
  interval->userData.pointer = nullptr;
}

// Asserts [first, last] without user data into out, for the set operations.
bool assertPlain(List *out, const char *method, int64_t first, int64_t last) {
  REDASequenceNumber f = snOf(first);
  REDASequenceNumber l = snOf(last);
  // A null expiration gives new pieces the infinite time, and touching pieces join since none has
  // user data. out should be an unordered list: an ordered one looks at the last number alone and
  // fills in everything before it.
  if (!REDASequenceNumberIntervalList_assertInterval(out, nullptr, &f, &l, nullptr, nullptr)) {
    SNIL_LOG(method, QEX_LOG_ANY_FAILURE_s, "assert sn interval");
    return false;
  }
  return true;
}

}  // namespace

// Orders a listed interval against the key's first number and treats a number inside the interval
// as equal, which is how one lookup answers containment. For a listed 5..9, key 7 gives 0, key 3
// gives 1 and key 12 gives -1. The order is consistent only while the listed intervals stay
// disjoint.
int REDASequenceNumberIntervalList_compareInterval(const void *interval, const void *key) {
  const auto *listed = static_cast<const Interval *>(interval);
  int64_t k = valueOf(static_cast<const Interval *>(key)->firstSn);
  if (valueOf(listed->firstSn) > k) {
    return 1;
  }
  if (valueOf(listed->lastSn) < k) {
    return -1;
  }
  return 0;
}

// The two pools are borrowed, not owned. userDataPool may be null, and the list then refuses user
// data. ordered picks the single-number assert the list uses: nonzero fills in every number from 1
// to the one asserted, zero adds just that number.
int REDASequenceNumberIntervalList_initialize(List *self, REDASkiplistDescription *listDes,
                                              REDAFastBufferPool *intervalPool, REDAFastBufferPool *userDataPool,
                                              int ordered) {
  const char *const METHOD = "REDASequenceNumberIntervalList_initialize";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      self == ((void *)0) || listDes == ((void *)0) || intervalPool == ((void *)0), return 0);
  if (!REDASkiplist_init(&self->_skiplist, listDes, REDASequenceNumberIntervalList_compareInterval, nullptr, 0, 0)) {
    SNIL_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "skiplist");
    return 0;
  }
  self->intervalPool = intervalPool;
  self->userDataPool = userDataPool;
  self->iterationNode = nullptr;
  self->ordered = ordered;
  REDAInlineList_init(&self->expirationList);
  return 1;
}

List *REDASequenceNumberIntervalList_new(REDASkiplistDescription *listDes, REDAFastBufferPool *intervalPool,
                                         REDAFastBufferPool *userDataPool, int ordered) {
  const char *const METHOD = "REDASequenceNumberIntervalList_new";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, listDes == ((void *)0) || intervalPool == ((void *)0),
                      return nullptr);
  List *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct REDASequenceNumberIntervalList") == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "interval list");
    return nullptr;
  }
  if (!REDASequenceNumberIntervalList_initialize(self, listDes, intervalPool, userDataPool, ordered)) {
    SNIL_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "list");
    // Freed directly rather than through delete, because a list that failed to initialize may have
    // no pools set and would not pass the check there.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void REDASequenceNumberIntervalList_finalize(List *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_finalize", self == ((void *)0), return);
  // Without the skiplist's magic the list was not set up and its other fields cannot be relied on,
  // so nothing is cleared.
  if (self->_skiplist.magic != REDA_SKIPLIST_MAGIC) {
    return;
  }
  // clear needs the pools to give the blocks back, so the pool pointers are dropped after it.
  REDASequenceNumberIntervalList_clear(self);
  REDASkiplist_finalize(&self->_skiplist);
  self->intervalPool = nullptr;
  self->userDataPool = nullptr;
  self->iterationNode = nullptr;
}

// Expects a list that has not been finalized: finalize nulls intervalPool, and the check here then
// returns without freeing.
void REDASequenceNumberIntervalList_delete(List *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_delete",
                      self == ((void *)0) || self->intervalPool == ((void *)0), return);
  REDASequenceNumberIntervalList_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

void REDASequenceNumberIntervalList_clear(List *self) {
  const char *const METHOD = "REDASequenceNumberIntervalList_clear";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, self == ((void *)0) || self->intervalPool == ((void *)0), return);
  // The expiration list goes first because its nodes are embedded in the intervals that the loop
  // hands back to the pool.
  REDAInlineList_removeAllNodesEA(&self->expirationList);
  self->iterationNode = nullptr;
  for (REDASkiplistNode *node = firstNode(self); node != nullptr; node = nextNode(self, node)) {
    Interval *interval = intervalOf(node);
    if (holdsUserData(interval)) {
      QEXLog_precondition(REDALog_g_module, SUB, METHOD, self->userDataPool == ((void *)0), return);
      REDAFastBufferPool_returnBuffer(self->userDataPool, interval->userData.pointer);
    }
    // The skiplist node outlives its interval until the skiplist is cleared below, so the loop can
    // still step on from it.
    REDAFastBufferPool_returnBuffer(self->intervalPool, interval);
  }
  REDASkiplist_clear(&self->_skiplist);
}

// Takes an interval from the pool, copies the user data into a block of the other pool and links
// the interval into both lists. The caller must make sure that the range overlaps no listed
// interval: the insertion compares the first number alone, so with a listed 5..9 a new 3..6 would
// not be caught here.
REDASkiplistNode *REDASequenceNumberIntervalList_createInterval(List *self, const REDASequenceNumber *firstSn,
                                                                const REDASequenceNumber *lastSn,
                                                                const REDABuffer *userData,
                                                                const QEXNtpTime *expiration) {
  const char *const METHOD = "REDASequenceNumberIntervalList_createInterval";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      self == ((void *)0) || firstSn == ((void *)0) || lastSn == ((void *)0) ||
                          self->intervalPool == ((void *)0) ||
                          (userData != ((void *)0) && userData->length > 0 && self->userDataPool == ((void *)0)),
                      return nullptr);
  auto *interval = static_cast<Interval *>(REDAFastBufferPool_getBuffer(self->intervalPool));
  if (interval == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_GET_FAILURE_s, "new interval");
    return nullptr;
  }
  REDAInlineListNode_init(&interval->node);
  interval->skiplistNode = nullptr;
  interval->firstSn = *firstSn;
  interval->lastSn = *lastSn;
  // Set before anything can fail, so that the cleanup below sees no user data block unless one was
  // really taken.
  interval->userData.length = 0;
  interval->userData.pointer = nullptr;
  interval->userDataValid = 1;
  interval->expirationTime = expiration != nullptr ? *expiration : kInfinite;

  bool failed = false;
  if (isGiven(userData)) {
    // The pool's blocks have one fixed size, so longer user data make the call fail rather than
    // being cut short.
    if (userData->length > REDAFastBufferPool_getBufferSize(self->userDataPool)) {
      SNIL_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "user data is too big");
      failed = true;
    } else {
      interval->userData.pointer = static_cast<char *>(REDAFastBufferPool_getBuffer(self->userDataPool));
      if (interval->userData.pointer == nullptr) {
        SNIL_LOG(METHOD, QEX_LOG_GET_FAILURE_s, "user data copy");
        failed = true;
      } else {
        std::memcpy(interval->userData.pointer, userData->pointer, static_cast<size_t>(userData->length));
        interval->userData.length = userData->length;
      }
    }
  }
  REDASkiplistNode *node = nullptr;
  if (!failed) {
    int alreadyExists = 0;
    node = REDASkiplist_assertNodeEA(&self->_skiplist, &alreadyExists, interval, 0, 0);
    if (node == nullptr) {
      SNIL_LOG(METHOD, QEX_LOG_ASSERT_FAILURE_s, "new interval node");
    } else if (alreadyExists) {
      SNIL_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "new interval node already exists");
      node = nullptr;
    }
  }
  // The failures after the interval was taken meet here, where both blocks go back to their pools
  // and the caller gets null.
  if (node == nullptr) {
    returnUserData(self, interval);
    REDAFastBufferPool_returnBuffer(self->intervalPool, interval);
    return nullptr;
  }
  interval->skiplistNode = node;
  REDAInlineList_addNodeToBackEA(&self->expirationList, &interval->node);
  return node;
}

// Unlinks the interval from both lists and returns its blocks, so the pointer is dead afterwards
// and a caller must first copy what it still needs. firstSn has to be intact and held by no other
// interval, since the skiplist finds the node by it.
void REDASequenceNumberIntervalList_deleteInterval(List *self, Interval *listInterval) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_deleteInterval",
                      self == ((void *)0) || listInterval == ((void *)0) || self->intervalPool == ((void *)0) ||
                          (listInterval->userData.length > 0 && self->userDataPool == ((void *)0)),
                      return);
  // A walk standing on the interval goes on from the one before it.
  if (self->iterationNode != nullptr && self->iterationNode == listInterval->skiplistNode) {
    self->iterationNode = listInterval->skiplistNode->backward;
  }
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&self->_skiplist, listInterval);
  if (node != nullptr) {
    REDASkiplist_freeNode(&self->_skiplist, node);
  }
  // An interval whose user data were invalidated may already have left the expiration list.
  if (listInterval->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(&self->expirationList, &listInterval->node);
  }
  returnUserData(self, listInterval);
  REDAFastBufferPool_returnBuffer(self->intervalPool, listInterval);
}

// Moves the interval to the back of the expiration list, which keeps that list in order of last
// update rather than sorted by expiration time.
void REDASequenceNumberIntervalList_updateExpiration(List *self, Interval *listInterval,
                                                     const QEXNtpTime *expiration) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_deleteInterval",
                      self == ((void *)0) || listInterval == ((void *)0) || self->intervalPool == ((void *)0),
                      return);
  if (listInterval->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(&self->expirationList, &listInterval->node);
  }
  REDAInlineList_addNodeToBackEA(&self->expirationList, &listInterval->node);
  // With no new expiration the old time stays, though the interval has still moved to the back.
  if (expiration != nullptr) {
    listInterval->expirationTime = *expiration;
  }
}

// Returns the node of the interval that now holds sn, or null on failure; alreadyExists, which may
// be null, tells whether sn was there before.
REDASkiplistNode *REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(List *self, int *alreadyExists,
                                                                                  const REDASequenceNumber *sn,
                                                                                  const REDABuffer *userData,
                                                                                  const QEXNtpTime *expiration) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_assertSequenceNumberWithUserData",
                      self == ((void *)0) || self->intervalPool == ((void *)0) || sn == ((void *)0), return nullptr);
  return self->ordered
             ? REDASequenceNumberIntervalList_assertOrderedSequenceNumberWithUserData(self, alreadyExists, sn,
                                                                                      userData, expiration)
             : REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData(self, alreadyExists, sn,
                                                                                       userData, expiration);
}

// Adds the one number sn by trying its two neighbours: with 3..4 and 6..8 of equal user data,
// asserting 5 yields 3..8; with only 3..4 it yields 3..5; with neither, a new 5..5. A number
// already held is reported through alreadyExists and nothing is changed, even if userData differs.
REDASkiplistNode *REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData(
    List *self, int *alreadyExists, const REDASequenceNumber *sn, const REDABuffer *userData,
    const QEXNtpTime *expiration) {
  const char *const METHOD = "REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      self == ((void *)0) || self->intervalPool == ((void *)0) || sn == ((void *)0), return nullptr);
  if (isGiven(userData) && self->userDataPool == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "user data not enabled");
    return nullptr;
  }
  int ignored = 0;
  int *exists = alreadyExists != nullptr ? alreadyExists : &ignored;
  bool wasEmpty = REDASkiplist_getNodeCount(&self->_skiplist) == 0;
  int64_t v = valueOf(*sn);

  REDASkiplistNode *node = nullptr;
  // On a miss, node is the first interval after v, the one candidate for joining from above.
  if (search(self, v, &node)) {
    *exists = 1;
    return node;
  }
  *exists = 0;
  // The interval after sn joins when it starts right after it and its user data match.
  Interval *next = intervalOf(node);
  // The INT64_MAX test comes first so that v + 1 cannot overflow.
  if (next != nullptr && (v == INT64_MAX || valueOf(next->firstSn) != v + 1 || !matches(next, userData))) {
    next = nullptr;
  }
  if (next != nullptr) {
    // Lowering the key in place keeps the skiplist sorted, because no other interval holds sn.
    next->firstSn = *sn;
  }
  // So does the interval that holds sn - 1.
  Interval *prev = nullptr;
  // At INT64_MIN there is no number before sn, and v - 1 would overflow.
  if (v != INT64_MIN) {
    REDASkiplistNode *prevNode = nullptr;
    if (search(self, v - 1, &prevNode) && matches(intervalOf(prevNode), userData)) {
      prev = intervalOf(prevNode);
    }
  }
  if (prev != nullptr) {
    if (next != nullptr) {
      // The two join through sn. The later one goes first: the list finds an interval by its first
      // number, which the earlier one would hold once extended.
      REDASequenceNumber last = next->lastSn;
      REDASequenceNumberIntervalList_deleteInterval(self, next);
      // The saved copy is used because next went back to the pool when it was deleted.
      prev->lastSn = last;
    } else {
      prev->lastSn = *sn;
    }
    REDASequenceNumberIntervalList_updateExpiration(self, prev, expiration);
    return prev->skiplistNode;
  }
  if (next != nullptr) {
    return next->skiplistNode;
  }
  node = REDASequenceNumberIntervalList_createInterval(self, sn, sn, userData, expiration);
  if (node == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "interval");
    return nullptr;
  }
  // The first interval of an empty list becomes the walk's position, so getNextInterval can go on
  // from it without getFirstInterval.
  if (wasEmpty) {
    self->iterationNode = node;
  }
  return node;
}

// A number past the end brings in everything between. With a list ending at 5, asserting 9
// stretches the last interval to 9 if the user data match, and otherwise adds 6..9. A number at or
// before the end is just looked up, and its interval stays as it is.
REDASkiplistNode *REDASequenceNumberIntervalList_assertOrderedSequenceNumberWithUserData(
    List *self, int *alreadyExists, const REDASequenceNumber *sn, const REDABuffer *userData,
    const QEXNtpTime *expiration) {
  const char *const METHOD = "REDASequenceNumberIntervalList_assertOrderedSequenceNumberWithUserData";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      self == ((void *)0) || self->intervalPool == ((void *)0) || sn == ((void *)0), return nullptr);
  QEXLog_preconditionNoText(REDALog_g_module, SUB, METHOD, isGiven(userData) && self->userDataPool == nullptr,
                            return nullptr);
  int ignored = 0;
  int *exists = alreadyExists != nullptr ? alreadyExists : &ignored;
  *exists = 0;
  int64_t v = valueOf(*sn);

  REDASkiplistNode *lastNode = nullptr;
  if (!REDASkiplist_gotoLastNode(&self->_skiplist, &lastNode)) {
    // The one range starts at 1: a number before 1 cannot be its end.
    QEXLog_preconditionNoText(REDALog_g_module, SUB, METHOD, v < 1, return nullptr);
    REDASequenceNumber one = {0, 1};
    // Asserting 5 on an empty list creates 1..5, not 5..5.
    REDASkiplistNode *node = REDASequenceNumberIntervalList_createInterval(self, &one, sn, userData, expiration);
    if (node == nullptr) {
      SNIL_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "interval");
      return nullptr;
    }
    self->iterationNode = node;
    return node;
  }
  Interval *last = intervalOf(lastNode);
  if (last == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "listInterval invalid node");
    return nullptr;
  }
  // An ordered list is taken to have no gaps, so a number up to its end must lie in some interval
  // and a miss is reported as an inconsistency.
  if (v <= valueOf(last->lastSn)) {
    REDASkiplistNode *node = nullptr;
    if (search(self, v, &node)) {
      *exists = 1;
      return node;
    }
    SNIL_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "inconsistent interval list");
    return nullptr;
  }
  if (matches(last, userData)) {
    last->lastSn = *sn;
    REDASequenceNumberIntervalList_updateExpiration(self, last, expiration);
    return last->skiplistNode;
  }
  // lastSn is below v here, so adding one cannot wrap.
  REDASequenceNumber first = snOf(plusOne(valueOf(last->lastSn)));
  REDASkiplistNode *node = REDASequenceNumberIntervalList_createInterval(self, &first, sn, userData, expiration);
  if (node == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "interval");
  }
  return node;
}

int REDASequenceNumberIntervalList_assertInterval(List *self, int *changed, const REDASequenceNumber *firstSn,
                                                  const REDASequenceNumber *lastSn, const REDABuffer *userData,
                                                  const QEXNtpTime *expiration) {
  const char *const METHOD = "REDASequenceNumberIntervalList_assertInterval";
  // The nested conditional compares lastSn with firstSn, high words first and then low words; a
  // negative result means a reversed range, which is refused.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      self == ((void *)0) || self->intervalPool == ((void *)0) || firstSn == ((void *)0) ||
                          lastSn == ((void *)0) ||
                          ((((lastSn)->high) > ((firstSn)->high))
                               ? 1
                               : ((((lastSn)->high) < ((firstSn)->high))
                                      ? -1
                                      : ((((lastSn)->low) > ((firstSn)->low))
                                             ? 1
                                             : ((((lastSn)->low) < ((firstSn)->low)) ? -1 : 0)))) < 0,
                      return 0);
  int ignored = 0;
  int *grew = changed != nullptr ? changed : &ignored;
  *grew = 0;
  QEXLog_preconditionNoText(REDALog_g_module, SUB, METHOD, isGiven(userData) && self->userDataPool == nullptr,
                            return 0);

  int exists = 0;
  // An ordered list fills up to lastSn by itself, so the first number is not needed, and a range
  // of one number has no gaps to close.
  if (valueOf(*firstSn) == valueOf(*lastSn) || self->ordered) {
    REDASkiplistNode *node =
        REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(self, &exists, lastSn, userData, expiration);
    if (node != nullptr && !exists) {
      *grew = 1;
    }
    return node != nullptr ? 1 : 0;
  }

  REDASkiplistNode *rNode =
      REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData(self, &exists, firstSn, userData,
                                                                              expiration);
  if (rNode == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_ADD_FAILURE_s, "interval beginning");
    return 0;
  }
  if (!exists) {
    *grew = 1;
  }
  REDASkiplistNode *lastNode = nullptr;
  // R was just asserted, so the list cannot be empty here.
  SNIL_PRECONDITION_TEXT(METHOD, !REDASkiplist_gotoLastNode(&self->_skiplist, &lastNode),
                         "!nodeExists || currentNode == ((void *)0)", return 0);
  Interval *r = intervalOf(rNode);
  // With nothing after R there are no gaps to walk: the range either ends inside R or R can simply
  // be stretched. If R's user data differ, the general path below adds the rest after it.
  if (lastNode == rNode) {
    if (valueOf(r->lastSn) >= valueOf(*lastSn)) {
      return 1;
    }
    if (matches(r, userData)) {
      r->lastSn = *lastSn;
      *grew = 1;
      return 1;
    }
  }

  // R survives this call: it starts at or before firstSn, so in a join it can be the earlier
  // interval that is kept but not the later one that is deleted.
  REDASkiplistNode *sNode =
      REDASequenceNumberIntervalList_assertExplicitSequenceNumberWithUserData(self, &exists, lastSn, userData,
                                                                              expiration);
  if (sNode == nullptr) {
    SNIL_LOG(METHOD, QEX_LOG_ADD_FAILURE_s, "interval end");
    return 0;
  }
  if (!exists) {
    *grew = 1;
  }
  // lastSn lay inside R or was joined to it, so nothing is left between the two.
  if (sNode == rNode) {
    return 1;
  }

  // Fill the gaps between R and S. A run of matching intervals becomes one interval starting at
  // pending; gaps next to a non-matching interval become new intervals of the given user data.
  bool prevMatches = matches(r, userData);
  // pending is where the next interval to be written starts: at R's own start when R belongs to
  // the run, otherwise at the number after R. It stays put while matching intervals follow one
  // another.
  int64_t pending = prevMatches ? valueOf(r->firstSn) : plusOne(valueOf(r->lastSn));
  REDASkiplistNode *prevNode = rNode;
  for (;;) {
    REDASkiplistNode *currentNode = prevNode;
    // S lies after R and ends the loop when reached, so a missing next node means a broken list.
    SNIL_PRECONDITION_TEXT(METHOD, !REDASkiplist_gotoNextNode(&self->_skiplist, &currentNode),
                           "!nodeExists || currentNode == ((void *)0)", return 0);
    Interval *prev = intervalOf(prevNode);
    Interval *current = intervalOf(currentNode);
    if (plusOne(valueOf(prev->lastSn)) < valueOf(current->firstSn)) {
      *grew = 1;  // a gap that this assert fills
    }
    bool currentMatches = matches(current, userData);
    bool isLast = currentNode == sNode;
    if (currentMatches) {
      if (prevMatches) {
        // prev's range is carried on in pending, so its interval can go; currentNode was fetched
        // beforehand and stays valid. Asserting 2..9 over plain 1..2, 5..6 and 9..9 removes the
        // first two and widens the last to 1..9.
        REDASequenceNumberIntervalList_deleteInterval(self, prev);
      }
      if (isLast) {
        // The run ends in S, which takes it over from pending; the run's earlier members are
        // deleted by now, so the new first number overlaps nothing.
        current->firstSn = snOf(pending);
        break;
      }
    } else {
      // current follows another interval, so its first number is above INT64_MIN and this cannot
      // wrap.
      int64_t gapLast = minusOne(valueOf(current->firstSn));
      if (prevMatches) {
        // A non-matching interval ends the run, and the run's last member is stretched to cover it
        // from pending up to the number before current.
        prev->firstSn = snOf(pending);
        prev->lastSn = snOf(gapLast);
        REDASequenceNumberIntervalList_updateExpiration(self, prev, expiration);
      } else if (pending <= gapLast) {
        REDASequenceNumber gapFirst = snOf(pending);
        REDASequenceNumber gapEnd = snOf(gapLast);
        if (REDASequenceNumberIntervalList_createInterval(self, &gapFirst, &gapEnd, userData, expiration) ==
            nullptr) {
          SNIL_LOG(METHOD, QEX_LOG_ADD_FAILURE_s, "interval");
          return 0;
        }
      }
      // This wraps only when current ends at INT64_MAX; current is then S, the loop stops and
      // pending is not read again.
      pending = plusOne(valueOf(current->lastSn));
      if (isLast) {
        break;
      }
    }
    prevNode = currentNode;
    prevMatches = currentMatches;
  }
  return 1;
}

// Succeeds when sn is not held. Otherwise the whole interval is deleted and what lies on either
// side of sn is asserted again: removing 5 from an unordered list's 3..9 leaves 3..4 and 6..9. The
// parts are asserted without user data or expiration.
int REDASequenceNumberIntervalList_deleteSequenceNumber(List *self, const REDASequenceNumber *sn) {
  const char *const METHOD = "REDASequenceNumberIntervalList_deleteSequenceNumber";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, self == ((void *)0) || sn == ((void *)0), return 0);
  int64_t v = valueOf(*sn);
  REDASkiplistNode *node = nullptr;
  if (!search(self, v, &node)) {
    return 1;
  }
  Interval *interval = intervalOf(node);
  // Both ends are copied out because deleteInterval returns the interval to its pool.
  int64_t first = valueOf(interval->firstSn);
  int64_t last = valueOf(interval->lastSn);
  REDASequenceNumberIntervalList_deleteInterval(self, interval);
  if (first == last) {
    return 1;
  }
  bool ok = true;
  // v is above first here, so v - 1 cannot overflow; in the same way v + 1 is formed only when v
  // is below last.
  if (v != first) {
    REDASequenceNumber f = snOf(first);
    REDASequenceNumber l = snOf(v - 1);
    ok = REDASequenceNumberIntervalList_assertInterval(self, nullptr, &f, &l, nullptr, nullptr) != 0;
  }
  if (ok && v != last) {
    REDASequenceNumber f = snOf(v + 1);
    REDASequenceNumber l = snOf(last);
    ok = REDASequenceNumberIntervalList_assertInterval(self, nullptr, &f, &l, nullptr, nullptr) != 0;
  }
  if (!ok) {
    SNIL_LOG(METHOD, QEX_LOG_ASSERT_FAILURE_s, "sn interval");
    return 0;
  }
  return 1;
}

// Intervals whose user data were invalidated count as well, since the search looks at the numbers
// alone.
int REDASequenceNumberInterval_containsSequenceNumber(List *self, const REDASequenceNumber *sn) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberInterval_containsSequenceNumber",
                      self == ((void *)0) || sn == ((void *)0), return 0);
  REDASkiplistNode *node = nullptr;
  return search(self, valueOf(*sn), &node) ? 1 : 0;
}

// Starts the walk whose position is kept in the list itself, so a list has one such walk at a
// time. The loops in this module use firstNode and nextNode instead and leave that position
// undisturbed.
REDASequenceNumberListInterval *REDASequenceNumberIntervalList_getFirstInterval(List *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_getFirstInterval", self == ((void *)0),
                      return nullptr);
  REDASkiplist_gotoTopNode(&self->_skiplist, &self->iterationNode);
  if (!REDASkiplist_gotoNextNode(&self->_skiplist, &self->iterationNode)) {
    return nullptr;
  }
  return intervalOf(self->iterationNode);
}

// Relies on deleteInterval to step the position back, so the interval just returned may be deleted
// during the walk.
REDASequenceNumberListInterval *REDASequenceNumberIntervalList_getNextInterval(List *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_getNextInterval", self == ((void *)0),
                      return nullptr);
  // A null position means that no walk was started or that clear ended it.
  if (self->iterationNode == nullptr || !REDASkiplist_gotoNextNode(&self->_skiplist, &self->iterationNode)) {
    return nullptr;
  }
  return intervalOf(self->iterationNode);
}

REDASequenceNumberListInterval *REDASequenceNumberIntervalList_getLastInterval(List *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_getLastInterval", self == ((void *)0),
                      return nullptr);
  REDASkiplistNode *node = nullptr;
  return REDASkiplist_gotoLastNode(&self->_skiplist, &node) ? intervalOf(node) : nullptr;
}

int32_t REDASequenceNumberIntervalList_getIntervalCount(List *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_getIntervalCount", self == ((void *)0),
                      return 0);
  return REDASkiplist_getNodeCount(&self->_skiplist);
}

uint64_t REDASequenceNumberIntervalList_getSampleCount(List *self) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_getSampleCount", self == ((void *)0),
                      return 0);
  uint64_t count = 0;
  for (REDASkiplistNode *node = firstNode(self); node != nullptr; node = nextNode(self, node)) {
    const Interval *interval = intervalOf(node);
    // The ends are subtracted as unsigned, since a signed difference could overflow for a wide
    // interval. Intervals 3..5 and 9..9 add 3 and 1.
    count += static_cast<uint64_t>(valueOf(interval->lastSn)) - static_cast<uint64_t>(valueOf(interval->firstSn)) + 1;
  }
  return count;
}

// For intervals -3..0, 1..4, 5..6 and 9..9 the result is 6: the first is passed over, the next two
// touch, and 9 lies beyond 7. User data play no part. A list that does not hold 1 gives 0.
void REDASequenceNumberIntervalList_findLowestContiguousNumber(List *self, REDASequenceNumber *result) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_findLowestContiguousNumber",
                      self == ((void *)0) || result == ((void *)0), return);
  // Intervals that end before 1 are passed over, and one that holds 1 counts from 1 on: the
  // result is the end of the run of numbers held from 1, whatever lies before it.
  int64_t contiguous = 0;
  for (REDASkiplistNode *node = firstNode(self); node != nullptr; node = nextNode(self, node)) {
    const Interval *interval = intervalOf(node);
    if (valueOf(interval->lastSn) < 1) {
      continue;
    }
    // contiguous is 0 at first, so the run has to begin at or before 1.
    if (valueOf(interval->firstSn) > plusOne(contiguous)) {
      break;
    }
    contiguous = valueOf(interval->lastSn);
  }
  *result = snOf(contiguous);
}

namespace {

// Asserts the source intervals into self one by one, with their own user data and expiration or
// with the caller's. The source must be another list, because the asserts may add and delete nodes
// under the walk. A failure stops the merge but keeps what was already merged.
int mergeFrom(List *self, int *modified, List *srcLst, bool ownUserData, const REDABuffer *userData,
              const QEXNtpTime *expiration, const char *method) {
  QEXLog_precondition(REDALog_g_module, SUB, method,
                      self == ((void *)0) || self->intervalPool == ((void *)0) || srcLst == ((void *)0) ||
                          self == srcLst,
                      return 0);
  int ignored = 0;
  int *any = modified != nullptr ? modified : &ignored;
  *any = 0;
  for (REDASkiplistNode *node = firstNode(srcLst); node != nullptr; node = nextNode(srcLst, node)) {
    const Interval *source = intervalOf(node);
    int changed = 0;
    int ok = ownUserData ? REDASequenceNumberIntervalList_assertInterval(self, &changed, &source->firstSn,
                                                                         &source->lastSn, &source->userData,
                                                                         &source->expirationTime)
                         : REDASequenceNumberIntervalList_assertInterval(self, &changed, &source->firstSn,
                                                                         &source->lastSn, userData, expiration);
    if (!ok) {
      SNIL_LOG(method, QEX_LOG_ANY_FAILURE_s, "assert sn interval");
      return 0;
    }
    if (changed) {
      *any = 1;
    }
  }
  return 1;
}

// The checks and the clearing of out that begin intersect and substract.
bool startSetOperation(List *out, List *il1, List *il2, const char *method) {
  QEXLog_precondition(REDALog_g_module, SUB, method,
                      out == ((void *)0) || il1 == ((void *)0) || il2 == ((void *)0), return false);
  // out is cleared first: it must not be one of the inputs.
  QEXLog_precondition(REDALog_g_module, SUB, method, out == il1 || out == il2, return false);
  REDASequenceNumberIntervalList_clear(out);
  return true;
}

}  // namespace

// Source intervals that carry user data need a user data pool in self, or the assert refuses them.
int REDASequenceNumberIntervalList_merge(List *self, int *modified, List *srcLst) {
  return mergeFrom(self, modified, srcLst, true, nullptr, nullptr, "REDASequenceNumberIntervalList_merge");
}

// The given user data and expiration are used in place of the source's; numbers that self already
// holds keep their own user data.
int REDASequenceNumberIntervalList_mergeWithUserData(List *self, int *modified, List *srcLst,
                                                     const REDABuffer *userData, const QEXNtpTime *expiration) {
  return mergeFrom(self, modified, srcLst, false, userData, expiration, "REDASequenceNumberIntervalList_mergeWithUserData");
}

// Walks both lists once, in step, and puts each overlap into out without user data. For 1..5 and
// 8..10 against 4..9 it yields 4..5 and 8..9.
int REDASequenceNumberIntervalList_intersect(List *out, List *il1, List *il2) {
  const char *const METHOD = "REDASequenceNumberIntervalList_intersect";
  if (!startSetOperation(out, il1, il2, METHOD)) {
    return 0;
  }
  REDASkiplistNode *a = firstNode(il1);
  REDASkiplistNode *b = firstNode(il2);
  while (a != nullptr && b != nullptr) {
    int64_t aFirst = valueOf(intervalOf(a)->firstSn), aLast = valueOf(intervalOf(a)->lastSn);
    int64_t bFirst = valueOf(intervalOf(b)->firstSn), bLast = valueOf(intervalOf(b)->lastSn);
    if (aLast < bFirst) {
      a = nextNode(il1, a);
    } else if (bLast < aFirst) {
      b = nextNode(il2, b);
    } else {
      if (!assertPlain(out, METHOD, aFirst > bFirst ? aFirst : bFirst, aLast < bLast ? aLast : bLast)) {
        return 0;
      }
      // The interval that ends first can meet nothing more, while the other may still overlap its
      // successor.
      if (aLast <= bLast) {
        a = nextNode(il1, a);
      } else {
        b = nextNode(il2, b);
      }
    }
  }
  return 1;
}

// Writes the numbers of il1 that are not in il2 to out, cutting il1's current interval C from the
// front as il2's intervals B pass. For 1..10 less 3..4 and 8..12, first 1..2 is written and C
// becomes 5..10, then 5..7 is written.
int REDASequenceNumberIntervalList_substract(List *out, List *il1, List *il2) {
  const char *const METHOD = "REDASequenceNumberIntervalList_substract";
  if (!startSetOperation(out, il1, il2, METHOD)) {
    return 0;
  }
  REDASkiplistNode *a = firstNode(il1);
  REDASkiplistNode *b = firstNode(il2);
  int64_t cFirst = 0, cLast = 0;  // the part of a's interval not yet decided
  if (a != nullptr) {
    cFirst = valueOf(intervalOf(a)->firstSn);
    cLast = valueOf(intervalOf(a)->lastSn);
  }
  // Moving on resets C to the whole next interval. At the end C keeps its old bounds, which the
  // loops do not read once a is null.
  auto nextA = [&] {
    a = nextNode(il1, a);
    if (a != nullptr) {
      cFirst = valueOf(intervalOf(a)->firstSn);
      cLast = valueOf(intervalOf(a)->lastSn);
    }
  };
  while (a != nullptr && b != nullptr) {
    int64_t bFirst = valueOf(intervalOf(b)->firstSn), bLast = valueOf(intervalOf(b)->lastSn);
    // The order of the branches matters: the later ones count on the earlier tests having failed.
    if (cFirst >= bFirst && cLast <= bLast) {  // inside B
      nextA();
    } else if (cLast < bFirst) {  // before B
      if (!assertPlain(out, METHOD, cFirst, cLast)) {
        return 0;
      }
      nextA();
    } else if (cFirst > bLast) {  // after B
      b = nextNode(il2, b);
    } else if (cFirst >= bFirst) {  // starts inside B, ends after it
      // C reaches past bLast here, or the first branch would have taken it, so the remainder is
      // not empty and plusOne cannot wrap.
      cFirst = plusOne(bLast);
      b = nextNode(il2, b);
    } else if (cLast > bLast) {  // B inside, C longer on both sides
      // cFirst is below bFirst, so the part before B has at least one number and minusOne cannot
      // wrap.
      if (!assertPlain(out, METHOD, cFirst, minusOne(bFirst))) {
        return 0;
      }
      cFirst = plusOne(bLast);
      b = nextNode(il2, b);
    } else {  // starts before B, ends inside it
      if (!assertPlain(out, METHOD, cFirst, minusOne(bFirst))) {
        return 0;
      }
      nextA();
    }
  }
  // il2 is used up, so the rest of il1 is written whole, beginning with whatever is left of a
  // trimmed C.
  while (a != nullptr) {
    if (!assertPlain(out, METHOD, cFirst, cLast)) {
      return 0;
    }
    nextA();
  }
  return 1;
}

// Drops the user data of intervals whose time is at or before now. The loop stops at the first
// entry not yet due, so an entry waits for those ahead of it; this suits expirations that do not
// decrease from one update to the next.
void REDASequenceNumberIntervalList_invalidateExpiredUserData(List *self, const QEXNtpTime *now) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_invalidateExpiredUserData",
                      self == ((void *)0) || now == ((void *)0), return);
  // Each invalidation takes the interval out of the list, so the front is always the next one.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&self->expirationList); n != nullptr;
       n = REDAInlineList_getFirst(&self->expirationList)) {
    // The cast relies on node being the first member of the interval structure.
    Interval *interval = reinterpret_cast<Interval *>(n);
    if (QEXNtpTime_compare(interval->expirationTime, *now) > 0) {
      break;
    }
    if (REDASequenceNumberIntervalList_invalidateIntervalUserData(self, interval->skiplistNode) == nullptr) {
      break;
    }
  }
}

// Keeps the interval's numbers but gives back its user data, and absorbs touching neighbours that
// were invalidated before. With 1..3 already invalidated, invalidating 4..6 leaves one interval
// 1..6. The given node is the one that survives, so the caller's pointer to it stays good.
REDASequenceNumberListInterval *REDASequenceNumberIntervalList_invalidateIntervalUserData(
    List *self, REDASkiplistNode *listIntervalNode) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASequenceNumberIntervalList_invalidateIntervalUserData",
                      self == ((void *)0) || self->intervalPool == ((void *)0) || listIntervalNode == ((void *)0) ||
                          listIntervalNode->userData == ((void *)0),
                      return nullptr);
  Interval *interval = intervalOf(listIntervalNode);
  // Touching invalidated neighbours join it; each goes before the interval takes its range, since
  // the list finds an interval by its first number.
  REDASkiplistNode *neighbour = listIntervalNode;
  if (REDASkiplist_gotoPreviousNode(&self->_skiplist, &neighbour)) {
    Interval *prev = intervalOf(neighbour);
    if (!prev->userDataValid && plusOne(valueOf(prev->lastSn)) == valueOf(interval->firstSn)) {
      REDASequenceNumber first = prev->firstSn;
      REDASequenceNumberIntervalList_deleteInterval(self, prev);
      interval->firstSn = first;
    }
  }
  neighbour = listIntervalNode;
  if (REDASkiplist_gotoNextNode(&self->_skiplist, &neighbour)) {
    Interval *next = intervalOf(neighbour);
    if (!next->userDataValid && valueOf(next->firstSn) == plusOne(valueOf(interval->lastSn))) {
      REDASequenceNumber last = next->lastSn;
      REDASequenceNumberIntervalList_deleteInterval(self, next);
      interval->lastSn = last;
    }
  }
  interval->userDataValid = 0;
  returnUserData(self, interval);
  // Once off the expiration list the interval is not visited again, which is what lets the loop in
  // invalidateExpiredUserData advance.
  if (interval->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(&self->expirationList, &interval->node);
  }
  return interval;
}

// Writes the intervals in ascending order into the caller's buffer, without user data or
// expiration. If they do not all fit, the result is 1 with the lowest ones when truncation is
// allowed, else 0. An empty list gives length 0 and needs no buffer memory.
int REDASequenceNumberIntervalList_toBuffer(List *self, REDABuffer *buffer, int32_t maximumLength, int mergeAdjacent,
                                            int allowTruncation) {
  const char *const METHOD = "REDASequenceNumberIntervalList_toBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, self == ((void *)0) || buffer == ((void *)0), return 0);
  buffer->length = 0;
  REDASkiplistNode *node = firstNode(self);
  while (node != nullptr) {
    // Widened to 64 bits so that the sum cannot overflow int32_t.
    if (static_cast<int64_t>(buffer->length) + REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE > maximumLength) {
      if (allowTruncation) {
        return 1;
      }
      SNIL_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "reached maximum buffer length");
      return 0;
    }
    QEXLog_precondition(REDALog_g_module, SUB, METHOD, buffer->pointer == ((void *)0), return 0);
    const Interval *interval = intervalOf(node);
    REDASequenceNumber first = interval->firstSn;
    REDASequenceNumber last = interval->lastSn;
    node = nextNode(self, node);
    // Touching intervals can stay apart in the list because of their user data, which are not
    // written, so 1..3 and 4..6 can share the entry 1..6.
    while (mergeAdjacent && node != nullptr && valueOf(intervalOf(node)->firstSn) == plusOne(valueOf(last))) {
      last = intervalOf(node)->lastSn;
      node = nextNode(self, node);
    }
    char *entry = buffer->pointer + buffer->length;
    // An entry holds the first number's high and low words and then the last number's, in the
    // host's byte order; fromBuffer reads the same layout.
    std::memcpy(entry, &first.high, 4);
    std::memcpy(entry + 4, &first.low, 4);
    std::memcpy(entry + 8, &last.high, 4);
    std::memcpy(entry + 12, &last.low, 4);
    buffer->length += REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE;
  }
  return 1;
}

// Adds the entries to whatever the list already holds, without user data. When an entry fails,
// those before it stay in the list.
int REDASequenceNumberIntervalList_fromBuffer(List *self, const REDABuffer *buffer) {
  const char *const METHOD = "REDASequenceNumberIntervalList_fromBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, self == ((void *)0) || buffer == ((void *)0), return 0);
  if (buffer->length < 0 || buffer->length % REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE != 0) {
    SNIL_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "incorrect buffer length");
    return 0;
  }
  QEXLog_precondition(REDALog_g_module, SUB, METHOD, buffer->length > 0 && buffer->pointer == ((void *)0), return 0);
  for (int32_t at = 0; at < buffer->length; at += REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE) {
    const char *entry = buffer->pointer + at;
    REDASequenceNumber first;
    REDASequenceNumber last;
    std::memcpy(&first.high, entry, 4);
    std::memcpy(&first.low, entry + 4, 4);
    std::memcpy(&last.high, entry + 8, 4);
    std::memcpy(&last.low, entry + 12, 4);
    // An entry whose last number is below its first is refused by the precondition in
    // assertInterval.
    if (!REDASequenceNumberIntervalList_assertInterval(self, nullptr, &first, &last, nullptr, nullptr)) {
      SNIL_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "assert sn interval");
      return 0;
    }
  }
  return 1;
}

// Writes to stdout in the form {[1,4][6,9]}, and nothing at all for a null list.
void REDASequenceNumberIntervalList_print(List *self) {
  if (self == nullptr) {
    return;
  }
  std::fputs("{", stdout);
  for (REDASkiplistNode *node = firstNode(self); node != nullptr; node = nextNode(self, node)) {
    const Interval *interval = intervalOf(node);
    // A double holds integers exactly up to 2^53; larger numbers may be printed rounded.
    std::printf("[%.0f,%.0f]", static_cast<double>(valueOf(interval->firstSn)),
                static_cast<double>(valueOf(interval->lastSn)));
  }
  std::fputs("}", stdout);
}
