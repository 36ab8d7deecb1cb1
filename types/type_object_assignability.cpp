// Equality and assignability rules of TypeObjects, per type kind and extensibility.
#include "types/type_object_assignability.h"

#include <cstring>

#include "types/type_library.h"
#include "types/type_object_log.h"

namespace {

// With both switches at zero, names and bounds are checked. Member equality passes this property
// so that names count there, and the assignability entry point without a property argument uses it
// too.
const QEXCdrTypeObjectAssignabilityProperty kDefaultProperty = {0, 0};

// Lets a name that may be null go to strcmp and to the log formats as an empty string.
const char *text(const char *s) { return s != nullptr ? s : ""; }

// A null name and an empty one count as the same, and so do two null names.
bool sameText(const char *a, const char *b) { return strcmp(text(a), text(b)) == 0; }

QEXCdrTypeObjectType *typeOf(QEXCdrTypeObjectTypeLibraryElement *e) {
  return QEXCdrTypeObjectTypeLibraryElement_get_type(e);
}

// The nesting of one outermost comparison on this thread: its depth and the identifier comparisons
// it may still make. A refusal for depth or budget is logged once per outermost comparison.
struct ComparisonState {
  // The number of ComparisonLevel objects alive on this thread. Zero means that no comparison is
  // running, which makes the next level an outermost one and causes the other two fields to be
  // reset.
  int32_t depth = 0;
  // Lowered by one for each level opened, refused ones included, and not given back when a level
  // closes. It bounds the total work, whereas depth bounds only the nesting: a type with many
  // members that reuse each other's types can stay shallow and still lead to a very large number
  // of comparisons.
  int32_t budget = 0;
  bool reported = false;
};
// Each thread has its own state, so comparisons on different threads do not spend each other's
// budget and need no lock for it.
thread_local ComparisonState t_comparison;

// Scope guard around one comparison, opened by equals_by_type_id, decideResolved and
// QEXCdrTypeObject_equals. A refused level makes its opener answer 0. Two types that refer to
// themselves under different identifiers can therefore come out as different even when they match
// in all else, because their comparison keeps meeting the same pair until the limit is reached.
class ComparisonLevel {
 public:
  explicit ComparisonLevel(const char *method) {
    // Only an outermost level resets the budget. A nested one has to live on what is left, or a
    // recursion would renew its allowance at each step and the limit would have no effect.
    if (t_comparison.depth == 0) {
      t_comparison.budget = QEX_CDR_TYPE_OBJECT_COMPARISON_BUDGET;
      t_comparison.reported = false;
    }
    // Depth goes up even when the level is then refused, because the destructor lowers it in
    // either case. Raising it only on success would let the count drift, and a count that does not
    // return to zero would stop the budget from being reset.
    ++t_comparison.depth;
    --t_comparison.budget;
    // With a budget of 3, the first three levels leave 2, 1 and 0 and pass, and the fourth leaves
    // -1 and is refused. Depth may equal the maximum but not exceed it.
    ok_ = t_comparison.depth <= QEX_CDR_TYPE_OBJECT_MAX_DEPTH && t_comparison.budget >= 0;
    if (!ok_ && !t_comparison.reported) {
      t_comparison.reported = true;
      QEX_TO_WARN(method, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types nest too deeply or refer to themselves");
    }
  }
  ~ComparisonLevel() { --t_comparison.depth; }
  // A copy would run the destructor twice for a single increment and leave depth too low, so
  // copying is ruled out.
  ComparisonLevel(const ComparisonLevel &) = delete;
  ComparisonLevel &operator=(const ComparisonLevel &) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// The scoped name of a type for log lines: from its library, else its own name.
struct TypeName {
  char buffer[QEX_CDR_TYPE_OBJECT_QUALIFIED_NAME_SIZE];
  // The text is stored in the object itself, so buffer can be handed to a log call for as long as
  // the TypeName is in scope. A null type object skips the library lookup, and a null type gives
  // an empty string.
  TypeName(QEXCdrTypeObject *typeObject, QEXCdrTypeObjectType *type) {
    buffer[0] = '\0';
    if (typeObject != nullptr && type != nullptr &&
        QEXCdrTypeObject_findQualifiedTypeName(typeObject->library, &type->property.type_id, nullptr, buffer,
                                               QEX_CDR_TYPE_OBJECT_QUALIFIED_NAME_SIZE - 1)) {
      return;
    }
    // A lookup that failed may already have written part of a name, so the buffer is emptied
    // again. strncat appends at the terminator, and the limit of size minus one plus its own
    // terminator fits only if that position is 0.
    buffer[0] = '\0';
    if (type != nullptr && type->property.name != nullptr) {
      strncat(buffer, type->property.name, sizeof(buffer) - 1);
    }
  }
};

int32_t memberIdForLog(const QEXCdrTypeObjectMember *m) { return static_cast<int32_t>(m->property.member_id); }

// The kind number is compared only for a primitive identifier, so the identifier of a constructed
// type answers false whatever its _d holds.
bool isPrimitiveKind(const QEXCdrTypeObjectTypeId &id, std::initializer_list<int> kinds) {
  if (!QEXCdrTypeObjectTypeId_isPrimitive(&id)) {
    return false;
  }
  for (int k : kinds) {
    if (id._d == k) {
      return true;
    }
  }
  return false;
}

bool boundsCompatible(uint32_t destination, uint32_t source, const QEXCdrTypeObjectAssignabilityProperty *property,
                      const char *method) {
  // Bounds are compared as plain unsigned numbers. Destination 20 takes source 10, while
  // destination 10 refuses source 20 with a warning that shows both. Sequences, maps and strings
  // all come through here, so ignore_sequence_bounds lifts the check for the three of them.
  if (property->ignore_sequence_bounds || destination >= source) {
    return true;
  }
  QEX_TO_WARN(method, &QEXCdrTypeObjectLog_BOUNDS_NOT_ASSIGNABLE_dd, static_cast<int>(destination),
              static_cast<int>(source));
  return false;
}

// A pair of member collections that finalizes both on every return.
struct MemberCollections {
  // Value-initialized so that _memberSequences starts as null. The destructor reads null as never
  // filled and leaves such a collection alone.
  QEXCdrTypeObjectMemberCollection destination{};
  QEXCdrTypeObjectMemberCollection source{};
  // Working room handed to the gathering calls. It sits in the same object as the collections, so
  // it still exists while the destructor body finalizes them.
  void *destinationBuffer[QEX_CDR_TYPE_OBJECT_MEMBER_SEQ_BUFFER_SIZE];
  void *sourceBuffer[QEX_CDR_TYPE_OBJECT_MEMBER_SEQ_BUFFER_SIZE];
  // This also covers a gather that stopped halfway: when the source fails, the destination
  // collection is still finalized. An object of this type must not be copied, since both copies
  // would finalize the same sequences.
  ~MemberCollections() {
    if (destination._memberSequences != nullptr) QEXCdrTypeObjectMemberCollection_finalize(&destination);
    if (source._memberSequences != nullptr) QEXCdrTypeObjectMemberCollection_finalize(&source);
  }
  // Call this once per object. The destination is gathered before the source, and a false return
  // needs no cleanup by the caller because the destructor does it. The method argument is the name
  // of the rule on whose behalf an error is logged.
  bool gather(QEXCdrTypeObject *dto, QEXCdrTypeObjectStructureType *ds, QEXCdrTypeObject *sto,
              QEXCdrTypeObjectStructureType *ss, const char *method) {
    if (!QEXCdrTypeObjectStructureType_getAllMembersAlloc(ds, &destination, dto, destinationBuffer,
                                                          QEX_CDR_TYPE_OBJECT_MEMBER_SEQ_BUFFER_SIZE)) {
      QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "destination struct members");
      return false;
    }
    if (!QEXCdrTypeObjectStructureType_getAllMembersAlloc(ss, &source, sto, sourceBuffer,
                                                          QEX_CDR_TYPE_OBJECT_MEMBER_SEQ_BUFFER_SIZE)) {
      QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "source struct members");
      return false;
    }
    return true;
  }
};

// The number of members that make up the key of a collection. When the type declares no key and
// keyFlag asks for one, every member is part of the key and *allKeys says so.
int32_t keyMemberCount(QEXCdrTypeObjectMemberCollection *collection, int keyFlag, int *allKeys) {
  // For five members without a declared key, keyFlag 1 gives 5 and sets *allKeys to 1, while
  // keyFlag 0 gives 0 and sets it to 0. With two declared keys the answer is 2 in both cases,
  // since declared keys take precedence over the flag.
  const int32_t keys = QEXCdrTypeObjectMemberCollection_countKeyMembers(collection);
  *allKeys = keys == 0 && keyFlag;
  return *allKeys ? QEXCdrTypeObjectMemberCollection_getMemberCount(collection) : keys;
}

// Resolves a member's type; the element (null for a primitive) in *element. 0 when unresolvable.
int resolveMemberType(QEXCdrTypeObject *typeObject, QEXCdrTypeObjectMember *member,
                      QEXCdrTypeObjectTypeLibraryElement **element) {
  // The lookup needs somewhere to write the resolved identifier, but descend works from the
  // element alone, so the identifier is dropped on return.
  QEXCdrTypeObjectTypeId resolved;
  return QEXCdrTypeObject_find_type_resolving_alias(typeObject, &member->property.type_id, &resolved, element);
}

// The first (or last) own member of a structure, descending through structure-typed members.
QEXCdrTypeObjectMember *descend(QEXCdrTypeObjectTypeLibraryElement **libraryElementOut, QEXCdrTypeObject *typeObject,
                                QEXCdrTypeObjectStructureType *structure, QEXCdrTypeObjectMember *start, bool last,
                                const char *method) {
  *libraryElementOut = nullptr;
  // A null member stands for taking the end of structure in the next round. When a start member is
  // given, structure may be null, because it is not read before a structure-typed member has
  // replaced it.
  QEXCdrTypeObjectMember *member = start;
  // The limit ends the walk for a structure that contains itself through its first or last member,
  // which would otherwise loop without end. Running out of levels is reported like an unresolved
  // type and gives null.
  for (int level = 0; level <= QEX_CDR_TYPE_OBJECT_MAX_DEPTH; ++level) {
    if (member == nullptr) {
      // Only the structure's own list is read here, not its base_type. An empty list ends the
      // whole search with null; the walk does not go back to try a neighbouring member.
      const int32_t length = QEXCdrTypeObjectMemberSeq_get_length(&structure->member);
      if (last) {
        QEX_TO_PRECONDITION(method, length <= 0, return nullptr);
      } else {
        QEX_TO_PRECONDITION(method, QEXCdrTypeObjectMemberSeq_get_length( &structure->member) <= 0, return nullptr);
      }
      member = QEXCdrTypeObjectMemberSeq_get_reference(&structure->member, last ? length - 1 : 0);
      if (member == nullptr) {
        return nullptr;
      }
    }
    // A primitive has no library element, so *libraryElementOut stays as the previous round left
    // it: null if no structure was entered, otherwise the structure just descended into. Callers
    // should therefore test the kind of the element and not merely whether there is one.
    if (QEXCdrTypeObjectTypeId_isPrimitive(&member->property.type_id)) {
      return member;
    }
    // A member that is not primitive must resolve to an element. An alias of a primitive resolves
    // without one and ends here as a failure.
    if (!resolveMemberType(typeObject, member, libraryElementOut) || *libraryElementOut == nullptr) {
      QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "type");
      *libraryElementOut = nullptr;
      return nullptr;
    }
    // Another constructed type ends the walk. *libraryElementOut then holds its resolved element,
    // which is how the caller learns that the member is, for example, a string or a union.
    if ((*libraryElementOut)->_d != QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT) {
      return member;
    }
    // One level down. If member x has a structure type with members a and b, the next round starts
    // from that list and picks a, or b when last is set. Clearing member is what makes the round
    // choose again.
    structure = &(*libraryElementOut)->_u.structure_type;
    member = nullptr;
  }
  QEX_TO_ERROR(method, &QEX_LOG_GET_FAILURE_s, "type");
  *libraryElementOut = nullptr;
  return nullptr;
}

