// Custom transport plug-ins from "dds.transport.load_plugins": the create function from a library
// or from an address set in code (which must be code), the plug-in's own properties, built-in
// instances, the list limit, every way an entry fails, and the cleanup of slots and libraries.
// Registration comes last: the participant of these tests is enabled, so the transport support
// refuses it and the loading ends with the registration's failure, the plug-in kept for cleanup.
#include "api/domain/participant_custom_transports.h"

#include <dlfcn.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "korvane/dds_transport_support.h"
#include "platform/heap.h"
#include "platform/library.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const std::string LIBRARY = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/korvane_test_transprops_transport";
const char *const ALREADY_ENABLED = "ERROR: participant has already been enabled";
const char *const INSTALL_FAILED = "!install transport plugin aliases = custom transports";

int g_inProgramCreated = 0;
int g_inProgramDeleted = 0;
int g_dataWord = 0;

void deleteInProgram(ZOVA_Transport_Plugin *self, void *) {
  ++g_inProgramDeleted;
  delete self;
}

extern "C" ZOVA_Transport_Plugin *inProgramCreate(ZOVA_Transport_Address *, const DDS_PropertyQosPolicy *) {
  ++g_inProgramCreated;
  auto *p = new ZOVA_Transport_Plugin{};
  p->delete_ = &deleteInProgram;
  return p;
}

// The test plug-in library held open by the test, so that its counters outlive the loader's close.
struct TestLibrary {
  void *handle = dlopen((LIBRARY.substr(0, LIBRARY.rfind('/') + 1) + "libkorvane_test_transprops_transport.so").c_str(),
                        RTLD_NOW | RTLD_LOCAL);
  ~TestLibrary() {
    if (handle != nullptr) dlclose(handle);
  }
  std::string properties() const {
    auto f = reinterpret_cast<const char *(*)()>(dlsym(handle, "TransPropsTestTransport_properties"));
    return f == nullptr ? "?" : f();
  }
  int deleted() const {
    auto f = reinterpret_cast<int (*)()>(dlsym(handle, "TransPropsTestTransport_deleted"));
    return f == nullptr ? -1 : f();
  }
};

struct Loader : korvane::test::FactoryParticipantsTest {
  DDS_DomainParticipantConfigurator configurator{};
  // Enabled: the registration at the end of a loading is refused.
  DDS_DomainParticipant *participant = nullptr;
  REDAWorker *worker = reinterpret_cast<REDAWorker *>(&workerWord);
  int workerWord = 0;
  DDS_PropertyQosPolicy properties;

  void SetUp() override {
    g_inProgramCreated = 0;
    g_inProgramDeleted = 0;
    FactoryParticipantsTest::SetUp();
    if (HasFatalFailure()) return;
    participant = make();
    ASSERT_NE(participant, nullptr);
    ASSERT_EQ(enable(participant), DDS_RETCODE_OK);
  }
  void TearDown() override {
    DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, nullptr, worker);
    for (int i = 0; i < DDS_DOMAIN_PARTICIPANT_CUSTOM_TRANSPORT_MAX; ++i) {
      EXPECT_EQ(nullptr, configurator.customPlugins[i]) << i;
      EXPECT_EQ(nullptr, configurator.customPluginLibraries[i]) << i;
    }
    FactoryParticipantsTest::TearDown();
  }
  void add(const Pairs &pairs) {
    for (const auto &p : pairs) {
      ASSERT_EQ(DDS_RETCODE_OK,
                DDS_PropertyQosPolicyHelper_add_property(&properties, p.first.c_str(), p.second.c_str(), 0));
    }
  }
  void addCreatePointer(const char *entry, const void *address) {
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_pointer_property(
                                  &properties, (std::string(entry) + ".create_function_ptr").c_str(), address));
  }
  DDS_ReturnCode_t load() {
    return DDS_DomainParticipantConfigurator_setup_custom_transports(&configurator, participant, 0, &properties,
                                                                     worker);
  }
  // Loads up to the registration, which the enabled participant refuses.
  DDS_ReturnCode_t loadToRegistration() {
    ApiLogCapture log;
    const DDS_ReturnCode_t rc = load();
    EXPECT_EQ(1, log.count(ALREADY_ENABLED)) << log.text();
    return rc;
  }
};

