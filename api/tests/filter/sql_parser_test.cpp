// The SQL filter parser and parameter reader over a recording generator: the trees the grammar
// builds (precedence, grouping, the NOT forms), the order of the generator's operations, syntax
// messages, failed operations, the parser stack and the parameter strings.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/filter/sql_parser.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/filter/small_stack.h"

namespace {

using korvane::test::ApiLogCapture;

// A recorded operand: its text, kind and whether it came from field resolution.
struct Value {
  std::string text;
  int kind = 0;
  // True while the operand is a resolved field that has not been released. Releasing clears it, so
  // a second release does not count twice.
  bool field = false;
};

// Builds each node as the text of its condition and records every operation in order.
struct Recorder {
  // The parser keeps raw pointers to these operands. Holding each one through a unique_ptr keeps
  // its address fixed while the vector grows.
  std::vector<std::unique_ptr<Value>> values;
  // The index in this list is the node number that the parser passes around, so entries are added
  // and not removed.
  std::vector<std::string> nodes;
  std::vector<std::string> calls;
  std::map<int, std::string> parameters;
  std::map<std::string, int> kinds;  // field kinds by name; 2 (long) when absent
  std::string failName;              // resolution of this name fails
  int failNodeAfter = -1;            // node operations fail once this many nodes exist
  // Resolved fields minus released ones. It has to be 0 after a parse, whether the text was
  // accepted or refused.
  int liveFields = 0;

