/*
 * Reads a DTD with expat and keeps its element and attribute declarations as a model that can be
 * searched by name. QEXXMLDtdParser_parse feeds the text in pieces to an entity parser made from
 * the document parser; expat calls back for the declarations, and the callbacks build elements,
 * put them in a skip list ordered by name and append attributes to their element. Callbacks report
 * failure through dtd->error, which the parse loop reads. The parser must be initialized before
 * parsing, and a parse discards the earlier elements, so element pointers do not survive it.
 */
#include "xml/dtd_parser.h"

#include <cstdio>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "containers/string.h"
#include "platform/heap.h"
#include "platform/environment.h"
#include "platform/file_utility.h"
#include "platform/string_utility.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kInitialized = 0x7344;
constexpr uint32_t kFinalized = 0x7345;
constexpr int kChunkSize = 2048;

// External entities inside the DTD (parameter entities naming a system id) are refused: the DTD
// is the text the caller handed over and nothing in it makes the parser open a file.
int refuseExternalEntity(XML_Parser parser, const XML_Char * /*context*/, const XML_Char * /*base*/,
                         const XML_Char *systemId, const XML_Char * /*publicId*/) {
  char reason[QEXXMLDtdParser_NAME_MAX_LENGTH + 64];
  std::snprintf(reason, sizeof(reason), "external entity '%.*s' refused", QEXXMLDtdParser_NAME_MAX_LENGTH,
                systemId != nullptr ? systemId : "");
  QEXXMLLog_error("QEXXMLDtdParser_parse", &QEXXML_LOG_DTD_PARSE_FAILURE_ds,
                  static_cast<int>(XML_GetCurrentLineNumber(parser)), reason);
  // Expat takes a zero result from this handler as a failure and makes XML_Parse fail, which ends
  // the DTD.
  return XML_STATUS_ERROR;
}

void freeModel(QEXXMLDtdParser *dtd, XML_Content *model) {
  // A content model has to go back through the parser that allocated it, so this frees only while
  // a parse has entityParser set.
  if (model != nullptr && dtd->entityParser != nullptr) {
    XML_FreeContentModel(dtd->entityParser, model);
  }
}

}  // namespace

// Copies the strings, since expat's own last only for the callback. type and defaultValue may be
// null and are then not copied. The caller owns the result until an element accepts it.
QEXXMLDtdAttribute *QEXXMLDtdAttribute_new(const char *name, const char *type, const char *defaultValue,
                                           bool required) {
  const char *const METHOD_NAME = "QEXXMLDtdAttribute_new";
  QEXXMLLog_precondition(METHOD_NAME, name == nullptr, return nullptr);
  QEXXMLDtdAttribute *attribute = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&attribute, "struct QEXXMLDtdAttribute", QEXXMLLog_g_module,
                                          QEXXMLLog_SUBMODULE_PARSER, METHOD_NAME) == nullptr) {
    return nullptr;
  }
  REDAInlineListNode_init(&attribute->node);
  attribute->required = required ? 1 : 0;
  attribute->name = REDAString_duplicate(name);
  bool ok = attribute->name != nullptr;
  if (ok && type != nullptr) {
    attribute->type = REDAString_duplicate(type);
    ok = attribute->type != nullptr;
  }
  if (ok && defaultValue != nullptr) {
    attribute->defaultValue = REDAString_duplicate(defaultValue);
    ok = attribute->defaultValue != nullptr;
  }
  if (!ok) {
    QEXXMLLog_error(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(std::strlen(name)));
    QEXXMLDtdAttribute_delete(attribute);
    return nullptr;
  }
  return attribute;
}

// Meant for an attribute that is in no list or whose whole list is being torn down, as the node is
// not unlinked here.
void QEXXMLDtdAttribute_delete(QEXXMLDtdAttribute *attribute) {
  if (attribute == nullptr) {
    return;
  }
  QEXOsapiHeap_freeString(attribute->name);
  QEXOsapiHeap_freeString(attribute->type);
  QEXOsapiHeap_freeString(attribute->defaultValue);
  QEXOsapiHeap_freeStructure(attribute);
}

