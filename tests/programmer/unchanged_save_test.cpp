// Every window the program registers that saves to the truck, opened as its menu opens it,
// worked as a technician works it without changing anything (the focus moved through every
// control by Tab, every text box clicked, every list re-picked and closed with Escape) and saved by
// a click on its save button, against awkward and seeded random trucks, under the "C" number form
// and under a decimal comma: every table and directory entry of the simulated truck, RAM and
// EEPROM, is as it was afterwards except the bytes a screen writes as a fixed value and the
// programming history records its opening and save write (unchanged_save_rows.cpp); a table is
// committed to EEPROM only by a save that wrote it; a second opening and save then leaves what the
// first left but for its own history records. The windows come from the program's own
// registration. The pass and the save show no message but the save's confirmation.
#include "screen_fixture.h"

#include "comma_locale.h"
#include "owned_windows.h"
#include "table_images.h"
#include "unchanged_save_rows.h"
#include "unchanged_save_trucks.h"

#include "fleetid/fleetmnu.h"
#include "fleetid/frmoxdrmon.h"
#include "programscreens.h"

#include "history_tables.h"
#include "profile.h"

#include "clock/clock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace screentest;
using walktest::FixedBytes;
using walktest::Held;
using namespace walktest;
using State = qwl3::ParameterScreenFrame::State;

// The trucks every screen gets in the "C" number form; those of them marked also under a
// decimal comma (the fractional metric values, the saturated metric values and one random truck;
// the number form does not depend on the seed, and each case costs a whole program run).
struct EveryScreenTruck {
    const char* name;
    bool comma;
};
const std::vector<EveryScreenTruck> EveryScreen{{"Step41English", false},
                                                {"Step41Metric", true},
                                                {"Awkward41Metric", false},
                                                {"Awkward79English", false},
                                                {"Saturated41English", false},
                                                {"Saturated79Metric", true},
                                                {"Random1", true},
                                                {"Random2", false},
                                                {"Random3", false}};

// The trucks each screen gets beyond those, in the "C" number form: the steps its own gates
// cross, and the awkward trucks that reach what it alone shows (state and mask bits, texts,
// the incentive words).
const std::map<std::string, std::vector<std::string>, std::less<>> ScreenSteps{
    {"CDatGenF", {"Step12English", "Step69Metric", "Step79English"}},
    {"Shutdown", {"Step12English", "Step16English"}},
    {"Vocation", {"Step28English", "Step69Metric"}},
    {"FanOver", {"Step12English"}},
    {"Cruise", {"Step64English", "Step69Metric", "StateNoMask79English", "Incentive69Metric"}},
    {"Throttle", {"Step28English", "StateNoMask79English"}},
    {"PTOStd", {"Step16English", "Step28English", "StateNoMask79English"}},
    {"PTOCust1", {"Step28English", "StateNoMask79English"}},
    {"PTOCust2", {"Step28English", "StateNoMask79English"}},
    {"MMonitor",
     {"Step36English", "Step43English", "Step49English", "HalfHourInterval41English",
      "LongDistanceInterval41Metric", "TwelveMonthInterval41English"}},
    {"CdLabels", {"Step36English", "LineEnds79English"}},
    {"FltDisp",
     {"DisplayType1Step28English", "Step64English", "Step69Metric", "Step79English",
      "StateNoMask79English", "LineEnds79English"}},
    {"FltEvent", {"Step64English", "Step69Metric", "StateNoMask79English"}},
    {"FltTrig", {"Step64English", "Step69Metric"}},
    {"FltTheft", {"Step28English", "Step43English"}},
    {"FltProg", {"Step28English", "Step43English", "LineEnds79English"}},
    {"frmOXDRMON", {"Step28English", "Step79English", "LineEnds79English"}},
    {"EditOwnerStg", {"Step43English", "Step79English", "LineEnds79English"}},
    {"ProgVCP",
     {"Step16English", "Step28English", "Step64English", "Step69Metric", "LineEnds79English"}},
    {"CDEECU",
     {"EngineType4English", "EngineType5English", "EngineType10Metric", "EngineType100Metric"}},
    {"UPCal", {"UnitPumpType5English", "UnitPumpType103Metric"}},
};

// Screens that need a truck of their own: the default trucks give them none, and their
// random trucks are drawn on these profiles.
const std::map<std::string, std::vector<const char*>, std::less<>> OwnProfiles{
    {"CDEECU",
     {"engine_customer_type4.json", "engine_customer_type5.json", "engine_customer_type8.json",
      "engine_customer_type10.json", "engine_customer_type100.json",
      "engine_customer_type103.json"}},
    {"UPCal", {"unitpump_type5.json", "unitpump_type9.json", "unitpump_type103.json"}},
};

// The registered windows that save nothing to the truck, so the walk has nothing to check:
// command, why.
const std::map<std::string, const char*, std::less<>> WritesNothing{
    {"FleetMnu", "the fleet data menu: a hub of buttons"},
    {"Report", "the parameter report: it reads the truck and prints"},
};

