#include "platform/inline_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Record {
  QEXOsapiInlineListNode node;
  int value;
};

std::vector<int> forward(const QEXOsapiInlineList &list) {
  std::vector<int> v;
  for (QEXOsapiInlineListNode *n = list.head; n != nullptr; n = n->next) {
    v.push_back(reinterpret_cast<Record *>(n)->value);
  }
  return v;
}

std::vector<int> backward(const QEXOsapiInlineList &list) {
  std::vector<int> v;
  for (QEXOsapiInlineListNode *n = list.tail; n != nullptr; n = n->prev) {
    v.insert(v.begin(), reinterpret_cast<Record *>(n)->value);
  }
  return v;
}

class InlineListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QEXOsapiInlineList_initialize(&list);
    for (int i = 0; i < 4; ++i) {
      QEXOsapiInlineListNode_initialize(&r[i].node);
      r[i].value = i;
    }
  }
  QEXOsapiInlineList list;
  Record r[4];
};

TEST_F(InlineListTest, AddAndRemoveKeepBothDirectionsConsistent) {
  QEXOsapiInlineList_addNodeToBack(&list, &r[1].node);
  QEXOsapiInlineList_addNodeToBack(&list, &r[2].node);
  QEXOsapiInlineList_addNodeToFront(&list, &r[0].node);
  QEXOsapiInlineList_addNodeToBack(&list, &r[3].node);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), forward(list));
  EXPECT_EQ(forward(list), backward(list));

  QEXOsapiInlineList_removeNode(&list, &r[2].node);  // middle
  EXPECT_EQ((std::vector<int>{0, 1, 3}), forward(list));
  EXPECT_EQ(forward(list), backward(list));
  EXPECT_EQ(nullptr, r[2].node.next);
  EXPECT_EQ(nullptr, r[2].node.prev);

  QEXOsapiInlineList_removeNode(&list, &r[0].node);  // head
  QEXOsapiInlineList_removeNode(&list, &r[3].node);  // tail
  EXPECT_EQ((std::vector<int>{1}), forward(list));
  EXPECT_EQ(&r[1].node, list.head);
  EXPECT_EQ(&r[1].node, list.tail);

  QEXOsapiInlineList_removeNode(&list, &r[1].node);  // the only node
  EXPECT_EQ(nullptr, list.head);
  EXPECT_EQ(nullptr, list.tail);
}

TEST_F(InlineListTest, RemovingTheHeadOfTwoLeavesTheOther) {
  QEXOsapiInlineList_addNodeToBack(&list, &r[0].node);
  QEXOsapiInlineList_addNodeToBack(&list, &r[1].node);
  QEXOsapiInlineList_removeNode(&list, &r[0].node);
  EXPECT_EQ(&r[1].node, list.head);
  EXPECT_EQ(&r[1].node, list.tail);
  EXPECT_EQ(nullptr, r[1].node.prev);
}

TEST_F(InlineListTest, RemovingADetachedNodeKeepsTheMembers) {
  QEXOsapiInlineList_addNodeToBack(&list, &r[0].node);
  QEXOsapiInlineList_addNodeToBack(&list, &r[1].node);
  QEXOsapiInlineList_removeNode(&list, &r[2].node);  // never added
  EXPECT_EQ((std::vector<int>{0, 1}), forward(list));

  // A list whose only member is another node: removing a detached node leaves it alone too.
  QEXOsapiInlineList single;
  QEXOsapiInlineList_initialize(&single);
  QEXOsapiInlineList_addNodeToBack(&single, &r[3].node);
  QEXOsapiInlineList_removeNode(&single, &r[2].node);
  EXPECT_EQ(&r[3].node, single.head);
  EXPECT_EQ(&r[3].node, single.tail);
}

}  // namespace
