// A seeded random run of a writer's operations against a plain model of what the QoS lets the
// history remove: after every step the history holds every sample the model still requires, and
// none that the model knows must be gone (depth replacement, acknowledgement in a volatile history,
// lifespan expiry), with lent samples kept until they are given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "testsupport/test_env.h"

namespace {

using korvane::history_harness::HarnessConfig;
using korvane::history_harness::HistoryHarness;
using korvane::test::OwnIntervalList;

constexpr uint32_t kInstances = 4;
constexpr int32_t kLifespanSeconds = 8;
constexpr int kReaders = 2;

struct ModelSample {
  int64_t sn;
  uint32_t instance;
  int32_t kind;
  int32_t writtenAt;  // seconds of the clock
  ZOVA_WriterHistory_Sample *loan = nullptr;
  int32_t loans = 0;
  bool lentWhenAcked = false;
  bool lentWhenPruned = false;
  bool prunedExpired = false;  // a prune ran after its lifespan ended
  bool gone = false;           // seen no longer held: removal is for good
  bool replaceable = false;    // depth may have replaced it (newer entries of any kind)
  bool depthGone = false;      // depth must have replaced it (newer data samples)
  bool appAcked = false;       // every application-acknowledging reader has acknowledged it
};

struct Variant {
  const char *name;
  bool keepAll;
  bool durable;
  bool appAck;
};

void PrintTo(const Variant &v, std::ostream *os) { *os << v.name; }

class Model {
 public:
  explicit Model(const Variant &v, int32_t depth, int32_t maxSamples)
      : variant_(v), depth_(depth), maxSamples_(maxSamples) {}

  // A new sample: with keep last, the instance's held samples beyond the depth go. Whether
  // not-alive samples count toward the depth is the history's affair: replaced is certain only
  // beyond the depth in data samples, possible beyond it in samples of any kind.
  void written(int64_t sn, uint32_t instance, int32_t kind, int32_t now) {
    samples_[sn] = ModelSample{sn, instance, kind, now};
    if (variant_.keepAll) {
      return;
    }
    int all = 0;
    int data = 0;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
      ModelSample &s = it->second;
      if (s.instance != instance || s.gone) {
        continue;
      }
      if (all >= depth_) {
        s.replaceable = true;
      }
      if (data >= depth_ && s.kind == ZOVA_WRITERHISTORY_DATA_SAMPLE) {
        s.depthGone = true;
      }
      ++all;
      data += s.kind == ZOVA_WRITERHISTORY_DATA_SAMPLE ? 1 : 0;
    }
  }
  // What the history holds now; every other sample is gone for good.
  void observed(const std::map<int64_t, int32_t> &held) {
    for (auto &[sn, s] : samples_) {
      if (!held.count(sn)) {
        s.gone = true;
      }
    }
  }
  void acknowledged(int64_t firstNonAcked) {
    for (auto &[sn, s] : samples_) {
      if (sn < firstNonAcked && sn >= ackPosition_ && s.loans > 0) {
        s.lentWhenAcked = true;
      }
    }
    ackPosition_ = std::max(ackPosition_, firstNonAcked);
  }
  // The readers' application acknowledgements so far (each reader's set only grows here).
  void appAcknowledged(const std::vector<OwnIntervalList *> &readers) {
    for (auto &[sn, s] : samples_) {
      if (s.appAcked) {
        continue;
      }
      REDASequenceNumber n = REDASequenceNumber_fromInt64(sn);
      bool all = true;
      for (OwnIntervalList *r : readers) {
        all = all && REDASequenceNumberInterval_containsSequenceNumber(r->get(), &n);
      }
      if (all) {
        s.appAcked = true;
        s.lentWhenAcked = s.lentWhenAcked || s.loans > 0;
      }
    }
  }
  void pruned(int32_t now) {
    for (auto &[sn, s] : samples_) {
      if (s.kind == ZOVA_WRITERHISTORY_DATA_SAMPLE && expiredAt(s, now) && !s.prunedExpired) {
        s.prunedExpired = true;
        s.lentWhenPruned = s.loans > 0;
      }
    }
  }
  std::map<int64_t, ModelSample> &samples() { return samples_; }

  bool acked(const ModelSample &s) const { return s.sn < ackPosition_; }
  // Acknowledged in every sense the history tracks.
  bool fullyAcked(const ModelSample &s) const { return acked(s) && (!variant_.appAck || s.appAcked); }
  static bool expiredAt(const ModelSample &s, int32_t now) { return now >= s.writtenAt + kLifespanSeconds; }

  // The QoS requires the history to keep this sample.
  bool required(const ModelSample &s, int32_t now) const {
    if (s.kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
      return false;  // not-alive samples wait on their instance's state: not judged here
    }
    if (expiredAt(s, now)) {
      return false;
    }
    if (s.replaceable) {
      return false;
    }
    if (fullyAcked(s)) {
      // Acknowledged: a durable keep-last history keeps it for late joiners; keep-all may drop it
      // to make room; a volatile history lets it go.
      return variant_.durable && !variant_.keepAll;
    }
    return true;
  }