// The first (or last) non-structure member of a structure, after the checks its callers make.
QEXCdrTypeObjectMember *structureEndMember(QEXCdrTypeObjectTypeLibraryElement **libraryElementOut,
                                           QEXCdrTypeObject *typeObject, QEXCdrTypeObjectStructureType *structure,
                                           bool last, const char *method) {
  // These tests come before descend, which writes through libraryElementOut and reads structure
  // without tests of its own. The method argument carries the public function's name, so that the
  // log names it and not this helper.
  QEX_TO_PRECONDITION(method, libraryElementOut == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(method, typeObject == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(method, structure == ((void *)0), return nullptr);
  return descend(libraryElementOut, typeObject, structure, nullptr, last, method);
}

// Whether two sequences hold equal elements in the same order.
template <typename Seq, typename Element>
bool sameElements(Seq *destination, Seq *source, int32_t (*getLength)(Seq *),
                  Element *(*getReference)(Seq *, int32_t)) {
  // Position matters: labels 1, 2 and labels 2, 1 are different, while two empty sequences are
  // equal. The references are dereferenced without a test, which relies on an index below the
  // length yielding an element.
  const int32_t n = getLength(destination);
  if (n != getLength(source)) {
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (*getReference(destination, i) != *getReference(source, i)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Extensibility and members
// ---------------------------------------------------------------------------------------------

int QEXCdrTypeObjectType_is_final(const QEXCdrTypeObjectType *self) {
  return (self->property.flag & QEX_CDR_TYPE_OBJECT_TYPE_FLAG_FINAL) != 0;
}
int QEXCdrTypeObjectType_is_mutable(const QEXCdrTypeObjectType *self) {
  return (self->property.flag & QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE) != 0;
}
// Extensible has no flag of its own. It is what remains when neither of the two low bits, which
// decide the extensibility kind, is set.
int QEXCdrTypeObjectType_is_extensible(const QEXCdrTypeObjectType *self) { return (self->property.flag & 0x3) == 0; }

int QEXCdrTypeObjectType_sameExtensibilityKind(const QEXCdrTypeObjectType *self, const QEXCdrTypeObjectType *other) {
  // Only the two extensibility bits take part, so other differences between the type flags are
  // left to the callers. The warning below does not depend on a log argument, since this function
  // has none.
  if ((self->property.flag & 0x3) == (other->property.flag & 0x3)) {
    return 1;
  }
  QEX_TO_WARN("QEXCdrTypeObjectType_sameExtensibilityKind", &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s,
              "types have different extensibility kind");
  return 0;
}

int QEXCdrTypeObjectMember_isKey(const QEXCdrTypeObjectMember *member) {
  // Reduced to 0 or 1, so that the answers for two members can be compared with != as
  // equalProperty does.
  return (member->property.flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY) != 0;
}

// Holds the checks that equality and both assignability rules share: name, identifier and key
// role, in that order, with the first difference ending the call. The log argument decides about
// warnings and has no influence on the result.
int QEXCdrTypeObjectMember_equalProperty(const QEXCdrTypeObjectMember *destinationMember,
                                         const QEXCdrTypeObjectMember *sourceMember, int log,
                                         const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectMember_equalProperty";
  QEX_TO_PRECONDITION(METHOD, destinationMember == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceMember == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  // The name is the one check here that a property can switch off. Identifier and key role are
  // compared in any case.
  if (!property->ignore_member_names && !sameText(destinationMember->property.name, sourceMember->property.name)) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, "members have different name",
                  text(destinationMember->property.name), text(sourceMember->property.name));
    }
    return 0;
  }
  if (destinationMember->property.member_id != sourceMember->property.member_id) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, "member types have different ID",
                  text(destinationMember->property.name), memberIdForLog(destinationMember));
    }
    return 0;
  }
  // The key role must agree in both directions. Because of this, a later step that looks only at
  // the destination's key flag also speaks for the source member.
  if (QEXCdrTypeObjectMember_isKey(destinationMember) != QEXCdrTypeObjectMember_isKey(sourceMember)) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd,
                  "member is part of the key in one type but not in the other one",
                  text(destinationMember->property.name), memberIdForLog(destinationMember));
    }
    return 0;
  }
  return 1;
}

int QEXCdrTypeObjectMember_equals(QEXCdrTypeObject *typeObject1, QEXCdrTypeObjectMember *m1,
                                  QEXCdrTypeObject *typeObject2, QEXCdrTypeObjectMember *m2, int ignoreOptional,
                                  int log) {
  static const char *const METHOD = "QEXCdrTypeObjectMember_equals";
  QEX_TO_PRECONDITION(METHOD, typeObject1 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, m1 == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, typeObject2 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, m2 == (0), return 0);
  // Equality keeps to the default property, so no caller can loosen the name check on this path.
  if (!QEXCdrTypeObjectMember_equalProperty(m1, m2, log, &kDefaultProperty)) {
    return 0;
  }
  // The exclusive or leaves just the bits that differ. KEY and OPTIONAL against KEY alone leaves
  // OPTIONAL, which ignoreOptional forgives, while OPTIONAL together with another differing bit is
  // refused even then. A difference in the key bit does not get this far, as equalProperty has
  // already refused it.
  const uint16_t difference = m1->property.flag ^ m2->property.flag;
  if (difference != 0 && !(ignoreOptional && difference == QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_OPTIONAL)) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_EQUAL_ssd, "members have different flags",
                  text(m2->property.name), memberIdForLog(m2));
    }
    return 0;
  }
  // The comparison goes by identifier and not by element, so that aliases are resolved and the
  // recursion into nested types is counted by a ComparisonLevel.
  if (!QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(typeObject1, &m1->property.type_id, typeObject2,
                                                            &m2->property.type_id, log)) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_EQUAL_ssd, "member types are not equal",
                  text(m2->property.name), memberIdForLog(m2));
    }
    return 0;
  }
  return 1;
}

int QEXCdrTypeObjectMember_isAssignable(QEXCdrTypeObject *destinationTypeObject,
                                        QEXCdrTypeObjectMember *destinationMember, QEXCdrTypeObject *sourceTypeObject,
                                        QEXCdrTypeObjectMember *sourceMember, int keyFlag,
                                        const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectMember_isAssignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationMember == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceMember == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  // Warnings are always requested here, unlike in the equality path, where the caller decides.
  // This weaker rule does not compare the remaining member flags, so a member that is optional on
  // one side only is accepted.
  if (!QEXCdrTypeObjectMember_equalProperty(destinationMember, sourceMember, 1, property)) {
    return 0;
  }
  // Key membership is passed down into the member's type. Within a key member, a nested structure
  // that declares no keys counts all its members as key, as keyMemberCount shows, while one with
  // declared keys goes by those.
  const int key = keyFlag || QEXCdrTypeObjectMember_isKey(destinationMember);
  if (!QEXCdrTypeObjectTypeLibraryElement_assignable_by_type_id(destinationTypeObject,
                                                                &destinationMember->property.type_id,
                                                                sourceTypeObject, &sourceMember->property.type_id,
                                                                key, property)) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, "member types are not assignable",
                text(destinationMember->property.name), memberIdForLog(destinationMember));
    return 0;
  }
  return 1;
}

int QEXCdrTypeObjectMember_isStronglyAssignable(QEXCdrTypeObject *destinationTypeObject,
                                                QEXCdrTypeObjectMember *destinationMember,
                                                QEXCdrTypeObject *sourceTypeObject,
                                                QEXCdrTypeObjectMember *sourceMember, int keyFlag, int ignoreOptional,
                                                const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectMember_isStronglyAssignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationMember == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceMember == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  if (!QEXCdrTypeObjectMember_equalProperty(destinationMember, sourceMember, 1, property)) {
    return 0;
  }
  // The mask picks out the optional bit alone, so a difference in another flag passes. The union
  // rule calls with ignoreOptional set, and the positional walk over structure members calls
  // without it.
  if (!ignoreOptional && ((destinationMember->property.flag ^ sourceMember->property.flag) &
                          QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_OPTIONAL) != 0) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, "one member is optional but the other one isn't",
                text(destinationMember->property.name), memberIdForLog(destinationMember));
    return 0;
  }
  const int key = keyFlag || QEXCdrTypeObjectMember_isKey(destinationMember);
  // This is the main difference from isAssignable. The strong rule demands equal types unless the
  // destination type is mutable or an extensible enumeration, where the assignability rules apply
  // again.
  if (!QEXCdrTypeObjectTypeLibraryElement_is_strongly_assignable_by_type_id(
          destinationTypeObject, &destinationMember->property.type_id, sourceTypeObject,
          &sourceMember->property.type_id, key, property)) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, "member types are not strongly assignable",
                text(destinationMember->property.name), memberIdForLog(destinationMember));
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------------

