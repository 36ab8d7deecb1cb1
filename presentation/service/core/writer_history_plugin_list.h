// The writer-history plug-in registry of a publish/subscribe service: named writer-history
// plug-ins in registration order, each node from the registry's own pool. The registry owns the
// names and the plug-ins and destroys the plug-ins when it is deleted. The built-in plug-ins are
// created from the creator table: the in-memory history always, the database history when the
// participant's properties ask for it.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "history/writer_history.h"
#include "presentation/values/property.h"

extern const char *const PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME;  // "dds.data_writer.history.memory_plugin.builtin"
extern const char *const PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME;    // "dds.data_writer.history.odbc_plugin.builtin"
extern const char *const PRES_PS_WRITER_HISTORY_PLUGIN_NAME_PROPERTY;  // "dds.data_writer.history.plugin_name"

struct PRESPsWriterHistoryPluginNode {
  REDAInlineListNode node;  // first
  char *name;               // a copy the registry owns
  ZOVA_WriterHistory_Plugin *plugin;
};

struct PRESPsWriterHistoryPluginList {
  REDAFastBufferPool *nodePool;
  REDAInlineList list;
};

// What a registered plug-in is handed: the service's worker factory and clock (the plug-in
// interface's own record).
typedef ZOVA_WriterHistory_PluginContext PRESPsWriterHistoryPluginContext;

// A built-in plug-in's creator: 0 with the plug-in in *pluginOut, else a failure.
typedef int32_t (*PRESPsWriterHistoryPluginCreateFunction)(ZOVA_WriterHistory_Plugin **pluginOut);
struct PRESPsWriterHistoryPluginCreator {
  const char *name;
  PRESPsWriterHistoryPluginCreateFunction create;
  const char *creationText;  // what "!create %s" names when the creation fails
};
// The built-in plug-in of that name (exact text), or null.
const PRESPsWriterHistoryPluginCreator *PRESPsWriterHistoryPlugin_findBuiltinCreator(const char *name);

int PRESPsWriterHistoryPluginList_initialize(PRESPsWriterHistoryPluginList *self);
// Creates the built-in plug-in of that name and registers it under the name; a plug-in whose
// registration fails is destroyed again ("!registerPlugin", logged under the caller's method, as
// a failed creation's "!create %s" is). The plug-in registered, or null.
ZOVA_WriterHistory_Plugin *PRESPsWriterHistoryPluginList_registerBuiltinPlugin(
    PRESPsWriterHistoryPluginList *self, const char *pluginName, const PRESPropertyQosPolicy *dpProperties,
    const PRESPsWriterHistoryPluginContext *context, const char *method);
int PRESPsWriterHistoryPluginList_registerBuiltinPlugins(PRESPsWriterHistoryPluginList *self, int *failReason,
                                                         const PRESPropertyQosPolicy *dpProperties,
                                                         const PRESPsWriterHistoryPluginContext *context);
// Initializes the plug-in and adds it under a copy of the name. A name or a plug-in object already
// registered fails with 0x020D100B. A plug-in that is not registered stays the caller's.
int PRESPsWriterHistoryPluginList_registerPlugin(PRESPsWriterHistoryPluginList *self, int *failReason,
                                                 const char *pluginName, ZOVA_WriterHistory_Plugin *plugin,
                                                 const PRESPropertyQosPolicy *dpProperties,
                                                 const PRESPsWriterHistoryPluginContext *context);
ZOVA_WriterHistory_Plugin *PRESPsWriterHistoryPluginList_getPlugin(const PRESPsWriterHistoryPluginList *self,
                                                                  const char *pluginName);
// Destroys every plug-in, frees the names and nodes and deletes the pool; 0 when a plug-in's
// destroy failed (the others are destroyed all the same). A list that was never initialized, or
// was deleted already, is left alone.
int PRESPsWriterHistoryPluginList_delete(PRESPsWriterHistoryPluginList *self);
