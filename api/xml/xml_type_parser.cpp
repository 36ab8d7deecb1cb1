/*
 * Builds a parser for type files out of the general XML parser: it supplies the document type
 * definition, registers a class for each type element and runs parses of files or strings.
 * Initialization sets up the core parser, the default lengths and the include context, then the
 * classes; finalization goes back through them. A top-level parser makes its classes and normally
 * its list of files read, while a nested one, used for an include, borrows both. That ownership
 * decides what is deleted at the end and whether a parse begins by clearing the list. The classes
 * point at records inside the parser, so it must outlive them and stay at one address.
 */
#include "api/xml/xml_type_parser.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_config_dtd.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_module.h"
#include "api/xml/xml_type_struct.h"
#include "api/xml/xml_type_union.h"
#include "api/xml/xml_types_element.h"
#include "platform/heap.h"
#include "platform/log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
constexpr uint32_t kInitialized = 0x7344;
// Room for a resolved path, without the terminating null. It exceeds the limit on a directory
// joined with a name because DDS_XMLInclude_findPath writes the bare file name into the same
// buffer when no directory matches.
constexpr size_t kPathMaxLength = 4096;

// How the parser makes the class of each tag, in registration order.
struct TypeClassRow {
  const char *tag;
  DDS_XMLExtensionClass_OnStartTagFunction onStartTag;
  DDS_XMLExtensionClass_OnEndTagFunction onEndTag;
  DDS_XMLExtensionClass_NewObjectFunction newObject;
  DDS_XMLExtensionClass_DeleteObjectFunction deleteObject;
  // Selects the record inside the parser whose address the class gets as user data: DEFAULTS the
  // default string and sequence lengths, INCLUDE_CONTEXT the record for includes, NONE a null
  // pointer.
  enum { NONE, DEFAULTS, INCLUDE_CONTEXT } userData;
  bool reopenable;
  bool root;
};

// The table is walked by index up to the class count, so count and rows must be changed together:
// a larger count would leave rows with a null tag. The two valuetype tags share their handlers,
// types is the one root row, and include the one that is not reopenable. Inner elements such as
// member, case and enumerator appear in the definition below but have no row here.
const TypeClassRow kTypeClassRows[DDS_XMLTypeCodeParser_CLASS_COUNT] = {
    {"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
     TypeClassRow::DEFAULTS, true, true},
    {"module", DDS_XMLModule_on_start_tag, DDS_XMLModule_on_end_tag, DDS_XMLModule_new, DDS_XMLModule_delete,
     TypeClassRow::NONE, true, false},
    {"enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new, DDS_XMLEnum_delete,
     TypeClassRow::NONE, true, false},
    {"bitset", DDS_XMLBitset_on_start_tag, DDS_XMLBitset_on_end_tag, DDS_XMLBitset_new, DDS_XMLBitset_delete,
     TypeClassRow::NONE, true, false},
    {"struct", DDS_XMLStruct_on_start_tag, DDS_XMLStruct_on_end_tag, DDS_XMLStruct_new, DDS_XMLStruct_delete,
     TypeClassRow::DEFAULTS, true, false},
    {"valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
     DDS_XMLValueType_delete, TypeClassRow::DEFAULTS, true, false},
    {"sparse_valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
     DDS_XMLValueType_delete, TypeClassRow::DEFAULTS, true, false},
    {"union", DDS_XMLUnion_on_start_tag, DDS_XMLUnion_on_end_tag, DDS_XMLUnion_new, DDS_XMLUnion_delete,
     TypeClassRow::DEFAULTS, true, false},
    {"typedef", DDS_XMLTypedef_on_start_tag, DDS_XMLTypedef_on_end_tag, DDS_XMLTypedef_new, DDS_XMLTypedef_delete,
     TypeClassRow::DEFAULTS, true, false},
    {"const", DDS_XMLConst_on_start_tag, DDS_XMLConst_on_end_tag, DDS_XMLConst_new, DDS_XMLConst_delete,
     TypeClassRow::NONE, true, false},
    {"include", DDS_XMLInclude_on_start_tag, DDS_XMLInclude_on_end_tag, DDS_XMLInclude_new, DDS_XMLInclude_delete,
     TypeClassRow::INCLUDE_CONTEXT, false, false},
};

