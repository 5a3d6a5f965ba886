/*
 * Builds a stay-on-top status page over two tables: the request log, of which the newest numbers
 * fill a grid, and the attack log, which decides what the grid shows in red. The constructor makes
 * the controls first and then runs the creation handler, which opens the tables, narrows the log
 * and reads the system values once. While an attack is flagged, a timer blinks a light and sounds
 * the alarm chosen in the settings. Moving the mouse silences it for this page, whereas OK also
 * clears the flag. The page's position is restored on showing and saved on destruction.
 */
#include "console/Statunit.h"

#include <cstdint>
#include <limits>

#include "console/Mainform.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Attention.h"
#include "platform/win/Windows.h"

namespace console {

TStatusFrm* StatusFrm = nullptr;

namespace {

// FormResize's offsets derive from this height: 335 - 74 = 261 for the frame, 335 - 253 = 82 for
// the grid and 335 - 61 = 274 for the button tops, the values CreateComponents sets. Change them
// together.
constexpr int kDesignHeight = 335;
constexpr int kStatusHelpContext = 18;
constexpr int kShownRequests = 11;

// Works on a copy, so the form's own bold font stays as it is.
vcl::TFont LabelFont(const vcl::TFont& formFont) {
    vcl::TFont font = formFont;
    font.Name = "MS Sans Serif";
    font.Height = -8;
    font.Style = 0;
    return font;
}

}  // namespace

// The handlers are bound before DoCreate, which runs FormCreate; the tables and meters that
// FormCreate uses must exist by then.
TStatusFrm::TStatusFrm(rtl::TComponent* owner) : vcl::TForm(owner) {
    CreateComponents();
    OnCreate = [this](rtl::TObject* sender) { FormCreate(sender); };
    OnShow = [this](rtl::TObject* sender) { FormShow(sender); };
    OnResize = [this](rtl::TObject* sender) { FormResize(sender); };
    OnMouseMove = [this](rtl::TObject* sender, vcl::TShiftState shift, int x, int y) {
        FormMouseMove(sender, shift, x, y);
    };
    OnDestroy = [this](rtl::TObject* sender) { FormDestroy(sender); };
    // A failure inside the creation handler is reported; the page is still made.
    try {
        // If a table fails to open, the rest of FormCreate is skipped: the timer stays off and the
        // meters keep the 50 percent that NewMeter gave them.
        DoCreate();
    } catch (...) {
        vcl::Application().HandleException(this);
    }
}

void TStatusFrm::CreateComponents() {
    SetName("StatusFrm");
    SetCaption("Ostrel RADIUS Status Page");
    // RestoreFormPos and SaveFormPos use the tag as the key in "frmpos.ini", so a form with the
    // same tag would overwrite this page's position.
    SetTag(4);
    SetBounds(316, 77, 349, kDesignHeight);
    SetBorderIcons(0);
    SetFormStyle(vcl::fsStayOnTop);
    vcl::TFont formFont = Font();
    formFont.Name = "MS Sans Serif";
    formFont.Height = -8;
    formFont.Style = vcl::fsBold;
    SetFont(formFont);

    Bevel1 = NewBevel(6, 6, 327, 261);
    Bevel2 = NewBevel(12, 15, 148, 134);
    Label1 = NewLabel(21, 61, 107, "Blocked IP Addresses:");
    Bevel3 = NewBevel(174, 15, 151, 154);
    WinLabel = NewLabel(183, 21, 85, "Windows Version:");
    DOSLabel = NewLabel(183, 36, 64, "DOS Version:");
    GDIMeter = NewMeter(148);
    GDIMeter->SetSegmentColor(vcl::clTeal);
    Label4 = NewLabel(183, 134, 97, "Free GDI Resources");
    Label4->SetTransparent(true);
    userResMeter = NewMeter(115);
    Label3 = NewLabel(183, 99, 100, "Free User Resources");
    Label3->SetTransparent(true);
    sysResMeter = NewMeter(82);
    sysResMeter->SetSegmentColor(vcl::clMaroon);
    Label2 = NewLabel(183, 68, 112, "Free System Resources");
    Label2->SetTransparent(true);
    Label5 = NewLabel(21, 21, 104, "Authentication Active:");
    Label6 = NewLabel(21, 39, 67, "Attack Active:");
    Label7 = NewLabel(13, 161, 75, "Recent Activity:");

    // Serves as a hidden reader: setting an attribute makes its caption the value asked for.
    SystemInfo1 = new TSystemInfo(this);
    SystemInfo1->SetParent(this);
    SystemInfo1->SetBounds(8, 274, 15, 13);
    SystemInfo1->SetAttribute(atFreeSystemResources);
    SystemInfo1->SetDisk('C');
    SystemInfo1->SetVisible(false);

    OKBtn = new vcl::TBitBtn(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(182, 274, 73, 27);
    OKBtn->SetKind(vcl::bkOK);
    OKBtn->OnClick = [this](rtl::TObject* sender) { OKBtnClick(sender); };
    HelpBtn = new vcl::TBitBtn(this);
    HelpBtn->SetParent(this);
    HelpBtn->SetBounds(259, 274, 73, 27);
    HelpBtn->SetKind(vcl::bkHelp);
    HelpBtn->OnClick = [this](rtl::TObject* sender) { HelpBtnClick(sender); };

    ListBox1 = new vcl::TListBox(this);
    ListBox1->SetParent(this);
    ListBox1->SetBounds(21, 79, 130, 62);
    ListBox1->SetFont(LabelFont(Font()));
    ListBox1->SetItemHeight(13);

    ActiveLED = NewLight(20, 13, 0);
    ActiveLED->SetTabStop(false);
    AttackLED = NewLight(38, 16, 1);
    AttackLED->SetCaption("AttackLED");
    AttackLED->SetChecked(true);

    Table1 = new db::TTable(this);
    Table1->SetDatabaseName("RADDBV1");
    Table1->SetTableName("REQLOG.DB");
    DataSource1 = new db::TDataSource(this);
    DataSource1->SetDataSet(Table1);

    DBGrid1 = new vcl::TDBGrid(this);
    DBGrid1->SetParent(this);
    DBGrid1->SetBounds(13, 176, 314, 82);
    DBGrid1->SetDataSource(DataSource1);
    // With default drawing off, the grid leaves its data cells to OnDrawDataCell, where the red is
    // chosen.
    DBGrid1->SetDefaultDrawing(false);
    vcl::TFont gridFont = DBGrid1->Font();
    gridFont.Name = "Arial";
    gridFont.Height = -9;
    gridFont.Style = 0;
    DBGrid1->SetFont(gridFont);
    vcl::TFont titleFont = gridFont;
    titleFont.Name = "MS Sans Serif";
    titleFont.Style = vcl::fsBold;
    DBGrid1->SetTitleFont(titleFont);
    DBGrid1->SetColumns({{"IPAddr", "", 11}, {"UserName", "", 14}, {"Time", "", 14}, {"Port", "", 5},
                         {"RequestID", "ReqID", 5}});
    DBGrid1->OnDrawDataCell = [this](rtl::TObject* sender, const vcl::TRect& rect, db::TField* field,
                                     vcl::TGridDrawState state) { DBGrid1DrawDataCell(sender, rect, field, state); };

    Timer1 = new vcl::TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(600);
    Timer1->OnTimer = [this](rtl::TObject* sender) { Timer1Timer(sender); };

    ATKTBL = new db::TTable(this);
    ATKTBL->SetDatabaseName("RADDBV1");
    ATKTBL->SetTableName("ATKLOG.DB");
    // FromAttackSource searches through this index, so the fields it fills must be the ones the
    // index is built on.
    ATKTBL->SetIndexName("AttackIndex");

    auto stopBlinking = [this](rtl::TObject* sender, vcl::TShiftState shift, int x, int y) {
        FormMouseMove(sender, shift, x, y);
    };
    // Mouse moves over a child control go to that control and not to the form, so each of these
    // needs the handler too.
    for (vcl::TControl* control : std::initializer_list<vcl::TControl*>{
             Label1, WinLabel, DOSLabel, GDIMeter, Label4, userResMeter, Label3, sysResMeter, Label2, Label5,
             Label6, Label7, OKBtn, HelpBtn, ListBox1, ActiveLED, AttackLED})
        control->OnMouseMove = stopBlinking;
    SetActiveControl(OKBtn);
}

// As in the other helpers, the form is the owner and frees the control; the parent makes it appear
// on the page.
vcl::TLabel* TStatusFrm::NewLabel(int left, int top, int width, const std::string& caption) {
    auto* label = new vcl::TLabel(this);
    label->SetParent(this);
    label->SetBounds(left, top, width, 13);
    label->SetCaption(caption);
    label->SetFont(LabelFont(Font()));
    return label;
}

vcl::TBevel* TStatusFrm::NewBevel(int left, int top, int width, int height) {
    auto* bevel = new vcl::TBevel(this);
    bevel->SetParent(this);
    bevel->SetBounds(left, top, width, height);
    bevel->SetShape(vcl::bsFrame);
    return bevel;
}

TW95Meter* TStatusFrm::NewMeter(int top) {
    auto* meter = new TW95Meter(this);
    meter->SetParent(this);
    meter->SetBounds(183, top, 136, 16);
    meter->SetPercent(50);
    return meter;
}

TLEDRadioButton* TStatusFrm::NewLight(int top, int height, int16_t groupIndex) {
    auto* light = new TLEDRadioButton(this);
    light->SetParent(this);
    light->SetBounds(136, top, 13, height);
    light->SetGroupIndex(groupIndex);
    light->SetIgnoreEnabled(true);
    return light;
}

// The last eleven request numbers of the request log, read once.
void TStatusFrm::FormCreate(rtl::TObject* /*Sender*/) {
    ATKTBL->Open();
    Table1->Open();
    Table1->Last();
    // Last finds the highest number, and SetRange filters by it, only as long as RequestID leads
    // the table's current key. An empty log counts as 0.
    const int32_t last = Table1->IsEmpty() ? 0 : Table1->FieldByName("RequestID").AsInteger();
    // The lower bound must still fit 32 bits, so a number less than ten above the minimum raises
    // an overflow.
    if (last < std::numeric_limits<int32_t>::min() + (kShownRequests - 1)) throw rtl::EIntOverflow();
    // Both ends are included: a last number of 500 gives 490 to 500. Numbers absent from the log
    // leave fewer rows.
    Table1->SetRange({db::TValue(int64_t{last} - (kShownRequests - 1))}, {db::TValue(int64_t{last})});
    if (AttackActive) Timer1->SetEnabled(true);
    ReadSystemValues();
}

void TStatusFrm::ReadSystemValues() {
    SystemInfo1->SetAttribute(atDosVersion);
    DOSLabel->SetCaption("DOS Version: " + SystemInfo1->Caption());
    GDIMeter->SetPercent(static_cast<int16_t>(SystemValue(atFreeGDIResources)));
    sysResMeter->SetPercent(static_cast<int16_t>(SystemValue(atFreeSystemResources)));
    userResMeter->SetPercent(static_cast<int16_t>(SystemValue(atFreeUserResources)));
    SystemInfo1->SetAttribute(atWindowsVersion);
    WinLabel->SetCaption("Windows Version: " + SystemInfo1->Caption());
}

// Raises when the caption is not a whole number; during creation that ends ReadSystemValues, and
// the values after it are not read.
int TStatusFrm::SystemValue(TAttribute attribute) {
    SystemInfo1->SetAttribute(attribute);
    return rtl::StrToInt(SystemInfo1->Caption());
}

void TStatusFrm::FormShow(rtl::TObject* /*Sender*/) {
    try {
        RestoreFormPos(*this, rtl::ProgramFolder());
    } catch (...) {
        // The page opens at its design place.
    }
    // A table that is already open stays as it is; one that FormCreate could not open is tried
    // again here.
    Table1->SetActive(true);
    ATKTBL->SetActive(true);
    vcl::Screen().SetCursor(vcl::crDefault);
}

// AttackActive stays set, so a page made later blinks again until OK is pressed.
void TStatusFrm::FormMouseMove(rtl::TObject* /*Sender*/, vcl::TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
    Timer1->SetEnabled(false);
}

// AlarmType 1 beeps, 2 flashes the window and 3 does both; with any other value only the light
// blinks.
void TStatusFrm::Timer1Timer(rtl::TObject* /*Sender*/) {
    AttackLED->SetChecked(!AttackLED->Checked());
    const bool beep = AlarmType == 1 || AlarmType == 3;
    const bool flash = AlarmType == 2 || AlarmType == 3;
    if (beep) win::MessageBeep(win::MB_ICONEXCLAMATION);
    if (flash) win::FlashWindow(Handle(), true);
}

void TStatusFrm::OKBtnClick(rtl::TObject* /*Sender*/) {
    // Cleared here so that the next page does not start its timer for an attack already
    // acknowledged.
    AttackActive = false;
    Timer1->SetEnabled(false);
    SetModalResult(vcl::mrOk);
}

void TStatusFrm::HelpBtnClick(rtl::TObject* /*Sender*/) { vcl::Application().HelpContext(kStatusHelpContext); }

// Looks up the request log's current row, which is the row being drawn when the grid calls. After
// SetKey the assignments fill a search key and change no record. GotoKey wants all three fields
// equal: the same user and address on another port is no match.
bool TStatusFrm::FromAttackSource() {
    ATKTBL->SetKey();
    for (const char* name : {"UserName", "IPAddr", "Port"})
        ATKTBL->FieldByName(name).SetAsString(Table1->FieldByName(name).AsString());
    return ATKTBL->GotoKey();
}

void TStatusFrm::DBGrid1DrawDataCell(rtl::TObject* /*Sender*/, const vcl::TRect& Rect, db::TField* Field,
                                     vcl::TGridDrawState State) {
    // Runs for each cell, so a full repaint of eleven rows and five columns makes 55 searches. The
    // colour must be set before the cell is drawn, and nothing here sets it back: the grid has to
    // supply its own font for the next cell.
    if (FromAttackSource()) DBGrid1->Canvas().Font().Color = vcl::clRed;
    DBGrid1->DefaultDrawDataCell(Rect, Field, State);
}

// Grown over the design height, the frame, the grid and the buttons follow.
void TStatusFrm::FormResize(rtl::TObject* /*Sender*/) {
    if (Height() <= kDesignHeight) return;
    // At a height of 400 the frame becomes 326 high, the grid 147, and the buttons move to 339.
    Bevel1->SetHeight(Height() - 74);
    DBGrid1->SetHeight(Height() - 253);
    OKBtn->SetTop(Height() - 61);
    HelpBtn->SetTop(Height() - 61);
}

// A position that cannot be saved must not keep the page from being destroyed.
void TStatusFrm::FormDestroy(rtl::TObject* /*Sender*/) {
    try {
        SaveFormPos(*this, rtl::ProgramFolder());
    } catch (...) {
        // The next page opens at its design place.
    }
}

}  // namespace console