int QEXCdrTypeObjectStructureType_equals(QEXCdrTypeObject *destinationTypeObject,
                                         QEXCdrTypeObjectStructureType *destinationStruct,
                                         QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectStructureType *sourceStruct,
                                         int log) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_equals";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationStruct == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceStruct == ((void *)0), return 0);
  // Extensibility and member count are compared before the base type and the members, so the
  // checks without recursion come first and save budget for those that need it.
  if (!QEXCdrTypeObjectType_sameExtensibilityKind(destinationStruct, sourceStruct)) {
    return 0;
  }
  const int32_t n = QEXCdrTypeObjectMemberSeq_get_length(&destinationStruct->member);
  if (n != QEXCdrTypeObjectMemberSeq_get_length(&sourceStruct->member)) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_EQUAL_s, "different number of members");
    }
    return 0;
  }
  // Base types are compared as types of their own, by identifier, so an inherited member does not
  // show up in the member count above.
  if (!QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(destinationTypeObject, &destinationStruct->base_type,
                                                            sourceTypeObject, &sourceStruct->base_type, log)) {
    return 0;
  }
  // Members are paired by position, so the same members in another order make a different
  // structure. The zero passed for ignoreOptional makes a differing optional bit count as well.
  for (int32_t i = 0; i < n; ++i) {
    if (!QEXCdrTypeObjectMember_equals(destinationTypeObject,
                                       QEXCdrTypeObjectMemberSeq_get_reference(&destinationStruct->member, i),
                                       sourceTypeObject, QEXCdrTypeObjectMemberSeq_get_reference(&sourceStruct->member, i),
                                       0, log)) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrTypeObjectStructureType_is_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                QEXCdrTypeObjectStructureType *destinationStruct,
                                                QEXCdrTypeObject *sourceTypeObject,
                                                QEXCdrTypeObjectStructureType *sourceStruct, int keyFlag,
                                                const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_is_assignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationStruct == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceStruct == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  // Starts as a refusal and remains one when the extensibility kinds differ. The branches all meet
  // below, where a refusal is logged together with both type names, so a new rule should set
  // result instead of returning.
  int result = 0;
  if (QEXCdrTypeObjectType_sameExtensibilityKind(destinationStruct, sourceStruct)) {
    // Mutable is tested before final, so a type with both bits set goes by the mutable rule. The
    // kinds already agree at this point, which is why looking at the destination is enough.
    if (QEXCdrTypeObjectType_is_mutable(destinationStruct)) {
      result = QEXCdrTypeObjectStructureType_is_mutable_assignable(destinationTypeObject, destinationStruct,
                                                                   sourceTypeObject, sourceStruct, keyFlag, property);
    } else if (QEXCdrTypeObjectType_is_final(destinationStruct)) {
      result = QEXCdrTypeObjectStructureType_is_final_assignable(destinationTypeObject, destinationStruct,
                                                                 sourceTypeObject, sourceStruct, keyFlag, property);
      if (!result) {
        QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types have final extensibility but are different");
      }
    } else {
      result = QEXCdrTypeObjectStructureType_is_extensible_assignable(destinationTypeObject, destinationStruct,
                                                                      sourceTypeObject, sourceStruct, keyFlag, property);
    }
  }
  if (!result) {
    // The names are looked up only after a refusal; a successful comparison needs neither the
    // library search nor the two buffers.
    TypeName d(destinationTypeObject, destinationStruct);
    TypeName s(sourceTypeObject, sourceStruct);
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, "structures are not assignable", d.buffer, s.buffer);
  }
  return result;
}

// Usable only inside functions with exactly these parameter names and a result that can be 0,
// because it returns from the function that contains it. The last line has no semicolon, as the
// place of use supplies it.
#define QEX_TO_STRUCT_RULE_PRECONDITIONS(METHOD)                                  \
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);    \
  QEX_TO_PRECONDITION(METHOD, destinationStruct == ((void *)0), return 0);        \
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);         \
  QEX_TO_PRECONDITION(METHOD, sourceStruct == ((void *)0), return 0);             \
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0)

int QEXCdrTypeObjectStructureType_is_final_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                      QEXCdrTypeObjectStructureType *destinationStruct,
                                                      QEXCdrTypeObject *sourceTypeObject,
                                                      QEXCdrTypeObjectStructureType *sourceStruct, int keyFlag,
                                                      const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_is_final_assignable";
  QEX_TO_STRUCT_RULE_PRECONDITIONS(METHOD);
  // The dispatching rule has already chosen by extensibility. A direct caller with a type of
  // another kind gets a logged precondition and 0.
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectType_is_final( (QEXCdrTypeObjectType *) destinationStruct), return 0);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectType_is_final((QEXCdrTypeObjectType *) sourceStruct), return 0);
  MemberCollections members;
  if (!members.gather(destinationTypeObject, destinationStruct, sourceTypeObject, sourceStruct, METHOD)) {
    return 0;
  }
  // A final structure may not grow, so three members against four is refused. The test has to come
  // before the pairwise walk, which stops at the shorter side and would accept the first three.
  if (QEXCdrTypeObjectMemberCollection_getMemberCount(&members.destination) !=
      QEXCdrTypeObjectMemberCollection_getMemberCount(&members.source)) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "final structures have different number of members");
    return 0;
  }
  // Asking the destination alone is enough. The member counts are equal, and the walk refuses each
  // pair whose key roles differ, so a source that does declare keys cannot pass for one without.
  const int allKeys = QEXCdrTypeObjectMemberCollection_countKeyMembers(&members.destination) == 0 && keyFlag;
  QEXCdrTypeObjectMemberCollectionIterator di;
  QEXCdrTypeObjectMemberCollectionIterator si;
  QEXCdrTypeObjectMemberCollection_getIterator(&members.destination, &di);
  QEXCdrTypeObjectMemberCollection_getIterator(&members.source, &si);
  return QEXCdrTypeObjectStructureType_areCommonMembersStronglyAssignable(destinationTypeObject, &di,
                                                                          sourceTypeObject, &si, allKeys, property);
}

int QEXCdrTypeObjectStructureType_is_extensible_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                           QEXCdrTypeObjectStructureType *destinationStruct,
                                                           QEXCdrTypeObject *sourceTypeObject,
                                                           QEXCdrTypeObjectStructureType *sourceStruct, int keyFlag,
                                                           const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_is_extensible_assignable";
  QEX_TO_STRUCT_RULE_PRECONDITIONS(METHOD);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectType_is_extensible( (QEXCdrTypeObjectType *) destinationStruct),
                      return 0);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectType_is_extensible( (QEXCdrTypeObjectType *) sourceStruct), return 0);
  MemberCollections members;
  if (!members.gather(destinationTypeObject, destinationStruct, sourceTypeObject, sourceStruct, METHOD)) {
    return 0;
  }
  int allKeys = 0;
  int sourceAllKeys = 0;
  // Each side is counted by its own declarations. With keyFlag set and no declared keys, 4 members
  // against 6 count as 4 and 6 and are refused even if the first four match. With one declared key
  // on each side, the same two lengths get past this test.
  const int32_t d = keyMemberCount(&members.destination, keyFlag, &allKeys);
  const int32_t s = keyMemberCount(&members.source, keyFlag, &sourceAllKeys);
  if (d != s) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types have different number of key members");
    return 0;
  }
  QEXCdrTypeObjectMemberCollectionIterator di;
  QEXCdrTypeObjectMemberCollectionIterator si;
  QEXCdrTypeObjectMemberCollection_getIterator(&members.destination, &di);
  QEXCdrTypeObjectMemberCollection_getIterator(&members.source, &si);
  // The shorter side decides how many pairs are compared, so additional members at the end of
  // either structure are accepted up to this point.
  if (!QEXCdrTypeObjectStructureType_areCommonMembersStronglyAssignable(destinationTypeObject, &di, sourceTypeObject,
                                                                        &si, allKeys, property)) {
    return 0;
  }
  // The check answers 1 for a problem, hence the negation. It returns 0 at once unless the
  // destination has more members than the source.
  return !QEXCdrTypeObjectStructureType_checkPossibilityOfDeserializationIssue(
      destinationTypeObject, destinationStruct, &members.destination, sourceTypeObject, sourceStruct, &members.source);
}

int QEXCdrTypeObjectStructureType_areCommonMembersStronglyAssignable(
    QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectMemberCollectionIterator *destinationMemberIter,
    QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectMemberCollectionIterator *sourceMemberIter, int allKeys,
    const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_areCommonMembersStronglyAssignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationMemberIter == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceMemberIter == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  // Both iterators move together, so members pair up by position and not by identifier. The walk
  // uses them up, which means that each must be freshly obtained for a call.
  while (true) {
    QEXCdrTypeObjectMember *d = QEXCdrTypeObjectMemberCollectionIterator_next(destinationMemberIter);
    QEXCdrTypeObjectMember *s = QEXCdrTypeObjectMemberCollectionIterator_next(sourceMemberIter);
    // Reaching the end of the shorter side counts as success, also when both collections are
    // empty. A caller that needs equal lengths, such as the final rule, has to compare the counts
    // first.
    if (d == nullptr || s == nullptr) {
      return 1;
    }
    if (!QEXCdrTypeObjectMember_isStronglyAssignable(destinationTypeObject, d, sourceTypeObject, s,
                                                     allKeys || QEXCdrTypeObjectMember_isKey(d), 0, property)) {
      return 0;
    }
  }
}

int QEXCdrTypeObjectStructureType_is_mutable_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                        QEXCdrTypeObjectStructureType *destinationStruct,
                                                        QEXCdrTypeObject *sourceTypeObject,
                                                        QEXCdrTypeObjectStructureType *sourceStruct, int keyFlag,
                                                        const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_is_mutable_assignable";
  QEX_TO_STRUCT_RULE_PRECONDITIONS(METHOD);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectType_is_mutable( (QEXCdrTypeObjectType *) destinationStruct), return 0);
  QEX_TO_PRECONDITION(METHOD, !QEXCdrTypeObjectType_is_mutable((QEXCdrTypeObjectType *) sourceStruct), return 0);
  MemberCollections members;
  if (!members.gather(destinationTypeObject, destinationStruct, sourceTypeObject, sourceStruct, METHOD)) {
    return 0;
  }
  // Walks the members that form the destination's key, whichever of the two iterators below it is
  // filled from.
  QEXCdrTypeObjectMemberCollectionIterator walk;
  int destinationAllKeys = 0;
  const int32_t d = keyMemberCount(&members.destination, keyFlag, &destinationAllKeys);
  // When all members count as key, none of them carries the key flag. The key iterator would then
  // yield nothing and the loop below would check nothing, so the full iterator is used.
  if (destinationAllKeys) {
    QEXCdrTypeObjectMemberCollection_getIterator(&members.destination, &walk);
  } else {
    QEXCdrTypeObjectMemberCollection_getKeyMemberIterator(&members.destination, &walk);
  }
  int sourceAllKeys = 0;
  const int32_t s = keyMemberCount(&members.source, keyFlag, &sourceAllKeys);
  // Equal counts cover the opposite direction. The loop below shows that each destination key is a
  // key in the source too; with identifiers unique within a type, no source key can then be left
  // over.
  if (d != s) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types have different number of key members");
    return 0;
  }
  QEXCdrTypeObjectMember *m;
  while ((m = QEXCdrTypeObjectMemberCollectionIterator_next(&walk)) != nullptr) {
    // The lookup goes by identifier because the order of members is free in a mutable structure.
    QEXCdrTypeObjectMember *found = QEXCdrTypeObjectMemberCollection_findMemberById(&members.source, m->property.member_id);
    if (found == nullptr) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd,
                  "key member in destination type does not exist in source", text(m->property.name),
                  memberIdForLog(m));
      return 0;
    }
    // When the source declares no keys, found carries no key flag although it counts as key, so
    // the flag is tested only if sourceAllKeys is 0.
    if (!sourceAllKeys && !QEXCdrTypeObjectMember_isKey(found)) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd,
                  "member is part of the key in the destination type but not in the source", text(m->property.name),
                  memberIdForLog(m));
      return 0;
    }
  }
  // The first 0 selects the weak member rule. sourceAllKeys is passed in place of keyFlag, so a
  // source with declared keys does not spread key treatment to its other members;
  // Member_isAssignable adds the flag of each key member itself.
  return QEXCdrTypeObjectStructureType_areMembersMutableAssignable(destinationTypeObject, &members.destination,
                                                                   sourceTypeObject, &members.source, 0, sourceAllKeys,
                                                                   0, property);
}

