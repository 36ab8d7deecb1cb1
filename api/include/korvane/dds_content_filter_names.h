// The names of the built-in content filter classes. Each is one constant of the library: a filter
// name field that points at one of them is never freed (see DDS_ContentFilter_free_filter_nameI).
#pragma once

extern const char DDS_SQLFILTER_NAME[];          // "DDSSQL"
extern const char DDS_STRINGMATCHFILTER_NAME[];  // "DDSSTRINGMATCH"
extern const char DDS_PRIFILTER_NAME[];          // "DDSPRIFLTR"
