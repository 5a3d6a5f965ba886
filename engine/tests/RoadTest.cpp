// The road of a request: duplicates, the source checks, the intake's errors,
// and the rows each request leaves.
#include <limits>

#include "engine/testing/TacacsPacket.h"
#include "engine/tests/EngineTest.h"

using namespace radtest;

// The same bytes are sent three times under a fixed clock, so only the time between them decides
// whether one is a copy. An ignored copy leaves neither a request row nor an error row.
TEST_F(EngineTest, CopyWithinFiveSecondsIsIgnoredAndLaterOneIsNew) {
    AddPapUser("alice", "pw");
    const Bytes request = PapRequest("alice", "pw").Build();
    ASSERT_NE(rig.Send(request), nullptr);
    const int requests = rig.RowCount(*rig.RequestTable);

    rtl::AdvanceClock(5000);
    EXPECT_EQ(rig.Send(request), nullptr);  // 5 seconds or less: a copy
    EXPECT_EQ(rig.RowCount(*rig.RequestTable), requests);
    EXPECT_EQ(rig.RowCount(*rig.ErrorLogTable), 0);

    // This makes 5001 ms since the first copy but only 1 ms since the ignored one. The request
    // passes as new only because an ignored copy does not start the five seconds again.
    rtl::AdvanceClock(1);
    EXPECT_NE(rig.Send(request), nullptr);  // more than 5 seconds after the first copy
    EXPECT_EQ(rig.RowCount(*rig.RequestTable), requests + 1);
}

TEST_F(EngineTest, SameIdentifierFromAnotherSourceOrAfterAnotherSourceIsNew) {
    rig.AddNAS("127.0.0.2", kSecret);
    AddPapUser("alice", "pw");
    const Bytes request = PapRequest("alice", "pw").Build();
    ASSERT_NE(rig.Send(request, "127.0.0.1"), nullptr);
    EXPECT_NE(rig.Send(request, "127.0.0.2"), nullptr);  // another source
    EXPECT_NE(rig.Send(request, "127.0.0.1"), nullptr);  // another source came between
    EXPECT_EQ(rig.Send(request, "127.0.0.1", 4000), nullptr);  // a copy: the port is not compared
}

// The previous request's source and Identifier are those of one datagram: a
// datagram that never reached the test (a runt) changes neither.
TEST_F(EngineTest, DuplicateTestComparesWithTheSourceAndIdentifierOfThePreviousRequest) {
    AddPapUser("alice", "pw");
    TRequestBuilder fromUnknown(1, 7);
    fromUnknown.AddText(1, "alice").AddUserPassword("pw", kSecret);
    EXPECT_EQ(rig.Send(fromUnknown.Build(), "127.0.0.9"), nullptr);
    EXPECT_EQ(rig.Send(Bytes(10, 1), "127.0.0.1"), nullptr);

    TRequestBuilder fromNas(1, 7);
    fromNas.AddText(1, "alice").AddUserPassword("pw", kSecret);
    ASSERT_NE(rig.Send(fromNas.Build(), "127.0.0.1"), nullptr);  // a new request of this NAS

    EXPECT_EQ(rig.Send(Bytes(10, 1), "127.0.0.2"), nullptr);
    EXPECT_EQ(rig.Send(fromNas.Build(), "127.0.0.1"), nullptr);  // still a copy of it
}

TEST_F(EngineTest, UnknownNasIsDroppedSilentlyButLogged) {
    AddPapUser("alice", "pw");
    const int32_t before = rig.Processor->RequestID;
    EXPECT_EQ(rig.Send(PapRequest("alice", "pw").Build(), "127.0.0.9"), nullptr);
    EXPECT_EQ(rig.SilentCodes, std::vector<int16_t>{1004});
    // A dropped request still uses up a number, and its error row carries that number.
    EXPECT_EQ(rig.Processor->RequestID, before + 1);
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), 1004);
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "RequestID"), before + 1);
}