#define KORVANE_XML_BOOLEAN "(true|false|1|0)"
#define KORVANE_XML_TYPE_LIST                                                                                    \
  "(char|string|short|long|float|boolean|double|octet|wchar|wstring|longLong|unsignedLongLong|longShort|"       \
  "longDouble|unsignedShort|unsignedLong|nonBasic)"
// The trailing plus demands at least one child; order and repetition are free. The module element
// spells out the same set of names in kDtdTypes, so a new type element has to be added in both
// places.
#define KORVANE_XML_TYPES_CONTENT                                                                                \
  "(include|const|directive|struct|valuetype|sparse_valuetype|union|typedef|module|enum|bitset|forward_dcl)+"
// This fragment ends with the closing bracket of the attribute list. The autoid, topLevel and
// typeModifier fragments below do not, so that they can be combined, and each user of those must
// close the list itself.
#define KORVANE_XML_TYPES_ATTRIBUTES                                                                             \
  " xmlns:xsi CDATA #IMPLIED\n xsi:noNamespaceSchemaLocation CDATA #IMPLIED\n name CDATA #IMPLIED>\n"
#define KORVANE_XML_AUTOID " autoid (hash|sequential) #IMPLIED\n"
#define KORVANE_XML_TOP_LEVEL " topLevel " KORVANE_XML_BOOLEAN " \"true\"\n nested " KORVANE_XML_BOOLEAN " \"false\"\n"
#define KORVANE_XML_TYPE_MODIFIER " typeModifier (custom|none|truncatable|abstract) #IMPLIED\n"

const char kDtdTypes[] =
    "<!ELEMENT types " KORVANE_XML_TYPES_CONTENT ">\n"
    "<!ATTLIST types" KORVANE_XML_TYPES_ATTRIBUTES
    "<!ELEMENT type_library " KORVANE_XML_TYPES_CONTENT ">\n"
    "<!ATTLIST type_library" KORVANE_XML_TYPES_ATTRIBUTES
    "<!ELEMENT module "
    "(include|const|directive|struct|union|typedef|module|enum|valuetype|sparse_valuetype|bitset|forward_dcl)+>\n"
    "<!ATTLIST module\n name NMTOKEN #REQUIRED\n" KORVANE_XML_AUTOID ">\n"
    "<!ELEMENT include EMPTY>\n"
    "<!ATTLIST include file CDATA #REQUIRED>\n";

// Each repetition of the group holds exactly one member, with an optional const before it and an
// optional directive after it. So const, member, member, directive is valid, while two consts in a
// row are not. A sparse_valuetype has no extensibility, resolveName or autoid attribute.
const char kDtdValueTypes[] =
    "<!ELEMENT valuetype (const?, member, directive?)+>\n"
    "<!ATTLIST valuetype\n name NMTOKEN #REQUIRED\n extensibility CDATA #IMPLIED\n baseClass CDATA #IMPLIED\n"
    KORVANE_XML_TYPE_MODIFIER KORVANE_XML_TOP_LEVEL " resolveName " KORVANE_XML_BOOLEAN " #IMPLIED\n"
    KORVANE_XML_AUTOID ">\n"
    "<!ELEMENT sparse_valuetype (const?, member, directive?)+>\n"
    "<!ATTLIST sparse_valuetype\n name NMTOKEN #REQUIRED\n baseClass CDATA #IMPLIED\n" KORVANE_XML_TYPE_MODIFIER
    KORVANE_XML_TOP_LEVEL ">\n";

