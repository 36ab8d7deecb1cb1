// Lookups of a loaded provider side by side: the built-in documents are parsed by the first
// lookup that needs them, and the others, on their threads, wait for that parse and find the same
// tree (the thread build checks that they share nothing unguarded).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/tests/xml/qos_provider_support.h"

namespace {

using korvane::test::ProviderEnvironment;

class QosProviderConcurrency : public ProviderEnvironment {};

TEST_F(QosProviderConcurrency, TheFirstLookupsOfALoadParseTheBuiltinDocumentsOnce) {
  DDS_QosProvider *p = provider();
  ASSERT_NE(p, nullptr);
  constexpr int kThreads = 8;
  constexpr int kLoads = 20;
  for (int load = 0; load < kLoads; ++load) {
    ASSERT_EQ(DDS_QosProvider_load_profilesI(p, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK) << log_.text();
    ASSERT_EQ(p->root, nullptr);
    std::atomic<int> ready{0};
    std::vector<DDS_XMLObject *> found(kThreads, nullptr);
    std::vector<DDS_XMLObject *> roots(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) {
        }
        // Each way in to the tree in turn, so that every one of them is the first somewhere.
        switch ((t + load) % 3) {
          case 0:
            found[t] = DDS_QosProvider_lookup_objectI(p, "BuiltinQosLibExp", "Generic.StrictReliable");
            break;
          case 1:
            found[t] = DDS_QosProvider_lookup_libraryI(p, "BuiltinQosLibExp") != nullptr
                           ? DDS_QosProvider_lookup_objectI(p, "BuiltinQosLibExp", "Generic.StrictReliable")
                           : nullptr;
            break;
          default:
            found[t] = DDS_XMLObject_lookup(DDS_QosProvider_get_xml_root(p), "BuiltinQosLibExp::Generic.StrictReliable");
            break;
        }
        roots[t] = DDS_QosProvider_get_xml_root(p);
      });
    }
    for (std::thread &t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_NE(found[t], nullptr) << "load " << load << ", thread " << t;
      EXPECT_EQ(found[t], found[0]) << "load " << load << ", thread " << t;
      EXPECT_EQ(roots[t], p->root) << "load " << load << ", thread " << t;
    }
  }
}

}  // namespace