TEST_F(EngineTest, BlockedAddressIsTestedAfterTheNasLookup) {
    AddPapUser("alice", "pw");
    rig.Processor->BlockedIPList.Add("127.0.0.1");
    // This address is both blocked and unknown as a NAS, so the code logged for it shows which
    // test runs first: 1004 for the lookup, not 1013 for the block.
    rig.Processor->BlockedIPList.Add("127.0.0.9");
    EXPECT_EQ(rig.Send(PapRequest("alice", "pw").Build(), "127.0.0.1"), nullptr);
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), 1013);
    EXPECT_EQ(rig.Send(PapRequest("alice", "pw").Build(), "127.0.0.9"), nullptr);
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), 1004);
    EXPECT_EQ(rig.SilentCodes, (std::vector<int16_t>{1013, 1004}));
    EXPECT_TRUE(rig.Replies.empty());
}

// A request that fails before its source is known is answered only when the
// source is a known, unblocked NAS, and then signed with that NAS's secret.
TEST_F(EngineTest, EarlyFailureIsAnsweredOnlyToAKnownSourceWithItsOwnSecret) {
    rig.AddNAS("127.0.0.2", "other-secret");
    rig.AddNAS("127.0.0.3", "third-secret");
    rig.Processor->BlockedIPList.Add("127.0.0.3");
    AddPapUser("alice", "pw");
    // This leaves another NAS's secret as the last one used. Were the early failure below signed
    // with it, the check against "other-secret" would fail.
    ASSERT_EQ(SendPap("alice", "pw")->kind, rkAccept);  // the last NAS secret is now kSecret

    // Code 4 is not an Access-Request, so the request fails before the usual look at its source;
    // the source must then be looked up for the reply's sake.
    TRequestBuilder notRequest(4, NextId());
    notRequest.Authenticator(Bytes(16, 0xA5)).AddText(1, "alice");
    const TReply* reply = rig.Send(notRequest.Build(), "127.0.0.2");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, rkReject);
    EXPECT_EQ(ReplyMessage(reply), "Invalid RADIUS Packet Code, not a Request Packet\r\n");
    EXPECT_TRUE(ResponseAuthenticatorValid(reply->bytes, notRequest.RequestAuthenticator(), "other-secret"));
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), 1040);

    // From an unknown and from a blocked source the same datagram gets no reply. The codes handed
    // to the silent event are then those of the source, 1004 and 1013, and not the 1040 of the bad
    // packet code.
    EXPECT_EQ(rig.Send(notRequest.Build(), "127.0.0.9"), nullptr);
    EXPECT_EQ(rig.Send(notRequest.Build(), "127.0.0.3"), nullptr);
    EXPECT_EQ(rig.SilentCodes, (std::vector<int16_t>{1004, 1013}));
}

TEST_F(EngineTest, RequestWithoutUserNameIsRejectedAndLoggedUnderAPlaceholder) {
    TRequestBuilder request(1, NextId());
    // Only a password is added, no attribute 1. The placeholder in the request row ends with a
    // full stop and the one in LastUser does not, so the two texts are not interchangeable.
    request.AddUserPassword("pw", kSecret);
    EXPECT_EQ(ReplyMessage(rig.Send(request.Build())), "No User Name in Request\r\n");
    EXPECT_EQ(LastRowText(*rig.RequestTable, "UserName"), "No User Name in Request.");
    EXPECT_EQ(rig.Processor->LastUser, "No User Name in Request");  // set again by the authentication
}

// A RADIUS header has 20 bytes, so 19 is the longest datagram that falls short. Unlike a request
// from an unknown NAS, it gives no row and no silent code.
TEST_F(EngineTest, DatagramShorterThanTheHeaderLeavesNoTrace) {
    for (size_t length : {0u, 1u, 19u}) {
        Bytes packet(length, 1);
        EXPECT_EQ(rig.Send(packet), nullptr);
    }
    EXPECT_EQ(rig.RowCount(*rig.RequestTable), 0);
    EXPECT_EQ(rig.RowCount(*rig.ErrorLogTable), 0);
    EXPECT_TRUE(rig.SilentCodes.empty());
}

// A wrong digest and a value of 8 bytes instead of 16 end alike: code 1041 and no reply at all,
// not even a reject, although name and password are right in both.
TEST_F(EngineTest, MessageAuthenticatorOfTheRequestMustVerify) {
    AddPapUser("alice", "pw");
    TRequestBuilder good = PapRequest("alice", "pw");
    good.AddMessageAuthenticator(kSecret);
    EXPECT_EQ(rig.Send(good.Build())->kind, rkAccept);

    TRequestBuilder forged = PapRequest("alice", "pw");
    forged.AddMessageAuthenticator("not-the-secret");
    EXPECT_EQ(rig.Send(forged.Build()), nullptr);

    TRequestBuilder shortOne = PapRequest("alice", "pw");
    shortOne.Add(80, Bytes(8, 0));
    EXPECT_EQ(rig.Send(shortOne.Build()), nullptr);
    EXPECT_EQ(rig.SilentCodes, (std::vector<int16_t>{1041, 1041}));
}