// Screens whose Save/Exit is refused while nothing is entered: the screen says why (a box of
// this title), writes nothing and stays open; the walk then leaves it through Cancel.
struct RefusedSave {
    const char* screen;
    const char* title; // the box that refuses the save
    const char* why;
};
const std::vector<RefusedSave> RefusedWhileNothingEntered{
    {"UPCal", "Invalid Pump Calibration Code",
     "a calibration is programmed from a code the technician types; an empty code is refused"},
};

// Questions a screen's Save/Exit asks whatever was changed, besides the confirmation: screen,
// the box's title, why.
struct SaveQuestion {
    const char* screen;
    const char* title;
    const char* why;
};
const std::vector<SaveQuestion> SaveQuestions{
    {"FltProg", "No Full Access IDs Defined",
     "the save asks before it writes a driver ID list in which no ID has full access"},
};

// Cases the walk knows to fail until a mend on another branch is merged: screen, the start of
// the truck's name, why. The case is skipped with its reason until then.
struct AwaitingFix {
    const char* screen;
    const char* truck;
    const char* why;
};
const std::vector<AwaitingFix> AwaitingFixes{};

struct WalkCase {
    std::string screen;
    TruckCase truck;
    bool comma = false; // under a decimal-comma locale
};

// The program's registration, as its main makes it.
std::vector<std::string> registeredCommands() {
    qwl3::ScreenRegistry registry;
    qwl3::registerProgramScreens(registry);
    return registry.commands();
}

std::vector<WalkCase> walkCases() {
    std::vector<WalkCase> out;
    for (const std::string& screen : registeredCommands()) {
        if (WritesNothing.contains(screen))
            continue;
        const auto own = ScreenSteps.find(screen);
        for (const TruckCase& t : Trucks) {
            const auto every = std::find_if(
                EveryScreen.begin(), EveryScreen.end(),
                [&t](const EveryScreenTruck& e) { return t.name == std::string_view(e.name); });
            const bool random = std::string_view(t.name).starts_with("Random");
            // A screen with trucks of its own gets only the random ones of the others.
            const bool everywhere =
                every != EveryScreen.end() && (random || !OwnProfiles.contains(screen));
            const bool its =
                own != ScreenSteps.end() &&
                std::find(own->second.begin(), own->second.end(), t.name) != own->second.end();
            if (everywhere || its)
                out.push_back({screen, t, false});
            if (everywhere && every->comma)
                out.push_back({screen, t, true});
        }
    }
    return out;
}

// Every table image and directory entry of the engine and vehicle controllers.
struct TruckImage : testsupport::TableImages {
    std::map<std::pair<int, int>, Bytes> entries; // (mid, directory entry)
};

// How a programming history table's records lie: the offset of the first and their size.
struct RecordLayout {
    std::size_t first;
    std::size_t size;
};
using RecordLayouts = std::map<std::pair<int, int>, RecordLayout>;

std::string hexBytes(const Bytes& bytes, std::size_t from, std::size_t count) {
    std::ostringstream out;
    out << std::hex << std::setfill('0');
    for (std::size_t i = from; i < from + count; ++i) {
        if (i > from)
            out << ' ';
        if (i < bytes.size())
            out << std::setw(2) << static_cast<int>(bytes[i]);
        else
            out << "--";
    }
    return out.str();
}

// Every byte that differs, as a row each; in a programming history table a differing record
// is one row with both records' bytes.
std::string differences(const TruckImage& expected, const TruckImage& actual,
                        const RecordLayouts& histories) {
    std::ostringstream out;
    const auto compare = [&out, &histories](const char* what, const auto& a, const auto& b) {
        for (const auto& [key, bytes] : b) {
            const auto it = a.find(key);
            if (it == a.end()) {
                out << what << " " << key.first << ":" << key.second << " appeared\n";
                continue;
            }
            const auto layout = histories.find(key);
            const bool history = layout != histories.end() && std::string_view(what) != "entry";
            const std::size_t end = std::max(bytes.size(), it->second.size());
            for (std::size_t i = 0; i < end; ++i) {
                const int was = i < it->second.size() ? it->second[i] : -1;
                const int now = i < bytes.size() ? bytes[i] : -1;
                if (was == now)
                    continue;
                if (history && i >= layout->second.first) {
                    const RecordLayout r = layout->second;
                    const std::size_t start = r.first + (i - r.first) / r.size * r.size;
                    out << what << " MID " << key.first << " table " << key.second
                        << " history record at offset " << start << ": expected "
                        << hexBytes(it->second, start, r.size) << ", found "
                        << hexBytes(bytes, start, r.size) << "\n";
                    i = start + r.size - 1;
                    continue;
                }
                out << what << " MID " << key.first << " table " << key.second << " offset " << i
                    << ": " << was << " -> " << now << "\n";
            }
        }
    };
    compare("RAM", expected.ram, actual.ram);
    compare("EEPROM", expected.eeprom, actual.eeprom);
    compare("entry", expected.entries, actual.entries);
    return out.str();
}

std::uint32_t controllerNow() {
    return static_cast<std::uint32_t>(platform::utcNowSeconds());
}

