// The XML parser: turns one document into a tree of QEXXMLObject nodes through expat. Every
// element whose tag has a registered extension class becomes an object made by that class;
// elements without a class of their own are reported to the class of the innermost open object.
// On the way the parser validates against the DTD that the caller hands over (strictly, or
// leniently by skipping what the DTD does not know), expands $(NAME) references in attribute
// values and element text, and keeps a line-number context that the processing instruction
// "qex-linenumber" can shift.
//
// Documents never make the parser open a file: external entities are refused, and a DOCTYPE only
// selects the caller's DTD text (the system's own DTD), whatever file it names.
//
// A parser, its trees and its classes are used by one thread at a time.
#pragma once

#include <expat.h>

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/skiplist.h"
#include "xml/attribute_descriptor.h"
#include "xml/dtd_parser.h"
#include "xml/extension_class.h"
#include "xml/object.h"
#include "xml/xml_log.h"

// Characters of element text kept between two tags (the buffer holds one more, the terminator).
constexpr int QEXXMLParser_TEXT_MAX_LENGTH = QEXXMLHelper_TEXT_BUFFER_SIZE - 1;
// Nesting levels of DTD-checked elements.
constexpr int QEXXMLParser_DTD_STACK_SIZE = 128;
// Nesting levels of elements in any document: deeper trees would exhaust the stack when they are
// deleted or walked.
constexpr int QEXXMLParser_MAX_DEPTH = 1000;
// Characters of a file name, after its leading blanks and tabs.
constexpr int QEXXMLParser_FILE_NAME_MAX_LENGTH = 512;

// Parse status values.
enum : int32_t {
  QEXXMLContext_PARSE_STATUS_OK = 0,
  QEXXMLContext_PARSE_STATUS_PARSING = 1,
  QEXXMLContext_PARSE_STATUS_DTD_FAILURE = 2,
};

// The context handed to every class callback.
struct QEXXMLContext {
  XML_Parser *expatParserReference;  // the variable that holds the running parse's expat parser
  int32_t error;                     // set to abandon the document; every callback then returns at once
  int32_t depth;                     // nesting depth of the current element (1 = root)
  int32_t lineOffset;
  int32_t lineAtOffset;
  void *userData;                    // the last argument of the parse call
  int32_t parseStatus;
  // The name of the topic whose element is being read, for the QoS elements inside it that have
  // no topic filter of their own; null at the start of every parse and outside such an element.
  // Not owned.
  const char *currentTopicName;
};

int QEXXMLContext_getCurrentLineNumber(const QEXXMLContext *context);
void QEXXMLContext_resetLineNumber(QEXXMLContext *context);
void QEXXMLContext_setLineNumber(QEXXMLContext *context, int offset);

struct QEXXMLParser {
  QEXXMLObject *rootObject;
  uint32_t initializationMarker;  // 0x7344 after initialization, 0x7345 after finalization
  QEXXMLDtdParser dtdParser;
  const char **dtdStrings;        // the DTD text of the current parse
  int32_t dtdStringCount;
  QEXXMLDtdElement **dtdElementStack;  // QEXXMLParser_DTD_STACK_SIZE entries
  int32_t dtdStackTop;
  int32_t validate;               // the latest external-subset callback loaded a DTD
  int32_t lenient;
  REDASkiplistDescription registryDescription;
  REDASkiplist registry;          // extension classes by tag name
  REDAInlineList processingList;  // the open objects, outermost first
  QEXXMLContext context;
  char *text;                     // character data since the last tag
  int32_t textLength;
  int32_t anonymousCounter;
  char *lastXmlVersion;           // owned
  uint32_t objectMark;
  int32_t externalSubsetLoaded;   // the current parse has had its external subset
  char *doctypeSystemId;          // owned: the system id of the current document's DOCTYPE
  // The latest object that the current (or last successful) parse opened directly below its
  // root element, created or continued; null when there is none or the parse failed.
  QEXXMLObject *lastTopObject;
};

QEXXMLParser *QEXXMLParser_new();
bool QEXXMLParser_initialize(QEXXMLParser *parser);
void QEXXMLParser_finalize(QEXXMLParser *parser);
void QEXXMLParser_delete(QEXXMLParser *parser);

// Registers a class by its tag; a second class for a registered tag is not inserted (warning) and
// the call still succeeds.
bool QEXXMLParser_registerExtensionClass(QEXXMLParser *parser, QEXXMLExtensionClass *extensionClass);
QEXXMLExtensionClass *QEXXMLParser_unregisterExtensionClass(QEXXMLParser *parser, const char *tagName);
QEXXMLExtensionClass *QEXXMLParser_findExtensionClass(QEXXMLParser *parser, const char *tagName);

// Parses a document into a new tree (root null) or into an existing one (its root element maps
// onto root). Returns the root, or null.
QEXXMLObject *QEXXMLParser_parseFromFile(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                         const char *fileName, QEXXMLObject *root, void *userData);
QEXXMLObject *QEXXMLParser_parseFromString(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                           const char **strings, int stringCount, QEXXMLObject *root,
                                           void *userData);
QEXXMLObject *QEXXMLParser_parseFromFile_ex(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                            bool lenient, const char *fileName, QEXXMLObject *root, void *userData);
QEXXMLObject *QEXXMLParser_parseFromString_ex(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                              bool lenient, const char **strings, int stringCount,
                                              QEXXMLObject *root, void *userData);

QEXXMLObject *QEXXMLParser_getRoot(const QEXXMLParser *parser);
// The latest object that the last parse opened directly below its root element (a new object or
// a reopened one); null after a failed parse or when the root element held none.
QEXXMLObject *QEXXMLParser_getLastTopObject(const QEXXMLParser *parser);
const char *QEXXMLParser_getLastXmlVersion(const QEXXMLParser *parser);
// Deletes a tree (or subtree) through its class; clears the root field when it is the root.
void QEXXMLParser_freeDOM(QEXXMLParser *parser, QEXXMLObject *object);

// expat's callbacks; the user data is the parser.
void QEXXMLParser_onStartTag(void *parser, const XML_Char *tagName, const XML_Char **attributes);
void QEXXMLParser_onEndTag(void *parser, const XML_Char *tagName);
void QEXXMLParser_onCharacterData(void *parser, const XML_Char *text, int length);
void QEXXMLParser_onProcessingInstruction(void *parser, const XML_Char *target, const XML_Char *data);
int QEXXMLParser_onExternalEntityRef(XML_Parser expatParser, const XML_Char *context, const XML_Char *base,
                                     const XML_Char *systemId, const XML_Char *publicId);

bool QEXXMLParser_validateOnStartTag(QEXXMLParser *parser, const char *tagName, const char **attributes,
                                     bool *shouldIgnore);
bool QEXXMLParser_validateOnEndTag(QEXXMLParser *parser, const char *tagName, bool *shouldIgnore);
void QEXXMLParser_addObjectToProcessingList(QEXXMLParser *parser, QEXXMLObject *object);
QEXXMLObject *QEXXMLParser_getLastObjectInProcessingList(QEXXMLParser *parser);
QEXXMLObject *QEXXMLParser_removeLastObjectFromProcessingList(QEXXMLParser *parser);
