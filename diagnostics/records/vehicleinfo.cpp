/*
 * Lays out a page of captioned values from one table and fills it from both controllers at each
 * activation. An activation takes a snapshot of the engine facts, requests the engine's ids, reads
 * the table numbers, then fills the vehicle block and after it either fixed answers for another
 * make's engine or the engine's own options. The reads go through one shared reader whose state
 * decides whether a failure reaches the status line. The buttons switch the governor type, open
 * the driver incentive window and go back. Trip codes switched off by an activation are restored
 * when the screen unloads.
 */
#include "diagnostics/records/vehicleinfo.h"

#include "diagnostics/records/frmdrvincentive.h"
#include "diagnostics/records/registerscreens.h"

#include "diagnostics/livedata/dalcoresource.h"
#include "diagnostics/livedata/pidscale.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "tables/enginecustomerdata.h"
#include "tables/enginefandata.h"
#include "tables/engineoptiondata.h"
#include "tables/fleetdata.h"
#include "tables/identificationdata.h"
#include "tables/optiondata.h"
#include "tables/torquelimitdata.h"
#include "tables/unprotecteddata.h"
#include "tables/vehicledata.h"

#include "forms/msgbox.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstring>

namespace tvx3::records {

namespace {

namespace Option = tables::OptionData;
namespace Ident = tables::IdentificationData;
namespace Customer = tables::EngineCustomerData;
namespace EngineOption = tables::EngineOptionData;

// One line of the page: its caption at x, row; the value label, or none when the screen
// rewrites the caption label itself.
struct Line {
    // The key by which the rest of the code addresses the line. The caption label's object name is
    // "cap" followed by it, so E1 has the label capE1; a renamed key must be changed in the calls
    // to show, setLineVisible and lineUse too.
    const char* item;
    const char* caption;
    int x;
    int row;
    const char* value = nullptr;
    // The value label stands beside the caption; 0: 2100 beside a value, 3600 for a line the
    // screen rewrites whole.
    int captionWidth = 0;
    // Used only with a value label. The longer texts set their own width, up to the page's edge.
    int valueWidth = 1500;
};

// The page's right edge inside the left frame.
constexpr int PageRight = 7455;

// Positions and widths follow from the rows. V5 starts at 3600 with a caption of 2100, so its
// value stands at 5700 and gets 7455 - 5700 = 1755. O23 has a caption of 2805 from 3960, so its
// value stands at 6765 and gets 690. A row without a value name must be given its whole text,
// caption included, whenever it is rewritten.
constexpr Line Lines[] = {
    {"E1", "EECU Software Version:", 360, 240, "Label16(2)"},
    {"E2", "EECU Data File No.:", 360, 480, "Label16(1)"},
    {"E3", "EECU Serial No.:", 360, 720, "Label16(0)"},
    {"E4", "Engine Serial No.:", 360, 960, "Label16(3)"},
    {"E5", "Rated Power: ", 360, 1200, "Label16(4)"},
    {"E6", "Rated Speed:", 360, 1440, "Label16(5)"},
    {"E7", "Model:", 360, 1680, "Label16(6)"},
    {"V1", "VECU Software Version:", 3600, 240, "Label16(7)"},
    {"V2", "VECU Data File No.:", 3600, 480, "Label16(8)"},
    {"V3", "VECU Serial No.:", 3600, 720, "Label16(9)"},
    {"V4", "Vehicle Serial No.:", 3600, 960, "Label16(11)"},
    {"V5", "Vehicle Identification:", 3600, 1200, "Label16(10)", 2100, PageRight - 5700},
    {"V6", "Unit Number:", 3600, 1440, "Label16(12)"},
    {"V7", "Engine:", 3600, 1680},
    {"O1", "Transmission Temp. Src:", 240, 2640, "Label16(13)", 2100, 1575}, // its longest text
    {"O2", "Fuel Temperature Sensor:", 240, 2880, "Label16(14)"},
    {"O3", "Engine Oil Temp. Sensor:", 240, 3120, "Label16(15)"},
    {"O4", "FR Axle Temp. Sensor:", 240, 3360, "Label16(16)"},
    {"O5", "RR Axle Temp. Sensor:", 240, 3600, "Label16(17)"},
    {"O6", "Exhaust Temp. Sensor:", 240, 3840, "Label16(18)"},
    {"O7", "Engine Oil Level Sensor:", 240, 4080, "Label16(19)"},
    {"O8", "Ambient Air Temp Sensor:", 240, 4320},
    {"O9", "Super 10 Top 2:", 240, 4560},
    {"O10", "Transmission Model:", 240, 4800},
    {"O11", "Air Conditioning:", 240, 5040},
    {"O12", "Predictive Oil Change:", 240, 5280},
    {"O13", "Sentrix Features:", 240, 5520},
    {"O14", "ABS Type:", 240, 5760},
    {"O15", "Engine Brake:", 240, 6000},
    // A row of its own under both columns: its texts are longer than a column.
    {"O16", "Variable Viscous Fan Size:", 240, 6480, nullptr, PageRight - 240},
    {"O17", "Fuel Level Sensor: ", 3960, 2640, "Label16(20)"},
    {"O18", "Boost Pressure Sensor:", 3960, 2880, "lblBPSValue"},
    {"O19", "Humidity Sensor:", 3960, 3120, "lblHSValue"},
    {"O20", "Max High Idle Speed:", 3960, 3360, "Label16(21)"},
    {"O21", "Governor Cut-in Speed:", 3960, 3600, "Label16(22)"},
    {"O22", "Governor Type:", 3960, 3840, "Label16(25)"},
    {"O23", "Use J1939 Tail Shaft Spd forVeh Spd:", 3960, 4080, "Label16(23)", 2805,
     PageRight - 6765},
    {"O24", "Smart Fan Installed:", 3960, 4320, "Label16(24)"},
    {"O25", "Brake Pad Sensors:", 3960, 4560},
    {"O26", "Maintenance Lamp:", 3960, 4800},
    {"O27", "Enable Cruise with Vorad Fault:", 3960, 5040, "lblVoradYes", 2325, PageRight - 6285},
    {"O28", "5th Wheel/Air Suspension:", 3960, 5280},
    {"O29", "Ultrashift Transmission:", 3960, 5520},
    {"O30", "", 4200, 5760},
    {"O31", "", 4200, 6000},
    {"O32", "Trans Gear Position on J1939: ", 3960, 6240},
};

// The caption's width, up to the page's edge at the latest.
constexpr int captionWidth(const Line& l) {
    // A width set in the row wins over both defaults, as with the 2325 of O27.
    if (l.captionWidth != 0)
        return l.captionWidth;
    // Without a value label a line in the left column at 240 gets the full 3600, while one at 3960
    // is cut to 7455 - 3960 = 3495.
    return l.value ? 2100 : std::min(3600, PageRight - l.x);
}

// Lines hidden until an activation shows them.
constexpr const char* HiddenByDesign[] = {"O15", "O16", "O25", "O26", "O27",
                                          "O28", "O29", "O30", "O31", "O32"};

struct CodeText {
    int code;
    const char* text;
};

// The customer table's bytes mark a fitted sensor with 1, the option table's sensor bytes with 2.
// The two lists are therefore not interchangeable: a 2 looked up here finds no row.
constexpr CodeText InstalledOneZero[] = {{0, "Not Installed"}, {1, "Installed"}};
constexpr CodeText InstalledTwoZero[] = {{0, "Not Installed"}, {2, "Installed"}};
// The codes are not contiguous: 3, 4 and 5 have no row, and for them the line keeps the text it
// had.
constexpr CodeText TransTempSources[] = {{0, "None"},
                                         {1, "Allison Sump Sensor"},
                                         {2, "External Oil Sensor"},
                                         {6, "Ext Oil+Allison Snsrs"}};
constexpr CodeText SmartFans[] = {{0, "Not Installed"}, {1, "ON/OFF"}, {2, "Variable Viscous"}};
constexpr CodeText YesNo[] = {{0, "No"}, {1, "Yes"}};
constexpr CodeText AbsTypes[] = {{0, "None"},
                                 {1, "Wabco/Meritor"},
                                 {2, "Eaton/Bosch"},
                                 {3, "Allied Signal/Bendix"},
                                 {4, "Midland"}};
// Here 3 has no row, and the caller shows such a code as Unknown.
constexpr CodeText AirSuspensionInputs[] = {
    {0, "Not Installed"}, {1, "VJ1-10"}, {2, "VJ2-10 PTO2"}, {4, "VJ1-16"}};

// The text of a code; null when no row matches.
template <std::size_t N> const char* codeText(const CodeText (&rows)[N], int code) {
    // The caller decides what a null means: most leave the label as it is, while the ABS type and
    // the air suspension input write Unknown.
    for (const CodeText& r : rows)
        if (r.code == code)
            return r.text;
    return nullptr;
}

bool containsNoCase(const std::string& text, const char* part) {
    return QString::fromStdString(text).contains(part, Qt::CaseInsensitive);
}

// Bytes as characters: zero bytes blank, or the text ending at the first zero byte.
QString characters(const std::vector<std::uint8_t>& bytes, bool blanksForZeros) {
    // The bytes 41 00 42 become "A B" when zeros are blanked and "A" when the text ends at the
    // first zero. Serial numbers use the first way, the unit number and the transmission model the
    // second.
    std::string s;
    for (std::uint8_t b : bytes) {
        if (b == 0 && !blanksForZeros)
            break;
        s += b == 0 ? ' ' : static_cast<char>(b);
    }
    // The size is passed along, so the conversion does not look for a terminator, and each byte
    // becomes one character.
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// A Dalcore id text (software id or component id) of the engine controller.
std::string engineIdText(bool software) {
    constexpr int MaxId = 50;
    // The exports' own types (the component id's are alike): a call through another is undefined.
    using LenFn = decltype(::getSoftwareIDLen);
    using GetFn = decltype(::getSoftwareID);
    // The export is looked up by name at run time. If either of the pair is not found, the result
    // is an empty text, which the callers treat like an id that has not arrived yet.
    auto* len = session::dalcoreExport<LenFn>(software ? "getSoftwareIDLen" : "getComponentIDLen");
    auto* get = session::dalcoreExport<GetFn>(software ? "getSoftwareID" : "getComponentID");
    if (!len || !get)
        return {};
    // The library's length is capped at the buffer's 50 bytes before it is used as the size to
    // fetch. Zero or a negative length counts as no id.
    const int length = std::min<int>(len(session::EecuMid), MaxId);
    if (length <= 0)
        return {};
    std::array<std::uint8_t, MaxId> buffer{};
    const int n = get(session::EecuMid, static_cast<std::int16_t>(length), buffer.data());
    if (n <= 0)
        return {};
    // The count that comes back is limited to the length asked for, so a larger count cannot take
    // the copy past the buffer.
    return std::string(buffer.begin(), buffer.begin() + std::min(n, length));
}

void clearEngineId(const char* name) {
    using ClearFn = decltype(::clearSoftwareID); // and clearComponentID
    // Without the export nothing is cleared and no message is given.
    if (auto* f = session::dalcoreExport<ClearFn>(name))
        f(session::EecuMid);
}

// Splits at each star and keeps empty fields: "A**C" gives "A", "" and "C". The result has at
// least one field, since a text without a star comes back whole.
std::vector<std::string> starFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t star; (star = text.find('*', from)) != std::string::npos; from = star + 1)
        fields.push_back(text.substr(from, star - from));
    fields.push_back(text.substr(from));
    return fields;
}

constexpr int InfoEngineSpeedEntry = 111;
constexpr int GovernorTypeEntry = 146;
// The parameter numbers serve both for the request and for the later reading; the two ratings also
// index the scale list with theirs.
constexpr int SoftwareIdPid = 234;
constexpr int ComponentIdPid = 243;
constexpr int RatedPowerPid = 166;
constexpr int RatedSpeedPid = 189;
// The limit for the software id on its own, and for the component id and the rated speed together,
// which share one counter.
constexpr int IdLooks = 5;

} // namespace

