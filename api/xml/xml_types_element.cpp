/*
 * Runs the objects of `types` and `type_library` elements and settles the references that type
 * definitions left open while they were being read. Initialization makes the element's own list
 * the current one in the parse context and remembers the previous one; records made afterwards
 * land in that list. The element's end tag walks the list in passes, looks up each name or
 * evaluates each expression, and writes the result straight into the referrer's type code or
 * constant. A record leaves the list once it is settled, and a failure sets the context's error
 * flag and drops the remaining records. The context's previous list is put back in either case.
 */
#include "api/xml/xml_types_element.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory_internal.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_element_life.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_union.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
// The marker value of an initialized object. Initialization returns early when it is already
// there, finalization does nothing when it is not, and DDS_XMLTypes_is_types_object refuses
// objects without it.
constexpr uint32_t kInitialized = 0x7344;

// What one attempt at a record led to: Completed removes and frees the record, Waiting leaves it
// in the list for another pass, and Failed stops the whole resolution.
enum class Outcome { Completed, Waiting, Failed };

// The cast holds only while node stays the first member of DDS_XMLSymbol.
DDS_XMLSymbol *symbolOf(REDAInlineListNode *node) { return reinterpret_cast<DDS_XMLSymbol *>(node); }

void deleteAllSymbols(REDAInlineList *list) {
  REDAInlineListNode *node = REDAInlineList_getFirst(list);
  while (node != nullptr) {
    // The successor is read first because deleting the record frees the node embedded in it.
    REDAInlineListNode *next = node->next;
    REDAInlineList_removeNodeEA(list, node);
    DDS_XMLSymbol_delete(symbolOf(node));
    node = next;
  }
}

bool isTypesTag(const char *tag) {
  return tag != nullptr && (std::strcmp(tag, "types") == 0 || std::strcmp(tag, "type_library") == 0);
}

// Nothing is checked here: the caller must already know that the object is a type object.
DDS_XMLTypeCode *typeObjectOf(DDS_XMLObject *object) { return reinterpret_cast<DDS_XMLTypeCode *>(object); }

// The defaults record of the element's class (null when the class has none).
const DDS_XMLTypeDefaults *defaultsOf(DDS_XMLTypes *self) {
  QEXXMLExtensionClass *extensionClass = self->parent.extensionClass;
  return extensionClass == nullptr ? nullptr : static_cast<const DDS_XMLTypeDefaults *>(extensionClass->userData);
}

Outcome getFailure(const char *method, const char *what) {
  DDSLog_error(kSubmodule, method, &QEX_LOG_GET_FAILURE_s, what);
  return Outcome::Failed;
}

// Before the final pass a failed evaluation is no error, since the expression may name a constant
// that another record will still settle, so nothing is logged. In the final pass the same result
// is reported and fails the element.
Outcome evaluationFailure(const char *method, bool finalPass) {
  if (!finalPass) {
    return Outcome::Waiting;
  }
  DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, "error evaluating const expression");
  return Outcome::Failed;
}

// Decides whether a referrer may be cast to DDS_XMLUnion, whose fields lie beyond those of a plain
// type object. Both the class's creation function and the tag must match.
bool isUnionObject(const DDS_XMLObject *object) {
  const char *tag = QEXXMLObject_getTagName(object);
  return object->extensionClass != nullptr && object->extensionClass->newObject == DDS_XMLUnion_new && tag != nullptr &&
         std::strcmp(tag, "union") == 0;
}

// Clears the exception code before the call, so a code left by an earlier call cannot be taken for
// a failure of this one.
DDS_TCKind kindOf(const DDS_TypeCode *type, DDS_ExceptionCode_t *ex) {
  *ex = DDS_EXCEPTION_NONE;
  return DDS_TypeCode_kind(type, ex);
}

// The name a waiting dimension's message gives its member: the member's own, or for the
// referrer's own type code (a typedef) the referrer's.
const char *dimensionOwnerName(DDS_XMLTypeCode *referrer, const DDS_XMLSymbol *symbol) {
  if (symbol->memberIndex >= 0) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const char *name =
        DDS_TypeCode_member_name(referrer->typeCode, static_cast<DDS_UnsignedLong>(symbol->memberIndex), &ex);
    if (ex == DDS_EXCEPTION_NONE && name != nullptr) return name;
    return nullptr;
  }
  return QEXXMLObject_getName(&referrer->parent);
}

