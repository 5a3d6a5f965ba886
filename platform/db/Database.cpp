#include <algorithm>
#include <exception>
#include <vector>

#include "platform/db/DBTables.h"
#include "platform/db/TableFile.h"

namespace db {

namespace {

// The database components of the process, found by their names.
std::vector<TDatabase*>& Databases() {
    static std::vector<TDatabase*> databases;
    return databases;
}

// The table objects of the process. Never destroyed, as the list of open
// files: a table object that lives until the program exits still finds it.
std::vector<TDataSet*>& TableObjects() {
    static auto* objects = new std::vector<TDataSet*>;
    return *objects;
}

bool StillThere(const TDataSet* object) {
    const std::vector<TDataSet*>& objects = TableObjects();
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

template <class T>
void Erase(std::vector<T>& list, const T& item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

TDatabase::TDatabase(rtl::TComponent* owner) : rtl::TComponent(owner) { Databases().push_back(this); }

TDatabase::~TDatabase() {
    Erase(Databases(), this);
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

// ---- TFileHoldersClosed

std::vector<std::vector<TFileHoldersClosed::TClosed>*>& TFileHoldersClosed::Closings() {
    static auto* closings = new std::vector<std::vector<TClosed>*>;
    return *closings;
}

void TFileHoldersClosed::Register(TDataSet* object) { TableObjects().push_back(object); }

void TFileHoldersClosed::Forget(TDataSet* object) {
    Erase(TableObjects(), object);
    for (std::vector<TClosed>* closed : Closings())
        closed->erase(std::remove_if(closed->begin(), closed->end(),
                                     [object](const TClosed& entry) { return entry.Object == object; }),
                      closed->end());
}

TFileHoldersClosed::TFileHoldersClosed(const std::vector<std::string>& paths,
                                       const std::vector<const TDataSet*>& working) {
    std::vector<std::string> keys;
    for (const std::string& path : paths) keys.push_back(TableFile::KeyOf(path));
    auto holds = [&keys](const auto& object) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return object.HoldsFile(key); });
    };
    // Known from the first close on: closing an object may run code that
    // makes or ends others (the list of objects is copied for that too).
    Closings().push_back(&closed_);
    try {
        const std::vector<TDataSet*> objects = TableObjects();
        for (TDataSet* object : objects) {
            if (!StillThere(object) || std::find(working.begin(), working.end(), object) != working.end()) continue;
            if (auto* table = dynamic_cast<TTable*>(object); table != nullptr && holds(*table)) {
                const bool active = table->Active();
                TTable::TPlace place = table->ReleaseFileKeepingPlace();
                if (active) closed_.push_back({table, std::move(place)});
            } else if (auto* query = dynamic_cast<TQuery*>(object); query != nullptr && holds(*query)) {
                const bool active = query->Active();
                query->ReleaseFile();
                if (active) closed_.push_back({query, {}});
            }
        }
    } catch (...) {
        Erase(Closings(), &closed_);
        throw;
    }
}

// Each is taken off the list before it opens: opening one may run code that
// ends another, which then leaves the list.
TFileHoldersClosed::~TFileHoldersClosed() {
    while (!closed_.empty()) {
        const TClosed entry = closed_.front();
        closed_.erase(closed_.begin());
        try {
            if (entry.Object->Active()) continue;
            if (auto* table = dynamic_cast<TTable*>(entry.Object)) table->OpenAt(entry.Place);
            else entry.Object->Open();
        } catch (const std::exception&) {
            // The file cannot be opened as it stands now: the object stays closed.
        }
    }
    Erase(Closings(), &closed_);
}

}  // namespace db