// One accept and one reject are checked, since both kinds of reply must carry the attribute, with
// a digest that covers the Request Authenticator of the request answered.
TEST_F(EngineTest, EveryReplyCarriesMessageAuthenticatorFirst) {
    AddPapUser("alice", "pw");
    for (const char* password : {"pw", "wrong"}) {
        TRequestBuilder request = PapRequest("alice", password);
        const TReply* reply = rig.Send(request.Build());
        ASSERT_NE(reply, nullptr);
        const auto attributes = ReplyAttributes(reply->bytes);
        ASSERT_FALSE(attributes.empty());
        EXPECT_EQ(attributes.front().type, 80);
        EXPECT_TRUE(MessageAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), kSecret));
    }
}

// Each engine error: its Reply-Message, and the error row with ERRDEF.DB's
// text for the code, whatever message the error carried. The errors of the
// logon windows and limits are checked with those (UserAttsTest.cpp).
TEST_F(EngineTest, ErrorsAreAnsweredWithTheirMessageAndLoggedWithTheTableText) {
    // The message and the logged text differ only for 2002, where the reply names the user and the
    // table's text does not.
    struct TCase {
        const char* user;
        const char* password;
        int code;
        const char* message;
        const char* logged;
    } cases[] = {
        {"alice", "wrong", 1001, "Password was wrong, Try again.", "Password was wrong, Try again."},
        {"nobody", "x", 2002, "User \"nobody\" not in database", "User not in database"},
        {"nopass", "x", 1020, "NO PASSWORD SETUP IN USERS DATABASE, MUST HAVE ONE.",
         "NO PASSWORD SETUP IN USERS DATABASE, MUST HAVE ONE."},
        {"needsnas", "pw", 1008, "Client did not send all required attributes.",
         "Client did not send all required attributes."},
        {"badrow", "pw", 1007, "Database read error, try alternate server.",
         "Database read error, try alternate server."},
    };
    AddPapUser("alice", "pw");
    rig.AddUser("nopass");
    AddPapUser("needsnas", "pw");
    // This makes NAS-IP-Address (4) an attribute the request must bring. PapRequest sends only the
    // name and the password, hence 1008.
    rig.AddUserAtt("needsnas", 4, "0", "10.0.0.1", true);
    AddPapUser("badrow", "pw");
    // The password is right here too; it is the row naming attribute definition 9999 that gives
    // 1007.
    rig.AddUserRow("badrow", 9999, "x", true);
    for (const TCase& c : cases) {
        const TReply* reply = SendPap(c.user, c.password);
        // The line end belongs to the reply only; the text in the error row has none.
        EXPECT_EQ(ReplyMessage(reply), std::string(c.message) + "\r\n") << c.user;
        EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), c.code) << c.user;
        EXPECT_EQ(LastRowText(*rig.ErrorLogTable, "ErrorStr"), c.logged) << c.user;
        EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "RequestID"), rig.Processor->RequestID);
    }
}

TEST_F(EngineTest, CodeMissingFromErrorTextsIsLoggedAsUndefined) {
    rig.ErrorDefTable->Refresh();
    // Delete acts on the row found here, so the test stops if the search fails.
    ASSERT_TRUE(rig.ErrorDefTable->FindKey({db::TValue(int64_t{1001})}));
    rig.ErrorDefTable->Delete();
    AddPapUser("alice", "pw");
    SendPap("alice", "wrong");
    // With its text gone, 1001 is not logged under its own number: the row takes both code and
    // text from 1024.
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), 1024);
    EXPECT_EQ(LastRowText(*rig.ErrorLogTable, "ErrorStr"), "An undefined Error occured during authentication");
}