// The record a history writer overwrites in a group: the first of the smallest time, the time
// bytes "0000" and "1---" counting as 0.
std::size_t oldestRecord(const Bytes& table, const HistoryGroup& g) {
    constexpr std::uint32_t Dashes = 757935409; // "1---"
    std::size_t oldest = 0;
    std::uint32_t oldestTime = 0;
    for (std::size_t r = 0; r < static_cast<std::size_t>(g.records); ++r) {
        const std::size_t at = g.offset + r * sim::historyRecordSize;
        if (at + sim::historyRecordSize > table.size())
            break;
        std::uint32_t time =
            sim::decodeHistoryRecord(std::span(table).subspan(at, sim::historyRecordSize)).time;
        if (time == sim::emptyHistoryTime || time == Dashes)
            time = 0;
        if (r == 0 || time < oldestTime) {
            oldest = r;
            oldestTime = time;
        }
    }
    return oldest;
}

// The controls Tab stops at now within `root`, in the order of the focus chain from the first.
std::vector<QWidget*> tabStopsOf(QWidget* root) {
    std::vector<QWidget*> out;
    QWidget* w = root->nextInFocusChain();
    for (int guard = 0; w && w != root && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        const bool stop = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
                          w->isVisible() && !w->focusProxy() && root->isAncestorOf(w);
        // Tab enters a group of exclusive buttons at its checked one only.
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        const bool exclusive = button && (button->autoExclusive() ||
                                          (button->group() && button->group()->exclusive()));
        const bool groupedOff = exclusive && !button->isChecked();
        if (stop && !groupedOff && std::find(out.begin(), out.end(), w) == out.end())
            out.push_back(w);
    }
    return out;
}

void activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
}

