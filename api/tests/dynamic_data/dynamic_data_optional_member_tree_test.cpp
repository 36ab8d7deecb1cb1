// The optional member tree: node order and lookups, removal back to the pool, copies between trees
// and their temporary flags, comparison, the per-level update of temporary flags, a node pool that
// cannot grow or whose allocations fail, and trees deeper than any type.
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "platform/tests/heap_failure.h"
#include "types/type_code.h"

namespace {

using korvane::test::ApiLogCapture;
using Node = DDS_DynamicDataOptionalNode;
using Tree = DDS_DynamicDataOptionalMemberTree;

constexpr DDS_Boolean T = DDS_BOOLEAN_TRUE;
constexpr DDS_Boolean F = DDS_BOOLEAN_FALSE;

// The property a sample's tree gets with the default buffer property: 1,024 bytes' worth of nodes,
// unlimited, doubling, nodes released.
DDS_DynamicDataOptionalMemberTreeProperty defaultProperty() {
  return {static_cast<DDS_Long>(1024 / sizeof(Node)), -1, -1, 1};
}

// The ids of a node's children, in order, with "s" for set and "t" for temporary ones: "3s 5st".
std::string children(const Node *node) {
  std::string out;
  for (const Node *c = node->child; c != nullptr; c = c->next) {
    if (!out.empty()) out += " ";
    out += std::to_string(c->member_id);
    if (c->is_set) out += "s";
    if (c->is_tmp) out += "t";
  }
  return out;
}

int32_t nodesInUse(const Tree *tree) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(tree->pool, &info);
  return info.buffersInUse;
}

class DynamicDataOptionalTreeTest : public ddtest::HeapCheckedTest {
 protected:
  void SetUp() override {
    ddtest::HeapCheckedTest::SetUp();
    const DDS_DynamicDataOptionalMemberTreeProperty property = defaultProperty();
    tree_ = DDS_DynamicDataOptionalMemberTree_new(&property);
    ASSERT_NE(nullptr, tree_);
  }
  void TearDown() override {
    if (tree_ != nullptr) DDS_DynamicDataOptionalMemberTree_delete(tree_);
    ddtest::HeapCheckedTest::TearDown();
  }
  Node *root() { return DDS_DynamicDataOptionalMemberTree_getRoot(tree_); }
  Node *child(Node *parent, DDS_Long id, DDS_Boolean set = T, DDS_Boolean tmp = F, Node *hint = nullptr) {
    Node *n = DDS_DynamicDataOptionalMemberTree_assertChild(tree_, parent, hint, id, set, tmp);
    EXPECT_NE(nullptr, n) << id;
    return n;
  }

  Tree *tree_ = nullptr;
};

TEST_F(DynamicDataOptionalTreeTest, NewTreeHoldsItsRootInAPoolOfAlignedNodes) {
  Node *r = root();
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(-1, r->member_id);
  EXPECT_FALSE(r->is_set);
  EXPECT_FALSE(r->is_tmp);
  EXPECT_EQ(nullptr, r->next);
  EXPECT_EQ(nullptr, r->child);
  EXPECT_EQ(1, nodesInUse(tree_));
  EXPECT_EQ(static_cast<int32_t>(alignof(Node)), tree_->pool->_bufferAlignment);
  EXPECT_EQ(static_cast<int32_t>(sizeof(Node)), REDAFastBufferPool_getBufferSize(tree_->pool));
  EXPECT_EQ(static_cast<DDS_Long>(1024 / sizeof(Node)), tree_->property.initial_node_count);
  // Every node, across growths of the pool, is aligned for its pointers.
  std::vector<Node *> nodes;
  for (DDS_Long id = 1; id <= 200; ++id) {
    nodes.push_back(child(r, id, T, F, id == 1 ? r : nodes.back()));
  }
  for (Node *n : nodes) {
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(n) % alignof(Node));
  }
  EXPECT_EQ(201, nodesInUse(tree_));
}

