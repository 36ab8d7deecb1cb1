// Member collections over structure inheritance chains and unions.
#include "types/type_object_member_collection.h"

#include <cstring>

#include "platform/heap.h"
#include "types/type_library.h"
#include "types/type_object_log.h"

namespace {

// Presents the members of a structure and its bases, or of a union, as one ordered run, whichever
// sequence type holds them. A collection stores pointers to member sequences and a proxy, a pair
// of functions that read an untyped sequence's length and elements. Members are not copied, so the
// type records must outlive the collection. A create function comes first, sequences are then
// added for structures, lookups and iterators follow, and finalize comes last. An iterator holds
// only a collection pointer and two indexes, so it depends on the collection staying in place and
// unchanged.
QEXCdrTypeObjectMember *structureReference(void *sequence, int32_t index) {
  return QEXCdrTypeObjectMemberSeq_get_reference(static_cast<QEXCdrTypeObjectMemberSeq *>(sequence), index);
}
int32_t structureLength(void *sequence) {
  return QEXCdrTypeObjectMemberSeq_get_length(static_cast<QEXCdrTypeObjectMemberSeq *>(sequence));
}
// Element 0 of a union's sequence is the discriminator, so index 0 here means element 1 of the
// sequence. The result converts to the common member type, which lets unions and structures share
// the lookup code.
QEXCdrTypeObjectMember *unionReference(void *sequence, int32_t index) {
  return QEXCdrTypeObjectUnionMemberSeq_get_reference(static_cast<QEXCdrTypeObjectUnionMemberSeq *>(sequence),
                                                      index + 1);
}
int32_t unionLength(void *sequence) {
  const int32_t n = QEXCdrTypeObjectUnionMemberSeq_get_length(static_cast<QEXCdrTypeObjectUnionMemberSeq *>(sequence));
  // The discriminator is not counted: a sequence of 4 elements has 3 members. An empty sequence
  // gives 0 rather than -1.
  return n > 0 ? n - 1 : 0;
}

bool isKey(const QEXCdrTypeObjectMember *m) { return (m->property.flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY) != 0; }

// The structure that base_type names, resolved through aliases; null (logged) when it cannot be.
QEXCdrTypeObjectStructureType *baseStructure(QEXCdrTypeObject *typeObject, QEXCdrTypeObjectStructureType *s,
                                             const char *method) {
  QEXCdrTypeObjectTypeId resolved;
  QEXCdrTypeObjectTypeLibraryElement *element = nullptr;
  // The lookup can succeed without handing back an element, so both outcomes are tested before
  // element is read below.
  if (!QEXCdrTypeObject_find_type_resolving_alias(typeObject, &s->base_type, &resolved, &element) ||
      element == nullptr) {
    QEX_TO_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "Nonexistent base type id");
    return nullptr;
  }
  // Selecting structure_type from the union _u is valid only for this kind, so any other kind must
  // be turned away first.
  if (element->_d != QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT) {
    QEX_TO_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "Struct base type is not a struct");
    return nullptr;
  }
  return &element->_u.structure_type;
}

// The chain from structType up to its root: levels[0] = structType. The number of levels, or -1.
int32_t baseChain(QEXCdrTypeObject *typeObject, QEXCdrTypeObjectStructureType *structType,
                  QEXCdrTypeObjectStructureType **levels, const char *method) {
  // For C derived from B derived from A, levels becomes {C, B, A} and the result is 3. Passing
  // null for levels only counts, which getBaseClassCount uses.
  int32_t count = 0;
  QEXCdrTypeObjectStructureType *current = structType;
  while (true) {
    if (levels != nullptr) {
      levels[count] = current;
    }
    ++count;
    // A base_type discriminator of 0 marks a root. This test precedes the depth check, so a chain
    // of exactly QEX_CDR_TYPE_OBJECT_MAX_DEPTH + 1 levels is still accepted.
    if (current->base_type._d == 0) {
      return count;
    }
    // A cycle such as A to B to A never reaches a root and ends here. The check also bounds the
    // writes to levels: the highest index stored is QEX_CDR_TYPE_OBJECT_MAX_DEPTH, so a caller's
    // array needs one element more than that.
    if (count > QEX_CDR_TYPE_OBJECT_MAX_DEPTH) {
      QEX_TO_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "base type chain too long or cyclic");
      return -1;
    }
    current = baseStructure(typeObject, current, method);
    if (current == nullptr) {
      return -1;
    }
  }
}

