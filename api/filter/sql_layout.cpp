/*
 * Works out how samples of a type known only at run time lie in memory. A first pass turns a type
 * code into a tree of nodes with alignments and pointer flags, keeping sorted union labels in a
 * separate map; a second pass walks that tree to assign offsets and sizes and, when asked, builds
 * the plug-in tree. Nodes borrow the type codes and label tables, so both must live until the
 * plug-in tree is built. The plug-in tree does not refer back to the nodes; it is then used to
 * bound out-of-line storage and to give a sample its default values.
 */
#include "api/filter/sql_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "api/base/api_log.h"
#include "api/filter/sql_deserialize.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SQL = DDS_SUBMODULE_MASK_SQL_FILTER;
// Inline size of whatever is held by pointer: pointer members, pointer aliases, elements of
// pointer arrays, and strings.
constexpr uint32_t P = DDS_SQL_LAYOUT_POINTER_SIZE;

const QEXLogMessage DDS_SQL_LAYOUT_LOG_INTERNAL_ERROR_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2A, 0x00),
                                                           "internal error: %s\n"};

// The shared value of a string that holds no characters yet.
const char kEmptyString[1] = "";

// Collects no exception, so callers have only the returned kind to judge by. Aliases are not
// followed; use resolvedKind where an alias must count as its target.
DDS_TCKind kindOf(const DDS_TypeCode *tc) { return DDS_TypeCode_kind(tc, nullptr); }

// The kinds that own a member list. For these kinds the plug-in's count_or_bound is the number of
// members, which deletePlugin, heapMax and initialize use as their loop limit.
bool isAggregate(DDS_TCKind k) {
  return k == DDS_TK_STRUCT || k == DDS_TK_UNION || k == DDS_TK_VALUE || k == DDS_TK_SPARSE;
}

// The kind of a type code with its aliases resolved.
DDS_TCKind resolvedKind(const DDS_TypeCode *tc) {
  // The bound of 64 steps ends the walk on an alias chain that loops; such a chain, like a missing
  // content type, yields DDS_TK_NULL.
  for (int depth = 0; tc != nullptr && depth < 64; ++depth) {
    DDS_TCKind k = kindOf(tc);
    if (k != DDS_TK_ALIAS) return k;
    tc = DDS_TypeCode_content_type(tc, nullptr);
  }
  return DDS_TK_NULL;
}

// Rounds up by division, so the alignment need not be a power of two: 13 with alignment 8 gives
// (13 + 7) / 8 * 8 = 16. Alignments 0 and 1 return the value unchanged, which also keeps 0 away
// from the division.
uint64_t alignUp(uint64_t value, uint64_t alignment) {
  if (alignment <= 1) return value;
  return (value + alignment - 1) / alignment * alignment;
}

void internalError(const char *method, const char *text) {
  DDSLog_error(SQL, method, &DDS_SQL_LAYOUT_LOG_INTERNAL_ERROR_s, text);
}

// Alignment of a primitive, enumeration, string or wide-string kind from the table; 0 for others.
DDS_UnsignedLong tableAlignment(DDS_TCKind k, const DDS_SqlTypeSupportAlignmentQos *q) {
  // Strings take the pointer entry because just their pointer lies inline. Enumerations and wide
  // characters share the four-byte entry with the long kinds, matching the 4 bytes primitiveSize
  // gives them.
  switch (k) {
    case DDS_TK_BOOLEAN: case DDS_TK_CHAR: case DDS_TK_OCTET: return q->one_byte;
    case DDS_TK_SHORT: case DDS_TK_USHORT: return q->two_byte;
    case DDS_TK_LONG: case DDS_TK_ULONG: case DDS_TK_ENUM: case DDS_TK_WCHAR: return q->four_byte;
    case DDS_TK_FLOAT: return q->float_;
    case DDS_TK_DOUBLE: return q->double_;
    case DDS_TK_LONGLONG: case DDS_TK_ULONGLONG: return q->eight_byte;
    case DDS_TK_LONGDOUBLE: return q->long_double;
    case DDS_TK_STRING: case DDS_TK_WSTRING: return q->pointer;
    default: return 0;
  }
}

// Inline size of a primitive, enumeration, string or wide-string kind; 0 for others.
uint32_t primitiveSize(DDS_TCKind k) {
  // The 0 for other kinds doubles as a support test: TreeBuilder::build rejects a leaf whose size
  // is 0. A kind added here needs an entry in tableAlignment as well.
  switch (k) {
    case DDS_TK_BOOLEAN: case DDS_TK_CHAR: case DDS_TK_OCTET: return 1;
    case DDS_TK_SHORT: case DDS_TK_USHORT: return 2;
    case DDS_TK_LONG: case DDS_TK_ULONG: case DDS_TK_ENUM: case DDS_TK_WCHAR: case DDS_TK_FLOAT: return 4;
    case DDS_TK_DOUBLE: case DDS_TK_LONGLONG: case DDS_TK_ULONGLONG: return 8;
    case DDS_TK_LONGDOUBLE: return DDS_SQL_LAYOUT_LONG_DOUBLE_SIZE;
    case DDS_TK_STRING: case DDS_TK_WSTRING: return P;
    default: return 0;
  }
}

// The alignment a contained node gives its array or alias: a union whose members align less than
// its discriminator gives the discriminator's.
DDS_UnsignedLong containedAlignment(const DDS_SqlTypeSupport_DynamicType *c) {
  // A union node's own alignment covers its members alone; the discriminator's stays on the
  // contained node. For a union of octets (1) with a long discriminator (4), the array or alias
  // around it must therefore take 4.
  if (kindOf(c->type_code) == DDS_TK_UNION && c->contained != nullptr && c->alignment < c->contained->alignment) {
    return c->contained->alignment;
  }
  return c->alignment;
}

// ---------------------------------------------------------------------------------------------
// Dynamic type tree
// ---------------------------------------------------------------------------------------------
struct TreeBuilder {
  // Borrowed for the duration of one build, as is the map.
  const DDS_SqlTypeSupportAlignmentQos *qos;
  // Receives the label tables and owns them; the nodes just point into it.
  DDS_SqlTypeSupportGlobalUnionMap *map;
  const char *method;
  // Nesting level of the current build call, shared by the whole recursion.
  int depth = 0;

  DDS_SqlTypeSupport_DynamicType *build(const DDS_TypeCode *tc);
  bool buildMembers(DDS_SqlTypeSupport_DynamicType *node, DDS_TCKind kind);
  bool buildLabels(DDS_SqlTypeSupport_DynamicType *node);
};