// Setting optional member 5, then 3: 3 goes first; id 4 is looked for no further than 5.
TEST_F(DynamicDataOptionalTreeTest, ChildrenStayInIdOrder) {
  Node *five = child(root(), 5);
  Node *three = child(root(), 3);
  EXPECT_EQ("3s 5s", children(root()));
  EXPECT_EQ(three, root()->child);
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_getNode(tree_, root(), 4));
  EXPECT_EQ(five, DDS_DynamicDataOptionalMemberTree_getNode(tree_, root(), 5));
  EXPECT_EQ(three, DDS_DynamicDataOptionalMemberTree_getNode(tree_, root(), 3));
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_getNode(tree_, root(), 9));

  // Asserting an existing child returns it: the temporary flag is the new one, the set flag stays.
  EXPECT_EQ(five, child(root(), 5, F, T));
  EXPECT_EQ("3s 5st", children(root()));
  EXPECT_EQ(five, child(root(), 5, F, F));
  EXPECT_EQ("3s 5s", children(root()));
  EXPECT_EQ(3, nodesInUse(tree_));

  // Inserts without a hint, with the parent as hint, after a hint; a hint the order does not bear
  // out is not followed.
  struct Case {
    DDS_Long id;
    int hint;  // 0 none, 1 the parent, 2 the node with id hintId
    DDS_Long hintId;
    const char *after;
  };
  const Case cases[] = {
      {4, 0, 0, "3s 4s 5s"},       {1, 1, 0, "1s 3s 4s 5s"},       {2, 2, 1, "1s 2s 3s 4s 5s"},
      {9, 2, 5, "1s 2s 3s 4s 5s 9s"}, {7, 2, 1, "1s 2s 3s 4s 5s 7s 9s"}, {0, 1, 0, "0s 1s 2s 3s 4s 5s 7s 9s"},
      {8, 2, 9, "0s 1s 2s 3s 4s 5s 7s 8s 9s"}, {6, 1, 0, "0s 1s 2s 3s 4s 5s 6s 7s 8s 9s"},
  };
  for (const Case &c : cases) {
    Node *hint = c.hint == 0   ? nullptr
                 : c.hint == 1 ? root()
                               : DDS_DynamicDataOptionalMemberTree_getNode(tree_, root(), c.hintId);
    ASSERT_TRUE(c.hint != 2 || hint != nullptr);
    child(root(), c.id, T, F, hint);
    EXPECT_EQ(c.after, children(root())) << "insert " << c.id;
  }
  // A hint that lies just before an existing id finds that node rather than adding one.
  EXPECT_EQ(DDS_DynamicDataOptionalMemberTree_getNode(tree_, root(), 3),
            child(root(), 3, F, T, DDS_DynamicDataOptionalMemberTree_getNode(tree_, root(), 2)));
  EXPECT_EQ(11, nodesInUse(tree_));
}

TEST_F(DynamicDataOptionalTreeTest, NodeAtOrAfter) {
  for (DDS_Long id : {2, 4, 8}) child(root(), id);
  Node *first = root()->child;
  const struct {
    DDS_Long id;
    DDS_Long found;  // -1: none
  } cases[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, -1}};
  for (const auto &c : cases) {
    Node *n = DDS_DynamicDataOptionalMemberTree_nodeAtOrAfter(first, c.id);
    EXPECT_EQ(c.found, n == nullptr ? -1 : n->member_id) << c.id;
  }
  EXPECT_EQ(first->next->next, DDS_DynamicDataOptionalMemberTree_nodeAtOrAfter(first->next, 5));
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_nodeAtOrAfter(nullptr, 1));
}