// Expects the iterator to be named self in the enclosing function. The order matters, since the
// null checks must run before the later conditions dereference the pointers. A sequence index
// equal to _sequenceCount passes because that is the end position.
#define QEX_MC_CHECK_ITERATOR(METHOD, ACTION)                                                                   \
  QEX_TO_PRECONDITION(METHOD, self == (0), ACTION);                                                             \
  QEX_TO_PRECONDITION(METHOD, self->_relatedCollection == (0), ACTION);                                        \
  QEX_TO_PRECONDITION(METHOD, self->_sequenceIndex < 0, ACTION);                                               \
  QEX_TO_PRECONDITION(METHOD, self->_memberIndex < 0, ACTION);                                                 \
  QEX_TO_PRECONDITION(METHOD, self->_sequenceIndex > self->_relatedCollection->_sequenceCount, ACTION)

}  // namespace

// The two proxies are matched to a sequence type by the caller alone. The accessors cast from void
// *, so pairing a proxy with the other kind of sequence is not detected.
const QEXCdrTypeObjectMemberSeqProxy QEXCdrTypeObjectMemberSeqProxy_g_structure = {&structureReference,
                                                                                   &structureLength};
const QEXCdrTypeObjectMemberSeqProxy QEXCdrTypeObjectMemberSeqProxy_g_union = {&unionReference, &unionLength};

// Each precondition names the failing case, so a condition that holds makes the function return 0.
// maxSize is the number of sequences the collection can take, not of members. Earlier field values
// are overwritten unread, so a collection that owns a buffer has to be finalized before it is
// created again.
int QEXCdrTypeObjectMemberCollection_createAllocatingBuffer(QEXCdrTypeObjectMemberCollection *self,
                                                            const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy,
                                                            int32_t maxSize) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollection_createAllocatingBuffer";
  QEX_TO_PRECONDITION(METHOD, self == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, memberSeqProxy == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, maxSize <= 0, return 0);
  void **buffer = nullptr;
  if (QEXOsapiHeap_allocateArray(&buffer, static_cast<size_t>(maxSize), "struct QEXCdrTypeObjectMemberSeq *") ==
      nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate array");
    return 0;
  }
  self->_memberSequences = buffer;
  // The proxy is stored by value, so the caller's proxy object need not outlive this call.
  self->_memberSeqProxy = *memberSeqProxy;
  self->_sequenceCount = 0;
  self->_memberCount = 0;
  self->_ownsBuffer = true;
  self->_singleSequence = nullptr;
  return 1;
}

// The buffer stays the caller's: it must remain valid while the collection is in use, and finalize
// only forgets it. Its capacity is not passed in, so the caller has to make sure it has a slot for
// each non-empty sequence to be added.
int QEXCdrTypeObjectMemberCollection_createFromLoanedBuffer(QEXCdrTypeObjectMemberCollection *self,
                                                            const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy,
                                                            void **buffer) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollection_createFromLoanedBuffer";
  QEX_TO_PRECONDITION(METHOD, self == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, memberSeqProxy == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, buffer == (0), return 0);
  self->_memberSequences = buffer;
  self->_memberSeqProxy = *memberSeqProxy;
  self->_sequenceCount = 0;
  self->_memberCount = 0;
  self->_ownsBuffer = false;
  self->_singleSequence = nullptr;
  return 1;
}