TEST_F(EngineTest, AcceptIsLoggedOnlyWhenHandedToTheSendEvent) {
    AddPapUser("alice", "pw");
    SendPap("alice", "pw");
    EXPECT_EQ(rig.RowCount(*rig.AcceptTable), 1);
    EXPECT_EQ(LastRowText(*rig.AcceptTable, "Type"), "Access Accept");
    EXPECT_EQ(LastRowInt(*rig.AcceptTable, "RequestID"), rig.Processor->RequestID);

    // The user would be accepted as before, but with no handler there is nothing to hand the reply
    // to, and the count stays at 1.
    rig.Processor->OnSendAccept = nullptr;
    SendPap("alice", "pw");
    EXPECT_EQ(rig.RowCount(*rig.AcceptTable), 1);
}

// A crash right after the send must not lose the accept row of a request
// that was answered.
TEST_F(EngineTest, AcceptRowIsPostedBeforeTheReplyLeaves) {
    AddPapUser("alice", "pw");
    // The start value of -1 tells a handler that never ran from one that ran and found no row,
    // which would give 0.
    int rowsWhenSent = -1;
    rig.Processor->OnSendAccept = [&](const uint8_t*, int16_t) { rowsWhenSent = rig.RowCount(*rig.AcceptTable); };
    SendPap("alice", "pw");
    EXPECT_EQ(rowsWhenSent, 1);
}

// The same for the error row of a refused request, on both roads, whatever
// refused it: each reject finds its own row posted, with its request's number.
TEST_F(EngineTest, ErrorRowIsPostedBeforeTheRejectLeaves) {
    AddPapUser("alice", "pw");
    struct Case {
        const char* name;
        Bytes datagram;
        bool tacacs;
        int errorCode;
    };
    tacacs::Request unknownTacacsUser;
    unknownTacacsUser.user = "mallory";
    unknownTacacsUser.password = "x";
    // The RADIUS datagrams each take a new Identifier from NextId, so none is dropped as a copy of
    // the one before it, which would leave its reject unsent.
    const Case cases[] = {
        {"wrong password", PapRequest("alice", "wrong").Build(), false, 1001},
        {"unknown user", PapRequest("mallory", "pw").Build(), false, 2002},
        {"not a request", radtest::TRequestBuilder(4, NextId()).Build(), false, 1040},
        {"XTACACS login of an unknown user", tacacs::BuildRequest(unknownTacacsUser), true, 2002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows pile up from case to case, so each reject is measured against the count just before
        // its own request.
        const int rowsBefore = rig.RowCount(*rig.ErrorLogTable);
        int rowsWhenSent = -1;
        int32_t lastRequestWhenSent = -1;
        // The handler is set anew in every round because it refers to that round's own variables.
        // It reads the table at the moment of sending; a look after Send could not tell whether
        // the row or the reply came first.
        rig.Processor->OnSendReject = [&](const uint8_t*, int16_t) {
            rowsWhenSent = rig.RowCount(*rig.ErrorLogTable);
            lastRequestWhenSent = LastRowInt(*rig.ErrorLogTable, "RequestID");
        };
        if (c.tacacs) rig.SendTacacs(c.datagram);
        else rig.Send(c.datagram);
        EXPECT_EQ(rowsWhenSent, rowsBefore + 1);
        EXPECT_EQ(lastRequestWhenSent, rig.Processor->RequestID);
        EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), c.errorCode);
    }
}

// An error log that cannot be opened does not hold the reject back; the
// failure then reaches the console, as ever.
TEST_F(EngineTest, RejectLeavesWhenTheErrorLogCannotBeOpened) {
    AddPapUser("alice", "pw");
    // The table is closed and given the name of a file that is not there, so the next attempt to
    // open it fails.
    rig.ErrorLogTable->Close();
    rig.ErrorLogTable->SetTableName("MISSING.DB");
    const size_t repliesBefore = rig.Replies.size();
    // The exception passes through SendPap, so its return value is lost; the reject is looked for
    // in the rig's list of replies instead.
    EXPECT_THROW(SendPap("alice", "wrong"), db::EDatabaseError);
    ASSERT_EQ(rig.Replies.size(), repliesBefore + 1);
    EXPECT_EQ(rig.Replies.back().kind, radtest::rkReject);
}

