/*
 * Compiles priority expressions into a flat array of comparisons and evaluates that array against
 * the priority of one sample. The compiler splits a copy of the text at spaces and drives a small
 * state machine over the tokens, recording parentheses only as a nesting depth on each term. The
 * evaluator walks the array with an index shared by its recursive calls, so a nested call leaves
 * the index where its caller goes on. A program comes from a successful compile, is only read by
 * evaluation, and is released either by the delete operation or by a later successful compile that
 * receives it as the old program.
 */
#include "api/filter/sql_priority.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "api/base/api_log.h"
#include "korvane/dds_filter_sample_info.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage PRIFILTER_COMPILE_FAILURE_ss = {QEXLog_makeId(M, 0x2C, 0x00), "!%s%s\n"};
const QEXLogMessage PRIFILTER_EVALUATE_FAILURE_s = {QEXLog_makeId(M, 0x2C, 0x01), "!%s\n"};

// The tokenizer's states: expecting a term (or an opening parenthesis), a relation, a number, a
// connector (or a parenthesis).
enum class State { TERM, RELATION, NUMBER, CONNECTOR };

// The position in the table plus one is the opcode, so the table must keep the order of the
// DDS_PRIFILTER_OPCODE_* constants: ">=" at index 3 gives 4. The whole token must match, and END
// (0), which no relation uses, reports that none did.
int32_t relationOpcode(const char *token) {
  static const char *const kRelations[] = {"<>", "<=", "<", ">=", ">", "="};
  for (int32_t i = 0; i < 6; ++i) {
    if (std::strcmp(token, kRelations[i]) == 0) {
      return i + 1;
    }
  }
  return DDS_PRIFILTER_OPCODE_END;
}

// The number at the start of token in the forms strtol reads with base 0, held to the 32-bit
// range; false when the token starts with no number.
bool readNumber(const char *token, int32_t *value, const char **end) {
  char *stop = nullptr;
  errno = 0;
  // Base 0 reads "0x10" as 16 and "010" as 8. The 64-bit result lets a value beyond 32 bits be
  // seen and clamped: "5000000000" becomes 2147483647.
  long long v = std::strtoll(token, &stop, 0);
  if (stop == token) {
    return false;
  }
  if (v > INT32_MAX) {
    v = INT32_MAX;
  } else if (v < INT32_MIN) {
    v = INT32_MIN;
  }
  *value = static_cast<int32_t>(v);
  *end = stop;
  return true;
}

// The terms go first because their pointer is stored in the structure. A null terms array is
// accepted, so a program whose construction stopped halfway can be released here too.
void deleteProgram(DDS_PriFilterProgram *program) {
  if (program == nullptr) {
    return;
  }
  if (program->terms != nullptr) {
    QEXOsapiHeap_freeArray(program->terms);
  }
  QEXOsapiHeap_freeStructure(program);
}

// Evaluates the group of terms that starts at *index with base depth base against priority; *index
// ends at the first term after the group. *failed is set when a term is not a comparison.
bool evaluateGroup(const DDS_PriFilterProgram *program, int32_t *index, int32_t base, int32_t priority,
                   bool *failed) {
  const PriorityExpression *terms = program->terms;
  bool result = true;
  int32_t connectorIsAnd = 1;
  while (*index < program->termCount && terms[*index].depth >= base) {
    // A true result before an OR settles the rest of this group, so its terms are skipped without
    // updating the connector. This also makes AND bind more tightly than OR: for priority 10,
    // "@priority = 10 OR @priority >= 1 AND @priority <= 3" is true at the first term, whereas
    // plain left-to-right evaluation would end false.
    if (connectorIsAnd == 0 && result) {
      ++*index;
      continue;
    }
    bool value = false;
    const PriorityExpression &term = terms[*index];
    // A deeper term starts a recursive call with that depth as its base. The call advances the
    // shared index past the terms it consumed, so the index is not incremented again here.
    if (term.depth > base) {
      value = evaluateGroup(program, index, term.depth, priority, failed);
      if (*failed) {
        return false;
      }
    } else {
      switch (term.opcode) {
        case DDS_PRIFILTER_OPCODE_NOT_EQUAL: value = priority != term.value; break;
        case DDS_PRIFILTER_OPCODE_LESS_OR_EQUAL: value = priority <= term.value; break;
        case DDS_PRIFILTER_OPCODE_LESS: value = priority < term.value; break;
        case DDS_PRIFILTER_OPCODE_GREATER_OR_EQUAL: value = priority >= term.value; break;
        case DDS_PRIFILTER_OPCODE_GREATER: value = priority > term.value; break;
        case DDS_PRIFILTER_OPCODE_EQUAL: value = priority == term.value; break;
        // The loop is bounded by termCount, which leaves out the END term, so arriving here means
        // that the count and the terms disagree.
        case DDS_PRIFILTER_OPCODE_END:
          DDSLog_error(SUB, "DDS_PriFilter_evaluate", &PRIFILTER_EVALUATE_FAILURE_s, "overrun expression length");
          *failed = true;
          return false;
        default:
          DDSLog_error(SUB, "DDS_PriFilter_evaluate", &PRIFILTER_EVALUATE_FAILURE_s, "illegal opcode in expression");
          *failed = true;
          return false;
      }
      ++*index;
    }
    result = connectorIsAnd != 0 ? (result && value) : (result || value);
    // The connector belongs to the last term consumed; after a recursive call that is the last
    // term of the nested group, whose connector links the group to what follows.
    connectorIsAnd = terms[*index - 1].isAnd;
  }
  return result;
}

}  // namespace