int QEXCdrTypeObjectStructureType_areMembersMutableAssignable(
    QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectMemberCollection *destinationMembers,
    QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectMemberCollection *sourceMembers, int strong, int keyFlag,
    int ignoreOptional, const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_areMembersMutableAssignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationMembers == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceMembers == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  QEXCdrTypeObjectMemberCollectionIterator it;
  QEXCdrTypeObjectMemberCollection_getIterator(destinationMembers, &it);
  // Counts the identifiers present on both sides. Destination members 1 and 2 against source
  // members 2 and 3 give one common member and can pass, while 1 against 3 gives none and is
  // refused at the end, as is a destination without members.
  int32_t common = 0;
  QEXCdrTypeObjectMember *d;
  while ((d = QEXCdrTypeObjectMemberCollectionIterator_next(&it)) != nullptr) {
    QEXCdrTypeObjectMember *s = QEXCdrTypeObjectMemberCollection_findMemberById(sourceMembers, d->property.member_id);
    if (s != nullptr) {
      // ignoreOptional goes only to the strong rule, since the weak one does not compare the
      // optional bit at all. One incompatible pair refuses the whole type, however many others
      // match.
      const int ok = strong ? QEXCdrTypeObjectMember_isStronglyAssignable(destinationTypeObject, d, sourceTypeObject, s,
                                                                          keyFlag, ignoreOptional, property)
                            : QEXCdrTypeObjectMember_isAssignable(destinationTypeObject, d, sourceTypeObject, s,
                                                                  keyFlag, property);
      if (!ok) {
        return 0;
      }
      ++common;
      continue;
    }
    // A member that the source lacks is acceptable by itself, but the same name under another
    // identifier is not. This holds with ignore_member_names set too, as the property is not
    // consulted here. An unnamed member has nothing to search for and is passed over.
    if (d->property.name != nullptr) {
      QEXCdrTypeObjectMember *byName = QEXCdrTypeObjectMemberCollection_findMemberByName(sourceMembers, d->property.name);
      if (byName != nullptr) {
        QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, "member has same name but different ID",
                    text(byName->property.name), memberIdForLog(byName));
        return 0;
      }
    }
  }
  if (common == 0) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types don't have any common members");
    return 0;
  }
  return 1;
}

int QEXCdrTypeObjectStructureType_checkPossibilityOfDeserializationIssue(
    QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectStructureType *destinationStruct,
    QEXCdrTypeObjectMemberCollection *destinationMembers, QEXCdrTypeObject *sourceTypeObject,
    QEXCdrTypeObjectStructureType *sourceStruct, QEXCdrTypeObjectMemberCollection *sourceMembers) {
  static const char *const METHOD = "QEXCdrTypeObjectStructureType_checkPossibilityOfDeserializationIssue";
  // Here 1 is the refusal, so a failed precondition returns 1, the opposite of the neighbouring
  // rules. The extensible rule negates the answer.
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 1);
  QEX_TO_PRECONDITION(METHOD, destinationStruct == ((void *)0), return 1);
  QEX_TO_PRECONDITION(METHOD, destinationMembers == ((void *)0), return 1);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 1);
  QEX_TO_PRECONDITION(METHOD, sourceStruct == ((void *)0), return 1);
  QEX_TO_PRECONDITION(METHOD, sourceMembers == ((void *)0), return 1);
  // The source count marks where the common part ends. A destination that is not longer has no
  // extended member, so there is nothing to check.
  const int32_t n = QEXCdrTypeObjectMemberCollection_getMemberCount(sourceMembers);
  if (QEXCdrTypeObjectMemberCollection_getMemberCount(destinationMembers) <= n) {
    return 0;
  }
  // The first extended member: position n of the destination's gathered order.
  QEXCdrTypeObjectMemberCollectionIterator it;
  QEXCdrTypeObjectMemberCollection_getIterator(destinationMembers, &it);
  QEXCdrTypeObjectMember *extended = nullptr;
  // Runs n + 1 times to land on index n. With two source members, the third call returns the
  // destination's third member, the first one that the source does not have. The count test above
  // ensures that the destination has that many.
  for (int32_t i = 0; i <= n; ++i) {
    extended = QEXCdrTypeObjectMemberCollectionIterator_nextMember(&it);
  }
  if (extended == nullptr) {
    return 0;
  }
  QEXCdrTypeObjectTypeLibraryElement *firstElement = nullptr;
  // If the extended member is a structure, the walk opens it until it meets its first member of
  // another type, since that is what comes first in the data. A failed lookup logs an error and
  // answers 0, so it does not refuse the assignment.
  if (QEXCdrTypeObjectMember_getFirstNonStructMember(&firstElement, destinationTypeObject, extended) == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "first member");
    return 0;
  }
  // Only a union in this place leads to a warning; a null element or one of another kind ends the
  // check without a finding.
  if (firstElement == nullptr || firstElement->_d != QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT) {
    return 0;
  }
  QEXCdrTypeObjectUnionMember *discriminator = QEXCdrTypeObjectUnionType_getDiscriminator(&firstElement->_u.union_type);
  // The copy of annotation values keeps kinds 1, 2 and 12 in one byte and kinds 3 and 4 in two, so
  // this asks for a primitive discriminator narrower than four bytes. A discriminator of a
  // constructed type ends the check here.
  if (discriminator == nullptr || !isPrimitiveKind(discriminator->property.type_id, {1, 2, 3, 4, 12})) {
    return 0;
  }
  QEXCdrTypeObjectTypeLibraryElement *lastElement = nullptr;
  // The extensible rule has already compared the common members, and the destination is the longer
  // side, so the end of the source is the end of the common part.
  QEXCdrTypeObjectMember *lastCommon =
      QEXCdrTypeObjectStructureType_getLastNonStructMember(&lastElement, sourceTypeObject, sourceStruct);
  if (lastCommon == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "last member");
    return 0;
  }
  // In CDR, a one-byte or two-byte value or a string can end off a four-byte boundary, and a union
  // can end with one of these. A last member of kind 5, or one whose type is a sequence, does not
  // count as risky.
  const bool risky = isPrimitiveKind(lastCommon->property.type_id, {1, 2, 3, 4, 12}) ||
                     (lastElement != nullptr && (lastElement->_d == QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT ||
                                                 lastElement->_d == QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT));
  if (!risky) {
    return 0;
  }
  QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s,
              "the types of the last common member and the first extended memberin the DataReader may present a data "
              "de-serialization issue");
  // The two warnings after the general one name the members on either side of the boundary, so
  // that the log shows which pair caused the refusal.
  QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, "last common member in both types",
              text(lastCommon->property.name), memberIdForLog(lastCommon));
  QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, "first extended member in the DataReader",
              text(extended->property.name), memberIdForLog(extended));
  return 1;
}

QEXCdrTypeObjectMember *QEXCdrTypeObjectMember_getFirstNonStructMember(
    QEXCdrTypeObjectTypeLibraryElement **libraryElementOut, QEXCdrTypeObject *typeObject,
    QEXCdrTypeObjectMember *member) {
  static const char *const METHOD = "QEXCdrTypeObjectMember_getFirstNonStructMember";
  QEX_TO_PRECONDITION(METHOD, libraryElementOut == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, typeObject == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, member == ((void *)0), return nullptr);
  // structure is null because the walk begins at member. A member of a type other than a structure
  // is returned itself, and a structure type replaces the null before it is read.
  return descend(libraryElementOut, typeObject, nullptr, member, false, METHOD);
}

QEXCdrTypeObjectMember *QEXCdrTypeObjectStructureType_getFirstNonStructMember(
    QEXCdrTypeObjectTypeLibraryElement **libraryElementOut, QEXCdrTypeObject *typeObject,
    QEXCdrTypeObjectStructureType *structure) {
  return structureEndMember(libraryElementOut, typeObject, structure, false,
                            "QEXCdrTypeObjectStructureType_getFirstNonStructMember");
}

QEXCdrTypeObjectMember *QEXCdrTypeObjectStructureType_getLastNonStructMember(
    QEXCdrTypeObjectTypeLibraryElement **libraryElementOut, QEXCdrTypeObject *typeObject,
    QEXCdrTypeObjectStructureType *structure) {
  // The direction holds at each level, so the result is the last member of the innermost structure
  // reached, not the first member of the last nested one.
  return structureEndMember(libraryElementOut, typeObject, structure, true,
                            "QEXCdrTypeObjectStructureType_getLastNonStructMember");
}

// ---------------------------------------------------------------------------------------------
// Unions
// ---------------------------------------------------------------------------------------------

int QEXCdrTypeObjectUnionMember_isDefault(const QEXCdrTypeObjectUnionMember *member) {
  return (member->property.flag & QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_UNION_DEFAULT) != 0;
}

