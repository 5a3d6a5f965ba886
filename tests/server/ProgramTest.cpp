// The real program, staged and started as ./run does it, in a network of its
// own on the ports 1645 and 49: real RADIUS clients (radclient, radtest,
// pyrad), the XTACACS test client and the load generator against it; the
// datagram-size limits; a taken port; a second start; and a SIGKILL under
// load, after which every answered request still has its log rows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/testing/RadiusPacket.h"
#include "engine/testing/TacacsPacket.h"
#include "platform/rtl/IniFiles.h"
#include "tests/server/ServerHarness.h"
#include "tests/tacacs/UdpClient.h"

using namespace servertest;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kRadiusPort = 1645;
constexpr uint16_t kTacacsPort = 49;
constexpr const char* kSecret = "testing123";
constexpr size_t kPacketLength = 1024;  // the default largest datagram

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// A test needing an outside tool fails under CI when it is missing and is skipped elsewhere.
void RequireTool(bool present, const std::string& tool) {
    if (present) return;
    if (UnderCi()) ADD_FAILURE() << tool << " is not installed";
    else GTEST_SKIP() << tool << " is not installed";
}

bool ToolPresent(bool present, const std::string& tool) {
    RequireTool(present, tool);
    return present;
}

bool HaveTool(const std::string& program) { return ToolPresent(Installed(program), program); }

std::vector<TUserEntry> NumberedUsers(const std::string& prefix, int count) {
    std::vector<TUserEntry> users;
    for (int i = 0; i < count; ++i) users.push_back({prefix + std::to_string(i), prefix + "-pw-" + std::to_string(i)});
    return users;
}

