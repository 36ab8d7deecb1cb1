// Telling built-in filter class names from others.
#pragma once

#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_types.h"

// True when name is, as text, one of "DDSSQL", "DDSSTRINGMATCH", "DDSPRIFLTR" or the
// presentation's default "QEXSQLFILTER"; false for null.
DDS_Boolean DDS_ContentFilter_is_builtin_nameI(const char *name);

// Releases the filter name held at *name: frees it and sets the field to null, unless the field
// is null or points at one of the three library constants, which stay in place. A copy of a
// built-in name's text is freed like any other string. A null address does nothing.
void DDS_ContentFilter_free_filter_nameI(char **name);
