// What the console tests share: a program folder made by the installation
// routine, the main window started on it, a recorder in place of the message
// box, and the lines of the log window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/Mainform.h"
#include "install/InstallFile.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/win/Windows.h"

bool InOwnNetwork();
// UDP on the loopback address (plain descriptors): BindUdp answers -1 when the
// port is taken; ReceiveUdp does not wait.
int BindUdp(uint16_t port);
uint16_t FreeUdpPort();
void SendUdp(int fd, uint16_t port, const std::vector<uint8_t>& bytes);
bool ReceiveUdp(int fd, std::vector<uint8_t>& bytes);
void CloseUdp(int fd);

namespace consoletest {

struct RecordedBox {
    std::string text;
    std::string caption;
    win::UINT type;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application();
        rtl::ResetFormatSettings();
        folder = NewFolder();
        install::MakeProgramFolder(folder);
        rtl::SetProgramFolder(folder);
        previousBox_ = win::SetMessageBoxHandler(
            [this](win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
                boxes.push_back({text, caption, type});
                return win::DefaultMessageBoxAnswer(type);
            });
    }
    void TearDown() override {
        form.reset();
        win::SetMessageBoxHandler(previousBox_);
        rtl::SetProgramFolder("");
        std::filesystem::remove_all(folder);
    }

    // The program folder of the test, with a trailing "/": a new temporary folder.
    virtual std::string NewFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "console-XXXXXX").string();
        return std::string(mkdtemp(pattern.data())) + "/";
    }

    // Starts the main window on the folder, without the start-up picture's wait.
    console::TMgrForm& Start() {
        console::TMgrFormSettings settings;
        settings.SplashDelayTime = 0;
        form = std::make_unique<console::TMgrForm>(nullptr, settings);
        return *form;
    }
    // Ends the run as the window's destruction does.
    void Stop() { form.reset(); }

    void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
        rtl::TIniFile(folder + "Radius.ini").WriteString(section, key, value);
    }
    std::string ReadSetting(const std::string& section, const std::string& key) {
        return rtl::TIniFile(folder + "Radius.ini").ReadString(section, key, "<none>");
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(folder + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        rtl::TStrings& memo = form->Memo1->Lines();
        for (int i = 0; i < memo.Count(); ++i) lines.push_back(memo[i]);
        return lines;
    }
    bool HasLine(const std::string& line) {
        std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // True when `expected` stand in the log in this order, other lines between.
    bool HasLinesInOrder(const std::vector<std::string>& expected) {
        std::vector<std::string> lines = Lines();
        auto at = lines.begin();
        for (const std::string& line : expected) {
            at = std::find(at, lines.end(), line);
            if (at == lines.end()) return false;
            ++at;
        }
        return true;
    }

    // True when the window's two listeners hold their ports.
    bool BothListenersListening() {
        for (const std::string& port : {form->Sockets1->Port(), form->Sockets2->Port()}) {
            const int fd = BindUdp(static_cast<uint16_t>(std::stoi(port)));
            if (fd >= 0) {
                CloseUdp(fd);
                return false;
            }
        }
        return true;
    }

    // Rows put into a table of the folder ("db" or "db/logdb") before the
    // window starts; values as the data layer stores them.
    using Row = std::vector<std::pair<std::string, db::TValue>>;
    void AddRows(const std::string& dbFolder, const std::string& tableName, const std::vector<Row>& rows) {
        db::TTable table(nullptr);
        table.SetDatabaseName(folder + dbFolder);
        table.SetTableName(tableName);
        table.Open();
        for (const Row& row : rows) {
            table.Append();
            for (const auto& [field, value] : row) table.FieldByName(field).SetValue(value);
            table.Post();
        }
        table.ReleaseFile();
    }
    int RowCount(const std::string& dbFolder, const std::string& tableName) {
        db::TTable table(nullptr);
        table.SetDatabaseName(folder + dbFolder);
        table.SetTableName(tableName);
        table.Open();
        int count = table.RecordCount();
        table.ReleaseFile();
        return count;
    }

    std::string folder;
    std::unique_ptr<console::TMgrForm> form;
    std::vector<RecordedBox> boxes;

private:
    win::MessageBoxHandler previousBox_;
};

}  // namespace consoletest