// Rows of a query on a table file, each column as text.
std::vector<std::vector<std::string>> Query(const std::string& file, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    auto collect = [](void* out, int columns, char** values, char**) {
        std::vector<std::string> row;
        for (int i = 0; i < columns; ++i) row.emplace_back(values[i] ? values[i] : "");
        static_cast<std::vector<std::vector<std::string>>*>(out)->push_back(std::move(row));
        return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
        ADD_FAILURE() << sql << " on " << file << ": " << (error ? error : "?");
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return rows;
}

// An Access-Request from alice, grown to exactly `size` bytes with
// Called-Station-Id attributes.
radtest::Bytes RequestOfSize(size_t size, uint8_t identifier) {
    auto build = [&](const std::vector<size_t>& fillers) {
        radtest::TRequestBuilder request(1, identifier);
        request.AddText(1, "alice").AddUserPassword("alice-pw", kSecret).AddText(4, "127.0.0.1");
        for (size_t length : fillers) request.Add(30, radtest::Bytes(length - 2, 'x'));
        return request.Build();
    };
    size_t remaining = size - build({}).size();
    std::vector<size_t> fillers;
    while (remaining > 255) {
        const size_t take = remaining - 255 < 3 ? 200 : 255;
        fillers.push_back(take);
        remaining -= take;
    }
    if (remaining > 0) fillers.push_back(remaining);
    return build(fillers);
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::string why;
        static const bool ownNetwork = EnterOwnNetwork(why);
        if (!ownNetwork) {
            if (UnderCi()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        folder = std::make_unique<TProgramFolder>();
        folder->AddUsers("127.0.0.1", kSecret, {{"alice", "alice-pw"}}, {{"bob", "bob-chap"}});
        folder->WriteSettings("[UDP]\r\nUDPPort=1645\r\n[MISC]\r\nLocalLogging=1\r\n");
    }

    // Starts the program and waits until both ports listen.
    std::unique_ptr<TServerProcess> Start() {
        auto server = std::make_unique<TServerProcess>(*folder);
        EXPECT_TRUE(server->WaitListening({kRadiusPort, kTacacsPort}, 30s)) << server->Output();
        return server;
    }

    static std::string Radclient(const std::string& attributes) {
        return RunRadiusClient("echo '" + attributes + "' | radclient -x -r 1 -t 3 127.0.0.1:1645 auth " + kSecret);
    }

    std::unique_ptr<TProgramFolder> folder;
};

}  // namespace

TEST_F(ProgramTest, RadclientAndRadtestAreAnsweredOverPapAndChap) {
    if (!HaveTool("radclient") || !HaveTool("radtest")) return;
    auto server = Start();
    EXPECT_NE(Radclient("User-Name = alice, User-Password = alice-pw").find("Received Access-Accept"),
              std::string::npos);
    EXPECT_NE(Radclient("User-Name = alice, User-Password = wrong").find("Received Access-Reject"),
              std::string::npos);
    EXPECT_NE(Radclient("User-Name = bob, CHAP-Password = bob-chap").find("Received Access-Accept"),
              std::string::npos);
    const std::string target = std::string(" 127.0.0.1:1645 0 ") + kSecret;
    EXPECT_NE(RunRadiusClient("radtest -t pap alice alice-pw" + target).find("Received Access-Accept"), std::string::npos);
    EXPECT_NE(RunRadiusClient("radtest -t chap bob bob-chap" + target).find("Received Access-Accept"), std::string::npos);
    EXPECT_NE(RunRadiusClient("radtest -t chap bob nope" + target).find("Received Access-Reject"), std::string::npos);
}

TEST_F(ProgramTest, PyradIsAnsweredWithAVerifiedAccept) {
    if (!ToolPresent(std::system("/usr/bin/python3 -c 'import pyrad' >/dev/null 2>&1") == 0, "python3-pyrad")) return;
    auto server = Start();
    const std::string dictionary = folder->File("pyrad.dictionary");
    std::ofstream(dictionary) << "ATTRIBUTE User-Name 1 string\n"
                                 "ATTRIBUTE User-Password 2 string encrypt=1\n"
                                 "ATTRIBUTE Reply-Message 18 string\n";
    const std::string script = folder->File("client.py");
    std::ofstream(script) << "import sys\n"
                             "from pyrad.client import Client\n"
                             "from pyrad.dictionary import Dictionary\n"
                             "import pyrad.packet\n"
                             "client = Client(server='127.0.0.1', authport=1645, secret=b'testing123',\n"
                             "                dict=Dictionary(sys.argv[1]))\n"
                             "client.timeout = 3\n"
                             "client.retries = 1\n"
                             "request = client.CreateAuthPacket(code=pyrad.packet.AccessRequest, User_Name='alice')\n"
                             "request['User-Password'] = request.PwCrypt('alice-pw')\n"
                             "reply = client.SendPacket(request)  # takes only a reply that verifies\n"
                             "print('code', reply.code)\n";
    const std::string output = RunCommand("/usr/bin/python3 " + script + " " + dictionary);
    EXPECT_NE(output.find("code 2"), std::string::npos) << output;
}

TEST_F(ProgramTest, XtacacsLoginIsAnsweredOnPort49) {
    auto server = Start();
    tacacs::UdpClient client(kTacacsPort);
    tacacs::Request login;
    login.user = "alice";
    login.password = "alice-pw";
    struct Case {
        const char* password;
        uint8_t response;
    } cases[] = {{"alice-pw", tacacs::kResponseAccepted}, {"wrong", tacacs::kResponseRejected}};
    uint16_t nonce = 1;
    for (const Case& c : cases) {
        login.password = c.password;
        login.nonce = nonce++;
        const auto bytes = client.Exchange(tacacs::BuildRequest(login), 3000);
        ASSERT_TRUE(bytes.has_value()) << c.password << "\n" << server->Output();
        EXPECT_EQ(tacacs::ParseReply(*bytes).response, c.response) << c.password;
    }
}

TEST_F(ProgramTest, LoadGeneratorLosesNoReplyAtWindow16) {
    folder->AddUsers("127.0.0.2", kSecret, NumberedUsers("load", 200));
    auto server = Start();
    const std::string output = RunCommand(LoadGenerator() + " --server 127.0.0.1:1645 --secret " + kSecret +
                                          " --users " + folder->File("pap-users.txt") +
                                          " --window 16 --requests 2000 --wrong 0.5 --timeout-ms 3000");
    EXPECT_NE(output.find("RESULT sent=2000 replies=2000 "), std::string::npos) << output;
    EXPECT_NE(output.find(" lost=0 unexpected=0 stray=0 "), std::string::npos) << output;
}

TEST_F(ProgramTest, DatagramOfPacketLengthIsAnsweredAndOneByteMoreIsTooLong) {
    auto server = Start();
    tacacs::UdpClient client(kRadiusPort);
    const radtest::Bytes largest = RequestOfSize(kPacketLength, 1);
    ASSERT_EQ(largest.size(), kPacketLength);
    EXPECT_TRUE(client.Exchange(largest, 3000).has_value()) << server->Output();

    const radtest::Bytes tooLong = RequestOfSize(kPacketLength + 1, 2);
    EXPECT_FALSE(client.Exchange(tooLong, 1000).has_value());
    EXPECT_TRUE(server->WaitForOutput("Message too long", 3s)) << server->Output();
    const std::string output = server->Output();
    EXPECT_EQ(output.find("Message too long"), output.rfind("Message too long")) << output;
}

TEST_F(ProgramTest, ZeroLengthDatagramGetsNothingAndServingGoesOn) {
    auto server = Start();
    tacacs::UdpClient client(kRadiusPort);
    const std::string before = server->Output();
    EXPECT_FALSE(client.Exchange({}, 1000).has_value());
    EXPECT_EQ(server->Output(), before);
    radtest::TRequestBuilder request(1, 7);
    request.AddText(1, "alice").AddUserPassword("alice-pw", kSecret);
    const auto reply = client.Exchange(request.Build(), 3000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)[0], 2);  // Access-Accept
}

