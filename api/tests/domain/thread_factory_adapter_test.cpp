#include "api/domain/thread_factory_adapter.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>
#include <vector>

#include "api/qos/thread_settings_conversions.h"
#include "api/tests/api_log_capture.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;

// An application thread factory that records what reaches it and hands out a made-up handle.
struct Recording {
  int creates = 0;
  int deletes = 0;
  std::string name;
  DDS_Long priority = 0;
  DDS_Long mask = 0;
  DDS_Long stackSize = 0;
  std::vector<DDS_Long> cpus;
  DDS_ThreadSettingsCpuRotationKind_t rotation = DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
  DDS_ThreadFactory_OnSpawnedMethod routine = nullptr;
  void *routineParam = nullptr;
  void *deleted = nullptr;
  void *handle = &handleStorage;  // null: creation fails
  int handleStorage = 0;

  static void *create(void *data, const char *name, const DDS_ThreadSettings_t *settings,
                      DDS_ThreadFactory_OnSpawnedMethod routine, void *param) {
    auto *self = static_cast<Recording *>(data);
    ++self->creates;
    self->name = name;
    self->priority = settings->priority;
    self->mask = settings->mask;
    self->stackSize = settings->stack_size;
    auto *list = const_cast<DDS_LongSeq *>(&settings->cpu_list);
    self->cpus.clear();
    for (DDS_Long i = 0; i < DDS_LongSeq_get_length(list); ++i) {
      self->cpus.push_back(*DDS_LongSeq_get_reference(list, i));
    }
    self->rotation = settings->cpu_rotation;
    self->routine = routine;
    self->routineParam = param;
    return self->handle;
  }
  static void destroy(void *data, void *thread) {
    auto *self = static_cast<Recording *>(data);
    ++self->deletes;
    self->deleted = thread;
  }
  DDS_ThreadFactory factory() {
    DDS_ThreadFactory f;
    f.factory_data = this;
    f.create_thread = &create;
    f.delete_thread = &destroy;
    return f;
  }
};

void *routine(void *param) { return param; }

QEXOsapiCpuBitmap bitmapOf(std::initializer_list<int> cpus, int32_t rotation) {
  QEXOsapiCpuBitmap b{};
  for (int c : cpus) {
    b.bits[c / 32] |= 1u << (c % 32);
    ++b.count;
  }
  b.rotationKind = rotation;
  return b;
}

TEST(ThreadFactoryAdapterTest, PassesNamePriorityOptionsStackAndCpusOnUnchanged) {
  Recording app;
  DDS_ThreadFactory f = app.factory();
  DDS_ThreadFactoryAdapter *adapter = DDS_ThreadFactoryAdapter_fromThreadFactory(&f);
  ASSERT_NE(adapter, nullptr);
  QEXOsapiThreadFactory *os = DDS_ThreadFactoryAdapter_asOsapiFactory(adapter);
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(QEXOsapiThreadFactory_getUserObject(os), adapter);

  int parameter = 0;
  const QEXOsapiCpuBitmap cpus = bitmapOf({1, 3, 40}, DDS_THREAD_SETTINGS_CPU_RR_ROTATION);
  void *thread = QEXOsapiThreadFactory_createThread(os, "rDtb000p2", 3,
                                                    DDS_THREAD_SETTINGS_FLOATING_POINT | DDS_THREAD_SETTINGS_STDIO,
                                                    131072, &cpus, &routine, &parameter);
  EXPECT_EQ(thread, app.handle);
  EXPECT_EQ(app.creates, 1);
  EXPECT_EQ(app.name, "rDtb000p2");
  EXPECT_EQ(app.priority, 3);
  EXPECT_EQ(app.mask, DDS_THREAD_SETTINGS_FLOATING_POINT | DDS_THREAD_SETTINGS_STDIO);
  EXPECT_EQ(app.stackSize, 131072);
  EXPECT_EQ(app.cpus, (std::vector<DDS_Long>{1, 3, 40}));
  EXPECT_EQ(app.rotation, DDS_THREAD_SETTINGS_CPU_RR_ROTATION);
  EXPECT_EQ(app.routine, &routine);
  EXPECT_EQ(app.routineParam, &parameter);

  QEXOsapiThreadFactory_destroyThread(os, thread);
  EXPECT_EQ(app.deletes, 1);
  EXPECT_EQ(app.deleted, app.handle);
  DDS_ThreadFactoryAdapter_delete(adapter);
}