// A constant expression that waits in a type code: a bound, an array dimension or a case label.
Outcome resolveTypeExpression(DDS_XMLTypes *self, DDS_XMLSymbol *symbol, bool finalPass) {
  const char *const METHOD_NAME = "DDS_XMLTypes_on_end_tag";
  DDS_XMLTypeCode *referrer = typeObjectOf(symbol->referrer);
  DDS_TypeCode *typeCode = referrer->typeCode;
  if (typeCode == nullptr) {
    return getFailure(METHOD_NAME, "content type");
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *target = nullptr;
  // A negative member index means the reference sits in the referrer's own type code, as with a
  // typedef, so the content type is the starting point; otherwise it is the type of the indexed
  // member.
  if (symbol->memberIndex < 0) {
    DDS_TypeCode **ref = DDS_TypeCode_content_type_refI(typeCode, &ex);
    if (ex != DDS_EXCEPTION_NONE || ref == nullptr || *ref == nullptr) {
      return getFailure(METHOD_NAME, "content type");
    }
    target = *ref;
  } else {
    DDS_TypeCode **ref = DDS_TypeCode_member_type_refI(typeCode, static_cast<DDS_UnsignedLong>(symbol->memberIndex), &ex);
    if (ex != DDS_EXCEPTION_NONE || ref == nullptr || *ref == nullptr) {
      return getFailure(METHOD_NAME, "member type");
    }
    target = *ref;
  }

  DDS_Long value = 0;
  // A label is a value of the member itself and not part of its type, so it is written through a
  // reference into the union's label list. The slot is assigned only after the evaluation
  // succeeded; a waiting label leaves it as it was.
  if (symbol->labelIndex >= 0) {
    DDS_Long *label = DDS_TypeCode_member_label_refI(typeCode, static_cast<DDS_UnsignedLong>(symbol->memberIndex),
                                                     static_cast<DDS_UnsignedLong>(symbol->labelIndex), &ex);
    if (ex != DDS_EXCEPTION_NONE || label == nullptr) {
      return getFailure(METHOD_NAME, "type member label");
    }
    if (DDS_XMLTypeCode_evaluate_expression(referrer, &value, symbol->name, finalPass, symbol->line) !=
        DDS_EXPRESSION_OK) {
      return evaluationFailure(METHOD_NAME, finalPass);
    }
    *label = value;
    // The last label that waited for a constant: the union's labels are all known and are
    // checked as a whole (the earlier checks skipped the members read after the first wait).
    if (isUnionObject(symbol->referrer)) {
      DDS_XMLUnion *owner = reinterpret_cast<DDS_XMLUnion *>(symbol->referrer);
      // With two labels waiting, the first one settled takes the count from 2 to 1 and checks
      // nothing; the second takes it to 0 and starts the check. The check begins at member 1
      // because member 0 has no earlier member to clash with. The test for a positive count comes
      // first, so the count never drops below zero here.
      if (owner->pendingLabels > 0 && --owner->pendingLabels == 0 && !DDS_XMLUnion_check_labels(owner, 1, symbol->line)) {
        return Outcome::Failed;
      }
    }
    return Outcome::Completed;
  }

  DDS_UnsignedLong *slot = nullptr;
  // Without a dimension index the expression is the length limit of a string or a sequence; with
  // one it is the size of that dimension of an array.
  bool bound = symbol->dimensionIndex < 0;
  if (bound) {
    DDS_TCKind kind = kindOf(target, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      return getFailure(METHOD_NAME, "type kind");
    }
    // The bound belongs to the array's element and not to the array, so the search moves one level
    // in and reads the kind again.
    if (kind == DDS_TK_ARRAY) {
      target = DDS_TypeCode_content_type(target, &ex);
      if (ex != DDS_EXCEPTION_NONE || target == nullptr) {
        return getFailure(METHOD_NAME, "content type");
      }
      kind = kindOf(target, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        return getFailure(METHOD_NAME, "type kind");
      }
    }
    // In a sequence of strings both levels have a length, and the attribute kind tells which one
    // is meant. For an array of sequences of strings, a string bound goes from array to sequence
    // to string, while a sequence bound stops at the sequence.
    if (kind == DDS_TK_SEQUENCE && (symbol->attributeKind == DDS_XML_SYMBOL_ATTRIBUTE_STRING_BOUND ||
                                    symbol->attributeKind == DDS_XML_SYMBOL_ATTRIBUTE_WSTRING_BOUND)) {
      target = DDS_TypeCode_content_type(target, &ex);
      if (ex != DDS_EXCEPTION_NONE || target == nullptr) {
        return getFailure(METHOD_NAME, "content type");
      }
    }
    // The reference points into the type code, so the assignment at the end of the function
    // changes the referrer's type in place.
    slot = DDS_TypeCode_length_refI(target, &ex);
    if (ex != DDS_EXCEPTION_NONE || slot == nullptr) {
      return getFailure(METHOD_NAME, "type length reference");
    }
  } else {
    slot = DDS_TypeCode_array_dimension_refI(target, static_cast<DDS_UnsignedLong>(symbol->dimensionIndex), &ex);
    if (ex != DDS_EXCEPTION_NONE || slot == nullptr) {
      return getFailure(METHOD_NAME, "type array dimension reference");
    }
  }
  if (DDS_XMLTypeCode_evaluate_expression(referrer, &value, symbol->name, finalPass, symbol->line) !=
      DDS_EXPRESSION_OK) {
    if (finalPass && !bound) {
      // The dimension's own message says what failed; the generic one would repeat it.
      DDS_XMLTypeCode_report_bad_array_dimension(METHOD_NAME, symbol->line, dimensionOwnerName(referrer, symbol),
                                                 symbol->name);
      return Outcome::Failed;
    }
    return evaluationFailure(METHOD_NAME, finalPass);
  }
  // A constant of 0 or -5 is passed on as -1, while 10 is passed on as 10. The second argument
  // separates sequence bounds (1) from the string kinds (0), and the defaults come from the class
  // of the `types` element. A dimension has no such fallback: a value that the check refuses fails
  // the element.
  if (bound) {
    // A bound that names a constant takes its kind's default below 1 (a literal 0 stays 0).
    value = DDS_XMLTypeCode_effective_bound(value < 1 ? -1 : value,
                                            symbol->attributeKind == DDS_XML_SYMBOL_ATTRIBUTE_SEQUENCE_BOUND ? 1 : 0,
                                            defaultsOf(self));
  } else if (!DDS_XMLTypeCode_check_array_dimension(METHOD_NAME, symbol->line, dimensionOwnerName(referrer, symbol),
                                                    symbol->name, value)) {
    return Outcome::Failed;
  }
  *slot = static_cast<DDS_UnsignedLong>(value);
  return Outcome::Completed;
}

// Moves a type slot from a sequence or an array to its element, and once more from an array to
// the sequence that is its element.
DDS_TypeCode **elementSlot(DDS_TypeCode **slot, DDS_ExceptionCode_t *ex) {
  // The first step accepts an array or a sequence, the second only a sequence. An array of
  // sequences of T therefore ends at the slot of T after two steps, a sequence of T after one, and
  // a plain T stays where it is. An array directly inside another array is not entered.
  for (int step = 0; step < 2 && slot != nullptr && *slot != nullptr; ++step) {
    DDS_TCKind kind = kindOf(*slot, ex);
    if (*ex != DDS_EXCEPTION_NONE) {
      return nullptr;
    }
    if (kind != DDS_TK_SEQUENCE && (step > 0 || kind != DDS_TK_ARRAY)) {
      break;
    }
    slot = DDS_TypeCode_content_type_refI(*slot, ex);
    if (*ex != DDS_EXCEPTION_NONE) {
      return nullptr;
    }
  }
  return slot;
}

// A base type found: the members without an explicit id follow the base's last id. The element
// classes build record-form type codes, whose member records are read and written in place (the
// members of a sparse value type have no record view of their own).
Outcome renumberAfterBase(DDS_XMLTypeCode *referrer, DDS_XMLTypeCode *base) {
  const char *const METHOD_NAME = "DDS_XMLTypes_on_end_tag";
  DDS_TypeCode *typeCode = referrer->typeCode;
  // The loop below reads and writes the member records directly, so a serialized type code, or one
  // that counts members but has no records, is refused first.
  if (typeCode == nullptr || DDSTypeCodeFactory_isSerializedI(typeCode) ||
      (typeCode->_memberCount > 0 && typeCode->_members == nullptr)) {
    return getFailure(METHOD_NAME, "type member count");
  }
  DDS_Long lastMemberId = base->lastMemberId;
  for (uint32_t i = 0; i < typeCode->_memberCount; ++i) {
    DDS_TypeCodeMember *member = &typeCode->_members[i];
    // An index beyond the capacity of the flag array counts as a member without an explicit id,
    // which also keeps the read inside the array.
    bool given = referrer->memberIdGiven != nullptr && static_cast<DDS_Long>(i) < referrer->memberIdGivenCapacity &&
                 referrer->memberIdGiven[i];
    // If the base ends at id 4 and the three members have no id, the explicit id 10 and no id,
    // they end up as 5, 10 and 11: an explicit id is kept and restarts the count.
    if (given) {
      lastMemberId = member->_id;
    } else {
      // The addition is done unsigned because overflow of a signed integer would be undefined
      // behaviour.
      lastMemberId = static_cast<DDS_Long>(static_cast<uint32_t>(lastMemberId) + 1u);
      member->_id = lastMemberId;
    }
  }
  // Kept for types that use this one as their base, whose numbering starts from this value.
  referrer->lastMemberId = lastMemberId;
  return Outcome::Completed;
}

// A named type found for a member, a typedef, a base or a discriminator: the placeholder in the
// referrer's type code is replaced by a copy of the found type.
Outcome patchTypeSlot(DDS_XMLSymbol *symbol, DDS_XMLTypeCode *found) {
  const char *const METHOD_NAME = "DDS_XMLTypes_on_end_tag";
  DDS_XMLTypeCode *referrer = typeObjectOf(symbol->referrer);
  DDS_TypeCode *typeCode = referrer->typeCode;
  if (typeCode == nullptr) {
    return getFailure(METHOD_NAME, "member type reference");
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode **slot = nullptr;
  // The kind of the record picks the slot. Base and discriminator types have their own; for the
  // remaining kind the referrer is either a typedef, whose content type is patched, or a type with
  // members, where the member index selects the slot.
  if (symbol->kind == DDS_XML_SYMBOL_DISCRIMINATOR_TYPE) {
    slot = DDS_TypeCode_discriminator_type_refI(typeCode, &ex);
  } else if (symbol->kind == DDS_XML_SYMBOL_BASE_TYPE) {
    slot = DDS_TypeCode_concrete_base_type_refI(typeCode, &ex);
  } else {
    DDS_TCKind kind = kindOf(typeCode, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      return getFailure(METHOD_NAME, "type kind");
    }
    if (kind == DDS_TK_ALIAS) {
      slot = DDS_TypeCode_content_type_refI(typeCode, &ex);
      // A typedef takes over the last member id of its target, so that a type with the typedef as
      // its base continues the numbering as if it named the target directly.
      referrer->lastMemberId = found->lastMemberId;
    } else {
      slot = DDS_TypeCode_member_type_refI(typeCode, static_cast<DDS_UnsignedLong>(symbol->memberIndex), &ex);
    }
  }
  if (ex != DDS_EXCEPTION_NONE || slot == nullptr) {
    return getFailure(METHOD_NAME, "member type reference");
  }
  // The placeholder may sit inside a sequence or an array that the referrer built around it. Only
  // the innermost element is replaced, so those outer layers and their bounds survive.
  slot = elementSlot(slot, &ex);
  if (ex != DDS_EXCEPTION_NONE || slot == nullptr) {
    return getFailure(METHOD_NAME, "member type kind");
  }
  if (found->typeCode == nullptr) {
    return getFailure(METHOD_NAME, "member type");
  }
  // The copy is made before the old slot content is deleted, so a failed clone leaves the
  // referrer's type code as it was.
  DDS_TypeCode *copy = DDS_TypeCodeFactory_clone_tc(referrer->factory != nullptr ? referrer->factory
                                                                                 : DDS_TypeCodeFactory_get_instance(),
                                                    found->typeCode, &ex);
  if (copy == nullptr || ex != DDS_EXCEPTION_NONE) {
    if (copy != nullptr) {
      DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), copy, &ex);
    }
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "typecode");
    return Outcome::Failed;
  }
  // The slot holds a copy of the placeholder (or, for a discriminator, possibly the shared
  // placeholder itself, which is never freed).
  if (*slot != nullptr && *slot != DDS_XMLTypeCode_get_unresolved_typecode()) {
    ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), *slot, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      // The slot is cleared so that it no longer refers to a type code whose deletion failed, and
      // the copy is deleted because nothing has taken it over yet.
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_DESTRUCTION_FAILURE_s, "typecode");
      *slot = nullptr;
      DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), copy, &ex);
      return Outcome::Failed;
    }
  }
  *slot = copy;
  // A new base also shifts the ids of the members that were numbered without knowing it.
  if (symbol->kind == DDS_XML_SYMBOL_BASE_TYPE) {
    return renumberAfterBase(referrer, found);
  }
  return Outcome::Completed;
}