class UnchangedSave : public ScreenTruck, public testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        const WalkCase& c = GetParam();
        if (c.comma) {
            comma_.emplace();
            // A run that cannot set the comma form has not checked it: scripts/install-deps
            // installs the locale sources the build makes it from.
            ASSERT_TRUE(comma_->active()) << "no locale with a decimal comma could be set";
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        TruckCase t = c.truck;
        std::mt19937 rng(seedOf(t));
        if (t.seed) {
            drawStepAndUnits(t, rng);
            if (const auto it = OwnProfiles.find(c.screen); it != OwnProfiles.end())
                t.profile = it->second[rng() % it->second.size()];
            seedNote_ = "random truck of seed " + std::to_string(seedOf(c.truck)) + " (step " +
                        std::to_string(t.step) + ", " + t.units + ", " + t.profile +
                        "); replay: KDOR_WALK_SEED=" + std::to_string(seedOf(c.truck)) +
                        " --gtest_filter='*/" + c.screen + "_Random1_*'";
        }
        truckCase_ = t;
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / t.profile);
        controller(142)->setFaults({});
        controller(128)->setFaults({});
        setVecuId("7QZ3" + std::to_string(t.step) + "A01");
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", t.units);
        // The protected data types take the typed password; unprotected data (type 4) keeps
        // the blank password the truck holds, which its access sends without asking.
        for (std::uint8_t type = 1; type <= 3; ++type) {
            side(142)->setPassword(type, Password);
            if (auto engine = side(128))
                engine->setPassword(type, Password);
        }
        if (t.awkward != Awkward::None)
            makeAwkward(*side(142), t.awkward);
        if (t.stored.entry) {
            ASSERT_TRUE(putStored(*side(142), t.stored)) << "no table for entry " << t.stored.entry;
        }
        if (t.seed) {
            makeRandom(*side(142), 142, rng);
            if (auto engine = side(128))
                makeRandom(*engine, 128, rng);
            offerEveryScreen(*side(142), rng);
        }
    }

    void TearDown() override {
        watch.disarm(); // restoring the store is the case's work, not the program's
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", "English");
        ScreenTruck::TearDown();
        if (comma_)
            QLocale::setDefault(QLocale::c());
        comma_.reset();
    }

    // A failure's note: the random truck's seed, to replay it.
    std::string note() const { return seedNote_; }

    TruckImage image() {
        TruckImage out;
        for (const std::uint8_t mid : {std::uint8_t{128}, std::uint8_t{142}}) {
            auto s = side(mid);
            if (!s)
                continue;
            testsupport::addTableImages(out, mid, *s);
            for (int index = 0; index < 1024; ++index) {
                if (auto e = s->entry(static_cast<std::uint16_t>(index)))
                    out.entries[{mid, index}] = *e;
            }
        }
        return out;
    }

    // The table number of a directory entry, through the directory the truck holds.
    std::optional<int> tableOf(std::uint8_t mid, int entry) {
        auto s = side(mid);
        if (!s)
            return std::nullopt;
        const auto value = s->entry(static_cast<std::uint16_t>(entry));
        if (!value || value->empty())
            return std::nullopt;
        return (*value)[0];
    }

    // What the truck held and the screen showed, for the conditions of the fixed values.
    Held held(const TruckImage& before) const {
        Held h;
        h.step = truckCase_.step;
        h.profile = truckCase_.profile;
        h.engineType = engineTypeOf(truckCase_.profile);
        h.ram = &before.ram;
        h.entries = &before.entries;
        h.shown = [this](const char* name) {
            const auto it = shown_.find(name);
            return it != shown_.end() && it->second;
        };
        h.todayMidnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch();
        return h;
    }

    // What the truck must hold after the first save: `before` with the screen's fixed bytes
    // put into RAM, and each table the save committed holding its RAM image in EEPROM.
    TruckImage expectedAfter(const TruckImage& before, const std::set<std::pair<int, int>>& saved) {
        TruckImage out = before;
        const Held h = held(before);
        for (const FixedBytes& f : walktest::fixedValues()) {
            if (GetParam().screen != f.screen || (f.when && !f.when(h)))
                continue;
            const auto table = f.mid == 128 ? std::optional<int>(f.entry) : tableOf(f.mid, f.entry);
            if (!table)
                continue;
            const auto it = out.ram.find({f.mid, *table});
            if (it == out.ram.end())
                continue;
            Bytes value = f.value;
            if (f.computed) {
                const auto computed = f.computed(h);
                if (!computed)
                    continue;
                value = *computed;
            }
            for (std::size_t i = 0; i < value.size(); ++i) {
                const auto at = static_cast<std::size_t>(f.offset) + i;
                if (at < it->second.size())
                    it->second[at] =
                        static_cast<std::uint8_t>((it->second[at] & ~f.mask) | (value[i] & f.mask));
            }
        }
        for (const auto& key : saved) {
            if (const auto it = out.ram.find(key); it != out.ram.end())
                out.eeprom[key] = it->second;
        }
        return out;
    }

    // Where a run of the walk began: the password accesses each controller had been asked for
    // and the time.
    struct RunStart {
        std::map<int, std::size_t> accesses;
        std::uint32_t time = 0;
    };
    RunStart runStart() {
        RunStart r;
        for (const int mid : {142, 128}) {
            if (auto s = side(static_cast<std::uint8_t>(mid)))
                r.accesses[mid] = s->accesses().size();
        }
        r.time = controllerNow();
        return r;
    }

    // The data types of the accesses the controllers approved since the run began.
    std::vector<int> approvedSince(const RunStart& start) {
        std::vector<int> out;
        for (const auto& [mid, count] : start.accesses) {
            const auto accesses = side(static_cast<std::uint8_t>(mid))->accesses();
            for (std::size_t i = count; i < accesses.size(); ++i) {
                if (accesses[i].approved)
                    out.push_back(accesses[i].type);
            }
        }
        return out;
    }

    // How the records of the truck's programming history tables lie.
    RecordLayouts historyLayouts(const TruckImage& image) const {
        RecordLayouts out;
        const Held h = held(image);
        if (const auto table = h.tableOf(222))
            out[{142, *table}] = {2, sim::historyRecordSize};
        const bool later = h.engineType >= 100;
        out[{128, 0}] = later ? RecordLayout{sim::edc7FactoryBank, sim::edc7RecordSize}
                              : RecordLayout{0, sim::historyRecordSize};
        return out;
    }

    // Puts into `expected` the programming history records the run directs (historyWrites),
    // each with the location the password dialog showed and the time `actual` holds where it
    // lies within the run (else the run's start, so that the record differs). Returns the
    // records as rows, for a failure.
    std::string putHistories(TruckImage& expected, const TruckImage& actual, const Held& h,
                             const RunStart& start) {
        const std::uint32_t end = controllerNow();
        std::ostringstream rows;
        const std::vector<int> types = approvedSince(start);
        const std::string location =
            script->prompts.empty() ? std::string() : script->prompts.back().location.substr(0, 12);
        for (const HistoryWrite& w : historyWrites()) {
            if (w.screen && GetParam().screen != w.screen)
                continue;
            const auto table = w.mid == 128 ? std::optional<int>(w.entry) : h.tableOf(w.entry);
            const auto it = table ? expected.ram.find({w.mid, *table}) : expected.ram.end();
            if (it == expected.ram.end())
                continue;
            Bytes& image = it->second;
            const auto found = actual.ram.find(it->first);
            bool wrote = false;
            for (const HistoryGroup& g : w.groups(h, types)) {
                const std::size_t at = g.offset + oldestRecord(image, g) * sim::historyRecordSize;
                if (at + sim::historyRecordSize > image.size())
                    continue;
                std::uint32_t time = start.time;
                if (found != actual.ram.end() &&
                    at + sim::historyRecordSize <= found->second.size()) {
                    const std::uint32_t t =
                        sim::decodeHistoryRecord(
                            std::span(found->second).subspan(at, sim::historyRecordSize))
                            .time;
                    if (t >= start.time && t <= end)
                        time = t;
                }
                const Bytes record = sim::encode(sim::HistoryRecord{location, time});
                std::copy(record.begin(), record.end(), image.begin() + static_cast<long>(at));
                wrote = true;
                rows << "  MID " << int(w.mid) << " table " << *table << " offset " << at << ": "
                     << hexBytes(record, 0, record.size()) << " (\"" << location
                     << "\", a time from " << start.time << " to " << end << "): " << w.why << "\n";
            }
            if (wrote && w.committed)
                expected.eeprom[it->first] = image;
        }
        return rows.str();
    }

    // The tables the truck was asked to commit to EEPROM from the `from` counts on.
    std::set<std::pair<int, int>> savedSince(const std::map<int, std::size_t>& from) {
        std::set<std::pair<int, int>> out;
        for (const auto& [mid, count] : from) {
            const auto saves = side(static_cast<std::uint8_t>(mid))->saves();
            for (std::size_t i = count; i < saves.size(); ++i)
                out.insert({mid, saves[i]});
        }
        return out;
    }

    std::map<int, std::size_t> saveCounts() {
        std::map<int, std::size_t> out;
        for (const int mid : {128, 142}) {
            if (auto s = side(static_cast<std::uint8_t>(mid)))
                out[mid] = s->saves().size();
        }
        return out;
    }

    // A window opened by its menu: the window and its save and cancel buttons.
    struct Opened {
        QPointer<QWidget> window;
        QPushButton* save = nullptr;
        QPushButton* cancel = nullptr;
        qwl3::ParameterScreenFrame* frame = nullptr; // null for a dialog
    };

    // Opens the window as its menu does: a button of the main menu, of the vehicle controller
    // menu or of the fleet menu, with the password the kernel asks for. Nothing when the menu
    // does not offer it on this truck (`notOffered` says how the menu shows that), when the
    // window left at its opening (`leftAtOpening`), or when it did not reach editing.
    std::optional<Opened> openAsItsMenuDoes() {
        const std::string& command = GetParam().screen;
        program.reset();
        connectedShell();
        qwl3::MainMenu* main = showProgram(
            [](qwl3::MainMenu& m) { qwl3::registerProgramScreens(m.screenRegistry()); });
        script->typing = {typed(Password), typed(Password), typed(Password)};
        const auto click = [this](QPushButton* b, const char* name) {
            if (b && (!b->isEnabled() || !b->isVisible())) {
                notOffered = std::string("the menu's button ") + name + " is " +
                             (b->isVisible() ? "disabled" : "hidden");
                return false;
            }
            if (!b) {
                ADD_FAILURE() << "no button " << name;
                return false;
            }
            b->click();
            return true;
        };
        const std::size_t boxes = msgBoxes->shown().size();
        if (const char* name = buttonOf(qwl3::MainMenu::rows(), command)) {
            if (!click(main->button(name), name))
                return std::nullopt;
        } else if (const char* vehicleButton = buttonOf(qwl3::CDatVECU::rows(), command)) {
            if (!click(main->button("CmdVehicleECU"), "CmdVehicleECU"))
                return std::nullopt;
            qwl3::CDatVECU* vehicle = main->vehicleMenu();
            if (!vehicle || !click(vehicle->button(vehicleButton), vehicleButton))
                return std::nullopt;
        } else if (const char* fleetButton = buttonOf(qwl3::FleetMnu::rows(), command)) {
            if (!click(main->button("CmdProgFleet"), "CmdProgFleet"))
                return std::nullopt;
            auto* fleet = program->findChild<qwl3::FleetMnu*>();
            if (!fleet)
                return std::nullopt;
            // The dash display list's button is built hidden and nothing in the program shows
            // it; the walk shows it and opens the list as the button does.
            if (std::string_view(fleetButton) == "OXDCustom") {
                fleet->button(fleetButton)->setEnabled(true);
                fleet->button(fleetButton)->show();
            }
            if (!click(fleet->button(fleetButton), fleetButton))
                return std::nullopt;
        } else {
            ADD_FAILURE() << command << ": no menu button opens it";
            return std::nullopt;
        }
        Opened opened;
        if (auto* frame = program->findChild<qwl3::ParameterScreenFrame*>()) {
            opened = {frame, frame->cmdSaveExit(), frame->cmdCancel(), frame};
            QPointer<qwl3::ParameterScreenFrame> screen(frame);
            waitUntil([&screen] {
                return !screen ||
                       (screen->state() != State::Created && screen->state() != State::Loading);
            });
            if (screen && screen->state() == State::Editing)
                return opened;
            if (screen && screen->state() != State::Closed) {
                ADD_FAILURE() << command << " did not reach editing (state "
                              << static_cast<int>(screen->state()) << ")" << boxesSince(boxes);
                return std::nullopt;
            }
        } else if (auto* list = program->findChild<qwl3::fleetid::FrmOxdRmon*>()) {
            opened = {list, list->cmdSave(), list->cmdCancel(), nullptr};
            QPointer<qwl3::fleetid::FrmOxdRmon> dialog(list);
            waitUntil([&dialog] { return !dialog || dialog->loaded(); });
            if (dialog && dialog->isVisible())
                return opened;
        } else {
            // The menu refused the screen with a message of its own (a gate, an engine type).
            const auto& shown = msgBoxes->shown();
            if (shown.size() > boxes)
                notOffered = "the menu said \"" + shown.back().text.toStdString() + "\"";
            else
                ADD_FAILURE() << command << ": its enabled button opened nothing and said nothing";
            return std::nullopt;
        }
        // The window left by itself: it must have said why.
        const auto& shown = msgBoxes->shown();
        if (shown.size() > boxes)
            leftAtOpening = "it said \"" + shown.back().text.toStdString() + "\"";
        else
            ADD_FAILURE() << command << " left at its opening without a word";
        return std::nullopt;
    }

    std::string leftAtOpening;
    std::string notOffered;

    // The message boxes shown from the `from`-th on, as text for a failure.
    std::string boxesSince(std::size_t from) const {
        std::string out;
        const auto& shown = msgBoxes->shown();
        for (std::size_t i = from; i < shown.size(); ++i)
            out +=
                "\n  box \"" + shown[i].title.toStdString() + "\": " + shown[i].text.toStdString();
        return out;
    }

    // The vehicle controller tables (directory entries) a save commits to EEPROM whether it
    // wrote them or not: the programming history step commits the table of the screen's data
    // type (236, 238, 244 for vehicle, customer and fleet data); the fleet display commits the
    // dash display programming options (441) at every step.
    std::vector<int> committedUnwritten() const {
        std::vector<int> out;
        if (historyDataType_ >= 1 && historyDataType_ <= 3)
            out.push_back(historyDataType_ == 1 ? 236 : historyDataType_ == 2 ? 238 : 244);
        if (GetParam().screen == "FltDisp")
            out.push_back(441);
        return out;
    }
    int historyDataType_ = 0;

    static const char* buttonOf(std::span<const screens::HubRow> rows, std::string_view command) {
        for (const screens::HubRow& r : rows) {
            if (r.command && command == r.command)
                return r.name;
        }
        return nullptr;
    }

    // The screen's row of refused saves; null when its Save/Exit goes through untouched.
    const RefusedSave* refusedSave() const {
        const auto it =
            std::find_if(RefusedWhileNothingEntered.begin(), RefusedWhileNothingEntered.end(),
                         [](const RefusedSave& r) { return GetParam().screen == r.screen; });
        return it == RefusedWhileNothingEntered.end() ? nullptr : &*it;
    }

    // Whether each named control of the window is shown, as the walk found it.
    void recordShown(QWidget* window) {
        shown_.clear();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->objectName().isEmpty())
                shown_[w->objectName().toStdString()] = w->isVisible();
        }
    }

    // Works the window as a technician does before saving, typing nothing: with no control
    // focused a Tab press gives the focus to the first control and further presses move it
    // once round the window, past the save button (Cancel where saving is not offered); every
    // editable text box gets the focus by a mouse click; every list is opened and the entry it
    // shows picked by a click on the popup's item, then opened again and closed with Escape. Fails
    // for a control Tab should have stopped at on the way that the focus never reached.
    void passTheFocus(const Opened& opened) {
        QWidget* target = opened.save->isEnabled() ? opened.save : opened.cancel;
        QWidget* root = opened.frame ? static_cast<QWidget*>(opened.frame) : opened.window.data();
        const std::vector<QWidget*> stops =
            opened.frame ? focusableControls(opened.frame) : tabStopsOf(opened.window);
        const std::vector<QWidget*> focused = tabAround(root, stops);
        if (!opened.window)
            return;
        clickEveryTextBox(root);
        if (!opened.window)
            return;
        repickEveryList(root);
        if (!opened.window)
            return;
        const std::set<QWidget*> reached(focused.begin(), focused.end());
        EXPECT_TRUE(reached.contains(target))
            << GetParam().screen << ": Tab did not reach " << target->objectName().toStdString()
            << "; it stopped at "
            << (focused.empty() ? "nothing" : focused.back()->objectName().toStdString())
            << boxesSince(0);
        // The stops as the pass left them (a group of exclusive buttons keeps Tab for the
        // button that has the focus or is checked): Tab reaches each of them on its way round.
        for (QWidget* stop : tabStopsOf(opened.window)) {
            if (!reached.contains(stop))
                ADD_FAILURE() << GetParam().screen << ": Tab passed by "
                              << stop->objectName().toStdString();
        }
    }

    // Tab presses from no focused control once around the window, the first of them giving the
    // focus to the first of `stops`, until the focus comes back to a control it left or leaves
    // the window. The controls that got the focus, in order.
    static std::vector<QWidget*> tabAround(QPointer<QWidget> root,
                                           const std::vector<QWidget*>& stops) {
        std::vector<QWidget*> focused;
        activate(root->window());
        if (stops.empty())
            return focused;
        if (QWidget* now = QApplication::focusWidget())
            now->clearFocus();
        QTest::keyClick(root, Qt::Key_Tab);
        if (!root)
            return focused;
        QWidget* first = QApplication::focusWidget();
        EXPECT_EQ(first, stops.front()) << GetParam().screen << ": the first Tab gave the focus to "
                                        << (first ? first->objectName().toStdString() : "nothing")
                                        << ", not to " << stops.front()->objectName().toStdString();
        for (std::size_t presses = 0; root && presses <= 4 * stops.size() + 2; ++presses) {
            QWidget* now = QApplication::focusWidget();
            if (!now || !root->isAncestorOf(now) ||
                std::find(focused.begin(), focused.end(), now) != focused.end())
                break;
            focused.push_back(now);
            QTest::keyClick(now, Qt::Key_Tab);
            QApplication::processEvents();
        }
        return focused;
    }

    // A mouse click into each editable text box the window shows.
    static void clickEveryTextBox(QPointer<QWidget> root) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!root)
                return;
            const bool clickable = isTextBox(w) && w->isEnabled() && w->isVisible() &&
                                   (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
            if (clickable) {
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
                QApplication::processEvents();
            }
        }
    }

    // Opens a list's popup by its key (F4); false when it did not show.
    static bool openList(QComboBox* list) {
        QTest::keyClick(list, Qt::Key_F4);
        return waitUntil([list] { return list->view()->isVisible(); });
    }

    // Every list the window shows enabled: opened and the entry it shows picked by a mouse
    // click on the popup's item (a re-pick, which is no edit), then opened again and closed
    // with Escape.
    void repickEveryList(QPointer<QWidget> root) {
        for (QComboBox* list : root->findChildren<QComboBox*>()) {
            if (!root)
                return;
            if (!list->isVisible() || !list->isEnabled())
                continue;
            const std::string name = list->objectName().toStdString();
            const int shown = list->currentIndex();
            if (!openList(list)) {
                ADD_FAILURE() << GetParam().screen << ": the list " << name << " did not open";
                continue;
            }
            QAbstractItemView* view = list->view();
            if (shown >= 0) {
                const QModelIndex item =
                    list->model()->index(shown, list->modelColumn(), list->rootModelIndex());
                view->scrollTo(item);
                // The item's row may reach past a narrow popup: the click lands on its shown part.
                const QPoint at =
                    view->visualRect(item).intersected(view->viewport()->rect()).center();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                if (!waitUntil([list] { return !list->view()->isVisible(); }))
                    ADD_FAILURE() << GetParam().screen << ": a click on the entry " << name
                                  << " shows left its popup open";
                EXPECT_EQ(list->currentIndex(), shown)
                    << GetParam().screen << ": re-picking the entry " << name << " shows";
            }
            if (view->isVisible() || openList(list)) {
                QTest::keyClick(view, Qt::Key_Escape);
                EXPECT_TRUE(waitUntil([list] { return !list->view()->isVisible(); }))
                    << GetParam().screen << ": Escape did not close the list " << name;
            }
        }
    }

    // A real click on a button, the window active.
    static void clickButton(QPushButton* button) {
        activate(button->window());
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    // Clicks Save/Exit on a screen that refuses it while nothing is entered: the refusal is
    // shown, nothing reaches the truck and the screen stays open; then leaves through Cancel.
    void refusedThenCancel(const Opened& opened, const RefusedSave& refused) {
        const TruckImage before = image();
        const std::size_t boxes = msgBoxes->shown().size();
        clickButton(opened.save);
        const auto& shown = msgBoxes->shown();
        EXPECT_TRUE(std::any_of(
            shown.begin() + static_cast<std::ptrdiff_t>(boxes), shown.end(),
            [&refused](const platform::ShownMsgBox& b) { return b.title == refused.title; }))
            << GetParam().screen << ": Save/Exit was not refused (" << refused.why << ")";
        EXPECT_EQ(opened.frame->state(), State::Editing)
            << GetParam().screen << " left at Save/Exit";
        const std::string changed = differences(before, image(), historyLayouts(before));
        EXPECT_TRUE(changed.empty()) << "the refused Save/Exit wrote:\n" << changed;
        if (opened.window && opened.cancel->isEnabled())
            clickButton(opened.cancel);
    }

    // Opens the window, passes the focus through it and clicks its save button (every
    // question answered by its default button, the confirmation Yes), or Save/Exit then Cancel
    // where the screen refuses an untouched save; false when it did not open or did not leave.
    bool openPassAndSave() {
        const std::optional<Opened> opened = openAsItsMenuDoes();
        if (!opened)
            return false;
        recordShown(opened->window);
        if (opened->frame)
            historyDataType_ = opened->frame->historyDataType();
        const std::size_t boxes = msgBoxes->shown().size();
        passTheFocus(*opened);
        if (!opened->window)
            return false;
        const bool saving = opened->save->isEnabled();
        const RefusedSave* refused = refusedSave();
        if (saving && refused)
            refusedThenCancel(*opened, *refused);
        else if (saving && opened->frame)
            clickSaveExit(opened->frame);
        else
            clickButton(saving ? opened->save : opened->cancel);
        if (opened->window && opened->frame) {
            EXPECT_TRUE(opened->frame->checkControls().empty());
            for (const std::string& fault : opened->frame->checkControls())
                ADD_FAILURE() << fault;
        }
        const bool gone = waitGone(opened->window);
        if (!gone && opened->window && opened->frame)
            ADD_FAILURE() << GetParam().screen << " stayed open after its save (state "
                          << static_cast<int>(opened->frame->state()) << ", focus on "
                          << (QApplication::focusWidget()
                                  ? QApplication::focusWidget()->objectName().toStdString()
                                  : "nothing")
                          << ")" << boxesSince(boxes);
        expectNoMessageButTheSaves(boxes, refused);
        return gone;
    }

    // An untouched pass and save shows no message about a value nobody changed: from the
    // `from`-th box on, only the confirmation of the save, the questions the screen's save
    // always asks and the refusal of a save that needs an entry.
    void expectNoMessageButTheSaves(std::size_t from, const RefusedSave* refused) const {
        const auto& shown = msgBoxes->shown();
        for (std::size_t i = from; i < shown.size(); ++i) {
            const QString& title = shown[i].title;
            const bool asked = std::any_of(
                SaveQuestions.begin(), SaveQuestions.end(), [&title](const SaveQuestion& q) {
                    return GetParam().screen == q.screen && title == q.title;
                });
            if (title == "Confirm Save Settings" || asked || (refused && title == refused->title))
                continue;
            ADD_FAILURE() << GetParam().screen << ": the untouched pass and save said \""
                          << shown[i].text.toStdString() << "\" (" << title.toStdString() << ")";
        }
    }

    static constexpr const char* Password = "SIMALL";

private:
    const testsupport::TestClock answered_{testsupport::AnsweringTruckClock};
    std::optional<testsupport::CommaLocale> comma_;
    TruckCase truckCase_{};
    std::string seedNote_;
    std::map<std::string, bool, std::less<>> shown_;
};

