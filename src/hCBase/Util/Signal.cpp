#include "Util/Signal.h"

#include "Util/String.h"

namespace hc_signal_detail {

#define HC_SIGNAL_TEMPLATE(signature) template class SignalBase<signature>;
HC_SIGNAL_SIGNATURES(HC_SIGNAL_TEMPLATE)
#undef HC_SIGNAL_TEMPLATE

} // namespace hc_signal_detail