namespace {

// Sizes of a content model: its nodes and the characters of its names with their terminators.
void measureModel(const XML_Content *content, size_t *nodes, size_t *characters) {
  // Group nodes such as sequences and choices carry no name and add no characters. The node passed
  // in is not counted itself, only what lies below it, so the caller starts at 1.
  if (content->name != nullptr) {
    *characters += std::strlen(content->name) + 1;
  }
  *nodes += content->numchildren;
  for (unsigned int i = 0; i < content->numchildren; ++i) {
    measureModel(&content->children[i], nodes, characters);
  }
}

void copyModel(XML_Content *to, const XML_Content *from, XML_Content *block, size_t *nextNode, char **nextCharacter) {
  to->type = from->type;
  to->quant = from->quant;
  to->name = nullptr;
  if (from->name != nullptr) {
    size_t length = std::strlen(from->name) + 1;
    std::memcpy(*nextCharacter, from->name, length);
    to->name = *nextCharacter;
    *nextCharacter += length;
  }
  to->numchildren = from->numchildren;
  to->children = nullptr;
  if (from->numchildren > 0) {
    // All children of a node are reserved in a row before any of them is filled, because children
    // is indexed as an array; grandchildren then follow behind them.
    to->children = block + *nextNode;
    *nextNode += from->numchildren;
    for (unsigned int i = 0; i < from->numchildren; ++i) {
      copyModel(&to->children[i], &from->children[i], block, nextNode, nextCharacter);
    }
  }
}

// One heap block: the nodes (the top node first), then the names, the element's own name first.
XML_Content *duplicateModel(const char *name, const XML_Content *model) {
  size_t nodes = 1;
  size_t characters = std::strlen(name) + 1;
  measureModel(model, &nodes, &characters);
  // The names are rounded up to whole XML_Content units so that one array allocation holds both.
  // Element r with the model (a,b) has 3 nodes and 6 characters, thus 3 + 1 units.
  const size_t units = nodes + (characters + sizeof(XML_Content) - 1) / sizeof(XML_Content);
  XML_Content *block = nullptr;
  if (QEXOsapiHeap_allocateArray(&block, units, "XML_Content") == nullptr) {
    return nullptr;
  }
  char *nextCharacter = reinterpret_cast<char *>(block + nodes);
  size_t nextNode = 1;
  copyModel(block, model, block, &nextNode, &nextCharacter);
  // The element's own name goes behind the names copied from the model. It becomes the top node's
  // name, which is the key for ordering and lookup.
  const size_t length = std::strlen(name) + 1;
  std::memcpy(nextCharacter, name, length);
  block->name = nextCharacter;
  return block;
}

}  // namespace

// Takes over model once the arguments pass the check: it is freed on success and on failure alike,
// so the caller must not touch it afterwards. modelOwner must be the parser that delivered it.
QEXXMLDtdElement *QEXXMLDtdElement_new(const char *name, XML_Content *model, XML_Parser modelOwner) {
  const char *const METHOD_NAME = "QEXXMLDtdElement_new";
  QEXXMLLog_precondition(METHOD_NAME, name == nullptr || model == nullptr || modelOwner == nullptr, return nullptr);
  QEXXMLDtdElement *element = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&element, "struct QEXXMLDtdElement", QEXXMLLog_g_module,
                                          QEXXMLLog_SUBMODULE_PARSER, METHOD_NAME) == nullptr) {
    XML_FreeContentModel(modelOwner, model);
    return nullptr;
  }
  element->model = duplicateModel(name, model);
  XML_FreeContentModel(modelOwner, model);
  if (element->model == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "content model");
    QEXOsapiHeap_freeStructure(element);
    return nullptr;
  }
  REDAInlineList_init(&element->attributes);
  return element;
}

// Frees the element itself as well, with its model and attributes. It must be outside the skip
// list or about to be cleared from it.
void QEXXMLDtdElement_finalize(QEXXMLDtdElement *element) {
  if (element == nullptr) {
    return;
  }
  QEXOsapiHeap_freeArray(element->model);
  element->model = nullptr;
  REDAInlineListNode *node = REDAInlineList_getFirst(&element->attributes);
  while (node != nullptr) {
    REDAInlineListNode *next = node->next;
    // The cast needs node to be the first member of the attribute structure.
    QEXXMLDtdAttribute_delete(reinterpret_cast<QEXXMLDtdAttribute *>(node));
    node = next;
  }
  QEXOsapiHeap_freeStructure(element);
}