TEST_P(UnchangedSave, WritesBackWhatItRead) {
    SCOPED_TRACE(note());
    for (const AwaitingFix& a : AwaitingFixes) {
        if (GetParam().screen == a.screen &&
            std::string_view(GetParam().truck.name).starts_with(a.truck))
            GTEST_SKIP() << "awaiting a mend: " << a.why;
    }
    const TruckImage before = image();
    const RecordLayouts layouts = historyLayouts(before);
    const auto saves = saveCounts();
    const std::size_t sent = truck().received().size();
    const RunStart firstRun = runStart();
    const bool saved = openPassAndSave();
    if (!notOffered.empty())
        GTEST_SKIP() << GetParam().screen << " is not offered on this truck: " << notOffered;
    if (!leftAtOpening.empty()) {
        const TruckImage left = image();
        TruckImage expected = before;
        const std::string records = putHistories(expected, left, held(before), firstRun);
        const std::string changed = differences(expected, left, layouts);
        EXPECT_TRUE(changed.empty()) << changed << "the history records expected:\n" << records;
        GTEST_SKIP() << GetParam().screen << " left at its opening: " << leftAtOpening;
    }
    ASSERT_TRUE(saved) << GetParam().screen << " did not open and leave";
    const TruckImage first = image();
    const auto committed = savedSince(saves);
    TruckImage expected = expectedAfter(before, committed);
    const std::string records = putHistories(expected, first, held(before), firstRun);
    const std::string changed = differences(expected, first, layouts);
    EXPECT_TRUE(changed.empty()) << changed << "the history records expected:\n" << records;
    // A table goes to EEPROM only from a save that wrote it.
    std::set<std::pair<int, int>> written;
    for (const auto& [mid, table, offset, firstByte] :
         testsupport::tableWrites(truck().received(), sent))
        written.insert({mid, table});
    for (const int entry : committedUnwritten()) {
        if (const auto table = tableOf(142, entry))
            written.insert({142, *table});
    }
    for (const auto& key : committed) {
        EXPECT_TRUE(written.contains(key))
            << "MID " << key.first << " table " << key.second
            << " committed to EEPROM by a save that did not write it";
    }

    freshMsgBoxes();
    const RunStart secondRun = runStart();
    ASSERT_TRUE(openPassAndSave()) << GetParam().screen << " did not open and leave again";
    const TruckImage second = image();
    TruckImage expectedAgain = first;
    const std::string againRecords = putHistories(expectedAgain, second, held(first), secondRun);
    const std::string again = differences(expectedAgain, second, layouts);
    EXPECT_TRUE(again.empty()) << "the second save changed what the first left:\n"
                               << again << "the history records expected:\n"
                               << againRecords;
}

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.screen << " on " << c.truck.name << (c.comma ? " with a decimal comma" : "");
}

