#include "containers/inline_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "containers/tests/log_capture.h"

namespace {

struct Record {
  REDAInlineListNode node;  // first member: the node's address is the record's
  int value;
};

int valueOf(REDAInlineListNode *n) { return reinterpret_cast<Record *>(n)->value; }

// Walks both ways and checks the list's invariants on the way.
std::vector<int> contents(REDAInlineList *list) {
  std::vector<int> forward;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    EXPECT_EQ(list, n->inlineList);
    forward.push_back(valueOf(n));
  }
  std::vector<int> backward;
  for (REDAInlineListNode *n = list->_tail; n != nullptr && n != &list->_head; n = n->prev) {
    backward.insert(backward.begin(), valueOf(n));
  }
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(static_cast<int>(forward.size()), list->_size);
  EXPECT_EQ(list->_tail == nullptr, list->_head.next == nullptr);
  EXPECT_EQ(nullptr, list->_head.prev);
  EXPECT_EQ(nullptr, list->_head.inlineList);
  return forward;
}

bool isClear(const REDAInlineListNode &n) {
  return n.inlineList == nullptr && n.next == nullptr && n.prev == nullptr;
}

class InlineListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REDAInlineList_init(&list);
    REDAInlineList_init(&other);
    for (int i = 0; i < 6; ++i) {
      REDAInlineListNode_init(&r[i].node);
      r[i].value = i;
    }
  }
  REDAInlineList list;
  REDAInlineList other;
  Record r[6];
};

TEST_F(InlineListTest, AddsAtEveryPositionAndKeepsBothDirections) {
  REDAInlineList_addNodeToBackEA(&list, &r[2].node);   // into an empty list
  EXPECT_EQ(&r[2].node, list._tail);
  EXPECT_EQ(reinterpret_cast<REDAInlineListNode *>(&list), r[2].node.prev);  // the head node, not null
  REDAInlineList_addNodeToFrontEA(&list, &r[0].node);
  REDAInlineList_addNodeAfterEA(&list, &r[0].node, &r[1].node);
  REDAInlineList_addNodeAfterEA(&list, &r[2].node, &r[4].node);  // after the last: becomes the tail
  EXPECT_EQ(&r[4].node, list._tail);
  REDAInlineList_addNodeBeforeEA(&list, &r[4].node, &r[3].node);
  EXPECT_EQ(&r[4].node, list._tail);
  REDAInlineList_addNodeBeforeEA(&list, &r[0].node, &r[5].node);  // before the first: new first, tail kept
  EXPECT_EQ(&r[5].node, REDAInlineList_getFirst(&list));
  EXPECT_EQ(&r[4].node, REDAInlineList_getLast(&list));
  EXPECT_EQ(&list._head, r[5].node.prev);
  EXPECT_EQ((std::vector<int>{5, 0, 1, 2, 3, 4}), contents(&list));
}

TEST_F(InlineListTest, RemovesFromEveryPositionAndClearsTheNode) {
  for (int i = 0; i < 4; ++i) {
    REDAInlineList_addNodeToBackEA(&list, &r[i].node);
  }
  REDAInlineList_removeNodeEA(&list, &r[2].node);  // middle
  EXPECT_TRUE(isClear(r[2].node));
  EXPECT_EQ((std::vector<int>{0, 1, 3}), contents(&list));
  REDAInlineList_removeNodeEA(&list, &r[3].node);  // last
  EXPECT_EQ(&r[1].node, list._tail);
  REDAInlineList_removeNodeEA(&list, &r[0].node);  // first
  EXPECT_EQ(&list._head, r[1].node.prev);
  EXPECT_EQ((std::vector<int>{1}), contents(&list));
  REDAInlineList_removeNodeEA(&list, &r[1].node);  // the only node
  EXPECT_EQ(nullptr, list._head.next);
  EXPECT_EQ(nullptr, list._tail);
  EXPECT_EQ(0, list._size);
  // A removed node can be added again.
  REDAInlineList_addNodeToFrontEA(&other, &r[1].node);
  EXPECT_EQ((std::vector<int>{1}), contents(&other));
}