// Creates the labels from the line table, then the message box and the buttons. No controller is
// read here; the values come with Form_Activate.
VehicleInfo::VehicleInfo(MDIMain& main) : Screen(main) {
    setObjectName("VehicleInfo");
    QFont font("Arial");
    font.setPointSizeF(8.25);
    setFont(font);
    auto* left = placed<QWidget>(this, "LeftFrame", {-120, 0, 7575, 6855});
    auto* buttons = placed<QWidget>(this, "ButtonFrame", {7560, 0, 2055, 6855});
    setColumns(left, buttons);
    QFont heading = font;
    heading.setBold(true);
    heading.setUnderline(true);
    for (const auto& [name, text, x, y] :
         {std::tuple{"lblEngine", "Engine:", 960, 0}, std::tuple{"lblVehicle", "Vehicle:", 4440, 0},
          std::tuple{"lblOptions", "Options:", 2880, 2400}}) {
        auto* h = placed<QLabel>(left, name, {x, y, 1200, 240});
        h->setText(text);
        h->setFont(heading);
    }
    for (const Line& l : Lines) {
        // The object name is the link between the table and the label: field and setLineVisible
        // find the label again by it.
        auto* caption = placed<QLabel>(left, (QString("cap") + l.item).toLatin1().constData(),
                                       {l.x, l.row, captionWidth(l), 240});
        caption->setText(l.caption);
        if (l.value)
            placed<QLabel>(left, l.value, {l.x + captionWidth(l), l.row, l.valueWidth, 240});
    }
    // This text is written once. Afterwards the activation only shows or hides the line.
    if (QLabel* yes = field("O27"))
        yes->setText("Yes");
    for (const char* item : HiddenByDesign)
        setLineVisible(item, false);
    // The box takes the space between the identification rows, the last of which stands at 1680,
    // and the Options heading at 2400. It stays hidden unless torqueLimitGearMessage has something
    // to say.
    txtTLGMsg_ = placed<QPlainTextEdit>(left, "txtTLGMsg", {360, 1920, 7095, 495});
    txtTLGMsg_->setReadOnly(true);
    txtTLGMsg_->setFrameShape(QFrame::NoFrame);
    QFont messageFont("Arial");
    messageFont.setPointSizeF(8.25);
    messageFont.setBold(true);
    txtTLGMsg_->setFont(messageFont);
    txtTLGMsg_->hide();

    QFont buttonFont("Arial");
    buttonFont.setPointSizeF(9.75);
    GovernorType_ = placed<QPushButton>(buttons, "GovernorType", {120, 240, 1815, 450});
    GovernorType_->setText("GovernorType");
    Back_ = placed<QPushButton>(buttons, "Back", {120, 1080, 1815, 450});
    Back_->setText("Back");
    cmdDrvIncInfo_ = placed<QPushButton>(buttons, "cmdDrvIncInfo", {120, 1920, 1815, 570});
    cmdDrvIncInfo_->setText("Driver Incentive\nInformation"); // on two lines, as it fits
    for (QPushButton* b : {GovernorType_, Back_, cmdDrvIncInfo_})
        b->setFont(buttonFont);
    // Stays hidden and disabled until CheckDriverIncentive finds the feature switched on.
    cmdDrvIncInfo_->hide();
    cmdDrvIncInfo_->setEnabled(false);
    setHint(Back_, "Back", -1, OnFocus::HintAndHelp);
    setHint(GovernorType_, "Governor Type", 166, OnFocus::HintAndHelp);
    setPromptArea(buttons, AreaText::Empty);
    connect(Back_, &QPushButton::clicked, this, &VehicleInfo::Back_Click);
    connect(GovernorType_, &QPushButton::clicked, this, &VehicleInfo::GovernorType_Click);
    connect(cmdDrvIncInfo_, &QPushButton::clicked, this, &VehicleInfo::cmdDrvIncInfo_Click);
    main.setmessage(QString::fromStdString(programData().PromptText));
}

