// The String type plug-in record and its participant and endpoint attach and detach.
#include "api/builtin/builtin_common.h"
#include "korvane/dds_builtin_string.h"

DDS_BUILTIN_TYPE_PLUGIN_DEFINE(DDS_String, DDS_STRING_TYPE_NAME, PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING)