// Flattens the labels of all union members into (label, member index) pairs sorted by label, so
// that Layout::unionDefaults can search them by bisection. With labels 5 and 2 on member 0 and
// label 3 on member 1, the table reads: count 3, then 2 for member 0, 3 for member 1, 5 for member
// 0.
bool TreeBuilder::buildLabels(DDS_SqlTypeSupport_DynamicType *node) {
  const DDS_TypeCode *tc = node->type_code;
  DDS_ExceptionCode_t ex = 0;
  DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &ex);
  if (ex != 0) {
    internalError(method, "error retrieving member count");
    return false;
  }
  std::vector<DDS_SqlTypeSupport_DynamicTypeLabel> labels;
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    DDS_UnsignedLong n = DDS_TypeCode_member_label_count(tc, i, &ex);
    if (ex != 0) {
      internalError(method, "error finding union label");
      return false;
    }
    for (DDS_UnsignedLong j = 0; j < n; ++j) {
      DDS_Long label = DDS_TypeCode_member_label(tc, i, j, &ex);
      if (ex != 0) {
        internalError(method, "error finding union label");
        return false;
      }
      labels.push_back({label, i});
    }
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto &a, const auto &b) { return a.label < b.label; });
  // The map owns the table, so an error later in the build leaves it there until the map is
  // deleted.
  DDS_SqlTypeSupport_DynamicTypeLabel *table =
      DDS_SqlTypeSupportGlobalUnionMap_add(map, static_cast<DDS_UnsignedLong>(labels.size()));
  if (table == nullptr) {
    internalError(method, "mtype: out of memory");
    return false;
  }
  // Entry 0 already holds the label count, written by the map, so the pairs start at entry 1.
  for (size_t i = 0; i < labels.size(); ++i) table[i + 1] = labels[i];
  node->labels = table;
  return true;
}

// Creates one member node per member that gets a place in the layout and raises the aggregate's
// alignment to the largest among them. A failure leaves the members made so far attached to the
// node; build then frees them with it.
bool TreeBuilder::buildMembers(DDS_SqlTypeSupport_DynamicType *node, DDS_TCKind kind) {
  const DDS_TypeCode *tc = node->type_code;
  DDS_ExceptionCode_t ex = 0;
  DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &ex);
  if (ex != 0) {
    internalError(method, "unable to onbtain member count");
    return false;
  }
  bool sparse = kind == DDS_TK_SPARSE;
  std::vector<DDS_UnsignedLong> laid;
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    // A sparse member gets a place when it is required and has exactly one representation. Since
    // others are skipped, an index into node->members can differ from the type code's member index
    // for sparse types; for the other kinds the two agree.
    if (sparse && (!DDS_TypeCode_is_member_required(tc, i, nullptr) ||
                   DDS_TypeCode_member_representation_count(tc, i, nullptr) != 1)) {
      continue;
    }
    laid.push_back(i);
  }
  // A type with no laid-out member keeps a null member array.
  if (!laid.empty() && !QEXOsapiHeap_allocateArray(&node->members, laid.size(), "DDS_SqlTypeSupport_DynamicTypeMember*")) {
    internalError(method, "out of memory");
    return false;
  }
  DDS_UnsignedLong unionAlignment = 0;
  for (DDS_UnsignedLong index : laid) {
    DDS_SqlTypeSupport_DynamicTypeMember *m = nullptr;
    if (!QEXOsapiHeap_allocateStructure(&m, "DDS_SqlTypeSupport_DynamicTypeMember")) {
      internalError(method, "out of memory");
      return false;
    }
    // Attached before it is filled in, so that each failing return below leaves the member
    // reachable for deleteNode. This relies on the allocated structure starting out zeroed, as
    // does the count being incremented here.
    node->members[node->member_count++] = m;
    const DDS_TypeCode *mtc = sparse ? DDS_TypeCode_member_representation_type(tc, index, 0, &ex)
                                     : DDS_TypeCode_member_type(tc, index, &ex);
    if (mtc == nullptr || ex != 0) {
      internalError(method, "out of memory");
      return false;
    }
    m->type_code = mtc;
    m->id = DDS_TypeCode_member_id(tc, index, nullptr);
    // Two sources make a member a pointer: the type's own declaration, or being optional in a
    // struct or value type, where a null pointer can stand for absence. An optional string needs
    // no second pointer because its inline form is one already; the kind is resolved first so an
    // alias of a string counts as a string.
    bool declaredPointer = (sparse ? DDS_TypeCode_is_member_representation_pointer(tc, index, 0, nullptr)
                                   : DDS_TypeCode_is_member_pointer(tc, index, nullptr)) != 0;
    bool optional = kind != DDS_TK_UNION && !DDS_TypeCode_is_member_required(tc, index, nullptr);
    m->is_optional = optional ? 1 : 0;
    DDS_TCKind rk = resolvedKind(mtc);
    bool pointer = declaredPointer ||
                   (optional && (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE) && rk != DDS_TK_STRING &&
                    rk != DDS_TK_WSTRING);
    // Recursion into the member's type; it logs its own failure, so none is logged here.
    m->type = build(mtc);
    if (m->type == nullptr) return false;
    // Aliases are left unresolved here on purpose of the checks below: an alias of an array keeps
    // the pointer on the member, while a direct array moves it to its elements.
    DDS_TCKind mk = kindOf(mtc);
    if (pointer && mk == DDS_TK_ARRAY) {
      // An array of pointer elements lies in place.
      m->type->is_pointer = 1;
      // The pointer flag moves from the member to the array node, whose stride becomes one
      // pointer. An optional array of 3 longs thus takes three inline pointers, and the array
      // aligns as a pointer rather than as a long.
      m->type->alignment = qos->pointer;
      pointer = false;
    }
    m->is_pointer = pointer ? 1 : 0;
    if (pointer || mk == DDS_TK_SEQUENCE) {
      m->alignment = qos->pointer;
    } else if (mk == DDS_TK_UNION) {
      // The union node's alignment leaves out its discriminator, so the larger of the two is taken
      // here; otherwise a union of octets with a long discriminator could start at an odd offset.
      m->alignment = std::max(m->type->alignment, m->type->contained != nullptr ? m->type->contained->alignment : 0u);
    } else {
      m->alignment = m->type->alignment;
    }
    unionAlignment = std::max(unionAlignment, m->alignment);
  }
  // The node may already carry its base type's alignment, set in build; taking the maximum keeps a
  // derived type at least as strictly aligned as its base.
  node->alignment = std::max(node->alignment, unionAlignment);
  return true;
}