int QEXCdrTypeObjectMemberCollection_createFromSequence(QEXCdrTypeObjectMemberCollection *self,
                                                        const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy,
                                                        void *theSequence) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollection_createFromSequence";
  QEX_TO_PRECONDITION(METHOD, self == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, memberSeqProxy == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, theSequence == (0), return 0);
  self->_singleSequence = theSequence;
  // The array of sequences is the collection's own _singleSequence field, a one-slot array inside
  // the struct. A plain struct copy would therefore still point into the original, so a collection
  // built this way should not be copied or moved.
  self->_memberSequences = &self->_singleSequence;
  self->_memberSeqProxy = *memberSeqProxy;
  self->_sequenceCount = 1;
  self->_memberCount = memberSeqProxy->getLengthFnc(theSequence);
  self->_ownsBuffer = false;
  return 1;
}

// The collection keeps the pointer, not the contents, and there is no capacity test; the buffer
// must have been sized for the number of non-empty sequences.
int QEXCdrTypeObjectMemberCollection_addSequence(QEXCdrTypeObjectMemberCollection *self, void *sequence) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollection_addSequence";
  QEX_TO_PRECONDITION(METHOD, self == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, sequence == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, self->_memberSequences == (0), return 0);
  // A collection made from a single sequence has just the one embedded slot, already taken, so
  // nothing can be added to it.
  QEX_TO_PRECONDITION(METHOD, self->_singleSequence != (0), return 0);
  const int32_t length = self->_memberSeqProxy.getLengthFnc(sequence);
  // Empty sequences take no slot. Iterators depend on this when they step into the next sequence,
  // because they expect a member at index 0 there.
  if (length > 0) {
    self->_memberSequences[self->_sequenceCount++] = sequence;
    // The total is taken when the sequence is added. Members appended to that sequence later show
    // up in iteration, which reads the length afresh, but not in this count.
    self->_memberCount += length;
  }
  return 1;
}

// Only the counts are reset. The buffer, its ownership and the proxy remain, so the collection can
// be filled again without another create call.
void QEXCdrTypeObjectMemberCollection_clear(QEXCdrTypeObjectMemberCollection *self) {
  QEX_TO_PRECONDITION("QEXCdrTypeObjectMemberCollection_clear", self == (0), return);
  self->_sequenceCount = 0;
  self->_memberCount = 0;
}

// Resetting the fields makes a second call harmless and leaves _memberSequences null, as
// getAllMembersAlloc requires of a collection it is to fill.
void QEXCdrTypeObjectMemberCollection_finalize(QEXCdrTypeObjectMemberCollection *self) {
  QEX_TO_PRECONDITION("QEXCdrTypeObjectMemberCollection_finalize", self == (0), return);
  if (self->_ownsBuffer && self->_memberSequences != nullptr) {
    QEXOsapiHeap_freeArray(self->_memberSequences);
  }
  self->_ownsBuffer = false;
  self->_memberSequences = nullptr;
  self->_sequenceCount = 0;
  self->_memberCount = 0;
  self->_singleSequence = nullptr;
}

// Sequences are searched in the order they were added, and the first match wins. After
// getAllMembers that order is root first, so a base's member is found before a derived one with
// the same id.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollection_findMemberById(QEXCdrTypeObjectMemberCollection *self,
                                                                        QEXCdrTypeObjectMemberId memberId) {
  QEX_TO_PRECONDITION("QEXCdrTypeObjectMemberCollection_findMemberById", self == (0), return nullptr);
  for (int32_t s = 0; s < self->_sequenceCount; ++s) {
    QEXCdrTypeObjectMember *m =
        QEXCdrTypeObjectMemberSeqInterface_findMemberById(self->_memberSequences[s], &self->_memberSeqProxy, memberId);
    if (m != nullptr) {
      return m;
    }
  }
  return nullptr;
}

// Follows the same order as the search by id, so the first sequence that has the name decides the
// result.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollection_findMemberByName(QEXCdrTypeObjectMemberCollection *self,
                                                                          const char *name) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollection_findMemberByName";
  QEX_TO_PRECONDITION(METHOD, self == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, name == (0), return nullptr);
  for (int32_t s = 0; s < self->_sequenceCount; ++s) {
    QEXCdrTypeObjectMember *m =
        QEXCdrTypeObjectMemberSeqInterface_findMemberByName(self->_memberSequences[s], &self->_memberSeqProxy, name);
    if (m != nullptr) {
      return m;
    }
  }
  return nullptr;
}

