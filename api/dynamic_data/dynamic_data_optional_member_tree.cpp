/*
 * Keeps a tree of nodes that records, per member id, whether an optional member is set and whether
 * its entry is still temporary. Each parent points to its first child, and siblings form a singly
 * linked list in ascending member id without duplicates; lookups, insertion and comparison all
 * rely on that order. Nodes come from one buffer pool owned by the tree, so node pointers are
 * valid only while the tree lives and the node has not been returned. The release_nodes property
 * decides whether detached subtrees go back to the pool at once or stay allocated until the tree
 * is deleted.
 */
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"

#include <cstdint>
#include <new>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "korvane/dds_log.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;


// A tree mirrors the members of a type, one level per level of nesting, under the root.
constexpr int32_t MAX_TREE_DEPTH = QEX_CDR_TYPE_CODE_MAX_DEPTH + 1;

using Node = DDS_DynamicDataOptionalNode;
using Tree = DDS_DynamicDataOptionalMemberTree;

// Builds the node in place in a pool buffer, with no links. The initializer is positional, so it
// depends on the order in which the node's fields are declared. Returns null without logging when
// the pool gives no buffer; the callers log.
Node *newNode(Tree *tree, DDS_Long memberId, DDS_Boolean isSet, DDS_Boolean isTmp) {
  void *buffer = REDAFastBufferPool_getBuffer(tree->pool);
  if (buffer == nullptr) {
    return nullptr;
  }
  return new (buffer) Node{nullptr, nullptr, isSet, isTmp, memberId};
}

// Counterpart of newNode: ends the node's lifetime, then hands the raw buffer back. The node must
// belong to this tree's pool, and its links must be read beforehand.
void returnNode(Tree *tree, Node *node) {
  node->~Node();
  REDAFastBufferPool_returnBuffer(tree->pool, node);
}

// Returns the chain from node on; with release, the subtrees too. Each child chain is spliced in
// right after its parent before the parent goes, so the walk needs no recursion and touches every
// node a bounded number of times.
void removeChain(Tree *tree, Node *node) {
  // The nodes of the starting chain go back to the pool whatever this flag says; it only governs
  // their descendants, which otherwise stay allocated in the pool. The link that led to the first
  // node is not touched here, so callers must have cut it or must cut it afterwards.
  const bool release = tree->property.release_nodes != 0;
  while (node != nullptr) {
    if (release && node->child != nullptr) {
      Node *last = node->child;
      while (last->next != nullptr) {
        last = last->next;
      }
      // The last child has to take over the rest of the chain before node->next is overwritten, or
      // the siblings would be lost. With A having children B and C and sibling D, the chain
      // becomes A, B, C, D; A is returned and the walk goes on at B.
      last->next = node->next;
      node->next = node->child;
    }
    Node *next = node->next;
    node->next = nullptr;
    node->child = nullptr;
    returnNode(tree, node);
    node = next;
  }
}

// Leaves node without children in either case. When nodes are not released, the subtree is merely
// detached and its buffers stay taken until the pool is deleted.
void dropChildren(Tree *tree, Node *node) {
  if (node->child != nullptr && tree->property.release_nodes == 1) {
    removeChain(tree, node->child);
  }
  node->child = nullptr;
}

// Looks at direct children only and stops at the first larger id: among 1, 4 and 7, a search for 5
// ends at 7 and gives null.
Node *findChild(Node *parent, DDS_Long memberId) {
  for (Node *n = parent->child; n != nullptr && n->member_id <= memberId; n = n->next) {
    if (n->member_id == memberId) {
      return n;
    }
  }
  return nullptr;
}

