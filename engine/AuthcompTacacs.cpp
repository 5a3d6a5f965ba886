// XTACACS requests: placeholder bodies until the XTACACS work lands.
#include "engine/Authcomp.h"

namespace engine {

void TRad_AUTH_REQ::ProcessTacacsPacket(const uint8_t* /*Packet*/, int16_t /*Len*/) {}
void TRad_AUTH_REQ::ReadTacacsRequest() {}
std::string TRad_AUTH_REQ::ReadTacacsUserName() { return std::string(); }
std::string TRad_AUTH_REQ::ReadTacacsPassword() { return std::string(); }
void TRad_AUTH_REQ::LookupTacacsNAS() {}
void TRad_AUTH_REQ::CheckTacacsPassword() {}
void TRad_AUTH_REQ::TacacsOldLogin() {}
void TRad_AUTH_REQ::DispatchXTacacs() {}
void TRad_AUTH_REQ::DispatchXTacacsMinor() {}
void TRad_AUTH_REQ::FillTacacsAccept() {}
void TRad_AUTH_REQ::XLogin() {}
void TRad_AUTH_REQ::XEnable() {}
void TRad_AUTH_REQ::XConnect() {}
void TRad_AUTH_REQ::XLogout() {}
void TRad_AUTH_REQ::XReload() {}
void TRad_AUTH_REQ::XSlipOn() {}
void TRad_AUTH_REQ::XSlipOff() {}
void TRad_AUTH_REQ::SendTacacsAccept(const std::string& /*AcceptLogText*/) {}

}  // namespace engine