  // The QoS lets the history hold nothing of this sample any more (and no loan holds it).
  bool mustBeGone(const ModelSample &s) const {
    if (s.loans > 0 || s.kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
      return false;
    }
    if (s.depthGone) {
      return true;
    }
    if (!variant_.durable && fullyAcked(s) && !s.lentWhenAcked) {
      return true;
    }
    return s.prunedExpired && !s.lentWhenPruned;
  }

  int32_t maxSamples() const { return maxSamples_; }

 private:
  Variant variant_;
  int32_t depth_;
  int32_t maxSamples_;
  int64_t ackPosition_ = 1;
  std::map<int64_t, ModelSample> samples_;
};

// The model's and the history's view of one instance, for a failure message.
std::string describe(Model &model, const std::map<int64_t, int32_t> &held, uint32_t instance) {
  std::string out = "instance " + std::to_string(instance) + ":";
  for (const auto &[sn, s] : model.samples()) {
    if (s.instance == instance) {
      out += " " + std::to_string(sn) + "(kind " + std::to_string(s.kind) + (model.acked(s) ? ", acked" : "") +
             (s.loans > 0 ? ", lent" : "") + (s.lentWhenAcked ? ", lent at ack" : "") +
             (held.count(sn) ? ", held" : "") + ")";
    }
  }
  return out;
}

std::string appAckText(const std::vector<OwnIntervalList *> &readers) {
  std::string out;
  for (size_t r = 0; r < readers.size(); ++r) {
    out += "; reader " + std::to_string(r) + " application-acknowledged " + korvane::test::text(readers[r]->get());
  }
  return out;
}

class HistoryPropertyTest : public ::testing::TestWithParam<Variant> {};

