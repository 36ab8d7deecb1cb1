/*
 * Builds a tree of QEXXMLObject nodes from XML text by feeding it to expat and reacting to expat's
 * callbacks. A parse call resets the context, creates the expat parser, hands over the input piece
 * by piece and ends in either succeedParse or failParse. Start tags push onto two stacks, the DTD
 * elements used for validation and the list of open objects; text collects in one shared buffer,
 * and end tags deliver that text and pop. The tag and text callbacks return nothing to expat, so
 * they record a failure in context.error, and the parse loops look at it between pieces.
 */
#include "xml/parser.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "containers/string.h"
#include "platform/heap.h"
#include "platform/environment.h"
#include "platform/file_utility.h"
#include "platform/string_utility.h"

namespace {

constexpr uint32_t kInitialized = 0x7344;
constexpr uint32_t kFinalized = 0x7345;
// Bytes read from a file per XML_Parse call. The loop checks context.error once per chunk, so
// after a failure the rest of the chunk still reaches the callbacks, which return at once.
constexpr int kChunkSize = 2048;
// Longest piece of one string handed to expat at once.
constexpr size_t kMaxPiece = 1u << 30;
// Target of the processing instruction that renumbers the lines after it, for input joined from
// several sources.
constexpr const char kLineNumberTarget[] = "qex-linenumber";
constexpr const char kEndOfFragment[] = "END-OF-XML-FRAGMENT";

// Raw expat line, without the offsets of the context. The context holds the address of the parse
// function's own expat variable, which is null until createExpat fills it, hence the two null
// tests; 0 means that no parser is active.
int expatLine(const QEXXMLContext *context) {
  if (context->expatParserReference == nullptr || *context->expatParserReference == nullptr) {
    return 0;
  }
  return static_cast<int>(XML_GetCurrentLineNumber(*context->expatParserReference));
}

// Remembers the system id of the document's DOCTYPE: the only external entity a document may
// name, and it only selects the caller's DTD text.
void onStartDoctype(void *userData, const XML_Char * /*doctypeName*/, const XML_Char *systemId,
                    const XML_Char * /*publicId*/, int /*hasInternalSubset*/) {
  auto *parser = static_cast<QEXXMLParser *>(userData);
  // The id is copied because expat's string is valid only during the callback. A DOCTYPE without a
  // system id leaves the field null, and onExternalEntityRef then accepts only a call that has no
  // system id either.
  QEXOsapiHeap_freeString(parser->doctypeSystemId);
  parser->doctypeSystemId = nullptr;
  if (systemId != nullptr) {
    parser->doctypeSystemId = REDAString_duplicate(systemId);
    if (parser->doctypeSystemId == nullptr) {
      // The parse function finds this flag before it hands over the next piece and fails the parse
      // there.
      parser->context.error = 1;
    }
  }
}

// A null element is a legal entry: it marks an ignored element, so that its end tag has something
// to pop. When the stack is full nothing is pushed and the caller must fail the parse.
bool pushDtdElement(QEXXMLParser *parser, QEXXMLDtdElement *element) {
  if (parser->dtdStackTop >= QEXXMLParser_DTD_STACK_SIZE) {
    QEXXMLLog_error("QEXXMLParser_validateOnStartTag", &QEX_LOG_ANY_s, "DTD element stack is full");
    return false;
  }
  parser->dtdElementStack[parser->dtdStackTop++] = element;
  return true;
}

// Expat reports an element declared with plain #PCDATA as MIXED, so text-only elements pass here.
// An element without a model counts as not allowing text.
bool allowsText(const QEXXMLDtdElement *element) {
  return element->model != nullptr &&
         (element->model->type == XML_CTYPE_ANY || element->model->type == XML_CTYPE_MIXED);
}

// Creates the expat parser of one parse and installs the callbacks.
bool createExpat(QEXXMLParser *parser, XML_Parser *expat, const char *methodName, const char **dtdStrings,
                 int dtdStringCount, bool lenient) {
  *expat = XML_ParserCreate(nullptr);
  // On this path *expat stays null, so the callers pass nullptr to failParse and nothing is freed.
  if (*expat == nullptr) {
    QEXXMLLog_error(methodName, &QEX_LOG_CREATION_FAILURE_s, "XML parser");
    return false;
  }
  // The parser object is reused between parses. A stack depth or external-subset flag left over
  // from a failed parse would make the next document's DTD be refused, as onExternalEntityRef
  // requires both to be zero.
  parser->dtdStrings = dtdStrings;
  parser->dtdStringCount = dtdStringCount;
  parser->lenient = lenient ? 1 : 0;
  parser->dtdStackTop = 0;
  parser->externalSubsetLoaded = 0;
  QEXOsapiHeap_freeString(parser->doctypeSystemId);
  parser->doctypeSystemId = nullptr;

  // Without parameter entity parsing expat would not ask for the external subset, and the caller's
  // DTD would not be loaded. A failure here only sets context.error and the function still returns
  // true; the parse loop sees the flag before its first piece and releases expat through
  // failParse.
  if (!XML_SetParamEntityParsing(*expat, XML_PARAM_ENTITY_PARSING_ALWAYS)) {
    QEXXMLLog_error(methodName, &QEX_LOG_ANY_FAILURE_s, "initialize parser");
    parser->context.error = 1;
  }
  // Makes expat call the external entity handler even for a document without a DOCTYPE, so that
  // the caller's DTD applies to it as well.
  if (XML_UseForeignDTD(*expat, XML_TRUE) != XML_ERROR_NONE) {
    QEXXMLLog_error(methodName, &QEX_LOG_ANY_FAILURE_s, "initialize parser");
    parser->context.error = 1;
  }
  XML_SetExternalEntityRefHandler(*expat, QEXXMLParser_onExternalEntityRef);
  XML_SetUserData(*expat, parser);
  XML_SetElementHandler(*expat, QEXXMLParser_onStartTag, QEXXMLParser_onEndTag);
  XML_SetCharacterDataHandler(*expat, QEXXMLParser_onCharacterData);
  XML_SetProcessingInstructionHandler(*expat, QEXXMLParser_onProcessingInstruction);
  XML_SetDoctypeDeclHandler(*expat, onStartDoctype, nullptr);
  return true;
}

// Step 3 of a parse: the root field and the context.
void beginParse(QEXXMLParser *parser, XML_Parser *expat, QEXXMLObject *root, void *userData) {
  // A non-null root makes the outermost element map onto that object instead of creating a new
  // one; with null, onEndTag fills the field when the new root closes.
  parser->rootObject = root;
  parser->lastTopObject = nullptr;
  // Stores the address and not the value, since expat is created only afterwards. The variable
  // lives in the calling parse function, so both ways out of a parse must clear this pointer.
  parser->context.expatParserReference = expat;
  // Must precede createExpat, which may set the flag itself.
  parser->context.error = 0;
  parser->context.depth = 0;
  parser->context.userData = userData;
  parser->context.currentTopicName = nullptr;
  parser->context.parseStatus = QEXXMLContext_PARSE_STATUS_PARSING;
}

// The context pointer is cleared because it refers to a local variable of the parse function that
// is about to return. The tree passes to the caller, while rootObject goes on pointing at it.
QEXXMLObject *succeedParse(QEXXMLParser *parser, XML_Parser expat, FILE *file) {
  XML_ParserFree(expat);
  if (file != nullptr) {
    QEXOsapiUtility_closeFile(file);
  }
  parser->context.expatParserReference = nullptr;
  parser->context.parseStatus = QEXXMLContext_PARSE_STATUS_OK;
  return parser->rootObject;
}

// The failure path of a parse: the open objects are unwound from the innermost outward; the
// outermost one is deleted unless it belongs to the caller's tree, and so is a new tree whose root
// had already closed.
QEXXMLObject *failParse(QEXXMLParser *parser, XML_Parser expat, FILE *file, QEXXMLObject *callerRoot,
                        const char *methodName) {
  // Null when the failure came before expat existed, for example when the file could not be
  // opened.
  if (expat != nullptr) {
    XML_ParserFree(expat);
  }
  if (file != nullptr) {
    QEXOsapiUtility_closeFile(file);
  }
  parser->context.expatParserReference = nullptr;
  parser->lastTopObject = nullptr;
  while (parser->processingList._size > 0) {
    QEXXMLObject *object = QEXXMLParser_removeLastObjectFromProcessingList(parser);
    if (object == nullptr) {
      QEXLog_printf("%s: getLast should NOT return NULL\n", methodName);
      break;
    }
    // A size of 0 after the removal identifies the outermost object. Inner objects were attached
    // to their parents by QEXXMLObject_addChild, so they are only taken off the list here. An
    // outermost object that maps onto rootObject carries the reopened flag and is left alone.
    if (parser->processingList._size == 0 && !object->reopened && object->extensionClass != nullptr &&
        object->extensionClass->deleteObject != nullptr) {
      object->extensionClass->deleteObject(object);
    }
  }
  // Covers a failure after the new root's end tag, such as stray text behind it: the list is empty
  // by then and the tree is reachable only through rootObject.
  if (callerRoot == nullptr && parser->rootObject != nullptr) {
    QEXXMLParser_freeDOM(parser, parser->rootObject);
  }
  // QEXXMLParser_getRoot then reports the caller's own tree, or null, and not a half-built one.
  // Objects already added below a caller's root stay there.
  parser->rootObject = callerRoot;
  return nullptr;
}

}  // namespace