TEST_F(EngineTest, RequestRowHoldsSourceUserAndNumber) {
    AddPapUser("alice", "pw");
    rig.Send(PapRequest("alice", "pw").Build(), "127.0.0.1", 40000);
    // The column is a signed 16-bit number, so ports above 32767 are stored as negative: 40000
    // becomes -25536. A reader of the table must add 65536 to get the port back.
    EXPECT_EQ(LastRowInt(*rig.RequestTable, "Port"), 40000 - 65536);
    EXPECT_EQ(LastRowText(*rig.RequestTable, "IPAddr"), "127.0.0.1");
    EXPECT_EQ(LastRowText(*rig.RequestTable, "UserName"), "alice");
    EXPECT_EQ(LastRowInt(*rig.RequestTable, "RequestID"), rig.Processor->RequestID);
}

TEST_F(EngineTest, RequestRowCutsALongUserNameTo64Characters) {
    // No such user is set up: the request row is written and cut to length whether or not the user
    // exists.
    const std::string name(70, 'n');
    SendPap(name, "pw");
    EXPECT_EQ(LastRowText(*rig.RequestTable, "UserName"), std::string(64, 'n'));
}

TEST_F(EngineTest, RequestCounterGoesOnAtOneAfterTheLargest32BitValue) {
    AddPapUser("alice", "pw");
    // The next number after 2147483647 is 1, neither 0 nor a negative one, and the request and
    // accept rows both carry it.
    rig.Processor->RequestID = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(SendPap("alice", "pw")->kind, rkAccept);
    EXPECT_EQ(rig.Processor->RequestID, 1);
    EXPECT_EQ(LastRowInt(*rig.RequestTable, "RequestID"), 1);
    EXPECT_EQ(LastRowInt(*rig.AcceptTable, "RequestID"), 1);
}

// A data-layer failure while a request is decided (a damaged page of the user
// table) is answered as a failed table read, so the server keeps answering.
TEST_F(EngineTest, DamagedUserTableIsRefusedAsAFailedTableRead) {
    AddPapUser("alice", "pw");
    // The damage comes after the user has been added, as adding needs a readable table.
    rig.DamageTableFile(*rig.UserTable);
    rig.Processor->Debugging = true;
    const TReply* reply = SendPap("alice", "pw");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, rkReject);
    EXPECT_EQ(ReplyMessage(reply), "Database read error, try alternate server.\r\n");
    // The request row still has the user's name, and the error row the same request number, so the
    // failure can be traced to its request.
    EXPECT_EQ(LastRowText(*rig.RequestTable, "UserName"), "alice");
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), 1007);
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "RequestID"), rig.Processor->RequestID);
    EXPECT_TRUE(DebugLinesContain("LOGONAME"));  // the operator learns which table failed
}

// Before the source is known there is no secret to sign a reply with: such a
// failure (a damaged NAS table) is dropped, and logged.
TEST_F(EngineTest, DamagedNasTableIsDroppedAndLogged) {
    AddPapUser("alice", "pw");
    // The NAS row holds the secret, so with this table unreadable no reply could be signed, even
    // for a known NAS.
    rig.DamageTableFile(*rig.NASTable);
    EXPECT_EQ(SendPap("alice", "pw"), nullptr);
    EXPECT_EQ(rig.SilentCodes, std::vector<int16_t>{1007});
    EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), 1007);
}

TEST_F(EngineTest, FailedRequestRowIsCancelledSoLaterRowsAreWritten) {
    AddPapUser("alice", "pw");
    SendPap("alice", "pw");
    // The counter is raised before it is used: from 0 it gives 1, the number of the row already
    // there, and the request after that gives 2, which is free.
    rig.Processor->RequestID = 0;  // the next number is taken already: a key violation
    // The failed row costs only the log entry; the user is accepted all the same. The count of 2
    // further down shows that the failed insert did not stay pending and block the next one.
    EXPECT_EQ(SendPap("alice", "pw")->kind, rkAccept);
    EXPECT_EQ(rig.RowCount(*rig.RequestTable), 1);
    EXPECT_EQ(SendPap("alice", "pw")->kind, rkAccept);
    EXPECT_EQ(rig.RowCount(*rig.RequestTable), 2);
}

// The same wrong password is sent with debugging off and then on, so the flag is the only
// difference between silence and one event with its lines.
TEST_F(EngineTest, WithDebuggingOffNoLineIsWrittenAndReceivedIsNotFired) {
    int received = 0;
    rig.Processor->OnRecieved = [&] { ++received; };
    AddPapUser("alice", "pw");
    SendPap("alice", "wrong");
    EXPECT_EQ(rig.DebugLines.Count(), 0);
    EXPECT_EQ(received, 0);
    rig.Processor->Debugging = true;
    SendPap("alice", "wrong");
    EXPECT_TRUE(DebugLinesContain("Error: Password was wrong, Try again."));
    EXPECT_EQ(received, 1);
}

