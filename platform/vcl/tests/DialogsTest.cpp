/*
 * Tests printing, the common dialogs and the file list box with no user present. A handler
 * installed through Answer takes the user's part, and what it returns becomes the result of
 * Execute. Printed lines pass through the shared Printer() into a PDF file, which is then read
 * back from disk as text. The dialog handler and the printer's output file outlive a test, so
 * TearDown resets both.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FileCtrl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"

using namespace vcl;

namespace {

// Deleting the folder first removes what an earlier run left, so tests may count files exactly.
// Each test passes a name of its own, as sharing one would wipe the other's files.
std::filesystem::path TestFolder(const std::string& name) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The text of a PDF file, read back with pdftotext; empty when the tool is
// missing (a failure under CI, a skip elsewhere).
std::string PdfText(const std::filesystem::path& pdf) {
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) return "";
    std::string command = "pdftotext -layout '" + pdf.string() + "' -";
    // pclose is the deleter, so the pipe is closed on every way out. When popen fails the pointer
    // is null, the deleter is not called and the text stays empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { Application(); }
    void TearDown() override {
        SetDialogHandler(previous_);
        Printer().SetOutputFileName("");
    }
    // Call this once in a test at most: a second call would replace the remembered handler with
    // the first answer, and TearDown would then put back the wrong one.
    void Answer(DialogHandler handler) { previous_ = SetDialogHandler(std::move(handler)); }

private:
    DialogHandler previous_;
};

TEST_F(DialogsTest, LinesWrittenToThePrinterEndUpInThePdfFileChosenInThePrintDialog) {
    std::filesystem::path pdf = TestFolder("vcl_print_test") / "debug.pdf";
    Answer([&](TCommonDialog& dialog) {
        EXPECT_NE(dynamic_cast<TPrintDialog*>(&dialog), nullptr);
        Printer().SetOutputFileName(pdf.string());
        return true;
    });
    TPrintDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Execute());
    TFont font;
    font.Name = "MS Sans Serif";
    font.SetSize(8);
    Printer().SetFont(font);
    TPrinterText output;
    output.Rewrite();
    for (const char* line : {"first line", "Packet Contents as Received", "third line"}) output.Writeln(line);
    // Closing finishes the document, so the file is looked for only afterwards.
    output.Close();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);

    std::string text = PdfText(pdf);
    if (text.empty()) {
        if (std::getenv("CI")) FAIL() << "pdftotext is missing";
        GTEST_SKIP() << "pdftotext is missing";
    }
    size_t first = text.find("first line");
    size_t second = text.find("Packet Contents as Received");
    size_t third = text.find("third line");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

TEST_F(DialogsTest, PrintingToAFolderThatCannotBeWrittenRaisesAnInputOutputError) {
    Printer().SetOutputFileName("/nonexistent-folder/out.pdf");
    TPrinterText output;
    EXPECT_THROW(
        {
            output.Rewrite();
            output.Writeln("line");
            output.Close();
        },
        rtl::EInOutError);
}

TEST_F(DialogsTest, TheSaveDialogAddsTheDefaultExtensionToANameWithoutOne) {
    TSaveDialog dialog(nullptr);
    dialog.SetDefaultExt("TXT");
    dialog.SetFilter("Text files (*.TXT)|*.TXT");
    EXPECT_EQ(dialog.WithDefaultExt("/tmp/debug"), "/tmp/debug.TXT");
    EXPECT_EQ(dialog.WithDefaultExt("/tmp/debug.log"), "/tmp/debug.log");
    // Only a dot in the last part of the path counts as an extension. The one in the folder "a.b"
    // does not, so "debug" still gets ".TXT".
    EXPECT_EQ(dialog.WithDefaultExt("/tmp/a.b/debug"), "/tmp/a.b/debug.TXT");
    bool cancelled = false;
    // The handler reads the flag by reference, so changing it below turns the same handler from
    // accepting into cancelling.
    Answer([&](TCommonDialog&) { return !cancelled; });
    EXPECT_TRUE(dialog.Execute());
    cancelled = true;
    EXPECT_FALSE(dialog.Execute());
}

TEST_F(DialogsTest, TheFileListBoxListsTheFilesMatchingItsMaskWithoutRegardToCase) {
    std::filesystem::path folder = TestFolder("vcl_file_list_test");
    for (const char* name : {"LOGONAME.DB", "attdb.db", "AMSG.TXT", "NAS.DB"}) std::ofstream(folder / name) << "x";
    std::filesystem::create_directory(folder / "sub.db");
    TFileListBox list(nullptr);
    list.SetVisible(false);
    list.SetMask("*.db");
    list.SetDirectory(folder.string());
    ASSERT_EQ(list.Items().Count(), 3);
    // The order ignores case as the mask does; by plain character codes "LOGONAME.DB" would come
    // before "attdb.db". "AMSG.TXT" fails the mask, and "sub.db" matches it but is a folder.
    EXPECT_EQ(list.Items()[0], "attdb.db");
    EXPECT_EQ(list.Items()[1], "LOGONAME.DB");
    EXPECT_EQ(list.Items()[2], "NAS.DB");
    std::ofstream(folder / "ERRDEF.DB") << "x";
    // The list is read from disk when asked, so the new file appears only after Update, raising
    // the count from 3 to 4.
    list.Update();
    EXPECT_EQ(list.Items().Count(), 4);
}

}  // namespace