// Copies everything below srcNode, but not srcNode's own id or flags, recursing once per level. On
// failure each level drops the children of its destination node, so the outermost dstNode ends up
// with none, including any it had before the call. anySet is only ever raised, for a node at any
// level that is set and not temporary, and may already be raised when the copy fails.
bool copyChildren(Tree *srcTree, Tree *dstTree, Node *srcNode, Node *dstNode, DDS_Boolean *anySet, int32_t depth,
                  const char *method) {
  // The check runs for leaves too, as every copied node is visited for its children. Levels 1 to
  // MAX_TREE_DEPTH - 1 below the starting node can be copied; a node one level deeper makes the
  // whole copy fail.
  if (depth >= MAX_TREE_DEPTH) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "OptionalMemberTree");
    return false;
  }
  Node *previous = nullptr;
  for (Node *child = srcNode->child; child != nullptr; child = child->next) {
    Node *copy = DDS_DynamicDataOptionalMemberTree_assertChild(dstTree, dstNode, previous, child->member_id,
                                                               child->is_set, child->is_tmp);
    if (copy == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "child");
      dropChildren(dstTree, dstNode);
      return false;
    }
    if (child->is_set && !child->is_tmp) {
      *anySet = DDS_BOOLEAN_TRUE;
    }
    if (!copyChildren(srcTree, dstTree, child, copy, anySet, depth + 1, method)) {
      DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "OptionalMemberTree");
      dropChildren(dstTree, dstNode);
      return false;
    }
    // Source ids ascend, so the node just copied is a valid hint for the next one, and filling an
    // empty destination appends without rescanning.
    previous = copy;
  }
  return true;
}

// Walks both sibling chains in step and recurses only into children, so depth counts levels and
// not siblings. Trees nested beyond the limit compare as unequal even when they match.
bool chainsEqual(const Node *left, const Node *right, int32_t depth) {
  if (depth >= MAX_TREE_DEPTH) {
    return false;
  }
  for (; left != nullptr; left = left->next, right = right->next) {
    if (right == nullptr || left->member_id != right->member_id || left->is_tmp != right->is_tmp ||
        left->is_set != right->is_set) {
      return false;
    }
    if (left->child == nullptr) {
      if (right->child != nullptr) {
        return false;
      }
    } else if (right->child == nullptr || !chainsEqual(left->child, right->child, depth + 1)) {
      return false;
    }
  }
  // The loop ends with the left chain; a leftover right node means the right one is longer, as
  // with 1, 3 against 1, 3, 5.
  return right == nullptr;
}

}  // namespace

// Returns null on failure, with whatever was already built freed again. The property is kept by
// value, so the caller's struct need not outlive the call.
DDS_DynamicDataOptionalMemberTree *DDS_DynamicDataOptionalMemberTree_new(
    const DDS_DynamicDataOptionalMemberTreeProperty *property) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_new";
  DDSLog_precondition(SUB, METHOD_NAME, property == (0), return nullptr);
  Tree *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_DynamicDataOptionalMemberTree") == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optional member tree");
    return nullptr;
  }
  self->pool = nullptr;
  self->root = nullptr;
  self->property = *property;
  REDAFastBufferPoolProperty poolProperty = {
      {property->initial_node_count, property->max_node_count, property->incremental_node_count}, 0, 0, 0};
  self->pool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(Node)), static_cast<int32_t>(alignof(Node)),
                                      &poolProperty);
  if (self->pool == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optional member tree pool");
    DDS_DynamicDataOptionalMemberTree_delete(self);
    return nullptr;
  }
  // The root uses the id -1 and is neither set nor temporary. It is taken from the same pool as
  // the other nodes, so it uses up one of the nodes that the property allows.
  self->root = newNode(self, -1, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
  if (self->root == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "DDS_DynamicDataOptionalNode: root");
    DDS_DynamicDataOptionalMemberTree_delete(self);
    return nullptr;
  }
  return self;
}

// Nodes are not returned one by one: they go with the pool, including those detached without
// release. Also serves a tree whose construction stopped before it had a pool.
void DDS_DynamicDataOptionalMemberTree_delete(DDS_DynamicDataOptionalMemberTree *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_delete";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  if (self->pool != nullptr) {
    REDAFastBufferPool_delete(self->pool);
  }
  QEXOsapiHeap_freeStructure(self);
}

// The tree keeps ownership and goes on using this node, so it must not be given to removeNode;
// removeNodeChildren empties it instead.
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_getRoot(DDS_DynamicDataOptionalMemberTree *self) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_getRoot";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return nullptr);
  return self->root;
}

DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_getNode(DDS_DynamicDataOptionalMemberTree *,
                                                                       DDS_DynamicDataOptionalNode *parent,
                                                                       DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_getNode";
  DDSLog_precondition(SUB, METHOD_NAME, parent == (0), return nullptr);
  return findChild(parent, member_id);
}