// Tries to settle one record. Expressions go to the constant or to the type code that holds them;
// named types are looked up, validated and then copied in. An attempt may be repeated in later
// passes, so one that ends in Waiting must leave the referrer fit for another try.
Outcome resolveSymbol(DDS_XMLTypes *self, DDS_XMLSymbol *symbol, bool finalPass) {
  const char *const METHOD_NAME = "DDS_XMLTypes_on_end_tag";
  // A record without a referrer or a name has nothing to patch and counts as done, which removes
  // it from the list.
  if (symbol->referrer == nullptr || symbol->name == nullptr) {
    return Outcome::Completed;
  }
  if (symbol->kind == DDS_XML_SYMBOL_EXPRESSION) {
    // A constant evaluates its own expression, so only its object, the pass and the line are
    // handed over; a type object needs the indices in the record as well.
    if (DDS_XMLConst_is_const_object(symbol->referrer)) {
      DDS_Long code = DDS_XMLConst_evaluate_expression(reinterpret_cast<DDS_XMLConst *>(symbol->referrer), finalPass,
                                                       symbol->line);
      return code == DDS_EXPRESSION_OK ? Outcome::Completed : evaluationFailure(METHOD_NAME, finalPass);
    }
    return resolveTypeExpression(self, symbol, finalPass);
  }
  if (symbol->kind < DDS_XML_SYMBOL_MEMBER_TYPE || symbol->kind > DDS_XML_SYMBOL_CONST_TYPE) {
    return Outcome::Completed;
  }
  // The lookup runs at the element's end, when the definitions inside it have been read. A name
  // that is still not found is therefore an error in whichever pass this happens, not a reason to
  // wait.
  symbol->resolved = DDS_XMLObject_lookup(symbol->referrer, symbol->name);
  if (symbol->resolved == nullptr) {
    if (symbol->reportNotFound != nullptr) {
      symbol->reportNotFound(symbol);
    }
    return Outcome::Failed;
  }
  // A constant's type check reads the kind the typedef stands for, which a typedef that still
  // waits on a name does not have yet: such a record waits before it is checked.
  if (symbol->kind == DDS_XML_SYMBOL_CONST_TYPE) {
    const char *tag = QEXXMLObject_getTagName(symbol->resolved);
    if (tag != nullptr && std::strcmp(tag, "typedef") == 0 &&
        DDS_XMLTypeCode_has_unresolved_symbols(typeObjectOf(symbol->resolved))) {
      return Outcome::Waiting;
    }
  }
  // The callback checks what was found before anything else is read from it: only a type object
  // passes, so the found object may be read as one from here on.
  if (symbol->validate == nullptr || !symbol->validate(symbol)) {
    return Outcome::Failed;
  }
  DDS_XMLTypeCode *found = typeObjectOf(symbol->resolved);
  // Copying now would carry the found type's own placeholder into the referrer, where no record
  // would ever replace it. If A has a member of type B and B still waits for C, A has to wait
  // until B is complete.
  if (DDS_XMLTypeCode_has_unresolved_symbols(found)) {
    return Outcome::Waiting;
  }
  if (symbol->kind == DDS_XML_SYMBOL_CONST_TYPE) {
    if (!DDS_XMLConst_is_const_object(symbol->referrer)) {
      return Outcome::Completed;
    }
    auto *constant = reinterpret_cast<DDS_XMLConst *>(symbol->referrer);
    // Only an integral constant is evaluated here; for other constants the validated type is all
    // this record was waiting for.
    if (constant->isIntegral &&
        DDS_XMLConst_evaluate_expression(constant, finalPass, symbol->line) != DDS_EXPRESSION_OK) {
      return evaluationFailure(METHOD_NAME, finalPass);
    }
    return Outcome::Completed;
  }
  return patchTypeSlot(symbol, found);
}