int QEXXMLContext_getCurrentLineNumber(const QEXXMLContext *context) {
  QEXXMLLog_precondition("QEXXMLContext_getCurrentLineNumber", context == nullptr, return 0);
  int64_t line = static_cast<int64_t>(expatLine(context)) + context->lineOffset - context->lineAtOffset;
  return static_cast<int>(static_cast<uint32_t>(line));
}

// With both fields at 0 the reported line is expat's own again.
void QEXXMLContext_resetLineNumber(QEXXMLContext *context) {
  QEXXMLLog_precondition("QEXXMLContext_resetLineNumber", context == nullptr, return);
  context->lineOffset = 0;
  context->lineAtOffset = 0;
}

// Gives the current expat line the number offset; later lines count on from it. Both fields must
// be set together, as only their difference enters the result.
void QEXXMLContext_setLineNumber(QEXXMLContext *context, int offset) {
  QEXXMLLog_precondition("QEXXMLContext_setLineNumber", context == nullptr, return);
  context->lineOffset = offset;
  context->lineAtOffset = expatLine(context);
}

// Builds the parts in order, and each failure undoes those already built. A repeated call on an
// initialized parser returns true and keeps its registered classes.
bool QEXXMLParser_initialize(QEXXMLParser *parser) {
  const char *const METHOD_NAME = "QEXXMLParser_initialize";
  QEXXMLLog_precondition(METHOD_NAME, parser == nullptr, return false);
  if (parser->initializationMarker == kInitialized) {
    return true;
  }
  // Leaves every pointer null and every counter at 0, which the later steps and the first parse
  // rely on.
  std::memset(static_cast<void *>(parser), 0, sizeof(*parser));

  if (!REDASkiplist_newDefaultAllocator(&parser->registryDescription, 31, 6)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "error allocating a skip list description");
    return false;
  }
  if (!REDASkiplist_init(&parser->registry, &parser->registryDescription, QEXXMLExtensionClass_compare, nullptr, 0,
                         0)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "qos skip list");
    REDASkiplist_deleteDefaultAllocator(&parser->registryDescription);
    return false;
  }
  if (!QEXXMLDtdParser_initialize(&parser->dtdParser)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "DTD parser");
    REDASkiplist_finalize(&parser->registry);
    REDASkiplist_deleteDefaultAllocator(&parser->registryDescription);
    return false;
  }
  // The two allocations share one undo block. The stack comes last, so when either allocation
  // fails there is no stack to free.
  bool ok = true;
  if (QEXOsapiHeap_allocateString(&parser->text, QEXXMLHelper_TEXT_BUFFER_SIZE) == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, QEXXMLHelper_TEXT_BUFFER_SIZE);
    ok = false;
  } else if (QEXOsapiHeap_allocateArray(&parser->dtdElementStack, QEXXMLParser_DTD_STACK_SIZE,
                                        "struct QEXXMLDtdElement *") == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, QEXXMLParser_DTD_STACK_SIZE,
                    static_cast<int>(sizeof(QEXXMLDtdElement *)));
    ok = false;
  }
  if (!ok) {
    QEXOsapiHeap_freeString(parser->text);
    parser->text = nullptr;
    QEXXMLDtdParser_finalize(&parser->dtdParser);
    REDASkiplist_finalize(&parser->registry);
    REDASkiplist_deleteDefaultAllocator(&parser->registryDescription);
    return false;
  }
  REDAInlineList_init(&parser->processingList);
  // Set last, so that QEXXMLParser_finalize skips a parser whose initialization failed and whose
  // parts have already been released.
  parser->initializationMarker = kInitialized;
  return true;
}

