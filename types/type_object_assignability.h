// Equality and assignability of TypeObjects. In assignability the destination is the reader's type
// and the source the writer's. Every rule answers 1 (yes) or 0 (no).
//
// TypeObjects come from peers and may refer to themselves: every comparison of two type
// identifiers counts one level of nesting, and a comparison that goes deeper than the depth cap of
// the type library, or that needs more than QEX_CDR_TYPE_OBJECT_COMPARISON_BUDGET identifier
// comparisons in all, is refused (not equal, not assignable).
#pragma once

#include <cstdint>

#include "types/type_object.h"
#include "types/type_object_member_collection.h"
#include "korvane/types/type_object_assignability.h"

// The most type-identifier comparisons one outermost comparison may make.
constexpr int32_t QEX_CDR_TYPE_OBJECT_COMPARISON_BUDGET = 100000;

// This group of predicates takes no type object, so the answer comes from the type records alone
// and no type identifier has to be resolved. None of them spends depth or comparison budget by way
// of its arguments.
int QEXCdrTypeObjectType_is_final(const QEXCdrTypeObjectType *self);
int QEXCdrTypeObjectType_is_mutable(const QEXCdrTypeObjectType *self);
int QEXCdrTypeObjectType_is_extensible(const QEXCdrTypeObjectType *self);
// The two types may belong to different type objects. Neither owner is passed, because the
// comparison needs only what the two type records themselves hold.
int QEXCdrTypeObjectType_sameExtensibilityKind(const QEXCdrTypeObjectType *self, const QEXCdrTypeObjectType *other);

int QEXCdrTypeObjectMember_isKey(const QEXCdrTypeObjectMember *member);
// Works without the owning type objects, so it can't follow a member's type identifier. A caller
// that also needs the member types compared has to use one of the functions below, which take both
// type objects.
int QEXCdrTypeObjectMember_equalProperty(const QEXCdrTypeObjectMember *destinationMember,
                                         const QEXCdrTypeObjectMember *sourceMember, int log,
                                         const QEXCdrTypeObjectAssignabilityProperty *property);
// Each member travels with its own type object, and the pairs must not be crossed: typeObject1
// goes with m1 and typeObject2 with m2. Crossing them still compiles, since both sides have the
// same C types. The same holds for every two-sided rule here that takes type objects. The last two
// arguments are plain ints, with ignoreOptional before log.
int QEXCdrTypeObjectMember_equals(QEXCdrTypeObject *typeObject1, QEXCdrTypeObjectMember *m1,
                                  QEXCdrTypeObject *typeObject2, QEXCdrTypeObjectMember *m2, int ignoreOptional,
                                  int log);
// The destination pair comes first and the source pair second. Assignability has a direction, so
// exchanging the pairs asks a different question, and the compiler can't notice because the
// parameter types match.
int QEXCdrTypeObjectMember_isAssignable(QEXCdrTypeObject *destinationTypeObject,
                                        QEXCdrTypeObjectMember *destinationMember, QEXCdrTypeObject *sourceTypeObject,
                                        QEXCdrTypeObjectMember *sourceMember, int keyFlag,
                                        const QEXCdrTypeObjectAssignabilityProperty *property);
// Has ignoreOptional in addition to the arguments of the plain member rule. It sits right after
// keyFlag and both are ints, so a call copied from the plain rule needs the extra argument in
// exactly that place.
int QEXCdrTypeObjectMember_isStronglyAssignable(QEXCdrTypeObject *destinationTypeObject,
                                                QEXCdrTypeObjectMember *destinationMember,
                                                QEXCdrTypeObject *sourceTypeObject,
                                                QEXCdrTypeObjectMember *sourceMember, int keyFlag, int ignoreOptional,
                                                const QEXCdrTypeObjectAssignabilityProperty *property);

int QEXCdrTypeObjectStructureType_equals(QEXCdrTypeObject *destinationTypeObject,
                                         QEXCdrTypeObjectStructureType *destinationStruct,
                                         QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectStructureType *sourceStruct,
                                         int log);
// Gives the general structure rule and its three extensibility variants one signature, so a
// changed parameter reaches all four declarations at once. The definitions don't use this macro
// here and have to be changed with it. The expansion ends without a semicolon, which each use
// supplies.
#define QEX_CDR_TYPE_OBJECT_STRUCT_ASSIGNABLE_DECLARE(NAME)                                                   \
  int NAME(QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectStructureType *destinationStruct,          \
           QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectStructureType *sourceStruct, int keyFlag,       \
           const QEXCdrTypeObjectAssignabilityProperty *property)