TEST_F(Loader, NoListLoadsNothing) {
  add({{"dds.transport.mine.library", "nowhere"}});
  EXPECT_EQ(DDS_RETCODE_OK, load());
  for (auto *p : configurator.customPlugins) EXPECT_EQ(nullptr, p);
}

// A library's create function gets the entry's own properties, the prefix cut off without regard
// to case, then "prefix" and the participant's address (propagated); the plug-in takes slot 0 and
// the library slot 0; cleanup deletes the plug-in once and closes the library.
TEST_F(Loader, LibraryCreateFunctionGetsTheEntrysProperties) {
  TestLibrary library;
  ASSERT_NE(nullptr, library.handle) << dlerror();
  add({{"dds.transport.load_plugins", "dds.transport.Mine"},
       {"dds.transport.Mine.library", LIBRARY},
       {"dds.transport.Mine.create_function", "TransPropsTestTransport_create"},
       {"DDS.TRANSPORT.MINE.parent.message_size_max", "9000"},
       {"dds.transport.Mine.own_setting", "x"},
       {"dds.transport.Other.own_setting", "not this one"}});
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_ERROR, loadToRegistration());
  EXPECT_EQ(1, log.count(INSTALL_FAILED));
  char participantText[32];
  std::snprintf(participantText, sizeof participantText, "%p", static_cast<void *>(participant));
  EXPECT_EQ(std::string("library=") + LIBRARY + "/0\n" +
                "create_function=TransPropsTestTransport_create/0\n"
                "parent.message_size_max=9000/0\n"
                "own_setting=x/0\n"
                "prefix=dds.transport.Mine./0\n"
                "parent.domain_participant_ptr=" +
                participantText + "/1\n",
            library.properties());
  EXPECT_NE(nullptr, configurator.customPlugins[0]);
  EXPECT_NE(nullptr, configurator.customPluginLibraries[0]);
  DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, nullptr, worker);
  EXPECT_EQ(1, library.deleted());
  EXPECT_EQ(nullptr, configurator.customPlugins[0]);
  EXPECT_EQ(nullptr, configurator.customPluginLibraries[0]);
}

// An address set in code that lies in the program's code is taken, and no library is opened even
// when the entry names one.
TEST_F(Loader, CreateFunctionAddressSetInCodeIsTaken) {
  add({{"dds.transport.load_plugins", "dds.transport.inprogram"}, {"dds.transport.inprogram.library", "nowhere"}});
  addCreatePointer("dds.transport.inprogram", reinterpret_cast<const void *>(&inProgramCreate));
  EXPECT_EQ(DDS_RETCODE_ERROR, loadToRegistration());
  EXPECT_EQ(1, g_inProgramCreated);
  EXPECT_NE(nullptr, configurator.customPlugins[0]);
  EXPECT_EQ(nullptr, configurator.customPluginLibraries[0]);
}

// An address that is not code (the heap, a data word, text that is no number) is refused before
// anything is called, and the enabling fails.
TEST_F(Loader, CreateFunctionAddressThatIsNotCodeIsRefused) {
  void *heap = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateBufferAligned(&heap, 64, 8));
  struct Case {
    const char *what;
    const void *address;
    const char *text;
  };
  const Case cases[] = {{"heap", heap, nullptr},
                        {"data", &g_dataWord, nullptr},
                        {"fixture word", &workerWord, nullptr},
                        {"text", nullptr, "zz"},
                        {"zero", nullptr, "0"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_PropertyQosPolicy_finalize(&properties);
    DDS_PropertyQosPolicy_initialize(&properties);
    add({{"dds.transport.load_plugins", "dds.transport.bad"}});
    if (c.address != nullptr) {
      addCreatePointer("dds.transport.bad", c.address);
    } else {
      add({{"dds.transport.bad.create_function_ptr", c.text}});
    }
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, load());
    EXPECT_EQ(1, log.count("!get transport plugin create function pointer from property"));
    EXPECT_EQ(nullptr, configurator.customPlugins[0]);
  }
  EXPECT_EQ(0, g_inProgramCreated);
  QEXOsapiHeap_freeBufferAligned(heap);
}