// A union starts with exactly one discriminator. A case takes one or more caseDiscriminator
// elements and then a single member, so two labels that select the same member are written as two
// caseDiscriminator elements in one case. Struct members and directives may mix in any order.
const char kDtdStructUnion[] =
    "<!ELEMENT struct (member|directive)+>\n"
    "<!ATTLIST struct\n name NMTOKEN #REQUIRED\n baseType CDATA #IMPLIED\n extensibility CDATA #IMPLIED\n"
    KORVANE_XML_TOP_LEVEL " resolveName " KORVANE_XML_BOOLEAN " #IMPLIED\n" KORVANE_XML_AUTOID ">\n"
    "<!ELEMENT union (discriminator, (case|directive)+)>\n"
    "<!ATTLIST union\n name NMTOKEN #REQUIRED\n extensibility CDATA #IMPLIED\n" KORVANE_XML_TOP_LEVEL
    " resolveName " KORVANE_XML_BOOLEAN " #IMPLIED\n" KORVANE_XML_AUTOID ">\n"
    "<!ELEMENT discriminator EMPTY>\n"
    "<!ATTLIST discriminator\n type " KORVANE_XML_TYPE_LIST " #REQUIRED\n nonBasicTypeName CDATA #IMPLIED>\n"
    "<!ELEMENT case (caseDiscriminator+, member)>\n"
    "<!ELEMENT caseDiscriminator EMPTY>\n"
    "<!ATTLIST caseDiscriminator value CDATA #REQUIRED>\n";

// Type is the one required attribute. The definition cannot tie nonBasicTypeName to
// type="nonBasic", nor check the form of lengths, dimensions and ids declared as plain character
// data; such rules are beyond what it can express.
const char kDtdMember[] =
    "<!ELEMENT member EMPTY>\n"
    "<!ATTLIST member\n name NMTOKEN #IMPLIED\n visibility (public|private) #IMPLIED\n"
    " pointer " KORVANE_XML_BOOLEAN " #IMPLIED\n external " KORVANE_XML_BOOLEAN " #IMPLIED\n"
    " resolveName " KORVANE_XML_BOOLEAN " #IMPLIED\n optional " KORVANE_XML_BOOLEAN " #IMPLIED\n"
    " required " KORVANE_XML_BOOLEAN " #IMPLIED\n mustUnderstand " KORVANE_XML_BOOLEAN " #IMPLIED\n"
    " oneway " KORVANE_XML_BOOLEAN " #IMPLIED\n type " KORVANE_XML_TYPE_LIST " #REQUIRED\n"
    " key " KORVANE_XML_BOOLEAN " \"false\"\n nonBasicTypeName CDATA #IMPLIED\n bitField CDATA #IMPLIED\n"
    " stringMaxLength CDATA #IMPLIED\n sequenceMaxLength CDATA #IMPLIED\n arrayDimensions CDATA #IMPLIED\n"
    " id CDATA #IMPLIED\n hashid CDATA #IMPLIED\n max CDATA #IMPLIED\n min CDATA #IMPLIED\n"
    " range CDATA #IMPLIED\n unit CDATA #IMPLIED\n default CDATA #IMPLIED>\n";

const char kDtdConstTypedef[] =
    "<!ELEMENT const EMPTY>\n"
    "<!ATTLIST const\n name NMTOKEN #REQUIRED\n value CDATA #REQUIRED\n type " KORVANE_XML_TYPE_LIST " #REQUIRED\n"
    " nonBasicTypeName CDATA #IMPLIED\n stringMaxLength CDATA #IMPLIED\n"
    " resolveName " KORVANE_XML_BOOLEAN " #IMPLIED>\n"
    "<!ELEMENT typedef EMPTY>\n"
    "<!ATTLIST typedef\n name NMTOKEN #REQUIRED\n type " KORVANE_XML_TYPE_LIST " #REQUIRED\n"
    " nonBasicTypeName CDATA #IMPLIED\n stringMaxLength CDATA #IMPLIED\n sequenceMaxLength CDATA #IMPLIED\n"
    " arrayDimensions CDATA #IMPLIED\n pointer " KORVANE_XML_BOOLEAN " #IMPLIED\n"
    " resolveName " KORVANE_XML_BOOLEAN " #IMPLIED\n" KORVANE_XML_TOP_LEVEL ">\n"
    "<!ELEMENT directive (#PCDATA)>\n"
    "<!ATTLIST directive kind "
    "(copy|copyC|copyJava|copyJavaBegin|copyDeclaration|copyCDeclaration|copyJavaDeclaration|"
    "copyJavaDeclarationBegin|copyCppcli|copyCppcliDeclaration) #REQUIRED>\n"
    "<!ELEMENT forward_dcl EMPTY>\n"
    "<!ATTLIST forward_dcl\n name NMTOKEN #REQUIRED\n kind NMTOKEN #REQUIRED>\n";