// The general rule and the three variants below share the same parameters, so a call can be passed
// on to any of them with its arguments unchanged, keyFlag and property included.
QEX_CDR_TYPE_OBJECT_STRUCT_ASSIGNABLE_DECLARE(QEXCdrTypeObjectStructureType_is_assignable);
QEX_CDR_TYPE_OBJECT_STRUCT_ASSIGNABLE_DECLARE(QEXCdrTypeObjectStructureType_is_final_assignable);
QEX_CDR_TYPE_OBJECT_STRUCT_ASSIGNABLE_DECLARE(QEXCdrTypeObjectStructureType_is_extensible_assignable);
QEX_CDR_TYPE_OBJECT_STRUCT_ASSIGNABLE_DECLARE(QEXCdrTypeObjectStructureType_is_mutable_assignable);
// Takes iterators where the next function takes collections. They are passed by non-const pointer,
// so the positions belong to the caller: where the comparison begins depends on how far they have
// already moved, and any movement made during the call remains visible afterwards.
int QEXCdrTypeObjectStructureType_areCommonMembersStronglyAssignable(
    QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectMemberCollectionIterator *destinationMemberIter,
    QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectMemberCollectionIterator *sourceMemberIter, int allKeys,
    const QEXCdrTypeObjectAssignabilityProperty *property);
// Three adjacent ints select the variant of the rule: strong, keyFlag and ignoreOptional, in that
// order. A call with two of them exchanged compiles without complaint and applies a different
// rule.
int QEXCdrTypeObjectStructureType_areMembersMutableAssignable(
    QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectMemberCollection *destinationMembers,
    QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectMemberCollection *sourceMembers, int strong, int keyFlag,
    int ignoreOptional, const QEXCdrTypeObjectAssignabilityProperty *property);
// Each structure is accompanied by a member collection that the caller has already obtained, so
// both must describe the same type. With neither keyFlag nor property among the arguments, the
// answer can't be tuned by the caller's assignability settings.
int QEXCdrTypeObjectStructureType_checkPossibilityOfDeserializationIssue(
    QEXCdrTypeObject *destinationTypeObject, QEXCdrTypeObjectStructureType *destinationStruct,
    QEXCdrTypeObjectMemberCollection *destinationMembers, QEXCdrTypeObject *sourceTypeObject,
    QEXCdrTypeObjectStructureType *sourceStruct, QEXCdrTypeObjectMemberCollection *sourceMembers);
// Delivers two results: the member as the return value and a library element pointer through
// libraryElementOut, for which the caller provides the storage. Only one type object is passed, so
// the search concerns one side, and comparing a destination with a source takes one call for each.
QEXCdrTypeObjectMember *QEXCdrTypeObjectMember_getFirstNonStructMember(
    QEXCdrTypeObjectTypeLibraryElement **libraryElementOut, QEXCdrTypeObject *typeObject,
    QEXCdrTypeObjectMember *member);
QEXCdrTypeObjectMember *QEXCdrTypeObjectStructureType_getFirstNonStructMember(
    QEXCdrTypeObjectTypeLibraryElement **libraryElementOut, QEXCdrTypeObject *typeObject,
    QEXCdrTypeObjectStructureType *structure);
// Counterpart of the function above for the other end of a structure, with the same two results.
// There is no variant that starts from a single member, as there is for the first one.
QEXCdrTypeObjectMember *QEXCdrTypeObjectStructureType_getLastNonStructMember(
    QEXCdrTypeObjectTypeLibraryElement **libraryElementOut, QEXCdrTypeObject *typeObject,
    QEXCdrTypeObjectStructureType *structure);

int QEXCdrTypeObjectUnionMember_isDefault(const QEXCdrTypeObjectUnionMember *member);
// Unlike the structure member rule, this has no ignoreOptional argument, so a caller can't ask for
// optionality to be left out of the comparison.
int QEXCdrTypeObjectUnionMember_equals(QEXCdrTypeObject *typeObject1, QEXCdrTypeObjectUnionMember *destinationMember,
                                       QEXCdrTypeObject *typeObject2, QEXCdrTypeObjectUnionMember *sourceMember,
                                       int log);
int QEXCdrTypeObjectUnionType_equals(QEXCdrTypeObject *destinationTypeObject,
                                     QEXCdrTypeObjectUnionType *destinationUnion, QEXCdrTypeObject *sourceTypeObject,
                                     QEXCdrTypeObjectUnionType *sourceUnion, int log);
