#include "api/domain/stack_managed_thread_factory.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/qos/thread_settings_conversions.h"
#include "korvane/dds_string.h"
#include "korvane/dds_thread_settings.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_ASYNC_WAITSET;
constexpr uint32_t GROUP = 0xE1;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage UNSUPPORTED_s = {msg(0x00), "unsupported %s\n"};

constexpr const char *UNSUPPORTED_CLASS =
    "class. ZOVA_StackManagedThreadFactory is not available in the running platform";

void precondition(const char *method, const char *expression) {
  DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, expression);
  QEXLog_onPreconditionFailed();
}

void logNoSpace(const char *method, size_t size) {
  DDSLog_error(SUB, method, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(size));
}

// A zeroed record: every field cleared, the list node unlinked.
void clearThread(ZOVA_StackManagedThread *self) {
  REDAInlineListNode_init(&self->_node);
  self->_osThread = nullptr;
  self->_name = nullptr;
  self->_stack = nullptr;
  self->_stackSize = 0;
  self->_userObject = nullptr;
}
}  // namespace

void *ZOVA_HeapBasedStackAllocator_createHeapBasedStack(void * /*allocator_data*/, uint32_t *stack_size) {
  static const char *const METHOD = "ZOVA_HeapBasedStackAllocator_createHeapBasedStack";
  if (stack_size == nullptr) {
    precondition(METHOD, "stack_size == (0)");
    return nullptr;
  }
  void *stack = nullptr;
  if (QEXOsapiHeap_allocateBufferNotAligned(&stack, *stack_size, "unsigned char") == nullptr) {
    logNoSpace(METHOD, *stack_size);
    return nullptr;
  }
  return stack;
}

bool ZOVA_StackManagedThreadFactory_initialize(ZOVA_StackManagedThreadFactory *self,
                                               const ZOVA_ThreadStackAllocator *allocator) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_initialize";
  if (self == nullptr) {
    precondition(METHOD, "self == (0)");
    return false;
  }
  self->_threadFactory.factory_data = nullptr;
  self->_threadFactory.create_thread = nullptr;
  self->_threadFactory.delete_thread = nullptr;
  REDAInlineList_init(&self->_threadList);
  self->_allocatorData = nullptr;
  self->_createStack = nullptr;
  if (allocator == nullptr) {
    self->_createStack = &ZOVA_HeapBasedStackAllocator_createHeapBasedStack;
  } else if (allocator->create_stack == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "stack_allocator (no create_stack operation)");
    ZOVA_StackManagedThreadFactory_finalize(self);
    return false;
  } else {
    self->_allocatorData = allocator->allocator_data;
    self->_createStack = allocator->create_stack;
  }
  self->_threadFactory.factory_data = self;
  self->_threadFactory.create_thread = &ZOVA_StackManagedThreadFactory_createThread;
  self->_threadFactory.delete_thread = &ZOVA_StackManagedThreadFactory_deleteThread;
  return true;
}

void ZOVA_StackManagedThreadFactory_finalize(ZOVA_StackManagedThreadFactory *self) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_finalize";
  if (self == nullptr) {
    precondition(METHOD, "self == (0)");
  }
}

ZOVA_StackManagedThreadFactory *ZOVA_StackManagedThreadFactory_new(const ZOVA_ThreadStackAllocator *allocator) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_new";
  if (!QEXOsapiThread_isStackManagementSupported()) {
    DDSLog_error(SUB, METHOD, &UNSUPPORTED_s, UNSUPPORTED_CLASS);
    return nullptr;
  }
  ZOVA_StackManagedThreadFactory *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "ZOVA_StackManagedThreadFactory", DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  new (self) ZOVA_StackManagedThreadFactory();
  if (!ZOVA_StackManagedThreadFactory_initialize(self, allocator)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "ZOVA_StackManagedThreadFactory object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void ZOVA_StackManagedThreadFactory_delete(ZOVA_StackManagedThreadFactory *self) {
  if (self == nullptr) {
    return;
  }
  ZOVA_StackManagedThreadFactory_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_ThreadFactory *ZOVA_StackManagedThreadFactory_as_thread_factory(ZOVA_StackManagedThreadFactory *self) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_as_thread_factory";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return &self->_threadFactory;
}

