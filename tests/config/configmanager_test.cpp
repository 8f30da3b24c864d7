/*
 * Drives the settings sheet, its pages and its dialogs against a registry store in a temporary
 * home, then checks tabs, controls and stored values. A typical test fills the store through the
 * ConfigTest helpers, builds a sheet, operates controls found by object name and reads the store
 * back. The store must be filled first, because the sheet loads it when constructed. Values reach
 * the store through Apply, through CPreferencesDlg::DoModal after OK, or through a direct
 * writeBack after OnOK. Later tests cover the section reader, the seeding of a fresh store,
 * caption widths and the caller's window.
 */
#include "advanceddlg.h"
#include "callerwindow.h"
#include "dirdlg.h"
#include "kelvorpropertysheet.h"
#include "page1.h"
#include "page2.h"
#include "page3.h"
#include "page4.h"
#include "page5.h"
#include "preferencesdlg.h"
#include "registrysection.h"
#include "storeseed.h"

#include "forms/captionfit.h"
#include "forms/dialogs.h"
#include "registry/registry.h"
#include "session/configmgr.h"
#include "temp_home.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Readable failure messages for Qt texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// GoogleTest finds this by argument-dependent lookup in the global namespace, so it must stay
// outside the unnamed namespace below. An empty list prints as {}.
void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{" << list.join(", ").toStdString() << "}";
}

