// One compiled program evaluated by several threads at once, each on its own samples: the
// evaluator keeps its state in the call, so every thread gets the answers a lone thread gets.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"

namespace {

// Assembles a filter program by hand from raw code words, path records and constant text, then
// lets four threads evaluate it and counts the answers that differ from a plain C++ condition.
// Each field is reached by a path of three steps, which the Program constructor writes behind a
// record and names in the code by byte offset. The threads share the program, the table of names
// and an atomic counter, while each sample lives on the stack of its thread. The program is
// complete before the first thread starts and is only read afterwards.
struct Sample {
  int32_t id;
  const char *name;
};

DDS_SqlFilterPathStep offsetStep(uint32_t a) {
  DDS_SqlFilterPathStep s{};
  s.kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_OFFSET, 0);
  s.a = a;
  s.c = -1;
  return s;
}
DDS_SqlFilterPathStep derefStep() {
  DDS_SqlFilterPathStep s{};
  s.kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_DEREFERENCE, 1);
  s.c = -1;
  return s;
}

// id > 10 AND name MATCH 'lot*', laid out as the compiler emits it.
struct Program {
  DDS_SqlFilterProgram head{};
  alignas(8) char data[64]{};
  alignas(8) DDS_UnsignedLong code[32]{};
  alignas(8) char paths[256]{};

  Program() {
    std::memcpy(data, "lot*", 5);
    size_t fill = 0;
    // Appends one path and returns the byte offset where it starts, which becomes an operand word.
    // The steps go to the __data pointer of FilterSample, through it, and on to the member. A
    // braced list is evaluated left to right, so the path of id lies at 0 and that of name right
    // behind it.
    auto path = [&](uint32_t offset) {
      const uint32_t at = static_cast<uint32_t>(fill);
      const DDS_SqlFilterPathRecord record{2, 0};
      const DDS_SqlFilterPathStep steps[3] = {offsetStep(offsetof(FilterSample, __data)), derefStep(),
                                              offsetStep(offset)};
      std::memcpy(paths + fill, &record, sizeof record);
      std::memcpy(paths + fill + sizeof record, steps, sizeof steps);
      fill += DDS_SqlFilterPathRecord_size(3);
      return at;
    };
    // Branch distances count from the branch's own word: the one at index 3 jumps 6 to END_FALSE
    // at 9, the one at 7 jumps 2 to the same word, and the one at 8 jumps 2 to END_TRUE at 10.
    // Adding or removing a word means recounting them.
    const uint32_t words[] = {
        DDS_SqlFilterWord_compare(DDS_SQLFILTER_OP_COMPARE, DDS_TK_LONG, DDS_TK_LONG, DDS_SQLFILTER_FORM_PATH,
                                  DDS_SQLFILTER_FORM_IMMEDIATE),
        path(offsetof(Sample, id)),
        10,
        DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE, 2, 6),  // id <= 10: to the false end
        DDS_SqlFilterWord_compare(DDS_SQLFILTER_OP_PATTERN, DDS_TK_STRING, DDS_TK_STRING, DDS_SQLFILTER_FORM_PATH,
                                  DDS_SQLFILTER_FORM_CONSTANT),
        path(offsetof(Sample, name)),
        0,
        DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE, 1, 2),  // no match: to the false end
        DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, 0, 2),
        DDS_SQLFILTER_WORD_END_FALSE,
        DDS_SQLFILTER_WORD_END_TRUE,
    };
    std::memcpy(code, words, sizeof words);
    // These pointers lead into this same object, so a copy of a Program would still refer to the
    // arrays of its source.
    head.code = code;
    head.data = data;
    head.paths = paths;
  }
};

TEST(SqlEvaluateConcurrency, OneProgramServesManyThreads) {
  auto program = std::make_unique<Program>();
  const char *names[] = {"lot7", "batch", "lot", "xlot"};
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and must outlive the threads.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Since 20 is a multiple of 4, the name follows from the id: 12 and 16 get lot7, 14 and 18
        // get lot, and these four ids are the ones expected to pass.
        const Sample s{(i + t) % 20, names[(i + t) % 4]};
        // The first letter is enough here: of the four names just lot7 and lot begin with l, and
        // both match the pattern.
        const bool expected = s.id > 10 && (s.name[0] == 'l');
        if ((DDS_SqlFilter_evaluate(nullptr, &program->head, &s, nullptr) == DDS_BOOLEAN_TRUE) != expected) {
          wrong.fetch_add(1);
        }
      }
    });
  }
  for (std::thread &t : threads) {
    // Joining first makes the count final and keeps the captured locals alive for as long as a
    // thread uses them.
    t.join();
  }
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