TEST_F(InlineListTest, AssertKeepsAListedNodeInPlace) {
  REDAInlineList_assertNodeToBackEA(&list, &r[0].node);
  REDAInlineList_assertNodeToBackEA(&list, &r[1].node);
  REDAInlineList_assertNodeToFrontEA(&list, &r[2].node);
  EXPECT_EQ((std::vector<int>{2, 0, 1}), contents(&list));
  REDAInlineList_assertNodeToFrontEA(&list, &r[1].node);
  REDAInlineList_assertNodeToBackEA(&list, &r[2].node);
  EXPECT_EQ((std::vector<int>{2, 0, 1}), contents(&list));
}

TEST_F(InlineListTest, RemoveAllClearsEveryNodeAndTheUserData) {
  int owner = 7;
  REDAInlineList_setUserData(&list, &owner);
  EXPECT_EQ(&owner, REDAInlineList_getUserData(&list));
  for (int i = 0; i < 3; ++i) {
    REDAInlineList_addNodeToBackEA(&list, &r[i].node);
  }
  REDAInlineList_removeAllNodesEA(&list);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(isClear(r[i].node)) << i;
  }
  EXPECT_EQ(nullptr, REDAInlineList_getUserData(&list));
  EXPECT_TRUE(contents(&list).empty());
}

// A node still in a list, or a removal through the wrong list, is refused with the check's text
// and changes nothing.
TEST_F(InlineListTest, MisuseIsRefusedAndChangesNothing) {
  korvane::test::ContainersLogCapture log;
  REDAInlineList_addNodeToBackEA(&list, &r[0].node);
  REDAInlineList_addNodeToBackEA(&list, &r[1].node);
  REDAInlineList_addNodeToBackEA(&other, &r[2].node);

  REDAInlineList_addNodeToFrontEA(&list, &r[1].node);  // already in this list
  REDAInlineList_addNodeToBackEA(&other, &r[0].node);  // in another list
  EXPECT_EQ(2, log.count("REDAInlineList_add"));
  EXPECT_TRUE(log.contains(
      "!precondition: list == ((void *)0) || node == ((void *)0) || node->inlineList != ((void *)0)"));
  log.clear();
  REDAInlineList_addNodeAfterEA(&list, &r[2].node, &r[3].node);  // existing node of another list
  REDAInlineList_addNodeBeforeEA(&list, &r[0].node, &r[2].node);  // new node still listed
  EXPECT_EQ(2, log.count("existingNode->inlineList != list || node->inlineList != ((void *)0)"));
  log.clear();
  REDAInlineList_removeNodeEA(&list, &r[2].node);
  EXPECT_TRUE(log.contains("REDAInlineList_removeNodeEA:"));
  EXPECT_TRUE(log.contains("node->inlineList != list"));
  log.clear();
  REDAInlineList_assertNodeToFrontEA(&list, &r[2].node);
  REDAInlineList_assertNodeToBackEA(&list, &r[2].node);
  EXPECT_EQ(2, log.count("(node->inlineList != ((void *)0) && node->inlineList != list)"));
  log.clear();
  REDAInlineList_assertNodeToBackEA(nullptr, &r[3].node);
  EXPECT_TRUE(log.contains("!precondition: list == ((void *)0)\n"));

  EXPECT_EQ((std::vector<int>{0, 1}), contents(&list));
  EXPECT_EQ((std::vector<int>{2}), contents(&other));
  EXPECT_TRUE(isClear(r[3].node));
  EXPECT_EQ(1, REDAInlineList_isNodeInList(&list, &r[0].node));
  EXPECT_EQ(0, REDAInlineList_isNodeInList(&list, &r[2].node));
  EXPECT_EQ(0, REDAInlineList_isNodeInList(&list, nullptr));
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(nullptr));
}

}  // namespace
