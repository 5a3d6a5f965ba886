// The data grid over a table: columns, rows read while painting, cells
// drawn by the form's handler, scrolling, and a picture of a grid of the
// status page's shape.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/db/DBTables.h"
#include "platform/db/TableDef.h"
#include "platform/vcl/Backend.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

using namespace vcl;

namespace {

// Gives each test a fresh table file of eleven requests in its own temporary folder, with a form
// holding the grid that shows them. Request numbers run from 1 while grid rows count from 0, so
// row 0 is request 1 and row 10 is request 11.
class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        std::string pattern = (std::filesystem::temp_directory_path() / "gridtest-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so the pattern has to be a
        // modifiable string.
        folder_ = mkdtemp(pattern.data());
        db::CreateTableFile(folder_, {"REQLOG.DB",
                                      {{"Time", "TIMESTAMP", true},
                                       {"Port", "SMALLINT"},
                                       {"IPAddr", "VARCHAR(15)"},
                                       {"UserName", "VARCHAR(64)"},
                                       {"RequestID", "INTEGER", true}},
                                      {"RequestID"},
                                      {},
                                      db::durLog});
        table = new db::TTable(&form);
        table->SetDatabaseName(folder_);
        table->SetTableName("REQLOG.DB");
        table->Open();
        for (int id = 1; id <= 11; ++id) {
            table->Append();
            // A date-time counts in days, so id / 1440.0 adds id minutes: request 1 is at 00:01
            // and request 11 at 00:11.
            table->FieldByName("Time").SetAsDateTime(rtl::EncodeDate(2027, 3, 4) + id / 1440.0);
            table->FieldByName("Port").SetAsInteger(1645);
            table->FieldByName("IPAddr").SetAsString("10.0.0." + std::to_string(id));
            // Requests 4 and 8 become "intruder", the others "user1", "user2" and so on; the
            // colouring tests depend on these two numbers.
            table->FieldByName("UserName").SetAsString(id % 4 == 0 ? "intruder" : "user" + std::to_string(id));
            table->FieldByName("RequestID").SetAsInteger(id);
            table->Post();
        }
        // Appending leaves the table on request 11; the tests expect to start on request 1.
        table->First();
        source = new db::TDataSource(&form);
        source->SetDataSet(table);
        form.SetBounds(0, 0, 349, 335);
        grid = new TDBGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(13, 176, 314, 82);
        grid->SetDataSource(source);
        grid->SetColumns({{"IPAddr", "", 11}, {"UserName", "", 14}, {"Time", "", 14}, {"Port", "", 5}, {"RequestID", "ReqID", 5}});
        TFont font;
        font.Name = "Arial";
        font.Height = -9;
        grid->SetFont(font);
        font.Name = "MS Sans Serif";
        font.Style = fsBold;
        grid->SetTitleFont(font);
    }
    void TearDown() override {
        // The form owns the table, the data source and the grid, so they go with it, before the
        // folder holding the table's file is removed.
        form.Free();
        std::filesystem::remove_all(folder_);
    }

    // The request numbers of the rows whose cells the grid drew.
    std::set<int> DrawnRows() {
        // The handler asks the table, not the grid, which request is current, so it relies on the
        // grid moving the table to each row as it paints. A set counts a row once although the
        // handler runs for several of its cells.
        std::set<int> rows;
        grid->OnDrawDataCell = [&](rtl::TObject*, const TRect&, db::TField*, TGridDrawState) {
            rows.insert(table->FieldByName("RequestID").AsInteger());
        };
        TBitmap picture;
        grid->PaintTo(picture);
        return rows;
    }

    // On the heap because TearDown releases it through Free().
    TForm& form = *new TForm(nullptr);
    db::TTable* table = nullptr;
    db::TDataSource* source = nullptr;
    TDBGrid* grid = nullptr;

private:
    std::string folder_;
};

