#include "presentation/values/property_history.h"

#include "platform/heap.h"
#include "presentation/pres_log.h"

bool PRESSequenceProperty_to_writerHistoryAttributeSeq(ZOVA_WriterHistory_AttributeSeq *to,
                                                       const PRESPropertyQosPolicy *dpFrom,
                                                       const PRESPropertyQosPolicy *dwFrom, const char *pluginName) {
  PRES_precondition(PRESLog_SUBMODULE_PARTICIPANT, "PRESSequenceProperty_to_writerHistoryAttributeSeq",
                    (dpFrom == nullptr && dwFrom == nullptr) || to == nullptr || pluginName == nullptr,
                    "(dpFrom == ((void *)0) && dwFrom == ((void *)0)) || to == ((void *)0) || pluginName == ((void "
                    "*)0)",
                    return false);
  uint64_t count = (dpFrom != nullptr ? dpFrom->_length : 0u) + static_cast<uint64_t>(dwFrom != nullptr ? dwFrom->_length : 0u);
  if (count == 0) return true;
  if (count > 0x7FFFFFFF) return false;
  if (to->maximum < static_cast<int32_t>(count)) {
    if (to->attributes != nullptr) QEXOsapiHeap_freeArray(to->attributes);
    *to = ZOVA_WriterHistory_AttributeSeq{};
    if (QEXOsapiHeap_allocateArray(&to->attributes, static_cast<size_t>(count), "ZOVA_WriterHistory_Attribute") ==
        nullptr) {
      return false;
    }
    to->maximum = static_cast<int32_t>(count);
  }
  to->length = 0;
  auto append = [&](const PRESPropertyQosPolicy *list, bool replace) {
    if (list == nullptr || list->_buffer == nullptr) return;
    for (uint32_t i = 0; i < list->_length; ++i) {
      const PRESProperty &property = list->_buffer[i];
      const char *name = PRESPropertyQosPolicy_reducePluginName(property.name, pluginName);
      if (name == nullptr) continue;
      ZOVA_WriterHistory_Attribute *existing =
          replace ? ZOVA_WriterHistory_AttributeSeq_get_attribute(to, name) : nullptr;
      if (existing != nullptr) {
        existing->value = property.value;
      } else {
        to->attributes[to->length++] = {const_cast<char *>(name), property.value};
      }
    }
  };
  append(dpFrom, false);
  append(dwFrom, true);
  return true;
}
