// Token challenge and response: placeholder bodies until the token work lands.
#include "engine/Authcomp.h"

namespace engine {

std::string TRad_AUTH_REQ::MakeChallenge() { return std::string(); }

void TRad_AUTH_REQ::IssueChallenge(uint8_t* /*Buf*/, int16_t& /*Len*/) {
    throw ERadiusError(msg::UnknownTokenType, reUnknownTokenType);
}

void TRad_AUTH_REQ::PadWithZeros(std::string& Text, size_t Length) { Text.resize(Length, '0'); }

void TRad_AUTH_REQ::TokenResponse(uint8_t /*TokenType*/, std::string& /*State*/,
                                  std::string& /*Expected*/, char* /*KeyBuffer*/) {}

int16_t TRad_AUTH_REQ::VerifyTokenResponse(const char* /*Response*/, const char* /*StoredState*/,
                                           uint8_t /*TokenType*/) {
    return 3;
}

void TRad_AUTH_REQ::StoreTokenState(const std::string& /*State*/) {}

}  // namespace engine
