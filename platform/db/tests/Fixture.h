// A temporary database folder with small tables for the data-access tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
