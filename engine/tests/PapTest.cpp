/*
 * Sends one PAP request through a rig set up by hand, without the shared fixture, and expects an
 * accept; debug lines are printed before the checks can stop the test.
 */
#include <gtest/gtest.h>

#include "engine/testing/EngineRig.h"

using namespace radtest;

TEST(Smoke, PapAccept) {
    TEngineRig rig;
    rig.AddNAS("127.0.0.1", "secret");
    rig.AddUser("alice");
    rig.AddUserAtt("alice", 2, "0", "pw", true);
    TRequestBuilder request(1, 7);
    request.AddText(1, "alice").AddUserPassword("pw", "secret");
    const TReply* reply = rig.Send(request.Build());
    for (int i = 0; i < rig.DebugLines.Count(); ++i) printf("%s\n", rig.DebugLines.Get(i).c_str());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, rkAccept);
}
