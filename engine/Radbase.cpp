#include "engine/Radbase.h"

namespace engine {

TRadBase::TRadBase(rtl::TComponent* owner) : TAuthBase(owner) {
    LastRequestTime = rtl::Now();
    RequestAtts.SetDisposeData(DisposeAttItem);
}

std::string TRadBase::GetUserName() {
    const TAttValueItem* item = FindAttItem(RequestAtts, atUserName, StandardVendorID);
    std::string name = item ? ItemText(*item) : std::string();
    if (name.empty()) throw ERadiusError(msg::NoUserName, reNoUserName);
    return name;
}

}  // namespace engine
