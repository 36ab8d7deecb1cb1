// The common part of every XML type element object (struct, valuetype, sparse_valuetype, union,
// typedef, enum, bitset): the type code the element builds while the document is read, the
// member-id bookkeeping, and the operations every type class shares: reading one `member`
// element into a member of the type code (with the key, optional and id rules, array
// dimensions, sequence and string bounds and named member types), the XML names of the basic
// types, the scoped name of a type, extensibility words, the placeholder type of names not
// defined yet, and the XML output of the members of a type.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/save_context.h"

struct DDS_XMLSymbol;

// The common part; every type element record starts with it.
struct DDS_XMLTypeCode {
  DDS_XMLObject parent;
  DDS_TypeCodeFactory *factory;
  // Owned: deleted through the factory by finalize. Null until the element (or, for a typedef,
  // member processing) creates it.
  DDS_TypeCode *typeCode;
  DDS_Boolean topLevel;
  // Member-id scheme of the container: 0 sequential, 1 hash.
  DDS_Long autoidKind;
  // Entry i: whether member i was given an explicit `id` attribute. Owned.
  DDS_Boolean *memberIdGiven;
  DDS_Long memberIdGivenCapacity;
  DDS_Long lastMemberId;
};

// The user data of the classes of struct, valuetype, sparse_valuetype, union, typedef and
// `types`: the bounds a string or a sequence gets when its own bound is negative or absent.
// Without this record (null user data) strings get 255 and sequences 100. Owned by the parser
// that registers the classes.
struct DDS_XMLTypeDefaults {
  DDS_Long defaultStringMaxLength;
  DDS_Long defaultSequenceMaxLength;
};

// Bounds used when a class has no defaults record.
constexpr DDS_Long DDS_XMLTypeCode_DEFAULT_STRING_MAX_LENGTH = 255;
constexpr DDS_Long DDS_XMLTypeCode_DEFAULT_SEQUENCE_MAX_LENGTH = 100;
// The largest array dimension: the largest value a constant expression gives. A dimension is a
// number from 1 to this.
constexpr DDS_Long DDS_XMLTypeCode_MAX_ARRAY_DIMENSION = 0x7FFFFFFF;

// The bound a string or sequence type code gets from an evaluated bound: a negative bound is the
// default of its kind (the sequence or the string default of the record; 100 and 255 without a
// record); 0 and above stay as given. A bound that names a constant resolved later takes the
// default below 1, so its caller passes such a 0 as negative.
DDS_Long DDS_XMLTypeCode_effective_bound(DDS_Long bound, DDS_Boolean sequenceBound, const DDS_XMLTypeDefaults *defaults);
// Logs, as a parse error at the line, that the dimension text of the member (null: unnamed) does
// not give a number from 1 to DDS_XMLTypeCode_MAX_ARRAY_DIMENSION.
void DDS_XMLTypeCode_report_bad_array_dimension(const char *method, DDS_Long line, const char *memberName,
                                                const char *text);
// True for an evaluated dimension from 1 to DDS_XMLTypeCode_MAX_ARRAY_DIMENSION; otherwise the
// report above and false.
DDS_Boolean DDS_XMLTypeCode_check_array_dimension(const char *method, DDS_Long line, const char *memberName,
                                                  const char *text, DDS_Long value);
// The member id that means "no id" (members of non-aggregated containers).
constexpr DDS_Long DDS_XMLTypeCode_NO_MEMBER_ID = 0x0FFFFFFF;
// The largest explicit member id of a struct, valuetype or union, and the first id a sparse
// value type refuses.
constexpr DDS_Long DDS_XMLTypeCode_MAX_MEMBER_ID = 0x0FFFBFFF;
constexpr DDS_Long DDS_XMLTypeCode_SPARSE_MEMBER_ID_LIMIT = 0xFFF0;
// The name of the placeholder type of a member whose named type is not defined yet.
extern const char *const DDS_XMLTypeCode_UNRESOLVED_TYPE_NAME;