// Elements appended one after the other, each after the previous: a long sequence of elements is
// built without walking the siblings.
TEST_F(DynamicDataOptionalTreeTest, SequenceElementsAppendedInTurn) {
  Node *seq = child(root(), 3);
  Node *previous = seq;
  constexpr DDS_Long COUNT = 70000;
  for (DDS_Long id = 1; id <= COUNT; ++id) {
    previous = DDS_DynamicDataOptionalMemberTree_assertChild(tree_, seq, previous, id, T, F);
    ASSERT_NE(nullptr, previous) << id;
  }
  DDS_Long expected = 1;
  for (Node *n = seq->child; n != nullptr; n = n->next) {
    ASSERT_EQ(expected, n->member_id);
    ++expected;
  }
  EXPECT_EQ(COUNT + 1, expected);
  EXPECT_EQ(COUNT + 2, nodesInUse(tree_));
  EXPECT_EQ(65537, DDS_DynamicDataOptionalMemberTree_getNode(tree_, seq, 65537)->member_id);
  DDS_DynamicDataOptionalMemberTree_removeNodeChildren(tree_, seq);
  EXPECT_EQ(nullptr, seq->child);
  EXPECT_EQ(2, nodesInUse(tree_));
}

TEST_F(DynamicDataOptionalTreeTest, DeleteNodeUnlinksAndReturnsSubtrees) {
  Node *a = child(root(), 1);
  Node *b = child(root(), 2);
  Node *c = child(root(), 3);
  child(child(b, 1), 4);  // b's subtree: 1 -> 4
  child(b, 2);
  EXPECT_EQ(7, nodesInUse(tree_));

  // A middle node: its predecessor is returned, its subtree goes back to the pool.
  EXPECT_EQ(a, DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, root(), b));
  EXPECT_EQ("1s 3s", children(root()));
  EXPECT_EQ(3, nodesInUse(tree_));
  // A node that is not a child of the parent is left alone.
  Node *grandchild = child(a, 7);
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, root(), grandchild));
  EXPECT_EQ("7s", children(a));
  EXPECT_EQ(4, nodesInUse(tree_));
  // The first child: the new first child is returned, null once the last one goes.
  EXPECT_EQ(c, DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, root(), a));
  EXPECT_EQ("3s", children(root()));
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, root(), c));
  EXPECT_EQ(nullptr, root()->child);
  EXPECT_EQ(1, nodesInUse(tree_));
}

TEST_F(DynamicDataOptionalTreeTest, RemoveNodeReturnsTheChainFromTheNodeOn) {
  child(root(), 1);
  Node *two = child(root(), 2);
  child(root(), 3);
  child(child(two, 1, F, T), 2);
  EXPECT_EQ(6, nodesInUse(tree_));
  // The caller unlinks the chain first (as deleteNode and removeNodeChildren do).
  root()->child->next = nullptr;
  DDS_DynamicDataOptionalMemberTree_removeNode(tree_, two);
  EXPECT_EQ("1s", children(root()));
  EXPECT_EQ(2, nodesInUse(tree_));
}

// Without the release flag removed children are only unlinked; the pool frees them with the tree.
TEST_F(DynamicDataOptionalTreeTest, WithoutReleaseChildrenAreOnlyUnlinked) {
  DDS_DynamicDataOptionalMemberTreeProperty property = defaultProperty();
  property.release_nodes = 0;
  Tree *tree = DDS_DynamicDataOptionalMemberTree_new(&property);
  ASSERT_NE(nullptr, tree);
  Node *r = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
  Node *one = DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 1, T, F);
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, one, nullptr, 1, T, F));
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 2, T, F));
  EXPECT_EQ(4, nodesInUse(tree));
  DDS_DynamicDataOptionalMemberTree_removeNodeChildren(tree, r);
  EXPECT_EQ(nullptr, r->child);
  EXPECT_EQ(4, nodesInUse(tree));
  DDS_DynamicDataOptionalMemberTree_delete(tree);
}

