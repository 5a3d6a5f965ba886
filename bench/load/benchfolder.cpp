// benchfolder: fills the tables of a program folder for a load run, through
// the system's own table code: the db/ tree of a new installation when it is
// missing, one NAS, and the users of "name password" lists, each user with
// its password stored in the clear (the folder has no server password) as a
// User-Password (PAP) or a CHAP-Password row.
//
//   benchfolder FOLDER --nas ADDRESS SECRET [--pap FILE] [--chap FILE] ...
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/load/LoadClient.h"
#include "install/DbTree.h"
#include "platform/db/DBTables.h"

namespace {

// Standard attributes are keyed in the dictionary by their numbers.
constexpr int kUserPasswordID = 2;
constexpr int kChapPasswordID = 3;

class TFolderTables {
public:
    explicit TFolderTables(const std::string& folder) {
        std::filesystem::create_directories(folder);
        install::MakeDbTree(folder);
        for (auto [table, file] : {std::pair{&users_, "LOGONAME.DB"}, {&rows_, "ATTUSEDB.DB"}, {&nas_, "NAS.DB"}}) {
            table->SetDatabaseName(folder + "/db");
            table->SetTableName(file);
            table->Open();
        }
    }

    void AddNas(const std::string& address, const std::string& secret) {
        nas_.Append();
        nas_.FieldByName("NASIPAddress").SetAsString(address);
        nas_.FieldByName("Secret").SetAsString(secret);
        nas_.FieldByName("NASVendorID").SetAsString("0");
        nas_.FieldByName("NASName").SetAsString("Load generator");
        nas_.Post();
    }

    void AddUser(const radload::TUser& user, int passwordID) {
        users_.Append();
        users_.FieldByName("LOGONNAME").SetAsString(user.name);
        users_.Post();
        rows_.Append();
        rows_.FieldByName("LOGONNAME").SetAsString(user.name);
        rows_.FieldByName("ATTID").SetAsInteger(passwordID);
        rows_.FieldByName("ATTValue").SetAsString(user.password);
        rows_.FieldByName("ATTRequired").SetAsBoolean(true);
        rows_.Post();
    }

private:
    db::TTable users_{nullptr};
    db::TTable rows_{nullptr};
    db::TTable nas_{nullptr};
};

int Run(int argc, char** argv) {
    if (argc < 5 || std::string(argv[2]) != "--nas") {
        std::fprintf(stderr, "usage: %s FOLDER --nas ADDRESS SECRET [--pap FILE] [--chap FILE] ...\n", argv[0]);
        return 2;
    }
    TFolderTables tables(argv[1]);
    tables.AddNas(argv[3], argv[4]);
    int added = 0;
    for (int i = 5; i + 1 < argc; i += 2) {
        const std::string kind = argv[i];
        if (kind != "--pap" && kind != "--chap") throw std::invalid_argument("unknown option " + kind);
        for (const radload::TUser& user : radload::ReadUsers(argv[i + 1])) {
            tables.AddUser(user, kind == "--pap" ? kUserPasswordID : kChapPasswordID);
            ++added;
        }
    }
    std::printf("benchfolder: %s holds %d users and the NAS %s\n", argv[1], added, argv[3]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {  // the table layer's errors name the table
        std::fprintf(stderr, "benchfolder: %s\n", error.what());
    }
    return 1;
}