// Builds the node for one type code together with everything below it: base type, discriminator or
// content, members and labels. Returns null after logging, with the partial subtree freed, so
// callers need not clean up.
DDS_SqlTypeSupport_DynamicType *TreeBuilder::build(const DDS_TypeCode *tc) {
  // The limit of 100 levels makes a type code that refers back to itself end in an error instead
  // of endless recursion. The guard is not yet in place here, so the count is taken back by hand.
  if (++depth > 100) {
    --depth;
    internalError(method, "type nesting too deep");
    return nullptr;
  }
  // Restores the depth on every return below, so that siblings are counted at the same level and
  // depth measures nesting, not the number of nodes.
  struct DepthGuard {
    int &d;
    ~DepthGuard() { --d; }
  } guard{depth};
  DDS_SqlTypeSupport_DynamicType *node = nullptr;
  if (!QEXOsapiHeap_allocateStructure(&node, "DDS_SqlTypeSupport_DynamicType")) {
    internalError(method, "mtype: out of memory");
    return nullptr;
  }
  // The pointer is kept, not a copy: the layout pass reads lengths, labels and ordinals through
  // it, so the type code must outlive the tree.
  node->type_code = tc;
  DDS_TCKind kind = kindOf(tc);
  DDS_ExceptionCode_t ex = 0;
  bool ok = true;
  switch (kind) {
    case DDS_TK_STRUCT: case DDS_TK_VALUE: case DDS_TK_SPARSE: case DDS_TK_UNION: {
      // Of the aggregates, just value and sparse types are asked for a base.
      if (kind != DDS_TK_STRUCT && kind != DDS_TK_UNION) {
        const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(tc, &ex);
        if (ex != 0) {
          internalError(method, "unable to obtain base of VALUE or SPARSE type");
          ok = false;
          break;
        }
        if (base != nullptr) {
          node->parent = build(base);
          if (node->parent == nullptr) {
            ok = false;
            break;
          }
          // Starting from the base's alignment makes the final padding of the derived type satisfy
          // the base's members too.
          node->alignment = node->parent->alignment;
        }
      }
      if (kind == DDS_TK_UNION) {
        const DDS_TypeCode *disc = DDS_TypeCode_discriminator_type(tc, &ex);
        // For a union, contained is the discriminator's node; for aliases, sequences and arrays it
        // is the content's.
        node->contained = disc != nullptr ? build(disc) : nullptr;
        if (node->contained == nullptr) {
          // When the discriminator's type exists but could not be built, the recursive call has
          // already logged the reason.
          if (disc == nullptr) internalError(method, "mtype: out of memory");
          ok = false;
          break;
        }
      }
      // A union's labels refer to members by index; these agree with node->members because union
      // members are never skipped.
      ok = buildMembers(node, kind) && (kind != DDS_TK_UNION || buildLabels(node));
      break;
    }
    case DDS_TK_ALIAS: case DDS_TK_SEQUENCE: case DDS_TK_ARRAY: {
      // An array's pointer flag is not decided here: buildMembers sets it later on the array node
      // when the member that holds the array is a pointer.
      if (kind == DDS_TK_ALIAS) node->is_pointer = DDS_TypeCode_is_alias_pointer(tc, nullptr) ? 1 : 0;
      const DDS_TypeCode *content = DDS_TypeCode_content_type(tc, &ex);
      node->contained = content != nullptr ? build(content) : nullptr;
      if (node->contained == nullptr) {
        if (content == nullptr) internalError(method, "mtype: out of memory");
        ok = false;
        break;
      }
      // A sequence or pointer alias is stored behind a pointer and aligns as one, whatever it
      // contains. An array or plain alias takes over the alignment of its content.
      node->alignment = (kind == DDS_TK_SEQUENCE || node->is_pointer) ? qos->pointer : containedAlignment(node->contained);
      break;
    }
    default:
      if (primitiveSize(kind) == 0) {
        internalError(method, "fatal error: unable to determine type");
        ok = false;
        break;
      }
      node->alignment = tableAlignment(kind, qos);
      break;
  }
  // One exit for all failures inside the switch; it frees what has been attached to this node so
  // far.
  if (!ok) {
    DDS_SqlTypeSupport_delete_dynamic_type(node);
    return nullptr;
  }
  return node;
}

// Frees a subtree, complete or partial. The labels belong to the union map and the type codes to
// the caller, so neither is touched.
void deleteNode(DDS_SqlTypeSupport_DynamicType *node) {
  if (node == nullptr) return;
  for (DDS_UnsignedLong i = 0; i < node->member_count; ++i) {
    DDS_SqlTypeSupport_DynamicTypeMember *m = node->members[i];
    if (m == nullptr) continue;
    deleteNode(m->type);
    QEXOsapiHeap_freeStructure(m);
  }
  if (node->members != nullptr) QEXOsapiHeap_freeArray(node->members);
  deleteNode(node->contained);
  deleteNode(node->parent);
  QEXOsapiHeap_freeStructure(node);
}

// ---------------------------------------------------------------------------------------------
// Layout: sizes and offsets, and (with a plug-in to fill) the plug-in tree
// ---------------------------------------------------------------------------------------------
struct Layout {
  // Handed to each plug-in as it stands; may be null when just sizes are wanted.
  REDADynamicBufferManager *bufferManager;
  const char *method;
  bool build;  // false: sizes only

  // Lays the node out starting at the absolute offset start; *size its inline size.
  bool lay(const DDS_SqlTypeSupport_DynamicType *node, uint64_t start, uint64_t *size, DDS_SqlTypePlugin **out);
  // Chooses the discriminator value and the member that a default sample of a union starts with.
  bool unionDefaults(const DDS_SqlTypeSupport_DynamicType *node, DDS_SqlTypePlugin *plugin);
};

// Sizes are computed in 64 bits and checked against the layout's maximum before being narrowed to
// DDS_UnsignedLong.
bool fits(uint64_t size) { return size <= DDS_SQL_LAYOUT_SIZE_MAX; }

