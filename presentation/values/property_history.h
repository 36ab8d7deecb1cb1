// The writer-history plug-in's attributes taken from the participant's and the writer's properties.
#pragma once

#include "history/writer_history.h"
#include "presentation/values/property.h"

// Fills to with the properties of pluginName (names reduced for the plug-in), the participant's
// first and then the writer's, a writer property replacing the value of an attribute of the same
// name in any case. Names and values point into the lists, which must outlive to. False on a
// precondition or an allocation failure (to is then empty).
bool PRESSequenceProperty_to_writerHistoryAttributeSeq(ZOVA_WriterHistory_AttributeSeq *to,
                                                       const PRESPropertyQosPolicy *dpFrom,
                                                       const PRESPropertyQosPolicy *dwFrom, const char *pluginName);
