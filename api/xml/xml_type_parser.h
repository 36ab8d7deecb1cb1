// The type-file parser: reads documents whose root is a types element and that hold nothing but
// type definitions, with the type element classes only and its own document type definition. It
// keeps the list of files read so far for the includes; every include parses its file with a
// nested parser that shares the creator's classes, defaults, include paths and file list.
#pragma once

#include <cstdint>

#include "api/xml/xml_element_class.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_include.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/parser.h"

// The type element classes: types, module, enum, bitset, struct, valuetype, sparse_valuetype,
// union, typedef, const, include.
constexpr int DDS_XMLTypeCodeParser_CLASS_COUNT = 11;
// Pieces of the built-in type definition.
constexpr int DDS_XMLTypeCodeParser_DTD_PIECE_COUNT = 6;

// The built-in type definition, in DDS_XMLTypeCodeParser_DTD_PIECE_COUNT pieces.
extern const char *DDS_XMLTypeCodeParser_DTD[DDS_XMLTypeCodeParser_DTD_PIECE_COUNT];

struct DDS_XMLTypeCodeParser {
  QEXXMLParser parser;  // the core parser: classes, document check, tree and the included mark
  DDS_XMLExtensionClass *typeClasses[DDS_XMLTypeCodeParser_CLASS_COUNT + 1];  // null-terminated
  DDS_Boolean classesShared;  // the classes were given by an including parser and are not deleted here
  DDS_XMLTypeDefaults typeDefaults;        // user data of the type element classes
  DDS_XMLIncludeContext includeContext;    // user data of the include class
  DDS_XMLFileInfoList *ownFileInfoList;    // owned; null when the creator gave the list
};

// A parser with the default string and sequence bounds, the include paths (null-terminated, or
// null), the classes to share (null: its own) and the file list to share (null: its own).
DDS_XMLTypeCodeParser *DDS_XMLTypeCodeParser_new_ex(DDS_Long defaultStringMaxLength,
                                                    DDS_Long defaultSequenceMaxLength,
                                                    const char *const *includePaths,
                                                    DDS_XMLExtensionClass **typeClasses,
                                                    DDS_XMLFileInfoList *fileInfoList);
DDS_XMLTypeCodeParser *DDS_XMLTypeCodeParser_new(DDS_Long defaultStringMaxLength, DDS_Long defaultSequenceMaxLength,
                                                 const char *const *includePaths,
                                                 DDS_XMLExtensionClass **typeClasses);
DDS_Boolean DDS_XMLTypeCodeParser_initialize(DDS_XMLTypeCodeParser *self, DDS_Long defaultStringMaxLength,
                                             DDS_Long defaultSequenceMaxLength, const char *const *includePaths,
                                             DDS_XMLExtensionClass **typeClasses, DDS_XMLFileInfoList *fileInfoList);
void DDS_XMLTypeCodeParser_finalize(DDS_XMLTypeCodeParser *self);
void DDS_XMLTypeCodeParser_delete(DDS_XMLTypeCodeParser *self);

DDS_Boolean DDS_XMLTypeCodeParser_register_builtin_extensions(DDS_XMLTypeCodeParser *self,
                                                              DDS_XMLExtensionClass **typeClasses);
void DDS_XMLTypeCodeParser_unregister_builtin_extensions(DDS_XMLTypeCodeParser *self);

// A dtdPieceCount of 0 selects the built-in type definition. rootObject is null for a document of
// its own; userSlot becomes the parse context's user data (the current unresolved-symbol list).
DDS_XMLObject *DDS_XMLTypeCodeParser_parse_from_file(DDS_XMLTypeCodeParser *self, const char **dtdPieces,
                                                     int dtdPieceCount, const char *fileName,
                                                     DDS_XMLObject *rootObject, void *userSlot);
// As parse_from_file, for a path already located: it is read as it stands, not searched along the
// include paths again (an include has found and digested its file already).
DDS_XMLObject *DDS_XMLTypeCodeParser_parse_from_located_fileI(DDS_XMLTypeCodeParser *self, const char **dtdPieces,
                                                              int dtdPieceCount, const char *path,
                                                              DDS_XMLObject *rootObject, void *userSlot);
DDS_XMLObject *DDS_XMLTypeCodeParser_parse_from_string(DDS_XMLTypeCodeParser *self, const char **dtdPieces,
                                                       int dtdPieceCount, const char **textPieces,
                                                       int textPieceCount, DDS_XMLObject *rootObject,
                                                       void *userSlot);
void DDS_XMLTypeCodeParser_freeDOM(DDS_XMLTypeCodeParser *self, DDS_XMLObject *root);

// The core parser, for the include's nested parse (its object mark) and for tests.
QEXXMLParser *DDS_XMLTypeCodeParser_get_core_parser(DDS_XMLTypeCodeParser *self);
// The classes the parser registered (null-terminated).
DDS_XMLExtensionClass **DDS_XMLTypeCodeParser_get_type_classes(DDS_XMLTypeCodeParser *self);