TEST(ThreadFactoryAdapterTest, HoldsCopiesSoALaterChangeOfTheFactoryDoesNotReachIt) {
  Recording first;
  Recording second;
  DDS_ThreadFactory f = first.factory();
  DDS_ThreadFactoryAdapter *adapter = DDS_ThreadFactoryAdapter_fromThreadFactory(&f);
  ASSERT_NE(adapter, nullptr);
  f = second.factory();
  QEXOsapiThreadFactory_createThread(DDS_ThreadFactoryAdapter_asOsapiFactory(adapter), "t", 0, 0, -1, nullptr,
                                     &routine, nullptr);
  EXPECT_EQ(first.creates, 1);
  EXPECT_EQ(second.creates, 0);
  DDS_ThreadFactoryAdapter_delete(adapter);
}

TEST(ThreadFactoryAdapterTest, AnApplicationFactoryThatFailsMakesTheThreadCreationFail) {
  Recording app;
  app.handle = nullptr;
  DDS_ThreadFactory f = app.factory();
  DDS_ThreadFactoryAdapter *adapter = DDS_ThreadFactoryAdapter_fromThreadFactory(&f);
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(QEXOsapiThreadFactory_createThread(DDS_ThreadFactoryAdapter_asOsapiFactory(adapter), "t", 0, 0, -1,
                                               nullptr, &routine, nullptr),
            nullptr);
  EXPECT_EQ(app.creates, 1);
  DDS_ThreadFactoryAdapter_delete(adapter);
}

TEST(ThreadFactoryAdapterTest, ABitmapThatCannotBeConvertedNeverReachesTheApplication) {
  Recording app;
  DDS_ThreadFactory f = app.factory();
  DDS_ThreadFactoryAdapter *adapter = DDS_ThreadFactoryAdapter_fromThreadFactory(&f);
  ASSERT_NE(adapter, nullptr);
  ApiLogCapture log;
  const QEXOsapiCpuBitmap bad = bitmapOf({2}, 7);  // no such rotation
  EXPECT_EQ(QEXOsapiThreadFactory_createThread(DDS_ThreadFactoryAdapter_asOsapiFactory(adapter), "t", 0, 0, -1, &bad,
                                               &routine, nullptr),
            nullptr);
  EXPECT_EQ(app.creates, 0);
  EXPECT_TRUE(log.contains("!convert CPU list from CPU bit map"));
  DDS_ThreadFactoryAdapter_delete(adapter);
}