// An enumerator may leave out its value, but a flag must state one. Both enum and bitset declare a
// bitBound of 32 for elements that do not give it.
const char kDtdEnumBitset[] =
    "<!ELEMENT enum (enumerator)+>\n"
    "<!ATTLIST enum\n name NMTOKEN #REQUIRED\n extensibility CDATA #IMPLIED\n bitBound CDATA \"32\">\n"
    "<!ELEMENT enumerator EMPTY>\n"
    "<!ATTLIST enumerator\n name NMTOKEN #REQUIRED\n value CDATA #IMPLIED\n defaultLiteral CDATA #IMPLIED>\n"
    "<!ELEMENT bitset (flag)+>\n"
    "<!ATTLIST bitset\n name NMTOKEN #REQUIRED\n bitBound CDATA \"32\">\n"
    "<!ELEMENT flag EMPTY>\n"
    "<!ATTLIST flag\n name NMTOKEN #REQUIRED\n value CDATA #REQUIRED>\n";

// The type-file definition, for DDS_XMLDtd_chooseI.
const char **typeDtdPieces(int *count) {
  *count = DDS_XMLTypeCodeParser_DTD_PIECE_COUNT;
  // The array is defined further down, outside the unnamed namespace, because other files can use
  // it by name.
  return DDS_XMLTypeCodeParser_DTD;
}

}  // namespace

// Every piece holds whole declarations, so no declaration is split between two of them. A piece
// added here needs a larger piece count in the header; a count larger than the list would leave
// null entries at the end.
const char *DDS_XMLTypeCodeParser_DTD[DDS_XMLTypeCodeParser_DTD_PIECE_COUNT] = {
    kDtdTypes, kDtdValueTypes, kDtdStructUnion, kDtdMember, kDtdConstTypedef, kDtdEnumBitset};

DDS_Boolean DDS_XMLTypeCodeParser_register_builtin_extensions(DDS_XMLTypeCodeParser *self,
                                                              DDS_XMLExtensionClass **typeClasses) {
  const char *const METHOD_NAME = "DDS_XMLTypeCodeParser_register_builtin_extensions";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return 0);
  bool ok = true;
  if (typeClasses != nullptr) {
    int i = 0;
    // The pointers are copied, not the classes, and at most the class count is taken. A full list
    // fills the entries below that count and the null goes right after them, so the array needs
    // one entry more than there are classes.
    for (; i < DDS_XMLTypeCodeParser_CLASS_COUNT && typeClasses[i] != nullptr; ++i) {
      self->typeClasses[i] = typeClasses[i];
    }
    self->typeClasses[i] = nullptr;
    // Cleanup reads this flag to decide about deletion, so it is set before any registration below
    // can fail. Shared classes keep the user data of the parser that made them; this parser's own
    // defaults do not reach them.
    self->classesShared = 1;
  } else {
    self->classesShared = 0;
    for (int i = 0; i < DDS_XMLTypeCodeParser_CLASS_COUNT; ++i) {
      const TypeClassRow &row = kTypeClassRows[i];
      void *userData = nullptr;
      if (row.userData == TypeClassRow::DEFAULTS) {
        // The class gets an address inside this parser, not a copy of the values. Moving or
        // freeing the parser while the class is in use would leave it with a dangling pointer.
        userData = &self->typeDefaults;
      } else if (row.userData == TypeClassRow::INCLUDE_CONTEXT) {
        userData = &self->includeContext;
      }
      // Type-file classes have no save: what is read from a type file is never written back.
      self->typeClasses[i] =
          DDS_XMLExtensionClass_new(row.tag, userData, row.reopenable ? 1 : 0, row.root ? 1 : 0, row.onStartTag,
                                    row.onEndTag, row.newObject, row.deleteObject, nullptr);
      // The list is null-terminated after each step, so cleanup can stop at the right place. If
      // the third class cannot be made, entry 2 is null and just entries 0 and 1 are deleted.
      self->typeClasses[i + 1] = nullptr;
      if (self->typeClasses[i] == nullptr) {
        // The longest tag, sparse_valuetype, gives a text of 38 characters, so the buffer holds
        // any row's message.
        char what[64];
        std::snprintf(what, sizeof(what), "XML class extension <%s>", row.tag);
        DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATED_s, what);
        ok = false;
        break;
      }
    }
  }
  // Own and shared classes are registered by the same loop, in list order. It does not start when
  // making a class failed, and the first refused registration ends it.
  for (int i = 0; ok && self->typeClasses[i] != nullptr; ++i) {
    if (!QEXXMLParser_registerExtensionClass(&self->parser, self->typeClasses[i])) {
      QEXLog_printf("Error registering the extension %s\n", QEXXMLExtensionClass_getTagName(self->typeClasses[i]));
      ok = false;
    }
  }
  if (!ok) {
    DDS_XMLTypeCodeParser_unregister_builtin_extensions(self);
    return 0;
  }
  return 1;
}

