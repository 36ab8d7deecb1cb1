// Parses arbitrary bytes as a configuration document against a small DTD, in strict or lenient
// mode (first byte), with classes for a few tags, then walks and frees the tree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/heap.h"
#include "platform/log.h"
#include "xml/parser.h"

namespace {

// The object must stay the first member: onEnd casts an object pointer to a FuzzNode, and
// deleteNode frees the whole node through the object's address.
struct FuzzNode {
  QEXXMLObject object;
  int textBytes;
};

int silent(const char *) { return 0; }

QEXXMLObject *newNode(QEXXMLExtensionClass *extensionClass, QEXXMLObject *parent, const char **attributes,
                      QEXXMLContext *) {
  FuzzNode *node = nullptr;
  if (QEXOsapiHeap_allocateStructure(&node, "struct FuzzNode") == nullptr) {
    return nullptr;
  }
  const char *name = QEXXMLExpatHelper_getAttribute(attributes, "name");
  if (!QEXXMLObject_initialize(&node->object, extensionClass, parent, name != nullptr ? name : "",
                               QEXXMLExpatHelper_getAttribute(attributes, "base_name"))) {
    // A failed initialize has already released what it took, so only the node's own memory is left
    // to free.
    QEXOsapiHeap_freeStructure(node);
    return nullptr;
  }
  return &node->object;
}

void deleteNode(QEXXMLObject *object) {
  // This also deletes the children through their class's deleteObject, which is this same function
  // here, so the call recurses down the subtree before the node is freed.
  QEXXMLObject_finalize(object);
  QEXOsapiHeap_freeStructure(object);
}

void onStart(QEXXMLObject *object, const char *, const char **attributes, QEXXMLContext *context) {
  const char *value = QEXXMLExpatHelper_getAttribute(attributes, "ref");
  // Each ref is looked up, but only the value "fail" raises an error, and only when it resolves to
  // nothing. Other unresolved references are ignored.
  if (value != nullptr && QEXXMLObject_lookUp(object, value) == nullptr && std::strcmp(value, "fail") == 0) {
    context->error = 1;
  }
}

void onEnd(QEXXMLObject *object, const char *, const char *text, QEXXMLContext *) {
  reinterpret_cast<FuzzNode *>(object)->textBytes += static_cast<int>(std::strlen(text));
}

// The DTD comes in two strings, and the count given to the parser in LLVMFuzzerTestOneInput must
// match.
const char *kDtd[] = {
    "<!ELEMENT dds (qos_library | types)*>\n"
    "<!ATTLIST dds version CDATA #IMPLIED>\n"
    "<!ELEMENT qos_library (qos_profile)*>\n"
    "<!ATTLIST qos_library name CDATA #REQUIRED>\n",
    "<!ELEMENT qos_profile (#PCDATA | participant_qos | datawriter_qos | value)*>\n"
    "<!ATTLIST qos_profile name CDATA #REQUIRED base_name CDATA #IMPLIED is_default_qos (true|false) \"false\">\n"
    "<!ELEMENT participant_qos ANY>\n"
    "<!ELEMENT datawriter_qos (value | element)*>\n"
    "<!ATTLIST datawriter_qos ref CDATA #IMPLIED>\n"
    "<!ELEMENT value (#PCDATA | element)*>\n"
    "<!ELEMENT element (#PCDATA)>\n"
    "<!ELEMENT types EMPTY>\n"};

struct Setup {
  QEXXMLParser *parser = nullptr;
  Setup() {
    QEXLog_setOutputFunction(&silent);
    QEXLog_setPrintFunction(&silent);
    parser = QEXXMLParser_new();
    for (const char *tag : {"dds", "qos_library", "qos_profile", "datawriter_qos"}) {
      // Only dds may be the root, and only datawriter_qos cannot be reopened. Tags without a
      // class, such as value, are reported to the callbacks of the enclosing object.
      QEXXMLExtensionClass *c = QEXXMLExtensionClass_new(tag, nullptr, std::strcmp(tag, "datawriter_qos") != 0,
                                                         std::strcmp(tag, "dds") == 0, onStart, onEnd, newNode,
                                                         deleteNode, nullptr);
      QEXXMLParser_registerExtensionClass(parser, c);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Built at the first input and kept, so one parser serves all later inputs as well.
  static Setup setup;
  if (size < 1 || setup.parser == nullptr) {
    return 0;
  }
  // Bit 1 turns the DTD on, bit 0 is passed on as the flag after the DTD count, and the upper six
  // bits choose the split.
  const uint8_t mode = data[0];
  // The document, cut into two strings at a point the input chooses.
  std::string document(reinterpret_cast<const char *>(data + 1), size - 1);
  // The parser gets C strings, so the text is cut at its first null character before the split is
  // computed.
  document = document.substr(0, std::strlen(document.c_str()));
  // The split runs from 0 to the full length, so either half may be empty. For mode 0x16 and 3
  // characters, 5 % 4 = 1 gives halves of 1 and 2 characters.
  size_t split = document.empty() ? 0 : (mode >> 2) % (document.size() + 1);
  std::string first = document.substr(0, split);
  std::string second = document.substr(split);
  const char *strings[] = {first.c_str(), second.c_str()};
  const bool withDtd = (mode & 2) != 0;
  QEXXMLObject *root = QEXXMLParser_parseFromString_ex(setup.parser, withDtd ? kDtd : nullptr, withDtd ? 2 : 0,
                                                       (mode & 1) != 0, strings, 2, nullptr, nullptr);
  if (root != nullptr) {
    // Walk the tree and resolve a few references.
    for (QEXXMLObject *child = QEXXMLObject_getFirstChild(root); child != nullptr;
         child = QEXXMLObject_getNextSibling(child)) {
      // The results are dropped, as the calls only exercise the lookups: this one climbs from the
      // child to the root, the next does not climb.
      QEXXMLObject_lookUp(child, QEXXMLObject_getName(child));
      QEXXMLObject_lookUpRef(child, QEXXMLObject_getFullyQualifiedName(child), false);
      QEXXMLObject_getFirstChildWithTag(child, "qos_profile");
    }
    QEXXMLParser_freeDOM(setup.parser, root);
  }
  return 0;
}
