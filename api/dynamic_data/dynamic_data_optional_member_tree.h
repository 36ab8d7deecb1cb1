// The optional member tree: which optional members of a DynamicData sample are set. The serialized
// form alone cannot say it, so a sample whose type has optional members keeps a tree that mirrors
// the nesting of its members, one node per member id that is set (or that carries set members
// below it), shared with the sample's member views.
//
// The children of a node are linked through next in ascending member_id order, with no id twice;
// a node's children stand for members of the type of the member the node stands for; for elements
// of a sequence the id is the element's 1-based index. The root stands for the sample itself (id
// -1). A temporary node exists only for a member binding or for a required member that carries
// optional members of its own, until a set below or at it makes it permanent.
//
// Every node comes from the tree's own fast buffer pool (buffers of sizeof(node), aligned to
// alignof(node)), which grows by the tree's property and is freed with the tree. A tree and its
// nodes are used by one thread at a time. Walks over the tree go no deeper than
// QEX_CDR_TYPE_CODE_MAX_DEPTH + 1 levels, the deepest a tree of a type's members can be.
#pragma once

#include "containers/buffer_pool.h"
#include "korvane/dds_types.h"

struct DDS_DynamicDataOptionalNode {
  DDS_DynamicDataOptionalNode *next;   // next sibling
  DDS_DynamicDataOptionalNode *child;  // first child
  DDS_Boolean is_set;                  // the member is present (never for a required member)
  DDS_Boolean is_tmp;                  // made by a binding or for a required member, not yet confirmed
  DDS_Long member_id;                  // in the parent's type; the 1-based index of a sequence element
};

// The pool's growth (node counts; -1 maximum: unlimited, -1 increment: doubling) and whether removed
// nodes go back to the pool with their subtrees (1) or are only unlinked (0).
struct DDS_DynamicDataOptionalMemberTreeProperty {
  DDS_Long initial_node_count;
  DDS_Long max_node_count;
  DDS_Long incremental_node_count;
  DDS_Long release_nodes;
};

struct DDS_DynamicDataOptionalMemberTree {
  REDAFastBufferPool *pool;
  DDS_DynamicDataOptionalNode *root;
  DDS_DynamicDataOptionalMemberTreeProperty property;
};

// A tree holding only its root; null on failure (nothing is left allocated).
DDS_DynamicDataOptionalMemberTree *DDS_DynamicDataOptionalMemberTree_new(
    const DDS_DynamicDataOptionalMemberTreeProperty *property);
// Frees the pool, and with it every node, and the tree.
void DDS_DynamicDataOptionalMemberTree_delete(DDS_DynamicDataOptionalMemberTree *self);
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_getRoot(DDS_DynamicDataOptionalMemberTree *self);
// The child of parent with member_id; null as soon as a larger id (or the end) is met.
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_getNode(DDS_DynamicDataOptionalMemberTree *self,
                                                                       DDS_DynamicDataOptionalNode *parent,
                                                                       DDS_Long member_id);
// From node along next, the first node whose member_id is not below member_id; null at the end.
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_nodeAtOrAfter(DDS_DynamicDataOptionalNode *node,
                                                                             DDS_Long member_id);
// The child of parent with member_id: an existing one takes is_tmp (its set flag stays); a new one
// is linked in as the first child when hint is parent, right after hint for another hint (the
// caller's order: hint's id below member_id, the next one's above), in id order without a hint.
// A hint that does not fit the order is not used. Null when no node can be had from the pool.
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_assertChild(DDS_DynamicDataOptionalMemberTree *self,
                                                                           DDS_DynamicDataOptionalNode *parent,
                                                                           DDS_DynamicDataOptionalNode *hint,
                                                                           DDS_Long member_id, DDS_Boolean is_set,
                                                                           DDS_Boolean is_tmp);
// Returns node and every node after it along next to the pool, each one's subtree first when the
// tree releases nodes; their links are cleared.
void DDS_DynamicDataOptionalMemberTree_removeNode(DDS_DynamicDataOptionalMemberTree *self,
                                                  DDS_DynamicDataOptionalNode *node);
// Drops the children of node (returning them to the pool when the tree releases nodes).
void DDS_DynamicDataOptionalMemberTree_removeNodeChildren(DDS_DynamicDataOptionalMemberTree *self,
                                                          DDS_DynamicDataOptionalNode *node);
// Unlinks node from the children of parent and removes it with its subtree; returns parent's new
// first child when node was the first, else node's predecessor (null, nothing removed, when node is
// no child of parent).
DDS_DynamicDataOptionalNode *DDS_DynamicDataOptionalMemberTree_deleteNode(DDS_DynamicDataOptionalMemberTree *self,
                                                                          DDS_DynamicDataOptionalNode *parent,
                                                                          DDS_DynamicDataOptionalNode *node);
// Replaces the children of dstNode by a copy of the subtree under srcNode; when a set, permanent
// member was copied, dstNode becomes permanent. On failure dstNode is left without children.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_copy(DDS_DynamicDataOptionalMemberTree *srcTree,
                                                   DDS_DynamicDataOptionalMemberTree *dstTree,
                                                   DDS_DynamicDataOptionalNode *srcNode,
                                                   DDS_DynamicDataOptionalNode *dstNode);
// Copies the children of srcNode (with their subtrees) under dstNode; sets *isAnOptionalMemberSet
// when a set, permanent node was copied.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_copyRecursive(DDS_DynamicDataOptionalMemberTree *srcTree,
                                                            DDS_DynamicDataOptionalMemberTree *dstTree,
                                                            DDS_DynamicDataOptionalNode *srcNode,
                                                            DDS_DynamicDataOptionalNode *dstNode,
                                                            DDS_Boolean *isAnOptionalMemberSet);
// Whether the sibling chains from leftNode and rightNode hold the same ids and flags, pair by pair,
// with equal subtrees.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_equals(DDS_DynamicDataOptionalMemberTree *leftTree,
                                                     DDS_DynamicDataOptionalMemberTree *rightTree,
                                                     DDS_DynamicDataOptionalNode *leftNode,
                                                     DDS_DynamicDataOptionalNode *rightNode);

// One level of the update of temporary flags after a set: node is the set sample's (or an
// enclosing view's) node, parent its parent sample's node (null for a top-level sample) and
// parentIsUnion whether the parent's type is a union. Nothing changes for a node that is not
// temporary, and the result is false: the levels above need no update either. Otherwise a set node
// turns *makePermanent on; with it the node becomes permanent and, under a union whose node holds
// two member nodes (the new one and the one set before), the other one is deleted. True: the update
// goes on with the parent.
DDS_Boolean DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(DDS_DynamicDataOptionalMemberTree *self,
                                                                 DDS_DynamicDataOptionalNode *node,
                                                                 DDS_DynamicDataOptionalNode *parent,
                                                                 DDS_Boolean parentIsUnion,
                                                                 DDS_Boolean *makePermanent);
