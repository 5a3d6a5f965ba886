/*
 * Draws a scrollable table straight from a data set, walking its records during painting instead
 * of keeping a copy of them. Paint works out the column widths, hands the same column list to the
 * titles and the rows, and refreshes the scroll bar last. Keys and clicks change row_ and topRow_
 * and invalidate; the data set itself reaches row_ when the next paint walks it. Code that moves
 * the data set gets it through BrowsedDataSet, which withholds it outside browse state, and
 * finishes by returning it to row_.
 */
#include "platform/vcl/DBGrids.h"

#include <algorithm>

#include "platform/vcl/Backend.h"
#include "platform/vcl/ExtCtrls.h"

namespace vcl {

namespace {

// Matches the two one-pixel Frame3D rings Paint draws.
constexpr int kFrame = 2;
constexpr int kIndicatorWidth = 11;
constexpr int kScrollBarWidth = 16;
constexpr int kGridLine = 1;
constexpr TColor kGridLineColor = clSilver;
// Room a column keeps beside its text: its text stands 2 pixels from the
// side it is aligned to.
constexpr int kCellMargins = 4;

// The width in characters a field shows with when its column names none.
int DefaultDisplayWidth(const db::TField& field) {
    switch (field.DataType()) {
        // The lower bound keeps a string field of size 0 one character wide.
        case db::ftString: return std::max(1, field.Size());
        case db::ftSmallint: return 6;
        case db::ftInteger: return 11;
        case db::ftBoolean: return 5;
        case db::ftDate:
        case db::ftTime: return 10;
        case db::ftDateTime: return 18;
        default: return 10;
    }
}

bool IsNumber(const db::TField& field) {
    return field.DataType() == db::ftSmallint || field.DataType() == db::ftInteger || field.DataType() == db::ftFloat;
}

// Measures on a canvas of its own, so heights can be asked for outside painting and without
// disturbing the font of the grid's canvas.
int TextHeightOf(const TFont& font) {
    TCanvas measure;
    measure.SetFont(font);
    return measure.TextHeight("0");
}

}  // namespace

TDBGrid::TDBGrid(rtl::TComponent* owner) : TCustomControl(owner) {
    controlStyle_ = (controlStyle_ & ~csClickEvents) | csOpaque;
    SetBounds(0, 0, 320, 120);
    SetColor(clWindow);
    SetTabStop(true);
}

TDBGrid::~TDBGrid() = default;

std::unique_ptr<ControlBackend> TDBGrid::CreateBackend() { return MakeGridBackend(*this); }

// The grid keeps only the pointer. Both positions restart at 0 because an index into the former
// data set means nothing in the new one.
void TDBGrid::SetDataSource(db::TDataSource* value) {
    dataSource_ = value;
    row_ = topRow_ = 0;
    Invalidate();
}

void TDBGrid::SetTitleFont(const TFont& value) {
    titleFont_ = value;
    Invalidate();
}

void TDBGrid::SetColumns(const std::vector<TColumn>& value) {
    columns_ = value;
    Invalidate();
}

// Null without a source or data set, and in any state but browse. Walking the rows moves the
// current record, which must not happen under an edit in progress, so callers that walk start
// here.
db::TDataSet* TDBGrid::BrowsedDataSet() const {
    db::TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
    return dataSet && dataSet->State() == db::dsBrowse ? dataSet : nullptr;
}

int TDBGrid::RowCount() const {
    db::TDataSet* dataSet = BrowsedDataSet();
    return dataSet ? dataSet->RecordCount() : 0;
}

// The grid line is part of the height: a text 13 pixels high gives rows of 13 + 3 + 1 = 17.
// Painting and hit testing both rely on this value.
int TDBGrid::RowHeight() const { return TextHeightOf(Font()) + 3 + kGridLine; }

int TDBGrid::TitleHeight() const { return TextHeightOf(titleFont_) + 4 + kGridLine; }

// Counts whole rows only. With a height of 120, a title of 18 and rows of 17, (116 - 18) / 17
// gives 5, and the 13 pixels left show part of a sixth. The area is computed here rather than
// taken from CellArea, because CellArea asks ScrollBarShown, which asks this method, and the calls
// would never end.
int TDBGrid::VisibleRowCount() const {
    TRect area = Rect(kFrame, kFrame, Width() - kFrame, Height() - kFrame);
    return std::max(0, (area.Height() - TitleHeight()) / RowHeight());
}

bool TDBGrid::ScrollBarShown() const { return RowCount() > VisibleRowCount(); }

TRect TDBGrid::CellArea() const {
    TRect area = Rect(kFrame, kFrame, Width() - kFrame, Height() - kFrame);
    if (ScrollBarShown()) area.Right -= kScrollBarWidth;
    return area;
}

// Needs an active data set but not browse state, so titles stay while a record is edited. The
// Field pointers refer to the data set's own fields; the list is built anew for each paint and
// should not be kept.
std::vector<TDBGrid::ShownColumn> TDBGrid::ShownColumns() {
    std::vector<ShownColumn> shown;
    db::TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active()) return shown;
    std::vector<TColumn> columns = columns_;
    if (columns.empty())
        for (int i = 0; i < dataSet->FieldCount(); ++i) columns.push_back(TColumn{dataSet->Fields(i).FieldName(), "", 0});
    TCanvas measure;
    measure.SetFont(Font());
    // Cell widths count characters of the grid's font, so this is measured before the canvas
    // switches to the title font.
    int characterWidth = measure.TextWidth("0");
    measure.SetFont(titleFont_);
    for (const TColumn& column : columns) {
        db::TField& field = dataSet->FieldByName(column.FieldName);
        std::string title = column.Title.empty() ? field.FieldName() : column.Title;
        int characters = column.DisplayWidth > 0 ? column.DisplayWidth : DefaultDisplayWidth(field);
        // The wider of data and title wins: 10 characters of 6 pixels against a title of 40 give
        // 60 + 4 = 64.
        int width = std::max(characters * characterWidth, measure.TextWidth(title)) + kCellMargins;
        shown.push_back(ShownColumn{&field, title, width});
    }
    WidenToTextsInView(shown);
    return shown;
}

