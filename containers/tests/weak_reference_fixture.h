// Test fixture for weak references: records laid out as a key followed by an admin area, each with
// an index node, in a table whose only field that matters is the admin area's offset; a worker
// and the admin area that guards the manager.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "containers/skiplist.h"
#include "containers/table.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"

namespace korvane::test {

struct WeakReferenceRecord {
  uint32_t key;
  REDARecordAdminArea admin;
};

class WeakReferenceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(4);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "weakReferenceTest");
    ASSERT_NE(nullptr, worker);
    adminEA = REDAWorkerFactory_createExclusiveArea(factory, 50);
    ASSERT_NE(nullptr, adminEA);
    table._adminAreaOffset = static_cast<int32_t>(offsetof(WeakReferenceRecord, admin));
    otherTable._adminAreaOffset = table._adminAreaOffset;
  }
  void TearDown() override {
    for (REDASkiplistNode *node : nodes) {
      std::free(node);
    }
    REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }

  // Makes count records without weak references, each with its node.
  void makeRecords(size_t count) {
    records.reset(new WeakReferenceRecord[count]());
    for (size_t i = 0; i < count; ++i) {
      records[i].key = static_cast<uint32_t>(i);
      records[i].admin._weakReferenceIndex.store(-1);
      auto *node = static_cast<REDASkiplistNode *>(std::calloc(1, REDASkiplistNode_getSize(0)));
      node->userData = &records[i];
      nodes.push_back(node);
    }
  }
  int32_t slotOf(size_t record) const { return records[record].admin._weakReferenceIndex.load(); }

  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *adminEA = nullptr;
  REDATable table{};
  REDATable otherTable{};
  std::unique_ptr<WeakReferenceRecord[]> records;
  std::vector<REDASkiplistNode *> nodes;
};

}  // namespace korvane::test