// A set inlineList means that the node already sits in a list, and linking it again would damage
// that list. On success the element owns the attribute; on failure the caller still does.
bool QEXXMLDtdElement_addAttribute(QEXXMLDtdElement *element, QEXXMLDtdAttribute *attribute) {
  QEXXMLLog_precondition("QEXXMLDtdElement_addAttribute",
                         element == nullptr || attribute == nullptr || attribute->node.inlineList != nullptr,
                         return false);
  REDAInlineList_addNodeToBackEA(&element->attributes, &attribute->node);
  return true;
}

// The skip list also calls this with the temporary key of QEXXMLDtdParser_getElement, so nothing
// beyond the name of the top model node may be read.
int QEXXMLDtdElement_compare(const void *left, const void *right) {
  const auto *a = static_cast<const QEXXMLDtdElement *>(left);
  const auto *b = static_cast<const QEXXMLDtdElement *>(right);
  QEXXMLLog_precondition("QEXXMLDtdElement_compare",
                         a == nullptr || b == nullptr || a->model == nullptr || b->model == nullptr ||
                             a->model->name == nullptr || b->model->name == nullptr,
                         return -1);
  return std::strcmp(a->model->name, b->model->name);
}

// If a name was declared twice, both attributes stay in the list and the first is found, which is
// the binding one in XML.
QEXXMLDtdAttribute *QEXXMLDtdElement_getAttribute(QEXXMLDtdElement *element, const char *name) {
  QEXXMLLog_precondition("QEXXMLDtdElement_getAttribute", element == nullptr || name == nullptr, return nullptr);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&element->attributes); node != nullptr; node = node->next) {
    auto *attribute = reinterpret_cast<QEXXMLDtdAttribute *>(node);
    if (std::strcmp(attribute->name, name) == 0) {
      return attribute;
    }
  }
  return nullptr;
}

// Searches below the given node depth first, never the node itself. In (a,(b|c)) a search for c
// passes a, enters the unnamed group and returns its second child. For a stored element the result
// points into the model block and dies with the element.
XML_Content *XML_Content_findDescendant(XML_Content *content, const char *name) {
  if (content == nullptr || name == nullptr) {
    return nullptr;
  }
  for (unsigned int i = 0; i < content->numchildren; ++i) {
    XML_Content *child = &content->children[i];
    if (child->name != nullptr) {
      if (std::strcmp(child->name, name) == 0) {
        return child;
      }
      continue;
    }
    XML_Content *found = XML_Content_findDescendant(child, name);
    if (found != nullptr) {
      return found;
    }
  }
  return nullptr;
}

XML_Content *QEXXMLDtdElement_findDescendant(QEXXMLDtdElement *element, const char *tagName) {
  QEXXMLLog_precondition("QEXXMLDtdElement_findDescendant", element == nullptr || tagName == nullptr,
                         return nullptr);
  return XML_Content_findDescendant(element->model, tagName);
}

bool QEXXMLDtdParser_initialize(QEXXMLDtdParser *dtd) {
  const char *const METHOD_NAME = "QEXXMLDtdParser_initialize";
  QEXXMLLog_precondition(METHOD_NAME, dtd == nullptr, return false);
  if (dtd->initializationMarker == kInitialized) {
    return true;
  }
  dtd->error = 0;
  dtd->entityParser = nullptr;
  if (!REDASkiplist_newDefaultAllocator(&dtd->elementIndexDescription, 31, 6)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "skip list description");
    return false;
  }
  if (!REDASkiplist_init(&dtd->elementIndex, &dtd->elementIndexDescription, QEXXMLDtdElement_compare, nullptr, 0,
                         0)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "element list");
    REDASkiplist_deleteDefaultAllocator(&dtd->elementIndexDescription);
    return false;
  }
  // Set last, so that finalization ignores a parser whose initialization failed.
  dtd->initializationMarker = kInitialized;
  return true;
}

void QEXXMLDtdParser_deleteElements(QEXXMLDtdParser *dtd) {
  QEXXMLLog_precondition("QEXXMLDtdParser_deleteElements", dtd == nullptr || dtd->initializationMarker != kInitialized,
                         return);
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&dtd->elementIndex, &node);
  // The elements are freed through their nodes before the clear, which drops the nodes and with
  // them the way to reach the elements.
  while (REDASkiplist_gotoNextNode(&dtd->elementIndex, &node)) {
    QEXXMLDtdElement_finalize(static_cast<QEXXMLDtdElement *>(node->userData));
    node->userData = nullptr;
  }
  REDASkiplist_clear(&dtd->elementIndex);
}