// Both lookups report their result through the returned pointer alone; there is no separate found
// flag or status. The pointer is non-const, so a change made through it affects the member itself.
QEXCdrTypeObjectUnionMember *QEXCdrTypeObjectUnionType_find_default_member(QEXCdrTypeObjectUnionType *self);
// Labels are signed 32-bit values. An unsigned label above 2147483647 arrives here as a negative
// number, for example 4294967295 as -1, so both sides must be converted in the same way before
// their labels are matched.
QEXCdrTypeObjectUnionMember *QEXCdrTypeObjectUnionType_find_member_selected_by_label(QEXCdrTypeObjectUnionType *self,
                                                                                     int32_t label);
// Takes no property, so the label check gives the same answer whatever assignability settings the
// caller of the union rule below has chosen.
int QEXCdrTypeObjectUnionType_areLabelsAssignable(QEXCdrTypeObject *destinationTypeObject,
                                                  QEXCdrTypeObjectUnionType *destinationUnion,
                                                  QEXCdrTypeObject *sourceTypeObject,
                                                  QEXCdrTypeObjectUnionType *sourceUnion);
// There is no keyFlag here, unlike the structure and collection rules. Whether the union is used
// in a key is therefore not known to this rule through its arguments.
int QEXCdrTypeObjectUnionType_is_assignable(QEXCdrTypeObject *destinationTypeObject,
                                            QEXCdrTypeObjectUnionType *destinationUnion,
                                            QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectUnionType *sourceUnion,
                                            const QEXCdrTypeObjectAssignabilityProperty *property);

// Compares bounds only and gets no type objects, so element types have to be compared separately,
// through a rule that can resolve their identifiers.
int QEXCdrTypeObjectArrayType_equalBound(QEXCdrTypeObjectArrayType *destinationType,
                                         QEXCdrTypeObjectArrayType *sourceType);
// Declares an equality and an assignability rule for one kind. KIND is pasted into the function
// names and also into the parameter types, so it must be the exact suffix of an existing type:
// ArrayType yields QEXCdrTypeObjectArrayType_equals and QEXCdrTypeObjectArrayType_isAssignable,
// both taking QEXCdrTypeObjectArrayType pointers. A text search for the full function names won't
// find these declarations. The second declaration leaves its semicolon to the use.
#define QEX_CDR_TYPE_OBJECT_COLLECTION_RULES_DECLARE(KIND)                                                        \
  int QEXCdrTypeObject##KIND##_equals(QEXCdrTypeObject *destinationTypeObject,                                    \
                                      QEXCdrTypeObject##KIND *destinationType, QEXCdrTypeObject *sourceTypeObject, \
                                      QEXCdrTypeObject##KIND *sourceType, int log);                               \
  int QEXCdrTypeObject##KIND##_isAssignable(QEXCdrTypeObject *destinationTypeObject,                              \
                                            QEXCdrTypeObject##KIND *destinationType,                              \
                                            QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObject##KIND *sourceType, \
                                            int keyFlag, const QEXCdrTypeObjectAssignabilityProperty *property)
QEX_CDR_TYPE_OBJECT_COLLECTION_RULES_DECLARE(ArrayType);
QEX_CDR_TYPE_OBJECT_COLLECTION_RULES_DECLARE(CollectionType);
QEX_CDR_TYPE_OBJECT_COLLECTION_RULES_DECLARE(SequenceType);
QEX_CDR_TYPE_OBJECT_COLLECTION_RULES_DECLARE(MapType);
// Strings are declared by hand because their signatures differ from the macro's: equality has no
// log argument and assignability has no keyFlag.
int QEXCdrTypeObjectStringType_equals(QEXCdrTypeObject *destinationTypeObject,
                                      QEXCdrTypeObjectStringType *destinationType, QEXCdrTypeObject *sourceTypeObject,
                                      QEXCdrTypeObjectStringType *sourceType);
int QEXCdrTypeObjectStringType_isAssignable(QEXCdrTypeObject *destinationTypeObject,
                                            QEXCdrTypeObjectStringType *destinationType,
                                            QEXCdrTypeObject *sourceTypeObject, QEXCdrTypeObjectStringType *sourceType,
                                            const QEXCdrTypeObjectAssignabilityProperty *property);

// Equality of constants takes the assignability property, unlike the equality rules for whole
// types, so two constants can be compared under the caller's settings. No type object is needed.
int QEXCdrTypeObjectEnumeratedConstant_equals(const QEXCdrTypeObjectEnumeratedConstant *destinationConstant,
                                              const QEXCdrTypeObjectEnumeratedConstant *sourceConstant, int log,
                                              const QEXCdrTypeObjectAssignabilityProperty *property);
QEXCdrTypeObjectEnumeratedConstant *QEXCdrTypeObjectEnumerationType_findConstantByName(
    QEXCdrTypeObjectEnumerationType *self, const char *name);
