// The SQL filter's code generator. The parse tree lives in index-linked tables that grow in steps;
// literals use three slots in turn (a literal is needed only until the comparison that takes it);
// each comparison keeps compact copies of its operands, whose path records go into the generator's
// path store at once. Emission walks the tree without recursion, writes branch words holding label
// numbers and then resolves them to forward word distances.
#include "api/filter/sql_generator.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <new>

#include "api/base/api_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage ILLEGAL_OPERATION = {QEXLog_makeId(M, 0, 0xA00), "INTERNAL ERROR: illegal operation\n"};

// The two logical kinds share their values with the constants the parser passes in, so they can be
// stored unchanged. The comparison kind must stay different from both.
constexpr int kNodeAnd = DDS_SQLFILTER_LOGICAL_AND;
constexpr int kNodeOr = DDS_SQLFILTER_LOGICAL_OR;
constexpr int kNodeCompare = 2;

constexpr uint32_t kTkBOOLEAN = DDS_TK_BOOLEAN;
constexpr uint32_t kTkENUM = DDS_TK_ENUM;
constexpr uint32_t kTkSTRING = DDS_TK_STRING;
constexpr uint32_t kTkLONG = DDS_TK_LONG;
constexpr uint32_t kTkFLOAT = DDS_TK_FLOAT;
constexpr uint32_t kTkDOUBLE = DDS_TK_DOUBLE;
constexpr uint32_t kTkLONGLONG = DDS_TK_LONGLONG;
constexpr uint32_t kTkULONGLONG = DDS_TK_ULONGLONG;

// Slots are reused in the order 0, 1, 2, 0, so a literal's pointer becomes stale when the third
// literal after it is made. A range needs two slots at once.
constexpr int kLiteralSlots = 3;
// Tables never grow beyond this many entries (far above what the parser's stack allows).
constexpr int64_t kTableMax = 0x3FFFFFFF;

// What a comparison keeps of one operand.
struct NodeOperand {
  // The kind decides how many code words an immediate value takes, and the form tells whether the
  // value is the data itself or an offset. The length is written to the code only for octets.
  uint32_t kind;
  uint32_t length;
  uint32_t form;
  DDS_SqlFilterValue value;  // path: byte offset of its record in the path store
};

// Comparisons use the relation, the word and the two operands; logical nodes use the two children.
// Children are indexes and not pointers, because the node table may move when it grows.
struct Node {
  int kind;
  int relation;
  uint32_t word;
  NodeOperand left;
  NodeOperand right;
  int leftChild;
  int rightChild;
};

// The flag separates a filled slot from a gap: when only parameters 0 and 2 are given, slot 1
// exists but stays unset.
struct ParameterSlot {
  bool set;
  DDS_SqlFilterOperand operand;
};

}  // namespace

// The whole state of one compilation. It owns its tables and, until finish hands it out, the
// program block. The block can move while constants are added, so operands refer to constants by
// offset.
struct DDS_SqlFilterGenerator {
  DDS_SqlFilterGeneratorQos settings;
  void *userData;
  DDS_SqlFilterOperand literals[kLiteralSlots];
  int nextLiteral;
  Node *nodes;
  int nodeCapacity;
  int nodeCount;
  int32_t *labels;  // code word index by label number
  int labelCapacity;
  // Numbers 0 and 1 are reserved for the false and the true end of the program; other labels are
  // handed out from 2.
  int nextLabel;
  ParameterSlot *parameters;
  int parameterCapacity;
  int highestParameter;
  DDS_SqlFilterProgram *program;
  size_t dataCapacity;  // bytes of the variable area
  size_t dataFill;      // bytes of constants
  // An upper bound raised with each node. It sizes the code area before emission, so a change that
  // emits more words per node must raise it too.
  size_t codeEstimate;  // bytes
  char *pathStore;      // the path records of the comparisons, in their order
  size_t pathSize;
  size_t pathCapacity;
  int root;
  int error;
};