// A second call does nothing, because the marker has changed by then.
void QEXXMLParser_finalize(QEXXMLParser *parser) {
  if (parser == nullptr || parser->initializationMarker != kInitialized) {
    return;
  }
  // The registered classes and the trees belong to their owners.
  REDASkiplist_finalize(&parser->registry);
  // The registry was created with this description, so it has to be finalized first.
  REDASkiplist_deleteDefaultAllocator(&parser->registryDescription);
  QEXXMLDtdParser_finalize(&parser->dtdParser);
  QEXOsapiHeap_freeString(parser->text);
  QEXOsapiHeap_freeArray(parser->dtdElementStack);
  QEXOsapiHeap_freeString(parser->lastXmlVersion);
  QEXOsapiHeap_freeString(parser->doctypeSystemId);
  parser->text = nullptr;
  parser->dtdElementStack = nullptr;
  parser->lastXmlVersion = nullptr;
  parser->doctypeSystemId = nullptr;
  // The parse functions test for the initialized marker and refuse the parser from here on;
  // QEXXMLParser_initialize can build it anew.
  parser->initializationMarker = kFinalized;
}

QEXXMLParser *QEXXMLParser_new() {
  QEXXMLParser *parser = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&parser, "struct QEXXMLParser", QEXXMLLog_g_module,
                                          QEXXMLLog_SUBMODULE_PARSER, "QEXXMLParser_new") == nullptr) {
    return nullptr;
  }
  if (!QEXXMLParser_initialize(parser)) {
    QEXXMLLog_error("QEXXMLParser_new", &QEX_LOG_INIT_FAILURE_s, "parser");
    QEXOsapiHeap_freeStructure(parser);
    return nullptr;
  }
  return parser;
}

void QEXXMLParser_delete(QEXXMLParser *parser) {
  if (parser == nullptr) {
    return;
  }
  QEXXMLParser_finalize(parser);
  QEXOsapiHeap_freeStructure(parser);
}

// The registry stores the pointer itself, so the class and its tag name must stay valid and
// unchanged while registered. The tag name decides which start tags the class handles.
bool QEXXMLParser_registerExtensionClass(QEXXMLParser *parser, QEXXMLExtensionClass *extensionClass) {
  const char *const METHOD_NAME = "QEXXMLParser_registerExtensionClass";
  QEXXMLLog_precondition(METHOD_NAME,
                         parser == nullptr || extensionClass == nullptr || extensionClass->tagName == nullptr,
                         return false);
  int alreadyExists = 0;
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(&parser->registry, &alreadyExists, extensionClass, 0, 0);
  if (node == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ASSERT_FAILURE_s, "extension class");
    return false;
  }
  // A different class under a known tag name leaves the existing entry in place and still returns
  // true; the only sign is a warning, if that level is enabled. Registering the same class again
  // is silent.
  if (alreadyExists && node->userData != extensionClass) {
    if (QEXLog_gate(&QEXXMLLog_g_module, QEXXMLLog_SUBMODULE_PARSER, QEXLog_LEVEL_WARNING)) {
      QEXLog_printf("Extension class '%s' already exists\n", extensionClass->tagName);
    }
  }
  return true;
}

// Frees only the registry node and hands the class back, so the caller can dispose of it. Returns
// null when the tag name is not registered.
QEXXMLExtensionClass *QEXXMLParser_unregisterExtensionClass(QEXXMLParser *parser, const char *tagName) {
  QEXXMLLog_precondition("QEXXMLParser_unregisterExtensionClass", parser == nullptr || tagName == nullptr,
                         return nullptr);
  // A search key with just the tag name filled in. The cast is needed because the field is not
  // const; the key lives only for this call.
  QEXXMLExtensionClass key{};
  key.tagName = const_cast<char *>(tagName);
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&parser->registry, &key);
  if (node == nullptr) {
    return nullptr;
  }
  auto *extensionClass = static_cast<QEXXMLExtensionClass *>(node->userData);
  REDASkiplist_freeNode(&parser->registry, node);
  return extensionClass;
}

// Null is an ordinary answer here: onStartTag then treats the tag as content of the innermost open
// object.
QEXXMLExtensionClass *QEXXMLParser_findExtensionClass(QEXXMLParser *parser, const char *tagName) {
  QEXXMLLog_precondition("QEXXMLParser_findExtensionClass", parser == nullptr || tagName == nullptr, return nullptr);
  QEXXMLExtensionClass key{};
  key.tagName = const_cast<char *>(tagName);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&parser->registry, &node, &found, &key);
  if (!found || node == nullptr) {
    return nullptr;
  }
  return static_cast<QEXXMLExtensionClass *>(node->userData);
}

