// The collator's store harness: a collator fixture that prints each step it feeds (what was
// fed, what became visible, the counts the collator reported), for the harness tests and the
// collator_demo program built from them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "presentation/tests/collator/collator_fixture.h"

namespace korvane::test {

// Stores samples through the inherited collator fixture and prints a trace of each step to stdout.
// A test calls feed, which writes one DATA, takes back whatever that made visible and hands one
// line to say, with outcome and list formatting its parts. Because feed also takes, samples do not
// pile up for a later takeAll unless the collator still withholds them.
class StoreHarness : public CollatorTest {
 protected:
  void SetUp() override {
    CollatorTest::SetUp();
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("== %s\n", t->name());
  }
  // The format attribute counts from 1 because the function is static; as a non-static member,
  // this would be argument 1 and the indices 2 and 3.
  static void say(const char *format, ...) __attribute__((format(printf, 1, 2))) {
    std::va_list args;
    va_start(args, format);
    std::printf("   ");
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
    // Flushing per line keeps the steps already printed if the process then aborts.
    std::fflush(stdout);
  }
  static std::string list(const std::vector<int32_t> &values) {
    std::string s = "[";
    // The separator goes before all but the first value: 10 and 20 give "[10 20]", no values "[]".
    for (size_t i = 0; i < values.size(); ++i) s += (i != 0 ? " " : "") + std::to_string(values[i]);
    return s + "]";
  }
  static std::string stateName(int32_t instanceState) {
    switch (instanceState) {
      case PRES_ALIVE_INSTANCE_STATE:
        return "ALIVE";
      case PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE:
        return "NOT_ALIVE_DISPOSED";
      case PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE:
        return "NOT_ALIVE_NO_WRITERS";
      default:
        return "state " + std::to_string(instanceState);
    }
  }
  static std::string outcome(const StoreOutcome &o) {
    // Six int fields of at most 11 characters plus 57 fixed ones need 123, so 160 holds the
    // longest text.
    char text[160];
    std::snprintf(text, sizeof text, "result %d, available %d, lost %d (reason %d), rejected %d (reason %d)", o.result,
                  o.dataAvailable, o.lostCount, o.lostReason, o.rejectedCount, o.rejectedReason);
    return text;
  }
  // Feeds a DATA and takes what became visible; prints both.
  std::vector<int32_t> feed(const char *writer, PRESCstReaderCollatorRemoteWriterQueue *queue, const DataSpec &spec,
                            StoreOutcome *out = nullptr, int32_t strength = 0) {
    const StoreOutcome o = write(queue, spec, strength);
    if (out != nullptr) *out = o;
    // Read after the store and before the take, so the printed pair shows what the take released,
    // not what the store added.
    const int32_t before = collator_->_sampleCount;
    const std::vector<TakenSample> samples = takeAll();
    const std::vector<int32_t> taken = valuesOf(samples);
    std::string receptions;
    // Each number brings its own leading space: 4 and 5 print as "(reception 4 5)", an empty take
    // as "(reception)".
    for (const TakenSample &t : samples) receptions += " " + std::to_string(t.receptionSn);
    say("%s DATA sn %lld key %u value %d: %s; taken %s (reception%s); samples %d -> %d", writer,
        static_cast<long long>(spec.sn), spec.keyByte, spec.value, outcome(o).c_str(), list(taken).c_str(),
        receptions.c_str(), before, collator_->_sampleCount);
    return taken;
  }
  DataSpec data(int64_t sn, uint8_t keyByte, int32_t value) { return dataSpec(sn, keyByte, value); }
  // Changes only prop_, not an existing collator_, so call it before create.
  void keepAll() { prop_.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS; }
};

}  // namespace korvane::test