VehicleInfo::~VehicleInfo() {
    // The incentive window is created without this screen as its parent, so it has to be closed
    // explicitly here, also when the screen goes without Form_Unload having run.
    if (incentive_)
        incentive_->close();
}

// Gives the label that carries the line's answer: the value label if the row names one, otherwise
// the caption itself. An unknown key gives null, which show and setLineVisible pass over.
QLabel* VehicleInfo::field(const char* item) const {
    for (const Line& l : Lines)
        if (std::strcmp(l.item, item) == 0)
            return findChild<QLabel*>(l.value ? QString(l.value) : QString("cap") + item);
    return nullptr;
}

// For a row without a value label this replaces the caption. The text must then hold the caption
// as well, as the calls for V7, O8 or O16 do, with blanks to set the answer apart.
void VehicleInfo::show(const char* item, const QString& text) {
    if (QLabel* f = field(item))
        f->setText(text);
}

// A row without a value label has both lookups end at the same label, so the second call merely
// repeats the first.
void VehicleInfo::setLineVisible(const char* item, bool on) {
    if (auto* caption = findChild<QLabel*>(QString("cap") + item))
        caption->setVisible(on);
    if (QLabel* f = field(item))
        f->setVisible(on);
}

// A read that the reader skipped gives no message of its own, so the message already on the status
// line stays readable.
void VehicleInfo::fail(const QString& text) {
    if (!reads_.lastSkipped())
        main().setmessage(text);
}