// A user name cannot add a line of its own to the log window: a control
// byte, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR each show as "?".
TEST_F(EngineTest, ALineBreakInAUserNameShowsAsAQuestionMarkInTheDebugLines) {
    rig.Processor->Debugging = true;
    const std::string forged = "Integrity checks complete.  Data Verified!";
    const struct {
        // The bytes are UTF-8. A control byte gives one "?" each, so CR LF shows as two, while NEL
        // with two bytes and the separators with three are one character and give a single "?".
        const char* name;
        std::string bytes;
        std::string shown;
    } breaks[] = {{"CR LF", "\r\n", "??"},       {"VT", "\x0B", "?"},        {"DEL", "\x7F", "?"},
                  {"NEL", "\xC2\x85", "?"}, {"LS", "\xE2\x80\xA8", "?"}, {"PS", "\xE2\x80\xA9", "?"}};
    for (const auto& lineBreak : breaks) {
        SCOPED_TRACE(lineBreak.name);
        // Without this, lines from an earlier round would be searched as well.
        rig.DebugLines.Clear();
        const std::string shown = "eve" + lineBreak.shown + forged;
        SendPap("eve" + lineBreak.bytes + forged, "pw");
        EXPECT_GE(rig.DebugLines.IndexOf("Attribute Value: " + shown), 0);
        EXPECT_GE(rig.DebugLines.IndexOf("Error: User \"" + shown + "\" not in database"), 0);
        // Every line is searched for the raw break, so one that writes the name by some other way
        // than the two texts above is caught too.
        for (int i = 0; i < rig.DebugLines.Count(); ++i)
            EXPECT_EQ(rig.DebugLines.Get(i).find(lineBreak.bytes), std::string::npos) << rig.DebugLines.Get(i);
    }
}

// Each byte takes two hex digits, so a line holds 127 bytes. With 128 bytes the last one goes to a
// second line of 2 characters, and 10001 bytes give the single refusal line and no dump.
TEST_F(EngineTest, HexDumpWritesLinesOf254Characters) {
    struct TCase {
        uint16_t length;
        std::vector<size_t> lines;
    } cases[] = {{20, {40}}, {127, {254}}, {128, {254, 2}}, {10001, {}}};
    for (const TCase& c : cases) {
        rig.DebugLines.Clear();
        const Bytes packet(c.length, 0xAB);
        rig.Processor->DumpPacketHex(packet);
        if (c.lines.empty()) {
            ASSERT_EQ(rig.DebugLines.Count(), 1);
            EXPECT_EQ(rig.DebugLines.Get(0), "Packet Too Long to Debug");
            continue;
        }
        ASSERT_EQ(rig.DebugLines.Count(), static_cast<int>(c.lines.size()));
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(rig.DebugLines.Get(i).size(), c.lines[i]);
        // The digits are upper case, with nothing between the bytes.
        EXPECT_EQ(rig.DebugLines.Get(0).substr(0, 4), "ABAB");
    }
}

TEST_F(EngineTest, BlockedListLoadsOneAddressALineAndAMissingFileLeavesItEmpty) {
    const std::string path = rig.Folder + "/blockip.txt";
    // The file does not exist yet: the call must return without an exception and add nothing.
    engine::LoadBlockedIPList(rig.Processor->BlockedIPList, path);
    EXPECT_EQ(rig.Processor->BlockedIPList.Count(), 0);
    {
        FILE* file = fopen(path.c_str(), "w");
        fputs("10.1.2.3\r\n127.0.0.1\r\n", file);
        // Closing writes out the buffered text; the load below could otherwise find an empty file.
        fclose(file);
    }
    engine::LoadBlockedIPList(rig.Processor->BlockedIPList, path);
    // The line end after the last address does not count as a third, empty entry.
    EXPECT_EQ(rig.Processor->BlockedIPList.Count(), 2);
    AddPapUser("alice", "pw");
    // The drop shows that the loaded entry equals the source address exactly; a carriage return
    // left on it would let the request through.
    EXPECT_EQ(SendPap("alice", "pw"), nullptr);
}
