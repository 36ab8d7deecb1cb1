// The participant's flow-controller operations come later: no test may reach the wrapper's
// creation, wrapping, lookup or deletion until then.
#include <gtest/gtest.h>

#include "object_api/domain/flow_controller_impl.h"

void *DDSFlowController_impl::operator new(std::size_t, DDS_FlowController *) noexcept {
  ADD_FAILURE() << "flow-controller wrappers are not made yet";
  return nullptr;
}
DDSFlowController_impl *DDSFlowController_impl::createI(DDS_DomainParticipant *, const char *, DDS_Boolean,
                                                        const DDS_FlowControllerProperty_t &) {
  ADD_FAILURE() << "flow-controller wrappers are not made yet";
  return nullptr;
}
DDSFlowController_impl *DDSFlowController_impl::wrapI(DDS_FlowController *) {
  ADD_FAILURE() << "flow-controller wrappers are not made yet";
  return nullptr;
}
DDS_ReturnCode_t DDSFlowController_impl::deleteI(DDS_DomainParticipant *, DDSFlowController_impl *) {
  ADD_FAILURE() << "flow-controller wrappers are not made yet";
  return DDS_RETCODE_ERROR;
}
DDSFlowController_impl *DDSFlowController_impl::get_wrapperI(DDS_FlowController *) {
  ADD_FAILURE() << "flow-controller wrappers are not made yet";
  return nullptr;
}