// Every way an entry's create function or network address cannot be had ends the loading with
// ERROR, so the enabling fails; the entries after it are not loaded.
TEST_F(Loader, MissingLibraryFunctionNameOrBadAddressFailsTheEnabling) {
  struct Case {
    const char *what;
    Pairs pairs;
    const char *message;
    bool created;
  };
  const Case cases[] = {
      {"no library property", {}, "Check that your transport plugin prefix begins with \"dds.transport.\"", false},
      {"library that cannot be loaded", {{"dds.transport.t.library", "/nonexistent/none"}}, "!failed to load library",
       false},
      {"no create function name",
       {{"dds.transport.t.library", LIBRARY}},
       "!get transport plugin create function from property",
       false},
      {"unknown create function",
       {{"dds.transport.t.library", LIBRARY}, {"dds.transport.t.create_function", "NoSuchFunction"}},
       "!get pointer to transport plugin create function",
       false},
      {"bad network address",
       {{"dds.transport.t.library", LIBRARY},
        {"dds.transport.t.create_function", "TransPropsTestTransport_create"},
        {"dds.transport.t.network_address", "not an address"}},
       "!get network_address from property qos",
       true},
  };
  TestLibrary library;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_PropertyQosPolicy_finalize(&properties);
    DDS_PropertyQosPolicy_initialize(&properties);
    add({{"dds.transport.load_plugins", "dds.transport.t,dds.transport.later"}});
    addCreatePointer("dds.transport.later", reinterpret_cast<const void *>(&inProgramCreate));
    add(c.pairs);
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, load());
    EXPECT_EQ(1, log.count(c.message));
    EXPECT_EQ(c.created, configurator.customPlugins[0] != nullptr) << "created but not installed";
    // A library without the create function is closed at once: only a found one takes the slot.
    EXPECT_EQ(c.created, configurator.customPluginLibraries[0] != nullptr);
    EXPECT_EQ(nullptr, configurator.customPlugins[1]) << "the later entry is not loaded";
    EXPECT_EQ(0, g_inProgramCreated);
    DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, nullptr, worker);
  }
}

// A built-in instance is skipped with its message and the next entry takes the next slot; an
// entry under a built-in transport's name makes one more instance of it through its create
// operation, and its failure names the transport.
TEST_F(Loader, BuiltinInstancesAndBuiltinKinds) {
  {
    ApiLogCapture log;
    add({{"dds.transport.load_plugins", "dds.transport.UDPv4.builtin,dds.transport.inprogram"}});
    addCreatePointer("dds.transport.inprogram", reinterpret_cast<const void *>(&inProgramCreate));
    EXPECT_EQ(DDS_RETCODE_ERROR, loadToRegistration());
    EXPECT_EQ(1, log.count("ERROR: Cannot specify builtin transport instance in dds.transport.load_plugins"));
    EXPECT_EQ(nullptr, configurator.customPlugins[0]);
    EXPECT_NE(nullptr, configurator.customPlugins[1]);
  }
  const std::pair<const char *, const char *> kinds[] = {
      {"dds.transport.UDPv4.second", "!create UDPv4 transport plugin"},
      {"dds.transport.udpv6.second", "!create UDPv6 transport plugin"},
      {"dds.transport.SHMEM.second", "!create shmem transport plugin"},
  };
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.first);
    DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, nullptr, worker);
    DDS_PropertyQosPolicy_finalize(&properties);
    DDS_PropertyQosPolicy_initialize(&properties);
    add({{"dds.transport.load_plugins", k.first}, {std::string(k.first) + ".parent.message_size_max", "9000"}});
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, load());
    // The built-in kind's create function made the instance; only its registration was refused.
    EXPECT_EQ(0, log.count(k.second)) << log.text();
    EXPECT_EQ(1, log.count(ALREADY_ENABLED)) << log.text();
    EXPECT_NE(nullptr, configurator.customPlugins[0]);
  }
}