// Starts at node itself and follows siblings, so a caller can resume from an earlier result. From
// 2, 5, 9, asking for 6 gives 9 and asking for 10 gives null; the caller has to compare the id to
// know whether it was an exact match. A null node simply gives null.
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_nodeAtOrAfter(DDS_DynamicDataOptionalNode *node,
                                                                             DDS_Long member_id) {
  while (node != nullptr && node->member_id < member_id) {
    node = node->next;
  }
  return node;
}

// Finds the child with this id or inserts it in order. A hint is either the parent, meaning the
// front, or one of its children; that it really belongs to this parent is not checked, and a node
// from another chain would get the new node linked into that chain.
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_assertChild(DDS_DynamicDataOptionalMemberTree *self,
                                                                           DDS_DynamicDataOptionalNode *parent,
                                                                           DDS_DynamicDataOptionalNode *hint,
                                                                           DDS_Long member_id, DDS_Boolean is_set,
                                                                           DDS_Boolean is_tmp) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_assertChild";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || parent == (0), return nullptr);
  // Where the node goes: after `after` (null: first), with `following` the node that comes next. A
  // hint is used when the order bears it out, so appending ids in turn needs no walk.
  Node *after = nullptr;
  Node *following = nullptr;
  bool placed = false;
  // Must be tested before the id comparison: the root's id of -1 is below ordinary ids, so the
  // next branch would take the parent for a sibling and link the new node after it.
  if (hint == parent) {
    following = parent->child;
    placed = following == nullptr || following->member_id >= member_id;
  } else if (hint != nullptr && hint->member_id < member_id) {
    after = hint;
    following = hint->next;
    // With children 2, 5, 9 and id 7, hint 5 fits because 9 follows. Hint 2 does not, as 5 is
    // still below 7, so the search restarts from the front.
    placed = following == nullptr || following->member_id >= member_id;
  }
  if (!placed) {
    // A rejected hint may have left its node here, so the walk has to start clean.
    after = nullptr;
    following = parent->child;
    while (following != nullptr && following->member_id < member_id) {
      after = following;
      following = following->next;
    }
  }
  // following is the first child whose id is not smaller, so this one comparison rules out
  // duplicates. An existing node takes over is_tmp but keeps its is_set; the is_set argument
  // counts only for a new node.
  if (following != nullptr && following->member_id == member_id) {
    following->is_tmp = is_tmp;
    return following;
  }
  Node *node = newNode(self, member_id, is_set, is_tmp);
  if (node == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "DDS_DynamicDataOptionalNode");
    return nullptr;
  }
  // Linking starts only once the node exists, so a failed allocation leaves the child list as it
  // was.
  node->next = following;
  if (after == nullptr) {
    parent->child = node;
  } else {
    after->next = node;
  }
  return node;
}

// Removes node together with all siblings after it. Nothing is unlinked from the parent or the
// preceding sibling, so the caller must see to it that neither still points here; deleteNode
// removes a single child and repairs the list.
void DDS_DynamicDataOptionalMemberTree_removeNode(DDS_DynamicDataOptionalMemberTree *self,
                                                  DDS_DynamicDataOptionalNode *node) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_removeNode";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || node == (0), return);
  removeChain(self, node);
}

void DDS_DynamicDataOptionalMemberTree_removeNodeChildren(DDS_DynamicDataOptionalMemberTree *self,
                                                          DDS_DynamicDataOptionalNode *node) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_removeNodeChildren";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || node == (0), return);
  dropChildren(self, node);
}

// Unlinks one child and returns a neighbour: the new first child if the first was deleted,
// otherwise the preceding sibling. With 2, 5, 9, deleting 2 gives 5 and deleting 9 gives 5 as
// well. Null means that the only child was deleted or that node was not found under parent.
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_deleteNode(DDS_DynamicDataOptionalMemberTree *self,
                                                                          DDS_DynamicDataOptionalNode *parent,
                                                                          DDS_DynamicDataOptionalNode *node) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_deleteNode";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || parent == (0) || node == (0), return nullptr);
  Node *result = nullptr;
  if (parent->child == node) {
    parent->child = node->next;
    result = parent->child;
  } else {
    Node *previous = parent->child;
    while (previous != nullptr && previous->next != node) {
      previous = previous->next;
    }
    if (previous == nullptr) {
      return nullptr;  // not a child of parent: removing it would cut another chain
    }
    previous->next = node->next;
    result = previous;
  }
  // Cutting the link first confines removeChain to this node; otherwise it would return the
  // following siblings too, which are still in the parent's list.
  node->next = nullptr;
  removeChain(self, node);
  return result;
}

