#include "presentation/service/core/writer_history_plugin_list.h"

#include <cstring>

#include "history/memory_plugin.h"
#include "history/odbc_plugin.h"
#include "platform/heap.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/values/property_history.h"

const char *const PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME = "dds.data_writer.history.memory_plugin.builtin";
const char *const PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME = "dds.data_writer.history.odbc_plugin.builtin";
const char *const PRES_PS_WRITER_HISTORY_PLUGIN_NAME_PROPERTY = "dds.data_writer.history.plugin_name";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage SAME_NAME = {QEXLog_makeId(M, 8, 0x101),
                                 "A writer history plugin with the same name has already been registered\n"};
const QEXLogMessage SAME_OBJECT = {QEXLog_makeId(M, 8, 0x102),
                                   "The writer history plugin object has already been registered\n"};

const PRESPsWriterHistoryPluginCreator BUILTIN_CREATORS[] = {
    {PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME, &ZOVA_WriterHistory_MemoryPlugin_create,
     "builtin memory writer history plugin"},
    {PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, &ZOVA_WriterHistory_OdbcPlugin_create,
     "builtin odbc writer history plugin"},
};

void setFailReason(int *failReason, int value) { PRESParticipantTable_setFailReason(failReason, value); }

PRESPsWriterHistoryPluginNode *firstNode(const PRESPsWriterHistoryPluginList *self) {
  return reinterpret_cast<PRESPsWriterHistoryPluginNode *>(REDAInlineList_getFirst(&self->list));
}

PRESPsWriterHistoryPluginNode *nextNode(const PRESPsWriterHistoryPluginNode *node) {
  return reinterpret_cast<PRESPsWriterHistoryPluginNode *>(node->node.next);
}

}  // namespace

const PRESPsWriterHistoryPluginCreator *PRESPsWriterHistoryPlugin_findBuiltinCreator(const char *name) {
  if (name == nullptr) return nullptr;
  for (const PRESPsWriterHistoryPluginCreator &c : BUILTIN_CREATORS) {
    if (std::strcmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}

ZOVA_WriterHistory_Plugin *PRESPsWriterHistoryPluginList_registerBuiltinPlugin(
    PRESPsWriterHistoryPluginList *self, const char *pluginName, const PRESPropertyQosPolicy *dpProperties,
    const PRESPsWriterHistoryPluginContext *context, const char *method) {
  const PRESPsWriterHistoryPluginCreator *creator = PRESPsWriterHistoryPlugin_findBuiltinCreator(pluginName);
  ZOVA_WriterHistory_Plugin *plugin = nullptr;
  if (creator == nullptr || creator->create == nullptr || creator->create(&plugin) != 0 || plugin == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, creator != nullptr ? creator->creationText : pluginName);
    return nullptr;
  }
  if (!PRESPsWriterHistoryPluginList_registerPlugin(self, nullptr, creator->name, plugin, dpProperties, context)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "registerPlugin");
    if (plugin->destroy != nullptr) plugin->destroy(plugin);
    return nullptr;
  }
  return plugin;
}

int PRESPsWriterHistoryPluginList_initialize(PRESPsWriterHistoryPluginList *self) {
  const char *const METHOD = "PRESPsWriterHistoryPluginList_initialize";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return 0);
  REDAInlineList_init(&self->list);
  const REDAFastBufferPoolProperty property = {{4, -1, -1}, 0, 0, 0};
  self->nodePool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(PRESPsWriterHistoryPluginNode)),
                                          static_cast<int32_t>(alignof(PRESPsWriterHistoryPluginNode)), &property);
  if (self->nodePool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "nodePool");
    return 0;
  }
  return 1;
}