  DDS_SqlFilterOperand *make(std::string text, int kind, bool field = false) {
    values.push_back(std::make_unique<Value>(Value{std::move(text), kind, field}));
    if (field) {
      ++liveFields;
    }
    // The address of the Value serves as the operand. The parser learns its kind through an
    // action, and v turns the pointer back.
    return reinterpret_cast<DDS_SqlFilterOperand *>(values.back().get());
  }
  static Value *v(const DDS_SqlFilterOperand *o) {
    return reinterpret_cast<Value *>(const_cast<DDS_SqlFilterOperand *>(o));
  }
  int node(std::string text) {
    // With failNodeAfter at 1, the first node is made and the second attempt returns -1, which the
    // parser takes as a failed operation. A negative limit switches this off.
    if (failNodeAfter >= 0 && static_cast<int>(nodes.size()) >= failNodeAfter) {
      calls.push_back("node failed");
      return -1;
    }
    nodes.push_back(std::move(text));
    return static_cast<int>(nodes.size()) - 1;
  }
  void release(DDS_SqlFilterOperand *o) {
    // Literals and parameters pass through unchanged, since resolved fields alone are counted.
    if (o != nullptr && v(o)->field) {
      v(o)->field = false;
      --liveFields;
    }
  }
};

Recorder *R(void *g) { return static_cast<Recorder *>(g); }

const char *relationText(int r) {
  // Indexed by the relation number, so the order of the entries is fixed. Number 0 and numbers
  // outside the table give a question mark.
  static const char *const t[] = {"?", "<>", "<=", "<", ">=", ">", "="};
  return (r >= 1 && r <= 6) ? t[r] : "?";
}

// The entries are matched by position with the function pointers of the structure, so their order
// must not change. None of them captures anything, which lets them become plain function pointers;
// their state comes in through g.
const DDS_SqlFilterGrammarActions kActions = {
    [](void *g, int32_t x) { return R(g)->make(std::to_string(x), 2); },
    [](void *g, int64_t x) { return R(g)->make(std::to_string(x) + "L", 17); },
    [](void *g, double x) { return R(g)->make(std::to_string(x), 6); },
    [](void *g, int x) { return R(g)->make(x != 0 ? "TRUE" : "FALSE", 7); },
    [](void *g) { return R(g)->make("NULL", 0); },
    [](void *g, const char *b, const char *e) { return R(g)->make("'" + std::string(b, e) + "'", 13); },
    [](void *g, const char *b) {
      // The action gets just the start of the digits and looks for the end itself, so a closing
      // bracket has to follow in the text.
      const char *e = b;
      while (*e != ')') {
        ++e;
      }
      return R(g)->make("&hex(" + std::string(b, e) + ")", 0x409);
    },
    [](void *g, int32_t n) {
      // Parameters are written to the call list and literals are not, so the order tests see when
      // a parameter is made relative to a field resolution.
      R(g)->calls.push_back("parameter " + std::to_string(n));
      return R(g)->make("%" + std::to_string(n), 0);
    },
    [](void *g, DDS_SqlFilterOperand *lo, DDS_SqlFilterOperand *hi) {
      return R(g)->make(Recorder::v(lo)->text + " AND " + Recorder::v(hi)->text, 0);
    },
    [](void *g, const char *b, const char *e, int nullComparison) -> DDS_SqlFilterOperand * {
      Recorder *r = R(g);
      std::string name(b, e);
      r->calls.push_back("resolve " + name + (nullComparison != 0 ? " null" : ""));
      // Returns before make is called, so a failed resolution leaves no live field behind.
      if (name == r->failName) {
        return nullptr;
      }
      auto k = r->kinds.find(name);
      return r->make(name, k == r->kinds.end() ? 2 : k->second, true);
    },
    [](void *g, DDS_SqlFilterOperand *f) {
      // Notes a release that the parser asks for itself. Fields released inside the comparison and
      // range actions do not appear in the call list, which is how the tests tell the two apart.
      R(g)->calls.push_back("release " + Recorder::v(f)->text);
      R(g)->release(f);
    },
    [](void *, const DDS_SqlFilterOperand *o) { return Recorder::v(o)->kind; },
    [](void *g, DDS_SqlFilterOperand *l, DDS_SqlFilterOperand *r, int rel, int release, int pattern) {
      Recorder *rec = R(g);
      std::string t = Recorder::v(l)->text + (pattern != 0 ? " LIKE " : std::string(" ") + relationText(rel) + " ") +
                      Recorder::v(r)->text;
      // When the flag is set, the comparison takes over both operands and releases them before it
      // tries to make the node. A failing node therefore leaves no live field, and the parser need
      // not release them again.
      if (release != 0) {
        rec->release(l);
        rec->release(r);
      }
      return rec->node(t);
    },
    [](void *g, DDS_SqlFilterOperand *f, DDS_SqlFilterOperand *range) {
      Recorder *rec = R(g);
      std::string t = Recorder::v(f)->text + " BETWEEN " + Recorder::v(range)->text;
      // The field is released here, also when the node then fails. The range is not a resolved
      // field and needs no release.
      rec->release(f);
      return rec->node(t);
    },
    [](void *g, int l, int r, int kind) {
      Recorder *rec = R(g);
      // The brackets are added here and not copied from the text, so the resulting string shows
      // how the parser grouped the conditions.
      return rec->node("(" + rec->nodes[l] + (kind == DDS_SQLFILTER_LOGICAL_AND ? " AND " : " OR ") + rec->nodes[r] +
                       ")");
    },
    [](void *g, int n) {
      Recorder *rec = R(g);
      return rec->node("NOT[" + rec->nodes[n] + "]");
    },
    [](void *g, int n, int32_t x) {
      // The parameter actions store the type along with the value, so a 5 read as a long can be
      // told from one read as a long long.
      R(g)->parameters[n] = "long " + std::to_string(x);
      return true;
    },
    [](void *g, int n, int64_t x) {
      R(g)->parameters[n] = "longlong " + std::to_string(x);
      return true;
    },
    [](void *g, int n, double x) {
      R(g)->parameters[n] = "double " + std::to_string(x);
      return true;
    },
    [](void *g, int n, int x) {
      R(g)->parameters[n] = x != 0 ? "TRUE" : "FALSE";
      return true;
    },
    [](void *g, int n) {
      R(g)->parameters[n] = "NULL";
      return true;
    },
    [](void *g, int n, const char *b, const char *e) {
      R(g)->parameters[n] = "string " + std::string(b, e);
      return true;
    },
};

struct Outcome {
  // Keeps -1 unless the parser sets it: 0 is an accepted text, 1 a syntax error or failed
  // operation, 2 a full parser stack.
  int result = -1;
  std::string tree;  // the root's text when accepted
};

Outcome parse(Recorder &rec, const std::string &text) {
  yyscan_t scanner = nullptr;
  EXPECT_EQ(0, DDS_SqlFilterlex_init(&scanner));
  EXPECT_NE(nullptr, DDS_SqlFilter_scan_bytes(text.data(), static_cast<int>(text.size()), scanner));
  // The root starts at -1, which is not a node number, so it shows whether the parser has stored a
  // result.
  DDS_SqlFilterParseContext context{&kActions, &rec, -1};
  Outcome o;
  o.result = DDS_SqlFilterparse(&context, scanner);
  // The root is used as an index only after an accepted parse that set it.
  if (o.result == 0 && context.root >= 0) {
    o.tree = rec.nodes[static_cast<size_t>(context.root)];
  }
  DDS_SqlFilterlex_destroy(scanner);
  return o;
}

TEST(SqlParser, AcceptedExpressionsBuildTheirConditions) {
  struct Case {
    const char *text;
    const char *tree;
  };
  // AND binds tighter than OR, NOT tighter than AND, and equal operators group from the left. NOT
  // BETWEEN becomes a NOT around the range condition. A comparison that starts with NULL is turned
  // round, so NULL <> a gives a <> NULL, while 1 < a keeps its order. MATCH and LIKE give the same
  // condition, and ORDER is an ordinary field name.
  const Case cases[] = {
      {"lotStatus = 'LOT_COMPLETED' OR nextController = %0", "(lotStatus = 'LOT_COMPLETED' OR nextController = %0)"},
      {"a = 1 AND b = 2 OR c = 3", "((a = 1 AND b = 2) OR c = 3)"},
      {"a = 1 OR b = 2 AND c = 3", "(a = 1 OR (b = 2 AND c = 3))"},
      {"a = 1 OR b = 2 OR c = 3", "((a = 1 OR b = 2) OR c = 3)"},
      {"a = 1 AND b = 2 AND c = 3 OR d = 4 AND e = 5", "(((a = 1 AND b = 2) AND c = 3) OR (d = 4 AND e = 5))"},
      {"(a = 1 OR b = 2) AND c = 3", "((a = 1 OR b = 2) AND c = 3)"},
      {"(((a = 1)))", "a = 1"},
      {"NOT (a = 1 AND b < 2)", "NOT[(a = 1 AND b < 2)]"},
      {"NOT a = 1 AND b = 2", "(NOT[a = 1] AND b = 2)"},
      {"NOT 1 < a", "NOT[1 < a]"},
      {"x NOT BETWEEN 1 AND 5", "NOT[x BETWEEN 1 AND 5]"},
      {"NOT x BETWEEN %0 AND 2.5 AND y = 1", "(NOT[x BETWEEN %0 AND 2.500000] AND y = 1)"},
      {"x = 1 # comment", "x = 1"},
      {"x = 5.", "x = 5"},
      {"a = NULL", "a = NULL"},
      {"NULL <> a", "a <> NULL"},
      {"a >= b", "a >= b"},
      {"1 <> 2", "1 <> 2"},
      {"a <= +5L AND b > -5L", "(a <= 5L AND b > -5L)"},
      {"a = TRUE OR b = FALSE", "(a = TRUE OR b = FALSE)"},
      {"s LIKE 'a*'", "s LIKE 'a*'"},
      {"s MATCH %1", "s LIKE %1"},
      {"s LIKE 'x' OR s MATCH 'a,b'", "(s LIKE 'x' OR s LIKE 'a,b')"},
      {"ORDER > 3 and notes = 'x'", "(ORDER > 3 AND notes = 'x')"},
      {"a[1][2].b = 3", "a[1][2].b = 3"},
      {"@related_reader_guid.value = &hex(01 02 03)", "@related_reader_guid.value = &hex(01 02 03)"},
      {"%12 = a", "%12 = a"},
  };
  for (const Case &c : cases) {
    Recorder rec;
    // The pattern operators need a string field, and the recorder would otherwise report s as a
    // long.
    rec.kinds["s"] = DDS_SQLFILTER_KIND_STRING;
    Outcome o = parse(rec, c.text);
    EXPECT_EQ(0, o.result) << c.text;
    EXPECT_EQ(c.tree, o.tree) << c.text;
    EXPECT_EQ(0, rec.liveFields) << c.text;
  }
}

TEST(SqlParser, RefusedExpressionsLogTheirSyntaxMessage) {
  struct Case {
    const char *text;
    const char *message;  // the whole message after the function name
  };
  // Some refusals come from how the text is split. In %123 the parameter number ends after two
  // digits and the 3 is left as an integer. In nullable the first four letters are read as NULL,
  // so the rest looks like a field name where a relation is expected.
  const Case cases[] = {
      {"", "syntax error, unexpected $end"},
      {"NOT NOT a = 1", "syntax error, unexpected \"NOT\""},
      {"NOT a = NULL", "syntax error, unexpected \"NULL\""},
      {"nullable = 1", "syntax error, unexpected FIELDNAMESTART, expecting \"=\" or \"<>\""},
      {"NULL = 1", "syntax error, unexpected \"integer value\", expecting FIELDNAMESTART"},
      {"a = %123", "syntax error, unexpected \"integer value\", expecting $end or \"OR\" or \"AND\""},
      {"(a = 1", "syntax error, unexpected $end, expecting \")\" or \"OR\" or \"AND\""},
      {"a = 1)", "syntax error, unexpected \")\", expecting $end or \"OR\" or \"AND\""},
      {"a BETWEEN 1 OR 2", "syntax error, unexpected \"OR\", expecting \"AND\""},
      {"a NOT LIKE 'x'", "syntax error, unexpected \"LIKE\", expecting \"BETWEEN\""},
      {"a = &x", "syntax error, unexpected $end, expecting \"hex\""},
      {"a = &hex 1", "syntax error, unexpected $end, expecting \"(\""},
      {"a = &hex()", "syntax error, unexpected $end, expecting HEXPARAM"},
      {"a = 'x", "syntax error, unexpected $end, expecting STRINGVALUEEND"},
      {"a[x] = 3", "syntax error, unexpected $end"},
      {"E5x = 1", "syntax error, unexpected $undefined"},
      {"a = +", "syntax error, unexpected $undefined"},
      {"a = 1 AND", "syntax error, unexpected $end"},
      {"a LIKE", "syntax error, unexpected $end"},
      {"1 = NULL", "syntax error, unexpected \"NULL\""},
      {"a", "syntax error, unexpected $end"},
      {"a b", "syntax error, unexpected FIELDNAMESTART"},
      {"()", "syntax error, unexpected \")\""},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    Recorder rec;
    Outcome o = parse(rec, c.text);
    EXPECT_EQ(1, o.result) << c.text;
    // A refused text logs one line, so a second message for the same error would also fail here.
    const std::vector<std::string> lines = log.all();
    ASSERT_EQ(1u, lines.size()) << c.text;
    EXPECT_NE(std::string::npos, lines[0].find(c.message)) << c.text << ": " << lines[0];
    // The message has to run to the end of the line with one character after it. This catches a
    // list of expected tokens that is longer than it should be, which a plain search would miss.
    EXPECT_EQ(lines[0].size() - lines[0].find(c.message), std::string(c.message).size() + 1)
        << c.text << ": " << lines[0];
    EXPECT_EQ(0, rec.liveFields) << c.text;
  }
}

// Operands first, in the order of the rule, then the field resolution and the rule's operation.
TEST(SqlParser, GeneratorOperationsFollowTheReductions) {
  struct Case {
    const char *text;
    std::vector<std::string> calls;
  };
  // The parameter comes before the field even in a = %1, because the field name is resolved when
  // the whole comparison is reduced. With NULL the resolution is told so, which the recorder marks
  // with the word null.
  const Case cases[] = {
      {"a = %1", {"parameter 1", "resolve a"}},
      {"%1 = a", {"parameter 1", "resolve a"}},
      {"a = NULL", {"resolve a null"}},
      {"NULL = a", {"resolve a null"}},
      {"a = b", {"resolve a", "resolve b"}},
      {"a BETWEEN %0 AND %1", {"parameter 0", "parameter 1", "resolve a"}},
      {"s LIKE %2", {"parameter 2", "resolve s"}},
  };
  for (const Case &c : cases) {
    Recorder rec;
    rec.kinds["s"] = DDS_SQLFILTER_KIND_STRING;
    EXPECT_EQ(0, parse(rec, c.text).result) << c.text;
    EXPECT_EQ(c.calls, rec.calls) << c.text;
  }
}

// A failed operation gives up without a syntax message; a resolved field the parser still holds
// is released.
TEST(SqlParser, FailedOperationsRefuseSilently) {
  struct Case {
    const char *text;
    const char *failName;
    int failNodeAfter;
    int kindOfS;
    std::vector<std::string> calls;
  };
  // In a = bad the first field is already resolved when the second fails, so the parser releases
  // a; in bad = 1 it holds nothing yet. LIKE and MATCH refuse a field of kind 21 or 2 after
  // resolving it. With a node limit of 1 the second comparison of the OR row fails, and with 2
  // both comparisons succeed and joining them fails.
  const Case cases[] = {
      {"a = bad", "bad", -1, 13, {"resolve a", "resolve bad", "release a"}},
      {"bad = 1", "bad", -1, 13, {"resolve bad"}},
      {"s LIKE 'a*'", "", -1, 21, {"resolve s", "release s"}},
      {"s MATCH 'a*'", "", -1, 2, {"resolve s", "release s"}},
      {"a = 1 OR b = 2", "", 1, 13, {"resolve a", "resolve b", "node failed"}},
      {"a = 1 AND b = 2", "", 2, 13, {"resolve a", "resolve b", "node failed"}},
      {"NOT (a = 1)", "", 1, 13, {"resolve a", "node failed"}},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    Recorder rec;
    rec.failName = c.failName;
    rec.failNodeAfter = c.failNodeAfter;
    rec.kinds["s"] = c.kindOfS;
    EXPECT_EQ(1, parse(rec, c.text).result) << c.text;
    EXPECT_EQ(c.calls, rec.calls) << c.text;
    EXPECT_EQ(0, rec.liveFields) << c.text;
    // The result is 1 for a syntax error as well, so the empty log is what tells a failed
    // operation from a refused text.
    EXPECT_EQ(0, log.count("syntax error")) << c.text;
  }
}

std::string repeat(const std::string &s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) {
    r += s;
  }
  return r;
}