// Repeats passes over the list, since settling one record can free another. If A waits for B, B
// for C, and A is visited first, pass one settles B and pass two settles A. A pass without
// progress is followed by one final pass in which failed evaluations become errors. The loop ends
// because every earlier pass either removes a record or triggers the final one. False leaves the
// unsettled records in the list for the caller to free.
bool resolveAll(DDS_XMLTypes *self) {
  bool finalPass = false;
  for (;;) {
    if (REDAInlineList_getFirst(&self->pendingSymbols) == nullptr) {
      return true;
    }
    bool progress = false;
    REDAInlineListNode *node = REDAInlineList_getFirst(&self->pendingSymbols);
    while (node != nullptr) {
      // Read before the attempt, because a completed record is freed together with its node.
      REDAInlineListNode *next = node->next;
      switch (resolveSymbol(self, symbolOf(node), finalPass)) {
        case Outcome::Failed:
          return false;
        case Outcome::Completed:
          REDAInlineList_removeNodeEA(&self->pendingSymbols, node);
          DDS_XMLSymbol_delete(symbolOf(node));
          progress = true;
          break;
        case Outcome::Waiting:
          break;
      }
      node = next;
    }
    // Records that still wait after the final pass wait on each other (types that contain each
    // other): they keep the placeholder and stay listed until the element is freed.
    if (finalPass) {
      return true;
    }
    if (!progress) {
      finalPass = true;
    }
  }
}

}  // namespace