TEST(ThreadFactoryAdapterTest, NullArgumentsAreRefused) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_ThreadFactoryAdapter_fromThreadFactory(nullptr), nullptr);
  EXPECT_TRUE(log.contains("!precondition: adaptedFactory == ((void *)0)"));
  DDS_ThreadFactoryAdapter_delete(nullptr);
  DDS_ThreadFactoryAdapter_deleteDefaultFactory(nullptr);
  EXPECT_TRUE(log.contains("!precondition: defaultFactory == ((void *)0)"));
  DDS_ThreadSettings_t settings;
  EXPECT_EQ(DDS_ThreadFactoryDefault_createThread(nullptr, "t", &settings, &routine, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: factory_data"));
  DDS_ThreadFactory *def = DDS_ThreadFactoryAdapter_createDefaultFactory();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(DDS_ThreadFactoryDefault_createThread(def->factory_data, "t", nullptr, &routine, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: settings"));
  DDS_ThreadFactoryAdapter_deleteDefaultFactory(def);
}

struct Spawned {
  std::atomic<int> ran{0};
  char name[16] = {};
};

void *spawned(void *param) {
  auto *s = static_cast<Spawned *>(param);
  pthread_getname_np(pthread_self(), s->name, sizeof s->name);
  s->ran.fetch_add(1);
  return nullptr;
}

TEST(ThreadFactoryAdapterTest, TheDefaultFactoryStartsANamedThreadAndJoinsItOnDelete) {
  DDS_ThreadFactory *def = DDS_ThreadFactoryAdapter_createDefaultFactory();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->create_thread, &DDS_ThreadFactoryDefault_createThread);
  EXPECT_EQ(def->delete_thread, &DDS_ThreadFactoryDefault_deleteThread);
  ASSERT_NE(def->factory_data, nullptr);

  // Through an adapter over the default factory, as a participant uses it.
  DDS_ThreadFactoryAdapter *adapter = DDS_ThreadFactoryAdapter_fromThreadFactory(def);
  ASSERT_NE(adapter, nullptr);
  Spawned s;
  void *thread = QEXOsapiThreadFactory_createThread(DDS_ThreadFactoryAdapter_asOsapiFactory(adapter), "rTestThread",
                                                    0, 0, -1, nullptr, &spawned, &s);
  ASSERT_NE(thread, nullptr);
  QEXOsapiThreadFactory_destroyThread(DDS_ThreadFactoryAdapter_asOsapiFactory(adapter), thread);
  EXPECT_EQ(s.ran.load(), 1);
  EXPECT_STREQ(s.name, "rTestThread");
  DDS_ThreadFactoryAdapter_delete(adapter);

  // A rotation the bitmap cannot hold fails before any thread exists.
  ApiLogCapture log;
  DDS_ThreadSettings_t settings;
  settings.cpu_rotation = static_cast<DDS_ThreadSettingsCpuRotationKind_t>(9);
  EXPECT_EQ(DDS_ThreadFactoryDefault_createThread(def->factory_data, "t", &settings, &spawned, &s), nullptr);
  EXPECT_TRUE(log.contains("!DDS_ThreadSettings_CpuListToBitmap"));
  EXPECT_EQ(s.ran.load(), 1);
  DDS_ThreadFactoryAdapter_deleteDefaultFactory(def);
}

TEST(ThreadFactoryAdapterTest, EveryFailedAllocationGivesNullAndLeaksNothing) {
  ApiLogCapture log;
  Recording app;
  DDS_ThreadFactory f = app.factory();
  const int64_t adapterAllocations =
      korvane::test::countAllocations([&] { DDS_ThreadFactoryAdapter_delete(DDS_ThreadFactoryAdapter_fromThreadFactory(&f)); });
  ASSERT_EQ(adapterAllocations, 2);
  for (int64_t n = 0; n < adapterAllocations; ++n) {
    DDS_ThreadFactoryAdapter *a = reinterpret_cast<DDS_ThreadFactoryAdapter *>(1);
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { a = DDS_ThreadFactoryAdapter_fromThreadFactory(&f); }));
    EXPECT_EQ(a, nullptr) << n;
  }
  EXPECT_TRUE(log.contains("!init DDS_ThreadFactoryAdapter object"));
  const int64_t defaultAllocations = korvane::test::countAllocations(
      [] { DDS_ThreadFactoryAdapter_deleteDefaultFactory(DDS_ThreadFactoryAdapter_createDefaultFactory()); });
  ASSERT_EQ(defaultAllocations, 2);
  for (int64_t n = 0; n < defaultAllocations; ++n) {
    DDS_ThreadFactory *d = reinterpret_cast<DDS_ThreadFactory *>(1);
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { d = DDS_ThreadFactoryAdapter_createDefaultFactory(); }));
    EXPECT_EQ(d, nullptr) << n;
  }
  EXPECT_TRUE(log.contains("ERROR: Failed to create default thread factory"));
}

}  // namespace