// Carries the text into the thread and the result back out. In the table below, result first holds
// the expected value.
struct DeepCase {
  std::string text;
  int result;
};

// The entry function of the small thread. It takes its case through the untyped argument and
// builds its own recorder, so the cases share no state.
void *parseDeep(void *arg) {
  auto *c = static_cast<DeepCase *>(arg);
  Recorder rec;
  c->result = parse(rec, c->text).result;
  return nullptr;
}

// Nesting lives on the parser's own stack: deep texts compile or stop at the stack maximum, on a
// thread with a small stack.
TEST(SqlParser, DeepNestingOnASmallThreadStack) {
  ApiLogCapture log;
  // What counts is how many entries wait on the stack. A bracket leaves one for each level, NOT
  // with a bracket two, and a bracket, a condition and OR three. So 2000 levels of the last form
  // need about 6000 entries and pass, while 3500 need about 10500 and do not. The flat chain of
  // 3000 ORs is reduced as it goes and stays shallow.
  DeepCase cases[] = {
      {repeat("(", 4000) + "a = 1" + repeat(")", 4000), 0},
      {repeat("(", 12000) + "a = 1" + repeat(")", 12000), 2},
      {repeat("NOT (", 3000) + "a = 1" + repeat(")", 3000), 0},
      {repeat("NOT (", 6000) + "a = 1" + repeat(")", 6000), 2},
      {"a = 1" + repeat(" OR NOT a = 2", 3000), 0},
      {repeat("(a = 1 OR ", 3500) + "a = 1" + repeat(")", 3500), 2},
      {repeat("(a = 1 OR ", 2000) + "a = 1" + repeat(")", 2000), 0},
  };
  for (DeepCase &c : cases) {
    // The expected value is saved and replaced by -1, so a thread that did not store a result
    // cannot pass.
    const int expected = c.result;
    c.result = -1;
    ASSERT_EQ(0, korvane::test::runOnSmallStack(&parseDeep, &c));
    EXPECT_EQ(expected, c.result) << c.text.substr(0, 40);
  }
  // One message for each of the three rows that expect 2.
  EXPECT_EQ(3, log.count("parser stack overflow"));
  // A deep but accepted text still builds the right tree.
  Recorder rec;
  EXPECT_EQ("NOT[NOT[a = 1]]", parse(rec, "NOT (NOT (a = 1))").tree);
}