// Replaces the children of dstNode with a copy of those of srcNode. The old children are dropped
// before the source is read, so srcNode must not be dstNode or lie below it.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_copy(DDS_DynamicDataOptionalMemberTree *srcTree,
                                                   DDS_DynamicDataOptionalMemberTree *dstTree,
                                                   DDS_DynamicDataOptionalNode *srcNode,
                                                   DDS_DynamicDataOptionalNode *dstNode) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_copy";
  DDSLog_precondition(SUB, METHOD_NAME, srcTree == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, dstTree == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, srcNode == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, dstNode == (0), return DDS_BOOLEAN_FALSE);
  dropChildren(dstTree, dstNode);
  DDS_Boolean anySet = DDS_BOOLEAN_FALSE;
  if (!copyChildren(srcTree, dstTree, srcNode, dstNode, &anySet, 0, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  // A permanent, set member somewhere below means that the node leading to it must be permanent
  // too. Without one, dstNode keeps its flag.
  if (anySet) {
    dstNode->is_tmp = DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Unlike copy, this does not empty dstNode first, so copied children are merged by id with those
// present, and it leaves dstNode's own is_tmp to the caller. The output flag is only raised, so it
// must be initialized before the call.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_copyRecursive(DDS_DynamicDataOptionalMemberTree *srcTree,
                                                            DDS_DynamicDataOptionalMemberTree *dstTree,
                                                            DDS_DynamicDataOptionalNode *srcNode,
                                                            DDS_DynamicDataOptionalNode *dstNode,
                                                            DDS_Boolean *isAnOptionalMemberSet) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_copyRecursive";
  DDSLog_precondition(SUB, METHOD_NAME, srcTree == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, dstTree == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, srcNode == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, dstNode == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, isAnOptionalMemberSet == (0), return DDS_BOOLEAN_FALSE);
  return copyChildren(srcTree, dstTree, srcNode, dstNode, isAnOptionalMemberSet, 0, METHOD_NAME)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

// The comparison covers the two nodes' own ids and flags and also the siblings that follow them,
// not just their subtrees. The trees themselves are only checked for null.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_equals(DDS_DynamicDataOptionalMemberTree *leftTree,
                                                     DDS_DynamicDataOptionalMemberTree *rightTree,
                                                     DDS_DynamicDataOptionalNode *leftNode,
                                                     DDS_DynamicDataOptionalNode *rightNode) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_equals";
  DDSLog_precondition(SUB, METHOD_NAME,
                      leftTree == (0) || rightTree == (0) || leftNode == (0) || rightNode == (0),
                      return DDS_BOOLEAN_FALSE);
  return chainsEqual(leftNode, rightNode, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Returns false, changing nothing, when node is already permanent, and true for a temporary node
// even if it stays temporary. makePermanent works both ways: a set node raises it, and a flag
// already raised makes an unset node permanent. It is never lowered, so passing it on to the next
// call carries the decision along.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(DDS_DynamicDataOptionalMemberTree *self,
                                                                 DDS_DynamicDataOptionalNode *node,
                                                                 DDS_DynamicDataOptionalNode *parent,
                                                                 DDS_Boolean parentIsUnion,
                                                                 DDS_Boolean *makePermanent) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || node == (0) || makePermanent == (0), return DDS_BOOLEAN_FALSE);
  if (!node->is_tmp) {
    return DDS_BOOLEAN_FALSE;
  }
  if (node->is_set) {
    *makePermanent = DDS_BOOLEAN_TRUE;
  }
  if (*makePermanent) {
    // A union keeps one member node: the one being made permanent. Of the two it then holds, the
    // other one goes (the older one: the first child when it is permanent, else the second).
    if (parent != nullptr && parentIsUnion && parent->child != nullptr && parent->child->next != nullptr &&
        parent->child->next->next == nullptr) {
      Node *first = parent->child;
      Node *second = first->next;
      // With a permanent 3 and a temporary 7 where node is 7, 3 is deleted and 7 remains. The last
      // two cases apply only when node is neither of the children. Pointers to the deleted node
      // are invalid after this.
      Node *other = first == node ? second : second == node ? first : !first->is_tmp ? first : second;
      DDS_DynamicDataOptionalMemberTree_deleteNode(self, parent, other);
    }
    node->is_tmp = DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