int QEXCdrTypeObjectUnionMember_equals(QEXCdrTypeObject *typeObject1, QEXCdrTypeObjectUnionMember *destinationMember,
                                       QEXCdrTypeObject *typeObject2, QEXCdrTypeObjectUnionMember *sourceMember,
                                       int log) {
  static const char *const METHOD = "QEXCdrTypeObjectUnionMember_equals";
  QEX_TO_PRECONDITION(METHOD, destinationMember == (0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceMember == (0), return 0);
  // The 1 before log turns ignoreOptional on, so a difference in the optional bit alone does not
  // separate two union members. The type objects are checked inside Member_equals.
  if (!QEXCdrTypeObjectMember_equals(typeObject1, destinationMember, typeObject2, sourceMember, 1, log)) {
    return 0;
  }
  // Labels must agree in order as well as in value: 1, 2 against 2, 1 is unequal. A mismatch found
  // here gives no warning of its own.
  return sameElements(&destinationMember->label, &sourceMember->label, QEXCdrTypeObjectLongSeq_get_length,
                      QEXCdrTypeObjectLongSeq_get_reference)
             ? 1
             : 0;
}

int QEXCdrTypeObjectUnionType_equals(QEXCdrTypeObject *destinationTypeObject,
                                     QEXCdrTypeObjectUnionType *destinationUnion, QEXCdrTypeObject *sourceTypeObject,
                                     QEXCdrTypeObjectUnionType *sourceUnion, int log) {
  static const char *const METHOD = "QEXCdrTypeObjectUnionType_equals";
  QEX_TO_PRECONDITION(METHOD, destinationUnion == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceUnion == ((void *)0), return 0);
  if (!QEXCdrTypeObjectType_sameExtensibilityKind(destinationUnion, sourceUnion)) {
    return 0;
  }
  const int32_t n = QEXCdrTypeObjectUnionMemberSeq_get_length(&destinationUnion->member);
  if (n != QEXCdrTypeObjectUnionMemberSeq_get_length(&sourceUnion->member)) {
    return 0;
  }
  // Starts at entry 0, so the discriminator is compared along with the other members. The label
  // searches below begin at 1 instead. Cases listed in another order make the unions unequal.
  for (int32_t i = 0; i < n; ++i) {
    if (!QEXCdrTypeObjectUnionMember_equals(destinationTypeObject,
                                            QEXCdrTypeObjectUnionMemberSeq_get_reference(&destinationUnion->member, i),
                                            sourceTypeObject,
                                            QEXCdrTypeObjectUnionMemberSeq_get_reference(&sourceUnion->member, i), log)) {
      return 0;
    }
  }
  return 1;
}

QEXCdrTypeObjectUnionMember *QEXCdrTypeObjectUnionType_find_default_member(QEXCdrTypeObjectUnionType *self) {
  QEX_TO_PRECONDITION("QEXCdrTypeObjectUnionType_find_default_member", self == ((void *)0), return nullptr);
  const int32_t n = QEXCdrTypeObjectUnionMemberSeq_get_length(&self->member);
  // Entry 0 is left out because the discriminator sits there. Null means that the union has no
  // default member, which areLabelsAssignable takes as no conflict.
  for (int32_t i = 1; i < n; ++i) {
    QEXCdrTypeObjectUnionMember *m = QEXCdrTypeObjectUnionMemberSeq_get_reference(&self->member, i);
    if (m != nullptr && QEXCdrTypeObjectUnionMember_isDefault(m)) {
      return m;
    }
  }
  return nullptr;
}

QEXCdrTypeObjectUnionMember *QEXCdrTypeObjectUnionType_find_member_selected_by_label(QEXCdrTypeObjectUnionType *self,
                                                                                     int32_t label) {
  QEX_TO_PRECONDITION("QEXCdrTypeObjectUnionType_find_member_selected_by_label", self == ((void *)0), return nullptr);
  // The default member is remembered and not returned at once, so that an explicit label further
  // on still wins. With the default at entry 1 and label 7 at entry 3, label 7 selects entry 3 and
  // label 8 falls back to entry 1.
  QEXCdrTypeObjectUnionMember *fallback = nullptr;
  const int32_t n = QEXCdrTypeObjectUnionMemberSeq_get_length(&self->member);
  for (int32_t i = 1; i < n; ++i) {
    QEXCdrTypeObjectUnionMember *m = QEXCdrTypeObjectUnionMemberSeq_get_reference(&self->member, i);
    if (m == nullptr) {
      continue;
    }
    const int32_t labels = QEXCdrTypeObjectLongSeq_get_length(&m->label);
    for (int32_t j = 0; j < labels; ++j) {
      if (*QEXCdrTypeObjectLongSeq_get_reference(&m->label, j) == label) {
        return m;
      }
    }
    if (QEXCdrTypeObjectUnionMember_isDefault(m)) {
      fallback = m;
    }
  }
  return fallback;
}

int QEXCdrTypeObjectUnionType_areLabelsAssignable(QEXCdrTypeObject *destinationTypeObject,
                                                  QEXCdrTypeObjectUnionType *destinationUnion,
                                                  QEXCdrTypeObject *sourceTypeObject,
                                                  QEXCdrTypeObjectUnionType *sourceUnion) {
  static const char *const METHOD = "QEXCdrTypeObjectUnionType_areLabelsAssignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationUnion == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceUnion == ((void *)0), return 0);
  const int32_t n = QEXCdrTypeObjectUnionMemberSeq_get_length(&destinationUnion->member);
  // Only the destination's labels are walked, so one call answers half of the question. The union
  // rule calls this a second time with the two sides exchanged.
  for (int32_t i = 1; i < n; ++i) {
    QEXCdrTypeObjectUnionMember *m = QEXCdrTypeObjectUnionMemberSeq_get_reference(&destinationUnion->member, i);
    if (m == nullptr) {
      return 0;
    }
    const int32_t labels = QEXCdrTypeObjectLongSeq_get_length(&m->label);
    for (int32_t j = 0; j < labels; ++j) {
      const int32_t label = *QEXCdrTypeObjectLongSeq_get_reference(&m->label, j);
      // Asks which member the source selects for this label, its default included. If the
      // destination maps label 5 to member 3, and the source lacks label 5 but has a default
      // member with identifier 9, one discriminator value would stand for different members, so
      // the unions are refused. A source that selects nothing for the label is accepted.
      QEXCdrTypeObjectUnionMember *s = QEXCdrTypeObjectUnionType_find_member_selected_by_label(sourceUnion, label);
      if (s != nullptr && s->property.member_id != m->property.member_id) {
        QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_LABEL_DIFFERENT_IDS_dss, label, text(m->property.name),
                    text(s->property.name));
        return 0;
      }
    }
    // The default member needs a test of its own, because it stands for values that no label lists
    // and that the loop above therefore does not visit. Two defaults must share an identifier; a
    // default on one side only is accepted here.
    if (QEXCdrTypeObjectUnionMember_isDefault(m)) {
      QEXCdrTypeObjectUnionMember *q = QEXCdrTypeObjectUnionType_find_default_member(sourceUnion);
      if (q != nullptr && q->property.member_id != m->property.member_id) {
        QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, "members selected by default label have different ID",
                    text(m->property.name), text(q->property.name));
        return 0;
      }
    }
  }
  return 1;
}

int QEXCdrTypeObjectUnionType_is_assignable(QEXCdrTypeObject *destinationTypeObject,
                                            QEXCdrTypeObjectUnionType *destinationUnion,
                                            QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectUnionType *sourceUnion,
                                            const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectUnionType_is_assignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationUnion == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceUnion == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  int result = 0;
  // Zeroed so that the end of the function can tell a filled collection from one that the && chain
  // below did not reach.
  QEXCdrTypeObjectMemberCollection destination{};
  QEXCdrTypeObjectMemberCollection source{};
  if (QEXCdrTypeObjectType_sameExtensibilityKind(destinationUnion, sourceUnion) &&
      QEXCdrTypeObjectUnionType_getAllMembers(destinationUnion, &destination) &&
      QEXCdrTypeObjectUnionType_getAllMembers(sourceUnion, &source)) {
    const int32_t dn = QEXCdrTypeObjectMemberCollection_getMemberCount(&destination);
    const int32_t sn = QEXCdrTypeObjectMemberCollection_getMemberCount(&source);
    // An empty union is reported as an error and not as an ordinary mismatch. result stays 0, and
    // the cleanup and final warning still follow.
    if (dn <= 0) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "destination union has no members");
    } else if (sn <= 0) {
      QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "source union has no members");
    } else {
      const bool final = QEXCdrTypeObjectType_is_final(destinationUnion);
      // A mutable union goes by the weak member rule, while the members of a final or extensible
      // one must be strongly assignable.
      const int strong = QEXCdrTypeObjectType_is_mutable(destinationUnion) ? 0 : 1;
      // The chain stops at the first failure: equal counts for a final union, then the
      // discriminators, the members by identifier, and the labels in both directions. A missing
      // discriminator is refused by the precondition in Member_isAssignable. The key flags passed
      // are 0, since this function receives none.
      result = (!final || dn == sn) &&
               QEXCdrTypeObjectMember_isAssignable(destinationTypeObject,
                                                   QEXCdrTypeObjectUnionType_getDiscriminator(destinationUnion),
                                                   sourceTypeObject, QEXCdrTypeObjectUnionType_getDiscriminator(sourceUnion),
                                                   0, property) &&
               QEXCdrTypeObjectStructureType_areMembersMutableAssignable(destinationTypeObject, &destination,
                                                                         sourceTypeObject, &source, strong, 0, 1,
                                                                         property) &&
               QEXCdrTypeObjectUnionType_areLabelsAssignable(destinationTypeObject, destinationUnion, sourceTypeObject,
                                                             sourceUnion) &&
               QEXCdrTypeObjectUnionType_areLabelsAssignable(sourceTypeObject, sourceUnion, destinationTypeObject,
                                                             destinationUnion);
    }
  }
  // Every path past the preconditions comes through here. A return added higher up would leave the
  // collections unfinalized, as no destructor does it in this function.
  if (destination._memberSequences != nullptr) QEXCdrTypeObjectMemberCollection_finalize(&destination);
  if (source._memberSequences != nullptr) QEXCdrTypeObjectMemberCollection_finalize(&source);
  if (!result) {
    TypeName d(destinationTypeObject, destinationUnion);
    TypeName s(sourceTypeObject, sourceUnion);
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, "unions are not assignable", d.buffer, s.buffer);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Collections and strings
// ---------------------------------------------------------------------------------------------

int QEXCdrTypeObjectArrayType_equalBound(QEXCdrTypeObjectArrayType *destinationType,
                                         QEXCdrTypeObjectArrayType *sourceType) {
  static const char *const METHOD = "QEXCdrTypeObjectArrayType_equalBound";
  QEX_TO_PRECONDITION(METHOD, destinationType == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceType == ((void *)0), return 0);
  // Dimensions are compared one by one. An array of 2 by 3 differs from one of 3 by 2, and also
  // from a single dimension of 6, although the number of elements is the same.
  return sameElements(&destinationType->bound, &sourceType->bound, QEXCdrTypeObjectBoundSeq_get_length,
                      QEXCdrTypeObjectBoundSeq_get_reference)
             ? 1
             : 0;
}

int QEXCdrTypeObjectCollectionType_equals(QEXCdrTypeObject *destinationTypeObject,
                                          QEXCdrTypeObjectCollectionType *destinationType,
                                          QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectCollectionType *sourceType,
                                          int log) {
  // Looks at the element type alone. Arrays, sequences and maps check their bounds before they
  // call this, and a map its key type as well.
  return QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(destinationTypeObject, &destinationType->element_type,
                                                              sourceTypeObject, &sourceType->element_type, log);
}

