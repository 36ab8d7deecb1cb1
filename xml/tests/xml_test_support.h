// A small configuration class for the XML tests: every node records what the parser tells it, and
// the log and print outputs are captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "xml/extension_class.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace xmltest {

// The static inside an inline function gives one list for the whole test program, so it outlives
// each test; SetUp empties it.
inline std::vector<std::string> &events() {
  static std::vector<std::string> e;
  return e;
}
inline std::vector<std::string> &logLines() {
  static std::vector<std::string> l;
  return l;
}
inline int captureLog(const char *text) {
  logLines().emplace_back(text);
  return 0;
}

// True when some captured log or print line contains the text.
inline bool logged(const std::string &text) {
  // Each captured call is searched by itself, so a text split over two calls is not found here;
  // allLog joins the calls for that case.
  for (const auto &line : logLines()) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

inline std::string allLog() {
  std::string all;
  for (const auto &line : logLines()) {
    all += line;
  }
  return all;
}

// What a class does on creation; set through the class's user data.
struct ClassBehaviour {
  // failNew makes every creation fail, while failNewForName fails only nodes whose name attribute
  // equals it. A null failNewForName, or a node without a name, never matches.
  bool failNew = false;
  const char *failNewForName = nullptr;
};

struct TestNode {
  // deleteNode casts the object pointer back to TestNode, which works only while this member is at
  // offset zero.
  QEXXMLObject object;  // first, as every configuration class has it
  std::string attributes;
};

// Attributes come as name and value pointers in turn, ended by a null name; a null array gives an
// empty text. Names starting with the 10 characters "anonymous_" are masked so that expected
// events need not know the rest. For example, name "anonymous_7" and base "A" give
// "name=<anonymous> base=A " with a trailing space.
inline std::string attributeText(const char **attributes) {
  std::string text;
  for (int i = 0; attributes != nullptr && attributes[2 * i] != nullptr; ++i) {
    if (std::strcmp(attributes[2 * i], "name") == 0 &&
        std::strncmp(attributes[2 * i + 1], "anonymous_", 10) == 0) {
      text += "name=<anonymous> ";
      continue;
    }
    text += std::string(attributes[2 * i]) + "=" + attributes[2 * i + 1] + " ";
  }
  return text;
}

// Creation callback of the test classes. Returning null reports failure, and then no "new" event
// is recorded, because the event is pushed only after the object is initialized.
inline QEXXMLObject *newNode(QEXXMLExtensionClass *extensionClass, QEXXMLObject *parent, const char **attributes,
                             QEXXMLContext *) {
  auto *behaviour = static_cast<ClassBehaviour *>(QEXXMLExtensionClass_getUserData(extensionClass));
  const char *name = QEXXMLExpatHelper_getAttribute(attributes, "name");
  if (behaviour != nullptr &&
      (behaviour->failNew || (behaviour->failNewForName != nullptr && name != nullptr &&
                              std::strcmp(name, behaviour->failNewForName) == 0))) {
    return nullptr;
  }
  auto *node = new TestNode();
  if (!QEXXMLObject_initialize(&node->object, extensionClass, parent, name != nullptr ? name : "unnamed",
                               QEXXMLExpatHelper_getAttribute(attributes, "base"))) {
    delete node;
    return nullptr;
  }
  node->attributes = attributeText(attributes);
  events().push_back(std::string("new ") + QEXXMLExtensionClass_getTagName(extensionClass) + " " +
                     node->attributes);
  return &node->object;
}

inline void deleteNode(QEXXMLObject *object) {
  auto *node = reinterpret_cast<TestNode *>(object);
  const char *name = QEXXMLObject_getName(object);
  // The shown name is copied before finalize, so the event below does not use the object's name
  // pointer afterwards.
  std::string shown = name != nullptr && std::strncmp(name, "anonymous_", 10) == 0 ? "<anonymous>" : name;
  QEXXMLObject_finalize(object);
  events().push_back("delete " + shown);
  delete node;
}

inline std::string shownName(QEXXMLObject *object) {
  const char *name = QEXXMLObject_getName(object);
  return name != nullptr && std::strncmp(name, "anonymous_", 10) == 0 ? "<anonymous>" : std::string(name);
}

inline void onStart(QEXXMLObject *object, const char *tagName, const char **attributes, QEXXMLContext *) {
  events().push_back("start " + shownName(object) + " " + tagName + " " + attributeText(attributes));
}

// The brackets around the text make empty text and surrounding white space visible in the expected
// events.
inline void onEnd(QEXXMLObject *object, const char *tagName, const char *text, QEXXMLContext *) {
  events().push_back("end " + shownName(object) + " " + tagName + " [" + text + "]");
}

// A parser with classes for the given tags (reopenable, root allowed unless said otherwise), the
// log captured and the XML module's masks opened to warnings.
class ParserFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    logLines().clear();
    // The masks belong to the whole module, not to the parser, so they are saved before being
    // widened and TearDown can put them back for later tests.
    QEXXMLLog_getBitmaps(&submodule_, &instrumentation_);
    QEXXMLLog_setBitmaps(0xFFFF, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING);
    QEXLog_setOutputFunction(&captureLog);
    QEXLog_setPrintFunction(&captureLog);
    parser_ = QEXXMLParser_new();
    ASSERT_NE(nullptr, parser_);
  }
  void TearDown() override {
    // The tree goes first because freeing it takes the parser, and deleteNode still reads the
    // objects. The classes are deleted last, once neither tree nor parser is left to use them.
    if (tree_ != nullptr) {
      QEXXMLParser_freeDOM(parser_, tree_);
    }
    QEXXMLParser_delete(parser_);
    for (QEXXMLExtensionClass *c : classes_) {
      QEXXMLExtensionClass_delete(c);
    }
    QEXLog_setOutputFunction(nullptr);
    QEXLog_setPrintFunction(nullptr);
    QEXXMLLog_setBitmaps(submodule_, instrumentation_);
  }

  // Registers a class and keeps it for TearDown to delete. The behaviour pointer becomes the
  // class's user data and newNode reads it at each creation, so it must stay alive while documents
  // are parsed; a test may change its fields between parses.
  QEXXMLExtensionClass *addClass(const char *tag, bool reopenable = true, bool rootAllowed = true,
                                 ClassBehaviour *behaviour = nullptr) {
    QEXXMLExtensionClass *c = QEXXMLExtensionClass_new(tag, behaviour, reopenable, rootAllowed, onStart, onEnd,
                                                       newNode, deleteNode, nullptr);
    // EXPECT rather than ASSERT, since the fatal form returns without a value and cannot be used
    // in a function that returns a pointer.
    EXPECT_NE(nullptr, c);
    EXPECT_TRUE(QEXXMLParser_registerExtensionClass(parser_, c));
    classes_.push_back(c);
    return c;
  }

  // Parses one string into a new tree kept by the fixture.
  QEXXMLObject *parse(const std::string &document, std::vector<const char *> dtd = {}, bool lenient = false) {
    const char *strings[] = {document.c_str()};
    // An empty dtd list is passed as a null pointer with count 0.
    QEXXMLObject *root = QEXXMLParser_parseFromString_ex(parser_, dtd.empty() ? nullptr : dtd.data(),
                                                         static_cast<int>(dtd.size()), lenient, strings, 1,
                                                         nullptr, nullptr);
    // A failed parse leaves tree_ alone. Before a second successful parse, a test has to free the
    // first tree and reset tree_ to null, because TearDown frees only the tree held here.
    if (root != nullptr) {
      EXPECT_EQ(nullptr, tree_) << "the fixture keeps one tree";
      tree_ = root;
    }
    return root;
  }

  QEXXMLParser *parser_ = nullptr;
  QEXXMLObject *tree_ = nullptr;
  std::vector<QEXXMLExtensionClass *> classes_;
  uint32_t submodule_ = 0, instrumentation_ = 0;
};

}  // namespace xmltest