int PRESPsWriterHistoryPluginList_registerPlugin(PRESPsWriterHistoryPluginList *self, int *failReason,
                                                 const char *pluginName, ZOVA_WriterHistory_Plugin *plugin,
                                                 const PRESPropertyQosPolicy *dpProperties,
                                                 const PRESPsWriterHistoryPluginContext *context) {
  const char *const METHOD = "PRESPsWriterHistoryPluginList_registerPlugin";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    self == nullptr || plugin == nullptr || pluginName == nullptr || dpProperties == nullptr ||
                        self->nodePool == nullptr,
                    "self == ((void *)0) || plugin == ((void *)0) || pluginName == ((void *)0) || dpProperties == "
                    "((void *)0)",
                    return 0);
  for (PRESPsWriterHistoryPluginNode *n = firstNode(self); n != nullptr; n = nextNode(n)) {
    if (std::strcmp(n->name, pluginName) == 0) {
      setFailReason(failReason, PRES_RETCODE_ALREADY_EXISTS);
      PRES_logError(SUB, METHOD, &SAME_NAME);
      return 0;
    }
    if (n->plugin == plugin) {
      setFailReason(failReason, PRES_RETCODE_ALREADY_EXISTS);
      PRES_logError(SUB, METHOD, &SAME_OBJECT);
      return 0;
    }
  }
  auto *node = static_cast<PRESPsWriterHistoryPluginNode *>(REDAFastBufferPool_getBuffer(self->nodePool));
  if (node == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, "writer history plugin node");
    return 0;
  }
  *node = PRESPsWriterHistoryPluginNode{};
  int ok = 0;
  ZOVA_WriterHistory_AttributeSeq attributes{};
  const size_t length = std::strlen(pluginName);
  if (QEXOsapiHeap_allocateString(&node->name, length) == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "pluginName");
  } else if (!PRESSequenceProperty_to_writerHistoryAttributeSeq(&attributes, dpProperties, nullptr, pluginName)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "to_writerHistoryAttributeSeq");
  } else if (plugin->initialize != nullptr && plugin->initialize(plugin, &attributes, context) != 0) {
    PRES_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "writer history plugin");
  } else {
    std::memcpy(node->name, pluginName, length + 1);
    node->plugin = plugin;
    REDAInlineList_addNodeToBackEA(&self->list, &node->node);
    setFailReason(failReason, PRES_RETCODE_OK);
    ok = 1;
  }
  if (attributes.attributes != nullptr) QEXOsapiHeap_freeArray(attributes.attributes);
  if (!ok) {
    if (node->name != nullptr) QEXOsapiHeap_freeString(node->name);
    REDAFastBufferPool_returnBuffer(self->nodePool, node);
  }
  return ok;
}

int PRESPsWriterHistoryPluginList_registerBuiltinPlugins(PRESPsWriterHistoryPluginList *self, int *failReason,
                                                         const PRESPropertyQosPolicy *dpProperties,
                                                         const PRESPsWriterHistoryPluginContext *context) {
  const char *const METHOD = "PRESPsWriterHistoryPluginList_registerBuiltinPlugins";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, self == nullptr || dpProperties == nullptr,
                    "self == ((void *)0) || dpProperties == ((void *)0)", return 0);
  if (!PRESPsWriterHistoryPluginList_registerBuiltinPlugin(self, PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME, dpProperties,
                                                          context, METHOD)) {
    return 0;
  }
  const char *wanted = PRESSequenceProperty_getValue(dpProperties, PRES_PS_WRITER_HISTORY_PLUGIN_NAME_PROPERTY);
  const bool odbcWanted =
      (wanted != nullptr && std::strcmp(wanted, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME) == 0) ||
      PRESPropertyQosPolicy_getPluginValue(dpProperties, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, "dsn") != nullptr;
  if (odbcWanted && !PRESPsWriterHistoryPluginList_registerBuiltinPlugin(
                        self, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, dpProperties, context, METHOD)) {
    return 0;
  }
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

ZOVA_WriterHistory_Plugin *PRESPsWriterHistoryPluginList_getPlugin(const PRESPsWriterHistoryPluginList *self,
                                                                  const char *pluginName) {
  PRES_precondition(SUB, "PRESPsWriterHistoryPluginList_getPlugin", self == nullptr || pluginName == nullptr,
                    "self == ((void *)0) || pluginName == ((void *)0)", return nullptr);
  if (self->nodePool == nullptr) return nullptr;
  for (PRESPsWriterHistoryPluginNode *n = firstNode(self); n != nullptr; n = nextNode(n)) {
    if (std::strcmp(n->name, pluginName) == 0) return n->plugin;
  }
  return nullptr;
}

int PRESPsWriterHistoryPluginList_delete(PRESPsWriterHistoryPluginList *self) {
  const char *const METHOD = "PRESPsWriterHistoryPluginList_delete";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return 0);
  if (self->nodePool == nullptr) return 1;
  int ok = 1;
  for (PRESPsWriterHistoryPluginNode *n = firstNode(self); n != nullptr; n = firstNode(self)) {
    QEXOsapiHeap_freeString(n->name);
    if (n->plugin != nullptr && n->plugin->destroy != nullptr && n->plugin->destroy(n->plugin) != 0) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DELETED_s, "plugin");
      ok = 0;
    }
    REDAInlineList_removeNodeEA(&self->list, &n->node);
    REDAFastBufferPool_returnBuffer(self->nodePool, n);
  }
  REDAFastBufferPool_delete(self->nodePool);
  self->nodePool = nullptr;
  return ok;
}