void DDS_XMLTypeCodeParser_unregister_builtin_extensions(DDS_XMLTypeCodeParser *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCodeParser_unregister_builtin_extensions", self == ((void *)0),
                      return);
  // Unregistering goes by the tags of the table, whoever made the classes and however far
  // registration got. It comes before the deletion below so that the core parser does not keep
  // hold of a deleted class.
  for (const TypeClassRow &row : kTypeClassRows) {
    QEXXMLParser_unregisterExtensionClass(&self->parser, row.tag);
  }
  // The classes are deleted here only when this parser made them (also those made before a
  // failed registration); shared ones belong to the including parser.
  if (!self->classesShared) {
    for (int i = 0; i < DDS_XMLTypeCodeParser_CLASS_COUNT && self->typeClasses[i] != nullptr; ++i) {
      DDS_XMLExtensionClass_delete(self->typeClasses[i]);
    }
  }
  // Clearing the entries leaves no pointer to a deleted or borrowed class, so a second call finds
  // nothing to delete.
  for (DDS_XMLExtensionClass *&entry : self->typeClasses) {
    entry = nullptr;
  }
}

DDS_Boolean DDS_XMLTypeCodeParser_initialize(DDS_XMLTypeCodeParser *self, DDS_Long defaultStringMaxLength,
                                             DDS_Long defaultSequenceMaxLength, const char *const *includePaths,
                                             DDS_XMLExtensionClass **typeClasses, DDS_XMLFileInfoList *fileInfoList) {
  const char *const METHOD_NAME = "DDS_XMLTypeCodeParser_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return 0);
  if (self->parser.initializationMarker == kInitialized) {
    return 1;
  }
  new (&self->parser) QEXXMLParser();
  // These fields are put into an empty state before the first step that can fail, so cleanup code
  // never meets an indeterminate pointer.
  for (DDS_XMLExtensionClass *&entry : self->typeClasses) {
    entry = nullptr;
  }
  self->classesShared = 0;
  self->ownFileInfoList = nullptr;
  if (!QEXXMLParser_initialize(&self->parser)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "parser");
    return 0;
  }
  self->typeDefaults.defaultStringMaxLength = defaultStringMaxLength;
  self->typeDefaults.defaultSequenceMaxLength = defaultSequenceMaxLength;
  self->includeContext.defaultStringMaxLength = defaultStringMaxLength;
  self->includeContext.defaultSequenceMaxLength = defaultSequenceMaxLength;
  self->includeContext.includePaths = includePaths;
  // Stays null until the classes are registered; the last step of this function fills it in.
  self->includeContext.typeClasses = nullptr;
  self->includeContext.fileInfoList = fileInfoList;
  // Without a list from the caller the parser makes its own. The own pointer stays set for the
  // parser's lifetime and marks it as a top-level one for the parse functions; a nested parser has
  // null there and adds to the list it was given.
  if (fileInfoList == nullptr) {
    self->ownFileInfoList = DDS_XMLFileInfoList_new();
    if (self->ownFileInfoList == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATED_s, "XML include file info list");
      QEXXMLParser_finalize(&self->parser);
      return 0;
    }
    self->includeContext.fileInfoList = self->ownFileInfoList;
  }
  // A failed registration has already removed and deleted the classes, so just the list and the
  // core parser are left to undo here.
  if (!DDS_XMLTypeCodeParser_register_builtin_extensions(self, typeClasses)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "Error registering builtin XML extensions");
    if (self->ownFileInfoList != nullptr) {
      DDS_XMLFileInfoList_delete(self->ownFileInfoList);
      self->ownFileInfoList = nullptr;
    }
    QEXXMLParser_finalize(&self->parser);
    return 0;
  }
  // The include class was given the address of this record, so a change made after registration
  // still reaches it. From here a nested parser can be handed the complete, null-terminated list.
  self->includeContext.typeClasses = self->typeClasses;
  return 1;
}