TEST_F(ProgramTest, TakenXtacacsPortLeavesBothPortsClosedUntilItIsFree) {
    const int blocker = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kTacacsPort);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    {
        TServerProcess server(*folder);
        EXPECT_TRUE(server.WaitForOutput("Port maybe in use by another application", 30s)) << server.Output();
        const std::string output = server.Output();
        EXPECT_NE(output.find("Unable to start Authentication, Socket Error"), std::string::npos) << output;
        std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(UdpPortBound(kRadiusPort));
        EXPECT_TRUE(server.Running());
    }
    close(blocker);
    auto server = Start();
    EXPECT_TRUE(UdpPortBound(kRadiusPort));
}

TEST_F(ProgramTest, SecondStartOnTheFolderExitsWithZeroAndTheFirstGoesOn) {
    if (!HaveTool("radclient")) return;
    auto first = Start();
    TServerProcess second(*folder);
    const int status = second.WaitForExit(20s);
    ASSERT_NE(status, -1) << "the second start is still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(first->Running());
    EXPECT_NE(Radclient("User-Name = alice, User-Password = alice-pw").find("Received Access-Accept"),
              std::string::npos);
}

// The program is killed while the load generator keeps 16 requests
// outstanding; after a restart REQLOG.DB and ACCLOG.DB hold the rows of every
// request that got a reply, each once, and both files pass the integrity check.
TEST_F(ProgramTest, SigkillUnderLoadKeepsTheRowsOfEveryAnsweredRequest) {
    const int users = 1000;
    folder->AddUsers("127.0.0.2", kSecret, NumberedUsers("load", users));
    auto server = Start();
    const std::string replied = folder->File("replied.txt");
    std::string loadOutput;
    std::thread load([&] {
        loadOutput = RunCommand(LoadGenerator() + " --server 127.0.0.1:1645 --secret " + kSecret + " --users " +
                                folder->File("pap-users.txt") + " --window 16 --requests 1000000 --seconds 3" +
                                " --timeout-ms 500 --replied " + replied);
    });
    std::this_thread::sleep_for(1200ms);
    server->Stop(SIGKILL);
    load.join();

    // The restart opens the tables, which puts back any rows a crash left pending.
    server = Start();
    server->Stop(SIGKILL);

    std::map<std::string, int> answered, accepted;
    std::ifstream repliedFile(replied);
    std::string user;
    int code = 0;
    while (repliedFile >> user >> code) {
        ++answered[user];
        if (code == 2) ++accepted[user];
    }
    ASSERT_GT(answered.size(), 0u) << loadOutput;

    const std::string requests = folder->File("db/REQLOG.DB");
    const std::string accepts = folder->File("db/ACCLOG.DB");
    for (const std::string& file : {requests, accepts}) {
        const auto check = Query(file, "PRAGMA integrity_check");
        ASSERT_FALSE(check.empty());
        EXPECT_EQ(check[0][0], "ok") << file;
    }
    EXPECT_TRUE(Query(requests, "SELECT RequestID FROM REQLOG GROUP BY RequestID HAVING COUNT(*) > 1").empty());
    EXPECT_TRUE(Query(accepts, "SELECT RequestID FROM ACCLOG GROUP BY RequestID HAVING COUNT(*) > 1").empty());

    std::map<std::string, int> requestRows, acceptRows;
    std::map<std::string, std::string> userOfRequest;
    for (const auto& row : Query(requests, "SELECT UserName, RequestID FROM REQLOG")) {
        ++requestRows[row[0]];
        userOfRequest[row[1]] = row[0];
    }
    for (const auto& row : Query(accepts, "SELECT RequestID FROM ACCLOG")) ++acceptRows[userOfRequest[row[0]]];
    for (const auto& [name, count] : answered) EXPECT_GE(requestRows[name], count) << name;
    for (const auto& [name, count] : accepted) EXPECT_GE(acceptRows[name], count) << name;
}