const char *DDS_PriFilter_result_name(int result) {
  switch (result) {
    case DDS_PRIFILTER_OK: return "OK";
    case DDS_PRIFILTER_SYNTAX_ERROR: return "SYNTAX_ERROR";
    case DDS_PRIFILTER_EMPTY_EXPRESSION: return "EMPTY_EXPRESSION";
    case DDS_PRIFILTER_INVALID_EXPRESSION: return "INVALID_EXPRESSION";
    case DDS_PRIFILTER_UNMATCHED_NESTING: return "UNMATCHED_NESTING";
    case DDS_PRIFILTER_ALLOCATION_ERROR: return "ALLOCATON_ERROR";
    default: return "UNKNOWN";
  }
}

// Each term takes three tokens (name, relation, number) and a connector token leads to the next.
// "@priority >= 1 AND @priority <= 3" gives opcode 4 with value 1 and isAnd 1, then opcode 2 with
// value 3, both at depth 0. Tokens are separated by spaces only, so "@priority>=1" is a syntax
// error.
int DDS_PriFilter_compile_expressionI(DDS_PriFilterProgram **program, const char *expression) {
  *program = nullptr;
  if (expression == nullptr || expression[0] == '\0') {
    return DDS_PRIFILTER_EMPTY_EXPRESSION;
  }
  const size_t length = std::strlen(expression);
  // Enough for every term plus END: the shortest term, "@priority = 1", has 13 characters, and
  // each further one adds at least 17 with its " OR ". 13 characters give 16 / 15 + 1 = 2 entries,
  // 30 give 33 / 15 + 1 = 3.
  const size_t capacity = (length + 3) / 15 + 1;
  if (capacity > static_cast<size_t>(INT32_MAX)) {
    return DDS_PRIFILTER_ALLOCATION_ERROR;
  }
  DDS_PriFilterProgram *made = nullptr;
  char *copy = nullptr;
  if (QEXOsapiHeap_allocateStructure(&made, "Program") == nullptr) {
    return DDS_PRIFILTER_ALLOCATION_ERROR;
  }
  // Cleared before the next allocation, because deleteProgram reads this pointer if that
  // allocation fails.
  made->terms = nullptr;
  made->termCount = 0;
  if (QEXOsapiHeap_allocateArray(&made->terms, capacity, "struct PriorityExpression") == nullptr ||
      QEXOsapiHeap_allocateString(&copy, length) == nullptr) {
    deleteProgram(made);
    return DDS_PRIFILTER_ALLOCATION_ERROR;
  }
  // strtok_r writes terminators into the text it splits, so it works on a copy and the caller's
  // expression stays unchanged.
  std::memcpy(copy, expression, length + 1);

  PriorityExpression *terms = made->terms;
  const int32_t limit = static_cast<int32_t>(capacity);
  int result = DDS_PRIFILTER_OK;
  State state = State::TERM;
  int32_t n = 0;
  int32_t depth = 0;
  char *save = nullptr;
  for (char *token = strtok_r(copy, " ", &save); token != nullptr && result == DDS_PRIFILTER_OK;
       token = strtok_r(nullptr, " ", &save)) {
    switch (state) {
      case State::TERM:
        // An opening parenthesis glued to what follows opens a level; the rest is read again.
        for (;;) {
          // Checked before a term is begun, since the relation and number states write to terms[n]
          // without a check of their own.
          if (n >= limit) {
            result = DDS_PRIFILTER_ALLOCATION_ERROR;
          } else if (strcasecmp(token, "@priority") == 0) {
            state = State::RELATION;
          } else if (token[0] == '(') {
            ++depth;
            if (token[1] != '\0') {
              ++token;
              continue;
            }
          } else {
            result = DDS_PRIFILTER_SYNTAX_ERROR;
          }
          break;
        }
        break;
      case State::RELATION: {
        const int32_t opcode = relationOpcode(token);
        if (opcode == DDS_PRIFILTER_OPCODE_END) {
          result = DDS_PRIFILTER_SYNTAX_ERROR;
        } else {
          // The entry is filled in place, but n advances only once the number has been read, so an
          // unfinished term is never counted.
          terms[n].opcode = opcode;
          terms[n].depth = depth;
          state = State::NUMBER;
        }
        break;
      }
      case State::NUMBER: {
        const char *end = nullptr;
        if (!readNumber(token, &terms[n].value, &end)) {
          result = DDS_PRIFILTER_SYNTAX_ERROR;
        } else {
          // A parenthesis glued to the number, as in "3)", is not a token of its own and has to be
          // counted here; one after a space arrives in the connector state.
          if (*end == ')') {
            --depth;
          }
          ++n;
          state = State::CONNECTOR;
        }
        break;
      }
      case State::CONNECTOR:
        if (strcasecmp(token, "OR") == 0) {
          // The connector is stored in the term before it, which is already complete, hence n - 1.
          // This state is entered only after a number, so n is at least 1.
          terms[n - 1].isAnd = 0;
          state = State::TERM;
        } else if (strcasecmp(token, "AND") == 0) {
          terms[n - 1].isAnd = 1;
          state = State::TERM;
        } else if (token[0] == '(') {
          ++depth;
          state = State::TERM;
        } else if (token[0] == ')') {
          --depth;
        } else {
          result = DDS_PRIFILTER_SYNTAX_ERROR;
        }
        break;
    }
  }
  if (result == DDS_PRIFILTER_OK) {
    // A complete expression ends right after a number or a closing parenthesis. Text that breaks
    // off, such as "@priority =" or "@priority = 1 AND", therefore gives this result as well, and
    // so does text made only of spaces.
    if (depth != 0 || state != State::CONNECTOR) {
      result = DDS_PRIFILTER_UNMATCHED_NESTING;
    }
    if (n >= limit) {
      result = DDS_PRIFILTER_ALLOCATION_ERROR;
    } else {
      terms[n] = PriorityExpression{DDS_PRIFILTER_OPCODE_END, 0, 0, 0};
    }
  }
  QEXOsapiHeap_freeString(copy);
  if (result != DDS_PRIFILTER_OK) {
    deleteProgram(made);
    return result;
  }
  made->termCount = n;
  *program = made;
  return DDS_PRIFILTER_OK;
}