std::string caseName(const testing::TestParamInfo<WalkCase>& info) {
    return info.param.screen + "_" + info.param.truck.name + (info.param.comma ? "_Comma" : "_C");
}

INSTANTIATE_TEST_SUITE_P(Registry, UnchangedSave, testing::ValuesIn(walkCases()), caseName);

// Each window the program registers either saves to the truck, and the walk opens and saves
// it, or is named with why it saves nothing.
TEST(UnchangedSaveRegistry, WalksEveryWindowThatSaves) {
    qwl3::ScreenRegistry registry;
    qwl3::registerProgramScreens(registry);
    for (const std::string& command : registry.commands()) {
        QWidget main;
        QWidget hub;
        std::unique_ptr<QWidget> window((*registry.find(command))(&main, &hub));
        const bool saves = qobject_cast<qwl3::ParameterScreenFrame*>(window.get()) ||
                           qobject_cast<qwl3::fleetid::FrmOxdRmon*>(window.get());
        EXPECT_NE(saves, WritesNothing.contains(command))
            << command
            << (saves ? " saves but is not walked" : " is walked but is no window that saves");
    }
    for (const auto& [command, why] : WritesNothing)
        EXPECT_TRUE(registry.has(command)) << command << " is not registered (" << why << ")";
}

} // namespace

// Every window the walk opens beside another stays above the window that opened it.
[[maybe_unused]] static ::testing::TestEventListener* const ownedWindowsCheck =
    testsupport::checkOwnedWindows();
