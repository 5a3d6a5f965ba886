// Real RADIUS clients against the engine: radclient and radtest (PAP and
// CHAP) and the Python pyrad library (PAP with a vendor attribute).
#include <gtest/gtest.h>

#include <fstream>

#include "platform/rtl/testing/OutsideTool.h"
#include "tests/loop/UdpLoop.h"

using radtest::TEngineRig;

namespace {

// The shell's command -v exits with 0 only if it finds the program, and system passes that status
// on.
bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class RealClientTest : public ::testing::Test {
protected:
    // Attribute 2 is User-Password and 3 is CHAP-Password, so alice logs in with PAP and bob with
    // CHAP. The rows added with false, 27 (Session-Timeout) and 3001, are the ones the tests look
    // for in the accept.
    void SetUp() override {
        rig.AddNAS("127.0.0.1", "testing123", "9");
        rig.AddUser("alice");
        rig.AddUserAtt("alice", 2, "0", "alice-pw", true);
        rig.AddUserAtt("alice", 27, "0", "3600", false);
        rig.AddUser("bob");
        rig.AddUserAtt("bob", 3, "0", "bob-chap", true);
        // Ties the local number 3001 to vendor 9, type 1, the pair that the pyrad dictionary below
        // calls Nine-Text.
        rig.AddAttDef(3001, "Vendor9-Text", 1, "9", "string");
        rig.AddUserRow("alice", 3001, "from-the-vendor", false);
    }

    std::string Target() const { return "127.0.0.1:" + std::to_string(loop.Port()); }

    TEngineRig rig;
    // Declared after rig because it keeps a reference to it: rig is built first and destroyed
    // last.
    TUdpLoop loop{rig};
};

}  // namespace

TEST_F(RealClientTest, RadclientPapAcceptAndReject) {
    if (!Installed("radclient")) return rtl::testing::MissingTool("radclient");
    // With -r 1 radclient sends the request once and waits 3 seconds, so a second try comes from
    // RunClient as a new process. The -x option prints the reply's attributes, which the searches
    // below need. The secret must equal the one given to AddNAS.
    const std::string accept = loop.RunClient(
        "echo 'User-Name = alice, User-Password = alice-pw' | radclient -x -r 1 -t 3 " + Target() +
        " auth testing123");
    EXPECT_NE(accept.find("Received Access-Accept"), std::string::npos) << accept;
    EXPECT_NE(accept.find("Session-Timeout = 3600"), std::string::npos) << accept;

    // Only the password differs from the accepted request, so the reject comes from the password
    // check.
    const std::string reject = loop.RunClient(
        "echo 'User-Name = alice, User-Password = wrong' | radclient -x -r 1 -t 3 " + Target() +
        " auth testing123");
    EXPECT_NE(reject.find("Received Access-Reject"), std::string::npos) << reject;
    EXPECT_NE(reject.find("Password was wrong, Try again."), std::string::npos) << reject;
}

// radclient is given the plain password and sends the CHAP response computed from it; the engine
// has to reach the same hash from bob's stored password.
TEST_F(RealClientTest, RadclientChapAccept) {
    if (!Installed("radclient")) return rtl::testing::MissingTool("radclient");
    const std::string accept = loop.RunClient(
        "echo 'User-Name = bob, CHAP-Password = bob-chap' | radclient -x -r 1 -t 3 " + Target() +
        " auth testing123");
    EXPECT_NE(accept.find("Received Access-Accept"), std::string::npos) << accept;
}

TEST_F(RealClientTest, RadtestPapAndChap) {
    if (!Installed("radtest")) return rtl::testing::MissingTool("radtest");
    // The arguments after the password are the server, the NAS port number 0 and the shared
    // secret.
    const std::string pap = loop.RunClient("radtest -t pap alice alice-pw " + Target() + " 0 testing123");
    EXPECT_NE(pap.find("Received Access-Accept"), std::string::npos) << pap;
    const std::string chap = loop.RunClient("radtest -t chap bob bob-chap " + Target() + " 0 testing123");
    EXPECT_NE(chap.find("Received Access-Accept"), std::string::npos) << chap;
    // A wrong CHAP password must fail, which shows that the accept above depends on the hash.
    const std::string wrong = loop.RunClient("radtest -t chap bob nope " + Target() + " 0 testing123");
    EXPECT_NE(wrong.find("Received Access-Reject"), std::string::npos) << wrong;
}

TEST_F(RealClientTest, PyradPapWithVendorAttribute) {
    // Probes the same interpreter that runs the script below; another python3 on the path might
    // have different modules.
    if (std::system("/usr/bin/python3 -c 'import pyrad' >/dev/null 2>&1") != 0) {
        return rtl::testing::MissingTool("python3-pyrad");
    }
    const std::string dictionary = rig.Folder + "/pyrad.dictionary";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // client reads it. Names here are local to pyrad, and only the numbers have to match the
    // engine's.
    std::ofstream(dictionary) << "ATTRIBUTE User-Name 1 string\n"
                                 "ATTRIBUTE User-Password 2 string encrypt=1\n"
                                 "ATTRIBUTE Reply-Message 18 string\n"
                                 "ATTRIBUTE Vendor-Specific 26 octets\n"
                                 "ATTRIBUTE Session-Timeout 27 integer\n"
                                 "ATTRIBUTE Message-Authenticator 80 octets\n"
                                 "VENDOR Nine 9\n"
                                 "BEGIN-VENDOR Nine\n"
                                 "ATTRIBUTE Nine-Text 1 string\n"
                                 "END-VENDOR Nine\n";
    const std::string script = rig.Folder + "/client.py";
    // The script takes the port as its first argument and the dictionary path as its second.
    std::ofstream(script) <<
        "import sys\n"
        "from pyrad.client import Client\n"
        "from pyrad.dictionary import Dictionary\n"
        "import pyrad.packet\n"
        "client = Client(server='127.0.0.1', authport=int(sys.argv[1]), secret=b'testing123',\n"
        "                dict=Dictionary(sys.argv[2]))\n"
        "client.timeout = 3\n"
        "client.retries = 1\n"
        "request = client.CreateAuthPacket(code=pyrad.packet.AccessRequest, User_Name='alice')\n"
        "request['User-Password'] = request.PwCrypt('alice-pw')\n"
        "reply = client.SendPacket(request)  # takes only a reply that verifies\n"
        "print('code', reply.code)\n"
        "print('vendor', reply['Nine-Text'][0])\n";
    const std::string output = loop.RunClient("/usr/bin/python3 " + script + " " +
                                              std::to_string(loop.Port()) + " " + dictionary);
    // Code 2 is Access-Accept. If the script raises an exception instead, its traceback is in
    // output too, since RunClient captures standard error, and the failure message shows it.
    EXPECT_NE(output.find("code 2"), std::string::npos) << output;
    EXPECT_NE(output.find("vendor from-the-vendor"), std::string::npos) << output;
}