QEXXMLObject *QEXXMLParser_getRoot(const QEXXMLParser *parser) {
  QEXXMLLog_precondition("QEXXMLParser_getRoot", parser == nullptr, return nullptr);
  return parser->rootObject;
}

// The object most recently opened directly below the outermost one. It is reset when a parse
// begins and when one fails.
QEXXMLObject *QEXXMLParser_getLastTopObject(const QEXXMLParser *parser) {
  QEXXMLLog_precondition("QEXXMLParser_getLastTopObject", parser == nullptr, return nullptr);
  return parser->lastTopObject;
}

// Taken from the version attribute of the root element, not from the XML declaration. The parser
// owns the string and frees it at the next parse or on finalization, so a caller that needs it
// longer must copy it.
const char *QEXXMLParser_getLastXmlVersion(const QEXXMLParser *parser) {
  QEXXMLLog_precondition("QEXXMLParser_getLastXmlVersion", parser == nullptr, return nullptr);
  return parser->lastXmlVersion;
}

void QEXXMLParser_freeDOM(QEXXMLParser *parser, QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLParser_freeDOM", parser == nullptr || object == nullptr, return);
  // Cleared before the deletion so that the parser does not keep a pointer to a freed root. For
  // any other object rootObject stays as it is.
  if (object == parser->rootObject) {
    parser->rootObject = nullptr;
  }
  if (object->extensionClass != nullptr && object->extensionClass->deleteObject != nullptr) {
    object->extensionClass->deleteObject(object);
  }
}

// An object has a single processing node and so can be open only once; one that is already in a
// list is rejected by the precondition.
void QEXXMLParser_addObjectToProcessingList(QEXXMLParser *parser, QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLParser_addObjectToProcessingList",
                         parser == nullptr || object == nullptr || object->processingNode.inlineList != nullptr,
                         return);
  REDAInlineList_addNodeToBackEA(&parser->processingList, &object->processingNode);
}

// The back of the list is the innermost open object, which becomes the parent of the next object
// and receives tags that have no class of their own.
QEXXMLObject *QEXXMLParser_getLastObjectInProcessingList(QEXXMLParser *parser) {
  QEXXMLLog_precondition("QEXXMLParser_getLastObjectInProcessingList", parser == nullptr, return nullptr);
  return QEXXMLObject_fromProcessingNode(REDAInlineList_getLast(&parser->processingList));
}

QEXXMLObject *QEXXMLParser_removeLastObjectFromProcessingList(QEXXMLParser *parser) {
  QEXXMLLog_precondition("QEXXMLParser_removeLastObjectFromProcessingList", parser == nullptr, return nullptr);
  QEXXMLObject *object = QEXXMLParser_getLastObjectInProcessingList(parser);
  if (object != nullptr) {
    REDAInlineList_removeNodeEA(&parser->processingList, &object->processingNode);
  }
  return object;
}

// Two separate answers: false fails the parse, while *shouldIgnore tells the caller to skip the
// element. Strict mode rejects unknown tags, unknown attributes and misplaced elements; lenient
// mode turns unknown or misplaced elements into ignored ones and accepts unknown attributes.
bool QEXXMLParser_validateOnStartTag(QEXXMLParser *parser, const char *tagName, const char **attributes,
                                     bool *shouldIgnore) {
  const char *const METHOD_NAME = "QEXXMLParser_validateOnStartTag";
  QEXXMLLog_precondition(METHOD_NAME,
                         parser == nullptr || tagName == nullptr || attributes == nullptr || shouldIgnore == nullptr,
                         return false);
  const bool lenient = parser->lenient != 0;
  QEXXMLContext *context = &parser->context;

  // Inside an ignored element everything is ignored.
  if (parser->dtdStackTop > 0 && parser->dtdElementStack[parser->dtdStackTop - 1] == nullptr) {
    *shouldIgnore = true;
    // The push comes first so that the matching end tag finds its entry. With x undeclared inside
    // a and b inside x, the stack grows from a to a, null and then a, null, null, and the end tags
    // pop it back to a.
    return pushDtdElement(parser, nullptr) && lenient;
  }

  QEXXMLDtdElement *element = QEXXMLDtdParser_getElement(&parser->dtdParser, tagName);
  bool ok = true;
  if (element == nullptr) {
    if (!lenient) {
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_UNEXPECTED_TAG_ds, QEXXMLContext_getCurrentLineNumber(context),
                      tagName);
      ok = false;
    }
  } else {
    if (!lenient) {
      // Expat passes names and values alternately with a null at the end, so names sit at the even
      // indexes 0, 2, 4 and so on.
      for (int i = 0; attributes[2 * i] != nullptr; ++i) {
        if (QEXXMLDtdElement_getAttribute(element, attributes[2 * i]) == nullptr) {
          QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_UNEXPECTED_ATTRIBUTE_ds,
                          QEXXMLContext_getCurrentLineNumber(context), attributes[2 * i]);
          ok = false;
          break;
        }
      }
    }
    if (ok) {
      // Required attributes are checked in lenient mode too, and before the placement test. A
      // misplaced element that lacks one therefore fails the parse instead of being ignored.
      for (REDAInlineListNode *node = REDAInlineList_getFirst(&element->attributes); node != nullptr;
           node = node->next) {
        // The cast relies on the list node being the first member of the attribute record.
        auto *declared = reinterpret_cast<QEXXMLDtdAttribute *>(node);
        if (declared->required && QEXXMLExpatHelper_getAttribute(attributes, declared->name) == nullptr) {
          QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds,
                          QEXXMLContext_getCurrentLineNumber(context), declared->name);
          ok = false;
          break;
        }
      }
    }
    // With an empty stack there is no enclosing element to ask, so any declared element passes as
    // the root. The top entry cannot be null here, since that case returned above.
    if (ok && parser->dtdStackTop > 0 &&
        QEXXMLDtdElement_findDescendant(parser->dtdElementStack[parser->dtdStackTop - 1], tagName) == nullptr) {
      // Not allowed here: treated as an undeclared element.
      if (lenient) {
        element = nullptr;
      } else {
        QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_UNEXPECTED_TAG_ds,
                        QEXXMLContext_getCurrentLineNumber(context), tagName);
        ok = false;
      }
    }
  }
  *shouldIgnore = element == nullptr;
  // Pushed even when a check failed; a null entry makes everything below this element ignored as
  // well.
  if (!pushDtdElement(parser, element)) {
    return false;
  }
  return ok;
}