// Works on the two enumerations alone. Without type objects it can't resolve identifiers, so it
// adds no nesting through its arguments.
int QEXCdrTypeObjectEnumerationType_areCommonConstantsEqual(QEXCdrTypeObjectEnumerationType *destinationEnum,
                                                            QEXCdrTypeObjectEnumerationType *sourceEnum,
                                                            const QEXCdrTypeObjectAssignabilityProperty *property);
int QEXCdrTypeObjectEnumerationType_equals(QEXCdrTypeObject *destinationTypeObject,
                                           QEXCdrTypeObjectEnumerationType *destinationEnum,
                                           QEXCdrTypeObject *sourceTypeObject,
                                           QEXCdrTypeObjectEnumerationType *sourceEnum);
int QEXCdrTypeObjectEnumerationType_is_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                  QEXCdrTypeObjectEnumerationType *destinationEnum,
                                                  QEXCdrTypeObject *sourceTypeObject,
                                                  QEXCdrTypeObjectEnumerationType *sourceEnum,
                                                  const QEXCdrTypeObjectAssignabilityProperty *property);

// Entry points.
int QEXCdrTypeObjectTypeLibraryElement_equals(QEXCdrTypeObject *typeObject1,
                                              QEXCdrTypeObjectTypeLibraryElement *element1,
                                              QEXCdrTypeObject *typeObject2,
                                              QEXCdrTypeObjectTypeLibraryElement *element2, int log);
// Each identifier must be paired with the type object it comes from. A comparison of two
// identifiers is what costs a level and a unit of budget. Depth alone wouldn't bound the work:
// structures with 10 members each, nested five levels, need 10 + 100 + 1000 + 10000 + 100000 =
// 111110 comparisons if every member type is compared, which exceeds the budget of 100000, while
// four levels need 11110.
int QEXCdrTypeObjectTypeLibraryElement_equals_by_type_id(QEXCdrTypeObject *typeObject1,
                                                         const QEXCdrTypeObjectTypeId *typeId1,
                                                         QEXCdrTypeObject *typeObject2,
                                                         const QEXCdrTypeObjectTypeId *typeId2, int log);
// A result of 0 covers both a real difference and a comparison refused for depth or budget, so it
// must not be read as proof that the two types differ.
int QEXCdrTypeObject_equals(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2, int log);
int QEXCdrTypeObject_equalsNoLog(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2);
// keyFlag can be handed on to structures and collections, but the union, string and enumeration
// rules have no parameter for it.
int QEXCdrTypeObjectTypeLibraryElement_is_assignable(QEXCdrTypeObject *destinationTypeObject,
                                                     QEXCdrTypeObjectTypeLibraryElement *destinationElement,
                                                     QEXCdrTypeObject *sourceTypeObject,
                                                     QEXCdrTypeObjectTypeLibraryElement *sourceElement, int keyFlag,
                                                     const QEXCdrTypeObjectAssignabilityProperty *property);
// Counts toward the limits in the same way as equality by identifier. No parameter carries the
// remaining depth or budget, so a caller can't grant a nested comparison more of either.
int QEXCdrTypeObjectTypeLibraryElement_assignable_by_type_id(QEXCdrTypeObject *destinationTypeObject,
                                                             const QEXCdrTypeObjectTypeId *destinationTypeId,
                                                             QEXCdrTypeObject *sourceTypeObject,
                                                             const QEXCdrTypeObjectTypeId *sourceTypeId, int keyFlag,
                                                             const QEXCdrTypeObjectAssignabilityProperty *property);
// Same parameters as the plain rule above, so the two can be exchanged in a call without any
// compiler error. The choice between them rests on the function name alone.
int QEXCdrTypeObjectTypeLibraryElement_is_strongly_assignable_by_type_id(
    QEXCdrTypeObject *destinationTypeObject, const QEXCdrTypeObjectTypeId *destinationTypeId,
    QEXCdrTypeObject *sourceTypeObject, const QEXCdrTypeObjectTypeId *sourceTypeId, int keyFlag,
    const QEXCdrTypeObjectAssignabilityProperty *property);
// The parameter names don't tell the direction, whereas the other two-sided assignability rules
// name the destination and take it first. The order of the arguments matters here just as much.
int QEXCdrTypeObject_is_assignable(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2);
// Lets the caller supply the settings that the two-argument form leaves out. As with equality, 0
// can also mean that a limit was reached.
int QEXCdrTypeObject_is_assignable_w_property(QEXCdrTypeObject *typeObject1, QEXCdrTypeObject *typeObject2,
                                              const QEXCdrTypeObjectAssignabilityProperty *property);
