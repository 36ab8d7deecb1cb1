// Member collections: a view over the member sequences of a structure's whole inheritance chain
// (root first) or of a union without its discriminator, with iterators and lookups by id and name.
// A collection holds pointers to the sequences; members are never copied.
#pragma once

#include <cstdint>

#include "types/type_object.h"

// How a collection reads its sequences: structure members, or union members past the discriminator.
struct QEXCdrTypeObjectMemberSeqProxy {
  // Sequences travel as untyped pointers, so the pair has to match the element type behind them;
  // functions made for structure members cannot read a union's sequence. The result is typed as
  // the plain member, which a union member begins with.
  QEXCdrTypeObjectMember *(*getReferenceFnc)(void *sequence, int32_t index);
  // Sets the range for the function above: valid indexes run from 0 to one less than this length,
  // so both functions of a pair must leave out the same leading members.
  int32_t (*getLengthFnc)(void *sequence);
};

extern const QEXCdrTypeObjectMemberSeqProxy QEXCdrTypeObjectMemberSeqProxy_g_structure;
extern const QEXCdrTypeObjectMemberSeqProxy QEXCdrTypeObjectMemberSeqProxy_g_union;

// The sequences stay where their structures or union keep them, so those must outlive the
// collection, and changing a sequence's length meanwhile would leave the stored _memberCount out
// of step.
struct QEXCdrTypeObjectMemberCollection {
  void **_memberSequences;
  // Held by value, so the collection does not depend on the lifetime of the proxy passed at
  // creation.
  QEXCdrTypeObjectMemberSeqProxy _memberSeqProxy;
  int32_t _sequenceCount;
  int32_t _memberCount;
  // Separates an array that the collection allocated from one lent by the caller, which must not
  // be released with the collection.
  bool _ownsBuffer;
  void *_singleSequence;
};

// The position is a pair: which sequence, and which member inside it. The iterator keeps a pointer
// to its collection, not a copy, so the collection must stay in place while the iterator is in
// use.
struct QEXCdrTypeObjectMemberCollectionIterator {
  // Held per iterator, so the same loop can step through plain members or stop at key members;
  // nextMember and nextKeyMember below both have this signature.
  QEXCdrTypeObjectMember *(*_getNextFnc)(QEXCdrTypeObjectMemberCollectionIterator *iterator);
  QEXCdrTypeObjectMemberCollection *_relatedCollection;
  int32_t _sequenceIndex;
  int32_t _memberIndex;
};

// The sequence-pointer buffer the assignability rules keep on their stack.
constexpr int32_t QEX_CDR_TYPE_OBJECT_MEMBER_SEQ_BUFFER_SIZE = 10;

int QEXCdrTypeObjectMemberCollection_createAllocatingBuffer(QEXCdrTypeObjectMemberCollection *self,
                                                            const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy,
                                                            int32_t maxSize);
// No capacity is passed, so the caller must lend an array with room for the sequences it will add,
// one per inheritance level. Ten slots, as in the buffer size above, cover a structure with nine
// levels of bases.
int QEXCdrTypeObjectMemberCollection_createFromLoanedBuffer(QEXCdrTypeObjectMemberCollection *self,
                                                            const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy,
                                                            void **buffer);
int QEXCdrTypeObjectMemberCollection_createFromSequence(QEXCdrTypeObjectMemberCollection *self,
                                                        const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy,
                                                        void *theSequence);
int QEXCdrTypeObjectMemberCollection_addSequence(QEXCdrTypeObjectMemberCollection *self, void *sequence);
void QEXCdrTypeObjectMemberCollection_clear(QEXCdrTypeObjectMemberCollection *self);
void QEXCdrTypeObjectMemberCollection_finalize(QEXCdrTypeObjectMemberCollection *self);
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollection_findMemberById(QEXCdrTypeObjectMemberCollection *self,
                                                                        QEXCdrTypeObjectMemberId memberId);
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollection_findMemberByName(QEXCdrTypeObjectMemberCollection *self,
                                                                          const char *name);
int QEXCdrTypeObjectMemberCollection_getIterator(QEXCdrTypeObjectMemberCollection *self,
                                                 QEXCdrTypeObjectMemberCollectionIterator *iter);
int QEXCdrTypeObjectMemberCollection_getKeyMemberIterator(QEXCdrTypeObjectMemberCollection *self,
                                                          QEXCdrTypeObjectMemberCollectionIterator *iter);
int QEXCdrTypeObjectMemberCollection_getEndIterator(QEXCdrTypeObjectMemberCollection *self,
                                                    QEXCdrTypeObjectMemberCollectionIterator *iter);
int32_t QEXCdrTypeObjectMemberCollection_countKeyMembers(QEXCdrTypeObjectMemberCollection *self);
int32_t QEXCdrTypeObjectMemberCollection_getMemberCount(const QEXCdrTypeObjectMemberCollection *self);

QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_next(QEXCdrTypeObjectMemberCollectionIterator *self);
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_nextMember(
    QEXCdrTypeObjectMemberCollectionIterator *self);
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_nextKeyMember(
    QEXCdrTypeObjectMemberCollectionIterator *self);
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_previous(
    QEXCdrTypeObjectMemberCollectionIterator *self);
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberCollectionIterator_get(QEXCdrTypeObjectMemberCollectionIterator *self);

QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberSeqInterface_findMemberById(
    void *sequence, const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy, QEXCdrTypeObjectMemberId memberId);
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberSeqInterface_findMemberByName(
    void *sequence, const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy, const char *name);
// The index goes in and out through the pointer, which lets a caller resume the search in the same
// sequence instead of starting over.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMemberSeqInterface_findNextKeyMember(
    void *sequence, const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy, int32_t *index);
int32_t QEXCdrTypeObjectMemberSeqInterface_countKeyMembers(void *sequence,
                                                           const QEXCdrTypeObjectMemberSeqProxy *memberSeqProxy);

// The structure levels above structType (0 without a base), at most the depth cap; -1 when a base
// cannot be resolved, is not a structure, or the chain is longer than the cap (a cycle).
int32_t QEXCdrTypeObjectStructureType_getBaseClassCount(QEXCdrTypeObject *typeObject,
                                                        QEXCdrTypeObjectStructureType *structType);
int QEXCdrTypeObjectStructureType_getAllMembers(QEXCdrTypeObjectStructureType *self,
                                                QEXCdrTypeObjectMemberCollection *memberCollection,
                                                QEXCdrTypeObject *typeObject);
// Takes the caller's buffer together with its size, unlike getAllMembers, so the number of levels
// can be compared with the slots lent.
int QEXCdrTypeObjectStructureType_getAllMembersAlloc(QEXCdrTypeObjectStructureType *self,
                                                     QEXCdrTypeObjectMemberCollection *memberCollection,
                                                     QEXCdrTypeObject *typeObject, void **memberSeqBuffer,
                                                     int32_t memberSeqBufferMaxSize);
int QEXCdrTypeObjectUnionType_getAllMembers(QEXCdrTypeObjectUnionType *self,
                                            QEXCdrTypeObjectMemberCollection *memberCollection);
QEXCdrTypeObjectUnionMember *QEXCdrTypeObjectUnionType_getDiscriminator(QEXCdrTypeObjectUnionType *self);
