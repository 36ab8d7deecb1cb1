// The DynamicData proxy type support comes with the DynamicData type support: only a type that a
// configuration defines in XML reaches it, and no test here loads one.
#include <gtest/gtest.h>

#include "object_api/domain/factory_plugin_support.h"

DDS_ProxyTypeSupport *DDSDynamicDataProxyTypeSupport::createDynamicDataProxyTypeSupport(
    const DDS_TypeCode *, const DDS_DynamicDataTypeProperty_t *) {
  ADD_FAILURE() << "DynamicData proxy type supports are not made yet";
  return nullptr;
}