TEST_F(DBGridTest, TheGridDrawsTheRowsThatFitAndScrollsToTheLastOnes) {
    int visible = grid->VisibleRowCount();
    // The rest of the test needs some rows hidden and more than one shown, so it stops here if the
    // grid's size or fonts no longer give that.
    ASSERT_GT(visible, 1);
    ASSERT_LT(visible, 11);
    EXPECT_EQ(grid->RowCount(), 11);
    std::set<int> first = DrawnRows();
    EXPECT_EQ(*first.begin(), 1);
    // Not an exact match, since painting may draw a row beyond those that VisibleRowCount counts.
    EXPECT_GE(static_cast<int>(first.size()), visible);
    // After painting, the table stands on the grid's current row again.
    EXPECT_EQ(table->FieldByName("RequestID").AsInteger(), 1);

    // A top row past the end is held to the last one that still fills the grid. With 4 visible
    // rows that is 11 - 4 = 7, and the rows drawn are requests 8 (12 - 4) to 11.
    grid->SetTopRow(100);
    EXPECT_EQ(grid->TopRow(), 11 - visible);
    std::set<int> last = DrawnRows();
    EXPECT_EQ(*last.begin(), 12 - visible);
    EXPECT_EQ(*last.rbegin(), 11);

    grid->SetTopRow(0);
    uint16_t end = VK_END;
    grid->Perform(WM_KEYDOWN, end, 0);
    EXPECT_EQ(grid->Row(), 10);
    EXPECT_EQ(grid->TopRow(), 11 - visible);
    EXPECT_EQ(*DrawnRows().rbegin(), 11);
    // The key moves the table's current record along with the grid's row.
    EXPECT_EQ(table->FieldByName("RequestID").AsInteger(), 11);
    grid->Perform(WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(grid->TopRow(), 0);

    // The scroll bar shows while rows are hidden, and moves the rows shown.
    auto* bar = grid->Backend().Widget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    DrawnRows();
    // isVisibleTo asks whether the bar would show if the grid's widget did, which works here
    // although the test never shows the form.
    EXPECT_TRUE(bar->isVisibleTo(grid->Backend().Widget()));
    EXPECT_EQ(bar->maximum(), 11 - visible);
    bar->setValue(2);
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(*DrawnRows().begin(), 3);
}

// Red text of a cell's field, as the status page draws the rows of attack
// sources. Text is drawn smoothed, so a narrow text may hold no pixel of pure
// red: a pixel that is mostly red counts.
bool HasRedText(TBitmap& picture, const TRect& rect) {
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x) {
            const TColor pixel = picture.Canvas().Pixel(x, y);
            // A TColor keeps red in its lowest byte, then green, then blue.
            const int red = pixel & 0xFF, green = (pixel >> 8) & 0xFF, blue = (pixel >> 16) & 0xFF;
            // Red 200 with green and blue at 100 counts, but green at 101 does not; white and
            // greys fail because their three parts are equal.
            if (red >= 160 && green <= red / 2 && blue <= red / 2) return true;
        }
    return false;
}

TEST_F(DBGridTest, AHandlerColoursTheFontOfTheRowsItChoosesAndDrawsThemTheDefaultWay) {
    grid->SetDefaultDrawing(false);
    struct Drawn {
        int request;
        TRect rect;
    };
    std::vector<Drawn> cells;
    grid->OnDrawDataCell = [&](rtl::TObject*, const TRect& rect, db::TField* field, TGridDrawState state) {
        // The colour is set for the chosen rows and never put back here, so the test also proves
        // that the grid starts later cells with its own font again: request 5 must not turn red
        // after request 4.
        if (table->FieldByName("UserName").AsString() == "intruder") grid->Canvas().Font().Color = clRed;
        grid->DefaultDrawDataCell(rect, field, state);
        cells.push_back({table->FieldByName("RequestID").AsInteger(), rect});
    };
    grid->SetTopRow(1);
    TBitmap picture;
    grid->PaintTo(picture);
    ASSERT_FALSE(cells.empty());
    std::set<int> red, black;
    // Cells are sorted one by one, so a row with mixed cells would land in both sets. That is why
    // request 4 must be missing from black as well as present in red.
    for (const Drawn& cell : cells) (HasRedText(picture, cell.rect) ? red : black).insert(cell.request);
    // Starting at request 2, the grid must reach request 4 but stop short of request 8, the other
    // intruder; a much taller grid would break this.
    EXPECT_EQ(red, std::set<int>{4});
    EXPECT_EQ(black.count(4), 0u);
    EXPECT_EQ(black.count(2), 1u);
}