// Pops the entry that the start tag pushed, so it must run exactly once for each validated start
// tag.
bool QEXXMLParser_validateOnEndTag(QEXXMLParser *parser, const char *tagName, bool *shouldIgnore) {
  const char *const METHOD_NAME = "QEXXMLParser_validateOnEndTag";
  QEXXMLLog_precondition(METHOD_NAME,
                         parser == nullptr || tagName == nullptr || shouldIgnore == nullptr || parser->dtdStackTop <= 0,
                         return false);
  QEXXMLDtdElement *element = parser->dtdElementStack[--parser->dtdStackTop];
  if (element == nullptr) {
    *shouldIgnore = true;
    return parser->lenient != 0;
  }
  *shouldIgnore = false;
  // The caller has already terminated and trimmed the buffer, so line breaks and indentation
  // between child elements do not count as text.
  if (!parser->lenient && !allowsText(element) && parser->text[0] != '\0') {
    QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_TEXT_NOT_ALLOWED_ds,
                    QEXXMLContext_getCurrentLineNumber(&parser->context), tagName);
    return false;
  }
  return true;
}

// Validates the tag, then either opens an object for it or passes it to the innermost open object.
// Objects become children of the last one in the processing list, which makes that list the path
// from the root to the current position.
void QEXXMLParser_onStartTag(void *userData, const XML_Char *tagName, const XML_Char **attributes) {
  const char *const METHOD_NAME = "QEXXMLParser_onStartTag";
  auto *parser = static_cast<QEXXMLParser *>(userData);
  QEXXMLContext *context = &parser->context;
  // Expat is not stopped after a failure and goes on calling back until the current piece ends;
  // without this test a failed parse would keep changing the tree.
  if (context->error) {
    return;
  }
  if (parser->validate) {
    bool ignore = false;
    if (!QEXXMLParser_validateOnStartTag(parser, tagName, attributes, &ignore)) {
      context->parseStatus = QEXXMLContext_PARSE_STATUS_DTD_FAILURE;
      context->error = 1;
      return;
    }
    if (ignore) {
      // Leaves before depth is raised. onEndTag likewise returns for ignored elements before
      // lowering it, so the count stays balanced.
      return;
    }
  }
  if (context->depth >= QEXXMLParser_MAX_DEPTH) {
    QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, QEXXMLContext_getCurrentLineNumber(context),
                    "elements nested too deeply");
    context->error = 1;
    return;
  }
  // Drops text that came before this tag. A class therefore receives only the text between the
  // last tag and the end tag: for an element holding one, a child and then two, it gets two.
  parser->textLength = 0;
  ++context->depth;

  if (context->depth == 1) {
    const char *version = QEXXMLExpatHelper_getAttribute(attributes, "version");
    if (version != nullptr) {
      QEXOsapiHeap_freeString(parser->lastXmlVersion);
      parser->lastXmlVersion = REDAString_duplicate(version);
      if (parser->lastXmlVersion == nullptr) {
        QEXXMLLog_error(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(std::strlen(version)));
        context->error = 1;
        return;
      }
    }
  }

  // Holds the attributes in a list that a generated name can be added to. Once it is initialized,
  // each exit has to go through done to release it.
  QEXXMLAttributeDescriptor descriptor{};
  if (!QEXXMLAttributeDescriptor_initialize(&descriptor, attributes)) {
    QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, QEXXMLContext_getCurrentLineNumber(context),
                    "error initializing QEXXMLAttributeDescriptor");
    context->error = 1;
    return;
  }

  QEXXMLExtensionClass *extensionClass = QEXXMLParser_findExtensionClass(parser, tagName);
  if (extensionClass != nullptr) {
    QEXXMLObject *object = nullptr;
    QEXXMLObject *parent = QEXXMLParser_getLastObjectInProcessingList(parser);
    char anonymousName[64];
    // Asked only of registered classes; a root element without a class goes to the other branch,
    // where no object is open to receive it.
    if (context->depth == 1 && !extensionClass->rootAllowed) {
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, QEXXMLContext_getCurrentLineNumber(context),
                      "Unexpected root tag");
      context->error = 1;
      goto done;
    }
    if (parent == nullptr && parser->rootObject != nullptr) {
      // The root element of a parse into an existing tree maps onto that tree's root.
      object = parser->rootObject;
      object->reopened = 1;
    } else {
      // A repeated element with the same explicit name continues the existing child when its class
      // allows that. No new object is made, so newObject does not see the attributes of the second
      // tag.
      const char *name = QEXXMLExpatHelper_getAttribute(attributes, "name");
      if (name != nullptr && extensionClass->reopenable && parent != nullptr) {
        object = QEXXMLObject_findChildByName(parent, name);
        if (object != nullptr) {
          object->reopened = 1;
        }
      }
      if (object == nullptr) {
        if (name == nullptr) {
          // Raised before use, so the first generated name ends in _1. It is not reset between
          // parses, and together with the parser's address it keeps generated names distinct; the
          // unsigned step lets it wrap without signed overflow.
          parser->anonymousCounter = static_cast<int32_t>(static_cast<uint32_t>(parser->anonymousCounter) + 1);
          std::snprintf(anonymousName, sizeof(anonymousName), "anonymous_%p_%d", static_cast<void *>(parser),
                        parser->anonymousCounter);
          if (!QEXXMLAttributeDescriptor_addAttribute(&descriptor, "name", anonymousName)) {
            QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "ad name attribute");
            context->error = 1;
            goto done;
          }
        }
        if (extensionClass->newObject != nullptr) {
          object = extensionClass->newObject(extensionClass, parent,
                                             QEXXMLAttributeDescriptor_getAttributeList(&descriptor), context);
        }
        // Also reached when the class has no newObject callback, so such a class can only serve
        // objects that already exist.
        if (object == nullptr) {
          QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PROCESS_TAG_FAILURE_ds,
                          QEXXMLContext_getCurrentLineNumber(context), tagName);
          context->error = 1;
          goto done;
        }
        object->saveSuppressionMark = parser->objectMark;
        // Until this succeeds neither the parent nor the processing list knows the object, so the
        // failure branch has to delete it itself.
        if (parent != nullptr && !QEXXMLObject_addChild(parent, object)) {
          QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds,
                          QEXXMLContext_getCurrentLineNumber(context), "XML object could not be added to the DOM");
          context->error = 1;
          if (extensionClass->deleteObject != nullptr) {
            extensionClass->deleteObject(object);
          }
          goto done;
        }
      }
    }
    // A size of 1 before the new object is added means that only the outermost object is open, so
    // this one is its direct child.
    if (parent != nullptr && parser->processingList._size == 1) {
      parser->lastTopObject = object;
    }
    QEXXMLParser_addObjectToProcessingList(parser, object);
  } else {
    // A tag without a class does not enter the list. If only a has a class, tags b and c nested in
    // it are both reported to a's object through its onStartTag.
    QEXXMLObject *current = QEXXMLParser_getLastObjectInProcessingList(parser);
    if (current != nullptr && current->extensionClass != nullptr && current->extensionClass->onStartTag != nullptr) {
      current->extensionClass->onStartTag(current, tagName, QEXXMLAttributeDescriptor_getAttributeList(&descriptor),
                                          context);
    }
  }
