// What the tests of the database history plug-in share: attribute sequences built from pairs, a
// plug-in made through its creator (with or without an event thread), and the writer-side objects
// its connections and events need (worker factory, clock, an exclusive area, the test's worker).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "containers/worker.h"
#include "history/odbc_plugin.h"
#include "history/writer_history.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"

namespace korvane::test {

// An attribute sequence over owned texts.
class Attributes {
 public:
  Attributes(std::initializer_list<std::pair<std::string, std::string>> pairs) : pairs_(pairs) { build(); }
  Attributes(const Attributes &) = delete;
  Attributes &operator=(const Attributes &) = delete;
  void set(const std::string &name, const std::string &value) {
    for (auto &p : pairs_) {
      if (p.first == name) {
        p.second = value;
        build();
        return;
      }
    }
    pairs_.emplace_back(name, value);
    build();
  }
  const ZOVA_WriterHistory_AttributeSeq *seq() const { return &seq_; }

 private:
  void build() {
    items_.clear();
    for (auto &p : pairs_) {
      items_.push_back({p.first.data(), p.second.data()});
    }
    seq_.length = static_cast<int32_t>(items_.size());
    seq_.maximum = seq_.length;
    seq_.attributes = items_.empty() ? nullptr : items_.data();
  }
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::vector<ZOVA_WriterHistory_Attribute> items_;
  ZOVA_WriterHistory_AttributeSeq seq_{};
};

// The writer side: a worker factory, a clock, one exclusive area and the test thread's worker.
struct WriterSide {
  WriterSide() {
    factory = REDAWorkerFactory_new(16);
    clock = QEXMonotonicClock_new();
    worker = REDAWorkerFactory_createWorker(factory, "test");
    area = REDAWorkerFactory_createExclusiveArea(factory, 10);
  }
  ~WriterSide() {
    REDAWorkerFactory_destroyExclusiveArea(factory, area);
    REDAWorkerFactory_destroyWorker(factory, worker);
    QEXMonotonicClock_delete(clock);
    REDAWorkerFactory_delete(factory);
  }
  WriterSide(const WriterSide &) = delete;
  WriterSide &operator=(const WriterSide &) = delete;
  void enter() {
    int32_t reason = 0;
    ASSERT_TRUE(REDAWorker_enterExclusiveArea(worker, &reason, area));
  }
  void leave() {
    int32_t reason = 0;
    ASSERT_TRUE(REDAWorker_leaveExclusiveArea(worker, &reason, area));
  }
  ZOVA_WriterHistory_PluginContext context() const { return ZOVA_WriterHistory_PluginContext{factory, clock}; }

  REDAWorkerFactory *factory = nullptr;
  QEXClock *clock = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *area = nullptr;
};

inline WriterHistoryOdbcPlugin *asOdbc(ZOVA_WriterHistory_Plugin *p) {
  return reinterpret_cast<WriterHistoryOdbcPlugin *>(p);
}

// A plug-in made by its creator and initialized with the attributes, with the writer side's
// context or none; null (with a test failure) when either step fails.
inline WriterHistoryOdbcPlugin *makePlugin(const WriterSide *side, const Attributes &attributes) {
  ZOVA_WriterHistory_Plugin *p = nullptr;
  EXPECT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&p));
  if (p == nullptr) {
    return nullptr;
  }
  ZOVA_WriterHistory_PluginContext context{};
  if (side != nullptr) {
    context = side->context();
  }
  const int32_t rc = p->initialize(p, attributes.seq(), side != nullptr ? &context : nullptr);
  EXPECT_EQ(0, rc);
  if (rc != 0) {
    p->destroy(p);
    return nullptr;
  }
  return asOdbc(p);
}

// The attributes of a connection to the recording driver.
inline Attributes fakeConnection(const std::string &dsn = "fake") {
  return Attributes{{"dsn", dsn}, {"driver_ptr", FakeOdbcDriver::recordText()}};
}

}  // namespace korvane::test