// Clears the common part, initializes the core object and allocates the id bookkeeping.
DDS_Boolean DDS_XMLTypeCode_initialize(DDS_XMLTypeCode *self, DDS_XMLExtensionClass *extensionClass,
                                       DDS_XMLObject *parentObject, const char *name);
// Deletes the type code, frees the bookkeeping, finalizes the core object.
void DDS_XMLTypeCode_finalize(DDS_XMLTypeCode *self);

// The type code itself (no copy).
DDS_TypeCode *DDS_XMLTypeCode_get_dds_typecode(DDS_XMLTypeCode *self);
// Whether the type is not finished yet: no type code, the placeholder anywhere inside, or a record
// of its own (bound, dimension, label, base, discriminator) still waiting in the list of an
// enclosing `types` element.
DDS_Boolean DDS_XMLTypeCode_has_unresolved_symbols(DDS_XMLTypeCode *self);
DDS_Boolean DDS_XMLTypeCode_is_top_level(DDS_XMLTypeCode *self);

// Null, "extensible" and "appendable" give 1, "mutable" 2, "final" 0; other text is a parse
// error (error flag set) and gives 1.
DDS_ExtensibilityKind DDS_XMLTypeCode_parseExtensibilityFlag(const char *text, DDS_XMLContext *context);
// 0 "final", 1 "extensible", any other value "mutable".
const char *DDS_XMLTypeCode_get_extensibility_name(DDS_ExtensibilityKind kind);

// The name under which the element's type code is created: the qualified name without the
// leading "::" and, in a document rooted elsewhere than `types` or `type_library`, without the
// enclosing `types` element's name. Null when nothing is left. A suffix of the object's
// qualified name: valid as long as the object.
const char *DDS_XMLTypeCode_get_scoped_name(DDS_XMLTypeCode *self);

// The XML name of a basic type code (of the element type for a sequence or array); null for
// every other kind.
void DDS_XMLTypeCode_get_basic_typename(const DDS_TypeCode *typeCode, const char **name);

// Adds the member one `member` element describes (for a typedef container: creates the alias).
DDS_Boolean DDS_XMLTypeCode_process_member(DDS_XMLTypeCode *self, const char **attributes,
                                           DDS_XMLContext *context);
DDS_Boolean DDS_XMLTypeCode_get_key_attribute(DDS_XMLTypeCode *self, const char **attributes,
                                              DDS_XMLContext *context);
DDS_Boolean DDS_XMLTypeCode_get_optional_attribute(DDS_XMLTypeCode *self, const char **attributes,
                                                   DDS_XMLContext *context);
// Fills dimensions from a comma-separated list of constant expressions. A dimension naming a
// constant not known yet is 1 until the enclosing `types` element resolves it. A dimension that
// does not evaluate to a number from 1 to DDS_XMLTypeCode_MAX_ARRAY_DIMENSION is refused with a
// parse error naming the member (memberName, when given) and the dimension's text.
DDS_Boolean DDS_XMLTypeCode_get_array_dimensions_from_str(DDS_XMLTypeCode *self, DDS_UnsignedLongSeq *dimensions,
                                                          const char *text, DDS_Long memberIndex,
                                                          DDS_XMLContext *context, const char *memberName = nullptr);

// The static placeholder type code (never deleted).
DDS_TypeCode *DDS_XMLTypeCode_get_unresolved_typecode();
// MD5 of the text, the first four digest bytes little-endian, masked with 0x0FFFFFFF.
DDS_UnsignedLong DDS_XMLTypeCode_hash_member_name(const char *text);

// Callbacks of member-type symbols: the found object must be a type element; a name never found
// is reported at the reference's line.
DDS_Boolean DDS_XMLTypeCode_validateMemberTypeSymbol(DDS_XMLSymbol *symbol);
void DDS_XMLTypeCode_reportNotFoundTypeSymbol(DDS_XMLSymbol *symbol);

// Writes the members of the type (union: the discriminator and the cases first).
void DDS_XMLTypeCode_save(DDS_XMLTypeCode *self, QEXXMLSaveContext *saveContext);