done:
  QEXXMLAttributeDescriptor_finalize(&descriptor);
}

// Finishes the text, validates it, and gives it to the class of the innermost open object, closing
// that object when the tag is its own.
void QEXXMLParser_onEndTag(void *userData, const XML_Char *tagName) {
  const char *const METHOD_NAME = "QEXXMLParser_onEndTag";
  auto *parser = static_cast<QEXXMLParser *>(userData);
  QEXXMLContext *context = &parser->context;
  if (context->error) {
    return;
  }
  // The index is in range because onCharacterData keeps textLength below the buffer size.
  parser->text[parser->textLength] = '\0';
  parser->textLength = 0;
  if (QEXXMLExpatHelper_strTrim(parser->text) == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_INTERNAL_FAILURE_ds, expatLine(context), "text too long");
    context->error = 1;
    return;
  }
  // Variables are expanded before validation, so the check for forbidden text and the class
  // callback both see the expanded value. The search for "$(" spares other text this step.
  if (parser->text[0] != '\0' && std::strstr(parser->text, "$(") != nullptr &&
      QEXXMLHelper_expandEnvironmentVariables(parser->text) == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_INTERNAL_FAILURE_ds, QEXXMLContext_getCurrentLineNumber(context),
                    "error expanding environment variable");
    context->error = 1;
    return;
  }
  if (parser->validate) {
    bool ignore = false;
    if (!QEXXMLParser_validateOnEndTag(parser, tagName, &ignore)) {
      context->parseStatus = QEXXMLContext_PARSE_STATUS_DTD_FAILURE;
      context->error = 1;
      return;
    }
    if (ignore) {
      return;
    }
  }

  QEXXMLObject *current = QEXXMLParser_getLastObjectInProcessingList(parser);
  if (current != nullptr) {
    QEXXMLExtensionClass *extensionClass = current->extensionClass;
    const char *currentTag = QEXXMLObject_getTagName(current);
    // If only a has a class, the end of a child b with text 5 fails this test and reaches a's
    // onEndTag as tag b with text 5. The depth test closes the outermost object even if its tag
    // differs, as can happen when the root element was mapped onto an existing root.
    if ((currentTag != nullptr && std::strcmp(currentTag, tagName) == 0) || context->depth == 1) {
      QEXXMLParser_removeLastObjectFromProcessingList(parser);
      bool outermostOfExistingTree = false;
      // An empty list means the outermost object has just closed. A new tree is published in
      // rootObject before its onEndTag runs; for a root that already existed onEndTag is not
      // called.
      if (parser->processingList._size == 0) {
        if (parser->rootObject == nullptr) {
          parser->rootObject = current;
        } else {
          outermostOfExistingTree = true;
        }
      }
      if (!outermostOfExistingTree && extensionClass != nullptr && extensionClass->onEndTag != nullptr) {
        extensionClass->onEndTag(current, tagName, parser->text, context);
      }
    } else if (extensionClass != nullptr && extensionClass->onEndTag != nullptr) {
      extensionClass->onEndTag(current, tagName, parser->text, context);
    }
  }
  // Reached only by elements that were not ignored, the same ones for which onStartTag raised the
  // count.
  --context->depth;
}