namespace {
// Shared by the three iterator getters, which differ in the step function and the starting
// position. The iterator keeps the address of the collection, so the collection must stay where it
// is for as long as the iterator is used.
int startIterator(QEXCdrTypeObjectMemberCollection *self, QEXCdrTypeObjectMemberCollectionIterator *iter,
                  QEXCdrTypeObjectMember *(*next)(QEXCdrTypeObjectMemberCollectionIterator *), bool atEnd,
                  const char *method) {
  QEX_TO_PRECONDITION(method, self == (0), return 0);
  QEX_TO_PRECONDITION(method, iter == (0), return 0);
  iter->_getNextFnc = next;
  iter->_relatedCollection = self;
  // The end position is one past the last sequence with member index 0, the same state nextMember
  // reaches after the last member. For an empty collection, start and end are equal.
  iter->_sequenceIndex = atEnd ? self->_sequenceCount : 0;
  iter->_memberIndex = 0;
  return 1;
}
}  // namespace

int QEXCdrTypeObjectMemberCollection_getIterator(QEXCdrTypeObjectMemberCollection *self,
                                                 QEXCdrTypeObjectMemberCollectionIterator *iter) {
  return startIterator(self, iter, &QEXCdrTypeObjectMemberCollectionIterator_nextMember, false,
                       "QEXCdrTypeObjectMemberCollection_getIterator");
}

// Only next filters by key. Calling previous on this iterator steps through non-key members as
// well.
int QEXCdrTypeObjectMemberCollection_getKeyMemberIterator(QEXCdrTypeObjectMemberCollection *self,
                                                          QEXCdrTypeObjectMemberCollectionIterator *iter) {
  return startIterator(self, iter, &QEXCdrTypeObjectMemberCollectionIterator_nextKeyMember, false,
                       "QEXCdrTypeObjectMemberCollection_getKeyMemberIterator");
}

// Meant for walking backwards: previous yields the last member first, while next returns null
// straight away.
int QEXCdrTypeObjectMemberCollection_getEndIterator(QEXCdrTypeObjectMemberCollection *self,
                                                    QEXCdrTypeObjectMemberCollectionIterator *iter) {
  return startIterator(self, iter, &QEXCdrTypeObjectMemberCollectionIterator_nextMember, true,
                       "QEXCdrTypeObjectMemberCollection_getEndIterator");
}

// Scans the sequences on each call, unlike getMemberCount, which returns a stored total.
int32_t QEXCdrTypeObjectMemberCollection_countKeyMembers(QEXCdrTypeObjectMemberCollection *self) {
  if (self == nullptr) {
    return 0;
  }
  int32_t count = 0;
  for (int32_t s = 0; s < self->_sequenceCount; ++s) {
    count += QEXCdrTypeObjectMemberSeqInterface_countKeyMembers(self->_memberSequences[s], &self->_memberSeqProxy);
  }
  return count;
}

int32_t QEXCdrTypeObjectMemberCollection_getMemberCount(const QEXCdrTypeObjectMemberCollection *self) {
  return self == nullptr ? 0 : self->_memberCount;
}

// Dispatches through the function chosen when the iterator was obtained, so the same loop serves
// plain and key iteration.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_next(QEXCdrTypeObjectMemberCollectionIterator *self) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollectionIterator_next";
  QEX_TO_PRECONDITION(METHOD, self == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, self->_getNextFnc == (0), return nullptr);
  return self->_getNextFnc(self);
}

