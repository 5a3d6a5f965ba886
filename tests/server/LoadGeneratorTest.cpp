// The load generator against the engine behind the plain UDP loop: its PAP
// and CHAP requests are the engine's to accept, a wrong password is rejected
// and counted as expected, and a port where nobody answers gives lost replies.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/loop/UdpLoop.h"

namespace {

class LoadGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.AddNAS("127.0.0.1", "load-secret");
        rig.Processor->Debugging = false;
        std::ofstream papList(rig.Folder + "/pap-users.txt");
        std::ofstream chapList(rig.Folder + "/chap-users.txt");
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i);
            rig.AddUser("pap" + n);
            rig.AddUserAtt("pap" + n, 2, "0", "pap-pw-" + n, true);
            rig.AddUser("chap" + n);
            rig.AddUserAtt("chap" + n, 3, "0", "chap-pw-" + n, true);
            papList << "pap" << n << " pap-pw-" << n << '\n';
            chapList << "chap" << n << " chap-pw-" << n << '\n';
        }
    }

    std::string Load(const std::string& method, uint16_t port, const std::string& options) {
        return loop.RunClient(std::string(SERVER_TEST_RADLOAD) + " --server 127.0.0.1:" + std::to_string(port) +
                              " --secret load-secret --users " + rig.Folder + "/" + method + "-users.txt --method " +
                              method + " " + options);
    }

    radtest::TEngineRig rig;
    TUdpLoop loop{rig};
};

}  // namespace

TEST_F(LoadGeneratorTest, PapAndChapRequestsAreAcceptedAndWrongPasswordsRejected) {
    for (const std::string method : {"pap", "chap"}) {
        const std::string right = Load(method, loop.Port(), "--window 4 --requests 200");
        EXPECT_NE(right.find("RESULT sent=200 replies=200 accepts=200 rejects=0 lost=0 unexpected=0 stray=0 "),
                  std::string::npos) << method << "\n" << right;
        const std::string half = Load(method, loop.Port(), "--window 4 --requests 200 --wrong 0.5");
        EXPECT_NE(half.find("replies=200 "), std::string::npos) << half;
        EXPECT_NE(half.find(" lost=0 unexpected=0 stray=0 "), std::string::npos) << half;
        EXPECT_EQ(half.find(" rejects=0 "), std::string::npos) << half;
    }
}

TEST_F(LoadGeneratorTest, UnansweredRequestsAreCountedLost) {
    // The loop's port plus one: nothing listens there.
    const std::string output = Load("pap", static_cast<uint16_t>(loop.Port() + 1),
                                    "--window 3 --requests 3 --timeout-ms 200");
    EXPECT_NE(output.find("RESULT sent=3 replies=0 accepts=0 rejects=0 lost=3 "), std::string::npos) << output;
}

TEST_F(LoadGeneratorTest, RandomOrderDrawsUsersOutOfSequenceAndAllAreAccepted) {
    const std::string replied = rig.Folder + "/replied.txt";
    const std::string output = Load("pap", loop.Port(), "--window 1 --requests 200 --order random --replied " + replied);
    EXPECT_NE(output.find("RESULT sent=200 replies=200 accepts=200 rejects=0 lost=0 unexpected=0 stray=0 "),
              std::string::npos) << output;
    std::ifstream file(replied);
    std::string name;
    int code = 0;
    int inSequence = 0;
    int count = 0;
    for (; file >> name >> code; ++count) {
        if (name == "pap" + std::to_string(count % 20)) ++inSequence;
    }
    EXPECT_EQ(count, 200);
    // Request n goes to user n modulo 20 only by chance: about one in twenty.
    EXPECT_LT(inSequence, 50);
}