TEST(SqlParameters, ParameterStrings) {
  struct Case {
    // Says whether a colon moves on to the next parameter. When it is false, the text is a single
    // parameter.
    const char *text;
    bool separators;
    bool ok;
    // The number of the parameter being read when the reader stopped, after success as well as
    // failure.
    int stoppedAt;
    std::map<int, std::string> parameters;
  };
  // An empty place still uses up a number, so ::3 stores just parameter 2. A failure does not undo
  // what came before: 5:abc stops at 1 and leaves parameter 0 set. A colon inside quotes belongs
  // to the string, and without separators the colon in 5:6 is an error. An empty text succeeds and
  // stores nothing.
  const Case cases[] = {
      {"5:'abc':TRUE", true, true, 2, {{0, "long 5"}, {1, "string abc"}, {2, "TRUE"}}},
      {"5:abc", true, false, 1, {{0, "long 5"}}},
      {"-7L:2.5:NULL:FALSE", true, true, 3, {{0, "longlong -7"}, {1, "double 2.500000"}, {2, "NULL"}, {3, "FALSE"}}},
      {"1 2", true, true, 0, {{0, "long 2"}}},  // several literals: the last one stays
      {"::3", true, true, 2, {{2, "long 3"}}},
      {"'a:b'", false, true, 0, {{0, "string a:b"}}},
      {"5:6", false, false, 0, {{0, "long 5"}}},
      {"%1", true, false, 0, {}},
      {"'abc", true, false, 0, {}},
      {"(", true, false, 0, {}},
      {"&hex(01)", true, false, 0, {}},
      {"1 # 2", true, false, 0, {{0, "long 1"}}},
      {"+", true, false, 0, {}},
      {"'SUGAR_CONTROLLER'", false, true, 0, {{0, "string SUGAR_CONTROLLER"}}},
      {"", true, true, 0, {}},
  };
  for (const Case &c : cases) {
    Recorder rec;
    int stopped = -1;
    EXPECT_EQ(c.ok, DDS_SqlFilterGenerator_parseParameters(&kActions, &rec, c.text, 0, c.separators, &stopped)) << c.text;
    EXPECT_EQ(c.stoppedAt, stopped) << c.text;
    EXPECT_EQ(c.parameters, rec.parameters) << c.text;
  }
  // Numbering starts where the caller says; a null text fails.
  Recorder rec;
  int stopped = -1;
  // One value numbered from 4, so both the stored parameter and the stopping place are 4, not 0.
  EXPECT_TRUE(DDS_SqlFilterGenerator_parseParameters(&kActions, &rec, "9", 4, false, &stopped));
  EXPECT_EQ(4, stopped);
  EXPECT_EQ((std::map<int, std::string>{{4, "long 9"}}), rec.parameters);
  EXPECT_FALSE(DDS_SqlFilterGenerator_parseParameters(&kActions, &rec, nullptr, 0, true, &stopped));
}

}  // namespace
