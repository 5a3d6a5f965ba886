// Attack counting: placeholder body until the attack work lands.
#include "engine/Authcomp.h"

namespace engine {

bool TRad_AUTH_REQ::CheckAttack(int16_t /*ErrorCode*/) { return false; }

}  // namespace engine