// Reads the member at the current position without moving. At the end position it returns null
// without logging, which is how nextMember tells that it has finished.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_get(QEXCdrTypeObjectMemberCollectionIterator *self) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollectionIterator_get";
  QEX_MC_CHECK_ITERATOR(METHOD, return nullptr);
  QEXCdrTypeObjectMemberCollection *c = self->_relatedCollection;
  if (c->_sequenceCount == 0 || self->_sequenceIndex == c->_sequenceCount) {
    return nullptr;
  }
  void *sequence = c->_memberSequences[self->_sequenceIndex];
  QEX_TO_PRECONDITION(METHOD,
                      self->_memberIndex >= self->_relatedCollection->_memberSeqProxy .getLengthFnc(sequence),
                      return nullptr);
  return c->_memberSeqProxy.getReferenceFnc(sequence, self->_memberIndex);
}

// Returns the current member and then advances. With sequences of 2 and 3 members the positions
// run (0,0), (0,1), (1,0), (1,1), (1,2) and finally (2,0), the end.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_nextMember(
    QEXCdrTypeObjectMemberCollectionIterator *self) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollectionIterator_nextMember";
  QEX_MC_CHECK_ITERATOR(METHOD, return nullptr);
  QEXCdrTypeObjectMember *m = QEXCdrTypeObjectMemberCollectionIterator_get(self);
  if (m == nullptr) {
    return nullptr;
  }
  QEXCdrTypeObjectMemberCollection *c = self->_relatedCollection;
  self->_memberIndex += 1;
  // Moving on as soon as the sequence is used up keeps the position either on a member or at the
  // end, which get relies on.
  if (self->_memberIndex == c->_memberSeqProxy.getLengthFnc(c->_memberSequences[self->_sequenceIndex])) {
    self->_memberIndex = 0;
    self->_sequenceIndex += 1;
  }
  return m;
}

// Non-key members are consumed on the way, so after a null result the iterator stands at the end.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_nextKeyMember(
    QEXCdrTypeObjectMemberCollectionIterator *self) {
  QEXCdrTypeObjectMember *m;
  while ((m = QEXCdrTypeObjectMemberCollectionIterator_nextMember(self)) != nullptr) {
    if (isKey(m)) {
      return m;
    }
  }
  return nullptr;
}

// Moves back first and then returns the member it lands on, the reverse of nextMember. A next
// followed by a previous therefore returns the same member twice.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_previous(
    QEXCdrTypeObjectMemberCollectionIterator *self) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberCollectionIterator_previous";
  QEX_MC_CHECK_ITERATOR(METHOD, return nullptr);
  QEXCdrTypeObjectMemberCollection *c = self->_relatedCollection;
  if (c->_sequenceCount == 0) {
    return nullptr;
  }
  // From the end, the position becomes one past the last member of the last sequence, so the
  // common decrement below lands on that member. With sequences of 2 and 3 members, (2,0) becomes
  // (1,3) and then (1,2).
  if (self->_sequenceIndex == c->_sequenceCount) {
    self->_sequenceIndex = c->_sequenceCount - 1;
    self->_memberIndex = c->_memberSeqProxy.getLengthFnc(c->_memberSequences[self->_sequenceIndex]);
    QEX_TO_PRECONDITION(METHOD, self->_memberIndex == 0, return nullptr);
  }
  // At the very first member there is nothing before it. Returning here leaves the position
  // unchanged and keeps _sequenceIndex from dropping below 0 in the next step.
  if (self->_sequenceIndex == 0 && self->_memberIndex == 0) {
    return nullptr;
  }
  self->_memberIndex -= 1;
  // The position was at the start of a sequence, so it wraps to the last member of the one before:
  // (1,0) becomes (0,1) when the first sequence has 2 members.
  if (self->_memberIndex == -1) {
    self->_sequenceIndex -= 1;
    self->_memberIndex = c->_memberSeqProxy.getLengthFnc(c->_memberSequences[self->_sequenceIndex]) - 1;
  }
  return c->_memberSeqProxy.getReferenceFnc(c->_memberSequences[self->_sequenceIndex], self->_memberIndex);
}