bool ZOVA_StackManagedThread_initialize(ZOVA_StackManagedThread *self, const char *name, int32_t priority,
                                        int32_t options, unsigned char *stack, uint32_t stackSize,
                                        const QEXOsapiCpuBitmap *cpuBitmap, QEXOsapiThreadOnSpawnedMethod entry,
                                        void *parameter) {
  static const char *const METHOD = "ZOVA_StackManagedThread_initialize";
  if (self == nullptr) {
    precondition(METHOD, "self == (0)");
    return false;
  }
  if (stack == nullptr) {
    precondition(METHOD, "stack == (0)");
    return false;
  }
  clearThread(self);
  self->_name = DDS_String_dup(name == nullptr ? "" : name);
  if (self->_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy thread name");
    return false;
  }
  memset(stack, ZOVA_STACK_MANAGED_THREAD_STACK_MARKER, stackSize);
  // The stack and its size are in place before the thread runs, so a measurement taken at
  // any time after creation reads the marked stack.
  self->_stack = stack;
  self->_stackSize = stackSize;
  self->_osThread = QEXOsapiThread_newWithStack(self->_name, priority, options, stack,
                                               static_cast<int32_t>(stackSize), cpuBitmap, entry, parameter);
  if (self->_osThread == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "thread");
    DDS_String_free(self->_name);
    clearThread(self);
    return false;
  }
  return true;
}

ZOVA_StackManagedThread *ZOVA_StackManagedThread_new(const char *name, int32_t priority, int32_t options,
                                                     unsigned char *stack, uint32_t stackSize,
                                                     const QEXOsapiCpuBitmap *cpuBitmap,
                                                     QEXOsapiThreadOnSpawnedMethod entry, void *parameter) {
  static const char *const METHOD = "ZOVA_StackManagedThread_new";
  ZOVA_StackManagedThread *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "ZOVA_StackManagedThread", DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  new (self) ZOVA_StackManagedThread();
  if (!ZOVA_StackManagedThread_initialize(self, name, priority, options, stack, stackSize, cpuBitmap, entry,
                                          parameter)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "ZOVA_StackManagedThread object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void ZOVA_StackManagedThread_delete(ZOVA_StackManagedThread *self) {
  if (self == nullptr) {
    return;
  }
  if (self->_osThread != nullptr) {
    // The OS layer's join refuses the calling thread itself, so a thread deleting its own record
    // does not wait for itself.
    QEXOsapiThread_join(self->_osThread);
    QEXOsapiThread_delete(self->_osThread);
  }
  DDS_String_free(self->_name);
  clearThread(self);
  QEXOsapiHeap_freeStructure(self);
}

void *ZOVA_StackManagedThreadFactory_createThread(void *factory_data, const char *thread_name,
                                                  const DDS_ThreadSettings_t *settings,
                                                  DDS_ThreadFactory_OnSpawnedMethod routine, void *routine_param) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_createThread";
  auto *self = static_cast<ZOVA_StackManagedThreadFactory *>(factory_data);
  if (self == nullptr) {
    precondition(METHOD, "self == (0)");
    return nullptr;
  }
  if (settings == nullptr) {
    precondition(METHOD, "settings == (0)");
    return nullptr;
  }
  // -1 asks for the default; another negative size would wrap to a huge request, so it does too.
  uint32_t stackSize = settings->stack_size < 0
                           ? ZOVA_STACK_MANAGED_THREAD_DEFAULT_STACK_SIZE
                           : static_cast<uint32_t>(settings->stack_size);
  auto *stack = static_cast<unsigned char *>(self->_createStack(self->_allocatorData, &stackSize));
  if (stack == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "!create stack from ZOVA_ThreadStackAllocator");
    return nullptr;
  }
  QEXOsapiCpuBitmap cpuBitmap{};
  if (DDS_ThreadSettings_CpuListToBitmap(&cpuBitmap, &settings->cpu_list, settings->cpu_rotation) !=
      DDS_RETCODE_OK) {
    // The conversion logged the bad rotation; the bits it set stand.
  }
  ZOVA_StackManagedThread *thread = ZOVA_StackManagedThread_new(thread_name, settings->priority, settings->mask,
                                                                stack, stackSize, &cpuBitmap, routine, routine_param);
  if (thread == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "ZOVA_StackManagedThread");
    return nullptr;
  }
  REDAInlineList_addNodeToBackEA(&self->_threadList, &thread->_node);
  return thread;
}