// Expat may deliver one stretch of text in several calls, so each is appended until a tag resets
// the length.
void QEXXMLParser_onCharacterData(void *userData, const XML_Char *text, int length) {
  auto *parser = static_cast<QEXXMLParser *>(userData);
  QEXXMLContext *context = &parser->context;
  if (context->error || length <= 0) {
    return;
  }
  // The strict comparison keeps one byte free for the terminator that onEndTag writes. The 64-bit
  // sum cannot overflow however long the piece is.
  if (static_cast<int64_t>(parser->textLength) + length < QEXXMLHelper_TEXT_BUFFER_SIZE) {
    std::memcpy(parser->text + parser->textLength, text, static_cast<size_t>(length));
    parser->textLength += length;
  } else {
    QEXXMLLog_error("QEXXMLParser_onCharacterData", &QEXXML_LOG_PARSER_INTERNAL_FAILURE_ds, expatLine(context),
                    "text too long");
    context->error = 1;
  }
}

// With target qex-linenumber and data 40 the current line is set to 39, so the following line
// counts as 40. Other targets are ignored.
void QEXXMLParser_onProcessingInstruction(void *userData, const XML_Char *target, const XML_Char *data) {
  auto *parser = static_cast<QEXXMLParser *>(userData);
  QEXXMLContext *context = &parser->context;
  if (context->error || target == nullptr || data == nullptr || std::strcmp(target, kLineNumberTarget) != 0) {
    return;
  }
  // Ends a renumbered fragment: lines count from the start of the whole input again.
  if (std::strcmp(data, kEndOfFragment) == 0) {
    QEXXMLContext_resetLineNumber(context);
    return;
  }
  int64_t line = 0;
  if (!QEXOsapiUtility_strToLongLong(data, &line)) {
    // A value that is not a number is logged but does not fail the parse; the numbering stays as
    // it was.
    QEXXMLLog_error("QEXXMLParser_onProcessingInstruction", &QEX_LOG_ANY_FAILURE_s, "set line context");
    return;
  }
  // The line after the instruction counts as line N.
  QEXXMLContext_setLineNumber(context, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(line) - 1)));
}

// Returning the error status makes the running XML_Parse call fail, so this handler does not need
// to set context.error.
int QEXXMLParser_onExternalEntityRef(XML_Parser expatParser, const XML_Char *entityContext, const XML_Char * /*base*/,
                                     const XML_Char *systemId, const XML_Char * /*publicId*/) {
  const char *const METHOD_NAME = "QEXXMLParser_onExternalEntityRef";
  auto *parser = static_cast<QEXXMLParser *>(XML_GetUserData(expatParser));
  if (parser == nullptr || parser->initializationMarker != kInitialized) {
    return XML_STATUS_ERROR;
  }
  // Only the document's external subset is accepted (the foreign-DTD call, or the DOCTYPE's own
  // system id), once, before the root element; it is always the caller's DTD text and no file is
  // opened. Every other external entity is refused.
  const bool externalSubset =
      entityContext == nullptr && !parser->externalSubsetLoaded && parser->context.depth == 0 &&
      parser->dtdStackTop == 0 &&
      (systemId == nullptr ||
       (parser->doctypeSystemId != nullptr && std::strcmp(systemId, parser->doctypeSystemId) == 0));
  if (!externalSubset) {
    // The precision limits the system id to 512 characters; the 26 characters around it and the
    // terminator fit into the 64 extra bytes.
    char reason[QEXXMLObject_NAME_MAX_LENGTH + 64];
    std::snprintf(reason, sizeof(reason), "external entity '%.*s' refused", QEXXMLObject_NAME_MAX_LENGTH,
                  systemId != nullptr ? systemId : "");
    QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds,
                    QEXXMLContext_getCurrentLineNumber(&parser->context), reason);
    return XML_STATUS_ERROR;
  }
  // Set before the DTD text is read, so an external entity named from within that text is refused.
  parser->externalSubsetLoaded = 1;
  // Without DTD text the document is only checked for being well formed, whatever the lenient flag
  // says.
  if (parser->dtdStrings == nullptr || parser->dtdStringCount < 1) {
    parser->validate = 0;
    return XML_STATUS_OK;
  }
  if (!QEXXMLDtdParser_parse(&parser->dtdParser, parser->context.expatParserReference, entityContext,
                             parser->dtdStringCount, parser->dtdStrings, nullptr)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "parse DTD");
    return XML_STATUS_ERROR;
  }
  // Switched on only after the DTD was read completely. Expat asks for the external subset before
  // the root element, so the first start tag is already validated.
  parser->validate = 1;
  return XML_STATUS_OK;
}