// One recursive walk serves both modes, so sizes reported alone agree with those of the plug-ins.
// When building, each plug-in is attached to its parent as soon as it is allocated; a failure
// returns without freeing, and the caller of the outermost call frees the partial tree from its
// root. The size is set on success alone.
bool Layout::lay(const DDS_SqlTypeSupport_DynamicType *node, uint64_t start, uint64_t *size, DDS_SqlTypePlugin **out) {
  DDS_TCKind kind = kindOf(node->type_code);
  DDS_SqlTypePlugin *plugin = nullptr;
  if (build) {
    if (!QEXOsapiHeap_allocateStructure(&plugin, "DDS_SqlTypePlugin")) {
      internalError(method, "type->type_plugin: out of memory");
      return false;
    }
    *out = plugin;
    // Set to -1 because 0 is a valid member position; -1 means there is no such member.
    plugin->default_index = -1;
    plugin->initial_member = -1;
    if (isAggregate(kind) && node->member_count > 0 &&
        !QEXOsapiHeap_allocateArray(&plugin->member, node->member_count, "DDS_SqlTypePluginMember*")) {
      internalError(method, "plugin->member: out of memory");
      return false;
    }
  }
  uint64_t total = 0;
  // running is an absolute position, so that padding follows from where the node really starts;
  // total is the node's own inline size.
  uint64_t running = start;
  if (node->parent != nullptr) {
    uint64_t baseSize = 0;
    // The base occupies the front of the derived type, starting at the same position.
    if (!lay(node->parent, start, &baseSize, build ? &plugin->parent_plugin : nullptr)) {
      if (build) internalError(method, "failed to create parent plugin");
      return false;
    }
    running += baseSize;
    total = baseSize;
  }
  // Member offsets count from the end of the base, not from the start of the whole type. With a
  // base of 8 bytes, the first derived member has offset 0 and lies at byte 8; initialize adds the
  // base's size back.
  const uint64_t origin = running;
  if (build) {
    plugin->kind = kind;
    plugin->is_pointer = node->is_pointer;
    plugin->extensibility = DDS_TypeCode_extensibility_kind(node->type_code, nullptr);
    plugin->buffer_manager = bufferManager;
    if (!DDS_SqlTypePlugin_get_kind_operations(kind, &plugin->deserialize, &plugin->get_buffer)) {
      internalError(method, "failed to get type information");
      return false;
    }
    // count_or_bound has a meaning per kind: the maximum length for strings and sequences, the
    // first ordinal for enumerations, and the member count for aggregates.
    if (kind == DDS_TK_STRING || kind == DDS_TK_WSTRING || kind == DDS_TK_SEQUENCE) {
      plugin->count_or_bound = DDS_TypeCode_length(node->type_code, nullptr);
    } else if (kind == DDS_TK_ENUM) {
      DDS_ExceptionCode_t ex = 0;
      // The first enumerator's ordinal is kept because initialize writes it as the default value.
      DDS_Long ordinal = DDS_TypeCode_member_ordinal(node->type_code, 0, &ex);
      if (ex != 0) {
        internalError(method, "failed to get enum member ordinal");
        return false;
      }
      plugin->count_or_bound = static_cast<DDS_UnsignedLong>(ordinal);
    } else if (isAggregate(kind)) {
      plugin->count_or_bound = node->member_count;
    }
  }
  switch (kind) {
    case DDS_TK_UNION: case DDS_TK_SEQUENCE: case DDS_TK_ARRAY: case DDS_TK_ALIAS: {
      uint64_t containedSize = 0;
      // Laid out from 0 because the content's size alone is needed here; its position inside this
      // node is handled separately.
      if (!lay(node->contained, 0, &containedSize, build ? &plugin->contained_plugin : nullptr)) {
        if (build) internalError(method, "contained_plugin");
        return false;
      }
      if (kind == DDS_TK_UNION) {
        if (build) {
          DDS_ExceptionCode_t ex = 0;
          plugin->default_index = DDS_TypeCode_default_index(node->type_code, &ex);
          if (ex != 0) {
            internalError(method, "failed to get default union index");
            return false;
          }
          // An index outside the member list means the union has no default member and is folded
          // into -1, the one value the later code tests for.
          if (plugin->default_index < 0 || static_cast<DDS_UnsignedLong>(plugin->default_index) >= node->member_count) {
            plugin->default_index = -1;
          }
        }
        // The discriminator lies first and the members begin after it, rounded up to the strictest
        // member alignment. A long discriminator (4) before a union that holds a double (8) puts
        // the first member at byte 8.
        running = start + alignUp(containedSize, node->alignment);
      } else if (kind == DDS_TK_ARRAY) {
        // The element size needs no extra padding between elements: an aggregate's size is already
        // rounded up to its alignment below.
        uint64_t count = DDS_TypeCode_element_count(node->type_code, nullptr);
        uint64_t stride = node->is_pointer ? P : containedSize;
        // Dividing the maximum by the count tests the product without computing it, so the
        // multiplication below cannot overflow. A count of 0 skips the division and gives size 0.
        if (count != 0 && stride > DDS_SQL_LAYOUT_SIZE_MAX / count) {
          internalError(method, "type size exceeds the layout's maximum");
          return false;
        }
        total = count * stride;
        if (build) plugin->element_count = static_cast<DDS_UnsignedLong>(count);
      } else if (kind == DDS_TK_SEQUENCE) {
        // Just the fixed header lies inline, however long the sequence may grow; the element's
        // plug-in was still built above, as heapMax needs its size.
        total = DDS_SQL_LAYOUT_SEQUENCE_SIZE;
      } else {
        total = node->is_pointer ? P : containedSize;
      }
      break;
    }
    default:
      if (!isAggregate(kind)) total = primitiveSize(kind);
      break;
  }
  if (isAggregate(kind)) {
    for (DDS_UnsignedLong i = 0; i < node->member_count; ++i) {
      const DDS_SqlTypeSupport_DynamicTypeMember *m = node->members[i];
      // Members of a union go through the same loop and get storage of their own instead of
      // overlapping. With a 4-byte discriminator, a long and a double aligned to 8, the long lies
      // at 8, the double at 16, and the union takes 24 bytes.
      running = alignUp(running, m->alignment);
      uint64_t memberSize = 0;
      DDS_SqlTypePluginMember *pm = nullptr;
      if (build) {
        if (!QEXOsapiHeap_allocateStructure(&pm, "DDS_SqlTypePluginMember")) {
          internalError(method, "plugin->member: out of memory");
          return false;
        }
        plugin->member[i] = pm;
        pm->id = m->id;
        // For a union the origin is its start, so these offsets include the discriminator.
        pm->offset = static_cast<DDS_UnsignedLong>(running - origin);
        pm->is_pointer = m->is_pointer;
        pm->is_optional = m->is_optional;
        pm->sparse_id = static_cast<DDS_UnsignedShort>(m->id);
      }
      // What a pointer refers to lies in a block of its own, so it is laid out from 0 and adds one
      // pointer to this type, not its size.
      if (!lay(m->type, m->is_pointer ? 0 : running, &memberSize, build ? &pm->type_plugin : nullptr)) return false;
      running += m->is_pointer ? P : memberSize;
      // Checked after each member, so that a long member list cannot build up a sum far beyond the
      // maximum before it is noticed.
      if (!fits(running)) {
        internalError(method, "type size exceeds the layout's maximum");
        return false;
      }
      if (build && kind == DDS_TK_UNION) {
        DDS_ExceptionCode_t ex = 0;
        // The loop index is valid as a type-code index because no union member is left out of the
        // tree.
        DDS_UnsignedLong n = DDS_TypeCode_member_label_count(node->type_code, i, &ex);
        pm->label_count = n;
        // A single label is stored in the member itself; the array is allocated just for two or
        // more, and deletePlugin frees it.
        if (n == 1) {
          pm->label = DDS_TypeCode_member_label(node->type_code, i, 0, &ex);
        } else if (n > 1) {
          if (!QEXOsapiHeap_allocateArray(&pm->labels, n, "DDS_Long")) {
            internalError(method, "plugin->member: out of memory");
            return false;
          }
          for (DDS_UnsignedLong j = 0; j < n; ++j) pm->labels[j] = DDS_TypeCode_member_label(node->type_code, i, j, &ex);
        }
      }
    }
    // Has to run before the sort below: the label table names members by their declared positions.
    if (build && kind == DDS_TK_UNION && !unionDefaults(node, plugin)) return false;
    if (kind == DDS_TK_UNION) {
      // The discriminator's alignment is missing from node->alignment, so it is added here for the
      // padding at the end.
      running = alignUp(running, std::max<uint64_t>(node->alignment, node->contained->alignment));
    } else if (node->alignment != 0) {
      // Padding at the end keeps array elements aligned: a long followed by an octet ends at 5 and
      // is rounded up to 8.
      running = alignUp(running, node->alignment);
    }
    total += running - origin;
    if (build && plugin->extensibility == DDS_MUTABLE_EXTENSIBILITY && node->member_count > 1) {
      // Sorted by id for the parameter-list reader's binary search; the union's positions follow.
      DDS_SqlTypePluginMember *defaultMember = plugin->default_index >= 0 ? plugin->member[plugin->default_index] : nullptr;
      // The members are remembered by address, since sorting moves them to other positions while
      // their offsets stay as assigned. With ids 7 and 3 and default position 0, the default
      // member ends up at position 1. After this, positions no longer match the declaration order.
      DDS_SqlTypePluginMember *initialMember = plugin->initial_member >= 0 ? plugin->member[plugin->initial_member] : nullptr;
      std::stable_sort(plugin->member, plugin->member + node->member_count,
                       [](const DDS_SqlTypePluginMember *a, const DDS_SqlTypePluginMember *b) { return a->id < b->id; });
      for (DDS_UnsignedLong i = 0; i < node->member_count; ++i) {
        if (plugin->member[i] == defaultMember) plugin->default_index = static_cast<DDS_Long>(i);
        if (plugin->member[i] == initialMember) plugin->initial_member = static_cast<DDS_Long>(i);
      }
    }
  }
  // Repeated here because a base and the derived members can each fit while their sum does not.
  if (!fits(total)) {
    internalError(method, "type size exceeds the layout's maximum");
    return false;
  }
  if (build) plugin->size = static_cast<DDS_UnsignedLong>(total);
  *size = total;
  return true;
}