// Only eight entries are loaded: nine built-in instances give the warning and eight skips.
TEST_F(Loader, NineEntriesLoadEight) {
  std::string list = "dds.transport.shmem.builtin";
  for (int i = 1; i < 9; ++i) list += ",dds.transport.shmem.builtin";
  add({{"dds.transport.load_plugins", list}});
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_OK, load());
  EXPECT_EQ(1, log.count("More transport plugins specified than allowed. Only allowed number of plugins will be "
                         "loaded."));
  EXPECT_EQ(8, log.count("ERROR: Cannot specify builtin transport instance in dds.transport.load_plugins"));
}

// The participant's address is the loader's to add: an entry that already holds it ends the
// loading with the refused addition's code.
TEST_F(Loader, EntryHoldingTheParticipantAddressFails) {
  add({{"dds.transport.load_plugins", "dds.transport.inprogram"},
       {"dds.transport.inprogram.parent.domain_participant_ptr", "0x1"}});
  addCreatePointer("dds.transport.inprogram", reinterpret_cast<const void *>(&inProgramCreate));
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, load());
  EXPECT_EQ(1, log.count("!create parent.domain_participant_ptr property"));
  EXPECT_EQ(0, g_inProgramCreated);
}

// Cleanup of one plug-in leaves the others; the checks of its arguments.
TEST_F(Loader, CleanupOfOnePluginAndPreconditions) {
  auto *a = inProgramCreate(nullptr, nullptr);
  auto *b = inProgramCreate(nullptr, nullptr);
  configurator.customPlugins[2] = a;
  configurator.customPlugins[5] = b;
  DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, b, worker);
  EXPECT_EQ(a, configurator.customPlugins[2]);
  EXPECT_EQ(nullptr, configurator.customPlugins[5]);
  EXPECT_EQ(1, g_inProgramDeleted);
  ApiLogCapture log;
  DDS_DomainParticipantConfigurator_cleanup_custom_transports(nullptr, nullptr, worker);
  DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, nullptr, nullptr);
  EXPECT_EQ(1, log.count("!precondition: self == ((void *)0)"));
  EXPECT_EQ(1, log.count("!precondition: worker == ((void *)0)"));
  EXPECT_EQ(a, configurator.customPlugins[2]);
}

// Every allocation of the loading that fails ends it before registration with a failure code, and
// the cleanup gives back what was made (the plug-in deleted, the heap as before: LSan).
TEST_F(Loader, EachFailedAllocationEndsTheLoadingBeforeRegistration) {
  add({{"dds.transport.load_plugins", "dds.transport.inprogram"},
       {"dds.transport.inprogram.own_setting", "x"},
       {"dds.transport.inprogram.aliases", "first,second"}});
  addCreatePointer("dds.transport.inprogram", reinterpret_cast<const void *>(&inProgramCreate));
  const int64_t total = korvane::test::countAllocations([&] { EXPECT_EQ(DDS_RETCODE_ERROR, loadToRegistration()); });
  DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, nullptr, worker);
  ASSERT_GT(total, 3);
  for (int64_t n = 0; n < total; ++n) {
    SCOPED_TRACE(n);
    ApiLogCapture log;
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    // Every failure ends the loading with an error code, whether before or at the registration.
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { rc = load(); }));
    EXPECT_NE(DDS_RETCODE_OK, rc);
    DDS_DomainParticipantConfigurator_cleanup_custom_transports(&configurator, nullptr, worker);
    EXPECT_EQ(g_inProgramCreated, g_inProgramDeleted);
  }
}

}  // namespace