int QEXCdrTypeObjectCollectionType_isAssignable(QEXCdrTypeObject *destinationTypeObject,
                                                QEXCdrTypeObjectCollectionType *destinationType,
                                                QEXCdrTypeObject *sourceTypeObject,
                                                QEXCdrTypeObjectCollectionType *sourceType, int keyFlag,
                                                const QEXCdrTypeObjectAssignabilityProperty *property) {
  // Elements face the strong rule even when the collection itself was reached through the weak
  // one. An extensible structure used as element type must therefore be equal on both sides, not
  // just share its leading members.
  return QEXCdrTypeObjectTypeLibraryElement_is_strongly_assignable_by_type_id(
      destinationTypeObject, &destinationType->element_type, sourceTypeObject, &sourceType->element_type, keyFlag,
      property);
}

int QEXCdrTypeObjectArrayType_equals(QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectArrayType *destinationType,
                                     QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectArrayType *sourceType, int log) {
  if (!QEXCdrTypeObjectArrayType_equalBound(destinationType, sourceType)) {
    if (log) {
      QEX_TO_WARN("QEXCdrTypeObjectArrayType_equals", &QEXCdrTypeObjectLog_NOT_EQUAL_s, "different array bounds");
    }
    return 0;
  }
  return QEXCdrTypeObjectCollectionType_equals(destinationTypeObject, destinationType, sourceTypeObject, sourceType, log);
}

int QEXCdrTypeObjectArrayType_isAssignable(QEXCdrTypeObject *destinationTypeObject,
                                           QEXCdrTypeObjectArrayType *destinationType,
                                           QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectArrayType *sourceType,
                                           int keyFlag, const QEXCdrTypeObjectAssignabilityProperty *property) {
  // Array bounds must match exactly. Neither a larger destination nor ignore_sequence_bounds
  // helps, unlike for sequences, maps and strings.
  if (!QEXCdrTypeObjectArrayType_equalBound(destinationType, sourceType)) {
    QEX_TO_WARN("QEXCdrTypeObjectArrayType_isAssignable", &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s,
                "array bounds are not equal");
    return 0;
  }
  return QEXCdrTypeObjectCollectionType_isAssignable(destinationTypeObject, destinationType, sourceTypeObject,
                                                     sourceType, keyFlag, property);
}

int QEXCdrTypeObjectSequenceType_equals(QEXCdrTypeObject *destinationTypeObject,
                                        QEXCdrTypeObjectSequenceType *destinationType,
                                        QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectSequenceType *sourceType,
                                        int log) {
  // Equality needs the same bound, where assignability lets the destination be larger: destination
  // 20 against source 10 fails here and passes boundsCompatible.
  if (destinationType->bound != sourceType->bound) {
    if (log) {
      QEX_TO_WARN("QEXCdrTypeObjectSequenceType_equals", &QEXCdrTypeObjectLog_NOT_EQUAL_s, "different sequence bound");
    }
    return 0;
  }
  return QEXCdrTypeObjectCollectionType_equals(destinationTypeObject, destinationType, sourceTypeObject, sourceType, log);
}

int QEXCdrTypeObjectSequenceType_isAssignable(QEXCdrTypeObject *destinationTypeObject,
                                              QEXCdrTypeObjectSequenceType *destinationType,
                                              QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectSequenceType *sourceType,
                                              int keyFlag, const QEXCdrTypeObjectAssignabilityProperty *property) {
  // property is read without a null test, as in the map and string rules.
  // TypeLibraryElement_is_assignable checks it before it gets here, and a direct caller has to do
  // the same.
  if (!boundsCompatible(destinationType->bound, sourceType->bound, property, "QEXCdrTypeObjectSequenceType_isAssignable")) {
    return 0;
  }
  return QEXCdrTypeObjectCollectionType_isAssignable(destinationTypeObject, destinationType, sourceTypeObject,
                                                     sourceType, keyFlag, property);
}

int QEXCdrTypeObjectMapType_equals(QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectMapType *destinationType,
                                   QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectMapType *sourceType, int log) {
  if (destinationType->bound != sourceType->bound) {
    if (log) {
      QEX_TO_WARN("QEXCdrTypeObjectMapType_equals", &QEXCdrTypeObjectLog_NOT_EQUAL_s, "different map bounds");
    }
    return 0;
  }
  // The key types go first, so maps with different keys are turned down before the value types are
  // opened and charged to the budget.
  return QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(destinationTypeObject, &destinationType->key_element_type,
                                                              sourceTypeObject, &sourceType->key_element_type, log) &&
         QEXCdrTypeObjectCollectionType_equals(destinationTypeObject, destinationType, sourceTypeObject, sourceType,
                                               log);
}

int QEXCdrTypeObjectMapType_isAssignable(QEXCdrTypeObject *destinationTypeObject,
                                         QEXCdrTypeObjectMapType *destinationType, QEXCdrTypeObject *sourceTypeObject,
                                         QEXCdrTypeObjectMapType *sourceType, int keyFlag,
                                         const QEXCdrTypeObjectAssignabilityProperty *property) {
  // The key type and the value type both face the strong rule and receive the same keyFlag. The
  // bound is checked first because it needs no recursion.
  return boundsCompatible(destinationType->bound, sourceType->bound, property, "QEXCdrTypeObjectMapType_isAssignable") &&
         QEXCdrTypeObjectTypeLibraryElement_is_strongly_assignable_by_type_id(
             destinationTypeObject, &destinationType->key_element_type, sourceTypeObject, &sourceType->key_element_type,
             keyFlag, property) &&
         QEXCdrTypeObjectCollectionType_isAssignable(destinationTypeObject, destinationType, sourceTypeObject,
                                                     sourceType, keyFlag, property);
}

int QEXCdrTypeObjectStringType_equals(QEXCdrTypeObject *, QEXCdrTypeObjectStringType *destinationType,
                                      QEXCdrTypeObject *, QEXCdrTypeObjectStringType *sourceType) {
  // The character type is compared by its identifier as given, without resolving aliases or
  // opening a library element, which is why the type objects are not needed.
  return destinationType->bound == sourceType->bound &&
         QEXCdrTypeObjectTypeId_equals(&destinationType->element_type, &sourceType->element_type);
}

int QEXCdrTypeObjectStringType_isAssignable(QEXCdrTypeObject *, QEXCdrTypeObjectStringType *destinationType,
                                            QEXCdrTypeObject *, QEXCdrTypeObjectStringType *sourceType,
                                            const QEXCdrTypeObjectAssignabilityProperty *property) {
  // A bound that is too small is logged by boundsCompatible. A different character type is refused
  // without a warning from here.
  return boundsCompatible(destinationType->bound, sourceType->bound, property, "QEXCdrTypeObjectStringType_isAssignable") &&
         QEXCdrTypeObjectTypeId_equals(&destinationType->element_type, &sourceType->element_type);
}

// ---------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------

int QEXCdrTypeObjectEnumeratedConstant_equals(const QEXCdrTypeObjectEnumeratedConstant *destinationConstant,
                                              const QEXCdrTypeObjectEnumeratedConstant *sourceConstant, int log,
                                              const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectEnumeratedConstant_equals";
  QEX_TO_PRECONDITION(METHOD, destinationConstant == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceConstant == ((void *)0), return 0);
  // Unlike in the member rules, property may be null here, and names are then compared.
  // Enumeration equality relies on this.
  if (!(property != nullptr && property->ignore_member_names) &&
      !sameText(destinationConstant->name, sourceConstant->name)) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, "constants have different names",
                  text(destinationConstant->name), text(sourceConstant->name));
    }
    return 0;
  }
  // The value is compared even when names are ignored, so A=1 and B=1 can match under
  // ignore_member_names, but A=1 and A=2 cannot.
  if (destinationConstant->value != sourceConstant->value) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, "constants have different values",
                  text(destinationConstant->name), text(sourceConstant->name));
    }
    return 0;
  }
  return 1;
}

QEXCdrTypeObjectEnumeratedConstant *QEXCdrTypeObjectEnumerationType_findConstantByName(
    QEXCdrTypeObjectEnumerationType *self, const char *name) {
  static const char *const METHOD = "QEXCdrTypeObjectEnumerationType_findConstantByName";
  QEX_TO_PRECONDITION(METHOD, self == ((void *)0), return nullptr);
  QEX_TO_PRECONDITION(METHOD, name == ((void *)0), return nullptr);
  const int32_t n = QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&self->constant);
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectEnumeratedConstant *c = QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&self->constant, i);
    // The first match is returned. Through sameText, a constant without a name is found by an
    // empty name, which the mutable rule passes on behalf of an unnamed destination constant.
    if (c != nullptr && sameText(c->name, name)) {
      return c;
    }
  }
  return nullptr;
}