// Works on one sequence through the proxy, so for a union the discriminator is not searched and
// its id cannot match.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberSeqInterface_findMemberById(
    void *sequence, const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy, QEXCdrTypeObjectMemberId memberId) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberSeqInterface_findMemberById";
  QEX_TO_PRECONDITION(METHOD, sequence == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, memberSeqProxy == (0), return nullptr);
  const int32_t n = memberSeqProxy->getLengthFnc(sequence);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectMember *member = memberSeqProxy->getReferenceFnc(sequence, i);
    QEX_TO_PRECONDITION(METHOD, member == (0), return nullptr);
    if (member->property.member_id == memberId) {
      return member;
    }
  }
  return nullptr;
}

QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberSeqInterface_findMemberByName(
    void *sequence, const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy, const char *name) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberSeqInterface_findMemberByName";
  QEX_TO_PRECONDITION(METHOD, sequence == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, memberSeqProxy == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, name == (0), return nullptr);
  const int32_t n = memberSeqProxy->getLengthFnc(sequence);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectMember *member = memberSeqProxy->getReferenceFnc(sequence, i);
    QEX_TO_PRECONDITION(METHOD, member == (0), return nullptr);
    // A member without a name ends the search of this sequence with null, even if a later member
    // would match. The check must come before strcmp, which needs two valid strings.
    QEX_TO_PRECONDITION(METHOD, member->property.name == (0), return nullptr);
    if (strcmp(member->property.name, name) == 0) {
      return member;
    }
  }
  return nullptr;
}

// The caller owns the cursor: start *index at 0 and pass the same variable again to continue. It
// is advanced before the key test, so on return it already points past the member found.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberSeqInterface_findNextKeyMember(
    void *sequence, const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy, int32_t *index) {
  static const char *const METHOD = "QEXCdrTypeObjectMemberSeqInterface_findNextKeyMember";
  QEX_TO_PRECONDITION(METHOD, sequence == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, memberSeqProxy == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, index == (0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, *index < 0, return nullptr);
  const int32_t n = memberSeqProxy->getLengthFnc(sequence);
  while (*index < n) {
    QEXCdrTypeObjectMember *member = memberSeqProxy->getReferenceFnc(sequence, *index);
    QEX_TO_PRECONDITION(METHOD, member == (0), return nullptr);
    *index += 1;
    if (isKey(member)) {
      return member;
    }
  }
  return nullptr;
}

// For members flagged key, non-key, key, the cursor goes 0, 1, 3 and the third call returns null,
// giving 2. A null sequence or proxy yields 0, since the first search then returns null.
int32_t QEXCdrTypeObjectMemberSeqInterface_countKeyMembers(void *sequence,
                                                           const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy) {
  int32_t index = 0;
  int32_t count = 0;
  while (QEXCdrTypeObjectMemberSeqInterface_findNextKeyMember(sequence, memberSeqProxy, &index) != nullptr) {
    ++count;
  }
  return count;
}

int32_t QEXCdrTypeObjectStructureType_getBaseClassCount(QEXCdrTypeObject *typeObject,
                                                        QEXCdrTypeObjectStructureType *structType) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_getBaseClassCount";
  QEX_TO_PRECONDITION(METHOD, typeObject == ((void *)0), return -1);
  QEX_TO_PRECONDITION(METHOD, structType == ((void *)0), return -1);
  const int32_t levels = baseChain(typeObject, structType, nullptr, METHOD);
  // The chain includes structType itself, which is not a base, so 3 levels mean 2 bases. A
  // structure without a base gives 0, which differs from the -1 of a failure.
  return levels < 0 ? -1 : levels - 1;
}