// The largest value of a discriminator kind; false for a kind without one.
bool discriminatorMaximum(DDS_TCKind k, uint64_t *max) {
  // For signed kinds this is the largest positive value, as the search in unionDefaults runs
  // upward from 0. Enumerations are absent because their values are not a continuous range and are
  // searched by ordinal.
  switch (k) {
    case DDS_TK_SHORT: *max = 0x7FFF; return true;
    case DDS_TK_LONG: *max = 0x7FFFFFFF; return true;
    case DDS_TK_USHORT: *max = 0xFFFF; return true;
    case DDS_TK_ULONG: case DDS_TK_WCHAR: *max = 0xFFFFFFFFu; return true;
    case DDS_TK_BOOLEAN: *max = 1; return true;
    case DDS_TK_CHAR: *max = 0xFF; return true;
    case DDS_TK_LONGLONG: *max = 0x7FFFFFFFFFFFFFFFull; return true;
    case DDS_TK_ULONGLONG: *max = 0xFFFFFFFFFFFFFFFFull; return true;
    default: return false;
  }
}

// With no default member, picks the lowest label and its member. With one, looks for a
// discriminator value that no label uses, so that the value really selects the default member.
// Each path returns true: an error here is logged and leaves discriminator 0 with the default
// member.
bool Layout::unionDefaults(const DDS_SqlTypeSupport_DynamicType *node, DDS_SqlTypePlugin *plugin) {
  const DDS_SqlTypeSupport_DynamicTypeLabel *table = node->labels;
  // Entry 0 of the table holds the number of labels, not a label.
  const DDS_UnsignedLong labelCount = table != nullptr ? static_cast<DDS_UnsignedLong>(table[0].label) : 0;
  const DDS_SqlTypeSupport_DynamicType *disc = node->contained;
  while (disc != nullptr && kindOf(disc->type_code) == DDS_TK_ALIAS) disc = disc->contained;
  const DDS_TCKind dk = disc != nullptr ? kindOf(disc->type_code) : DDS_TK_NULL;
  // A 32-bit label as the discriminator's value: signed kinds extend its sign.
  auto widen = [dk](DDS_Long label) -> DDS_LongLong {
    // Sign extension is applied for DDS_TK_LONGLONG alone. Label -1 becomes 4294967295 for the
    // other kinds; for those of 32 bits or fewer, writeDiscriminator cuts it back to the same low
    // bits, so a long still reads -1.
    return dk == DDS_TK_LONGLONG ? static_cast<DDS_LongLong>(label)
                                 : static_cast<DDS_LongLong>(static_cast<uint32_t>(label));
  };
  auto isLabel = [&](int64_t value) {
    // Labels are 32-bit, so a wider value cannot be one. Without this test the cast would drop its
    // upper bits, and 4294967301 would match label 5.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    const DDS_SqlTypeSupport_DynamicTypeLabel *first = table + 1, *last = table + 1 + labelCount;
    // The bisection depends on the signed ascending order that buildLabels established.
    auto it = std::lower_bound(first, last, static_cast<DDS_Long>(value),
                               [](const DDS_SqlTypeSupport_DynamicTypeLabel &e, DDS_Long v) { return e.label < v; });
    return it != last && it->label == static_cast<DDS_Long>(value);
  };
  // Finds the declared position of the member that carries a label, or -1 if no member does.
  auto labelled = [&](DDS_Long value) -> DDS_Long {
    for (DDS_UnsignedLong i = 1; i <= labelCount; ++i) {
      if (table[i].label == value) return static_cast<DDS_Long>(table[i].member_index);
    }
    return -1;
  };
  plugin->default_discriminator = 0;
  if (plugin->default_index < 0) {
    // Neither a default member nor labels: initial_member stays -1, and initialize then writes
    // just the discriminator.
    if (labelCount == 0) return true;
    DDS_UnsignedLong best = 1;
    for (DDS_UnsignedLong i = 2; i <= labelCount; ++i) {
      // Compared as unsigned, unlike the order of the table, so negative labels rank last: of -1
      // and 3, label 3 wins.
      if (static_cast<uint32_t>(table[i].label) < static_cast<uint32_t>(table[best].label)) best = i;
    }
    plugin->initial_member = static_cast<DDS_Long>(table[best].member_index);
    plugin->default_discriminator = widen(table[best].label);
    return true;
  }
  plugin->initial_member = plugin->default_index;
  if (dk == DDS_TK_ENUM) {
    DDS_ExceptionCode_t ex = 0;
    DDS_UnsignedLong count = DDS_TypeCode_member_count(disc->type_code, &ex);
    if (ex != 0) {
      internalError(method, "error retrieving member count");
      return true;
    }
    // Takes the first enumerator, in declaration order, that has no label: with ordinals 0, 1, 2
    // and labels 0 and 1 the result is 2.
    for (DDS_UnsignedLong i = 0; i < count; ++i) {
      DDS_Long ordinal = DDS_TypeCode_member_ordinal(disc->type_code, i, &ex);
      if (ex != 0) {
        internalError(method, "error retrieving member ordinal");
        return true;
      }
      if (!isLabel(ordinal)) {
        plugin->default_discriminator = ordinal;
        return true;
      }
    }
    // Each enumerator has a label, so no valid value selects the default member; the lowest label
    // and its member are used instead.
    if (labelCount > 0) {
      plugin->default_discriminator = table[1].label;
      plugin->initial_member = static_cast<DDS_Long>(table[1].member_index);
    }
    return true;
  }
  uint64_t max = 0;
  // A discriminator kind without a known range keeps the value 0 set above.
  if (!discriminatorMaximum(dk, &max)) {
    internalError(method, "error retrieving min and max values");
    return true;
  }
  // Among labelCount + 1 candidates one is free unless the labels cover the kind's whole range.
  for (uint64_t v = 0; v <= max && v <= labelCount; ++v) {
    // Walks up from 0 to the first unlabelled value: labels 0, 1 and 3 give 2.
    int64_t asLabel = static_cast<int64_t>(v);
    // Unsigned 32-bit values above 0x7FFFFFFF are stored as negative labels, so the candidate is
    // converted the same way before it is looked up.
    if (dk == DDS_TK_ULONG || dk == DDS_TK_WCHAR) asLabel = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (!isLabel(asLabel)) {
      plugin->default_discriminator = static_cast<DDS_LongLong>(v);
      return true;
    }
  }
  // Reached when the labels cover the whole range, such as a boolean with labels 0 and 1. The
  // discriminator is then 0, so the initial member must be the one labelled 0 for the two to
  // agree.
  DDS_Long zeroMember = labelled(0);
  plugin->default_discriminator = 0;
  if (zeroMember >= 0) plugin->initial_member = zeroMember;
  return true;
}