int QEXCdrTypeObjectEnumerationType_areCommonConstantsEqual(QEXCdrTypeObjectEnumerationType *destinationEnum,
                                                            QEXCdrTypeObjectEnumerationType *sourceEnum,
                                                            const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectEnumerationType_areCommonConstantsEqual";
  QEX_TO_PRECONDITION(METHOD, destinationEnum == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceEnum == ((void *)0), return 0);
  const int32_t dn = QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&destinationEnum->constant);
  const int32_t sn = QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&sourceEnum->constant);
  // Only the leading constants that both lists have are compared, by position. A=0, B=1 against
  // A=0, B=1, C=2 compares two pairs and passes, while B=1, A=0 fails on the first pair.
  const int32_t n = dn < sn ? dn : sn;
  // Zero means that at least one side has no constants. Without this test the loop would have
  // nothing to compare and the types would pass.
  if (n == 0) {
    QEX_TO_WARN(METHOD, &QEX_LOG_ANY_FAILURE_s, "enumeration has no constants");
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!QEXCdrTypeObjectEnumeratedConstant_equals(
            QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&destinationEnum->constant, i),
            QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&sourceEnum->constant, i), 1, property)) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrTypeObjectEnumerationType_equals(QEXCdrTypeObject *, QEXCdrTypeObjectEnumerationType *destinationEnum,
                                           QEXCdrTypeObject *, QEXCdrTypeObjectEnumerationType *sourceEnum) {
  static const char *const METHOD = "QEXCdrTypeObjectEnumerationType_equals";
  QEX_TO_PRECONDITION(METHOD, destinationEnum == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceEnum == ((void *)0), return 0);
  // The bit bound counts for equality, and so for final enumerations. The mutable and extensible
  // rules do not look at it.
  if (!QEXCdrTypeObjectType_sameExtensibilityKind(destinationEnum, sourceEnum) ||
      destinationEnum->bit_bound != sourceEnum->bit_bound) {
    return 0;
  }
  const int32_t n = QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&destinationEnum->constant);
  if (n != QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&sourceEnum->constant)) {
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    // The null property keeps names significant and the 0 keeps a mismatch silent. A final
    // enumeration is thus judged strictly, even when the caller's property ignores names.
    if (!QEXCdrTypeObjectEnumeratedConstant_equals(
            QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&destinationEnum->constant, i),
            QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&sourceEnum->constant, i), 0, nullptr)) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrTypeObjectEnumerationType_is_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                  QEXCdrTypeObjectEnumerationType *destinationEnum,
                                                  QEXCdrTypeObject *sourceTypeObject,
                                                  QEXCdrTypeObjectEnumerationType *sourceEnum,
                                                  const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectEnumerationType_is_assignable";
  // The type objects are not checked here, because they serve only to find names for the closing
  // warning, and TypeName accepts a null one.
  QEX_TO_PRECONDITION(METHOD, destinationEnum == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceEnum == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  int result = 0;
  if (QEXCdrTypeObjectType_sameExtensibilityKind(destinationEnum, sourceEnum)) {
    if (QEXCdrTypeObjectType_is_mutable(destinationEnum)) {
      // A mutable enumeration counts as assignable until one name turns out to stand for two
      // values, such as RED=1 against RED=2. A constant known to one side only is accepted. With
      // ignore_member_names set, no constants are compared at all.
      result = 1;
      if (!property->ignore_member_names) {
        const int32_t n = QEXCdrTypeObjectEnumeratedConstantSeq_get_length(&destinationEnum->constant);
        for (int32_t i = 0; i < n && result; ++i) {
          QEXCdrTypeObjectEnumeratedConstant *d =
              QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&destinationEnum->constant, i);
          // A null constant is passed over. The name goes through text because the lookup refuses
          // a null name as a failed precondition.
          QEXCdrTypeObjectEnumeratedConstant *s =
              d != nullptr ? QEXCdrTypeObjectEnumerationType_findConstantByName(sourceEnum, text(d->name)) : nullptr;
          if (s != nullptr && s->value != d->value) {
            QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_ss, "constants have same name but different values",
                        text(d->name));
            result = 0;
          }
        }
      }
    } else if (QEXCdrTypeObjectType_is_extensible(destinationEnum)) {
      result = QEXCdrTypeObjectEnumerationType_areCommonConstantsEqual(destinationEnum, sourceEnum, property);
    } else {
      result = QEXCdrTypeObjectEnumerationType_equals(destinationTypeObject, destinationEnum, sourceTypeObject,
                                                      sourceEnum);
      if (!result) {
        QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types have final extensibility but are different");
      }
    }
  }
  if (!result) {
    TypeName d(destinationTypeObject, destinationEnum);
    TypeName s(sourceTypeObject, sourceEnum);
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, "enumerations are not assignable", d.buffer, s.buffer);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------

namespace {

int bitSetsEqual(QEXCdrTypeObjectBitSetType *a, QEXCdrTypeObjectBitSetType *b) {
  if (a->bit_bound != b->bit_bound) {
    return 0;
  }
  const int32_t n = QEXCdrTypeObjectBitSeq_get_length(&a->bit);
  if (n != QEXCdrTypeObjectBitSeq_get_length(&b->bit)) {
    return 0;
  }
  // Bits are paired by position and must agree in index and name, so the same bits listed in
  // another order are unequal. A missing entry on either side also makes the sets unequal.
  for (int32_t i = 0; i < n; ++i) {
    QEXCdrTypeObjectBit *x = QEXCdrTypeObjectBitSeq_get_reference(&a->bit, i);
    QEXCdrTypeObjectBit *y = QEXCdrTypeObjectBitSeq_get_reference(&b->bit, i);
    if (x == nullptr || y == nullptr || x->index != y->index || !sameText(x->name, y->name)) {
      return 0;
    }
  }
  return 1;
}

// Both identifiers resolved through aliases: 1, with the elements (null for primitives).
int resolveBoth(QEXCdrTypeObject *to1, const QEXCdrTypeObjectTypeId *id1, QEXCdrTypeObjectTypeId *r1,
                QEXCdrTypeObjectTypeLibraryElement **e1, QEXCdrTypeObject *to2, const QEXCdrTypeObjectTypeId *id2,
                QEXCdrTypeObjectTypeId *r2, QEXCdrTypeObjectTypeLibraryElement **e2, const char *method) {
  // Both lookups must succeed before a caller may read the resolved identifiers, which are not set
  // beforehand. If the first one fails, the second is not tried.
  if (!QEXCdrTypeObject_find_type_resolving_alias(to1, id1, r1, e1) ||
      !QEXCdrTypeObject_find_type_resolving_alias(to2, id2, r2, e2)) {
    QEX_TO_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "resolve type");
    return 0;
  }
  return 1;
}

// The checks and the comparison level that the assignability of two type ids begins with, and the
// ids resolved through aliases: then decide's answer on the resolved ids and elements (null for
// primitives); 0 where a check, the level or a resolution fails.
template <typename Decide>
int decideResolved(QEXCdrTypeObject *destinationTypeObject, const QEXCdrTypeObjectTypeId *destinationTypeId,
                   QEXCdrTypeObject *sourceTypeObject, const QEXCdrTypeObjectTypeId *sourceTypeId,
                   const char *method, Decide decide) {
  QEX_TO_PRECONDITION(method, destinationTypeObject == ((void *)0) || destinationTypeId == ((void *)0), return 0);
  QEX_TO_PRECONDITION(method, sourceTypeObject == ((void *)0) || sourceTypeId == ((void *)0), return 0);
  // The level lives until decide has returned, so comparisons that decide starts count as nested
  // in this one. It is opened after the argument checks, so rejected arguments cost no budget.
  ComparisonLevel level(method);
  if (!level.ok()) {
    return 0;
  }
  QEXCdrTypeObjectTypeId r1, r2;
  // A null element is not a failure by itself, since a primitive resolves without one. It is up to
  // decide to tell two primitives, two elements and a mixed pair apart.
  QEXCdrTypeObjectTypeLibraryElement *e1 = nullptr, *e2 = nullptr;
  if (!resolveBoth(destinationTypeObject, destinationTypeId, &r1, &e1, sourceTypeObject, sourceTypeId, &r2, &e2,
                   method)) {
    return 0;
  }
  return decide(r1, e1, r2, e2);
}

}  // namespace

int QEXCdrTypeObjectTypeLibraryElement_equals(QEXCdrTypeObject *typeObject1,
                                              QEXCdrTypeObjectTypeLibraryElement *element1,
                                              QEXCdrTypeObject *typeObject2,
                                              QEXCdrTypeObjectTypeLibraryElement *element2, int log) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibraryElement_equals";
  QEX_TO_PRECONDITION(METHOD, typeObject1 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, element1 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, typeObject2 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, element2 == ((void *)0), return 0);
  const bool alias1 = element1->_d == QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT;
  const bool alias2 = element2->_d == QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT;
  // An alias may differ in kind from the type it names, so the kinds are compared only when
  // neither side is an alias.
  if (element1->_d != element2->_d && !alias1 && !alias2) {
    if (log) {
      QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_EQUAL_s, "types have different kind");
    }
    return 0;
  }
  QEXCdrTypeObjectType *t1 = typeOf(element1);
  QEXCdrTypeObjectType *t2 = typeOf(element2);
  if (t1 == nullptr || t2 == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "Incorrect type kind");
    return 0;
  }
  if (alias1) {
    // One step of the alias is taken here and the rest is left to equals_by_type_id, which
    // resolves further aliases and opens a level. If the other side is not an alias, it takes part
    // with its own type_id.
    return QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(
        typeObject1, &element1->_u.alias_type.base_type, typeObject2,
        alias2 ? &element2->_u.alias_type.base_type : &t2->property.type_id, log);
  }
  if (alias2) {
    return QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(typeObject1, &t1->property.type_id, typeObject2,
                                                                &element2->_u.alias_type.base_type, log);
  }
  // From here on, neither element is an alias and both have the same kind, so reading the same arm
  // of _u on both sides is valid.
  int result = 0;
  switch (element1->_d) {
    case QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT:
      result = QEXCdrTypeObjectEnumerationType_equals(typeObject1, &element1->_u.enumeration_type, typeObject2,
                                                      &element2->_u.enumeration_type);
      break;
    case QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT:
      result = QEXCdrTypeObjectArrayType_equals(typeObject1, &element1->_u.array_type, typeObject2,
                                                &element2->_u.array_type, log);
      break;
    case QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT:
      result = QEXCdrTypeObjectSequenceType_equals(typeObject1, &element1->_u.sequence_type, typeObject2,
                                                   &element2->_u.sequence_type, log);
      break;
    case QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT:
      result = QEXCdrTypeObjectStringType_equals(typeObject1, &element1->_u.string_type, typeObject2,
                                                 &element2->_u.string_type);
      break;
    case QEX_CDR_TYPE_OBJECT_MAP_TYPE_ELEMENT:
      result = QEXCdrTypeObjectMapType_equals(typeObject1, &element1->_u.map_type, typeObject2, &element2->_u.map_type,
                                              log);
      break;
    case QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT:
      result = QEXCdrTypeObjectUnionType_equals(typeObject1, &element1->_u.union_type, typeObject2,
                                                &element2->_u.union_type, log);
      break;
    case QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT:
      result = QEXCdrTypeObjectStructureType_equals(typeObject1, &element1->_u.structure_type, typeObject2,
                                                    &element2->_u.structure_type, log);
      break;
    case QEX_CDR_TYPE_OBJECT_BITSET_TYPE_ELEMENT:
      result = bitSetsEqual(&element1->_u.bitset_type, &element2->_u.bitset_type);
      break;
    default:
      QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "Incorrect type kind");
      return 0;
  }
  // Added on the way out of each nested comparison, so the log of a deep mismatch runs from the
  // inner types to the outer ones. Both names are tested because they go to the format directly,
  // without text.
  if (!result && log && t1->property.name != nullptr && t2->property.name != nullptr) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_EQUAL_ss, t1->property.name, t2->property.name);
  }
  return result;
}

int QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(QEXCdrTypeObject *typeObject1,
                                                         const QEXCdrTypeObjectTypeId *typeId1,
                                                         QEXCdrTypeObject *typeObject2,
                                                         const QEXCdrTypeObjectTypeId *typeId2, int log) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id";
  QEX_TO_PRECONDITION(METHOD, typeObject1 == ((void *)0) || typeId1 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, typeObject2 == ((void *)0) || typeId2 == ((void *)0), return 0);
  // Opened before the types are resolved and held through the nested comparison below, so that
  // types which refer back to themselves meet the depth limit.
  ComparisonLevel level(METHOD);
  if (!level.ok()) {
    return 0;
  }
  QEXCdrTypeObjectTypeId r1, r2;
  QEXCdrTypeObjectTypeLibraryElement *e1 = nullptr, *e2 = nullptr;
  if (!resolveBoth(typeObject1, typeId1, &r1, &e1, typeObject2, typeId2, &r2, &e2, METHOD)) {
    return 0;
  }
  // Equal identifiers settle the matter without opening the types. This ends the recursion for a
  // self-referring type with the same identifier on both sides, and it is the only way for two
  // primitives to be equal.
  if (QEXCdrTypeObjectTypeId_equals(&r1, &r2)) {
    return 1;
  }
  if (e1 != nullptr && e2 != nullptr) {
    return QEXCdrTypeObjectTypeLibraryElement_equals(typeObject1, e1, typeObject2, e2, log);
  }
  // Reached by two different primitives and by a primitive against a constructed type. No warning
  // is given here; Member_equals adds one if log is set.
  return 0;
}

int QEXCdrTypeObject_equals(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2, int log) {
  static const char *const METHOD = "QEXCdrTypeObject_equals";
  QEX_TO_PRECONDITION(METHOD, typeObject1 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, typeObject2 == ((void *)0), return 0);
  // The element is looked up by the_type as it stands, so an alias at the top can arrive here as
  // an alias element. TypeLibraryElement_equals then unwraps it.
  QEXCdrTypeObjectTypeLibraryElement *e1 =
      QEXCdrTypeObjectTypeLibrary_findElementByTypeId(typeObject1->library, &typeObject1->the_type);
  QEXCdrTypeObjectTypeLibraryElement *e2 =
      QEXCdrTypeObjectTypeLibrary_findElementByTypeId(typeObject2->library, &typeObject2->the_type);
  if (e1 == nullptr || e2 == nullptr) {
    QEX_TO_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "find TypeObject library element");
    return 0;
  }
  // Opened here because TypeLibraryElement_equals opens no level itself. Without it, each
  // comparison started for a top-level member would be an outermost one, with a fresh budget and a
  // limit warning of its own.
  ComparisonLevel level(METHOD);
  if (!level.ok()) {
    return 0;
  }
  return QEXCdrTypeObjectTypeLibraryElement_equals(typeObject1, e1, typeObject2, e2, log);
}

int QEXCdrTypeObject_equalsNoLog(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2) {
  return QEXCdrTypeObject_equals(typeObject1, typeObject2, 0);
}

int QEXCdrTypeObjectTypeLibraryElement_is_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                     QEXCdrTypeObjectTypeLibraryElement *destinationElement,
                                                     QEXCdrTypeObject *sourceTypeObject,
                                                     QEXCdrTypeObjectTypeLibraryElement *sourceElement, int keyFlag,
                                                     const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibraryElement_is_assignable";
  QEX_TO_PRECONDITION(METHOD, destinationTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceTypeObject == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, destinationElement == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, sourceElement == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  // Aliases should be resolved before this call, as decideResolved does, because an alias element
  // would differ in kind from the type it names and be refused.
  if (destinationElement->_d != sourceElement->_d) {
    QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "different type kinds");
    return 0;
  }
  QEXCdrTypeObjectTypeLibraryElement *d = destinationElement;
  QEXCdrTypeObjectTypeLibraryElement *s = sourceElement;
  // The key flag goes on to arrays, sequences, maps and structures, whose elements or members can
  // be part of a key. The enumeration, string and union rules have no parameter for it.
  switch (d->_d) {
    case QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT:
      return QEXCdrTypeObjectEnumerationType_is_assignable(destinationTypeObject, &d->_u.enumeration_type,
                                                           sourceTypeObject, &s->_u.enumeration_type, property);
    case QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT:
      return QEXCdrTypeObjectArrayType_isAssignable(destinationTypeObject, &d->_u.array_type, sourceTypeObject,
                                                    &s->_u.array_type, keyFlag, property);
    case QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT:
      return QEXCdrTypeObjectSequenceType_isAssignable(destinationTypeObject, &d->_u.sequence_type, sourceTypeObject,
                                                       &s->_u.sequence_type, keyFlag, property);
    case QEX_CDR_TYPE_OBJECT_STRING_TYPE_ELEMENT:
      return QEXCdrTypeObjectStringType_isAssignable(destinationTypeObject, &d->_u.string_type, sourceTypeObject,
                                                     &s->_u.string_type, property);
    case QEX_CDR_TYPE_OBJECT_MAP_TYPE_ELEMENT:
      return QEXCdrTypeObjectMapType_isAssignable(destinationTypeObject, &d->_u.map_type, sourceTypeObject,
                                                  &s->_u.map_type, keyFlag, property);
    case QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT:
      return QEXCdrTypeObjectUnionType_is_assignable(destinationTypeObject, &d->_u.union_type, sourceTypeObject,
                                                     &s->_u.union_type, property);
    case QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT:
      return QEXCdrTypeObjectStructureType_is_assignable(destinationTypeObject, &d->_u.structure_type,
                                                         sourceTypeObject, &s->_u.structure_type, keyFlag, property);
    case QEX_CDR_TYPE_OBJECT_BITSET_TYPE_ELEMENT:
      // Bit sets have no looser rule: they are assignable only when equal. The final 1 turns the
      // warnings on.
      return QEXCdrTypeObjectTypeLibraryElement_equals(destinationTypeObject, d, sourceTypeObject, s, 1);
    case QEX_CDR_TYPE_OBJECT_ANNOTATION_TYPE_ELEMENT:
      return 0;
    default:
      QEX_TO_ERROR(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "unexpected LibraryElementKind");
      return 0;
  }
}

int QEXCdrTypeObjectTypeLibraryElement_assignable_by_type_id(QEXCdrTypeObject *destinationTypeObject,
                                                             const QEXCdrTypeObjectTypeId *destinationTypeId,
                                                             QEXCdrTypeObject *sourceTypeObject,
                                                             const QEXCdrTypeObjectTypeId *sourceTypeId, int keyFlag,
                                                             const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibraryElement_assignable_by_type_id";
  // The lambda captures by reference, including keyFlag and property, which is valid because
  // decideResolved calls it before it returns and does not keep it.
  return decideResolved(
      destinationTypeObject, destinationTypeId, sourceTypeObject, sourceTypeId, METHOD,
      [&](const QEXCdrTypeObjectTypeId &r1, QEXCdrTypeObjectTypeLibraryElement *e1,
          const QEXCdrTypeObjectTypeId &r2, QEXCdrTypeObjectTypeLibraryElement *e2) -> int {
        // Equal identifiers are accepted before a kind, bound or key rule is tried, and so a
        // self-referring type is not opened again.
        if (QEXCdrTypeObjectTypeId_equals(&r1, &r2)) {
          return 1;
        }
        if (e1 != nullptr && e2 != nullptr) {
          return QEXCdrTypeObjectTypeLibraryElement_is_assignable(destinationTypeObject, e1, sourceTypeObject, e2,
                                                                  keyFlag, property);
        }
        // Two unequal primitives end here as well as a primitive against a constructed type. There
        // is no widening between primitives: kind 3 against kind 5 is refused.
        QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types have different kinds");
        return 0;
      });
}

int QEXCdrTypeObjectTypeLibraryElement_is_strongly_assignable_by_type_id(
    QEXCdrTypeObject *destinationTypeObject, const QEXCdrTypeObjectTypeId *destinationTypeId,
    QEXCdrTypeObject *sourceTypeObject, const QEXCdrTypeObjectTypeId *sourceTypeId, int keyFlag,
    const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObjectTypeLibraryElement_is_strongly_assignable_by_type_id";
  return decideResolved(
      destinationTypeObject, destinationTypeId, sourceTypeObject, sourceTypeId, METHOD,
      [&](const QEXCdrTypeObjectTypeId &r1, QEXCdrTypeObjectTypeLibraryElement *e1,
          const QEXCdrTypeObjectTypeId &r2, QEXCdrTypeObjectTypeLibraryElement *e2) -> int {
        // No elements on either side means two primitives, for which the identifiers decide.
        // Elements are not tested for equal identifiers first; they go on to the rules below.
        if (e1 == nullptr && e2 == nullptr) {
          if (QEXCdrTypeObjectTypeId_equals(&r1, &r2)) {
            return 1;
          }
          QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "different primitive types");
          return 0;
        }
        if (e1 == nullptr || e2 == nullptr) {
          QEX_TO_WARN(METHOD, &QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, "types have different kinds");
          return 0;
        }
        // An extensible enumeration is sent to the assignability rule although it is not mutable,
        // so a list of constants that is longer on one side is accepted inside a member or a
        // collection too.
        const bool extensibleEnum = e1->_d == QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT &&
                                    QEXCdrTypeObjectType_is_extensible(&e1->_u.enumeration_type);
        // Other types that are not mutable must be equal. An extensible structure with one more
        // member at its end can be assignable at the top level, yet it is refused as the type of a
        // member in another extensible structure.
        if (!QEXCdrTypeObjectTypeLibraryElement_isMutable(e1) && !extensibleEnum) {
          return QEXCdrTypeObjectTypeLibraryElement_equals(destinationTypeObject, e1, sourceTypeObject, e2, 1);
        }
        // Only the destination's extensibility has been tested so far. The structure, union and
        // enumeration rules compare it with that of the source themselves.
        return QEXCdrTypeObjectTypeLibraryElement_is_assignable(destinationTypeObject, e1, sourceTypeObject, e2,
                                                                keyFlag, property);
      });
}

int QEXCdrTypeObject_is_assignable(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2) {
  // Names and bounds are both checked on this path. Use the variant with a property to ignore
  // either.
  return QEXCdrTypeObject_is_assignable_w_property(typeObject1, typeObject2, &kDefaultProperty);
}

int QEXCdrTypeObject_is_assignable_w_property(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2,
                                              const QEXCdrTypeObjectAssignabilityProperty *property) {
  static const char *const METHOD = "QEXCdrTypeObject_is_assignable_w_property";
  QEX_TO_PRECONDITION(METHOD, typeObject1 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, typeObject2 == ((void *)0), return 0);
  QEX_TO_PRECONDITION(METHOD, property == ((void *)0), return 0);
  // typeObject1 is the destination and typeObject2 the source, so the order of the arguments
  // matters: a larger sequence bound is accepted only on the first. The key flag starts at 0 and
  // is turned on below a key member. The outermost comparison level is opened inside this call.
  return QEXCdrTypeObjectTypeLibraryElement_assignable_by_type_id(typeObject1, &typeObject1->the_type, typeObject2,
                                                                  &typeObject2->the_type, 0, property);
}