// Returns the new tree, or the given root with the document's content added, and null on failure.
// The name is trimmed first, then the file is read in chunks.
QEXXMLObject *QEXXMLParser_parseFromFile_ex(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                            bool lenient, const char *fileName, QEXXMLObject *root, void *userData) {
  const char *const METHOD_NAME = "QEXXMLParser_parseFromFile_ex";
  QEXXMLLog_precondition(METHOD_NAME,
                         parser == nullptr || parser->initializationMarker != kInitialized || fileName == nullptr ||
                             (dtdStrings == nullptr && dtdStringCount > 0),
                         return nullptr);
  QEXOsapiHeap_freeString(parser->lastXmlVersion);
  parser->lastXmlVersion = nullptr;

  // The name without its leading and trailing blanks and tabs.
  const char *start = fileName;
  while (*start == ' ' || *start == '\t') {
    ++start;
  }
  size_t length = std::strlen(start);
  while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t')) {
    --length;
  }
  if (length > static_cast<size_t>(QEXXMLParser_FILE_NAME_MAX_LENGTH)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "open XML file: file name too long");
    // A plain return is enough because beginParse has not run: the root and context of the
    // previous parse are still in place.
    return nullptr;
  }
  char trimmed[QEXXMLParser_FILE_NAME_MAX_LENGTH + 1];
  std::memcpy(trimmed, start, length);
  trimmed[length] = '\0';

  XML_Parser expat = nullptr;
  // Precedes the opening of the file so that failParse and the error paths work on this call's
  // state.
  beginParse(parser, &expat, root, userData);

  FILE *file = QEXOsapiUtility_openFile(trimmed, "rb");
  if (file == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "open XML file");
    return failParse(parser, nullptr, nullptr, root, METHOD_NAME);
  }
  if (!createExpat(parser, &expat, METHOD_NAME, dtdStrings, dtdStringCount, lenient)) {
    return failParse(parser, nullptr, file, root, METHOD_NAME);
  }

  char buffer[kChunkSize];
  for (;;) {
    // Catches both a setup failure in createExpat, before anything is read, and a callback failure
    // in the previous chunk.
    if (parser->context.error) {
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FILE_FAILURE_s, fileName);
      return failParse(parser, expat, file, root, METHOD_NAME);
    }
    size_t count = std::fread(buffer, 1, sizeof(buffer), file);
    if (std::ferror(file)) {
      QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "read XML file");
      return failParse(parser, expat, file, root, METHOD_NAME);
    }
    // Passed on as the final flag. A file of 5000 bytes gives chunks of 2048, 2048 and 904, the
    // last one final; one of exactly 2048 bytes needs a second read, which returns 0 bytes and
    // sends an empty final chunk.
    const bool endOfFile = std::feof(file) != 0;
    if (XML_Parse(expat, buffer, static_cast<int>(count), endOfFile ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, static_cast<int>(XML_GetCurrentLineNumber(expat)),
                      XML_ErrorString(XML_GetErrorCode(expat)));
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FILE_FAILURE_s, fileName);
      return failParse(parser, expat, file, root, METHOD_NAME);
    }
    if (endOfFile) {
      break;
    }
  }
  // The loop leaves right after the final chunk, so an error raised by a callback in it would
  // otherwise pass as success.
  if (parser->context.error) {
    QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FILE_FAILURE_s, fileName);
    return failParse(parser, expat, file, root, METHOD_NAME);
  }
  // A well-formed document still yields no tree when none of its elements has a registered class.
  if (parser->rootObject == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_s,
                    "error parsing XML file: there is no extension class to manage the root object");
    return failParse(parser, expat, file, root, METHOD_NAME);
  }
  return succeedParse(parser, expat, file);
}

// Treats the strings as one continuous document, so a boundary may fall anywhere, even inside a
// tag. With a count of 0 expat sees empty input and the parse fails.
QEXXMLObject *QEXXMLParser_parseFromString_ex(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                              bool lenient, const char **strings, int stringCount,
                                              QEXXMLObject *root, void *userData) {
  const char *const METHOD_NAME = "QEXXMLParser_parseFromString_ex";
  QEXXMLLog_precondition(METHOD_NAME,
                         parser == nullptr || parser->initializationMarker != kInitialized || strings == nullptr ||
                             stringCount < 0 || (dtdStrings == nullptr && dtdStringCount > 0),
                         return nullptr);
  // All entries are checked before any state changes, so a null one leaves the previous result
  // untouched.
  for (int i = 0; i < stringCount; ++i) {
    QEXXMLLog_precondition(METHOD_NAME, strings[i] == nullptr, return nullptr);
  }
  QEXOsapiHeap_freeString(parser->lastXmlVersion);
  parser->lastXmlVersion = nullptr;

  XML_Parser expat = nullptr;
  beginParse(parser, &expat, root, userData);
  // Drops a line offset left by an earlier input, so numbering starts from the first string.
  QEXXMLContext_resetLineNumber(&parser->context);
  if (!createExpat(parser, &expat, METHOD_NAME, dtdStrings, dtdStringCount, lenient)) {
    return failParse(parser, nullptr, nullptr, root, METHOD_NAME);
  }

  for (int i = 0; i <= stringCount; ++i) {
    if (parser->context.error) {
      QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_s, "error parsing XML string");
      return failParse(parser, expat, nullptr, root, METHOD_NAME);
    }
    // After the last string one empty call marks the end of the input, so that a document cut
    // short is an error rather than a success.
    const bool final = i == stringCount;
    const char *piece = final ? "" : strings[i];
    size_t remaining = std::strlen(piece);
    // Runs at least once, so the empty closing piece still reaches expat with the final flag.
    do {
      // XML_Parse takes its length as an int, so a long string is split: 2.5 GiB go over as pieces
      // of 1, 1 and 0.5 GiB.
      size_t length = remaining < kMaxPiece ? remaining : kMaxPiece;
      const bool last = final && length == remaining;
      if (XML_Parse(expat, piece, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
        QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds,
                        static_cast<int>(XML_GetCurrentLineNumber(expat)), XML_ErrorString(XML_GetErrorCode(expat)));
        return failParse(parser, expat, nullptr, root, METHOD_NAME);
      }
      piece += length;
      remaining -= length;
    } while (remaining > 0);
  }
  // Covers callbacks triggered by the closing call, after which the check at the top of the loop
  // no longer runs.
  if (parser->context.error) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_s, "error parsing XML string");
    return failParse(parser, expat, nullptr, root, METHOD_NAME);
  }
  if (parser->rootObject == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_s,
                    "error parsing XML string: there is not extension class to manage the root object");
    return failParse(parser, expat, nullptr, root, METHOD_NAME);
  }
  return succeedParse(parser, expat, nullptr);
}

// Strict form: undeclared tags and attributes fail the parse when a DTD is given.
QEXXMLObject *QEXXMLParser_parseFromFile(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                         const char *fileName, QEXXMLObject *root, void *userData) {
  return QEXXMLParser_parseFromFile_ex(parser, dtdStrings, dtdStringCount, false, fileName, root, userData);
}

// Strict form of the string parse, with the same rules on root and result as the extended one.
QEXXMLObject *QEXXMLParser_parseFromString(QEXXMLParser *parser, const char **dtdStrings, int dtdStringCount,
                                           const char **strings, int stringCount, QEXXMLObject *root,
                                           void *userData) {
  return QEXXMLParser_parseFromString_ex(parser, dtdStrings, dtdStringCount, false, strings, stringCount, root,
                                         userData);
}