// Copes with the partial trees a failed lay leaves behind, in which member slots and sub-plug-ins
// can still be null. The buffer manager is borrowed and stays.
void deletePlugin(DDS_SqlTypePlugin *plugin) {
  if (plugin == nullptr) return;
  if (plugin->member != nullptr) {
    // Valid as the member count because just aggregates have a member array. If the base failed
    // first, the count is still 0 and no member exists yet.
    for (DDS_UnsignedLong i = 0; i < plugin->count_or_bound; ++i) {
      DDS_SqlTypePluginMember *m = plugin->member[i];
      if (m == nullptr) continue;
      deletePlugin(m->type_plugin);
      if (m->labels != nullptr) QEXOsapiHeap_freeArray(m->labels);
      QEXOsapiHeap_freeStructure(m);
    }
    QEXOsapiHeap_freeArray(plugin->member);
  }
  deletePlugin(plugin->contained_plugin);
  deletePlugin(plugin->parent_plugin);
  QEXOsapiHeap_freeStructure(plugin);
}

// Saturates instead of failing, so heapMax reports the layout's maximum for a type whose true
// bound is larger.
uint64_t capped(uint64_t v) { return v > DDS_SQL_LAYOUT_SIZE_MAX ? DDS_SQL_LAYOUT_SIZE_MAX : v; }

// Adds up the largest amount of storage a sample can need outside its inline part: string
// characters, sequence elements and the targets of pointers. isPointer tells whether this node is
// itself reached through a pointer.
uint64_t heapMax(const DDS_SqlTypePlugin *plugin, bool isPointer, int depth) {
  const char *const METHOD = "DDS_SqlTypeSupport_DynamicType_calculate_heap_max_size";
  // Nesting beyond this depth counts as the largest possible size, erring on the high side.
  if (depth > 200) return DDS_SQL_LAYOUT_SIZE_MAX;
  uint64_t total = 0;
  // A node stored inline adds nothing for itself, as its bytes are part of its holder's size; one
  // behind a pointer adds its inline size plus 7.
  if (isPointer && plugin->kind != DDS_TK_ARRAY) total = capped(uint64_t{plugin->size} + 7);
  switch (plugin->kind) {
    case DDS_TK_SHORT: case DDS_TK_LONG: case DDS_TK_USHORT: case DDS_TK_ULONG: case DDS_TK_FLOAT:
    case DDS_TK_DOUBLE: case DDS_TK_BOOLEAN: case DDS_TK_CHAR: case DDS_TK_OCTET: case DDS_TK_ENUM:
    case DDS_TK_LONGLONG: case DDS_TK_ULONGLONG: case DDS_TK_LONGDOUBLE: case DDS_TK_WCHAR:
      break;
    case DDS_TK_STRING:
      // A string bound of 10 gives 12 bytes here; a wide string of the same bound gives 4 * 10 + 8
      // = 48.
      total = capped(total + uint64_t{plugin->count_or_bound} + 2);
      break;
    case DDS_TK_WSTRING:
      total = capped(total + 4 * uint64_t{plugin->count_or_bound} + 8);
      break;
    case DDS_TK_SEQUENCE: {
      // Pointer flags are set on aliases and arrays alone when the tree is built, so a sequence
      // that has one breaks a precondition.
      if (plugin->is_pointer) {
        DDSLog_error(SQL, METHOD, &QEX_LOG_PRECONDITION_s, "plugin->is_pointer");
        return 0;
      }
      const DDS_SqlTypePlugin *e = plugin->contained_plugin;
      // Elements live outside the sequence header, so each counts with its inline size plus
      // whatever it needs itself. At most 4 longs give 4 * 4 + 7 = 23 bytes.
      uint64_t element = capped(uint64_t{e->size} + heapMax(e, false, depth + 1));
      total = capped(total + capped(element * plugin->count_or_bound) + 7);
      break;
    }
    case DDS_TK_ARRAY: {
      // Elements stored in place are already in the array's inline size; the array's pointer flag
      // is passed on so that pointer elements each add their target.
      uint64_t element = heapMax(plugin->contained_plugin, plugin->is_pointer != 0, depth + 1);
      total = capped(total + capped(element * plugin->element_count));
      break;
    }
    case DDS_TK_STRUCT: case DDS_TK_UNION: case DDS_TK_VALUE: case DDS_TK_SPARSE:
      if (plugin->parent_plugin != nullptr) total = capped(total + heapMax(plugin->parent_plugin, false, depth + 1));
      // All members of a union are added, not just the largest, in line with the layout, which
      // gives each its own storage.
      for (DDS_UnsignedLong i = 0; i < plugin->count_or_bound; ++i) {
        const DDS_SqlTypePluginMember *m = plugin->member[i];
        total = capped(total + heapMax(m->type_plugin, m->is_pointer != 0, depth + 1));
      }
      break;
    case DDS_TK_ALIAS:
      total = capped(total + heapMax(plugin->contained_plugin, plugin->is_pointer != 0, depth + 1));
      break;
    default:
      DDSLog_error(SQL, METHOD, &QEX_LOG_PRECONDITION_s, "((DDS_Boolean) 1)");
      return 0;
  }
  return total;
}

// Copies byte by byte, so the target address may have any alignment and the character buffer is
// not accessed through another type.
template <typename T>
void put(char *at, T value) {
  memcpy(at, &value, sizeof(T));
}

// Looks through aliases to the real discriminator kind and stores the value at that kind's width,
// dropping higher bits: 4294967295 written to a long reads as -1. Returns false for a kind that
// cannot be written, octet among them.
bool writeDiscriminator(const DDS_SqlTypePlugin *disc, char *at, DDS_LongLong value) {
  while (disc != nullptr && disc->kind == DDS_TK_ALIAS) disc = disc->contained_plugin;
  if (disc == nullptr) return false;
  switch (disc->kind) {
    case DDS_TK_SHORT: case DDS_TK_USHORT: put(at, static_cast<uint16_t>(value)); return true;
    case DDS_TK_LONG: case DDS_TK_ULONG: case DDS_TK_ENUM: case DDS_TK_WCHAR: put(at, static_cast<uint32_t>(value)); return true;
    case DDS_TK_BOOLEAN: case DDS_TK_CHAR: put(at, static_cast<uint8_t>(value)); return true;
    case DDS_TK_LONGLONG: case DDS_TK_ULONGLONG: put(at, static_cast<uint64_t>(value)); return true;
    default: return false;
  }
}