// ---------------------------------------------------------------------------------------------
// Copies and comparison
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataOptionalTreeTest, CopyBetweenTreesAndTheDestinationsTemporaryFlag) {
  const DDS_DynamicDataOptionalMemberTreeProperty property = defaultProperty();
  Tree *other = DDS_DynamicDataOptionalMemberTree_new(&property);
  ASSERT_NE(nullptr, other);
  Node *otherRoot = DDS_DynamicDataOptionalMemberTree_getRoot(other);

  // A subtree of temporary nodes only: the destination stays temporary.
  Node *source = child(root(), 4, F, T);
  child(source, 1, F, T);
  child(child(source, 2, T, T), 5, T, T);
  Node *destination = DDS_DynamicDataOptionalMemberTree_assertChild(other, otherRoot, nullptr, 9, F, T);
  ASSERT_NE(nullptr, destination);
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(other, destination, nullptr, 8, T, F));
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copy(tree_, other, source, destination));
  EXPECT_EQ("1t 2st", children(destination)) << "the old children are replaced";
  EXPECT_EQ("5st", children(destination->child->next));
  EXPECT_TRUE(destination->is_tmp);
  EXPECT_EQ(5, nodesInUse(other));
  EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_equals(tree_, other, source->child, destination->child));

  // One set, permanent node deep down makes the destination permanent.
  source->child->next->child->is_tmp = F;
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copy(tree_, other, source, destination));
  EXPECT_FALSE(destination->is_tmp);
  EXPECT_EQ(5, nodesInUse(other));

  DDS_Boolean anySet = F;
  Node *fresh = DDS_DynamicDataOptionalMemberTree_assertChild(other, otherRoot, nullptr, 10, F, F);
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copyRecursive(tree_, other, source, fresh, &anySet));
  EXPECT_TRUE(anySet);
  EXPECT_EQ("1t 2st", children(fresh));
  anySet = F;
  Node *onlyTemporary = child(root(), 6, F, T);
  child(onlyTemporary, 1, T, T);
  Node *second = DDS_DynamicDataOptionalMemberTree_assertChild(other, otherRoot, nullptr, 11, F, F);
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copyRecursive(tree_, other, onlyTemporary, second, &anySet));
  EXPECT_FALSE(anySet);

  // Copying a node without children empties the destination.
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copy(tree_, other, source->child, destination));
  EXPECT_EQ(nullptr, destination->child);
  DDS_DynamicDataOptionalMemberTree_delete(other);
}

TEST_F(DynamicDataOptionalTreeTest, EqualsComparesChainsPairByPair) {
  // left: 1s (2s) 3st
  Node *l1 = child(root(), 1);
  child(l1, 2);
  child(root(), 3, T, T);
  const DDS_DynamicDataOptionalMemberTreeProperty property = defaultProperty();
  Tree *right = DDS_DynamicDataOptionalMemberTree_new(&property);
  ASSERT_NE(nullptr, right);
  Node *rr = DDS_DynamicDataOptionalMemberTree_getRoot(right);
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copy(tree_, right, root(), rr));
  EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_equals(tree_, right, root(), rr));
  EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_equals(tree_, right, root()->child, rr->child));

  Node *r1 = rr->child;
  Node *r3 = r1->next;
  const struct {
    const char *what;
    void (*change)(Node *r1, Node *r3, Tree *tree, Node *root);
    void (*undo)(Node *r1, Node *r3, Tree *tree, Node *root);
  } cases[] = {
      {"another id", [](Node *, Node *n3, Tree *, Node *) { n3->member_id = 4; },
       [](Node *, Node *n3, Tree *, Node *) { n3->member_id = 3; }},
      {"another set flag", [](Node *, Node *n3, Tree *, Node *) { n3->is_set = F; },
       [](Node *, Node *n3, Tree *, Node *) { n3->is_set = T; }},
      {"another temporary flag", [](Node *, Node *n3, Tree *, Node *) { n3->is_tmp = F; },
       [](Node *, Node *n3, Tree *, Node *) { n3->is_tmp = T; }},
      {"another child id", [](Node *n1, Node *, Tree *, Node *) { n1->child->member_id = 5; },
       [](Node *n1, Node *, Tree *, Node *) { n1->child->member_id = 2; }},
      {"a node more",
       [](Node *, Node *, Tree *t, Node *r) { DDS_DynamicDataOptionalMemberTree_assertChild(t, r, nullptr, 7, T, F); },
       [](Node *, Node *n3, Tree *t, Node *r) { DDS_DynamicDataOptionalMemberTree_deleteNode(t, r, n3->next); }},
      {"a node less", [](Node *n1, Node *, Tree *, Node *) { n1->next = nullptr; },
       [](Node *n1, Node *n3, Tree *, Node *) { n1->next = n3; }},
  };
  for (const auto &c : cases) {
    c.change(r1, r3, right, rr);
    EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_equals(tree_, right, root(), rr)) << c.what;
    EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_equals(tree_, right, root()->child, rr->child)) << c.what;
    c.undo(r1, r3, right, rr);
    EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_equals(tree_, right, root(), rr)) << c.what;
  }
  // A node without children against one with.
  Node *extra = DDS_DynamicDataOptionalMemberTree_assertChild(right, r3, nullptr, 1, T, F);
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_equals(tree_, right, root(), rr));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_equals(right, tree_, rr, root()));
  DDS_DynamicDataOptionalMemberTree_deleteNode(right, r3, extra);
  DDS_DynamicDataOptionalMemberTree_delete(right);
}