DDS_XMLSymbol *DDS_XMLSymbol_new(DDS_Long kind, DDS_XMLObject *referrer, const char *name,
                                 DDS_XMLSymbol_ValidateFunction validate,
                                 DDS_XMLSymbol_ReportNotFoundFunction reportNotFound, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLSymbol_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, name == ((void *)0), if (context != nullptr) context->error = 1;
                      return nullptr);
  DDS_XMLSymbol *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLSymbol", DDSLog_g_module, kSubmodule, METHOD_NAME) ==
      nullptr) {
    if (context != nullptr) context->error = 1;
    return nullptr;
  }
  REDAInlineListNode_init(&self->node);
  self->kind = kind;
  self->referrer = referrer;
  self->validate = validate;
  self->reportNotFound = reportNotFound;
  self->attributeKind = DDS_XML_SYMBOL_ATTRIBUTE_NONE;
  // An index of -1 means that it does not apply. The creator overwrites the ones it needs, and
  // resolution tests their sign to tell members, dimensions and labels apart.
  self->memberIndex = -1;
  self->dimensionIndex = -1;
  self->labelIndex = -1;
  self->resolved = nullptr;
  self->line = context != nullptr ? DDS_XMLContext_get_current_line_number(context) : 0;
  // The record keeps its own copy of the name, so it does not depend on the caller's string until
  // the end tag is reached.
  self->name = DDS_String_dup(name);
  if (self->name == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(std::strlen(name)));
    if (context != nullptr) context->error = 1;
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