// Writes default values into storage that already exists. It allocates nothing, so the pointers it
// has to follow must be in place beforehand. On failure, the parts visited earlier keep their new
// values.
bool initialize(const DDS_SqlTypePlugin *plugin, char *buffer, size_t offset, bool isPointer, int depth) {
  if (depth > 200) return false;
  if (isPointer) {
    // The slot holds the address of the real value. A null one fails the whole call, and the
    // offset restarts at 0 because the target is a block of its own.
    char *target = nullptr;
    memcpy(&target, buffer + offset, sizeof target);
    if (target == nullptr) return false;
    buffer = target;
    offset = 0;
  }
  char *at = buffer + offset;
  switch (plugin->kind) {
    case DDS_TK_STRUCT: case DDS_TK_VALUE: case DDS_TK_SPARSE: {
      size_t membersAt = offset;
      if (plugin->parent_plugin != nullptr) {
        if (!initialize(plugin->parent_plugin, buffer, offset, false, depth + 1)) return false;
        // Member offsets count from the end of the base, so its size is added once for all
        // members.
        membersAt += plugin->parent_plugin->size;
      }
      for (DDS_UnsignedLong i = 0; i < plugin->count_or_bound; ++i) {
        const DDS_SqlTypePluginMember *m = plugin->member[i];
        // Optional members are left exactly as they are; whether one counts as absent depends on
        // what the buffer held before.
        if (m->is_optional) continue;
        if (!initialize(m->type_plugin, buffer, membersAt + m->offset, m->is_pointer != 0, depth + 1)) return false;
      }
      return true;
    }
    case DDS_TK_UNION: {
      if (!writeDiscriminator(plugin->contained_plugin, at, plugin->default_discriminator)) return false;
      // With no initial member, the discriminator is all there is to write. Otherwise that one
      // member is set up and the storage of the others keeps its old content.
      if (plugin->initial_member < 0) return true;
      const DDS_SqlTypePluginMember *m = plugin->member[plugin->initial_member];
      return initialize(m->type_plugin, buffer, offset + m->offset, m->is_pointer != 0, depth + 1);
    }
    case DDS_TK_SEQUENCE:
      // Resets the length alone; the other header fields stay, so storage already attached to the
      // sequence is kept.
      put(at + DDS_SQL_LAYOUT_SEQUENCE_LENGTH_OFFSET, uint32_t{0});
      return true;
    case DDS_TK_ARRAY: {
      // Must match the stride used in Layout::lay.
      size_t stride = plugin->is_pointer ? P : plugin->contained_plugin->size;
      for (DDS_UnsignedLong i = 0; i < plugin->element_count; ++i) {
        if (!initialize(plugin->contained_plugin, buffer, offset + i * stride, plugin->is_pointer != 0, depth + 1)) {
          return false;
        }
      }
      return true;
    }
    case DDS_TK_ALIAS:
      return initialize(plugin->contained_plugin, buffer, offset, plugin->is_pointer != 0, depth + 1);
    case DDS_TK_ENUM:
      put(at, static_cast<int32_t>(plugin->count_or_bound));
      return true;
    case DDS_TK_STRING:
      // Points the string at one shared constant and overwrites the previous pointer. The
      // characters must not be written to or freed through the sample, and a caller that needs the
      // old buffer has to keep its address.
      put(at, static_cast<const char *>(kEmptyString));
      return true;
    case DDS_TK_WSTRING: {
      DDS_Wchar *chars = nullptr;
      // Unlike a narrow string, a wide one keeps its buffer and is emptied by a terminator written
      // into it; a null pointer stays null.
      memcpy(&chars, at, sizeof chars);
      if (chars != nullptr) put(reinterpret_cast<char *>(chars), DDS_Wchar{0});
      return true;
    }
    case DDS_TK_SHORT: case DDS_TK_LONG: case DDS_TK_USHORT: case DDS_TK_ULONG: case DDS_TK_FLOAT:
    case DDS_TK_DOUBLE: case DDS_TK_BOOLEAN: case DDS_TK_CHAR: case DDS_TK_OCTET: case DDS_TK_LONGLONG:
    case DDS_TK_ULONGLONG: case DDS_TK_LONGDOUBLE: case DDS_TK_WCHAR:
      memset(at, 0, plugin->size);
      return true;
    default:
      return false;
  }
}

// Adds the size of a member, or of the whole type when no member is given, to the running size.
// Returns 0 on success and 1 on failure, when the size is left unchanged.
int memberSize(const DDS_SqlTypeSupport_DynamicType *type, const DDS_SqlTypeSupport_DynamicTypeMember *member,
               size_t *size, const char *method) {
  if (member != nullptr && member->is_pointer) {
    *size += P;
    return 0;
  }
  const DDS_SqlTypeSupport_DynamicType *node = member != nullptr ? member->type : type;
  if (node == nullptr) {
    internalError(method, "fatal error: unable to determine type");
    return 1;
  }
  Layout layout{nullptr, method, false};
  uint64_t s = 0;
  // The current size is the starting position, so padding in front of an aggregate's first member
  // is included. From 4, a struct holding one double aligned to 8 adds 12 and gives 16.
  if (!layout.lay(node, *size, &s, nullptr)) return 1;
  *size += static_cast<size_t>(s);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Union map
// ---------------------------------------------------------------------------------------------
DDS_SqlTypeSupportGlobalUnionMap *DDS_SqlTypeSupportGlobalUnionMap_new() {
  // Starts out empty and relies on zeroed counters: the first add finds both counts at 0 and
  // allocates the slots.
  DDS_SqlTypeSupportGlobalUnionMap *map = nullptr;
  QEXOsapiHeap_allocateStructure(&map, "DDS_SqlTypeSupportGlobalUnionMap");
  return map;
}

// Returns a table of label_count + 1 entries with the count in entry 0; the caller fills the rest,
// in ascending order if it is to be searched. The map keeps ownership.
DDS_SqlTypeSupport_DynamicTypeLabel *DDS_SqlTypeSupportGlobalUnionMap_add(DDS_SqlTypeSupportGlobalUnionMap *map,
                                                                           DDS_UnsignedLong label_count) {
  // The limit keeps the count, and the count plus its header entry, within a signed 32-bit number.
  if (map == nullptr || label_count > 0x7FFFFFFE) return nullptr;
  if (map->table_count == map->slot_count) {
    // Grows from 4 slots to 8, 16 and so on. Just the array of table addresses is reallocated; the
    // tables stay where they are, so the label pointers held by nodes remain valid.
    DDS_UnsignedLong slots = map->slot_count == 0 ? 4 : map->slot_count * 2;
    DDS_SqlTypeSupport_DynamicTypeLabel **tables = map->tables;
    if (tables == nullptr ? !QEXOsapiHeap_allocateArray(&tables, slots, "DDS_SqlTypeSupport_DynamicTypeLabel*")
                          : !QEXOsapiHeap_reallocateArray(&tables, slots, "DDS_SqlTypeSupport_DynamicTypeLabel*")) {
      return nullptr;
    }
    // Stored after success alone, so that a failed growth leaves the map with its old array and
    // count.
    map->tables = tables;
    map->slot_count = slots;
  }
  DDS_SqlTypeSupport_DynamicTypeLabel *table = nullptr;
  if (!QEXOsapiHeap_allocateArray(&table, size_t{label_count} + 1, "DDS_SqlTypeSupport_DynamicTypeLabel")) {
    return nullptr;
  }
  table[0].label = static_cast<DDS_Long>(label_count);
  table[0].member_index = 0;
  map->tables[map->table_count++] = table;
  return table;
}

// Afterwards the label pointers of all nodes built with this map dangle, so create the plug-in
// tree first. Freeing the nodes does not read the labels and can come before or after.
void DDS_SqlTypeSupportGlobalUnionMap_delete(DDS_SqlTypeSupportGlobalUnionMap *map) {
  if (map == nullptr) return;
  for (DDS_UnsignedLong i = 0; i < map->table_count; ++i) QEXOsapiHeap_freeArray(map->tables[i]);
  if (map->tables != nullptr) QEXOsapiHeap_freeArray(map->tables);
  QEXOsapiHeap_freeStructure(map);
}

// ---------------------------------------------------------------------------------------------
// Dynamic type tree
// ---------------------------------------------------------------------------------------------
DDS_SqlTypeSupport_DynamicType *DDS_SqlTypeSupport_create_dynamic_type(const DDS_TypeCode *type_code,
                                                                        const DDS_SqlTypeSupportAlignmentQos *align_qos,
                                                                        DDS_SqlTypeSupportGlobalUnionMap *union_map) {
  const char *const METHOD = "DDS_SqlTypeSupport_create_dynamic_type";
  // The three arguments are required; a missing one is logged and gives null.
  DDSLog_checkParameter(SQL, METHOD, type_code == nullptr, "type_code", return nullptr);
  DDSLog_checkParameter(SQL, METHOD, align_qos == nullptr, "align_qos", return nullptr);
  DDSLog_checkParameter(SQL, METHOD, union_map == nullptr, "union_map", return nullptr);
  DDS_TCKind kind = kindOf(type_code);
  if (kind == DDS_TK_NULL) {
    DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s, "kind == NULL");
    return nullptr;
  }
  // Aliases are not resolved for the root, so even an alias of a struct is refused here.
  if (!isAggregate(kind)) {
    DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s,
                 "kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE");
    return nullptr;
  }
  DDS_ExceptionCode_t ex = 0;
  DDS_UnsignedLong count = DDS_TypeCode_member_count(type_code, &ex);
  if (ex != 0) {
    DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s, "unable to onbtain member count");
    return nullptr;
  }
  // An empty root is accepted just for a value or sparse type that inherits members; the loop
  // climbs the bases until one has some. The limit of 100 steps ends the search if the chain of
  // bases loops.
  if (count == 0) {
    bool found = false;
    if (kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE) {
      const DDS_TypeCode *base = type_code;
      for (int depth = 0; depth < 100 && !found; ++depth) {
        base = DDS_TypeCode_concrete_base_type(base, &ex);
        if (ex != 0) {
          DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s, "unable to obtain base of VALUE or SPARSE type");
          return nullptr;
        }
        if (base == nullptr) break;
        DDS_TCKind bk = kindOf(base);
        if (bk == DDS_TK_NULL) {
          DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s, "base kind == NULL");
          return nullptr;
        }
        DDS_UnsignedLong n = DDS_TypeCode_member_count(base, &ex);
        if (ex != 0) {
          DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s, "unable to onbtain member count of VALUE or SPARSE base type");
          return nullptr;
        }
        found = n > 0;
      }
    }
    if (!found) {
      DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s, "structure has no members");
      return nullptr;
    }
  }
  // The depth keeps its initial 0, as each call uses a builder of its own.
  TreeBuilder builder{align_qos, union_map, METHOD};
  return builder.build(type_code);
}

