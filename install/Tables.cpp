#include "install/Tables.h"

namespace install {

namespace {

using db::TColumnDef;
using db::TIndexDef;
using db::TTableDef;

// Widths: a user name is at most 128 characters (the engine's name buffer),
// the request log keeps 64 of it; a dotted address 15; texts of values and
// secrets 255, the longest text the engine handles. The XTACACS road looks a
// NAS up through IPNumIndex, the RADIUS road through the primary index.
TTableDef UserTable() {
    return {"LOGONAME.DB", {{"LOGONNAME", "VARCHAR(128)", true}}, {"LOGONNAME"}, {}, db::durFull};
}

TTableDef NasTable() {
    return {"NAS.DB",
            {{"NASIPAddress", "VARCHAR(15)", true},
             {"Secret", "VARCHAR(255)"},
             {"NASVendorID", "VARCHAR(8)"},
             {"NASName", "VARCHAR(64)"}},
            {"NASIPAddress"},
            {{"IPNumIndex", {"NASIPAddress"}}},
            db::durFull};
}

TTableDef AttributeTable() {
    return {"ATTDB.DB",
            {{"ATTID", "INTEGER", true},
             {"ATTName", "VARCHAR(32)"},
             {"ATTEncoding", "INTEGER"},
             {"ATTVendor", "VARCHAR(6)"},
             {"ATTType", "VARCHAR(8)"}},
            {"ATTID"},
            {},
            db::durFull};
}

// A user's rows keep the order in which they were written: the same attribute
// may stand in several rows, so no key is unique. OrderIndex is also the
// index of the link to the user table, so list building visits a user's rows
// in one order before and after a write-back.
TTableDef UserAttributeTable() {
    return {"ATTUSEDB.DB",
            {{"LOGONNAME", "VARCHAR(128)"},
             {"ATTID", "INTEGER"},
             {"ATTValue", "VARCHAR(255)"},
             {"ATTRequired", "BOOLEAN"}},
            {},
            {{"OrderIndex", {"LOGONNAME"}}, {"AttIndex", {"LOGONNAME", "ATTID"}}},
            db::durFull};
}

TTableDef GroupTable() {
    return {"ATTGRP.DB",
            {{"GroupID", "INTEGER", true}, {"GroupName", "VARCHAR(32)"}},
            {"GroupID"},
            {},
            db::durFull};
}

TTableDef GroupRowTable() {
    return {"ATTGRPDT.DB",
            {{"GroupID", "INTEGER"},
             {"ATTID", "INTEGER"},
             {"ATTValue", "VARCHAR(255)"},
             {"AttRequired", "BOOLEAN"}},
            {},
            {{"GroupRowIndex", {"GroupID"}}},
            db::durFull};
}

TTableDef ErrorTextTable() {
    return {"ERRDEF.DB", {{"ErrorID", "INTEGER", true}, {"ErrorStr", "VARCHAR(255)"}}, {"ErrorID"}, {}, db::durFull};
}

TTableDef OrganisationTable() {
    return {"userdtl.db",
            {{"USERGROUPID", "INTEGER", true}, {"CONTACTNAME", "VARCHAR(128)"}, {"COMPANY", "VARCHAR(128)"}},
            {"USERGROUPID"},
            {{"GroupIndex", {"CONTACTNAME", "COMPANY"}}},
            db::durFull};
}

// The short-term logs. Their keys hold the request number and the time the
// row was written, so that the rows of a request counter that started again
// never replace older rows when the logs are appended to the long-term ones.
TTableDef ErrorLog() {
    return {"ERRUSE2.DB",
            {{"ErrorID", "INTEGER", true},
             {"ErrorStr", "VARCHAR(255)"},
             {"RequestID", "INTEGER", true},
             {"Time", "TIMESTAMP", true}},
            {"RequestID", "Time", "ErrorID"},
            {},
            db::durLog};
}

TTableDef ChallengeLog() {
    return {"CHALLOG2.DB",
            {{"TimeSent", "TIMESTAMP", true},
             {"Challenge", "VARCHAR(64)"},
             {"ExpResponse", "VARCHAR(64)"},
             {"State", "VARCHAR(64)"},
             {"RequestID", "INTEGER", true}},
            {"RequestID", "TimeSent"},
            {},
            db::durLog};
}

// No part of the server writes responses; the log holds when a response to a
// challenge came and for which State, never the response itself.
TTableDef ResponseLog() {
    return {"RESPLOG.DB",
            {{"TimeRecv", "TIMESTAMP", true}, {"State", "VARCHAR(64)"}, {"RequestID", "INTEGER", true}},
            {"RequestID", "TimeRecv"},
            {},
            db::durLog};
}

TTableDef RequestLogColumns(std::vector<std::string> key) {
    return {"REQLOG.DB",
            {{"Time", "TIMESTAMP", true},
             {"Port", "SMALLINT"},
             {"IPAddr", "VARCHAR(15)"},
             {"UserName", "VARCHAR(64)"},
             {"RequestID", "INTEGER", true}},
            std::move(key),
            {},
            db::durLog};
}

// The short-term request log is keyed on the request number alone: the
// counter resumes from its last row, and a number that is there already is
// refused.
TTableDef RequestLog() { return RequestLogColumns({"RequestID"}); }
TTableDef LongTermRequestLog() { return RequestLogColumns({"RequestID", "Time"}); }

TTableDef AcceptLog() {
    return {"ACCLOG.DB",
            {{"TimeSent", "TIMESTAMP", true}, {"RequestID", "INTEGER", true}, {"Type", "VARCHAR(16)", true}},
            {"RequestID", "TimeSent", "Type"},
            {},
            db::durLog};
}

// A source is found again by the last user name in full, which an XTACACS
// request can make 255 characters long: a narrower column would cut the
// stored name, and the source would never be found again.
TTableDef AttackSources() {
    return {"ATKLOG.DB",
            {{"AttackID", "INTEGER", true},
             {"UserName", "VARCHAR(255)"},
             {"Port", "SMALLINT"},
             {"IPAddr", "VARCHAR(15)"}},
            {"AttackID"},
            {{"AttackIndex", {"UserName", "Port", "IPAddr"}}},
            db::durLog};
}

// Events are kept in the order they came; the same error of a request may be
// counted twice within a millisecond, so no key is unique.
TTableDef AttackEvents() {
    return {"ALLATKLG.DB",
            {{"RequestID", "INTEGER"},
             {"ErrorID", "INTEGER"},
             {"LogDate", "DATE"},
             {"LogTime", "TIME"},
             {"AttackID", "INTEGER"}},
            {},
            {{"AttackIDIndex", {"AttackID"}}, {"TimeIndex", {"LogTime"}}},
            db::durLog};
}

}  // namespace

const std::vector<db::TTableDef>& WorkingTables() {
    static const std::vector<db::TTableDef> tables = {
        UserTable(),      UserAttributeTable(), AttributeTable(), NasTable(),    AttackSources(),
        AttackEvents(),   ErrorTextTable(),     ErrorLog(),       ChallengeLog(), ResponseLog(),
        RequestLog(),     AcceptLog(),          GroupRowTable(),  GroupTable(),  OrganisationTable()};
    return tables;
}

const std::vector<db::TTableDef>& LongTermLogTables() {
    static const std::vector<db::TTableDef> tables = {ErrorLog(), ChallengeLog(), ResponseLog(),
                                                      LongTermRequestLog(), AcceptLog()};
    return tables;
}

const std::vector<TErrorText>& ErrorTexts() {
    static const std::vector<TErrorText> texts = {
        {1001, "Password was wrong, Try again."},
        {1004, "Recieved packet from unknown NAS"},
        {1005, "No User Name in Request"},
        {1006, "Database write error, try alternate server."},
        {1007, "Database read error, try alternate server."},
        {1008, "Client did not send all required attributes."},
        {1011, "Attribute does not match DB Attribute."},
        {1012, "Recieved unknown Attribute in DB"},
        {1013, "Recieved from Blocked IP Address"},
        {1018, "Duplicate request received, mostlikly unknown Nas or user"},
        {1020, "NO PASSWORD SETUP IN USERS DATABASE, MUST HAVE ONE."},
        {1021, "Unknown Verimo Type. Inform Administrator of problem."},
        {1032, "Verimo User in Response Only Mode, But Next Challenge NOT in Database"},
        {1034, "Verimo User, invalid DES Key(Missing or too short) in Database"},
        {1035, "Bad Attribute Value in Database, Inform Administrator."},
        {1036, "You are NOT permitted to logon at this time."},
        {1038, "You have exceeded the max number of logon attempts.  Access denied"},
        {1039, "Logon Attempts restricted, but Missing \"Tries\" attribute in DB"},
        {1040, "Invalid RADIUS Packet Code, not a Request Packet"},
        {1041, "Message-Authenticator of the request does not verify"},
        {2001, "Unsupported Tacacs Version.  Rejecting."},
        {2002, "User not in database"},
    };
    return texts;
}

const std::vector<TAttributeRow>& AttributeDictionary() {
    constexpr int P = PrivateAttributeKeyBase;
    static const std::vector<TAttributeRow> rows = {
        // Authentication (RFC 2865)
        {1, "User-Name", 1, "0", "string"},
        {2, "User-Password", 2, "0", "string"},
        {3, "CHAP-Password", 3, "0", "string"},
        {4, "NAS-IP-Address", 4, "0", "ipaddr"},
        {5, "NAS-Port", 5, "0", "integer"},
        {6, "Service-Type", 6, "0", "integer"},
        {7, "Framed-Protocol", 7, "0", "integer"},
        {8, "Framed-IP-Address", 8, "0", "ipaddr"},
        {9, "Framed-IP-Netmask", 9, "0", "ipaddr"},
        {10, "Framed-Routing", 10, "0", "integer"},
        {11, "Filter-Id", 11, "0", "string"},
        {12, "Framed-MTU", 12, "0", "integer"},
        {13, "Framed-Compression", 13, "0", "integer"},
        {14, "Login-IP-Host", 14, "0", "ipaddr"},
        {15, "Login-Service", 15, "0", "integer"},
        {16, "Login-TCP-Port", 16, "0", "integer"},
        {18, "Reply-Message", 18, "0", "string"},
        {19, "Callback-Number", 19, "0", "string"},
        {20, "Callback-Id", 20, "0", "string"},
        {22, "Framed-Route", 22, "0", "string"},
        {23, "Framed-IPX-Network", 23, "0", "integer"},
        {24, "State", 24, "0", "string"},
        {25, "Class", 25, "0", "string"},
        {26, "Vendor-Specific", 26, "0", "string"},
        {27, "Session-Timeout", 27, "0", "integer"},
        {28, "Idle-Timeout", 28, "0", "integer"},
        {29, "Termination-Action", 29, "0", "integer"},
        {30, "Called-Station-Id", 30, "0", "string"},
        {31, "Calling-Station-Id", 31, "0", "string"},
        {32, "NAS-Identifier", 32, "0", "string"},
        {33, "Proxy-State", 33, "0", "string"},
        {34, "Login-LAT-Service", 34, "0", "string"},
        {35, "Login-LAT-Node", 35, "0", "string"},
        {36, "Login-LAT-Group", 36, "0", "string"},
        {37, "Framed-AppleTalk-Link", 37, "0", "integer"},
        {38, "Framed-AppleTalk-Network", 38, "0", "integer"},
        {39, "Framed-AppleTalk-Zone", 39, "0", "string"},
        // Accounting (RFC 2866)
        {40, "Acct-Status-Type", 40, "0", "integer"},
        {41, "Acct-Delay-Time", 41, "0", "integer"},
        {42, "Acct-Input-Octets", 42, "0", "integer"},
        {43, "Acct-Output-Octets", 43, "0", "integer"},
        {44, "Acct-Session-Id", 44, "0", "string"},
        {45, "Acct-Authentic", 45, "0", "integer"},
        {46, "Acct-Session-Time", 46, "0", "integer"},
        {47, "Acct-Input-Packets", 47, "0", "integer"},
        {48, "Acct-Output-Packets", 48, "0", "integer"},
        {49, "Acct-Terminate-Cause", 49, "0", "integer"},
        {50, "Acct-Multi-Session-Id", 50, "0", "string"},
        {51, "Acct-Link-Count", 51, "0", "integer"},
        // Extensions (RFC 2869)
        {52, "Acct-Input-Gigawords", 52, "0", "integer"},
        {53, "Acct-Output-Gigawords", 53, "0", "integer"},
        {55, "Event-Timestamp", 55, "0", "date"},
        {60, "CHAP-Challenge", 60, "0", "string"},
        {61, "NAS-Port-Type", 61, "0", "integer"},
        {62, "Port-Limit", 62, "0", "integer"},
        {63, "Login-LAT-Port", 63, "0", "string"},
        {70, "ARAP-Password", 70, "0", "string"},
        {71, "ARAP-Features", 71, "0", "string"},
        {72, "ARAP-Zone-Access", 72, "0", "integer"},
        {73, "ARAP-Security", 73, "0", "integer"},
        {74, "ARAP-Security-Data", 74, "0", "string"},
        {75, "Password-Retry", 75, "0", "integer"},
        {76, "Prompt", 76, "0", "integer"},
        {77, "Connect-Info", 77, "0", "string"},
        {78, "Configuration-Token", 78, "0", "string"},
        {79, "EAP-Message", 79, "0", "string"},
        {80, "Message-Authenticator", 80, "0", "string"},
        {84, "ARAP-Challenge-Response", 84, "0", "string"},
        {85, "Acct-Interim-Interval", 85, "0", "integer"},
        {87, "NAS-Port-Id", 87, "0", "string"},
        {88, "Framed-Pool", 88, "0", "string"},
        // The server's own attributes. Texts the engine reads as text are
        // strings; the rest are integers. The SLIP addresses are integers
        // holding the address as one unsigned 32-bit number (192.168.1.10 is
        // 3232235786), since the engine sends them in network byte order.
        {P + 59, "TOKEN-DES-KEY", 59, PrivateVendor, "string"},
        {P + 60, "TOKEN-TYPE", 60, PrivateVendor, "integer"},
        {P + 61, "TOKEN-RESPONSE", 61, PrivateVendor, "string"},
        {P + 62, "NEXT-CHALLENGE", 62, PrivateVendor, "string"},
        {P + 63, "INVALID-FROM", 63, PrivateVendor, "string"},
        {P + 64, "INVALID-UNTIL", 64, PrivateVendor, "string"},
        {P + 65, "MAX-TRIES", 65, PrivateVendor, "integer"},
        {P + 66, "Tries", 66, PrivateVendor, "integer"},
        {P + 67, "BLOCK-MINUTES", 67, PrivateVendor, "integer"},
        {P + 68, "BLOCKING-USER-UNTIL", 68, PrivateVendor, "string"},
        {P + 70, "TOKEN-KEY2", 70, PrivateVendor, "string"},
        {P + 71, "DISPLAY-CODE", 71, PrivateVendor, "integer"},
        {P + 73, "RESULT1-A", 73, PrivateVendor, "integer"},
        {P + 74, "RESULT1-B", 74, PrivateVendor, "integer"},
        {P + 75, "RESULT2-A", 75, PrivateVendor, "integer"},
        {P + 76, "RESULT2-B", 76, PrivateVendor, "integer"},
        {P + 77, "RESULT3-A", 77, PrivateVendor, "integer"},
        {P + 78, "RESULT3-B", 78, PrivateVendor, "integer"},
        {P + 79, "SLIP-ADDRESS-1", 79, PrivateVendor, "integer"},
        {P + 81, "SLIP-ADDRESS-2", 81, PrivateVendor, "integer"},
    };
    return rows;
}

}  // namespace install
