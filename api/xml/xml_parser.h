// The configuration parser: the function-interface front of the core XML parser. It registers one
// element class for each configuration tag, supplies the built-in document type definition,
// keeps the include context of the type elements, holds the built-in default QoS of every entity
// kind, and parses documents from a file, from text, from a URL group ("[a|b]") and from a list of
// URL groups ("g1;g2"). Every document is merged into the tree given as root (null: a new tree).
//
// A definition piece count of 0 selects the built-in definition; a positive count needs pieces.
#pragma once

#include "api/xml/xml_parser_record.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

DDS_XMLParser *DDS_XMLParser_new(DDS_Boolean ignoreDefaultMarks = 0);
DDS_Boolean DDS_XMLParser_initialize(DDS_XMLParser *self, DDS_Boolean ignoreDefaultMarks = 0);
void DDS_XMLParser_finalize(DDS_XMLParser *self);
void DDS_XMLParser_delete(DDS_XMLParser *self);

DDS_Boolean DDS_XMLParser_register_builtin_extensions(DDS_XMLParser *self);
void DDS_XMLParser_unregister_builtin_extensions(DDS_XMLParser *self);

// The root of the tree, or null (logged).
DDS_XMLObject *DDS_XMLParser_parse_from_file(DDS_XMLParser *self, const char **dtdPieces, int dtdPieceCount,
                                             const char *fileName, DDS_XMLObject *root);
DDS_XMLObject *DDS_XMLParser_parse_from_string(DDS_XMLParser *self, const char **dtdPieces, int dtdPieceCount,
                                               const char **textPieces, int textPieceCount, DDS_XMLObject *root);
// A text the program itself carries (the built-in profile documents), parsed as the string parse
// does but without reading a document type definition for it: its tests check it against the DTD,
// and a valid document gives the same tree either way, so every start need not parse the DTD again.
DDS_XMLObject *DDS_XMLParser_parse_builtin_stringI(DDS_XMLParser *self, const char **textPieces, int textPieceCount,
                                                   DDS_XMLObject *root);
// One URL group, file URL ("file://path"), text URL ("str://\"<dds>...</dds>\"") or plain path.
// *newRoot receives the current root on every return; *fileExist tells whether a file was found.
DDS_ReturnCode_t DDS_XMLParser_parse_from_url_group(DDS_XMLParser *self, DDS_XMLObject **newRoot,
                                                    DDS_Boolean *fileExist, const char **dtdPieces,
                                                    int dtdPieceCount, const char *xmlUrl, DDS_XMLObject *root,
                                                    DDS_Boolean mustExist);
// URL groups separated by ";", each loaded with mustExist false; the final root, or null.
DDS_XMLObject *DDS_XMLParser_parse_from_url_list(DDS_XMLParser *self, const char **dtdPieces, int dtdPieceCount,
                                                 const char *urlList, DDS_XMLObject *root);

// What the URL readers report; each caller words the messages itself.
enum DDS_XMLParserUrlEvent {
  DDS_XMLParser_URL_GROUP_MALFORMED,      // detail: the whole group
  DDS_XMLParser_URL_GROUP_NO_MEMORY,      // detail: the whole group
  DDS_XMLParser_URL_PIECE_FAILED,         // detail: the piece
  DDS_XMLParser_URL_GROUP_NOT_FOUND,      // a group that must exist found nothing; detail: the whole group
  DDS_XMLParser_URL_TEXT_NO_MEMORY,       // detail: the URL
  DDS_XMLParser_URL_TEXT_MALFORMED,       // detail: the text after str://" (no closing quote)
  DDS_XMLParser_URL_TEXT_PARSE_FAILED,    // detail: the URL
  DDS_XMLParser_URL_FILE_MISSING,         // a file that must exist does not open; detail: the path
  DDS_XMLParser_URL_FILE_PARSE_FAILED,    // detail: the path
  DDS_XMLParser_URL_LIST_NO_MEMORY,       // detail: the list
  DDS_XMLParser_URL_LIST_GROUP_FAILED     // detail: the group
};

// How a caller reads URLs. fileUrl is set when the URL named its file with "file://".
struct DDS_XMLParserUrlRules {
  // A text without "[" is still split at "|" into alternatives.
  DDS_Boolean bareTextIsGroup;
  // The pieces of a group are groups themselves ("[a|[b|c]]"): a group splits only at the "|" of
  // its own level and refuses unbalanced brackets. Otherwise a group splits at every "|" and each
  // piece is one URL.
  DDS_Boolean nestedGroups;
  // A well-formed text URL counts as found, ending its group.
  DDS_Boolean textCountsAsFound;
  // A URL holding both "str://\"" and "file://" is a text URL (else a file URL).
  DDS_Boolean textFirst;
  void (*log)(DDS_XMLParserUrlEvent event, DDS_Boolean fileUrl, const char *detail);
};

// Whether the file opens for reading (closed at once).
DDS_Boolean DDS_XMLParser_file_opensI(const char *path);

// One URL (text, file URL or plain path) parsed into root; *newRoot receives the current root on
// every return. *found is set when something was found and left untouched otherwise.
DDS_ReturnCode_t DDS_XMLParser_load_urlI(DDS_XMLParser *self, const DDS_XMLParserUrlRules *rules,
                                         DDS_XMLObject **newRoot, DDS_Boolean *found, const char **dtdPieces,
                                         int dtdPieceCount, const char *xmlUrl, DDS_XMLObject *root,
                                         DDS_Boolean mustExist);
// One URL group: its pieces in order until one is found. *found is cleared first.
DDS_ReturnCode_t DDS_XMLParser_load_url_groupI(DDS_XMLParser *self, const DDS_XMLParserUrlRules *rules,
                                               DDS_XMLObject **newRoot, DDS_Boolean *found, const char **dtdPieces,
                                               int dtdPieceCount, const char *xmlUrl, DDS_XMLObject *root,
                                               DDS_Boolean mustExist);
// Groups separated by ";" (no trimming, an empty text has no group); groupsMustExist is passed to
// each group. The first failing group ends the list with its code.
DDS_ReturnCode_t DDS_XMLParser_load_url_listI(DDS_XMLParser *self, const DDS_XMLParserUrlRules *rules,
                                              DDS_XMLObject **newRoot, const char **dtdPieces, int dtdPieceCount,
                                              const char *urlList, DDS_XMLObject *root,
                                              DDS_Boolean groupsMustExist);

void DDS_XMLParser_freeDOM(DDS_XMLParser *self, DDS_XMLObject *root);
// The version attribute of the last parsed document's root element, or null.
const char *DDS_XMLParser_get_last_xml_version(DDS_XMLParser *self);

DDS_XMLExtensionClass *DDS_XMLParser_find_extension_class(DDS_XMLParser *self, const char *tagName);
DDS_Boolean DDS_XMLParser_register_extension_class(DDS_XMLParser *self, DDS_XMLExtensionClass *extension);
// The class taken out of the registry (the caller deletes it), or null.
DDS_XMLExtensionClass *DDS_XMLParser_unregister_extension_class(DDS_XMLParser *self, const char *tagName);
