#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "containers/tests/weak_reference_fixture.h"
#include "containers/weak_reference.h"

namespace {

class WeakReferenceConcurrency : public korvane::test::WeakReferenceFixture {};

// Readers resolve references to the first half of the records without a lock while a writer takes
// those records' slots back and hands them to the second half. A reference must resolve to its own
// record or to nothing, never to the record that reuses its slot, and once it resolves to nothing
// it never comes back.
TEST_F(WeakReferenceConcurrency, ResolvingRacesWithSlotReuseWithoutEverGivingAnotherRecord) {
  constexpr size_t HALF = 256;
  makeRecords(2 * HALF);
  REDAWeakReferenceManager *manager = REDAWeakReferenceManager_new(HALF, -1, adminEA);
  ASSERT_NE(nullptr, manager);
  std::vector<REDAWeakReference> references(HALF);
  for (size_t i = 0; i < HALF; ++i) {
    ASSERT_EQ(1, REDAWeakReferenceManager_createWeakReferenceTableEA(manager, nullptr, &references[i], nodes[i],
                                                                     &table, worker));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> violations{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      std::vector<bool> gone(HALF, false);
      while (!stop.load()) {
        for (size_t i = 0; i < HALF; ++i) {
          REDASkiplistNode *node = nullptr;
          REDAWeakReference_getReferent(&references[i], &node, nullptr, &table);
          if (node == nullptr) {
            gone[i] = true;
          } else if (node != nodes[i] || gone[i]) {
            violations.fetch_add(1);
          }
          // A lookup on a record whose slot changes meanwhile gives its own slot or none.
          REDAWeakReference looked;
          const size_t other = HALF + i;
          if (REDAWeakReferenceManager_lookupWeakReference(manager, nullptr, &looked, nodes[other], &table,
                                                           nullptr)) {
            REDASkiplistNode *found = nullptr;
            REDAWeakReference_getReferent(&looked, &found, nullptr, &table);
            if (found != nullptr && found != nodes[other]) {
              violations.fetch_add(1);
            }
          }
        }
      }
    });
  }
  std::thread writer([&] {
    REDAWeakReference reference;
    for (int round = 0; round < 20; ++round) {
      for (size_t i = 0; i < HALF; ++i) {
        const size_t victim = round == 0 ? i : HALF + i;
        // The first round retires the first half for good; later rounds churn the second half.
        const int32_t slot = slotOf(victim);
        if (slot != -1) {
          REDAWeakReferenceManager_removeWeakReferent(manager, static_cast<uint32_t>(slot), worker);
        }
        REDAWeakReferenceManager_createWeakReferenceTableEA(manager, nullptr, &reference, nodes[HALF + i], &table,
                                                            worker);
      }
    }
    stop.store(true);
  });
  writer.join();
  for (std::thread &t : readers) {
    t.join();
  }
  EXPECT_EQ(0, violations.load());
  for (size_t i = 0; i < HALF; ++i) {
    REDASkiplistNode *node = nodes[i];
    REDAWeakReference_getReferent(&references[i], &node, nullptr, &table);
    EXPECT_EQ(nullptr, node);
  }
  REDAWeakReferenceManager_delete(manager);
}

}  // namespace