namespace {

const std::string kApp = "Software\\Kelvor Zoruda, Inc";

// key("EOL") gives the application key, one backslash and EOL.
std::string key(const std::string& section) {
    return kApp + "\\" + section;
}

// Uses EXPECT because ASSERT needs a function that returns void. A miss is reported by name and
// returns null. W may be a base class of the control, as in the QWidget lookups below.
template <class W> W* child(QWidget* parent, const char* name) {
    W* w = parent->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Chooses a list entry as the technician does.
void choose(QComboBox* list, int index) {
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is emitted by hand for the pages' handlers.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

QStringList entries(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->itemText(i);
    }
    return items;
}

QStringList tabCaptions(const CKelvorPropertySheet& sheet) {
    QStringList captions;
    for (int i = 0; i < sheet.tabs()->count(); ++i) {
        captions << sheet.tabs()->tabText(i);
    }
    return captions;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own temporary home
// and store. The helpers take a section name and let key() add the path.
class ConfigTest : public ::testing::Test {
protected:
    testsupport::TempHome home; // before the store, which takes its path from it
    platform::Registry reg;

    // Makes a section without any value, which the sheet treats differently from a section that is
    // absent.
    void section(const std::string& name) { reg.createKey(key(name)); }
    void text(const std::string& s, const char* name, const std::string& value) {
        reg.setString(key(s), name, value);
    }
    void number(const std::string& s, const char* name, std::uint32_t value) {
        reg.setDword(key(s), name, value);
    }
    // An absent value gives nullopt, while a value stored empty gives an empty string. Many checks
    // below depend on that difference.
    std::optional<std::string> textOf(const std::string& s, const char* name) {
        return reg.queryString(key(s), name);
    }
    std::optional<std::uint32_t> numberOf(const std::string& s, const char* name) {
        return reg.queryDword(key(s), name);
    }
    // Reads the store's file raw, so comparing two readings shows a change to any value and not
    // just to those a test thinks of naming.
    std::string storeBytes() {
        std::stringstream s;
        s << std::ifstream(platform::Registry::defaultPath(), std::ios::binary).rdbuf();
        return s.str();
    }

    // Eight empty texts, Units and two numbers make the eleven values a complete Common section
    // has. Empty is enough for the texts; an absent one keeps the product pages from loading, as
    // LoadingMatrix shows.
    void completeCommon() {
        section("Common");
        for (const char* n : {"Vendor DLL", "Com Port", "Device ID", "EAL File", "Vendor Name",
                              "DLA", "Protocols", "Device Name"}) {
            text("Common", n, "");
        }
        text("Common", "Units", "English");
        number("Common", "Port Number", 1);
        number("Common", "Use Hwlink", 1);
    }

    // Zero counts as not installed and other numbers as installed: LoadingMatrix uses 3 and still
    // expects the tab.
    void installed(const std::string& s, std::uint32_t flag = 1) {
        section(s);
        number(s, "Installed", flag);
    }

    // Two vendors: A offers XYZ, then ABC on two ports; B offers abc.
    void vendors() {
        // The first file names the vendors and each vendor has a file of its own. The list file
        // uses CRLF line ends and the vendor files plain LF, so both are read.
        auto folder = home.configDir() / "rp1210";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "RP121032.INI")
            << "[RP1210Support]\r\nAPIImplementations=VENDA,VENDB\r\n";
        // Section numbers and device IDs differ on purpose: section 1 holds device 3. The protocol
        // sections refer to IDs, so J1939 with 3,1 means XYZ first and then the first ABC. The
        // blank after COM1 must be gone when the port is listed.
        std::ofstream(folder / "VENDA.INI")
            << "[VendorInformation]\nName=Vendor A\nDevices=1,2,3\nProtocols=1,2\n"
               "[DeviceInformation1]\nDeviceID=3\nDeviceName=XYZ\nDeviceDescription=XYZ box\n"
               "DeviceParams=USB\n"
               "[DeviceInformation2]\nDeviceID=1\nDeviceName=ABC\nDeviceDescription=ABC one\n"
               "DeviceParams=COM1 \n"
               "[DeviceInformation3]\nDeviceID=2\nDeviceName=ABC\nDeviceDescription=ABC two\n"
               "DeviceParams=COM2\n"
               "[ProtocolInformation1]\nProtocolString=J1708\nDevices=1,2\n"
               "[ProtocolInformation2]\nProtocolString=J1939\nDevices=3,1\n";
        // The name differs from A's ABC only in case, which lets the Common page test check that
        // the grouping ignores case.
        std::ofstream(folder / "VENDB.INI")
            << "[VendorInformation]\nName=Vendor B\nDevices=1\nProtocols=1\n"
               "[DeviceInformation1]\nDeviceID=7\nDeviceName=abc\nDeviceDescription=B abc\n"
               "DeviceParams=COM3\n"
               "[ProtocolInformation1]\nProtocolString=J1708\nDevices=7\n";
    }
};

// ---- loading ----

struct LoadCase {
    const char* name;
    bool common;                       // Common with all eleven values
    const char* dropCommon;            // a Common value taken out again
    // A -2 makes the section but leaves "Installed" out; 0 and above are stored as given.
    int norvane, ravoror, dealer, eol; // -1 no section, else "Installed"
    // False stores an empty Baud Rate rather than leaving the value out.
    bool dealerBaud;
    QStringList tabs;
};

// Checks which tabs the sheet builds from what the store holds. An absent Common section does not
// stop the products, but an incomplete one leaves the Common tab alone. An empty dealer Baud Rate
// keeps the Dealer tab yet drops EOL behind it, although EOL is installed.
TEST_F(ConfigTest, LoadingMatrix) {
    const QStringList all = {"Common", "Norvane", "Ravoror Software", "Dealer Programming", "EOL"};
    const LoadCase cases[] = {
        {"empty store", false, nullptr, -1, -1, -1, -1, true, {"Common"}},
        {"no Common, all products", false, nullptr, 1, 1, 1, 1, true, all},
        {"Common and all products", true, nullptr, 1, 1, 1, 1, true, all},
        {"Common without DLA", true, "DLA", 1, 1, 1, 1, true, {"Common"}},
        {"Common without Use Hwlink", true, "Use Hwlink", 1, 1, 1, 1, true, {"Common"}},
        {"Dealer without Baud Rate",
         true,
         nullptr,
         1,
         1,
         1,
         1,
         false,
         {"Common", "Norvane", "Ravoror Software", "Dealer Programming"}},
        {"Installed 0 or missing",
         true,
         nullptr,
         0,
         1,
         1,
         -2,
         true,
         {"Common", "Ravoror Software", "Dealer Programming"}},
        {"only EOL", true, nullptr, -1, -1, -1, 3, true, {"Common", "EOL"}},
    };
    for (const LoadCase& c : cases) {
        // Clears what the preceding case stored; otherwise its sections would add tabs to this
        // one.
        reg.deleteKey(kApp);
        reg.createKey(kApp);
        if (c.common) {
            completeCommon();
            if (c.dropCommon) {
                reg.deleteValue(key("Common"), c.dropCommon);
            }
        }
        const std::pair<const char*, int> products[] = {{"Norvane", c.norvane},
                                                        {"Ravoror Software", c.ravoror},
                                                        {"K-DOR Dealer Programming", c.dealer},
                                                        {"EOL", c.eol}};
        for (const auto& [name, flag] : products) {
            if (flag == -2) {
                section(name);
            } else if (flag >= 0) {
                installed(name, static_cast<std::uint32_t>(flag));
            }
        }
        if (c.dealer >= 0) {
            text("K-DOR Dealer Programming", "Baud Rate", c.dealerBaud ? "Slow (9600)" : "");
        }
        // Built anew in each round, since the tabs come from the store as it is at construction.
        CKelvorPropertySheet sheet;
        EXPECT_EQ(tabCaptions(sheet), c.tabs) << c.name;
    }
}

TEST_F(ConfigTest, LoadedValuesAndDefaults) {
    completeCommon();
    // The stored switch and the page's choice run opposite ways: 0 here must load as adapterChoice
    // 1.
    number("Common", "Use Hwlink", 0);
    // The stored port counts from 1 and the list position from 0, so 3 must load as position 2.
    number("Common", "Port Number", 3);
    text("Common", "Units", "Metric");
    installed("Norvane");
    number("Norvane", "Log Level", 0);
    installed("Ravoror Software");
    text("Ravoror Software", "Log File Name", "");
    installed("K-DOR Dealer Programming");
    text("K-DOR Dealer Programming", "Baud Rate", "Medium (38400)");
    text("K-DOR Dealer Programming", "Verification Files", "");
    installed("EOL");
    number("EOL", "Printer Installed", 7);
    CKelvorPropertySheet sheet;
    EXPECT_EQ(sheet.page1()->adapterChoice, 1);
    EXPECT_EQ(sheet.page1()->portNumberPosition, 2);
    // The stored 0 is raised to 1 on loading.
    EXPECT_EQ(sheet.page5()->logLevel, 1);
    // An empty log file name stays empty on this page. The dealer page below instead replaces an
    // empty folder by its default.
    EXPECT_EQ(sheet.page2()->logFileName, "");
    const CPage3& dealer = *sheet.page3();
    // Verification Files was stored empty and Software Files not at all; both end at the same
    // default.
    EXPECT_EQ(dealer.verificationFiles, "A:\\");
    EXPECT_EQ(dealer.softwareFiles, "A:\\");
    EXPECT_EQ(dealer.logFileName, "logfile.txt");
    EXPECT_EQ(dealer.language, "English");
    EXPECT_EQ(dealer.enableLogging, 1);
    EXPECT_EQ(dealer.logLevel, 1);
    EXPECT_EQ(dealer.baudRate, "Medium (38400)");
    // The stored 7 becomes 1: the setting is kept as a plain yes or no.
    EXPECT_EQ(sheet.page4()->printerInstalled, 1);
    EXPECT_EQ(sheet.page4()->plantLocation, 0);
}

// The sheet is a dialog of a fixed size, as large as its largest page needs, whichever page is
// shown: the window manager offers no resizing edge under its buttons.
TEST_F(ConfigTest, TheSheetHasAFixedSize) {
    completeCommon();
    for (const char* product : {"Norvane", "Ravoror Software", "K-DOR Dealer Programming", "EOL"})
        installed(product);
    CKelvorPropertySheet sheet;
    // Lets Qt show and lay out the sheet without putting a window on the screen.
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.show();
    // Taken after show, when the layout has settled the size. Equal minimum and maximum sizes are
    // what stop the window manager from offering a resize.
    const QSize shown = sheet.size();
    EXPECT_EQ(sheet.minimumSize(), shown);
    EXPECT_EQ(sheet.maximumSize(), shown);
    EXPECT_GE(shown.width(), sheet.sizeHint().width());
    auto* tabs = sheet.findChild<QTabWidget*>("tabs");
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Lets the layout work posted by the tab change run first; without it a late resize would
        // escape the comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.size(), shown) << tabs->tabText(i).toStdString();
    }
    sheet.hide();
}

// ---- OK, Apply, Cancel ----

TEST_F(ConfigTest, OkWritesEveryLoadedSection) {
    completeCommon();
    installed("Norvane");
    number("Norvane", "Log Level", 0);
    installed("Ravoror Software");
    installed("K-DOR Dealer Programming");
    text("K-DOR Dealer Programming", "Baud Rate", "Fast (57600)");
    installed("EOL");
    number("EOL", "Printer Installed", 7);
    CPreferencesDlg dlg;
    // Stands in for the modal loop: it works the sheet and returns its result, which DoModal acts
    // on.
    dlg.runSheet = [](CKelvorPropertySheet& sheet) {
        sheet.show();
        sheet.OnOK();
        return sheet.result();
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    // A value corrected on loading is stored in its corrected form, here 0 as 1. The printer flag
    // below goes from 7 to 1 in the same way.
    EXPECT_EQ(numberOf("Norvane", "Log Level"), 1u);
    EXPECT_EQ(numberOf("Ravoror Software", "Log Level"), 0u); // missing before: written on OK
    // The value was absent, so OK stores the default that the page loaded.
    EXPECT_EQ(textOf("K-DOR Dealer Programming", "Software Files"), "A:\\");
    EXPECT_EQ(textOf("K-DOR Dealer Programming", "Baud Rate"), "Fast (57600)");
    EXPECT_EQ(numberOf("EOL", "Printer Installed"), 1u);
    // Absent texts are created empty, which is why this compares with an empty string and not with
    // an absent value.
    EXPECT_EQ(textOf("EOL", "EOL FTP Time of Day"), "");
    EXPECT_EQ(textOf("Common", "EAL File"), "");
    EXPECT_EQ(numberOf("Common", "Use Hwlink"), 1u);
    EXPECT_EQ(numberOf("Common", "Port Number"), 1u);
    EXPECT_EQ(textOf("Common", "Units"), "English");
}

TEST_F(ConfigTest, OkKeepsTheSettingsOfProductsThatWereNotLoaded) {
    completeCommon();
    // One absent Common value is enough to keep every product page from loading. The product
    // sections must then come through OK untouched.
    reg.deleteValue(key("Common"), "DLA");
    installed("Ravoror Software");
    // The values from here on differ from the defaults, so a page that was written without having
    // been loaded would show.
    number("Ravoror Software", "Log Level", 3);
    text("Ravoror Software", "Log File Name", "tvx.log");
    installed("K-DOR Dealer Programming");
    text("K-DOR Dealer Programming", "Baud Rate", "");
    text("K-DOR Dealer Programming", "Software Files", "/srv/sw");
    installed("EOL");
    number("EOL", "Plant Location", 6);
    text("EOL", "EOL FTP User ID", "GXP32");
    CPreferencesDlg dlg;
    dlg.runSheet = [](CKelvorPropertySheet& sheet) {
        // The sheet is never shown here; OK must work on pages whose controls were not displayed.
        sheet.OnOK();
        return sheet.result();
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(numberOf("Ravoror Software", "Log Level"), 3u);
    EXPECT_EQ(textOf("Ravoror Software", "Log File Name"), "tvx.log");
    EXPECT_EQ(textOf("K-DOR Dealer Programming", "Software Files"), "/srv/sw");
    EXPECT_EQ(numberOf("EOL", "Plant Location"), 6u);
    EXPECT_EQ(textOf("EOL", "EOL FTP User ID"), "GXP32");
    // Common itself is written: its missing value is filled in.
    EXPECT_EQ(textOf("Common", "DLA"), "");
}

// Without a Common section the product still loads, as in LoadingMatrix. OK then writes the
// product's section but must not bring Common into being.
TEST_F(ConfigTest, OkWithoutCommonKeyCreatesNothing) {
    installed("Ravoror Software");
    CPreferencesDlg dlg;
    dlg.runSheet = [](CKelvorPropertySheet& sheet) {
        sheet.OnOK();
        return sheet.result();
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_FALSE(reg.keyExists(key("Common")));
    // The value did not exist before, so finding 0 proves that the product page was written.
    EXPECT_EQ(numberOf("Ravoror Software", "Enable Logging"), 0u);
}

TEST_F(ConfigTest, CancelWritesNothing) {
    completeCommon();
    installed("Ravoror Software");
    // Taken after the store is filled, so it covers just what the sheet might do.
    std::string before = storeBytes();
    CPreferencesDlg dlg;
    dlg.runSheet = [](CKelvorPropertySheet& sheet) {
        sheet.show();
        child<QPushButton>(&sheet, "IDCANCEL")->click();
        return sheet.result();
    };
    // DoModal gives 2 for a cancelled sheet and 1 for an accepted one.
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_EQ(storeBytes(), before);
}

TEST_F(ConfigTest, ApplyThenCancelKeepsWhatApplyWrote) {
    completeCommon();
    CPreferencesDlg dlg;
    dlg.runSheet = [](CKelvorPropertySheet& sheet) {
        sheet.show();
        auto* apply = child<QPushButton>(&sheet, "ID_APPLY_NOW");
        // Apply starts disabled, is enabled by a change and goes back once the change is stored.
        EXPECT_FALSE(apply->isEnabled());
        // List index 2 is port 3, since the list starts at 1. In the units list chosen next, index
        // 2 is Metric.
        choose(child<QComboBox>(sheet.page1(), "ctrl1025"), 2);
        choose(child<QComboBox>(sheet.page1(), "ctrl1002"), 2);
        EXPECT_TRUE(apply->isEnabled());
        apply->click();
        EXPECT_FALSE(apply->isEnabled());
        // Cancelling afterwards drops nothing that Apply stored, though DoModal still reports 2.
        sheet.reject();
        return sheet.result();
    };
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_EQ(numberOf("Common", "Port Number"), 3u);
    EXPECT_EQ(textOf("Common", "Units"), "Metric");
}

TEST_F(ConfigTest, ApplyReachesOnlyPagesThatWereShown) {
    completeCommon();
    installed("Ravoror Software");
    number("Ravoror Software", "Enable Logging", 0);
    installed("EOL");
    CKelvorPropertySheet sheet;
    sheet.show();
    // A disabled button ignores click(), and Apply starts disabled, so a page has to be marked
    // modified first.
    sheet.page1()->SetModified(true);
    child<QPushButton>(&sheet, "ID_APPLY_NOW")->click();
    // An absent value shows that the page was skipped; had it been written, a plant location would
    // be stored.
    EXPECT_FALSE(numberOf("EOL", "Plant Location")); // EOL page never shown
    // The tabs are Common, Ravoror Software and EOL, so index 2 is EOL. Showing it creates the
    // page, which the next line requires before its controls are used.
    sheet.tabs()->setCurrentIndex(2);
    ASSERT_TRUE(sheet.page4()->isCreated());
    child<QRadioButton>(sheet.page4(), "ctrl1049")->click();
    child<QPushButton>(&sheet, "ID_APPLY_NOW")->click();
    // The radio button ctrl1049 stands for plant location 6, as in the table of EolPlantLines.
    EXPECT_EQ(numberOf("EOL", "Plant Location"), 6u);
}

// ---- Ravoror Software and Norvane pages ----

TEST_F(ConfigTest, ProductPagesChangeOnlyStoredValues) {
    // Stores a few values per product and leaves the others out, then checks that Apply updates
    // those few without adding the rest. OK differs here: OkWritesEveryLoadedSection sees absent
    // values created.
    completeCommon();
    installed("Ravoror Software");
    number("Ravoror Software", "Enable Logging", 1);
    text("Ravoror Software", "Log File Name", "");
    text("Ravoror Software", "Language", "Klingon");
    installed("Norvane");
    number("Norvane", "Log Level", 0);
    CKelvorPropertySheet sheet;
    sheet.show();
    // Both tabs are visited because Apply reaches just the pages that have been shown.
    sheet.tabs()->setCurrentIndex(1); // Norvane
    sheet.tabs()->setCurrentIndex(2); // Ravoror Software
    CPage2* rs = sheet.page2();
    EXPECT_FALSE(child<QLineEdit>(rs, "ctrl1065")->isEnabled());
    EXPECT_FALSE(child<QWidget>(rs, "ctrl1006")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(rs, "ctrl1063")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(rs, "ctrl1067")->isEnabled());
    // The stored language matches no entry, so nothing is selected; Apply later stores that as an
    // empty text.
    EXPECT_EQ(child<QComboBox>(rs, "ctrl1069")->currentIndex(), -1);
    CPage5* nv = sheet.page5();
    // The stored 0 is already shown as 1, before anything is saved.
    EXPECT_EQ(child<QLineEdit>(nv, "ctrl1060")->text(), "1");
    EXPECT_FALSE(child<QCheckBox>(nv, "ctrl1040")->isEnabled());
    child<QCheckBox>(rs, "ctrl1067")->click();
    child<QPushButton>(&sheet, "ID_APPLY_NOW")->click();
    EXPECT_EQ(numberOf("Ravoror Software", "Enable Logging"), 0u);
    // Still absent after Apply: a setting the store did not have is not created.
    EXPECT_FALSE(numberOf("Ravoror Software", "Log Level"));
    EXPECT_EQ(textOf("Ravoror Software", "Log File Name"), "");
    EXPECT_EQ(textOf("Ravoror Software", "Language"), ""); // no entry matched it
    // Nothing on this page was touched, yet its corrected level is stored, because Apply covers
    // each page shown and not just the changed one.
    EXPECT_EQ(numberOf("Norvane", "Log Level"), 1u);
    EXPECT_FALSE(numberOf("Norvane", "Wireless Data Modem"));
}

// ---- Dealer Programming page ----

TEST_F(ConfigTest, DealerModifiedMarkBrowseAndAdvanced) {
    // Follows the modified mark through typing, browsing and the advanced dialog, and shows which
    // of those changes outlive a cancelled sheet.
    completeCommon();
    installed("K-DOR Dealer Programming");
    text("K-DOR Dealer Programming", "Baud Rate", "Medium (38400)");
    number("K-DOR Dealer Programming", "Log Level", 3);
    CKelvorPropertySheet sheet;
    sheet.show();
    sheet.tabs()->setCurrentIndex(1);
    CPage3* page = sheet.page3();
    auto* verification = child<QLineEdit>(page, "ctrl1015");
    // QLineEdit emits textEdited for typing but not for setText, so the signal is emitted by hand.
    // Typing into this field must leave the page unmarked.
    verification->setText("typed");
    emit verification->textEdited("typed");
    EXPECT_FALSE(page->isModified());
    // The up-down stops at 3.
    child<QLineEdit>(page, "ctrl1007");
    // The stored level is already 3, so one step up must change nothing.
    child<UpDown>(page, "ctrl1006")->step(1);
    EXPECT_EQ(child<QLineEdit>(page, "ctrl1007")->text(), "3");
    // Clears the mark, so that finding it set after browsing can be put down to the browse button.
    page->SetModified(false);

    {
        // The script answers the folder dialog in place of a user and records what was asked. The
        // block ends it before the advanced dialog is tried.
        platform::DialogScript script;
        script.answerPath("/srv/verify");
        child<QPushButton>(page, "ctrl1011")->click();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].kind, platform::DialogKind::Directory);
        EXPECT_EQ(script.asked()[0].dir, QDir::homePath()); // "A:\" does not exist here
    }
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(verification->text(), "/srv/verify");

    QString shown;
    // Reads the preselected speed and returns 0 without accepting. The page is marked modified all
    // the same, while the stored speed stays as it was.
    page->runAdvanced = [&shown](CAdvancedDlg& dlg) {
        shown = dlg.findChild<QComboBox*>("ctrl1033")->currentText();
        return 0;
    };
    page->SetModified(false);
    child<QPushButton>(page, "ctrl1039")->click();
    EXPECT_EQ(shown, "Medium (38400)");
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(textOf("K-DOR Dealer Programming", "Baud Rate"), "Medium (38400)");

    page->runAdvanced = [](CAdvancedDlg& dlg) {
        // Entry 0 is Fast (57600), unlike the stored Medium, so the write can be seen.
        choose(dlg.findChild<QComboBox*>("ctrl1033"), 0);
        dlg.OnOK();
        return dlg.result();
    };
    child<QPushButton>(page, "ctrl1039")->click();
    EXPECT_EQ(page->baudRate, "Fast (57600)");
    // Stored at once, and kept when the sheet is then cancelled.
    EXPECT_EQ(textOf("K-DOR Dealer Programming", "Baud Rate"), "Fast (57600)");
    sheet.reject();
    EXPECT_EQ(textOf("K-DOR Dealer Programming", "Baud Rate"), "Fast (57600)");
    // The folder picked by browsing was waiting for Apply or OK, so cancelling loses it, unlike
    // the speed above.
    EXPECT_FALSE(textOf("K-DOR Dealer Programming", "Verification Files"));
}

TEST_F(ConfigTest, AdvancedWithEmptySpeedOffersTheFirstEntry) {
    CAdvancedDlg dlg;
    // Called by hand because DoModal is not run here; it fills the list that is read next.
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.findChild<QComboBox*>("ctrl1033")->currentText(), "Fast (57600)");
    EXPECT_EQ(entries(dlg.findChild<QComboBox*>("ctrl1033")),
              (QStringList{"Fast (57600)", "Medium (38400)", "Slow (9600)"}));
}

// A folder that does not exist on this system, or an empty one, makes the picker start in the home
// folder. An existing one is used as it stands.
TEST_F(ConfigTest, FolderPickerStartsAtAnExistingFolderOrHome) {
    EXPECT_EQ(CDirDlg::startFolder("A:\\"), QDir::homePath());
    EXPECT_EQ(CDirDlg::startFolder("C:\\program files"), QDir::homePath());
    EXPECT_EQ(CDirDlg::startFolder(""), QDir::homePath());
    EXPECT_EQ(CDirDlg::startFolder("/tmp"), "/tmp");
    platform::DialogScript script;
    // Even with a start folder set, cancelling must return 2 and leave the selection empty, so a
    // caller cannot mistake the start folder for a choice.
    script.answerCancel();
    CDirDlg picker;
    picker.SetInitDirectory("/tmp");
    EXPECT_EQ(picker.DoModal(), 2);
    EXPECT_EQ(picker.GetSelectedDirectory(), "");
}

// ---- EOL page ----

TEST_F(ConfigTest, EolPlantLines) {
    completeCommon();
    installed("EOL");
    CKelvorPropertySheet sheet;
    sheet.show();
    sheet.tabs()->setCurrentIndex(1);
    CPage4* page = sheet.page4();
    // No plant location is stored, so no account is offered yet.
    EXPECT_EQ(child<QComboBox>(page, "ctrl1007")->count(), 0);
    struct Row {
        const char* radio;
        int location;
        const char* takfile;
        QStringList users;
        const char* time;
        bool printing;
    };
    const Row rows[] = {
        {"ctrl1013", 1, "ftp_brellinC.tak", {"GXP34"}, "06:00", true},
        {"ctrl1014", 2, "ftp_quedhamW.tak", {"GXP26"}, "06:10", true},
        {"ctrl1015", 3, "ftp_torvixG.tak", {"HQD73"}, "06:20", true},
        {"ctrl1046", 4, "ftp_torvixH.tak", {"GXP30"}, "06:30", true},
        {"ctrl1048", 5, "ftp_quedhamFinal.tak", {"GXP27", "GXP28"}, "06:40", false},
        {"ctrl1049", 6, "ftp_torvixFinal.tak", {"GXP31", "GXP32", "GXP33"}, "07:00", false},
        {"ctrl1051", 7, "ftp_brellinFinal.tak", {"GXP35"}, "05:30", false},
        {"ctrl1072", 8, "ftp_ostrelZ.tak", {"GXP26"}, "05:40", true},
        {"ctrl1073", 9, "ftp_ostrelFINAL.tak", {"GXP28"}, "05:50", false},
    };
    for (const Row& row : rows) {
        page->eolFtpUserId.clear();
        child<QRadioButton>(page, row.radio)->click();
        EXPECT_EQ(page->plantLocation, row.location) << row.radio;
        EXPECT_EQ(child<QLineEdit>(page, "ctrl1006")->text(), row.takfile) << row.radio;
        EXPECT_EQ(entries(child<QComboBox>(page, "ctrl1007")), row.users) << row.radio;
        EXPECT_EQ(child<QLineEdit>(page, "ctrl1008")->text(), row.time) << row.radio;
        EXPECT_EQ(child<QCheckBox>(page, "ctrl1037")->isChecked(), row.printing) << row.radio;
        // An empty account picks the second entry when there is one.
        EXPECT_EQ(page->eolFtpUserId, row.users.value(row.users.size() > 1 ? 1 : 0)) << row.radio;
    }
}

TEST_F(ConfigTest, EolStoredAccountAndTypedTextGiveWay) {
    completeCommon();
    installed("EOL");
    number("EOL", "Plant Location", 1);
    text("EOL", "EOL FTP User ID", "GXP32");
    text("EOL", "FTP Log File Name", "ftp.log");
    text("EOL", "EOL File Location", "/data/eol");
    CKelvorPropertySheet sheet;
    sheet.show();
    sheet.tabs()->setCurrentIndex(1);
    CPage4* page = sheet.page4();
    // The stored line does not list the account: the first entry shows, the field keeps it.
    EXPECT_EQ(child<QComboBox>(page, "ctrl1007")->currentText(), "GXP34");
    EXPECT_TRUE(child<QRadioButton>(page, "ctrl1013")->isChecked());
    auto* location = child<QLineEdit>(page, "ctrl1016");
    // The typed text is given up when a plant is clicked: the field goes back to the stored
    // folder.
    location->setText("/typed");
    child<QRadioButton>(page, "ctrl1049")->click();
    EXPECT_EQ(location->text(), "/data/eol");
    EXPECT_EQ(child<QComboBox>(page, "ctrl1007")->currentText(), "GXP32");
    sheet.OnOK();
    // Called directly because no DoModal runs here; without it the checks below would still see
    // the old store.
    CPreferencesDlg::writeBack(sheet);
    EXPECT_EQ(textOf("EOL", "EOL FTP User ID"), "GXP32");
    EXPECT_EQ(textOf("EOL", "EOL FTP Takfile"), "ftp_torvixFinal.tak");
    EXPECT_EQ(textOf("EOL", "FTP Log File Name"), "ftp.log");
    EXPECT_EQ(numberOf("EOL", "Printer Installed"), 0u);
}

// ---- Common page ----

TEST_F(ConfigTest, CommonKelvorDefaultWithPortThree) {
    vendors();
    completeCommon();
    number("Common", "Port Number", 3);
    CKelvorPropertySheet sheet;
    sheet.show();
    CPage1* page = sheet.page1();
    EXPECT_TRUE(child<QRadioButton>(page, "ctrl1026")->isChecked());
    EXPECT_EQ(child<QComboBox>(page, "ctrl1025")->currentText(), "3");
    EXPECT_FALSE(child<QComboBox>(page, "ctrl1001")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(page, "ctrl1035")->isEnabled());
    // EAL File stored empty with vendors listed: its controls stay disabled.
    EXPECT_FALSE(child<QLineEdit>(page, "ctrl1071")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(page, "ctrl1008")->isEnabled());
}

TEST_F(ConfigTest, CommonDeviceGroupingPortsAndProtocols) {
    vendors();
    completeCommon();
    // A 0 selects the RP1210 side, so the port list and its label are disabled and the device list
    // takes over.
    number("Common", "Use Hwlink", 0);
    CKelvorPropertySheet sheet;
    sheet.show();
    CPage1* page = sheet.page1();
    EXPECT_TRUE(child<QRadioButton>(page, "ctrl1014")->isChecked());
    EXPECT_FALSE(child<QComboBox>(page, "ctrl1025")->isEnabled());
    EXPECT_FALSE(child<QLabel>(page, "ctrl1027")->isEnabled());
    auto* devices = child<QComboBox>(page, "ctrl1001");
    // B's "abc" follows A's "ABC": one entry, A's.
    EXPECT_EQ(entries(devices), (QStringList{"XYZ", "ABC"}));
    // ABC groups devices 1 and 2. Its ports are COM1 and COM2, its protocols those of either
    // device, and the first device, 1, is taken.
    choose(devices, 1);
    auto* ports = child<QComboBox>(page, "ctrl1034");
    auto* protocols = child<QComboBox>(page, "ctrl1035");
    EXPECT_EQ(entries(ports), (QStringList{"COM1", "COM2"}));
    EXPECT_EQ(entries(protocols), (QStringList{"J1708", "J1939"}));
    EXPECT_EQ(child<QLabel>(page, "ctrl1018")->text(), "1");
    EXPECT_EQ(child<QLabel>(page, "ctrl1017")->text(), "Vendor A");
    choose(ports, 1);
    EXPECT_EQ(child<QLabel>(page, "ctrl1018")->text(), "2");
    // J1939 is not offered on device 2: choosing it moves to its first device.
    choose(protocols, 1);
    // J1939 lists its devices as 3,1, so the first is 3. Going back to J1708, listed as 1,2, gives
    // device 1 rather than the 2 chosen before.
    EXPECT_EQ(child<QLabel>(page, "ctrl1018")->text(), "3");
    choose(protocols, 0);
    EXPECT_EQ(child<QLabel>(page, "ctrl1018")->text(), "1");
    // Moves to COM2 and so to device 2, which makes the saved port and ID differ from the first
    // entry's.
    choose(ports, 1);
    child<QPushButton>(&sheet, "ID_APPLY_NOW")->click();
    EXPECT_EQ(textOf("Common", "Device Name"), "ABC");
    // The name from the vendor list is stored with .so added.
    EXPECT_EQ(textOf("Common", "Vendor DLL"), "VENDA.so");
    EXPECT_EQ(textOf("Common", "Vendor Name"), "Vendor A");
    EXPECT_EQ(textOf("Common", "Com Port"), "COM2");
    EXPECT_EQ(textOf("Common", "Device ID"), "2");
    EXPECT_EQ(textOf("Common", "Protocols"), "J1708");
    EXPECT_EQ(numberOf("Common", "Use Hwlink"), 0u);
    // Passes just when the value exists and is empty; an absent value would fail as well.
    EXPECT_FALSE(textOf("Common", "EAL File") != std::optional<std::string>(""));

    // The stored choice comes back as it was saved.
    CKelvorPropertySheet again;
    // A second sheet, loaded from the store after Apply, so the selection must come from the
    // stored values and not from the first sheet.
    again.show();
    EXPECT_EQ(child<QComboBox>(again.page1(), "ctrl1001")->currentText(), "ABC");
    EXPECT_EQ(child<QComboBox>(again.page1(), "ctrl1034")->currentText(), "COM2");
    EXPECT_EQ(child<QLabel>(again.page1(), "ctrl1018")->text(), "2");
}

TEST_F(ConfigTest, CommonKeepsAStoredAdapterThatIsNoLongerListed) {
    vendors();
    completeCommon();
    number("Common", "Use Hwlink", 0);
    // From here on the values describe an adapter that neither vendor offers.
    text("Common", "Device Name", "Gone");
    text("Common", "Vendor DLL", "OLDVEND.so");
    text("Common", "Device ID", "4");
    text("Common", "Com Port", "COM4");
    text("Common", "Protocols", "J1708");
    text("Common", "Vendor Name", "Old Vendor");
    text("Common", "DLA", "Old box");
    std::string before = storeBytes();
    CKelvorPropertySheet sheet;
    sheet.show();
    CPage1* page = sheet.page1();
    // isVisibleTo asks whether the label would show along with its page, whatever the state of the
    // windows above it.
    EXPECT_TRUE(child<QLabel>(page, "lblAdapterMissing")->isVisibleTo(page));
    EXPECT_EQ(child<QComboBox>(page, "ctrl1001")->currentIndex(), -1);
    sheet.OnOK();
    CPreferencesDlg::writeBack(sheet);
    // OK must write the missing adapter back exactly as it was, although no entry is selected in
    // the list.
    EXPECT_EQ(storeBytes(), before);
}

// A Common section without values leaves both radio buttons unchecked, but the device list is
// usable and OK still stores a complete adapter.
TEST_F(ConfigTest, CommonEmptySectionTakesTheFirstDevice) {
    vendors();
    section("Common");
    CKelvorPropertySheet sheet;
    sheet.show();
    CPage1* page = sheet.page1();
    EXPECT_FALSE(child<QRadioButton>(page, "ctrl1026")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(page, "ctrl1014")->isChecked());
    EXPECT_TRUE(child<QComboBox>(page, "ctrl1001")->isEnabled());
    sheet.OnOK();
    CPreferencesDlg::writeBack(sheet);
    // With no stored port nothing is selected and 0 is written. Use Hwlink becomes 1 even though
    // neither radio button was checked.
    EXPECT_EQ(numberOf("Common", "Port Number"), 0u);
    EXPECT_EQ(numberOf("Common", "Use Hwlink"), 1u);
    // The first device listed is XYZ with ID 3. J1939 is the protocol that lists device 3, so it
    // is stored, and DLA takes the device's description.
    EXPECT_EQ(textOf("Common", "Device Name"), "XYZ");
    EXPECT_EQ(textOf("Common", "Device ID"), "3");
    EXPECT_EQ(textOf("Common", "Protocols"), "J1939");
    EXPECT_EQ(textOf("Common", "DLA"), "XYZ box");
}

TEST_F(ConfigTest, CommonWithoutVendors) {
    completeCommon();
    // Asks for the RP1210 side although no vendor exists. The page must fall back to the other
    // choice and disable this one.
    number("Common", "Use Hwlink", 0);
    CKelvorPropertySheet sheet;
    sheet.show();
    CPage1* page = sheet.page1();
    EXPECT_TRUE(child<QRadioButton>(page, "ctrl1026")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(page, "ctrl1014")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(page, "ctrl1025")->isEnabled());
    // Without vendors the field can be used even though its stored value is empty; with vendors
    // listed the same empty value leaves it disabled.
    EXPECT_TRUE(child<QLineEdit>(page, "ctrl1071")->isEnabled());
    platform::DialogScript script;
    script.answerPath("/srv/eal");
    child<QPushButton>(page, "ctrl1008")->click();
    EXPECT_EQ(page->ealFile, "/srv/eal");
    EXPECT_TRUE(page->isModified());
}

// ---- section and host ----

TEST_F(ConfigTest, RegistrySectionOpen) {
    section("EOL");
    CRegistrySection s;
    // A key above the sections is refused, and so is a section that does not exist. A trailing
    // backslash is accepted and does not become part of the section name.
    EXPECT_EQ(s.Open("Software"), -1);
    EXPECT_EQ(s.Open("Software\\Kelvor Zoruda, Inc\\Common"), -1);
    EXPECT_EQ(s.Open("Software\\Kelvor Zoruda, Inc\\EOL\\"), 0);
    EXPECT_EQ(s.section(), "EOL");
    // The two getters differ on an absent value: GetString leaves the variable alone, while GetInt
    // sets it to 0. Callers that preset a default depend on this.
    QString text = "kept";
    EXPECT_EQ(s.GetString(text, "Version"), -1);
    EXPECT_EQ(text, "kept");
    std::int32_t n = 5;
    EXPECT_EQ(s.GetInt(n, "Plant Location"), -1);
    EXPECT_EQ(n, 0);
    s.Close();
    EXPECT_EQ(s.section(), "");
}

// Seeds an empty store, saves through the sheet twice and reads the result with the session
// functions, so both sides must agree on names and meaning of the values.
TEST_F(ConfigTest, HostSeedsAFreshStoreThatTheKernelReads) {
    ASSERT_TRUE(seedStore(reg));
    EXPECT_EQ(reg.valueNames(key("Common")).size(), 11u);
    EXPECT_EQ(numberOf("Common", "Port Number"), 1u);
    EXPECT_EQ(numberOf("Common", "Use Hwlink"), 1u);
    EXPECT_EQ(textOf("Common", "Units"), "English");
    EXPECT_EQ(textOf("Common", "Vendor DLL"), "");
    EXPECT_EQ(numberOf("Ravoror Software", "Installed"), 1u);
    // The text is exactly 120 blanks, so its length is part of the check.
    EXPECT_EQ(textOf("Ravoror Software", "View Parameters"), std::string(120, ' '));

    // The seeded store loads fully, and what the pages save the kernel reads.
    vendors();
    CPreferencesDlg dlg;
    dlg.runSheet = [](CKelvorPropertySheet& sheet) {
        EXPECT_EQ(tabCaptions(sheet), (QStringList{"Common", "Ravoror Software"}));
        sheet.show();
        // Index 1 is port 2, and index 1 of the units list chosen next is Imperial English.
        // Neither is the seeded value, so the session functions cannot pass by reading the seed.
        choose(child<QComboBox>(sheet.page1(), "ctrl1025"), 1);
        choose(child<QComboBox>(sheet.page1(), "ctrl1002"), 1);
        child<QPushButton>(&sheet, "IDOK")->click();
        return sheet.result();
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(session::GetPortNumberSetting(), 2);
    EXPECT_EQ(session::GetConnectionTypeSetting(), 1);
    EXPECT_EQ(session::GetUnitsSetting(), "Imperial English");

    // Starts from what the first dialog saved and changes over to the second ABC device, ID 2. The
    // connection type must then read 0.
    CPreferencesDlg rp;
    rp.runSheet = [](CKelvorPropertySheet& sheet) {
        sheet.show();
        child<QRadioButton>(sheet.page1(), "ctrl1014")->click();
        choose(child<QComboBox>(sheet.page1(), "ctrl1001"), 1);
        choose(child<QComboBox>(sheet.page1(), "ctrl1034"), 1);
        sheet.OnOK();
        return sheet.result();
    };
    EXPECT_EQ(rp.DoModal(), 1);
    EXPECT_EQ(session::GetConnectionTypeSetting(), 0);
    EXPECT_EQ(session::GetVendorDllSetting(), "VENDA.so");
    EXPECT_EQ(session::GetDeviceIdSetting(), 2);
}

TEST_F(ConfigTest, HostLeavesAConfiguredStoreAlone) {
    completeCommon();
    number("Common", "Port Number", 4);
    installed("Ravoror Software", 0);
    std::string before = storeBytes();
    // Leaving a configured store alone still counts as success, so the result does not tell
    // whether anything was written.
    EXPECT_TRUE(seedStore(reg));
    EXPECT_EQ(storeBytes(), before);
    // A Ravoror Software section that exists keeps its own "Installed".
    reg.deleteKey(key("Common"));
    EXPECT_TRUE(seedStore(reg));
    EXPECT_EQ(numberOf("Ravoror Software", "Installed"), 0u);
}

// ---- captions ----

// Every page, shown with each product installed, and the advanced dialog show their whole
// captions in the program's fonts.
TEST_F(ConfigTest, EveryCaptionFits) {
    completeCommon();
    for (const char* product : {"Norvane", "Ravoror Software", "K-DOR Dealer Programming", "EOL"})
        installed(product);
    const auto faultsOf = [](QWidget& root) {
        // Carries out just the pending layout requests, so widths are measured after the layout
        // without running other queued events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Faults are joined into one text, so that a failure lists each caption that does not fit.
        std::string faults;
        for (const std::string& f : platform::captionFaults(&root))
            faults += f + "\n";
        return faults;
    };
    CKelvorPropertySheet sheet;
    sheet.show();
    // Guards against a pass that proves nothing, should product pages fail to load.
    ASSERT_GE(sheet.tabs()->count(), 4);
    for (int i = 0; i < sheet.tabs()->count(); ++i) {
        SCOPED_TRACE(sheet.tabs()->tabText(i).toStdString());
        sheet.tabs()->setCurrentIndex(i);
        EXPECT_EQ(faultsOf(*sheet.tabs()->currentWidget()), "");
    }
    CAdvancedDlg advanced;
    // Fills the dialog, which is measured without running DoModal.
    advanced.OnInitDialog();
    advanced.show();
    EXPECT_EQ(faultsOf(advanced), "");
}

} // namespace

// Started over a window of a tool program, the sheet is shown as that window's transient child
// (above it), and so is every other window of the host without a parent; its own boxes stay
// the sheet's. A window shown once the caller is let go, or with no caller, is no one's child.
TEST_F(ConfigTest, TheSheetStaysAboveTheCallersWindow) {
    completeCommon();
    QWindow caller; // stands in for the tool program's window, as fromWinId gives it
    // Declared outside the block because the sheet and the box are gone when they are checked.
    // Afterwards the pointers are compared as addresses and not followed.
    QWindow* sheetParent = nullptr;
    QWindow* boxParent = nullptr;
    QWindow* sheetWindow = nullptr;
    {
        // Its lifetime is the effect under test: windows shown inside this block belong to the
        // caller, and the dialog shown after it must have no such parent.
        const KeepAboveCaller above(&caller);
        CPreferencesDlg dlg;
        dlg.runSheet = [&](CKelvorPropertySheet& sheet) {
            sheet.show();
            // Read after show, because a widget may have no window handle before that.
            sheetWindow = sheet.windowHandle();
            sheetParent = sheetWindow->transientParent();
            // Has the sheet as its parent, so its window must stay tied to the sheet and not be
            // moved to the caller.
            QDialog box(&sheet);
            box.show();
            boxParent = box.windowHandle()->transientParent();
            child<QPushButton>(&sheet, "IDCANCEL")->click();
            return sheet.result();
        };
        EXPECT_EQ(dlg.DoModal(), 2);
    }
    EXPECT_EQ(sheetParent, &caller);
    EXPECT_EQ(boxParent, sheetWindow);
    QDialog later;
    later.show();
    EXPECT_EQ(later.windowHandle()->transientParent(), nullptr) << "the caller let go";
    const KeepAboveCaller noCaller(nullptr);
    QDialog alone;
    alone.show();
    EXPECT_EQ(alone.windowHandle()->transientParent(), nullptr) << "no caller";
}

// No caller is named, or the name is no window id: none is taken, and the host runs as before.
TEST(CallerWindow, NoneNamedOrNoIdGivesNoCaller) {
    // The cast lets the mixed list be deduced as const char*. Null stands for an unset variable;
    // the texts try empty, zero, digits followed by letters, and a sign.
    for (const char* named : {static_cast<const char*>(nullptr), "", "0", "12ab", "-4"}) {
        SCOPED_TRACE(named ? named : "unset");
        if (named)
            setenv("KDOR_CALLER_WINDOW", named, 1);
        else
            unsetenv("KDOR_CALLER_WINDOW");
        EXPECT_EQ(callerWindowFromEnvironment(), nullptr);
    }
    // The environment belongs to the whole process, so the last value would otherwise reach tests
    // that run later.
    unsetenv("KDOR_CALLER_WINDOW");
}