// A wait of the screen, its buttons shown disabled meanwhile.
class VehicleInfo::Busy {
public:
    // The wait begins before the buttons are disabled, as members are built before the
    // constructor's body runs. At the end it is the other way round: the destructor's body enables
    // the buttons first, then the wait member ends.
    explicit Busy(VehicleInfo& screen) : screen_(screen), wait_(screen) { screen_.setBusy(true); }
    ~Busy() { screen_.setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    VehicleInfo& screen_;
    Wait wait_;
};

// The incentive button is enabled again only if it has not been hidden. Visibility is asked
// relative to this screen, so the answer does not depend on whether the screen itself is showing
// at the moment.
void VehicleInfo::setBusy(bool busy) {
    Back_->setEnabled(!busy);
    GovernorType_->setEnabled(!busy);
    if (busy)
        cmdDrvIncInfo_->setEnabled(false);
    else
        cmdDrvIncInfo_->setEnabled(cmdDrvIncInfo_->isVisibleTo(this));
}

// Status 0 means success; any other status becomes an empty result, so a caller cannot mistake a
// failed read for a byte of value 0.
std::optional<std::uint8_t> VehicleInfo::entryByte(int entry) {
    std::array<std::uint8_t, 1> b{};
    if (reads_.ramMonitor(entry, 1, b) != 0)
        return std::nullopt;
    return b[0];
}

std::optional<VehicleInfo::Bytes> VehicleInfo::vecuBytes(std::optional<std::uint8_t> table,
                                                         int offset, int length) {
    // Without its table number no table is read in its place.
    if (!table) {
        // Records the read as not made, because the reader itself is never called on this path.
        reads_.noteUnmade();
        return std::nullopt;
    }
    // On success the result holds exactly the requested length, so callers may index it up to
    // length - 1 without a check.
    Bytes b(static_cast<std::size_t>(length), 0);
    if (reads_.table(*table, offset, length, b) != 0)
        return std::nullopt;
    return b;
}

// Engine tables are addressed by a fixed table number. The VECU tables in vecuBytes need a number
// that was read from the controller first.
std::optional<std::uint8_t> VehicleInfo::engineByte(int table, int offset) {
    std::array<std::uint8_t, 1> b{};
    if (reads_.engineTable(table, offset, 1, b) != 0)
        return std::nullopt;
    return b[0];
}

// Any nonzero byte counts as Min-Max, which includes the 16 that GovernorType_Click writes.
QString VehicleInfo::governorTypeText(std::uint8_t value) const {
    return value != 0 ? "Min-Max" : "All-Speed";
}

void VehicleInfo::Form_Activate() {
    auto& s = session::sessionState();
    // The facts are taken afresh at each activation, as lineUse decides by them which lines are
    // read, hidden or not applicable. The part number among them is replaced later if the engine
    // sends its software id.
    facts_ = {softwareStep(), otherMakeEngine(), programData().AdvancedEngine, s.EecuSoftwarePart,
              s.EecuPartField3};
    // A fresh reader, so that skipping which began in an earlier activation does not carry over
    // into this one.
    reads_ = {};
    // Declared before the busy state and so destroyed after it: the buttons are enabled again
    // first, then the link ends.
    const session::LinkOn linkOn{session::EecuMid, session::VecuMid};
    const Busy busy(*this);
    txtTLGMsg_->hide();
    GovernorType_->setVisible(lineUse("GovernorType", facts_) == LineUse::Read);

    // Cleared before the requests go out, so that clearing cannot discard their answers. The
    // answers are collected much later, in readEngineIds, and have the vehicle block's reading
    // time to arrive.
    clearEngineId("clearSoftwareID");
    clearEngineId("clearComponentID");
    for (int pid : {SoftwareIdPid, ComponentIdPid, RatedPowerPid, RatedSpeedPid})
        session::dal::requestData(session::EecuMid, session::ToolMid,
                                  static_cast<std::uint32_t>(pid));

    // Runs in step with the list of entries below. The null belongs to the fleet data entry: its
    // number is read, and a failure reported, but it is not kept.
    std::optional<std::uint8_t>* tables[] = {&identTable_, &optionTable_, &vehicleTable_, nullptr};
    int i = 0;
    for (int entry :
         {Ident::Entry, Option::Entry, tables::VehicleData::Entry, tables::FleetData::Entry}) {
        const auto number = entryByte(entry);
        if (!number)
            fail(QStringLiteral("Failed to read from RAM monitor - ID  %1").arg(entry));
        // A failed read stores an empty number, which also removes the one from an earlier
        // activation. vecuBytes then refuses the table.
        if (tables[i])
            *tables[i] = number;
        ++i;
    }
    // Not done when the reader has gone silent or a close is pending. Form_Unload holds the
    // counterpart, restore.
    if (!reads_.silent() && !session::CloseHeld())
        tripCodes_.switchOff();

    // Comes first for both kinds of engine, as its values do not depend on the engine's make.
    readVehicleBlock();
    if (facts_.otherMakeEngine)
        otherMakeAnswers();
    else
        readOwnEngineOptions();
}

// A failed read blanks the line for most values, so a value from an earlier activation is not
// taken for a current one. The reads are independent: one that fails does not end the block.
void VehicleInfo::readVehicleBlock() {
    if (const auto unit = vecuBytes(vehicleTable_, tables::VehicleData::UnitId.offset,
                                    tables::VehicleData::UnitId.length)) {
        show("V6", characters(*unit, false));
    } else {
        fail("Failed to read unit number");
        show("V6", "");
    }
    // The version is already in the session state, so nothing is read here. It ends before the
    // first FF byte, so "12" followed by FF shows as "12"; without such a byte the label is left
    // alone.
    const std::string& version = session::sessionState().VecuSoftwareVersion;
    if (const auto end = version.find('\xFF'); end != std::string::npos)
        show("V1", QString::fromLatin1(version.substr(0, end).c_str()));
    Bytes dataFile(10, 0);
    // Ten entries of one byte each, from 357 to 366. They follow directly on the vehicle serial
    // number in 345 to 350 and the engine serial number in 351 to 356.
    if (reads_.ramMonitorRange(357, 10, 10, dataFile) == 0) {
        show("V2", characters(dataFile, true));
    } else {
        fail("Failed to read DataFile number");
        show("V2", "");
    }
    if (const auto serial = vecuBytes(identTable_, Ident::ControllerSerial.offset,
                                      Ident::ControllerSerial.length)) {
        show("V3", characters(*serial, true));
    } else {
        fail("Failed to read VECU Serial Number");
        show("V3", "");
    }
    if (const auto vin = vecuBytes(identTable_, Ident::VehicleId.offset, Ident::VehicleId.length)) {
        show("V5", characters(*vin, true));
    } else {
        fail("Failed to read VIN");
        show("V5", "");
    }
    Bytes vehicleSerial(6, 0);
    if (reads_.ramMonitorRange(345, 6, 6, vehicleSerial) == 0) {
        show("V4", characters(vehicleSerial, true));
    } else {
        fail("Failed to read vehicle serial number");
        show("V4", "");
    }
    // Two cases leave the label as it is: a code without a row, which gives no message, and a
    // failed read, which does.
    if (const auto b = vecuBytes(optionTable_, Option::TransTempSource.offset, 1)) {
        if (const char* t = codeText(TransTempSources, (*b)[0]))
            show("O1", t);
    } else {
        fail("Failed to read transmission temperature source");
    }
    // This number comes from the RAM monitor and not from an engine table, so it is read for
    // another make's engine too. That is why E4 is not among the N/A lines of otherMakeAnswers.
    Bytes engineSerial(6, 0);
    if (reads_.ramMonitorRange(351, 6, 6, engineSerial) == 0) {
        show("E4", characters(engineSerial, true));
    } else {
        fail("Failed to read engine serial number");
        show("E4", "");
    }
}

// Fills the engine's lines without reading anything. The listed lines with a value label get a
// bare N/A; the ones below have none and get their whole text, with blanks between caption and
// answer.
void VehicleInfo::otherMakeAnswers() {
    for (const char* item : {"E1", "E2", "E3", "E5", "E6", "E7", "O2", "O3", "O4", "O5", "O6", "O7",
                             "O17", "O20", "O21", "O22", "O23", "O24", "O18"})
        show(item, "N/A");
    show("V7", "Engine:" + QString(32, ' ') + "Cummins Engine");
    show("O9", "Super 10 Top 2:" + QString(19, ' ') + " N/A");
    show("O8", "Ambient Air Temp Sensor:    N/A");
    for (const char* item : {"O10", "O27", "O11", "O12", "O13", "O14", "O25", "O26"})
        setLineVisible(item, false);
}

void VehicleInfo::readEngineIds() {
    // The software id: up to five looks, each after a new request.
    bool haveId = false;
    for (int looks = 0; looks < IdLooks && !haveId; ++looks) {
        const std::string text = engineIdText(true);
        // A text without a star is treated as not yet received, since the fields could not be told
        // apart.
        if (!text.empty() && text.find('*') != std::string::npos) {
            const auto f = starFields(text);
            // A field the engine did not send reads as empty, so a short id blanks the remaining
            // lines instead of reaching past the list.
            const auto at = [&f](std::size_t k) { return k < f.size() ? f[k] : std::string(); };
            // The fields are software part, model, data file, governor cut-in and high idle speed.
            // "A*B*C*1900*21005" shows the part 7QZA, model B, data file 7QZC, cut-in 1900 and,
            // cut to four characters, high idle 2100.
            const std::string part = "7QZ" + at(0);
            show("E1", QString::fromLatin1(part.c_str()));
            // Kept in the session state and in this activation's facts, because the sensor tables,
            // lineUse and the torque limit check go by the part number from here on.
            session::sessionState().EecuSoftwarePart = part;
            facts_.eecuPart = part;
            show("E7", QString::fromLatin1(at(1).c_str()));
            show("E2", QString::fromLatin1(("7QZ" + at(2)).c_str()));
            show("O21", QString::fromLatin1(at(3).c_str()));
            show("O20", QString::fromLatin1(at(4).substr(0, 4).c_str()));
            haveId = true;
            break;
        }
        session::dal::requestData(session::EecuMid, session::ToolMid, SoftwareIdPid);
        session::PumpEvents();
        session::DelayWithEvents(500);
    }
    if (!haveId)
        main().setmessage("Failed to read software ID");

    // The count is not reset between the component id and the rated speed below, so misses here
    // use up retries there.
    componentLooks_ = 0;
    std::string component;
    while (componentLooks_ < IdLooks) {
        component = engineIdText(false);
        if (!component.empty())
            break;
        ++componentLooks_;
        session::dal::requestData(session::EecuMid, session::ToolMid, ComponentIdPid);
        session::PumpEvents();
        session::DelayWithEvents(500);
    }
    // Five misses mean that no text came; any earlier success leaves the count below the limit.
    if (componentLooks_ >= IdLooks) {
        show("E3", "N/A");
        main().setmessage("Failed to read component ID");
    } else {
        // Drops everything up to the second star: "A*B*12345" leaves "12345". With a single star
        // the text after it stays, and without one the whole text. At most 14 characters are then
        // shown.
        for (int cut = 0; cut < 2; ++cut)
            if (const auto star = component.find('*'); star != std::string::npos)
                component.erase(0, star + 1);
        show("E3", QString::fromLatin1(component.substr(0, 14).c_str()));
    }

    ::livedata::DalcoreLiveSource source;
    const auto& scales = programData().PidScales;
    const auto& power = scales[RatedPowerPid];
    const bool metric = session::sessionState().settings.MetricUnits;
    const auto rating = [&source](int pid) { return source.readPID(session::EecuMid, pid); };
    // Power follows the units setting; the rated speed below uses the English factor in both
    // cases.
    show("E5", QString::fromStdString(ratingText(
                   rating(RatedPowerPid), metric ? power.MetricFactor : power.EnglishFactor)));
    std::int32_t speed = rating(RatedSpeedPid);
    // Asks again while no rating has been received. If the component id came at the first look,
    // four retries are possible; after three misses there, one is left; after five, none.
    while (receivedRating(speed) == 0 && ++componentLooks_ < IdLooks) {
        session::dal::requestData(session::EecuMid, session::ToolMid, RatedSpeedPid);
        session::DelayWithEvents(100);
        speed = rating(RatedSpeedPid);
    }
    show("E6", QString::fromStdString(ratingText(speed, scales[RatedSpeedPid].EnglishFactor)));
}

void VehicleInfo::readOwnEngineOptions() {
    // The same item stands at different offsets in the two engine families, so the customer
    // offsets are taken from this layout, apart from the engine brake's, which is common to both.
    const auto& layout = Customer::layoutOf(facts_.advancedEngine ? Customer::Family::Edc7
                                                                  : Customer::Family::Earlier);
    // Both helpers give an empty result on failure but differ in type: this one gives a vector of
    // one byte from the VECU, the next a plain byte from the engine.
    const auto optionByte = [this](int offset) { return vecuBytes(optionTable_, offset, 1); };
    const auto customer = [this](int offset) { return engineByte(Customer::TableNumber, offset); };

    if (const auto g = entryByte(GovernorTypeEntry))
        show("O22", governorTypeText(*g));
    else
        fail("Failed to read governor type");
    if (const auto b = optionByte(Option::Allison.offset)) {
        if (const char* t = codeText(YesNo, (*b)[0]))
            show("O23", t);
    } else {
        fail("Failed to read tail shaft speed sensor installed");
    }
    // For an advanced engine the sensor is stated as fitted without a read.
    if (facts_.advancedEngine) {
        show("O2", "Installed");
    } else if (const auto b = customer(layout.fuelTemperatureSensor)) {
        if (const char* t = codeText(InstalledOneZero, *b))
            show("O2", t);
    } else {
        fail("Failed to read fuel temperature sensor installed");
    }
    if (const auto b = customer(layout.oilTemperatureSensor)) {
        if (const char* t = codeText(InstalledOneZero, *b))
            show("O3", t);
    } else {
        fail("Failed to read engine oil tempature sensor installed");
    }
    if (const auto b = customer(layout.oilLevelSensor)) {
        if (const char* t = codeText(InstalledOneZero, *b))
            show("O7", t);
    } else {
        fail("Failed to read engine oil level sensor installed");
    }
    show("V7", "Engine:" + QString(33, ' ') + "Kelvor Engine");
    if (const auto b = customer(layout.smartFan)) {
        if (const char* t = codeText(SmartFans, *b))
            show("O24", t);
    } else {
        fail("Failed to read smart fan installed");
    }
    // Comes from the program's own data, not from a controller, so it cannot fail.
    show("O9", "Super 10 Top 2:" + QString(19, ' ') +
                   (programData().Super10Trans ? " Installed" : " Not Installed"));

    // Has to stand before the lines below: it may replace the part number by which they choose
    // their offsets and decide whether they apply.
    readEngineIds();

    struct Sensor {
        const char* item;
        const tables::Parameter& byte;
        const char* failure;
    };
    const Sensor sensors[] = {
        {"O4", Option::FrAxleTempSensor, "Failed to read FR Axle Temperature"},
        {"O5", Option::RrAxleTempSensor, "Failed to read RR Axle Temperature"},
        {"O6", Option::ExhaustTempSensor, "Failed to read Exhaust Temperature"},
        {"O17", Option::FuelLevelSensor, "Failed to read Fuel Level Sensor"},
    };
    // A line that does not apply gets N/A without a read. Otherwise 0 and 2 have texts, and any
    // other code leaves the label unchanged.
    for (const Sensor& sensor : sensors) {
        if (lineUse(sensor.item, facts_) == LineUse::NotApplicable) {
            show(sensor.item, "N/A");
        } else if (const auto b = optionByte(sensor.byte.offset)) {
            if (const char* t = codeText(InstalledTwoZero, (*b)[0]))
                show(sensor.item, t);
        } else {
            fail(sensor.failure);
        }
    }

    // The two lines go together: where the model is hidden, the cruise line is hidden as well and
    // its two bytes are not read.
    if (lineUse("O10", facts_) == LineUse::Hidden) {
        setLineVisible("O10", false);
        setLineVisible("O27", false);
    } else {
        setLineVisible("O10", true);
        if (const auto model = vecuBytes(identTable_, Ident::TransmissionModel.offset,
                                         Ident::TransmissionModel.length))
            show("O10", "Transmission Model: " + characters(*model, false));
        else
            fail("Failed to read transmission model");
        std::uint8_t vorad = 0;
        std::uint8_t active = 0;
        if (const auto v = entryByte(588))
            vorad = *v;
        else
            fail("Failed to read Vorad Fault Detected");
        if (const auto a = entryByte(582))
            active = *a;
        else
            fail("Failed to read active cruise detected");
        // Shown when a bit is set in vorad and clear in active. With vorad 1 and active 0 the
        // result is 1 and the line appears; with both 1 it is 0 and the line is hidden.
        setLineVisible("O27", (static_cast<std::uint8_t>(~active) & vorad) != 0);
    }

    // The usual answers are written first, so the steps below write only where a byte says
    // otherwise, and no answer from an earlier activation remains.
    show("O18", "Not Installed");
    show("O8", "Ambient Air Temp Sensor:    Not Installed");
    show("O11", "Air Conditioning:                   Installed");
    if (lineUse("O11", facts_) == LineUse::Hidden) {
        setLineVisible("O11", false);
    } else {
        setLineVisible("O11", true);
        // This byte has the opposite sense of the others: 1 means that there is no air
        // conditioning, so the text set above is replaced only then.
        if (const auto b = customer(layout.noAirConditioning)) {
            if (*b == 1)
                show("O11", "Air Conditioning:                   Not Installed");
        } else {
            fail("Failed to read A/C Installed");
        }
    }
    if (facts_.advancedEngine) {
        show("O18", "Installed");
        show("O8", "Ambient Air Temp Sensor:    Installed");
        show("O19", "Installed");
    } else {
        // The first row whose part text occurs in the engine's part number supplies both offsets,
        // and the search ends there. If two rows could match, the more specific one has to stand
        // first. Without a matching row the texts set above remain.
        for (const auto& row : EngineOption::SensorOptionsByPart) {
            if (!containsNoCase(facts_.eecuPart, row.part))
                continue;
            if (const auto b = engineByte(EngineOption::TableNumber, row.boostPressure)) {
                if (*b == 1)
                    show("O18", "Installed");
            } else {
                fail("Failed to read boost pressure sensor");
            }
            if (const auto b = engineByte(EngineOption::TableNumber, row.ambientAirTemperature)) {
                if (*b == 1)
                    show("O8", "Ambient Air Temp Sensor:    Installed");
            } else {
                fail("Failed to read ambient air temperature sensor");
            }
            break;
        }
        // The humidity byte is read only for part numbers containing this text; the other engines
        // of this branch get N/A.
        if (containsNoCase(facts_.eecuPart, "7QZ375")) {
            const auto b = engineByte(EngineOption::TableNumber, EngineOption::HumiditySensor);
            show("O19", b && *b == 1 ? "Installed" : "Not Installed");
        } else {
            show("O19", "N/A");
        }
    }

    // Default texts again, which readOptions replaces where a feature byte is set.
    show("O13", "Sentrix Features:            Not Installed");
    show("O12", "Predictive Oil Change:          Not Installed");
    show("O25", "Brake Pad Sensors:             Not Installed");
    show("O26", "Maintenance Lamp:              Not Installed");
    if (lineUse("O13", facts_) == LineUse::Hidden) {
        for (const char* item : {"O13", "O12", "O14"})
            setLineVisible(item, false);
    } else {
        readOptions();
    }
    if (lineUse("O28", facts_) == LineUse::Hidden) {
        setLineVisible("O28", false);
        setLineVisible("O15", false);
    } else {
        // Called in this branch only, so where these lines are hidden the incentive button is not
        // newly decided.
        CheckDriverIncentive();
        // Finds its table through the entry and not through the number kept in optionTable_. The
        // first byte of the text is the code.
        const session::TableText air = reads_.fromTable(
            Option::Entry, Option::AirSuspensionInput.offset, Option::AirSuspensionInputReadLength);
        if (air && !air.text.empty()) {
            const char* t = codeText(AirSuspensionInputs, static_cast<unsigned char>(air.text[0]));
            show("O28", QString("Air Suspension Input:  ") + (t ? t : "Unknown"));
        }
        setLineVisible("O28", true);
        // Zero settles the matter. Another value is enough for an earlier engine, while an
        // advanced one needs the second byte to tell which type of brake is fitted.
        if (const auto brake = customer(Customer::EngineBrakeInstalled)) {
            if (*brake == 0) {
                show("O15", "Engine Brake:                      Not Installed");
            } else if (!facts_.advancedEngine) {
                show("O15", "Engine Brake:                       Installed");
            } else if (const auto veltrig = customer(layout.veltrig)) {
                show("O15", *veltrig != 0 ? "Engine Brake Type:                  Veltrig Installed"
                                          : "Engine Brake Type:                  Jake Installed");
            } else {
                fail("Failed to read Engine Brake Type");
            }
        } else {
            fail("Failed to read Engine Brake Installed");
        }
        setLineVisible("O15", true);
    }
    // These five lines start hidden and are shown together, before their reads, so a failed read
    // leaves its line visible with the text it had.
    if (lineUse("O16", facts_) == LineUse::Read) {
        for (const char* item : {"O16", "O29", "O30", "O31", "O32"})
            setLineVisible(item, true);
        if (const auto fan = engineByte(tables::EngineFanData::TableNumber,
                                        tables::EngineFanData::ViscousFanSize))
            show("O16", *fan != 0 ? "Variable Viscous Fan Size: Other - ZRV with EK      "
                                  : "Variable Viscous Fan Size: STD Fan - non-ZRV with EK");
        else
            fail("Failed to read Variable Viscous Fan Size");
        // Before step 76 entry 799 is not read at all, and the line says that this version does
        // not support it.
        if (!fromStep(76)) {
            show("O30", "VECU: Not supported in this VECU version");
        } else if (const auto u = entryByte(799)) {
            show("O30", *u != 0 ? "VECU: Installed" : "VECU: Not installed");
        } else {
            fail("Failed to read VECU Ultrashift status");
        }
        if (const auto u =
                engineByte(EngineOption::TableNumber, EngineOption::UltrashiftConfigured))
            show("O31", *u != 0 ? "EECU: Installed" : "EECU: Not installed");
        else
            fail("Failed to read EECU Ultrashift status");
        if (const auto g =
                engineByte(EngineOption::TableNumber, EngineOption::TransGearPositionOnJ1939))
            show("O32", *g != 0 ? "Trans Gear Position on J1939: Installed"
                                : "Trans Gear Position on J1939: Not installed");
        else
            fail("Failed to read Transmission Gear Position on J1939");
    }
    // Comes last because its check needs the part number that readEngineIds may have replaced.
    torqueLimitGearMessage();
}

// Shows each line after its read whether or not that succeeded. For the first and the third
// feature one byte tells whether it is installed, and only if it is does a second read tell
// whether it is enabled.
void VehicleInfo::readOptions() {
    if (const auto sentrix = entryByte(733)) {
        if (*sentrix != 0) {
            if (const auto enabled = entryByte(738))
                show("O13", *enabled != 0 ? "Sentrix Features:            Installed/Enabled"
                                          : "Sentrix Features:            Installed/Disabled");
            else
                fail("Failed to read Sentix Feature in Fleet Data");
        }
    } else {
        fail("Failed to read Sentrix Feature");
    }
    setLineVisible("O13", true);
    if (const auto pads = entryByte(737)) {
        if (*pads != 0)
            show("O25", "Brake Pad Sensors:             Installed");
    } else {
        fail("Failed to read brake pad sensors installed");
    }
    setLineVisible("O25", true);
    if (const auto poc = vecuBytes(optionTable_, Option::PredictiveOilChange.offset, 1)) {
        if ((*poc)[0] != 0) {
            if (const auto enabled = entryByte(731))
                show("O12", *enabled != 0 ? "Predictive Oil Change:          Installed/Enabled"
                                          : "Predictive Oil Change:          Installed/Disabled");
            else
                fail("Failed to read POC Fleet Data");
        }
    } else {
        fail("Failed to read predicitve oil change feature");
    }
    setLineVisible("O12", true);
    if (const auto lamp = vecuBytes(optionTable_, Option::MaintenanceOption.offset, 1)) {
        if ((*lamp)[0] != 0)
            show("O26", "Maintenance Lamp:              Installed");
    } else {
        fail("Failed to read maintenance lamp");
    }
    setLineVisible("O26", true);
    int abs = 0;
    if (const auto a = entryByte(585))
        abs = *a;
    else
        fail("Failed to read ABS type");
    // A code above 4 has no row and is shown as Unknown.
    const char* absText = codeText(AbsTypes, abs);
    show("O14", "ABS Type:" + QString(27, ' ') + (absText ? absText : "Unknown"));
    setLineVisible("O14", true);
}

void VehicleInfo::CheckDriverIncentive() {
    // A gate that cannot be read hides the button.
    const session::TableText option =
        reads_.fromTable(Option::Entry, Option::DriverIncentive.offset, 1);
    // The second gate is read only if the first could be, so a failed option read costs no further
    // one.
    const session::TableText mode =
        option ? reads_.fromTable(tables::FleetData::Entry,
                                  tables::FleetData::DriverIncentive.offset, 1)
               : session::TableText{};
    // The two bytes must have a bit in common. Option 1 with mode 1 gives 1 and shows the button;
    // option 2 with mode 1 gives 0 and hides it, although neither byte is zero.
    const bool enabled = option && mode && !option.text.empty() && !mode.text.empty() &&
                         (static_cast<unsigned char>(option.text[0]) &
                          static_cast<unsigned char>(mode.text[0])) != 0;
    cmdDrvIncInfo_->setVisible(enabled);
    // During an activation the button stays disabled although it is already visible; setBusy
    // enables it when the wait ends.
    cmdDrvIncInfo_->setEnabled(enabled && !waiting());
}

// Uses the part numbers of both controllers to decide whether the check applies. If it does not,
// no torque limit data is read and the box stays hidden, as Form_Activate left it.
void VehicleInfo::torqueLimitGearMessage() {
    const int v = vecuPartNumber(session::sessionState().VecuSoftwareId);
    const int n = enginePartNumber(facts_.eecuPart);
    if (!torqueLimitCheckApplies(v, n, facts_.eecuPart))
        return;
    std::array<std::uint8_t, 2> b{};
    if (reads_.table(tables::TorqueLimitData::TableNumber,
                     tables::TorqueLimitData::OemMaxTorqueLimitGearRatio, 2, b) != 0) {
        fail("Failed to read OEMMaxTLGearRatio");
        return;
    }
    // The low byte comes first and the result is signed: F4 01 gives 500, FF FF gives -1.
    const int ratio = static_cast<std::int16_t>(b[0] | b[1] << 8);
    // With either of these two ratios there is nothing to compare, so the gear ratios are not
    // read.
    if (ratio == 0 || ratio == 500)
        return;
    Bytes gears(46, 0);
    // 23 entries of two bytes each, from 592 to 614, which makes the 46 bytes.
    if (reads_.ramMonitorRange(592, 23, 46, gears) != 0) {
        fail("Failed to read OEMMaxTLGearRatio");
        return;
    }
    std::array<int, 23> ratios{};
    // Gear index 0 takes bytes 0 and 1, index 22 takes bytes 44 and 45, with the low byte first as
    // above.
    for (std::size_t g = 0; g < ratios.size(); ++g)
        ratios[g] = static_cast<std::int16_t>(gears[2 * g] | gears[2 * g + 1] << 8);
    if (const auto message = torqueLimitMessage(ratio, ratios)) {
        txtTLGMsg_->setPlainText(QString::fromStdString(*message));
        txtTLGMsg_->show();
    }
}

// Reads through the session directly, so the state the shared reader was left in by the activation
// has no effect here. The engine speed is checked before the link-on, so both early returns leave
// nothing to undo.
void VehicleInfo::GovernorType_Click() {
    const Busy busy(*this);
    std::array<std::uint8_t, 2> speed{};
    if (session::ReadRamMonitor(InfoEngineSpeedEntry, 2, speed) != 0) {
        // Whether the engine turns is not known: nothing is written.
        main().setmessage("Failed to read engine speed");
        return;
    }
    // The two bytes form a signed number with the low byte first; 01 00 already counts as a
    // running engine.
    if (static_cast<std::int16_t>(speed[0] | speed[1] << 8) > 0) {
        platform::MsgBox("Engine Running!  Turn off Engine and try again.");
        return;
    }
    // Held in an optional so that the link can be ended at a chosen point, before the reset
    // message, and not only when the function returns.
    std::optional<session::LinkOn> linkOn(
        std::in_place, std::initializer_list<std::uint8_t>{session::EecuMid, session::VecuMid});
    // Once the governor byte is read the controller is reset at the end, so that a byte written
    // but not saved goes back to the EEPROM's value. A read failing before that still ends with
    // link-off: the controllers are not left linked on.
    bool read = false;
    bool changed = false;
    std::array<std::uint8_t, 1> table{};
    std::array<std::uint8_t, 1> governor{};
    const int at = tables::UnprotectedData::GovernorSwitch.offset;
    if (session::ReadRamMonitor(tables::UnprotectedData::Entry, 1, table) != 0) {
        main().setmessage("Failed to read table number");
    } else if (session::ReadVecuTable(table[0], at, 1, governor) != 0) {
        main().setmessage("Failed to read governor type");
    } else {
        read = true;
        // Toggles between two values: 0 becomes 16, and any other value becomes 0.
        const std::array<std::uint8_t, 1> next{
            static_cast<std::uint8_t>(governor[0] == 0 ? 16 : 0)};
        // A refused write is not saved: nothing the technician did not get is made lasting.
        changed = session::WriteVecuTable(table[0], at, 1, next) == 0 &&
                  session::Saved(session::SaveTable(session::VecuMid, table[0]));
        if (!changed)
            main().setmessage("Failed to change governor type");
        session::PumpEvents();
        // The line shows what the controller reports now, not what was sent, so it is right after
        // a refused write as well.
        std::array<std::uint8_t, 1> shown{};
        if (session::ReadRamMonitor(GovernorTypeEntry, 1, shown) == 0)
            show("O22", governorTypeText(shown[0]));
        else if (changed)
            main().setmessage("Failed to read governor type");
    }
    // The link-off goes out before the reset, while the controller can still take it.
    linkOn.reset();
    if (read)
        session::SendResetMessage(session::VecuMid);
    // A change that failed keeps its failure on the status line rather than the power-cycle advice.
    if (changed)
        main().setmessage("Cycle the vehicle power for the governor change to take effect.");
}

void VehicleInfo::cmdDrvIncInfo_Click() {
    // One window at a time: if it is already there it is brought to the front, and nothing is read
    // again.
    if (incentive_) {
        incentive_->raise();
        incentive_->activateWindow();
        return;
    }
    const Busy busy(*this);
    incentive_ = new frmDrvIncentive();
    // Shown before its data is loaded, so the window is already visible while the reads run.
    incentive_->show();
    // A reader of its own, so skipping that began during the activation does not affect this
    // window.
    VecuReads reads;
    incentive_->Form_Load(reads);
}

void VehicleInfo::Form_Unload() {
    // The closing steps run once, however often the unload is called.
    if (unloaded_)
        return;
    unloaded_ = true;
    if (incentive_)
        incentive_->close();
    // A failed switch back stays on the status line.
    if (tripCodes_.restore())
        main().setmessage("");
}

// Only clears the status line and changes the screen; the trip codes and the incentive window are
// left to Form_Unload.
void VehicleInfo::Back_Click() {
    main().setmessage("");
    main().open(shell::DiagnosticTools);
}

} // namespace tvx3::records