// ---------------------------------------------------------------------------------------------
// The update of temporary flags, one level at a time
// ---------------------------------------------------------------------------------------------
TEST_F(DynamicDataOptionalTreeTest, UpdateOfTemporaryFlags) {
  // A permanent node ends the update; a temporary one that is not set passes it on unchanged.
  Node *permanent = child(root(), 1, T, F);
  DDS_Boolean makePermanent = F;
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(tree_, permanent, root(), F, &makePermanent));
  EXPECT_FALSE(makePermanent);
  Node *bound = child(root(), 2, F, T);
  EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(tree_, bound, root(), F, &makePermanent));
  EXPECT_TRUE(bound->is_tmp);
  EXPECT_FALSE(makePermanent);

  // Nested views: a set member inside two bound ones makes each level permanent, up to the first
  // level that already was.
  Node *inner = child(bound, 5, F, T);
  Node *leaf = child(inner, 3, T, T);
  makePermanent = F;
  struct Level {
    Node *node;
    Node *parent;
  };
  const Level levels[] = {{leaf, inner}, {inner, bound}, {bound, root()}, {root(), nullptr}};
  std::vector<bool> goesOn;
  for (const Level &l : levels) {
    const bool more = DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(tree_, l.node, l.parent, F,
                                                                            &makePermanent) != 0;
    goesOn.push_back(more);
    if (!more) break;
  }
  EXPECT_EQ((std::vector<bool>{true, true, true, false}), goesOn);
  EXPECT_TRUE(makePermanent);
  EXPECT_FALSE(leaf->is_tmp);
  EXPECT_FALSE(inner->is_tmp);
  EXPECT_FALSE(bound->is_tmp);
  EXPECT_EQ("1s 2", children(root()));
}

// A union keeps one member node: making the new member permanent deletes the one set before,
// whichever comes first.
TEST_F(DynamicDataOptionalTreeTest, UnionKeepsOnlyTheMemberMadePermanent) {
  struct Case {
    const char *what;
    DDS_Long oldId;
    bool oldTmp;
    DDS_Long newId;
    bool unionParent;
    const char *after;
  };
  const Case cases[] = {
      {"old first", 1, false, 2, true, "2s"},
      {"old second", 3, false, 2, true, "2s"},
      {"both temporary, new second", 1, true, 2, true, "2s"},
      {"both temporary, new first", 3, true, 2, true, "2s"},
      {"not a union", 1, false, 2, false, "1s 2s"},
  };
  for (const Case &c : cases) {
    Node *u = child(root(), 7, F, T);
    child(u, c.oldId, T, c.oldTmp ? T : F);
    child(DDS_DynamicDataOptionalMemberTree_getNode(tree_, u, c.oldId), 1);  // the old member's own subtree
    Node *fresh = child(u, c.newId, T, T);
    DDS_Boolean makePermanent = F;
    EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(tree_, fresh, u, c.unionParent ? T : F,
                                                                      &makePermanent))
        << c.what;
    EXPECT_EQ(c.after, children(u)) << c.what;
    EXPECT_FALSE(fresh->is_tmp) << c.what;
    EXPECT_EQ(fresh, DDS_DynamicDataOptionalMemberTree_getNode(tree_, u, c.newId)) << c.what;
    DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, root(), u);
    EXPECT_EQ(1, nodesInUse(tree_)) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------
