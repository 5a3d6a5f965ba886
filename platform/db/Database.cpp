#include <algorithm>
#include <vector>

#include "platform/db/DBTables.h"

namespace db {

namespace {

// The database components of the process, found by their names.
std::vector<TDatabase*>& Databases() {
    static std::vector<TDatabase*> databases;
    return databases;
}

}  // namespace

TDatabase::TDatabase(rtl::TComponent* owner) : rtl::TComponent(owner) { Databases().push_back(this); }

TDatabase::~TDatabase() {
    auto& databases = Databases();
    databases.erase(std::remove(databases.begin(), databases.end(), this), databases.end());
}

void TDatabase::SetDatabaseName(const std::string& name) {
    if (connected_ && name != name_) throw EDatabaseError("Cannot rename the connected database " + name_);
    name_ = name;
}

std::string TDatabase::Path() const {
    for (int i = 0; i < params_.Count(); ++i) {
        std::string line = params_.Get(i);
        size_t equals = line.find('=');
        if (equals == std::string::npos || !rtl::SameText(rtl::Trim(line.substr(0, equals)), "PATH")) continue;
        std::string folder = rtl::Trim(line.substr(equals + 1));
        // Folders written with the other platform's separator work too.
        std::replace(folder.begin(), folder.end(), '\\', '/');
        return folder.empty() ? std::string() : rtl::IncludeTrailingPathDelimiter(folder);
    }
    return "";
}

void TDatabase::SetConnected(bool connected) {
    if (connected && !rtl::DirectoryExists(Path()))
        throw EDatabaseError("Folder of database " + name_ + " does not exist: " + Path());
    connected_ = connected;
}

std::string TDatabase::FolderOf(const std::string& databaseName) {
    for (TDatabase* database : Databases())
        if (!databaseName.empty() && rtl::SameText(database->DatabaseName(), databaseName)) return database->Path();
    return databaseName;
}

}  // namespace db