void QEXXMLDtdParser_finalize(QEXXMLDtdParser *dtd) {
  if (dtd == nullptr || dtd->initializationMarker != kInitialized) {
    return;
  }
  // Elements go first, while the list can still be walked, then the list, then the allocator
  // behind it.
  QEXXMLDtdParser_deleteElements(dtd);
  REDASkiplist_finalize(&dtd->elementIndex);
  REDASkiplist_deleteDefaultAllocator(&dtd->elementIndexDescription);
  dtd->initializationMarker = kFinalized;
}

QEXXMLDtdElement *QEXXMLDtdParser_getElement(QEXXMLDtdParser *dtd, const char *name) {
  QEXXMLLog_precondition("QEXXMLDtdParser_getElement",
                         dtd == nullptr || name == nullptr ||
                             std::strlen(name) >= static_cast<size_t>(QEXXMLDtdParser_NAME_MAX_LENGTH),
                         return nullptr);
  // The list compares whole elements, so the search key is a temporary element on the stack whose
  // model holds just the name. The name is not copied, and the const_cast relies on the comparison
  // only reading it.
  XML_Content keyModel{};
  keyModel.name = const_cast<XML_Char *>(name);
  QEXXMLDtdElement key{};
  key.model = &keyModel;
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&dtd->elementIndex, &node, &found, &key);
  if (!found || node == nullptr) {
    return nullptr;
  }
  return static_cast<QEXXMLDtdElement *>(node->userData);
}

// Expat hands model over for good, so the paths with a non-null dtd free it or pass it on. A
// handler cannot return a failure, and the rest of the current piece may still be parsed after
// dtd->error is set.
void QEXXMLDtdParser_onElementDecl(void *userData, const XML_Char *name, XML_Content *model) {
  const char *const METHOD_NAME = "QEXXMLDtdParser_onElementDecl";
  auto *dtd = static_cast<QEXXMLDtdParser *>(userData);
  if (dtd == nullptr) {
    return;
  }
  if (name == nullptr || model == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_PRECONDITION);
    freeModel(dtd, model);
    dtd->error = 1;
    return;
  }
  if (QEXXMLDtdParser_getElement(dtd, name) != nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_ss, "Element already exists: ", name);
    freeModel(dtd, model);
    dtd->error = 1;
    return;
  }
  QEXXMLDtdElement *element = QEXXMLDtdElement_new(name, model, dtd->entityParser);
  if (element == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "element");
    dtd->error = 1;
    return;
  }
  int alreadyExists = 0;
  // In both failing cases the list does not hold the new element, so it is freed here.
  if (REDASkiplist_assertNodeEA(&dtd->elementIndex, &alreadyExists, element, 0, 0) == nullptr || alreadyExists) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "element");
    QEXXMLDtdElement_finalize(element);
    dtd->error = 1;
  }
}

void QEXXMLDtdParser_onAttlistDecl(void *userData, const XML_Char *elementName, const XML_Char *attributeName,
                                   const XML_Char *type, const XML_Char *defaultValue, int isRequired) {
  const char *const METHOD_NAME = "QEXXMLDtdParser_onAttlistDecl";
  auto *dtd = static_cast<QEXXMLDtdParser *>(userData);
  QEXXMLLog_precondition(METHOD_NAME, dtd == nullptr || elementName == nullptr, return);
  // The element must have been declared earlier in the DTD. XML allows an ATTLIST to come first,
  // but here that fails the parse.
  QEXXMLDtdElement *element = QEXXMLDtdParser_getElement(dtd, elementName);
  if (element == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Element not found");
    dtd->error = 1;
    return;
  }
  // Expat reports #FIXED as isRequired together with a default value; isRequired without one means
  // #REQUIRED.
  QEXXMLDtdAttribute *attribute = QEXXMLDtdAttribute_new(attributeName, type, defaultValue, isRequired != 0);
  if (attribute == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "attribute");
    dtd->error = 1;
    return;
  }
  if (!QEXXMLDtdElement_addAttribute(element, attribute)) {
    QEXXMLDtdAttribute_delete(attribute);
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "attribute");
    dtd->error = 1;
  }
}

