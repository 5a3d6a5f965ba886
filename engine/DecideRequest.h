// The one error path of both roads, as a template over the request's steps:
// the steps then run in DecideRequest's own frame, and an error they raise
// unwinds one frame less than through a function object (unwinding costs
// thousands of instructions a frame).
#pragma once

#include "engine/Authcomp.h"
#include "platform/db/DB.h"

namespace engine {

template <class TSteps>
void TRad_AUTH_REQ::DecideRequest(const TSteps& steps, const TRejectWriter& sendReject) {
    sourceKnown_ = false;
    try {
        steps();
    } catch (const ERadiusError& error) {
        AnswerRequestError(error, sendReject);
    } catch (const db::EDatabaseError& error) {
        AnswerTableError(error, sendReject);
    }
}

}  // namespace engine