// Every allocation of a new tree failing in turn: no tree, a message, nothing left allocated.
TEST_F(DynamicDataOptionalTreeTest, CreationFailsCleanlyAtEveryAllocation) {
  const DDS_DynamicDataOptionalMemberTreeProperty property = defaultProperty();
  const int64_t made = korvane::test::countAllocations([&] {
    Tree *t = DDS_DynamicDataOptionalMemberTree_new(&property);
    DDS_DynamicDataOptionalMemberTree_delete(t);
  });
  ASSERT_GE(made, 3);
  for (int64_t n = 0; n < made; ++n) {
    ApiLogCapture log;
    Tree *t = reinterpret_cast<Tree *>(1);
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { t = DDS_DynamicDataOptionalMemberTree_new(&property); }))
        << n;
    EXPECT_EQ(nullptr, t) << n;
    EXPECT_TRUE(log.contains(n == 0 ? "DDS_DynamicDataOptionalMemberTree_new:!create optional member tree"
                                    : "DDS_DynamicDataOptionalMemberTree_new:!create optional member tree pool"))
        << n << ": " << log.text();
  }
  // A growth the pool refuses: no initial node.
  ApiLogCapture log;
  const DDS_DynamicDataOptionalMemberTreeProperty none = {0, -1, -1, 1};
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_new(&none));
  EXPECT_TRUE(log.contains("!create optional member tree pool")) << log.text();
}

// A pool at its maximum, or whose growth cannot be allocated, gives no node: the insert fails with
// its message and leaves the children as they were.
TEST_F(DynamicDataOptionalTreeTest, NodePoolThatCannotGrow) {
  const DDS_DynamicDataOptionalMemberTreeProperty capped = {1, 3, 1, 1};
  Tree *tree = DDS_DynamicDataOptionalMemberTree_new(&capped);
  ASSERT_NE(nullptr, tree);
  Node *r = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 2, T, F));
  ASSERT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 4, T, F));
  {
    ApiLogCapture log;
    EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 3, T, F));
    EXPECT_TRUE(log.contains("DDS_DynamicDataOptionalMemberTree_assertChild:!create DDS_DynamicDataOptionalNode"))
        << log.text();
    EXPECT_EQ("2s 4s", children(r));
    // An existing child needs no node.
    EXPECT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 4, T, T));
  }
  // A node given back can be had again.
  DDS_DynamicDataOptionalMemberTree_deleteNode(tree, r, r->child);
  EXPECT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 3, T, F));
  EXPECT_EQ("3s 4st", children(r));
  DDS_DynamicDataOptionalMemberTree_delete(tree);

  // The first growth of a pool that starts with its root alone fails to allocate.
  const DDS_DynamicDataOptionalMemberTreeProperty single = {1, -1, -1, 1};
  tree = DDS_DynamicDataOptionalMemberTree_new(&single);
  ASSERT_NE(nullptr, tree);
  r = DDS_DynamicDataOptionalMemberTree_getRoot(tree);
  Node *made = reinterpret_cast<Node *>(1);
  ASSERT_TRUE(korvane::test::failAllocation(
      0, [&] { made = DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 1, T, F); }));
  EXPECT_EQ(nullptr, made);
  EXPECT_EQ(nullptr, r->child);
  EXPECT_NE(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree, r, nullptr, 1, T, F)) << "and later works";
  DDS_DynamicDataOptionalMemberTree_delete(tree);
}