// Room the columns leave at the right goes to those whose texts in view are
// wider than the column, the least short first, so that as many columns as
// can fit show their texts whole.
void TDBGrid::WidenToTextsInView(std::vector<ShownColumn>& columns) {
    db::TDataSet* dataSet = BrowsedDataSet();
    if (!dataSet) return;
    int spare = CellArea().Width() - (kIndicatorWidth + kGridLine);
    for (const ShownColumn& column : columns) spare -= column.Width + kGridLine;
    // Without spare room the data set need not be walked at all.
    if (spare <= 0) return;
    std::vector<int> widest(columns.size(), 0);
    TCanvas measure;
    measure.SetFont(Font());
    bool standing = MoveTo(*dataSet, topRow_);
    for (int row = 0; standing && row < VisibleRowCount(); ++row) {
        for (size_t i = 0; i < columns.size(); ++i)
            widest[i] = std::max(widest[i], measure.TextWidth(columns[i].Field->AsString()) + kCellMargins);
        dataSet->Next();
        standing = !dataSet->Eof();
    }
    // The measuring walk left the data set further down; this puts it back on the current row.
    MoveTo(*dataSet, row_);
    std::vector<size_t> order(columns.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto shortBy = [&](size_t i) { return std::max(0, widest[i] - columns[i].Width); };
    // Sorted before any width grows, since shortBy reads the widths. With 30 pixels spare and
    // columns short by 40, 5 and 20, the 5 and the 20 are met in full and the last column gets the
    // remaining 5. Equal shortages keep column order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return shortBy(a) < shortBy(b); });
    for (size_t i : order) {
        int grow = std::min(shortBy(i), spare);
        columns[i].Width += grow;
        spare -= grow;
    }
}

// Steps from the first record each time, so the cost grows with the index. An empty data set gives
// false even for index 0.
bool TDBGrid::MoveTo(db::TDataSet& dataSet, int index) {
    dataSet.First();
    for (int i = 0; i < index && !dataSet.Eof(); ++i) dataSet.Next();
    return !dataSet.Eof() && !dataSet.IsEmpty();
}

void TDBGrid::Paint() {
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    canvas.Brush().Color = Color();
    canvas.FillRect(rect);
    Frame3D(canvas, rect, clBtnShadow, clBtnHighlight, 1);
    Frame3D(canvas, rect, clBlack, clBtnFace, 1);
    std::vector<ShownColumn> columns = ShownColumns();
    if (!columns.empty()) PaintTitles(canvas, columns);
    if (db::TDataSet* dataSet = BrowsedDataSet(); dataSet && !columns.empty()) PaintRows(canvas, *dataSet, columns);
    ApplyScrollBar();
}

// Grey raised cells: the indicator's corner, then one per column.
void TDBGrid::PaintTitles(TCanvas& canvas, const std::vector<ShownColumn>& columns) {
    TRect area = CellArea();
    int bottom = area.Top + TitleHeight();
    auto titleCell = [&](TRect cell, const std::string& text) {
        // A column that crosses the right edge is cut there, and one that starts beyond it is
        // dropped by the next line.
        cell.Right = std::min(cell.Right, area.Right);
        if (cell.Right <= cell.Left) return;
        canvas.Brush().Color = clBtnFace;
        canvas.FillRect(cell);
        TRect frame = Rect(cell.Left, cell.Top, cell.Right - kGridLine, cell.Bottom - kGridLine);
        Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
        canvas.SetFont(titleFont_);
        // The text rectangle covers the whole cell, so a solid brush would paint over the bevel
        // just drawn. Solid is restored afterwards for the next cell's fill.
        canvas.Brush().Style = bsClear;
        canvas.TextRect(Rect(cell.Left, cell.Top, cell.Right - kGridLine, cell.Bottom - kGridLine), cell.Left + 2, cell.Top + 2, text);
        canvas.Brush().Style = bsSolid;
        canvas.Pen().Color = clBlack;
        canvas.MoveTo(cell.Right - 1, cell.Top);
        canvas.LineTo(cell.Right - 1, cell.Bottom);
        canvas.MoveTo(cell.Left, cell.Bottom - 1);
        canvas.LineTo(cell.Right, cell.Bottom - 1);
    };
    int x = area.Left;
    titleCell(Rect(x, area.Top, x + kIndicatorWidth + kGridLine, bottom), "");
    x += kIndicatorWidth + kGridLine;
    for (const ShownColumn& column : columns) {
        titleCell(Rect(x, area.Top, x + column.Width + kGridLine, bottom), column.Title);
        x += column.Width + kGridLine;
    }
}

// A black triangle points at the current row.
void TDBGrid::PaintIndicator(TCanvas& canvas, const TRect& rect, bool current) {
    canvas.Brush().Color = clBtnFace;
    canvas.FillRect(rect);
    canvas.Pen().Color = clBlack;
    canvas.MoveTo(rect.Right - 1, rect.Top);
    canvas.LineTo(rect.Right - 1, rect.Bottom);
    canvas.MoveTo(rect.Left, rect.Bottom - 1);
    canvas.LineTo(rect.Right, rect.Bottom - 1);
    if (!current) return;
    int middle = (rect.Top + rect.Bottom) / 2;
    // LineTo leaves out its end point, so the four vertical strokes are 7, 5, 3 and 1 pixels high
    // and taper to the right.
    for (int i = 0; i < 4; ++i) {
        canvas.MoveTo(rect.Left + 3 + i, middle - 3 + i);
        canvas.LineTo(rect.Left + 3 + i, middle + 4 - i);
    }
}

void TDBGrid::PaintRows(TCanvas& canvas, db::TDataSet& dataSet, const std::vector<ShownColumn>& columns) {
    TRect area = CellArea();
    int rowHeight = RowHeight();
    bool focused = Focused();
    int y = area.Top + TitleHeight();
    bool standing = MoveTo(dataSet, topRow_);
    // Runs until the area is full, not for VisibleRowCount rows, so a last row that fits only
    // partly is drawn too, cut at the bottom.
    for (int row = topRow_; standing && y < area.Bottom; ++row, y += rowHeight) {
        int bottom = std::min(y + rowHeight, area.Bottom);
        int x = area.Left;
        PaintIndicator(canvas, Rect(x, y, x + kIndicatorWidth + kGridLine, bottom), row == row_);
        x += kIndicatorWidth + kGridLine;
        for (const ShownColumn& column : columns) {
            if (x >= area.Right) break;
            TRect cell = Rect(x, y, std::min(x + column.Width, area.Right), bottom - kGridLine);
            TGridDrawState state = row == row_ && focused ? gdSelected | gdFocused : 0;
            // Font and brush are set again for every cell because an OnDrawDataCell handler may
            // have changed them for the one before.
            canvas.SetFont(Font());
            canvas.Brush().Style = bsSolid;
            canvas.Brush().Color = Color();
            if (state & gdSelected) {
                canvas.Brush().Color = clHighlight;
                canvas.Font().Color = clHighlightText;
            }
            if (defaultDrawing_) DefaultDrawDataCell(cell, column.Field, state);
            if (OnDrawDataCell) OnDrawDataCell(this, cell, column.Field, state);
            // Set after the handler has run, so a pen colour it chose does not reach the grid
            // lines.
            canvas.Pen().Color = kGridLineColor;
            canvas.MoveTo(cell.Right, y);
            canvas.LineTo(cell.Right, bottom);
            canvas.MoveTo(x, bottom - 1);
            canvas.LineTo(cell.Right + 1, bottom - 1);
            x += column.Width + kGridLine;
        }
        dataSet.Next();
        standing = !dataSet.Eof();
    }
    MoveTo(dataSet, row_);
}

// The state goes unused because PaintRows has already put the selection colours on the canvas. The
// text is that of the data set's current record, and a null field draws as empty text.
void TDBGrid::DefaultDrawDataCell(const TRect& rect, db::TField* field, TGridDrawState /*state*/) {
    TCanvas& canvas = Canvas();
    std::string text = field ? field->AsString() : std::string();
    int x = field && IsNumber(*field) ? rect.Right - canvas.TextWidth(text) - 2 : rect.Left + 2;
    canvas.TextRect(rect, x, rect.Top + 2, text);
}

void TDBGrid::SetRow(int value) {
    int count = RowCount();
    // An empty data set makes the upper bound 0 rather than -1, which std::clamp needs to have a
    // valid range.
    row_ = std::clamp(value, 0, std::max(0, count - 1));
    int visible = std::max(1, VisibleRowCount());
    if (row_ < topRow_) topRow_ = row_;
    else if (row_ >= topRow_ + visible) topRow_ = row_ - visible + 1;
    Invalidate();
}

void TDBGrid::SetTopRow(int value) {
    // Stops where the last page is full: 12 rows with 5 visible allow at most 7. The current row
    // stays put and may scroll out of view.
    int highest = std::max(0, RowCount() - VisibleRowCount());
    topRow_ = std::clamp(value, 0, highest);
    Invalidate();
}

void TDBGrid::ApplyScrollBar() {
    // Backend() would create the backend on first use, so a grid without one is left alone.
    if (!HasBackend()) return;
    int visible = VisibleRowCount();
    int count = RowCount();
    TRect place = Rect(Width() - kFrame - kScrollBarWidth, kFrame, Width() - kFrame, Height() - kFrame);
    dynamic_cast<GridBackend&>(Backend()).ApplyScrollBar(place, std::max(0, count - visible), std::max(1, visible), topRow_,
                                                         count > visible);
}

void TDBGrid::KeyDown(uint16_t& key, TShiftState shift) {
    // The base class goes first; if it sets the key to 0, no case below matches and the grid does
    // not move.
    TCustomControl::KeyDown(key, shift);
    int page = std::max(1, VisibleRowCount());
    switch (key) {
        case VK_UP: SetRow(row_ - 1); break;
        case VK_DOWN: SetRow(row_ + 1); break;
        case VK_PRIOR: SetRow(row_ - page); break;
        case VK_NEXT: SetRow(row_ + page); break;
        case VK_HOME: SetRow(0); break;
        // Without rows this passes -1, which SetRow clamps to 0.
        case VK_END: SetRow(RowCount() - 1); break;
        default: return;
    }
    // Marks the key as taken; keys the grid does not use return earlier and keep their value.
    key = 0;
}

void TDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TRect area = CellArea();
    int firstRowTop = area.Top + TitleHeight();
    if (button == mbLeft && area.Contains(x, y) && y >= firstRowTop) {
        SetFocus();
        // With topRow_ 3, rows starting at 20 and 17 pixels high, a click at y 60 gives 3 + 40 /
        // 17 = 5. Clicks on the title were ruled out above, so the difference is not negative.
        int row = topRow_ + (y - firstRowTop) / RowHeight();
        // A click below the last row leaves the current row as it is, where SetRow alone would
        // jump to the last one.
        if (row < RowCount()) SetRow(row);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TDBGrid::Dispatch(TMessage& message) {
    // The selected cell shows only while the grid has the focus.
    if (message.Msg == WM_SETFOCUS || message.Msg == WM_KILLFOCUS) Invalidate();
    TCustomControl::Dispatch(message);
}

}  // namespace vcl
