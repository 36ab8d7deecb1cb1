#include "api/filter/content_filter_names.h"

#include <cstring>

#include "korvane/dds_string.h"
#include "presentation/participant/filters/content_filter_types.h"

const char DDS_SQLFILTER_NAME[] = "DDSSQL";
const char DDS_STRINGMATCHFILTER_NAME[] = "DDSSTRINGMATCH";
const char DDS_PRIFILTER_NAME[] = "DDSPRIFLTR";

DDS_Boolean DDS_ContentFilter_is_builtin_nameI(const char *name) {
  if (name == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  return (std::strcmp(name, DDS_SQLFILTER_NAME) == 0 || std::strcmp(name, DDS_STRINGMATCHFILTER_NAME) == 0 ||
          std::strcmp(name, DDS_PRIFILTER_NAME) == 0 || std::strcmp(name, PRES_DEFAULT_CONTENT_FILTER_NAME) == 0)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_ContentFilter_free_filter_nameI(char **name) {
  if (name == nullptr || *name == nullptr) {
    return;
  }
  const char *held = *name;
  if (held == DDS_SQLFILTER_NAME || held == DDS_STRINGMATCHFILTER_NAME || held == DDS_PRIFILTER_NAME) {
    return;
  }
  DDS_String_free(*name);
  *name = nullptr;
}