// A copy that runs out of nodes fails, reports it, and leaves the destination without children
// and every node it had taken back in the pool.
TEST_F(DynamicDataOptionalTreeTest, CopyThatRunsOutOfNodes) {
  Node *source = child(root(), 1);
  child(source, 1);
  Node *deep = child(source, 2);
  child(deep, 1);
  child(deep, 2);
  child(source, 3);
  // Room for the root, the destination node and three copies: the fourth fails in the second level.
  const DDS_DynamicDataOptionalMemberTreeProperty capped = {5, 5, 1, 1};
  Tree *small = DDS_DynamicDataOptionalMemberTree_new(&capped);
  ASSERT_NE(nullptr, small);
  Node *dst = DDS_DynamicDataOptionalMemberTree_assertChild(small, DDS_DynamicDataOptionalMemberTree_getRoot(small),
                                                            nullptr, 1, F, T);
  ASSERT_NE(nullptr, dst);
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copy(tree_, small, source, dst));
  EXPECT_TRUE(log.contains("DDS_DynamicDataOptionalMemberTree_copy:!create child")) << log.text();
  EXPECT_TRUE(log.contains("DDS_DynamicDataOptionalMemberTree_copy:ERROR: Failed to copy OptionalMemberTree"))
      << log.text();
  EXPECT_EQ(nullptr, dst->child);
  EXPECT_TRUE(dst->is_tmp);
  EXPECT_EQ(2, nodesInUse(small));

  // The same through the allocator: the destination pool's growth fails.
  const DDS_DynamicDataOptionalMemberTreeProperty single = {1, -1, -1, 1};
  Tree *growing = DDS_DynamicDataOptionalMemberTree_new(&single);
  ASSERT_NE(nullptr, growing);
  Node *growingRoot = DDS_DynamicDataOptionalMemberTree_getRoot(growing);
  DDS_Boolean copied = T;
  ASSERT_TRUE(korvane::test::failAllocation(
      0, [&] { copied = DDS_DynamicDataOptionalMemberTree_copy(tree_, growing, source, growingRoot); }));
  EXPECT_FALSE(copied);
  EXPECT_EQ(nullptr, growingRoot->child);
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copy(tree_, growing, source, growingRoot));
  EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_equals(tree_, growing, source->child, growingRoot->child));
  DDS_DynamicDataOptionalMemberTree_delete(growing);
  DDS_DynamicDataOptionalMemberTree_delete(small);
}

// No type nests deeper than the type codes' depth limit, so neither does a tree of its members: a
// chain deeper than that is refused by the walks that recurse, and removed without recursion.
TEST_F(DynamicDataOptionalTreeTest, TreesDeeperThanAnyTypeAreRefusedByRecursiveWalks) {
  Node *top = child(root(), 1);
  Node *n = top;
  for (int level = 0; level < QEX_CDR_TYPE_CODE_MAX_DEPTH + 20; ++level) {
    n = child(n, 1);
  }
  const DDS_DynamicDataOptionalMemberTreeProperty property = defaultProperty();
  Tree *other = DDS_DynamicDataOptionalMemberTree_new(&property);
  ASSERT_NE(nullptr, other);
  Node *otherRoot = DDS_DynamicDataOptionalMemberTree_getRoot(other);
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copy(tree_, other, root(), otherRoot));
  EXPECT_TRUE(log.contains("ERROR: Failed to copy OptionalMemberTree")) << log.text();
  EXPECT_EQ(nullptr, otherRoot->child);
  EXPECT_EQ(1, nodesInUse(other));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_equals(tree_, tree_, root(), root()));

  // A chain as deep as a type can make is copied and compared.
  Node *shallow = child(root(), 2);
  Node *m = shallow;
  for (int level = 0; level < QEX_CDR_TYPE_CODE_MAX_DEPTH - 1; ++level) {
    m = child(m, 1);
  }
  ASSERT_TRUE(DDS_DynamicDataOptionalMemberTree_copy(tree_, other, shallow, otherRoot));
  EXPECT_TRUE(DDS_DynamicDataOptionalMemberTree_equals(tree_, other, shallow->child, otherRoot->child));
  DDS_DynamicDataOptionalMemberTree_delete(other);

  DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, root(), top);
  DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, root(), shallow);
  EXPECT_EQ(1, nodesInUse(tree_));
}