void DDS_XMLTypeCodeParser_finalize(DDS_XMLTypeCodeParser *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCodeParser_finalize", self == ((void *)0), return);
  if (self->parser.initializationMarker != kInitialized) {
    return;
  }
  if (self->ownFileInfoList != nullptr) {
    DDS_XMLFileInfoList_delete(self->ownFileInfoList);
    self->ownFileInfoList = nullptr;
  }
  // The core parser must still be alive here, because the classes are unregistered from it; it is
  // finalized last.
  DDS_XMLTypeCodeParser_unregister_builtin_extensions(self);
  QEXXMLParser_finalize(&self->parser);
}

DDS_XMLTypeCodeParser *DDS_XMLTypeCodeParser_new_ex(DDS_Long defaultStringMaxLength,
                                                    DDS_Long defaultSequenceMaxLength,
                                                    const char *const *includePaths,
                                                    DDS_XMLExtensionClass **typeClasses,
                                                    DDS_XMLFileInfoList *fileInfoList) {
  const char *const METHOD_NAME = "DDS_XMLTypeCodeParser_new_ex";
  DDS_XMLTypeCodeParser *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLTypeCodeParser", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // The memory is not yet constructed, and DDS_XMLTypeCodeParser_initialize returns success at
  // once when it finds the marker set. Clearing it keeps leftover bytes from passing for a
  // finished parser.
  self->parser.initializationMarker = 0;
  if (!DDS_XMLTypeCodeParser_initialize(self, defaultStringMaxLength, defaultSequenceMaxLength, includePaths,
                                        typeClasses, fileInfoList)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "parser");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

DDS_XMLTypeCodeParser *DDS_XMLTypeCodeParser_new(DDS_Long defaultStringMaxLength, DDS_Long defaultSequenceMaxLength,
                                                 const char *const *includePaths,
                                                 DDS_XMLExtensionClass **typeClasses) {
  // The null list makes the new parser own its list of files, even when the classes are borrowed.
  return DDS_XMLTypeCodeParser_new_ex(defaultStringMaxLength, defaultSequenceMaxLength, includePaths, typeClasses,
                                      nullptr);
}

void DDS_XMLTypeCodeParser_delete(DDS_XMLTypeCodeParser *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCodeParser_delete", self == ((void *)0), return);
  DDS_XMLTypeCodeParser_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_XMLObject *DDS_XMLTypeCodeParser_parse_from_file(DDS_XMLTypeCodeParser *self, const char **dtdPieces,
                                                     int dtdPieceCount, const char *fileName,
                                                     DDS_XMLObject *rootObject, void *userSlot) {
  const char *const METHOD_NAME = "DDS_XMLTypeCodeParser_parse_from_file";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr || fileName == nullptr, "self", return nullptr);
  const char **pieces = nullptr;
  int count = 0;
  if (!DDS_XMLDtd_chooseI(dtdPieces, dtdPieceCount, typeDtdPieces, &pieces, &count, METHOD_NAME)) {
    return nullptr;
  }
  char path[kPathMaxLength + 1];
  // The include paths apply to the top file as well as to includes: the first directory that has a
  // regular file of this name wins, otherwise the name is used as it stands.
  if (!DDS_XMLInclude_findPath(self->includeContext.includePaths, fileName, path, sizeof(path))) {
    return nullptr;
  }
  return DDS_XMLTypeCodeParser_parse_from_located_fileI(self, pieces, count, path, rootObject, userSlot);
}

DDS_XMLObject *DDS_XMLTypeCodeParser_parse_from_located_fileI(DDS_XMLTypeCodeParser *self, const char **dtdPieces,
                                                              int dtdPieceCount, const char *path,
                                                              DDS_XMLObject *rootObject, void *userSlot) {
  const char *const METHOD_NAME = "DDS_XMLTypeCodeParser_parse_from_located_fileI";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || path == ((void *)0), return nullptr);
  const char **pieces = nullptr;
  int count = 0;
  if (!DDS_XMLDtd_chooseI(dtdPieces, dtdPieceCount, typeDtdPieces, &pieces, &count, METHOD_NAME)) {
    return nullptr;
  }
  // A nested parser skips this block, so the files recorded by the parsers around it remain known
  // and are not read twice.
  if (self->ownFileInfoList != nullptr) {
    // A top-level parse starts a fresh list holding its own file first, so that an include of
    // the top file is recognized; the check also refuses anything but a regular file.
    DDS_XMLFileInfoList_clear(self->ownFileInfoList);
    // The list was just emptied, so the file cannot be in it yet and the answer is not looked at;
    // what counts is that the digest gets recorded.
    DDS_Boolean fileExists = 0;
    if (!DDS_XMLFileInfoList_assertFile(self->ownFileInfoList, &fileExists, path)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ASSERT_FAILURE_s, "file info");
      return nullptr;
    }
  }
  DDS_XMLObject *root = QEXXMLParser_parseFromFile(&self->parser, pieces, count, path, rootObject, userSlot);
  if (root == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "Error parsing XML");
  }
  return root;
}