DDS_ReturnCode_t DDS_PriFilter_compile(void *, void **compiled_data, const char *expression, const DDS_StringSeq *,
                                       const DDS_TypeCode *, const char *, void *old_compiled_data) {
  if (compiled_data == nullptr) {
    DDSLog_error(SUB, "DDS_PriFilter_compile", &DDS_LOG_BAD_PARAMETER_s, "compiled_data");
    return DDS_RETCODE_ERROR;
  }
  DDS_PriFilterProgram *program = nullptr;
  // On failure program stays null, so the assignment below clears the caller's pointer without a
  // separate error path.
  const int result = DDS_PriFilter_compile_expressionI(&program, expression);
  *compiled_data = program;
  if (result != DDS_PRIFILTER_OK) {
    DDSLog_error(SUB, "DDS_PriFilter_compile", &PRIFILTER_COMPILE_FAILURE_ss,
                 "PRIORITY FILTER compiler failed with error-code ", DDS_PriFilter_result_name(result));
    return DDS_RETCODE_ERROR;
  }
  // The old program is released only now: after a failure the caller goes on using it.
  if (old_compiled_data != nullptr && old_compiled_data != program) {
    deleteProgram(static_cast<DDS_PriFilterProgram *>(old_compiled_data));
  }
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_PriFilter_evaluate(void *, void *compiled_data, const void *, const DDS_FilterSampleInfo *sample_info) {
  const auto *program = static_cast<const DDS_PriFilterProgram *>(compiled_data);
  if (program == nullptr || sample_info == nullptr || program->terms == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  int32_t index = 0;
  bool failed = false;
  // Base 0 covers the whole expression. Index and failure flag are local to the call, so nothing
  // carries over from one sample to the next, and a failed evaluation counts as not passing.
  const bool passes = evaluateGroup(program, &index, 0, sample_info->priority, &failed);
  return (passes && !failed) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_PriFilter_delete(void *, void *compiled_data) {
  deleteProgram(static_cast<DDS_PriFilterProgram *>(compiled_data));
}