TEST_F(DynamicDataOptionalTreeTest, PreconditionsAreReportedWithTheirConditions) {
  ApiLogCapture log;
  Node *r = root();
  DDS_Boolean flag = F;
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_new(nullptr));
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_getRoot(nullptr));
  DDS_DynamicDataOptionalMemberTree_delete(nullptr);
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_getNode(tree_, nullptr, 1));
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(tree_, nullptr, nullptr, 1, T, F));
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_assertChild(nullptr, r, nullptr, 1, T, F));
  DDS_DynamicDataOptionalMemberTree_removeNode(tree_, nullptr);
  DDS_DynamicDataOptionalMemberTree_removeNodeChildren(nullptr, r);
  EXPECT_EQ(nullptr, DDS_DynamicDataOptionalMemberTree_deleteNode(tree_, r, nullptr));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copy(nullptr, tree_, r, r));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copy(tree_, nullptr, r, r));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copy(tree_, tree_, nullptr, r));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copy(tree_, tree_, r, nullptr));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copyRecursive(tree_, tree_, r, r, nullptr));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_copyRecursive(nullptr, tree_, r, r, &flag));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_equals(tree_, tree_, r, nullptr));
  EXPECT_FALSE(DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(tree_, nullptr, r, F, &flag));
  const char *expected[] = {
      "DDS_DynamicDataOptionalMemberTree_new:!precondition: property == (0)",
      "DDS_DynamicDataOptionalMemberTree_getRoot:!precondition: self == (0)",
      "DDS_DynamicDataOptionalMemberTree_delete:!precondition: self == (0)",
      "DDS_DynamicDataOptionalMemberTree_getNode:!precondition: parent == (0)",
      "DDS_DynamicDataOptionalMemberTree_assertChild:!precondition: self == (0) || parent == (0)",
      "DDS_DynamicDataOptionalMemberTree_removeNode:!precondition: self == (0) || node == (0)",
      "DDS_DynamicDataOptionalMemberTree_removeNodeChildren:!precondition: self == (0) || node == (0)",
      "DDS_DynamicDataOptionalMemberTree_deleteNode:!precondition: self == (0) || parent == (0) || node == (0)",
      "DDS_DynamicDataOptionalMemberTree_copy:!precondition: srcTree == (0)",
      "DDS_DynamicDataOptionalMemberTree_copy:!precondition: dstTree == (0)",
      "DDS_DynamicDataOptionalMemberTree_copy:!precondition: srcNode == (0)",
      "DDS_DynamicDataOptionalMemberTree_copy:!precondition: dstNode == (0)",
      "DDS_DynamicDataOptionalMemberTree_copyRecursive:!precondition: isAnOptionalMemberSet == (0)",
      "DDS_DynamicDataOptionalMemberTree_copyRecursive:!precondition: srcTree == (0)",
      ("DDS_DynamicDataOptionalMemberTree_equals:!precondition: leftTree == (0) || rightTree == (0) || leftNode == "
       "(0) || rightNode == (0)"),
  };
  for (const char *e : expected) {
    EXPECT_TRUE(log.contains(e)) << e << "\n" << log.text();
  }
  EXPECT_EQ(nullptr, r->child) << "nothing changed";
}

}  // namespace