TEST_P(HistoryPropertyTest, TheHistoryHoldsWhatTheQosRequiresAndNothingItForbids) {
  const Variant v = GetParam();
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed ^ (v.keepAll ? 0x10 : 0) ^ (v.durable ? 0x20 : 0) ^ (v.appAck ? 0x40 : 0));
  SCOPED_TRACE(std::string(v.name) + " seed " + std::to_string(seed));

  HarnessConfig config;
  config.keepAll = v.keepAll;
  config.depth = 2;
  config.durable = v.durable;
  config.maxSamples = v.keepAll ? 6 : -1;
  config.lifespan = QEXNtpTime{kLifespanSeconds, 0};
  config.buckets = 2;
  config.initialSamples = 2;
  config.appAck = v.appAck;
  HistoryHarness h;
  ASSERT_EQ(0, h.create(config));
  OwnIntervalList appAcks0;
  OwnIntervalList appAcks1;
  std::vector<OwnIntervalList *> appAckReaders;
  if (v.appAck) {
    appAckReaders = {&appAcks0, &appAcks1};
    ASSERT_EQ(0, h.assertAppAckReader(0));
    ASSERT_EQ(0, h.assertAppAckReader(1));
  }
  Model model(v, config.depth, config.maxSamples);
  int64_t nextSn = 1;
  int64_t readers[kReaders] = {1, 1};
  auto seconds = [&] { return h.clock.now.sec; };
  auto pick = [&](uint64_t n) { return static_cast<uint64_t>(random() % n); };

  for (int step = 0; step < 600; ++step) {
    const uint64_t op = pick(100);
    std::string what;
    if (op < 40) {
      const int32_t kind = op < 30 ? ZOVA_WRITERHISTORY_DATA_SAMPLE
                                   : (op < 35 ? ZOVA_WRITERHISTORY_DISPOSE_SAMPLE : ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE);
      const uint32_t instance = static_cast<uint32_t>(pick(kInstances));
      what = "write kind " + std::to_string(kind) + " instance " + std::to_string(instance);
      const int32_t rc = h.write(kind, instance);
      if (rc == ZOVA_WRITERHISTORY_RETCODE_OK) {
        model.written(nextSn++, instance, kind, seconds());
      } else {
        // A full history is the only refusal, and only when it holds its maximum: history full, or
        // resource contention when what could go is lent or waits on its acknowledgements.
        ASSERT_TRUE(rc == ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL || rc == ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION)
            << what << " at step " << step << ": " << rc;
        ASSERT_GE(static_cast<int32_t>(h.held().size()), model.maxSamples()) << what << " at step " << step;
      }
    } else if (op < 45) {
      const uint32_t instance = static_cast<uint32_t>(pick(kInstances));
      what = "register instance " + std::to_string(instance);
      ASSERT_EQ(0, h.registerInstance(instance)) << what;
    } else if (v.appAck && op < 55) {
      if (nextSn > 1) {
        const size_t r = static_cast<size_t>(pick(appAckReaders.size()));
        const int64_t first = 1 + static_cast<int64_t>(pick(static_cast<uint64_t>(nextSn - 1)));
        const int64_t last = first + static_cast<int64_t>(pick(static_cast<uint64_t>(nextSn - first)));
        what = "reader " + std::to_string(r) + " application-acknowledges " + std::to_string(first) + "-" +
               std::to_string(last);
        REDASequenceNumber a = REDASequenceNumber_fromInt64(first);
        REDASequenceNumber b = REDASequenceNumber_fromInt64(last);
        ASSERT_TRUE(REDASequenceNumberIntervalList_assertInterval(appAckReaders[r]->get(), nullptr, &a, &b, nullptr,
                                                                   nullptr));
        ASSERT_EQ(0, h.appAck(static_cast<uint32_t>(r), appAckReaders[r]->get())) << what;
        model.appAcknowledged(appAckReaders);
      }
    } else if (op < 65) {
      const int r = static_cast<int>(pick(kReaders));
      readers[r] += static_cast<int64_t>(pick(static_cast<uint64_t>(nextSn - readers[r] + 1)));
      const int64_t position = std::min(readers[0], readers[1]);
      what = "reader " + std::to_string(r) + " acknowledges below " + std::to_string(readers[r]);
      ASSERT_EQ(0, h.acknowledge(position)) << what;
      model.acknowledged(position);
    } else if (op < 75) {
      h.clock.now.sec += static_cast<int32_t>(1 + pick(3));
      what = "time " + std::to_string(seconds());
      if (pick(2) == 0) {
        what += " and prune";
        ASSERT_EQ(0, h.prune()) << what;
        model.pruned(seconds());
      }
    } else if (op < 88) {
      const auto held = h.held();
      if (!held.empty()) {
        const int64_t sn = held[pick(held.size())].first;
        what = "lend " + std::to_string(sn);
        ModelSample &m = model.samples().at(sn);
        int32_t rc = 0;
        ZOVA_WriterHistory_Sample *s = h.lend(sn, &rc);
        if (s == nullptr) {
          // A lookup prunes expired lifespans first: only an expired sample may be missing.
          ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND, rc) << what;
          ASSERT_TRUE(m.kind == ZOVA_WRITERHISTORY_DATA_SAMPLE && Model::expiredAt(m, seconds())) << what;
          model.pruned(seconds());
        } else {
          m.loan = s;
          ++m.loans;
        }
      }
    } else {
      std::vector<ModelSample *> lent;
      for (auto &[sn, s] : model.samples()) {
        if (s.loans > 0) {
          lent.push_back(&s);
        }
      }
      if (!lent.empty()) {
        ModelSample *m = lent[pick(lent.size())];
        what = "return " + std::to_string(m->sn);
        ASSERT_EQ(0, h.giveBack(m->loan)) << what;
        if (--m->loans == 0) {
          m->loan = nullptr;
        }
      }
    }

    // The check after every step.
    std::map<int64_t, int32_t> held;
    for (const auto &[sn, kind] : h.held()) {
      held[sn] = kind;
    }
    for (const auto &[sn, kind] : held) {
      auto it = model.samples().find(sn);
      ASSERT_NE(model.samples().end(), it) << "held sample " << sn << " was never accepted, after " << what;
      ASSERT_EQ(it->second.kind, kind) << "sample " << sn;
      ASSERT_FALSE(it->second.gone) << "sample " << sn << " held again after " << what;
      ASSERT_FALSE(model.mustBeGone(it->second))
          << "sample " << sn << " still held after " << what << " (step " << step << ")\n"
          << describe(model, held, it->second.instance);
    }
    for (const auto &[sn, s] : model.samples()) {
      if (model.required(s, seconds())) {
        ASSERT_TRUE(held.count(sn)) << "required sample " << sn << " removed after " << what << " (step " << step
                                    << ")" << appAckText(appAckReaders);
      }
    }
    model.observed(held);
  }
  // Every loan back before the history goes.
  for (auto &[sn, s] : model.samples()) {
    while (s.loans > 0) {
      ASSERT_EQ(0, h.giveBack(s.loan));
      --s.loans;
    }
  }
  h.destroy();
  EXPECT_EQ(0, h.bufferFaults);
}

INSTANTIATE_TEST_SUITE_P(QosKinds, HistoryPropertyTest,
                         ::testing::Values(Variant{"keep_last_volatile", false, false, false},
                                           Variant{"keep_last_durable", false, true, false},
                                           Variant{"keep_all_volatile", true, false, false},
                                           Variant{"keep_all_durable", true, true, false},
                                           Variant{"keep_last_volatile_app_ack", false, false, true},
                                           Variant{"keep_all_volatile_app_ack", true, false, true},
                                           Variant{"keep_last_durable_app_ack", false, true, true}),
                         [](const ::testing::TestParamInfo<Variant> &info) { return std::string(info.param.name); });

}  // namespace
