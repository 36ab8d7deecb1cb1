/*
 * Checks the XML object tree: qualified names, links between relatives, reference lookup,
 * duplicate and overlong names, base objects and deletion. The fixture builds a small tree from
 * two extension classes with different tags, creating each object with newNode and then linking it
 * with addChild. Deleting an object also deletes its children, so a test frees just the roots it
 * made itself and objects that were refused by their parent. The classes must outlive the objects
 * that point to them. One test without the fixture covers the extension class on its own.
 */
#include "xml/object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "xml/tests/xml_test_support.h"

using namespace xmltest;

namespace {

// root (no parent, empty fully qualified name) > L > P > Q, and L > R.
class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    logLines().clear();
    QEXLog_setOutputFunction(&captureLog);
    QEXLog_setPrintFunction(&captureLog);
    // Two classes with different tags let the tag-filtered lookups tell siblings apart.
    library_ = QEXXMLExtensionClass_new("library", nullptr, true, true, nullptr, nullptr, newNode, deleteNode, nullptr);
    profile_ = QEXXMLExtensionClass_new("profile", nullptr, true, true, nullptr, nullptr, newNode, deleteNode, nullptr);
    ASSERT_NE(nullptr, library_);
    ASSERT_NE(nullptr, profile_);
    // Parents are made before their children, because each object takes its parent at creation and
    // builds its qualified name on it.
    root_ = make(library_, nullptr, "root");
    l_ = make(library_, root_, "L");
    p_ = make(profile_, l_, "P");
    q_ = make(profile_, p_, "Q");
    r_ = make(library_, l_, "R");
  }
  void TearDown() override {
    // root_ is still null when an assertion stopped SetUp before the tree was built. Deleting the
    // root takes the whole tree with it, and this has to precede deletion of the classes.
    if (root_ != nullptr) {
      deleteNode(root_);
    }
    QEXXMLExtensionClass_delete(library_);
    QEXXMLExtensionClass_delete(profile_);
    QEXLog_setOutputFunction(nullptr);
    QEXLog_setPrintFunction(nullptr);
  }
  // Creates an object and links it under its parent; returns null when newNode refuses it. With a
  // parent, the tree takes over deletion; without one, the caller must delete the result.
  QEXXMLObject *make(QEXXMLExtensionClass *c, QEXXMLObject *parent, const char *name, const char *base = nullptr) {
    // Names and values alternate up to the first null name. Without a base the third entry is
    // null, so the list ends after the name pair.
    const char *attributes[] = {"name", name, base != nullptr ? "base" : nullptr, base, nullptr};
    QEXXMLObject *o = newNode(c, parent, attributes, nullptr);
    if (o != nullptr && parent != nullptr) {
      EXPECT_TRUE(QEXXMLObject_addChild(parent, o));
    }
    return o;
  }

 public:
  // The members are public because the lookup table names them as &ObjectTest::q_. A TEST_F body
  // belongs to a derived class, which may not form a pointer to a protected member through the
  // base class.
  QEXXMLExtensionClass *library_ = nullptr;
  QEXXMLExtensionClass *profile_ = nullptr;
  QEXXMLObject *root_ = nullptr, *l_ = nullptr, *p_ = nullptr, *q_ = nullptr, *r_ = nullptr;
};

TEST_F(ObjectTest, NamesAndLinks) {
  // The root contributes nothing to qualified names: it is called "root", yet L is "::L" and not
  // "::root::L".
  EXPECT_STREQ("", QEXXMLObject_getFullyQualifiedName(root_));
  EXPECT_STREQ("::L", QEXXMLObject_getFullyQualifiedName(l_));
  EXPECT_STREQ("::L::P::Q", QEXXMLObject_getFullyQualifiedName(q_));
  EXPECT_EQ(root_, QEXXMLObject_getRoot(q_));
  EXPECT_EQ(root_, QEXXMLObject_getRoot(root_));
  EXPECT_EQ(p_, QEXXMLObject_getParent(q_));
  EXPECT_EQ(nullptr, QEXXMLObject_getParent(root_));
  EXPECT_STREQ("profile", QEXXMLObject_getTagName(p_));
  EXPECT_EQ(profile_, QEXXMLObject_getExtensionClass(p_));
  EXPECT_EQ(2, QEXXMLObject_getChildCount(l_));
  EXPECT_EQ(p_, QEXXMLObject_getFirstChild(l_));
  EXPECT_EQ(r_, QEXXMLObject_getLastChild(l_));
  EXPECT_EQ(r_, QEXXMLObject_getNextSibling(p_));
  EXPECT_EQ(nullptr, QEXXMLObject_getNextSibling(r_));
  EXPECT_EQ(nullptr, QEXXMLObject_getPrevSibling(p_));
  EXPECT_EQ(p_, QEXXMLObject_getPrevSibling(r_));
  EXPECT_EQ(nullptr, QEXXMLObject_getNextSibling(root_));
  EXPECT_EQ(nullptr, QEXXMLObject_getPrevSibling(root_));
  EXPECT_EQ(r_, QEXXMLObject_getFirstChildWithTag(l_, "library"));
  EXPECT_EQ(p_, QEXXMLObject_getFirstChildWithTag(l_, "profile"));
  // Tags are compared case-sensitively.
  EXPECT_EQ(nullptr, QEXXMLObject_getFirstChildWithTag(l_, "Profile"));
  EXPECT_EQ(r_, QEXXMLObject_getNextSiblingWithTag(p_, "library"));
  EXPECT_EQ(p_, QEXXMLObject_getPrevSiblingWithTag(r_, "profile"));
  // The search starts beside the given object, so P is not returned although its own tag matches.
  EXPECT_EQ(nullptr, QEXXMLObject_getPrevSiblingWithTag(p_, "profile"));
  EXPECT_EQ(r_, QEXXMLObject_lookUpChild(l_, "R"));
  // Only direct children are considered; Q is a grandchild of L.
  EXPECT_EQ(nullptr, QEXXMLObject_lookUpChild(l_, "Q"));
  EXPECT_EQ(nullptr, QEXXMLObject_getName(nullptr));
  EXPECT_EQ(0, QEXXMLObject_getChildCount(nullptr));
}