// Frees the record and its name but does not unlink it, so a record that is in a list must be
// removed from it first. Null is accepted.
void DDS_XMLSymbol_delete(DDS_XMLSymbol *self) {
  if (self == nullptr) {
    return;
  }
  DDS_String_free(self->name);
  QEXOsapiHeap_freeStructure(self);
}

DDS_Boolean DDS_XMLSymbol_add_to_current_list(DDS_XMLSymbol *self, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLSymbol_add_to_current_list";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return 0);
  REDAInlineList *list = static_cast<REDAInlineList *>(context->userData);
  if (list == nullptr) {
    // No element made its list current (a `types` element reopened under the same parent): the
    // record joins the list of the element it was met in, which that element's end resolves.
    DDS_XMLTypes *types = DDS_XMLTypes_find_enclosing(self->referrer);
    if (types == nullptr) {
      return 0;
    }
    list = &types->pendingSymbols;
  }
  // Insertion at the front means that resolution meets the most recent references first, which is
  // why a chain of types may take several passes.
  REDAInlineList_addNodeToFrontEA(list, &self->node);
  return 1;
}

// The test to make before an object is cast to DDS_XMLTypes: it must be initialized, carry one of
// the two tags and come from a class that creates its objects with DDS_XMLTypes_new.
DDS_Boolean DDS_XMLTypes_is_types_object(const DDS_XMLObject *object) {
  if (object == nullptr || object->extensionClass == nullptr || object->initializationMarker != kInitialized) {
    return 0;
  }
  return isTypesTag(QEXXMLObject_getTagName(object)) && object->extensionClass->newObject == DDS_XMLTypes_new;
}

