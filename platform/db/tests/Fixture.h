// A temporary database folder with small tables for the data-access tests.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/DBTables.h"
#include "platform/db/TableDef.h"

namespace db::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dbtest-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        path_ += "/";
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A child process that runs `body` with the write end of a pipe, then exits.
class Child {
public:
    explicit Child(const std::function<void(int reportFd)>& body) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("no pipe for a child process");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("no child process");
        if (pid_ == 0) {
            close(ends[0]);
            body(ends[1]);
            _exit(0);
        }
        close(ends[1]);
        readFd_ = ends[0];
    }
    ~Child() {
        if (readFd_ >= 0) close(readFd_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The next number the child reported; false at the end of its reports.
    bool Read(int& number) { return read(readFd_, &number, sizeof number) == static_cast<ssize_t>(sizeof number); }
    // Waits for the child's end; true when it exited normally with status 0.
    bool Exited() { return WaitForEnd() == 0; }
    void Kill() { kill(pid_, SIGKILL); }
    bool Killed() { return WaitForEnd() == -SIGKILL; }

private:
    int WaitForEnd() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFSIGNALED(status)) return -WTERMSIG(status);
        return WEXITSTATUS(status);
    }

    pid_t pid_ = -1;
    int readFd_ = -1;
};

// Reports `number` to the test from a child process.
inline void Report(int fd, int number) {
    if (write(fd, &number, sizeof number) != static_cast<ssize_t>(sizeof number)) _exit(3);
}

// People(Id key, Name, City, Age) with index CityIndex on City, and
// Pets(Owner, Pet) with index OwnerIndex on Owner.
inline TTableDef PeopleDef() {
    return {"PEOPLE.DB",
            {{"Id", "INTEGER", true}, {"Name", "VARCHAR(10)"}, {"City", "VARCHAR(10)"}, {"Age", "SMALLINT"}},
            {"Id"},
            {{"CityIndex", {"City"}}},
            durFull};
}

inline TTableDef PetsDef() {
    return {"PETS.DB", {{"Owner", "INTEGER"}, {"Pet", "VARCHAR(10)"}}, {}, {{"OwnerIndex", {"Owner"}}}, durLog};
}

// REQLOG.DB, a log table keyed on `key`.
inline TTableDef LogDef(std::vector<std::string> key) {
    return {"REQLOG.DB",
            {{"Time", "TIMESTAMP", true}, {"UserName", "VARCHAR(64)"}, {"RequestID", "INTEGER", true}},
            std::move(key),
            {},
            durLog};
}

inline void AddLogRow(TTable& table, int request, int minute, const std::string& user) {
    table.Insert();
    table.FieldByName("Time").SetAsDateTime(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(10, minute, 0, 0));
    table.FieldByName("UserName").SetAsString(user);
    table.FieldByName("RequestID").SetAsInteger(request);
    table.Post();
}

struct Person {
    int Id;
    const char* Name;
    const char* City;
    int Age;
};

class DbTest : public ::testing::Test {
protected:
    void MakePeople(const std::vector<Person>& people) {
        CreateTableFile(folder.Path(), PeopleDef());
        TTable table(nullptr);
        Use(table, "PEOPLE.DB");
        for (const Person& p : people) {
            table.Append();
            table.FieldByName("Id").SetAsInteger(p.Id);
            table.FieldByName("Name").SetAsString(p.Name);
            if (p.City) table.FieldByName("City").SetAsString(p.City);
            table.FieldByName("Age").SetAsInteger(p.Age);
            table.Post();
        }
    }

    void MakePets(const std::vector<std::pair<int, const char*>>& pets) {
        CreateTableFile(folder.Path(), PetsDef());
        TTable table(nullptr);
        Use(table, "PETS.DB");
        for (auto& [owner, pet] : pets) {
            table.Insert();
            table.FieldByName("Owner").SetAsInteger(owner);
            table.FieldByName("Pet").SetAsString(pet);
            table.Post();
        }
    }

    void Use(TTable& table, const std::string& name, const std::string& index = "") {
        table.SetDatabaseName(folder.Path());
        table.SetTableName(name);
        table.SetIndexName(index);
        table.Open();
    }

    // The values of `field` from the current row to the end.
    static std::vector<std::string> Rest(TTable& table, const std::string& field) {
        std::vector<std::string> values;
        while (!table.Eof()) {
            values.push_back(table.FieldByName(field).AsString());
            table.Next();
        }
        return values;
    }

    static std::vector<std::string> All(TTable& table, const std::string& field) {
        table.First();
        return Rest(table, field);
    }

    TempFolder folder;
};

using Texts = std::vector<std::string>;

}  // namespace db::testing