DDS_XMLObject *DDS_XMLTypeCodeParser_parse_from_string(DDS_XMLTypeCodeParser *self, const char **dtdPieces,
                                                       int dtdPieceCount, const char **textPieces,
                                                       int textPieceCount, DDS_XMLObject *rootObject,
                                                       void *userSlot) {
  const char *const METHOD_NAME = "DDS_XMLTypeCodeParser_parse_from_string";
  // The parameter check turns away a negative count but lets zero through, leaving an empty
  // document to the core parser.
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr || textPieces == nullptr || textPieceCount < 0,
                        "self", return nullptr);
  const char **pieces = nullptr;
  int count = 0;
  if (!DDS_XMLDtd_chooseI(dtdPieces, dtdPieceCount, typeDtdPieces, &pieces, &count, METHOD_NAME)) {
    return nullptr;
  }
  if (self->ownFileInfoList != nullptr) {
    // A top-level parse starts with no file read, as a parse of a file does: otherwise the
    // includes of a second document would be taken as read already and their definitions lost.
    DDS_XMLFileInfoList_clear(self->ownFileInfoList);
  }
  // The text itself is not recorded in the list, since it has no file to take a digest of; just
  // the files it includes are.
  DDS_XMLObject *root =
      QEXXMLParser_parseFromString(&self->parser, pieces, count, textPieces, textPieceCount, rootObject, userSlot);
  if (root == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "Error parsing XML");
  }
  return root;
}

void DDS_XMLTypeCodeParser_freeDOM(DDS_XMLTypeCodeParser *self, DDS_XMLObject *root) {
  const char *const METHOD_NAME = "DDS_XMLTypeCodeParser_freeDOM";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, root == nullptr, "DOM", return);
  // Freeing goes through the core parser, so a tree has to be freed before its parser is finalized
  // or deleted.
  QEXXMLParser_freeDOM(&self->parser, root);
}

QEXXMLParser *DDS_XMLTypeCodeParser_get_core_parser(DDS_XMLTypeCodeParser *self) {
  // The result points into the given parser and is valid no longer than it; the caller must not
  // free it.
  return self == nullptr ? nullptr : &self->parser;
}

DDS_XMLExtensionClass **DDS_XMLTypeCodeParser_get_type_classes(DDS_XMLTypeCodeParser *self) {
  // The array has the null-terminated form that the typeClasses parameter of
  // DDS_XMLTypeCodeParser_new_ex takes. A parser given it borrows the classes, so it must be gone
  // before the one that owns them is deleted.
  return self == nullptr ? nullptr : self->typeClasses;
}