DDS_XMLTypes *DDS_XMLTypes_find_enclosing(DDS_XMLObject *object) {
  for (DDS_XMLObject *current = object; current != nullptr; current = QEXXMLObject_getParent(current)) {
    if (DDS_XMLTypes_is_types_object(current)) {
      return reinterpret_cast<DDS_XMLTypes *>(current);
    }
  }
  return nullptr;
}

DDS_Boolean DDS_XMLTypes_initialize(DDS_XMLTypes *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char *name, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypes_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0) ||
                                                   context == ((void *)0),
                      return 0);
  // A second call must not go further: it would empty the pending list and save this element's own
  // list as the previous one.
  if (self->parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (&self->parent) DDS_XMLObject();
  REDAInlineList_init(&self->pendingSymbols);
  self->previousSymbolList = nullptr;
  self->open = 0;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML types object");
    return 0;
  }
  // The context is changed only after the base object was initialized, so a failure leaves the
  // former list current. With nested elements the inner one saves the outer list here and its end
  // tag puts it back.
  self->previousSymbolList = static_cast<REDAInlineList *>(context->userData);
  context->userData = &self->pendingSymbols;
  self->open = 1;
  return 1;
}

DDS_XMLObject *DDS_XMLTypes_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                                DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypes_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || context == ((void *)0) || attr == ((void *)0), return nullptr);
  DDS_XMLTypes *self = DDS_XMLTypeElement_allocate<DDS_XMLTypes>(
      "struct DDS_XMLTypes", METHOD_NAME, "XML types object", context, [&](DDS_XMLTypes *object) {
        return DDS_XMLTypes_initialize(object, extensionClass, parentObject,
                                       DDS_XMLHelper_get_attribute_value(attr, "name"), context);
      });
  // The parent is the first member, so this pointer has the same address as the whole object and
  // the other functions can cast it back.
  return self == nullptr ? nullptr : &self->parent;
}

// Nothing is left to do here, because initialization has already made the element's list current.
void DDS_XMLTypes_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLTypes_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypes_on_end_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return);
  // The end tags of elements without a class of their own reach this object too: only its own
  // end resolves.
  const char *ownTag = QEXXMLObject_getTagName(self);
  if (tag_name == nullptr || ownTag == nullptr || std::strcmp(tag_name, ownTag) != 0) {
    return;
  }
  DDS_XMLTypes *types = reinterpret_cast<DDS_XMLTypes *>(self);
  // After a failure the error flag tells the parser, and the remaining records are freed at once.
  // After success the list may still hold records of types that contain each other; those stay
  // until finalization.
  if (!resolveAll(types)) {
    context->error = 1;
    deleteAllSymbols(&types->pendingSymbols);
  }
  // A reopened element never made its own list current, so it has nothing to restore.
  if (context->userData == &types->pendingSymbols) {
    context->userData = types->previousSymbolList;
  }
  types->open = 0;
}

void DDS_XMLTypes_finalize(DDS_XMLTypes *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypes_finalize", self == ((void *)0), return);
  if (self->parent.initializationMarker != kInitialized) {
    return;
  }
  // Frees the records that outlived the end tag, and also those of an element whose end tag was
  // never reached.
  deleteAllSymbols(&self->pendingSymbols);
  DDS_XMLObject_finalize(&self->parent);
}

void DDS_XMLTypes_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLTypes_delete", DDS_XMLTypes_finalize);
}

void DDS_XMLTypes_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypes_save", self == ((void *)0) || dst == ((void *)0), return);
  // Once the save context has failed, no further output is attempted for this element or its
  // children.
  if (dst->failed) {
    return;
  }
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s>\n", "types");
  DDS_XMLObject_save_children(self, dst);
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</%s>\n", "types");
}