TEST_F(DBGridTest, WithoutDefaultDrawingOrAnOpenTableNoCellShowsText) {
    grid->SetDefaultDrawing(false);
    std::vector<TRect> cells;
    // The handler notes the cell but draws nothing, so whatever shows in it came from the grid
    // itself.
    grid->OnDrawDataCell = [&](rtl::TObject*, const TRect& rect, db::TField*, TGridDrawState) { cells.push_back(rect); };
    TBitmap picture;
    grid->PaintTo(picture);
    ASSERT_FALSE(cells.empty());
    for (const TRect& cell : cells)
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x) ASSERT_EQ(picture.Canvas().Pixel(x, y), clWhite) << x << "," << y;

    // With the table closed there are no rows, so the handler is not called even with default
    // drawing on.
    table->Close();
    EXPECT_EQ(grid->RowCount(), 0);
    grid->SetDefaultDrawing(true);
    EXPECT_TRUE(DrawnRows().empty());
}

// Painting normally moves the table from row to row, which would disturb a pending edit. While a
// record is being edited the grid therefore draws no data cells, and the table keeps both its
// state and its position.
TEST_F(DBGridTest, ARowBeingEditedStaysWhereItIs) {
    table->Last();
    table->Edit();
    EXPECT_TRUE(DrawnRows().empty());
    EXPECT_EQ(table->State(), db::dsEdit);
    EXPECT_EQ(table->FieldByName("RequestID").AsInteger(), 11);
    table->Cancel();
}

// Makes a control owned by the form and placed on it; the returned pointer is for further setup
// and must not be deleted.
template <class Control>
Control* Place(TForm& form, int left, int top, int width, int height) {
    auto* control = new Control(&form);
    control->SetParent(&form);
    control->SetBounds(left, top, width, height);
    return control;
}

TEST_F(DBGridTest, AStatusPageOfBevelsAListButtonsAndTheGridRendersToAPicture) {
    form.SetCaption("Status");
    TFont normal;
    normal.Height = -8;
    form.SetFont(normal);
    Place<TBevel>(form, 6, 6, 327, 261)->SetShape(bsFrame);
    Place<TBevel>(form, 12, 15, 148, 134)->SetShape(bsFrame);
    Place<TBevel>(form, 174, 15, 151, 154)->SetShape(bsFrame);
    Place<TLabel>(form, 21, 61, 107, 13)->SetCaption("Blocked IP Addresses:");
    Place<TLabel>(form, 13, 161, 75, 13)->SetCaption("Recent Activity:");
    auto* list = Place<TListBox>(form, 21, 79, 130, 62);
    list->SetItemHeight(13);
    list->Items().Add("10.0.0.4");
    Place<TBitBtn>(form, 182, 274, 73, 27)->SetKind(bkOK);
    Place<TBitBtn>(form, 259, 274, 73, 27)->SetKind(bkHelp);
    // The grid was made in SetUp, before the bevels and labels, so it is raised above them.
    grid->BringToFront();
    grid->SetDefaultDrawing(false);
    grid->OnDrawDataCell = [&](rtl::TObject*, const TRect& rect, db::TField* field, TGridDrawState state) {
        if (table->FieldByName("UserName").AsString() == "intruder") grid->Canvas().Font().Color = clRed;
        grid->DefaultDrawDataCell(rect, field, state);
    };
    // Request 3 comes first, which puts the red request 4 in the second row, within the picture.
    grid->SetTopRow(2);

    TBitmap shot;
    form.PaintTo(shot);
    // The path is relative to the working directory, and the picture stays there after the test,
    // as TearDown clears only the temporary folder.
    std::filesystem::create_directories("pictures");
    shot.SaveToFile("pictures/sample_status_grid.png");
    // The etched frame of the first bevel, the grid's white cells inside its frame.
    EXPECT_EQ(shot.Canvas().Pixel(6, 100), ColorToRGB(clBtnShadow));
    EXPECT_EQ(shot.Canvas().Pixel(7, 100), ColorToRGB(clBtnHighlight));
    // The rectangle repeats the grid's bounds from SetUp and has to change with them.
    EXPECT_TRUE(HasRedText(shot, Rect(13, 176, 13 + 314, 176 + 82)));
}

}  // namespace