// The chain is walked once into a local array (bounded by the depth cap) and its member sequences
// are added root first.
int QEXCdrTypeObjectStructureType_getAllMembers(QEXCdrTypeObjectStructureType *self,
                                                QEXCdrTypeObjectMemberCollection *memberCollection,
                                                QEXCdrTypeObject *typeObject) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_getAllMembers";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, memberCollection == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, typeObject == ((void *)0), return 0);
  // The collection must already have a buffer with room for each level that has members. Clearing
  // first means that earlier contents are gone even if the walk below fails.
  QEXCdrTypeObjectMemberCollection_clear(memberCollection);
  // One element more than the depth cap, matching the longest chain baseChain accepts.
  QEXCdrTypeObjectStructureType *levels[QEX_CDR_TYPE_OBJECT_MAX_DEPTH + 1];
  const int32_t count = baseChain(typeObject, self, levels, METHOD);
  if (count < 0) {
    return 0;
  }
  // baseChain lists the most derived structure first, so the loop runs backwards: {C, B, A} is
  // added as A, B, C, and inherited members precede a structure's own.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (!QEXCdrTypeObjectMemberCollection_addSequence(memberCollection, &levels[i]->member)) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "add members");
      return 0;
    }
  }
  return 1;
}

// Creates the collection and fills it in one step. After success the caller must finalize it,
// because whether the buffer was loaned or allocated depends on the depth of the chain.
int QEXCdrTypeObjectStructureType_getAllMembersAlloc(QEXCdrTypeObjectStructureType *self,
                                                     QEXCdrTypeObjectMemberCollection *memberCollection,
                                                     QEXCdrTypeObject *typeObject, void **memberSeqBuffer,
                                                     int32_t memberSeqBufferMaxSize) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_getAllMembersAlloc";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, memberCollection == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, typeObject == ((void *)0), return 0);
  // The collection must be zeroed or finalized beforehand; the create functions would otherwise
  // overwrite a pointer to a buffer still in use.
  QEX_TO_PRECONDITION(METHOD, memberCollection->_memberSequences != ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, memberSeqBuffer == ((void *)0) && memberSeqBufferMaxSize != 0, return 0);
  // A failed walk returns -1 and makes levels 0. The loan is then refused and
  // createAllocatingBuffer rejects the size, so the failure comes out as a 0 result below.
  const int32_t levels = QEXCdrTypeObjectStructureType_getBaseClassCount(typeObject, self) + 1;
  int created;
  // The caller's buffer is used only if it can hold the whole chain. With 3 levels and a capacity
  // of 2, the buffer is ignored and an array of 3 is allocated instead.
  if (memberSeqBuffer != nullptr && levels > 0 && memberSeqBufferMaxSize >= levels) {
    created = QEXCdrTypeObjectMemberCollection_createFromLoanedBuffer(
        memberCollection, &QEXCdrTypeObjectMemberSeqProxy_g_structure, memberSeqBuffer);
  } else {
    created = QEXCdrTypeObjectMemberCollection_createAllocatingBuffer(
        memberCollection, &QEXCdrTypeObjectMemberSeqProxy_g_structure, levels);
  }
  if (!created) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "member collection");
    return 0;
  }
  if (!QEXCdrTypeObjectStructureType_getAllMembers(self, memberCollection, typeObject)) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "members");
    // Frees the array if it was allocated, leaves a loaned one to its owner, and returns the
    // collection to the state this function accepts.
    QEXCdrTypeObjectMemberCollection_finalize(memberCollection);
    return 0;
  }
  return 1;
}

// A union has no bases, so its single sequence is wrapped and no buffer is needed. Unlike the
// structure version, this one creates the collection itself, replacing its previous fields without
// releasing them.
int QEXCdrTypeObjectUnionType_getAllMembers(QEXCdrTypeObjectUnionType *self,
                                            QEXCdrTypeObjectMemberCollection *memberCollection) {
  static const char *const METHOD = "QEXCdrTypeObjectUnionType_getAllMembers";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, memberCollection == ((void *)0), return 0);
  return QEXCdrTypeObjectMemberCollection_createFromSequence(memberCollection, &QEXCdrTypeObjectMemberSeqProxy_g_union,
                                                             &self->member);
}

// Gives access to element 0, which the union proxy hides from collections and their iterators.
QEXCdrTypeObjectUnionMember *QEXCdrTypeObjectUnionType_getDiscriminator(QEXCdrTypeObjectUnionType *self) {
  if (self == nullptr) {
    return nullptr;
  }
  return QEXCdrTypeObjectUnionMemberSeq_get_reference(&self->member, 0);
}