TEST_F(ObjectTest, ReferencesResolveOutwardUnlessAbsolute) {
  // The first part of a relative reference may match the starting object itself or one of its
  // children, so "P::Q" works from P and "L" from the root. With searchUp the same attempt is
  // repeated at each ancestor: from Q, "R" is found once the search reaches L, and without
  // searchUp it is not. An absolute reference is not retried elsewhere, so "::R" fails although R
  // exists under L. From the root named "root", "::L" finds nothing.
  struct Case {
    QEXXMLObject *ObjectTest::*from;
    const char *reference;
    bool searchUp;
    QEXXMLObject *ObjectTest::*expected;  // null member: nothing found
  } cases[] = {
      {&ObjectTest::q_, "P", true, &ObjectTest::p_},
      {&ObjectTest::q_, "L::P", true, &ObjectTest::p_},
      {&ObjectTest::p_, "P::Q", true, &ObjectTest::q_},
      {&ObjectTest::l_, "L::P::Q", true, &ObjectTest::q_},
      {&ObjectTest::q_, "::L::P", false, &ObjectTest::p_},
      {&ObjectTest::q_, "::L::P::Q", true, &ObjectTest::q_},
      {&ObjectTest::q_, "L::P", false, nullptr},
      {&ObjectTest::q_, "R", true, &ObjectTest::r_},
      {&ObjectTest::q_, "R", false, nullptr},
      {&ObjectTest::q_, "::R", true, nullptr},
      {&ObjectTest::root_, "::L", true, nullptr},
      {&ObjectTest::root_, "L", true, &ObjectTest::l_},
      {&ObjectTest::root_, "root", false, &ObjectTest::root_},
      {&ObjectTest::q_, "L::X", true, nullptr},
      {&ObjectTest::q_, "nothing", true, nullptr},
  };
  for (const Case &c : cases) {
    // A null member pointer must be tested before use, as applying it to this would be undefined.
    QEXXMLObject *expected = c.expected != nullptr ? this->*c.expected : nullptr;
    EXPECT_EQ(expected, QEXXMLObject_lookUpRef(this->*c.from, c.reference, c.searchUp))
        << QEXXMLObject_getName(this->*c.from) << " " << c.reference << " " << c.searchUp;
  }
  EXPECT_EQ(p_, QEXXMLObject_lookUp(q_, "P"));
  const std::string tooLong(QEXXMLObject_NAME_MAX_LENGTH + 1, 'x');
  EXPECT_EQ(nullptr, QEXXMLObject_lookUp(q_, tooLong.c_str()));
}

TEST_F(ObjectTest, AbsoluteReferencesFromARootWithAnEmptyName) {
  // This root is separate from the fixture's tree, so the test deletes it, and its child goes with
  // it.
  QEXXMLObject *emptyRoot = make(library_, nullptr, "");
  QEXXMLObject *child = make(library_, emptyRoot, "L");
  EXPECT_EQ(child, QEXXMLObject_lookUpRef(emptyRoot, "::L", false));
  deleteNode(emptyRoot);
}

