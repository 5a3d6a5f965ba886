// Component library: the data grid, which shows the rows of a data set,
// one column per field.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/vcl/Controls.h"

namespace vcl {

class GridBackend;

// The state of a cell being drawn (a set of these).
using TGridDrawState = int;
constexpr TGridDrawState gdSelected = 1;
constexpr TGridDrawState gdFocused = 2;
constexpr TGridDrawState gdFixed = 4;

using TDrawDataCellEvent =
    std::function<void(rtl::TObject* sender, const TRect& rect, db::TField* field, TGridDrawState state)>;

// A column of the grid: a field of the data set, its title and its width in
// characters of the grid's font. An empty title shows the field's name; a
// width of 0 takes the field's own (its text width, or the width of its type).
struct TColumn {
    std::string FieldName;
    std::string Title;
    int DisplayWidth = 0;
};

// A grid of the rows of its data source's data set: a title row, a row
// indicator at the left, a row of cells per data set row, and a scroll bar
// while the rows do not all fit. Without Columns, there is one column per
// field in the fields' order. The grid reads the rows while it paints,
// moving the data set onto each row it draws (so that OnDrawDataCell sees
// the row's fields) and back onto the grid's current row afterwards; a
// data set that is being edited is left where it is and its rows are not
// drawn. Before each cell the canvas takes the grid's font and colour;
// DefaultDrawing draws the field's text, then OnDrawDataCell runs, which may
// change the canvas (its font colour, say) and call DefaultDrawDataCell.
// Room the columns leave at the right widens those whose texts in view are
// wider than the column.
class TDBGrid : public TCustomControl {
public:
    explicit TDBGrid(rtl::TComponent* owner);
    ~TDBGrid() override;

    db::TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(db::TDataSource* value);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }
    const TFont& TitleFont() const { return titleFont_; }
    void SetTitleFont(const TFont& value);
    const std::vector<TColumn>& Columns() const { return columns_; }
    void SetColumns(const std::vector<TColumn>& value);

    // Draws the field's text of the row being drawn in the rectangle with
    // the canvas's font and brush; numbers stand at the right.
    void DefaultDrawDataCell(const TRect& rect, db::TField* field, TGridDrawState state);

    // The grid's current row and the first row shown, counted from 0 among
    // the data set's rows. Moving the current row scrolls it into view.
    int Row() const { return row_; }
    void SetRow(int value);
    int TopRow() const { return topRow_; }
    void SetTopRow(int value);
    // The rows that fit below the title row.
    int VisibleRowCount() const;
    // The data set's rows (0 without an open data set).
    int RowCount() const;

    TDrawDataCellEvent OnDrawDataCell;

    void Dispatch(TMessage& message) override;

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;
    LRESULT DialogCode() const override { return DLGC_WANTARROWS; }
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    struct ShownColumn {
        db::TField* Field;
        std::string Title;
        int Width;
    };
    db::TDataSet* BrowsedDataSet() const;
    std::vector<ShownColumn> ShownColumns();
    void WidenToTextsInView(std::vector<ShownColumn>& columns);
    int RowHeight() const;
    int TitleHeight() const;
    // The area of the cells, inside the frame and left of the scroll bar.
    TRect CellArea() const;
    bool ScrollBarShown() const;
    void PaintTitles(TCanvas& canvas, const std::vector<ShownColumn>& columns);
    void PaintRows(TCanvas& canvas, db::TDataSet& dataSet, const std::vector<ShownColumn>& columns);
    void PaintIndicator(TCanvas& canvas, const TRect& rect, bool current);
    // Puts the data set on its row `index` (from its first); false past its end.
    static bool MoveTo(db::TDataSet& dataSet, int index);
    void ApplyScrollBar();

    db::TDataSource* dataSource_ = nullptr;
    bool defaultDrawing_ = true;
    TFont titleFont_;
    std::vector<TColumn> columns_;
    int row_ = 0;
    int topRow_ = 0;
};

}  // namespace vcl