// If both inputs are given, strings is used and filePath is ignored. A failed parse keeps the
// elements read up to then until the next parse or finalization, so check the result before using
// them.
bool QEXXMLDtdParser_parse(QEXXMLDtdParser *dtd, XML_Parser *documentParserReference, const char *entityContext,
                           int stringCount, const char **strings, const char *filePath) {
  const char *const METHOD_NAME = "QEXXMLDtdParser_parse";
  QEXXMLLog_precondition(METHOD_NAME,
                         dtd == nullptr || dtd->initializationMarker != kInitialized ||
                             documentParserReference == nullptr || *documentParserReference == nullptr ||
                             (strings == nullptr && filePath == nullptr) || (strings != nullptr && stringCount < 1),
                         return false);
  if (strings != nullptr) {
    for (int i = 0; i < stringCount; ++i) {
      QEXXMLLog_precondition(METHOD_NAME, strings[i] == nullptr, return false);
    }
  }

  // Done before the input is opened, so a file that cannot be opened leaves the model empty.
  QEXXMLDtdParser_deleteElements(dtd);

  FILE *file = nullptr;
  if (strings == nullptr) {
    file = QEXOsapiUtility_openFile(filePath, "rb");
    if (file == nullptr) {
      QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "open DTD file");
      return false;
    }
  }

  XML_Parser entity = XML_ExternalEntityParserCreate(*documentParserReference, entityContext, nullptr);
  if (entity == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "XML parser");
    if (file != nullptr) {
      QEXOsapiUtility_closeFile(file);
    }
    return false;
  }
  dtd->entityParser = entity;
  dtd->error = 0;
  // The entity parser inherits every handler and the user data of the document parser; a DTD
  // needs none of them, and they must never see the model as their parser.
  XML_SetElementHandler(entity, nullptr, nullptr);
  XML_SetCharacterDataHandler(entity, nullptr);
  XML_SetProcessingInstructionHandler(entity, nullptr);
  XML_SetDoctypeDeclHandler(entity, nullptr, nullptr);
  XML_SetExternalEntityRefHandler(entity, refuseExternalEntity);
  XML_SetUserData(entity, dtd);
  XML_SetElementDeclHandler(entity, QEXXMLDtdParser_onElementDecl);
  XML_SetAttlistDeclHandler(entity, QEXXMLDtdParser_onAttlistDecl);

  char buffer[kChunkSize];
  bool ok = true;
  int index = 0;
  size_t offset = 0;
  size_t currentLength = strings != nullptr ? std::strlen(strings[0]) : 0;
  bool final = false;
  while (!final) {
    if (dtd->error) {
      QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "read DTD file");
      ok = false;
      break;
    }
    const char *piece = buffer;
    size_t length = 0;
    if (file != nullptr) {
      length = std::fread(buffer, 1, sizeof(buffer), file);
      if (std::ferror(file)) {
        QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "read configuration file");
        ok = false;
        break;
      }
      // The end is noticed only when a read comes up short, so a file of exactly 2048 bytes takes
      // a second, empty read that is passed on as the final piece.
      final = std::feof(file) != 0;
    } else {
      piece = strings[index] + offset;
      size_t remaining = currentLength - offset;
      // A string of 5000 characters goes out as 2048, 2048 and 904; one of exactly 2048 is
      // followed by an empty piece. The strings are joined without a separator, so a declaration
      // may run across two of them.
      if (remaining < static_cast<size_t>(kChunkSize)) {
        length = remaining;
        final = index == stringCount - 1;
        // piece and length already describe the end of the current string, so index can move on
        // before they are parsed.
        if (!final) {
          ++index;
          offset = 0;
          currentLength = std::strlen(strings[index]);
        }
      } else {
        length = kChunkSize;
        offset += kChunkSize;
      }
    }
    if (XML_Parse(entity, piece, static_cast<int>(length), final ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_DTD_PARSE_FAILURE_ds,
                      static_cast<int>(XML_GetCurrentLineNumber(entity)), XML_ErrorString(XML_GetErrorCode(entity)));
      ok = false;
      break;
    }
  }
  // The loop ends right after the final piece, so an error from its callbacks is seen only here.
  if (ok && dtd->error) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "read DTD file");
    ok = false;
  }
  XML_ParserFree(entity);
  dtd->entityParser = nullptr;
  if (file != nullptr) {
    QEXOsapiUtility_closeFile(file);
  }
  return ok;
}