// Frees the nodes but not the label tables, which stay with the union map.
void DDS_SqlTypeSupport_delete_dynamic_type(DDS_SqlTypeSupport_DynamicType *type) {
  DDSLog_checkParameter(SQL, "DDS_SqlTypeSupport_delete_dynamic_type", type == nullptr, "type", return);
  deleteNode(type);
}

// ---------------------------------------------------------------------------------------------
// Plug-in tree
// ---------------------------------------------------------------------------------------------
DDS_SqlTypePlugin *DDS_SqlTypeSupport_create_dynamic_plugin(DDS_SqlTypeSupport_DynamicType *type,
                                                            REDADynamicBufferManager *buffer_manager) {
  const char *const METHOD = "DDS_SqlTypeSupport_create_dynamic_plugin";
  DDSLog_checkParameter(SQL, METHOD, type == nullptr, "type", return nullptr);
  // The type is just read and can be deleted once this returns, since labels and counts are copied
  // into the plug-ins. The buffer manager is referenced and must stay valid as long as they use
  // it.
  Layout layout{buffer_manager, "DDS_SqlTypeSupport_DynamicType_create_plugin", true};
  DDS_SqlTypePlugin *root = nullptr;
  uint64_t size = 0;
  // The layout attaches plug-ins as it goes, so root holds whatever was built before the failure,
  // or null if nothing was.
  if (!layout.lay(type, 0, &size, &root)) {
    deletePlugin(root);
    DDSLog_error(SQL, METHOD, &DDS_LOG_ANY_s, "failed to create type-plugin");
    return nullptr;
  }
  return root;
}

void DDS_SqlTypeSupport_delete_dynamic_plugin(DDS_SqlTypePlugin *plugin) {
  DDSLog_checkParameter(SQL, "DDS_SqlTypeSupport_delete_dynamic_plugin", plugin == nullptr, "plugin", return);
  deletePlugin(plugin);
}

DDS_UnsignedLong DDS_SqlTypeSupport_DynamicType_calculate_heap_max_size(const DDS_SqlTypePlugin *plugin,
                                                                        DDS_Boolean isPointer) {
  DDSLog_checkParameter(SQL, "DDS_SqlTypeSupport_DynamicType_calculate_heap_max_size", plugin == nullptr, "plugin",
                        return 0);
  // The second argument states whether the sample itself is reached through a pointer, in which
  // case its own inline size counts as well.
  return static_cast<DDS_UnsignedLong>(heapMax(plugin, isPointer != 0, 0));
}

DDS_Boolean DDS_SqlTypeSupport_initialize_sample(const DDS_SqlTypePlugin *plugin, char *buffer, size_t offset,
                                                 DDS_Boolean isPointer) {
  // Beyond null arguments, a false result means that nesting was too deep, a pointer to follow was
  // null, or a kind could not be written; the sample may then be partly initialized.
  if (plugin == nullptr || buffer == nullptr) {
    DDSLog_error(SQL, "DDS_SqlTypeSupport_initialize_sample", &QEX_LOG_PRECONDITION_s,
                 "plugin == (0) || buffer == (0)");
    return DDS_BOOLEAN_FALSE;
  }
  return initialize(plugin, buffer, offset, isPointer != 0, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Member sizes
// ---------------------------------------------------------------------------------------------
int DDS_TypeCode_get_member_size_internal(const DDS_SqlTypeSupport_DynamicType *type,
                                          const DDS_SqlTypeSupport_DynamicTypeMember *member, size_t *size) {
  // Accumulates: the incoming size is the position the member starts at, so a caller can walk
  // members by passing the same variable again. It must be set beforehand.
  const char *const METHOD = "DDS_TypeCode_get_member_size_internal";
  DDSLog_checkParameter(SQL, METHOD, size == nullptr, "size", return 1);
  // One of the two is enough; the member takes precedence when both are given.
  DDSLog_checkParameter(SQL, METHOD, type == nullptr && member == nullptr, "type", return 1);
  return memberSize(type, member, size, METHOD);
}

int DDS_TypeCode_get_member_size(const DDS_SqlTypeSupport_DynamicType *type,
                                 const DDS_SqlTypeSupport_DynamicTypeMember *member, size_t *size) {
  // Resets the size first, so the result is that of the member laid out at position 0.
  DDSLog_checkParameter(SQL, "DDS_TypeCode_get_member_size", size == nullptr, "size", return 1);
  *size = 0;
  return DDS_TypeCode_get_member_size_internal(type, member, size);
}

int DDS_TypeCode_get_type_size(const DDS_SqlTypeSupport_DynamicType *type, size_t *size) {
  // Same as above for a whole type; a null type is reported by the internal function, with the
  // size left at 0.
  DDSLog_checkParameter(SQL, "DDS_TypeCode_get_type_size", size == nullptr, "size", return 1);
  *size = 0;
  return DDS_TypeCode_get_member_size_internal(type, nullptr, size);
}