// The last pages of LOGONAME.DB are overwritten while the program runs. The
// requests that reach them are answered as the table layer's failure allows,
// an error that escapes is logged as "Authentication Aborted, Error: " with its
// message, and every other user is still answered.
TEST_F(ProgramTest, DamagedUserTablePagesLeaveTheOtherUsersAnswered) {
    if (!HaveTool("radclient")) return;
    folder->AddUsers("127.0.0.2", kSecret, NumberedUsers("load", 5000));
    auto server = Start();
    ASSERT_NE(Radclient("User-Name = alice, User-Password = alice-pw").find("Received Access-Accept"),
              std::string::npos);

    const std::string users = folder->File("db/LOGONAME.DB");
    std::fstream file(users, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const long pageSize = header[16] << 8 | header[17];
    file.seekg(0, std::ios::end);
    const long pages = static_cast<long>(file.tellg()) / pageSize;
    ASSERT_GT(pages, 8);
    const std::string garbage(static_cast<size_t>(pageSize), '\xA5');
    for (long page = pages - 4; page < pages; ++page) {
        file.seekp(page * pageSize);
        file.write(garbage.data(), pageSize);
    }
    file.close();

    const std::string output = RunCommand(LoadGenerator() + " --server 127.0.0.1:1645 --secret " + kSecret +
                                          " --users " + folder->File("pap-users.txt") +
                                          " --requests 5000 --timeout-ms 1000");
    EXPECT_EQ(output.find(" accepts=5000 "), std::string::npos) << "the damage was never read\n" << output;
    ASSERT_TRUE(server->Running()) << server->Output();
    EXPECT_NE(Radclient("User-Name = alice, User-Password = alice-pw").find("Received Access-Accept"),
              std::string::npos);

    std::istringstream lines(server->Output());
    std::string line;
    const std::string aborted = "Authentication Aborted, Error: ";
    while (std::getline(lines, line)) {
        const size_t at = line.find(aborted);
        if (at == std::string::npos) continue;
        EXPECT_GT(line.size(), at + aborted.size()) << line;
    }
}

// A start after a kill resumes the request counter from the logged requests:
// the requests of the second run carry numbers above those of the first.
TEST_F(ProgramTest, RestartAfterAKillKeepsTheRequestCounterRising) {
    folder->AddUsers("127.0.0.2", kSecret, NumberedUsers("first", 20));
    const std::string firstUsers = folder->File("first-users.txt");
    std::filesystem::rename(folder->File("pap-users.txt"), firstUsers);
    folder->AddUsers("127.0.0.3", kSecret, NumberedUsers("second", 20));
    const std::string secondUsers = folder->File("pap-users.txt");
    const std::string load = LoadGenerator() + " --server 127.0.0.1:1645 --secret " + kSecret +
                             " --requests 100 --window 4 --users ";
    for (const std::string& users : {firstUsers, secondUsers}) {
        auto server = Start();
        const std::string output = RunCommand(load + users);
        EXPECT_NE(output.find(" accepts=100 "), std::string::npos) << output;
        server->Stop(SIGKILL);
    }
    // The restart puts the rows a kill left pending into the table.
    Start()->Stop(SIGKILL);

    const auto rows = Query(folder->File("db/REQLOG.DB"),
                            "SELECT substr(UserName, 1, 5), COUNT(*), MIN(RequestID), MAX(RequestID) FROM REQLOG "
                            "GROUP BY substr(UserName, 1, 5) ORDER BY 1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "first");
    EXPECT_EQ(rows[0][1], "100");
    EXPECT_EQ(rows[1][0], "secon");
    EXPECT_EQ(rows[1][1], "100");
    EXPECT_GT(std::stol(rows[1][2]), std::stol(rows[0][3]));
}

// Asked to end by the system (SIGTERM, or Ctrl+C on a terminal), the program
// shuts down as its Exit command does: it ends with 0 and saves the request
// counter, and the next start goes on counting above it.
TEST_F(ProgramTest, EndRequestSavesTheCounterAndTheNextStartCountsOn) {
    folder->AddUsers("127.0.0.2", kSecret, NumberedUsers("user", 20));
    const std::string load = LoadGenerator() + " --server 127.0.0.1:1645 --secret " + kSecret +
                             " --requests 50 --window 4 --users " + folder->File("pap-users.txt");
    int lastId = 0;
    for (int run = 0; run < 2; ++run) {
        auto server = Start();
        const std::string output = RunCommand(load);
        EXPECT_NE(output.find(" accepts=50 "), std::string::npos) << output;
        const int status = server->Stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << server->Output();
        rtl::TIniFile settings(folder->File("Radius.ini"));
        const int saved = settings.ReadInteger("MISC", "LastID", 0);
        EXPECT_EQ(saved, lastId + 50) << "run " << run;
        lastId = saved;
    }
}

// On a server without a display the console runs on Qt's VNC platform: a VNC
// client sees the main window (591 x 377 inside, about 591 x 397 with its menu
// bar, the only lit part of the black screen), and the log lines, the
// listeners' set-up among them, still go to standard output.
TEST_F(ProgramTest, ConsoleOnTheVncPlatformIsSeenByAVncClientAndLogsToStandardOutput) {
    // ImageMagick measures the picture; its identify tells that it is installed.
    if (!HaveTool("vncsnapshot") || !ToolPresent(Installed("identify"), "imagemagick")) return;
    TServerProcess server(*folder, "vnc:size=1024x768:port=5901");
    ASSERT_TRUE(server.WaitListening({kRadiusPort, kTacacsPort}, 30s)) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("Calling Winsock function \"htons\" with Port 1645", 5s)) << server.Output();

    // The VNC server starts listening once the event loop runs; display 1 is port 5901.
    const std::string shot = folder->File("screen.jpg");
    const std::string snapshot = "timeout 10 vncsnapshot -quality 100 127.0.0.1:1 " + shot;
    std::string output;
    for (int attempt = 0; attempt < 50 && !std::filesystem::exists(shot); ++attempt) {
        output = RunCommand(snapshot);
        if (!std::filesystem::exists(shot)) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(std::filesystem::exists(shot)) << output << server.Output();

    std::istringstream measures(
        RunCommand("convert " + shot + " -colorspace Gray -threshold 10% -format '%w %h %[fx:mean]' info:"));
    int width = 0, height = 0;
    double lit = 0;
    measures >> width >> height >> lit;
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    const double window = 591.0 * 397.0 / (1024.0 * 768.0);
    EXPECT_GT(lit, window * 0.85);
    EXPECT_LT(lit, window * 1.15);
}

// The end request on a full disk: the program without a screen ends all the
// same, and every file it could not save keeps its old content whole.
TEST_F(ProgramTest, EndRequestOnAFullDiskEndsTheProgramAndLeavesTheOldFilesWhole) {
    const std::vector<std::string> files = {"Radius.ini", "AMSG.TXT", "blockip.txt"};
    std::ofstream(folder->File("AMSG.TXT"), std::ios::binary) << "Welcome\r\n";
    std::ofstream(folder->File("blockip.txt"), std::ios::binary) << "10.0.0.1\r\n";
    signal(SIGXFSZ, SIG_IGN);  // the program inherits it: a full disk fails writes, it sends no signal
    auto server = Start();
    auto read = [&](const std::string& name) {
        std::ifstream in(folder->File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::map<std::string, std::string> before;
    for (const std::string& name : files) before[name] = read(name);
    const rlimit noRoom{0, RLIM_INFINITY};
    ASSERT_EQ(prlimit(server->Pid(), RLIMIT_FSIZE, &noRoom, nullptr), 0);
    const int status = server->Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& name : files) EXPECT_EQ(read(name), before[name]) << name;
}