TEST_F(ObjectTest, DuplicateChildNamesAreRefused) {
  const char *attributes[] = {"name", "R", nullptr};
  // Creation succeeds despite the taken name, since the clash is detected when the child is added.
  // The twin has another tag than R, which shows that the name alone decides.
  QEXXMLObject *twin = newNode(profile_, l_, attributes, nullptr);
  ASSERT_NE(nullptr, twin);
  logLines().clear();
  EXPECT_FALSE(QEXXMLObject_addChild(l_, twin));
  EXPECT_TRUE(logged("QEXXMLObject_addChild: XML object with name '::L::R' already exists"));
  EXPECT_EQ(2, QEXXMLObject_getChildCount(l_));
  EXPECT_EQ(r_, QEXXMLObject_getLastChild(l_));
  // A refused child is not owned by the parent and has to be deleted here.
  deleteNode(twin);
}

TEST_F(ObjectTest, NamesAreCheckedAndAnonymousNamesMadeUnique) {
  QEXXMLObject *anonymous = make(library_, root_, "anonymous_x");
  ASSERT_NE(nullptr, anonymous);
  char expected[64];
  // The object's own address is appended to a name that starts with "anonymous", which keeps such
  // names distinct.
  std::snprintf(expected, sizeof(expected), "anonymous_x_%p", static_cast<void *>(anonymous));
  EXPECT_STREQ(expected, QEXXMLObject_getName(anonymous));

  // A name of exactly the maximum length is accepted; one character more makes creation fail.
  const std::string longest(QEXXMLObject_NAME_MAX_LENGTH, 'n');
  const std::string tooLong(QEXXMLObject_NAME_MAX_LENGTH + 1, 'n');
  EXPECT_NE(nullptr, make(library_, root_, longest.c_str()));
  EXPECT_EQ(nullptr, make(library_, root_, tooLong.c_str()));
  EXPECT_TRUE(logged("object name too long"));
}

TEST_F(ObjectTest, BaseNamesResolveThroughTheTree) {
  // The base is resolved during creation, before D is linked to L. The search therefore goes
  // through the parent: P is a child of L, and Q a child of P.
  QEXXMLObject *derived = make(profile_, l_, "D", "P::Q");
  ASSERT_NE(nullptr, derived);
  EXPECT_EQ(q_, QEXXMLObject_getBase(derived));
  // An unresolved base makes newNode return null, so nothing is added to L and nothing needs
  // deleting.
  EXPECT_EQ(nullptr, make(profile_, l_, "E", "Missing"));
  EXPECT_TRUE(logged("Base object 'Missing' not found"));
}

TEST_F(ObjectTest, FinalizingDeletesChildrenInNameOrder) {
  QEXXMLObject *holder = make(library_, nullptr, "holder");
  // The insertion order differs from the name order, so the expected list can only come from
  // sorting by name. The holder's own event follows those of its children.
  for (const char *name : {"c", "a", "b"}) {
    make(profile_, holder, name);
  }
  events().clear();
  deleteNode(holder);
  const std::vector<std::string> expected = {"delete a", "delete b", "delete c", "delete holder"};
  EXPECT_EQ(expected, events());
}

TEST(ExtensionClassTest, InitializeOnceAndCompareTags) {
  // Zeroed storage matters, because initialize has to tell a fresh class from one already set up.
  QEXXMLExtensionClass c{};
  ASSERT_TRUE(QEXXMLExtensionClass_initialize(&c, "tag", &c, true, false, nullptr, nullptr, newNode, deleteNode,
                                              nullptr));
  // A second initialize reports success but changes nothing: the tag, user data and newObject from
  // the first call remain.
  EXPECT_TRUE(QEXXMLExtensionClass_initialize(&c, "other", nullptr, false, true, nullptr, nullptr, nullptr, nullptr,
                                              nullptr));
  EXPECT_STREQ("tag", QEXXMLExtensionClass_getTagName(&c));
  EXPECT_EQ(&c, QEXXMLExtensionClass_getUserData(&c));
  EXPECT_EQ(newNode, c.newObject);
  QEXXMLExtensionClass d{};
  ASSERT_TRUE(QEXXMLExtensionClass_initialize(&d, "Tag", nullptr, false, false, nullptr, nullptr, nullptr, nullptr,
                                              nullptr));
  // The order is case-sensitive: 't' (0x74) sorts after 'T' (0x54).
  EXPECT_GT(QEXXMLExtensionClass_compare(&c, &d), 0);
  EXPECT_EQ(0, QEXXMLExtensionClass_compare(&c, &c));
  EXPECT_EQ(-1, QEXXMLExtensionClass_compare(&c, nullptr));
  QEXXMLExtensionClass_finalize(&c);
  EXPECT_EQ(0x7345u, c.initializationMarker);
  EXPECT_EQ(nullptr, c.tagName);
  QEXXMLExtensionClass_finalize(&d);
  EXPECT_EQ(nullptr, QEXXMLExtensionClass_getTagName(nullptr));
}

}  // namespace