namespace {

using Gen = DDS_SqlFilterGenerator;

// Overwrites an earlier code, so the last failure recorded is the one reported.
void failAlways(Gen *g, int code) { g->error = code; }

// Literals and parameters live in the generator's own tables. Any other operand came from a lookup
// and must go back through free_symbol.
bool isOwned(const DDS_SqlFilterOperand *o) {
  return (o->type & (DDS_SQLFILTER_TYPE_LITERAL | DDS_SQLFILTER_TYPE_PARAMETER)) != 0;
}

void releaseResolved(Gen *g, DDS_SqlFilterOperand *o) {
  if (o != nullptr && !isOwned(o)) {
    g->settings.free_symbol(o);
  }
}

// Grows a table of ELEMENT bytes per entry to hold index N: by INCREMENT + 1, or by N + INCREMENT + 1
// when N lies further out.
bool growFor(void **table, int *capacity, int n, int increment, size_t element) {
  if (n < *capacity) {
    return true;
  }
  // With a capacity of 16 and an increment of 4, index 16 grows the table to 21 entries, while
  // index 40 grows it to 16 + 40 + 4 + 1 = 61. The sum is 64-bit so it cannot wrap before the
  // limit test.
  int64_t grown = static_cast<int64_t>(*capacity) + increment + 1;
  if (n >= grown) {
    grown = static_cast<int64_t>(*capacity) + n + increment + 1;
  }
  if (grown > kTableMax) {
    return false;
  }
  // The result is held apart from the table pointer, so a failed realloc leaves the old table
  // valid and still owned.
  void *p = std::realloc(*table, static_cast<size_t>(grown) * element);
  if (p == nullptr) {
    return false;
  }
  // New entries must be zero: a parameter slot then reads as unset, and a label that is never
  // placed reads as position 0, which label resolution rejects.
  std::memset(static_cast<char *>(p) + static_cast<size_t>(*capacity) * element, 0,
              static_cast<size_t>(grown - *capacity) * element);
  *table = p;
  *capacity = static_cast<int>(grown);
  return true;
}

// Room for SIZE more constant bytes; the program may move. The offset of the room, or -1.
int64_t reserveData(Gen *g, size_t size) {
  if (g->dataFill + size > g->dataCapacity) {
    size_t inc = static_cast<size_t>(g->settings.data_increment);
    // A request larger than the increment adds both. With an increment of 16, asking for 40 bytes
    // grows the area by 56, and asking for 10 grows it by 16. Either way the request fits, because
    // the fill never exceeds the old capacity.
    size_t grown = g->dataCapacity + (size > inc ? inc + size : inc);
    if (grown > static_cast<size_t>(kTableMax)) {
      failAlways(g, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
      return -1;
    }
    void *p = std::realloc(g->program, sizeof(DDS_SqlFilterProgram) + grown);
    if (p == nullptr) {
      failAlways(g, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
      return -1;
    }
    g->program = static_cast<DDS_SqlFilterProgram *>(p);
    // The data pointer aims into the block itself, so it must be set again whenever the block
    // moves.
    g->program->data = DDS_SqlFilterProgram_variableArea(g->program);
    g->dataCapacity = grown;
  }
  int64_t at = static_cast<int64_t>(g->dataFill);
  g->dataFill += size;
  return at;
}

// Copies BEGIN..END into the constant area followed by a zero byte; the offset or -1.
int64_t copyString(Gen *g, const char *begin, const char *end) {
  // One byte more than the text is reserved for the final zero, so an empty string still takes one
  // byte. The enumerator lookup in compareImpl relies on that zero.
  size_t n = static_cast<size_t>(end - begin);
  int64_t at = reserveData(g, n + 1);
  if (at < 0) {
    return -1;
  }
  // The address is formed only after the reservation, which may have moved the program.
  char *dst = g->program->data + at;
  if (n > 0) {
    std::memcpy(dst, begin, n);
  }
  dst[n] = '\0';
  return at;
}

// Takes the next slot in turn and clears it, so no range link or value of its previous user
// survives. The caller sets the value, and the form too when the value is a constant offset.
DDS_SqlFilterOperand *newLiteral(Gen *g, uint32_t kind) {
  DDS_SqlFilterOperand *o = &g->literals[g->nextLiteral];
  g->nextLiteral = (g->nextLiteral + 1) % kLiteralSlots;
  *o = DDS_SqlFilterOperand{};
  o->type = kind | DDS_SQLFILTER_TYPE_LITERAL;
  o->form = DDS_SQLFILTER_FORM_IMMEDIATE;
  o->is_key = DDS_SQLFILTER_KEY_UNKNOWN;
  return o;
}

// Returns the index of a fresh node, or -1 when the table cannot grow. References to nodes taken
// before the call may be stale after it. No error code is set here; each caller chooses its own.
int newNode(Gen *g) {
  if (g->nodeCount == g->nodeCapacity) {
    int64_t grown = static_cast<int64_t>(g->nodeCapacity) + g->settings.node_increment;
    if (grown > kTableMax) {
      return -1;
    }
    void *p = std::realloc(g->nodes, static_cast<size_t>(grown) * sizeof(Node));
    if (p == nullptr) {
      return -1;
    }
    g->nodes = static_cast<Node *>(p);
    g->nodeCapacity = static_cast<int>(grown);
  }
  Node &n = g->nodes[g->nodeCount];
  n = Node{};
  // These fillers are overwritten as far as the node's kind needs. A logical node keeps the filler
  // relation and word, which emission reads only for comparisons.
  n.kind = 0xFFF;
  n.relation = 0xFFFFFF;
  n.word = 0xFFF;
  n.leftChild = -1;
  n.rightChild = -1;
  return g->nodeCount++;
}

// Gives the relation that holds exactly when the given one fails for ordered values, so <= becomes
// > and = becomes <>. It serves both NOT and the branches of AND. Any other code is returned
// unchanged.
int negateRelation(int relation) {
  switch (relation) {
    case DDS_SQLFILTER_RELATION_NE:
      return DDS_SQLFILTER_RELATION_EQ;
    case DDS_SQLFILTER_RELATION_EQ:
      return DDS_SQLFILTER_RELATION_NE;
    case DDS_SQLFILTER_RELATION_LE:
      return DDS_SQLFILTER_RELATION_GT;
    case DDS_SQLFILTER_RELATION_GT:
      return DDS_SQLFILTER_RELATION_LE;
    case DDS_SQLFILTER_RELATION_LT:
      return DDS_SQLFILTER_RELATION_GE;
    case DDS_SQLFILTER_RELATION_GE:
      return DDS_SQLFILTER_RELATION_LT;
    default:
      return relation;
  }
}

bool in(uint32_t k, std::initializer_list<uint32_t> set) {
  for (uint32_t s : set) {
    if (k == s) {
      return true;
    }
  }
  return false;
}

// The kind pairs a comparison accepts.
bool kindsPair(uint32_t l, uint32_t r) {
  // Equal kinds match, and kind 0 matches everything.
  if (l == r || l == 0 || r == 0) {
    return true;
  }
  // Tries the groups both ways round, so each pair below needs to be listed only once.
  auto either = [&](std::initializer_list<uint32_t> a, std::initializer_list<uint32_t> b) {
    return (in(l, a) && in(r, b)) || (in(r, a) && in(l, b));
  };
  const auto chars = {8u, 13u, 20u, 21u};
  const auto signed32 = {1u, 2u};
  const auto floats = {5u, 6u};
  const auto unsigned32 = {3u, 4u, 9u, 12u};
  const auto wide = {17u, 18u};
  // Kinds 1 and 5 match through the signed and float groups, but 3 and 5 do not, since no entry
  // joins the unsigned group to the floats. The unsigned group matches 18 but not 17, and neither
  // wide kind matches a float.
  return either(chars, chars) || either(signed32, floats) || either(floats, floats) ||
         either(signed32, signed32) || either(unsigned32, unsigned32) || either(unsigned32, signed32) ||
         either(signed32, wide) || either(unsigned32, {18u}) || either({17u}, {18u});
}

// The name of the enumeration an operand's member holds, or null.
const char *enumName(const DDS_SqlFilterOperand *o) {
  // An operand without a member type has no name. The caller treats a null name as a mismatch, so
  // two enumerations are compared only when both names are known.
  if (o->member_type == nullptr || o->member_type->type_code == nullptr) {
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *name = DDS_TypeCode_name(o->member_type->type_code, &ex);
  return ex == DDS_EXCEPTION_NONE ? name : nullptr;
}

// Copies operand O into N, appending its path record to the path store when it keeps one.
bool takeOperand(Gen *g, const DDS_SqlFilterOperand *o, uint32_t kind, NodeOperand *n) {
  n->kind = kind;
  n->length = o->length;
  n->form = static_cast<uint32_t>(o->form);
  n->value = o->value;
  // Other forms are complete in the copied value and need no path record.
  if (o->form != static_cast<DDS_Long>(DDS_SQLFILTER_FORM_PATH)) {
    return true;
  }
  // For a path operand the value holds the index of its last step, not a count. The range test
  // keeps the copy loop below inside the path array.
  const DDS_Long last = o->value.l;
  if (last < 0 || last >= DDS_SQLFILTER_PATH_MAX_STEPS) {
    failAlways(g, DDS_SQLFILTER_ERROR_INVALID_SYMBOL);
    return false;
  }
  // A path made of one plain offset step needs no record: its offset goes straight into the code.
  // The node's form therefore may differ from the operand's.
  if (last == 0 && DDS_SqlFilterPathStep_kind(o->path[0]) == DDS_SQLFILTER_STEP_OFFSET) {
    n->form = DDS_SQLFILTER_FORM_OFFSET;
    n->value = DDS_SqlFilterValue{};
    n->value.ul = o->path[0].a;
    return true;
  }
  const uint32_t steps = static_cast<uint32_t>(last) + 1;
  const size_t size = DDS_SqlFilterPathRecord_size(steps);
  if (g->pathSize + size > g->pathCapacity) {
    // Doubling and then adding the size makes the record fit even at the first growth, when the
    // capacity is 0.
    size_t grown = g->pathCapacity * 2 + size;
    if (grown > static_cast<size_t>(kTableMax)) {
      failAlways(g, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
      return false;
    }
    void *p = std::realloc(g->pathStore, grown);
    if (p == nullptr) {
      failAlways(g, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
      return false;
    }
    g->pathStore = static_cast<char *>(p);
    g->pathCapacity = grown;
  }
  char *at = g->pathStore + g->pathSize;
  DDS_SqlFilterPathRecord head{};
  head.last_step = static_cast<uint32_t>(last);
  std::memcpy(at, &head, sizeof(head));
  for (uint32_t i = 0; i < steps; ++i) {
    DDS_SqlFilterPathStep s = o->path[i];
    // The padding is zeroed so that the bytes of the stored record do not depend on what the
    // lookup left there.
    s.padding[0] = s.padding[1] = s.padding[2] = 0;
    std::memcpy(at + sizeof(head) + i * sizeof(DDS_SqlFilterPathStep), &s, sizeof(s));
  }
  n->value = DDS_SqlFilterValue{};
  // An offset is kept because the store may still move. It stays valid after finish, which copies
  // the store as a whole to the program's path area.
  n->value.ul = static_cast<uint32_t>(g->pathSize);
  g->pathSize += size;
  return true;
}

// Checks the pair, converts an enumerator name if needed, and turns the two operands into one
// node. It also narrows the program's flags and raises the code estimate. It releases nothing, so
// BETWEEN can pass the same field twice.
int compareImpl(Gen *g, DDS_SqlFilterOperand *left, DDS_SqlFilterOperand *right, int relation, int pattern) {
  if (left == nullptr || right == nullptr) {
    failAlways(g, DDS_SQLFILTER_ERROR_INVALID_SYMBOL);
    return -1;
  }
  // The test relies on NE being the lowest and EQ the highest of the relation codes.
  if (relation < DDS_SQLFILTER_RELATION_NE || relation > DDS_SQLFILTER_RELATION_EQ) {
    failAlways(g, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION);
    return -1;
  }
  // The values the node takes: an enumerator name is converted in a copy of its own, so that a
  // parameter used by several comparisons stays a name for each of them.
  DDS_SqlFilterOperand convertedLeft;
  DDS_SqlFilterOperand convertedRight;
  const DDS_SqlFilterOperand *l = left;
  const DDS_SqlFilterOperand *r = right;
  uint32_t lk = DDS_SqlFilterOperand_kind(l);
  uint32_t rk = DDS_SqlFilterOperand_kind(r);

  if (lk == kTkBOOLEAN && rk == kTkBOOLEAN) {
    // Booleans have no order here, so only = and <> are accepted.
    if (relation != DDS_SQLFILTER_RELATION_EQ && relation != DDS_SQLFILTER_RELATION_NE) {
      failAlways(g, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION);
      return -1;
    }
  } else if ((lk == kTkENUM && rk == kTkSTRING && isOwned(r)) ||
             (rk == kTkENUM && lk == kTkSTRING && isOwned(l))) {
    const bool stringOnRight = rk == kTkSTRING;
    const DDS_SqlFilterOperand *text = stringOnRight ? r : l;
    const DDS_SqlFilterOperand *enumeration = stringOnRight ? l : r;
    // An owned string is an offset into the constant area, where copyString has ended it with a
    // zero byte. The pointer is good only while no constant is added.
    const char *begin = g->program->data + text->value.ul;
    const char *end = begin + std::strlen(begin);
    DDS_SqlFilterOperand *found = g->settings.enum_lookup(begin, end, enumeration);
    if (found == nullptr) {
      failAlways(g, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION);
      return -1;
    }
    DDS_SqlFilterOperand &copy = stringOnRight ? convertedRight : convertedLeft;
    copy = *text;
    // From here the operand is an immediate long. The parameter flag marks it as owned, so it
    // would never be passed to free_symbol.
    copy.type = DDS_SQLFILTER_TYPE_PARAMETER | kTkLONG;
    copy.form = DDS_SQLFILTER_FORM_IMMEDIATE;
    copy.length = 0;
    copy.value = DDS_SqlFilterValue{};
    copy.value.l = found->value.l;
    // The lookup's operand is needed only for its value and is given back as soon as that is
    // copied.
    g->settings.free_symbol(found);
    if (stringOnRight) {
      r = &convertedRight;
      rk = kTkLONG;
    } else {
      l = &convertedLeft;
      lk = kTkLONG;
    }
  } else if (lk == kTkENUM && rk == kTkENUM) {
    const char *a = enumName(l);
    const char *b = enumName(r);
    // Two enumerations are comparable only under the same type name; equal numeric values in
    // different enumerations are not.
    if (a == nullptr || b == nullptr || std::strcmp(a, b) != 0) {
      failAlways(g, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE);
      return -1;
    }
  }
  if (!kindsPair(lk, rk)) {
    failAlways(g, DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE);
    return -1;
  }
  const int index = newNode(g);
  if (index < 0) {
    failAlways(g, DDS_SQLFILTER_ERROR_COMPARISON_INVALID);
    return -1;
  }
  // This pointer is safe to hold because takeOperand grows only the path store, not the node
  // table.
  Node *node = &g->nodes[index];
  node->kind = kNodeCompare;
  if (!takeOperand(g, l, lk, &node->left) || !takeOperand(g, r, rk, &node->right)) {
    // The node is the last one made, so lowering the count removes it.
    --g->nodeCount;
    return -1;
  }
  DDS_SqlFilterProgram *p = g->program;
  // The flag starts true and is cleared by the first field that is not known to be a key. Literals
  // and parameters have neither of these forms and leave it alone.
  for (const DDS_SqlFilterOperand *o : {l, r}) {
    if ((o->form == static_cast<DDS_Long>(DDS_SQLFILTER_FORM_OFFSET) ||
         o->form == static_cast<DDS_Long>(DDS_SQLFILTER_FORM_PATH)) &&
        o->is_key != DDS_SQLFILTER_KEY_YES) {
      p->key_only = DDS_BOOLEAN_FALSE;
    }
  }
  // A comparison without any related GUID clears the flag for good. Otherwise the first such
  // comparison fixes the kind for the whole program.
  if ((l->related_guid_kind == 0 && r->related_guid_kind == 0) || !p->writer_side_optimizable) {
    p->writer_side_optimizable = DDS_BOOLEAN_FALSE;
  } else if (p->related_guid_kind == 0) {
    p->related_guid_kind = l->related_guid_kind != 0 ? l->related_guid_kind : r->related_guid_kind;
  }
  // A later GUID of another kind also clears the flag: kinds 1 and 1 keep it, kinds 1 and 2 do
  // not.
  if (p->writer_side_optimizable && p->related_guid_kind != 0) {
    for (const DDS_SqlFilterOperand *o : {l, r}) {
      if (o->related_guid_kind != 0 && o->related_guid_kind != p->related_guid_kind) {
        p->writer_side_optimizable = DDS_BOOLEAN_FALSE;
      }
    }
  }
  // The forms come from the node, not from the operands, since takeOperand may have turned a
  // one-step path into an offset. The relation is not part of this word; it goes into the branch
  // that follows.
  node->word = DDS_SqlFilterWord_compare(pattern ? DDS_SQLFILTER_OP_PATTERN : DDS_SQLFILTER_OP_COMPARE, lk, rk,
                                         node->left.form, node->right.form);
  node->relation = relation;
  g->root = index;
  // An ordinary comparison counts 40 bytes, or 10 words. The largest one, with two padded doubles,
  // takes 1 + 3 + 3 = 7 words, so the estimate leaves room.
  g->codeEstimate += 16 + (lk == DDS_SQLFILTER_KIND_OCTETS ? 40 : 24);
  return index;
}

// ---- emission ----

struct Emitter {
  Gen *g;
  uint32_t *code;
  size_t capacity;  // words
  size_t at;        // words written
  bool overflow = false;

  void word(uint32_t w) {
    if (at >= capacity) {
      overflow = true;
      return;
    }
    code[at++] = w;
  }
  // Writes one operand in the layout that operandWords measures again later. The two must agree
  // word for word, or label resolution would take operand data for instructions.
  void operand(const NodeOperand &o) {
    if (o.form == DDS_SQLFILTER_FORM_IMMEDIATE) {
      if (o.kind == kTkFLOAT || o.kind == kTkDOUBLE) {
        // A double must start on an 8-byte address, while the code is only 4-byte aligned, so a
        // zero word is put in front when needed. Float kinds are written as doubles too.
        if ((reinterpret_cast<uintptr_t>(code + at) & 7u) != 0) {
          word(0);
        }
        uint32_t w[2];
        std::memcpy(w, &o.value.d, sizeof(w));
        word(w[0]);
        word(w[1]);
      } else if (o.kind == kTkLONGLONG || o.kind == kTkULONGLONG) {
        // The low half comes first: 0x100000002 is written as the words 2 and 1.
        word(static_cast<uint32_t>(o.value.ull));
        word(static_cast<uint32_t>(o.value.ull >> 32));
      } else if (o.kind == kTkBOOLEAN) {
        word(o.value.ul & 0xFFu);
      } else {
        word(o.value.ul);
      }
    } else {
      // Offsets, constants and paths each take one word, whatever the kind of the data they refer
      // to.
      word(o.value.ul);
    }
    // Octets may contain zero bytes and have no terminator, so their length must travel with them.
    if (o.kind == DDS_SQLFILTER_KIND_OCTETS) {
      word(o.length);
    }
  }
  // Binds a label to the next word to be written, so it must be called just before the code it
  // names.
  bool placeLabel(int label) {
    if (!growFor(reinterpret_cast<void **>(&g->labels), &g->labelCapacity, label, g->settings.label_increment,
                 sizeof(int32_t))) {
      failAlways(g, DDS_SQLFILTER_ERROR_LABEL_EXHAUSTED);
      return false;
    }
    g->labels[label] = static_cast<int32_t>(at);
    return true;
  }
};

// One node being generated: its labels and how far it has come.
struct GenFrame {
  // The labels f and t are where this node's false and true results go, and m marks the start of
  // its right side. The stage tells whether the left and right sides are done.
  int node;
  int f;
  int t;
  int m;
  int stage;
};

bool emitTree(Gen *g, Emitter *e, int root) {
  // The depth of the walk is at most the node count.
  GenFrame *stack = static_cast<GenFrame *>(std::malloc(static_cast<size_t>(g->nodeCount) * sizeof(GenFrame)));
  if (stack == nullptr) {
    failAlways(g, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
    return false;
  }
  int depth = 0;
  // Each node takes a new middle label, comparisons included, although a comparison never places
  // its own. The stack has its full size from the start, so a push does not invalidate the frame
  // reference in the loop.
  auto push = [&](int node, int f, int t) {
    stack[depth++] = GenFrame{node, f, t, g->nextLabel++, 0};
  };
  // The root's results go to the reserved labels, 0 for false and 1 for true, which finish places
  // behind the tree.
  push(root, 0, 1);
  bool ok = true;
  while (depth > 0 && ok) {
    GenFrame &fr = stack[depth - 1];
    const Node &n = g->nodes[fr.node];
    // A comparison writes only itself. Its branch is added by its parent, which knows where each
    // result leads, or by finish when the comparison is the root.
    if (n.kind == kNodeCompare) {
      e->word(n.word);
      e->operand(n.left);
      e->operand(n.right);
      --depth;
      continue;
    }
    const bool isOr = n.kind == kNodeOr;
    switch (fr.stage) {
      case 0:
        fr.stage = 1;
        // The left side of OR settles the result when true and otherwise moves on to the right
        // side; for AND it is the other way round. That is what gives short-circuit evaluation.
        if (isOr) {
          push(n.leftChild, fr.m, fr.t);
        } else {
          push(n.leftChild, fr.f, fr.m);
        }
        break;
      case 1: {
        const Node &lc = g->nodes[n.leftChild];
        // A logical left side has already written its own branches. After a comparison one branch
        // is enough, because the undecided case simply runs on into the right side that follows.
        if (lc.kind == kNodeCompare) {
          if (isOr) {
            e->word(DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, static_cast<uint32_t>(lc.relation),
                                             static_cast<uint32_t>(fr.t)));
          } else {
            e->word(DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE,
                                             static_cast<uint32_t>(negateRelation(lc.relation)),
                                             static_cast<uint32_t>(fr.f)));
          }
        }
        // The middle label must be placed after the left side's branch and before the first word
        // of the right side.
        ok = e->placeLabel(fr.m);
        fr.stage = 2;
        // The right side decides the whole node, so it inherits both result labels.
        push(n.rightChild, fr.f, fr.t);
        break;
      }
      default: {
        const Node &rc = g->nodes[n.rightChild];
        // What follows in the code may belong to an outer node, so running on is not possible
        // here. A conditional branch is followed by an unconditional one, covering both results.
        if (rc.kind == kNodeCompare) {
          if (isOr) {
            e->word(DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, static_cast<uint32_t>(rc.relation),
                                             static_cast<uint32_t>(fr.t)));
            e->word(DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, DDS_SQLFILTER_RELATION_ALWAYS,
                                             static_cast<uint32_t>(fr.f)));
          } else {
            e->word(DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE,
                                             static_cast<uint32_t>(negateRelation(rc.relation)),
                                             static_cast<uint32_t>(fr.f)));
            e->word(DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, DDS_SQLFILTER_RELATION_ALWAYS,
                                             static_cast<uint32_t>(fr.t)));
          }
        }
        --depth;
        break;
      }
    }
  }
  std::free(stack);
  return ok;
}

// Words of the operand that follows a compare word at code index AT.
size_t operandWords(const uint32_t *code, size_t at, uint32_t kind, uint32_t form) {
  // Mirrors Emitter::operand, including the padding word, which depends on the actual address. It
  // must therefore run on the code where it was written.
  size_t n = 1;
  if (form == DDS_SQLFILTER_FORM_IMMEDIATE) {
    if (kind == kTkFLOAT || kind == kTkDOUBLE) {
      // Two words for the double, plus the padding word when the operand starts off an 8-byte
      // boundary.
      n = (reinterpret_cast<uintptr_t>(code + at) & 7u) != 0 ? 3 : 2;
    } else if (kind == kTkLONGLONG || kind == kTkULONGLONG) {
      n = 2;
    }
  }
  if (kind == DDS_SQLFILTER_KIND_OCTETS) {
    ++n;
  }
  return n;
}

}  // namespace