void ZOVA_StackManagedThreadFactory_deleteThread(void *factory_data, void *thread) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_deleteThread";
  auto *self = static_cast<ZOVA_StackManagedThreadFactory *>(factory_data);
  auto *stackManagedThread = static_cast<ZOVA_StackManagedThread *>(thread);
  if (self == nullptr) {
    precondition(METHOD, "self == (0)");
    return;
  }
  if (stackManagedThread == nullptr) {
    precondition(METHOD, "thread == (0)");
    return;
  }
  if (!REDAInlineList_isNodeInList(&self->_threadList, &stackManagedThread->_node)) {
    precondition(METHOD, "!REDAInlineList_isNodeInList(&self->_threadList, &stackManagedThread->_node)");
    return;
  }
  REDAInlineList_removeNodeEA(&self->_threadList, &stackManagedThread->_node);
  ZOVA_StackManagedThread_delete(stackManagedThread);
}

DDS_Long ZOVA_StackManagedThreadFactory_get_thread_count(const ZOVA_StackManagedThreadFactory *self) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_get_thread_count";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return 0);
  return self->_threadList._size;
}

ZOVA_StackManagedThread *ZOVA_StackManagedThreadFactory_get_thread_at(const ZOVA_StackManagedThreadFactory *self,
                                                                      DDS_Long index) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_get_thread_at";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, index < 0 || index >= self->_threadList._size, "index", return nullptr);
  REDAInlineListNode *node = REDAInlineList_getFirst(&self->_threadList);
  for (DDS_Long i = 0; i < index && node != nullptr; ++i) {
    node = node->next;
  }
  return reinterpret_cast<ZOVA_StackManagedThread *>(node);
}

void ZOVA_StackManagedThreadFactory_print_threads_stack_summary(const ZOVA_StackManagedThreadFactory *self) {
  static const char *const METHOD = "ZOVA_StackManagedThreadFactory_print_threads_stack_summary";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  fputs("ZOVA_StackManagedThreadFactory: stack summary of created threads shown below:\n", stdout);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&self->_threadList); node != nullptr; node = node->next) {
    const auto *thread = reinterpret_cast<const ZOVA_StackManagedThread *>(node);
    printf("thread: %s, stack size: %u bytes, stack usage: %u bytes\n", thread->_name == nullptr ? "" : thread->_name,
           static_cast<unsigned>(thread->_stackSize),
           static_cast<unsigned>(ZOVA_StackManagedThread_get_stack_usage_max(thread)));
  }
  fflush(stdout);
}

const char *ZOVA_StackManagedThread_get_name(const ZOVA_StackManagedThread *self) {
  static const char *const METHOD = "ZOVA_StackManagedThread_get_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return self->_name;
}

uint32_t ZOVA_StackManagedThread_get_stack_size(const ZOVA_StackManagedThread *self) {
  static const char *const METHOD = "ZOVA_StackManagedThread_get_stack_size";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return 0xFFFFFFFFu);
  return self->_stackSize;
}

uint32_t ZOVA_StackManagedThread_get_stack_usage_max(const ZOVA_StackManagedThread *self) {
  static const char *const METHOD = "ZOVA_StackManagedThread_get_stack_usage_max";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return 0xFFFFFFFFu);
  if (self->_stack == nullptr) {
    return 0;
  }
  // The stack grows downward: the first byte from the bottom that lost its marker is the deepest
  // point reached. The thread may be running, so each byte is read once through a volatile view.
  const volatile unsigned char *bytes = self->_stack;
  for (uint32_t i = 0; i < self->_stackSize; ++i) {
    if (bytes[i] != ZOVA_STACK_MANAGED_THREAD_STACK_MARKER) {
      return self->_stackSize - i;
    }
  }
  return 0;
}

void ZOVA_StackManagedThread_setUserObjectI(ZOVA_StackManagedThread *self, void *userObject) {
  static const char *const METHOD = "ZOVA_StackManagedThread_setUserObjectI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  self->_userObject = userObject;
}

void *ZOVA_StackManagedThread_getUserObjectI(const ZOVA_StackManagedThread *self) {
  static const char *const METHOD = "ZOVA_StackManagedThread_getUserObjectI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return self->_userObject;
}