// Replaces label numbers by distances counted from the branch word itself. For a = 1 AND b = 2,
// with offset fields and long literals, the comparisons start at words 0 and 4 and the branches
// sit at 3, 7 and 8. The false end is word 9 and the true end word 10, so the distances become 6,
// 2 and 2.
bool DDS_SqlFilterGenerator_resolve_labels(DDS_SqlFilterGenerator *self, uint32_t *code, size_t words) {
  size_t at = 0;
  // The false end follows the last branch, so nothing after it needs resolving. Operand words that
  // happen to equal it do no harm, because they are stepped over and never tested.
  while (at < words && code[at] != DDS_SQLFILTER_WORD_END_FALSE) {
    const uint32_t w = code[at];
    switch (DDS_SqlFilterWord_opcode(w)) {
      case DDS_SQLFILTER_OP_END:
        ++at;
        break;
      case DDS_SQLFILTER_OP_COMPARE:
      case DDS_SQLFILTER_OP_PATTERN:
        ++at;
        at += operandWords(code, at, DDS_SqlFilterWord_typel(w), DDS_SqlFilterWord_opl(w));
        at += operandWords(code, at, DDS_SqlFilterWord_typer(w), DDS_SqlFilterWord_opr(w));
        break;
      case DDS_SQLFILTER_OP_BRANCH_TRUE:
      case DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE: {
        const uint32_t label = DDS_SqlFilterWord_distance(w);
        // Branches may only lead forward. A label that was never placed holds 0 and is caught by
        // the same test.
        if (static_cast<int64_t>(label) >= self->labelCapacity || self->labels[label] <= static_cast<int32_t>(at)) {
          DDSLog_error(SUB, "DDS_SqlFilterGenerator_resolve_labels", &ILLEGAL_OPERATION);
          failAlways(self, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION);
          return false;
        }
        // The distance has 25 bits in the word, so a longer jump cannot be encoded.
        if (static_cast<uint32_t>(self->labels[label]) - at > 0x01FFFFFFu) {
          failAlways(self, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
          return false;
        }
        // The top 7 bits keep the opcode and the relation; only the label number in the low 25
        // bits is replaced.
        code[at] = (w & 0xFE000000u) | (static_cast<uint32_t>(self->labels[label]) - static_cast<uint32_t>(at));
        ++at;
        break;
      }
      default:
        DDSLog_error(SUB, "DDS_SqlFilterGenerator_resolve_labels", &ILLEGAL_OPERATION);
        failAlways(self, DDS_SQLFILTER_ERROR_INVALID_EXPRESSION);
        return false;
    }
  }
  return true;
}

// Checks the settings and allocates the tables and the first program block. On failure it returns
// null with the reason in ERROR, after releasing what had been allocated.
DDS_SqlFilterGenerator *DDS_SqlFilterGenerator_new(const DDS_SqlFilterGeneratorQos *settings, void *userData,
                                                   int *error) {
  int dummy = 0;
  int *err = error != nullptr ? error : &dummy;
  *err = 0;
  if (settings == nullptr) {
    *err = DDS_SQLFILTER_ERROR_INVALID_QOS;
    return nullptr;
  }
  if (settings->symbol_lookup == nullptr || settings->enum_lookup == nullptr) {
    *err = DDS_SQLFILTER_ERROR_INVALID_LOOKUP;
    return nullptr;
  }
  if (settings->free_symbol == nullptr) {
    *err = DDS_SQLFILTER_ERROR_INVALID_FREE;
    return nullptr;
  }
  // Labels need at least 2 entries for the reserved numbers. Increments must be positive or growth
  // would not advance, while the parameter table and the data area may start at size 0.
  if (!(settings->initial_nodes > 7 && settings->node_increment > 0 && settings->initial_labels > 1 &&
        settings->label_increment > 0 && settings->initial_parameters >= 0 && settings->parameter_increment > 0 &&
        settings->initial_data_size >= 0 && settings->data_increment > 7) ||
      settings->initial_nodes > kTableMax || settings->initial_labels > kTableMax ||
      settings->initial_parameters > kTableMax || settings->initial_data_size > kTableMax ||
      settings->node_increment > kTableMax || settings->label_increment > kTableMax ||
      settings->parameter_increment > kTableMax || settings->data_increment > kTableMax) {
    *err = DDS_SQLFILTER_ERROR_INVALID_QOS;
    return nullptr;
  }
  // Zeroed memory makes the unset table pointers null, so the delete function can also release a
  // half-built generator.
  Gen *g = static_cast<Gen *>(std::calloc(1, sizeof(Gen)));
  if (g == nullptr) {
    *err = DDS_SQLFILTER_ERROR_PARSE_EXHAUSTED;
    return nullptr;
  }
  g->settings = *settings;
  g->userData = userData;
  g->nodes = static_cast<Node *>(std::malloc(static_cast<size_t>(settings->initial_nodes) * sizeof(Node)));
  if (g->nodes == nullptr) {
    *err = DDS_SQLFILTER_ERROR_PARSE_EXHAUSTED;
    std::free(g);
    return nullptr;
  }
  g->nodeCapacity = settings->initial_nodes;
  g->labels = static_cast<int32_t *>(std::calloc(static_cast<size_t>(settings->initial_labels), sizeof(int32_t)));
  if (g->labels == nullptr) {
    *err = DDS_SQLFILTER_ERROR_LABEL_EXHAUSTED;
    DDS_SqlFilterGenerator_delete(g, nullptr);
    return nullptr;
  }
  g->labelCapacity = settings->initial_labels;
  // With an initial size of 0 the table stays null, and the first parameter allocates it through
  // growFor.
  if (settings->initial_parameters > 0) {
    g->parameters = static_cast<ParameterSlot *>(
        std::calloc(static_cast<size_t>(settings->initial_parameters), sizeof(ParameterSlot)));
    if (g->parameters == nullptr) {
      *err = DDS_SQLFILTER_ERROR_PARAM_EXHAUSTED;
      DDS_SqlFilterGenerator_delete(g, nullptr);
      return nullptr;
    }
    g->parameterCapacity = settings->initial_parameters;
  }
  // The variable area for constants, code and paths follows the header in the same block.
  void *p = std::malloc(sizeof(DDS_SqlFilterProgram) + static_cast<size_t>(settings->initial_data_size));
  if (p == nullptr) {
    *err = DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED;
    DDS_SqlFilterGenerator_delete(g, nullptr);
    return nullptr;
  }
  g->program = new (p) DDS_SqlFilterProgram();
  g->program->data = DDS_SqlFilterProgram_variableArea(g->program);
  // Both flags start true and comparisons can only clear them, so an expression without
  // comparisons keeps them.
  g->program->key_only = DDS_BOOLEAN_TRUE;
  g->program->writer_side_optimizable = DDS_BOOLEAN_TRUE;
  g->program->related_guid_kind = DDS_SQLFILTER_RELATED_GUID_NONE;
  g->dataCapacity = static_cast<size_t>(settings->initial_data_size);
  g->nextLabel = 2;
  g->root = -1;
  // With -1 as the highest number, each parameter reference is refused until a parameter has been
  // set.
  g->highestParameter = -1;
  return g;
}

int DDS_SqlFilterGenerator_getError(const DDS_SqlFilterGenerator *self) {
  return self == nullptr ? DDS_SQLFILTER_ERROR_INVALID_COMPILER : self->error;
}

// Does not free the program, which belongs to the caller once finish has returned it. Without a
// finished program, use deleteWithProgram or the block leaks.
void DDS_SqlFilterGenerator_delete(DDS_SqlFilterGenerator *self, int *error) {
  if (error != nullptr) {
    *error = self == nullptr ? DDS_SQLFILTER_ERROR_INVALID_COMPILER : 0;
  }
  if (self == nullptr) {
    return;
  }
  std::free(self->nodes);
  std::free(self->labels);
  std::free(self->parameters);
  std::free(self->pathStore);
  std::free(self);
}

// For compilations that failed before or inside finish, when the generator still holds the only
// pointer to the block. A null generator is passed on, so the delete function reports it.
void DDS_SqlFilterGenerator_deleteWithProgram(DDS_SqlFilterGenerator *self, int *error) {
  if (self != nullptr) {
    std::free(self->program);
    self->program = nullptr;
  }
  DDS_SqlFilterGenerator_delete(self, error);
}

// Lays out constants, code and path records in the program block, emits the tree and resolves its
// labels. A negative root means no condition. On failure it returns null and the block stays with
// the generator, even if it has been enlarged.
DDS_SqlFilterProgram *DDS_SqlFilterGenerator_finish(DDS_SqlFilterGenerator *self, int root) {
  if (self == nullptr) {
    return nullptr;
  }
  if (self->error != 0 || self->program == nullptr) {
    return nullptr;
  }
  if (root >= self->nodeCount) {
    failAlways(self, DDS_SQLFILTER_ERROR_INVALID_NODE);
    return nullptr;
  }
  self->root = root;
  // Room for the words written outside the tree: the root comparison's branch and the two end
  // words, 12 bytes in all.
  self->codeEstimate += 16;
  // Code starts on a multiple of 4 and path records on a multiple of 8. With 5 constant bytes and
  // an estimate of 56, the code starts at 8 and the paths at (8 + 56 + 7) rounded down to 64.
  const size_t codeStart = (self->dataFill + 3) & ~static_cast<size_t>(3);
  const size_t pathStart = (codeStart + self->codeEstimate + 7) & ~static_cast<size_t>(7);
  const size_t need = pathStart + self->pathSize;
  if (need > static_cast<size_t>(kTableMax)) {
    failAlways(self, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
    return nullptr;
  }
  if (self->dataCapacity < need) {
    const size_t grown = need + 8;
    void *p = std::realloc(self->program, sizeof(DDS_SqlFilterProgram) + grown);
    if (p == nullptr) {
      failAlways(self, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
      return nullptr;
    }
    self->program = static_cast<DDS_SqlFilterProgram *>(p);
    self->dataCapacity = grown;
  }
  DDS_SqlFilterProgram *program = self->program;
  program->data = DDS_SqlFilterProgram_variableArea(program);
  // Clears everything behind the constants, so that alignment gaps and unused code words hold
  // zeros and not old heap contents.
  std::memset(program->data + self->dataFill, 0, self->dataCapacity - self->dataFill);
  // The code and path pointers are set only now, after the last possible move of the block.
  program->code = reinterpret_cast<DDS_UnsignedLong *>(program->data + codeStart);
  program->paths = program->data + pathStart;
  if (self->pathSize > 0) {
    std::memcpy(program->paths, self->pathStore, self->pathSize);
  }
  // The capacity is in words and the estimate in bytes. Each amount added to the estimate is a
  // multiple of 4, so nothing is lost in the division.
  Emitter e{self, program->code, self->codeEstimate / 4, 0};
  if (root < 0) {
    e.word(DDS_SQLFILTER_WORD_END_TRUE);
    return program;
  }
  if (!emitTree(self, &e, root)) {
    return nullptr;
  }
  const Node &r = self->nodes[root];
  // A root comparison has no parent to write its branch. Only the true case needs one, since the
  // false end comes next.
  if (r.kind == kNodeCompare) {
    e.word(DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, static_cast<uint32_t>(r.relation), 1));
  }
  // The order matters: each label is placed directly before its end word, and the false end must
  // come first because a root comparison runs on into it.
  if (!e.placeLabel(0)) {
    return nullptr;
  }
  e.word(DDS_SQLFILTER_WORD_END_FALSE);
  if (!e.placeLabel(1)) {
    return nullptr;
  }
  e.word(DDS_SQLFILTER_WORD_END_TRUE);
  if (e.overflow) {
    failAlways(self, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
    return nullptr;
  }
  // Resolution comes last because all branches lead forward, to labels that are placed only after
  // them.
  if (!DDS_SqlFilterGenerator_resolve_labels(self, program->code, e.at)) {
    return nullptr;
  }
  return program;
}

// ---- values ----

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_longLiteral(DDS_SqlFilterGenerator *self, int32_t value) {
  if (self == nullptr) {
    return nullptr;
  }
  DDS_SqlFilterOperand *o = newLiteral(self, kTkLONG);
  o->value.l = value;
  return o;
}

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_longLongLiteral(DDS_SqlFilterGenerator *self, int64_t value) {
  if (self == nullptr) {
    return nullptr;
  }
  DDS_SqlFilterOperand *o = newLiteral(self, kTkLONGLONG);
  o->value.ll = value;
  return o;
}

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_doubleLiteral(DDS_SqlFilterGenerator *self, double value) {
  if (self == nullptr) {
    return nullptr;
  }
  DDS_SqlFilterOperand *o = newLiteral(self, kTkDOUBLE);
  o->value.d = value;
  return o;
}

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_booleanLiteral(DDS_SqlFilterGenerator *self, int value) {
  if (self == nullptr) {
    return nullptr;
  }
  DDS_SqlFilterOperand *o = newLiteral(self, kTkBOOLEAN);
  // Any nonzero value becomes 1, so two true values always compare equal.
  o->value.ul = value != 0 ? 1 : 0;
  return o;
}

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_nullLiteral(DDS_SqlFilterGenerator *self) {
  if (self == nullptr) {
    return nullptr;
  }
  return newLiteral(self, DDS_SQLFILTER_KIND_NULL);
}

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_stringLiteral(DDS_SqlFilterGenerator *self, const char *begin,
                                                           const char *end) {
  if (self == nullptr || begin == nullptr || end == nullptr || end < begin) {
    return nullptr;
  }
  // The text is copied before a literal slot is taken, so a failed copy does not use one up.
  const int64_t at = copyString(self, begin, end);
  if (at < 0) {
    return nullptr;
  }
  DDS_SqlFilterOperand *o = newLiteral(self, kTkSTRING);
  o->form = DDS_SQLFILTER_FORM_CONSTANT;
  o->value.ul = static_cast<uint32_t>(at);
  // The length leaves out the zero byte that ends the stored text.
  o->length = static_cast<uint32_t>(end - begin);
  return o;
}

// Reads hexadecimal digits up to the closing parenthesis or the end of the text and stores them as
// octets. For "0A f" it reserves 4 bytes, writes 0x0A and 0xF0, and gives 2 bytes back.
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_hexLiteral(DDS_SqlFilterGenerator *self, const char *begin) {
  if (self == nullptr || begin == nullptr) {
    return nullptr;
  }
  size_t chars = 0;
  while (begin[chars] != ')' && begin[chars] != '\0') {
    ++chars;
  }
  // One byte per character is more than enough, since two digits make one octet. The surplus is
  // returned at the end.
  const int64_t at = reserveData(self, chars);
  if (at < 0) {
    return nullptr;
  }
  unsigned char *out = reinterpret_cast<unsigned char *>(self->program->data + at);
  size_t octets = 0;
  bool high = true;
  for (size_t i = 0; i < chars; ++i) {
    const char c = begin[i];
    int nibble;
    if (c >= '0' && c <= '9') {
      nibble = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      nibble = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      nibble = c - 'A' + 10;
    } else if (c == ' ' || c == '\t') {
      // Blanks are skipped without changing which half comes next, so "1 2" is the single octet
      // 0x12.
      continue;
    } else {
      failAlways(self, DDS_SQLFILTER_ERROR_SYNTAX);
      return nullptr;
    }
    // The first digit of a pair starts a new octet with a zero low half. An odd last digit is
    // therefore kept as the high half.
    if (high) {
      out[octets++] = static_cast<unsigned char>(nibble << 4);
    } else {
      out[octets - 1] = static_cast<unsigned char>(out[octets - 1] | nibble);
    }
    high = !high;
  }
  // Text without any digit is a syntax error, so an octet operand has at least one byte.
  if (octets == 0) {
    failAlways(self, DDS_SQLFILTER_ERROR_SYNTAX);
    return nullptr;
  }
  // Trimming the fill is allowed because nothing else has been reserved since.
  self->dataFill = static_cast<size_t>(at) + octets;
  DDS_SqlFilterOperand *o = newLiteral(self, DDS_SQLFILTER_KIND_OCTETS);
  o->form = DDS_SQLFILTER_FORM_CONSTANT;
  o->value.ul = static_cast<uint32_t>(at);
  o->length = static_cast<uint32_t>(octets);
  return o;
}

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_parameter(DDS_SqlFilterGenerator *self, int32_t number) {
  if (self == nullptr) {
    return nullptr;
  }
  // A number above the last one given, or one whose slot no parameter string filled.
  if (number < 0 || number > self->highestParameter || !self->parameters[number].set) {
    failAlways(self, DDS_SQLFILTER_ERROR_UNKNOWN_PARAM);
    return nullptr;
  }
  // The pointer leads into the parameter table, so several comparisons may share this operand and
  // none may change or free it. It would become stale if the table grew, which is why parameters
  // are loaded first.
  return &self->parameters[number].operand;
}

DDS_SqlFilterOperand *DDS_SqlFilterGenerator_range(DDS_SqlFilterGenerator *self, DDS_SqlFilterOperand *lower,
                                                   DDS_SqlFilterOperand *upper) {
  if (self == nullptr || lower == nullptr || upper == nullptr) {
    return nullptr;
  }
  // The upper bound hangs on the lower one so that the parser can carry both as one operand. The
  // between operation takes them apart again.
  lower->range = upper;
  return lower;
}

// ---- parameters ----

namespace {

// Prepares the slot of a parameter for any kind, growing the table as needed. Setting a number
// twice replaces the earlier value.
DDS_SqlFilterOperand *parameterSlot(Gen *g, int number, uint32_t kind) {
  if (g == nullptr) {
    return nullptr;
  }
  // The negative test comes first, because growFor would take a negative index as already in
  // range.
  if (number < 0 || !growFor(reinterpret_cast<void **>(&g->parameters), &g->parameterCapacity, number,
                             g->settings.parameter_increment, sizeof(ParameterSlot))) {
    failAlways(g, DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED);
    return nullptr;
  }
  ParameterSlot &s = g->parameters[number];
  s.set = true;
  s.operand = DDS_SqlFilterOperand{};
  s.operand.type = kind | DDS_SQLFILTER_TYPE_PARAMETER;
  s.operand.form = DDS_SQLFILTER_FORM_IMMEDIATE;
  s.operand.is_key = DDS_SQLFILTER_KEY_UNKNOWN;
  // The highest number is the limit for later references. It does not mean that every lower slot
  // is filled.
  if (number > g->highestParameter) {
    g->highestParameter = number;
  }
  return &s.operand;
}

}  // namespace

bool DDS_SqlFilterGenerator_setLongParameter(DDS_SqlFilterGenerator *self, int number, int32_t value) {
  DDS_SqlFilterOperand *o = parameterSlot(self, number, kTkLONG);
  if (o != nullptr) {
    o->value.l = value;
  }
  return o != nullptr;
}

bool DDS_SqlFilterGenerator_setLongLongParameter(DDS_SqlFilterGenerator *self, int number, int64_t value) {
  DDS_SqlFilterOperand *o = parameterSlot(self, number, kTkLONGLONG);
  if (o != nullptr) {
    o->value.ll = value;
  }
  return o != nullptr;
}

bool DDS_SqlFilterGenerator_setDoubleParameter(DDS_SqlFilterGenerator *self, int number, double value) {
  DDS_SqlFilterOperand *o = parameterSlot(self, number, kTkDOUBLE);
  if (o != nullptr) {
    o->value.d = value;
  }
  return o != nullptr;
}

bool DDS_SqlFilterGenerator_setBooleanParameter(DDS_SqlFilterGenerator *self, int number, int value) {
  DDS_SqlFilterOperand *o = parameterSlot(self, number, kTkBOOLEAN);
  if (o != nullptr) {
    o->value.ul = value != 0 ? 1 : 0;
  }
  return o != nullptr;
}

bool DDS_SqlFilterGenerator_setNullParameter(DDS_SqlFilterGenerator *self, int number) {
  return parameterSlot(self, number, DDS_SQLFILTER_KIND_NULL) != nullptr;
}

bool DDS_SqlFilterGenerator_setStringParameter(DDS_SqlFilterGenerator *self, int number, const char *begin,
                                               const char *end) {
  if (self == nullptr || begin == nullptr || end == nullptr || end < begin) {
    return false;
  }
  // The text is stored before the slot is touched, so a failed copy leaves the parameter as it
  // was.
  const int64_t at = copyString(self, begin, end);
  if (at < 0) {
    return false;
  }
  DDS_SqlFilterOperand *o = parameterSlot(self, number, kTkSTRING);
  if (o == nullptr) {
    return false;
  }
  o->form = DDS_SQLFILTER_FORM_CONSTANT;
  o->value.ul = static_cast<uint32_t>(at);
  o->length = static_cast<uint32_t>(end - begin);
  return true;
}

// ---- conditions ----

int DDS_SqlFilterGenerator_compare(DDS_SqlFilterGenerator *self, DDS_SqlFilterOperand *left,
                                   DDS_SqlFilterOperand *right, int relation, int release, int pattern) {
  if (self == nullptr) {
    return -1;
  }
  const int n = compareImpl(self, left, right, relation, pattern);
  // The node has its own copies by now, so looked-up operands can go even if the comparison
  // failed. Literals and parameters pass through untouched, and an operand used on both sides is
  // released only once.
  if (release) {
    releaseResolved(self, left);
    if (right != left) {
      releaseResolved(self, right);
    }
  }
  return n;
}

// Builds field >= lower AND field <= upper. On a new tree, x BETWEEN 1 AND 5 makes nodes 0 and 1
// for the bounds and node 2 for the AND, and returns 2. The operands are released on every path
// through the body.
int DDS_SqlFilterGenerator_between(DDS_SqlFilterGenerator *self, DDS_SqlFilterOperand *field,
                                   DDS_SqlFilterOperand *range) {
  if (self == nullptr) {
    return -1;
  }
  int result = -1;
  DDS_SqlFilterOperand *upper = range != nullptr ? range->range : nullptr;
  if (field == nullptr || range == nullptr || upper == nullptr) {
    failAlways(self, DDS_SQLFILTER_ERROR_INVALID_SYMBOL);
  } else {
    // The internal comparison is used because it releases nothing; the field is still needed for
    // the upper bound.
    const int low = compareImpl(self, field, range, DDS_SQLFILTER_RELATION_GE, 0);
    const int high = low < 0 ? -1 : compareImpl(self, field, upper, DDS_SQLFILTER_RELATION_LE, 0);
    if (low < 0 || high < 0) {
      // Replaces the more detailed code set by the failed comparison.
      failAlways(self, DDS_SQLFILTER_ERROR_COMPARISON_INVALID);
    } else {
      result = DDS_SqlFilterGenerator_logical(self, low, high, kNodeAnd);
    }
  }
  releaseResolved(self, field);
  if (range != nullptr && range != field) {
    releaseResolved(self, range);
  }
  // The same operand can appear in more than one role, so each release checks that it has not been
  // done already.
  if (upper != nullptr && upper != field && upper != range) {
    releaseResolved(self, upper);
  }
  return result;
}

// Joins two existing nodes. Both must have been made earlier, so a child's index is lower than its
// parent's and the tree cannot contain a cycle.
int DDS_SqlFilterGenerator_logical(DDS_SqlFilterGenerator *self, int left, int right, int kind) {
  if (self == nullptr) {
    return -1;
  }
  if (left < 0 || right < 0 || left >= self->nodeCount || right >= self->nodeCount ||
      (kind != kNodeAnd && kind != kNodeOr)) {
    failAlways(self, DDS_SQLFILTER_ERROR_INVALID_NODE);
    return -1;
  }
  const int index = newNode(self);
  if (index < 0) {
    failAlways(self, DDS_SQLFILTER_ERROR_PARSE_EXHAUSTED);
    return -1;
  }
  Node &n = self->nodes[index];
  n.kind = kind;
  n.leftChild = left;
  n.rightChild = right;
  self->root = index;
  // Covers the branches written for this node, at most three words or 12 bytes.
  self->codeEstimate += 24;
  return index;
}

int DDS_SqlFilterGenerator_negate(DDS_SqlFilterGenerator *self, int node) {
  if (self == nullptr) {
    return -1;
  }
  if (node < 0 || node >= self->nodeCount) {
    failAlways(self, DDS_SQLFILTER_ERROR_INVALID_NODE);
    return -1;
  }
  // Children always have lower indexes than their parent, so the subtree of NODE is negated by one
  // pass over the indexes below it, marking what belongs to it.
  int *work = static_cast<int *>(std::malloc(static_cast<size_t>(self->nodeCount) * sizeof(int)));
  if (work == nullptr) {
    failAlways(self, DDS_SQLFILTER_ERROR_PARSE_EXHAUSTED);
    return -1;
  }
  // Works by De Morgan's rules: NOT (a <= 1 AND b = 2) becomes a > 1 OR b <> 2. No NOT node is
  // needed and the node count stays the same. Each node of the tree is pushed at most once, so the
  // list never outgrows the node count.
  int top = 0;
  work[top++] = node;
  while (top > 0) {
    Node &n = self->nodes[work[--top]];
    if (n.kind == kNodeCompare) {
      // Only the relation changes. The compare word holds no relation, so it stays valid.
      n.relation = negateRelation(n.relation);
    } else {
      n.kind = n.kind == kNodeAnd ? kNodeOr : kNodeAnd;
      work[top++] = n.leftChild;
      work[top++] = n.rightChild;
    }
  }
  std::free(work);
  return node;
}

// Writes only the shape of the tree. Each comparison appears as P, and AND is put in parentheses
// while OR is not, so (a and b) or c shows one bracketed pair followed by or.
void DDS_SqlFilterGenerator_print(const DDS_SqlFilterGenerator *self, int node, FILE *out) {
  if (self == nullptr || out == nullptr || node < 0 || node >= self->nodeCount) {
    return;
  }
  const Node &n = self->nodes[node];
  if (n.kind == kNodeCompare) {
    std::fputs(" P ", out);
  } else if (n.kind == kNodeOr) {
    DDS_SqlFilterGenerator_print(self, n.leftChild, out);
    std::fputs(" or ", out);
    DDS_SqlFilterGenerator_print(self, n.rightChild, out);
  } else {
    std::fputs("(", out);
    DDS_SqlFilterGenerator_print(self, n.leftChild, out);
    std::fputs(" and ", out);
    DDS_SqlFilterGenerator_print(self, n.rightChild, out);
    std::fputs(")", out);
  }
}

// ---- the parser's operations ----

namespace {

Gen *G(void *g) { return static_cast<Gen *>(g); }

// Looks a field name up with the user data given at creation. The operand returned belongs to the
// lookup and must be given back through releaseResolved once a node has taken it.
DDS_SqlFilterOperand *actResolve(void *g, const char *begin, const char *end, int nullComparison) {
  Gen *gen = G(g);
  DDS_SqlFilterOperand *o =
      gen->settings.symbol_lookup(begin, end, gen->userData, static_cast<DDS_Octet>(nullComparison != 0));
  if (o == nullptr) {
    failAlways(gen, DDS_SQLFILTER_ERROR_INVALID_SYMBOL);
  }
  return o;
}

// The parser reaches the generator only through this table, passing it as an untyped pointer.
// Entries are matched by position, so their order must follow the struct's fields. None of them
// captures anything, which lets them convert to plain function pointers.
const DDS_SqlFilterGrammarActions kActions = {
    [](void *g, int32_t v) { return DDS_SqlFilterGenerator_longLiteral(G(g), v); },
    [](void *g, int64_t v) { return DDS_SqlFilterGenerator_longLongLiteral(G(g), v); },
    [](void *g, double v) { return DDS_SqlFilterGenerator_doubleLiteral(G(g), v); },
    [](void *g, int v) { return DDS_SqlFilterGenerator_booleanLiteral(G(g), v); },
    [](void *g) { return DDS_SqlFilterGenerator_nullLiteral(G(g)); },
    [](void *g, const char *b, const char *e) { return DDS_SqlFilterGenerator_stringLiteral(G(g), b, e); },
    [](void *g, const char *b) { return DDS_SqlFilterGenerator_hexLiteral(G(g), b); },
    [](void *g, int32_t n) { return DDS_SqlFilterGenerator_parameter(G(g), n); },
    [](void *g, DDS_SqlFilterOperand *l, DDS_SqlFilterOperand *u) { return DDS_SqlFilterGenerator_range(G(g), l, u); },
    actResolve,
    [](void *g, DDS_SqlFilterOperand *f) { releaseResolved(G(g), f); },
    [](void *, const DDS_SqlFilterOperand *o) { return static_cast<int>(DDS_SqlFilterOperand_kind(o)); },
    [](void *g, DDS_SqlFilterOperand *l, DDS_SqlFilterOperand *r, int rel, int release, int pattern) {
      return DDS_SqlFilterGenerator_compare(G(g), l, r, rel, release, pattern);
    },
    [](void *g, DDS_SqlFilterOperand *f, DDS_SqlFilterOperand *r) { return DDS_SqlFilterGenerator_between(G(g), f, r); },
    [](void *g, int l, int r, int k) { return DDS_SqlFilterGenerator_logical(G(g), l, r, k); },
    [](void *g, int n) { return DDS_SqlFilterGenerator_negate(G(g), n); },
    [](void *g, int n, int32_t v) { return DDS_SqlFilterGenerator_setLongParameter(G(g), n, v); },
    [](void *g, int n, int64_t v) { return DDS_SqlFilterGenerator_setLongLongParameter(G(g), n, v); },
    [](void *g, int n, double v) { return DDS_SqlFilterGenerator_setDoubleParameter(G(g), n, v); },
    [](void *g, int n, int v) { return DDS_SqlFilterGenerator_setBooleanParameter(G(g), n, v); },
    [](void *g, int n) { return DDS_SqlFilterGenerator_setNullParameter(G(g), n); },
    [](void *g, int n, const char *b, const char *e) { return DDS_SqlFilterGenerator_setStringParameter(G(g), n, b, e); },
};

}  // namespace

// One constant table serves all generators, since the state travels in the pointer argument.
const DDS_SqlFilterGrammarActions *DDS_SqlFilterGenerator_grammarActions() { return &kActions; }
