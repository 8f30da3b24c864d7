#include "fanover.h"

#include "forms/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace qwl3 {

namespace {

constexpr int CustomerDataTable = 238;

FrameLayout fanLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data Fan Control Options";
    layout.heading = "Customer Data Cab Fan Control Options:";
    layout.headingName = "Label2";
    layout.saveTitle = "Fan Override Options";
    layout.dataType = 2;
    return layout;
}

} // namespace

FanOver::FanOver(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, fanLayout()) {
    setObjectName("FanOver");

    frame2_ = new QGroupBox("General options:", this);
    frame2_->setObjectName("Frame2");
    platform::setGeometryTwips(frame2_, 360, 2880, 5175, 2535);
    frame1_ = new QGroupBox("Engage fan with PTO on:", this);
    frame1_->setObjectName("Frame1");
    platform::setGeometryTwips(frame1_, 5760, 2880, 3375, 1455);
    addWorkingWidget(frame1_);
    addWorkingWidget(frame2_);

    check(frame2_, "Check2", "Allow fan override when moving:", 120, 360, 3015);
    label3_ = new QLabel("Fan override time when moving:", frame2_);
    label3_->setObjectName("Label3");
    platform::setGeometryTwips(label3_, 480, 960, 2655, 315);
    text1_ = new QLineEdit(frame2_);
    text1_->setObjectName("Text1");
    platform::setGeometryTwips(text1_, 3240, 960, 975, 315);
    label4_ = new QLabel(frame2_);
    label4_->setObjectName("Label4");
    platform::setGeometryTwips(label4_, 4320, 960, 735, 315);
    label4_->setText("secs");
    check(frame2_, "Check1", "Allow fan override when parked:", 120, 1440, 3015);
    check(frame2_, "Check3", "Engage fan with engine brake:", 120, 1920, 3015);
    check(frame1_, "Check4", "PTO 1", 120, 360, 1215);
    check(frame1_, "Check6", "PTO 2", 1800, 360, 1215);
    check(frame1_, "Check5", "PTO 3", 120, 840, 1215);
    check(frame1_, "Check7", "PTO 4", 1800, 840, 1215);

    addNumberField(text1_, NumberRule{KeyRule::Digits, 4, 0, 1800, "0", {}});

    // Read and written in this order.
    addField(checkField(CustomerDataTable, 26, Check(2)));
    addField(wordField(CustomerDataTable, 28, text1_, 25));
    addField(checkField(CustomerDataTable, 25, Check(1)));
    addField(checkField(CustomerDataTable, 27, Check(3)));
    addField(bitsField(CustomerDataTable, 30,
                       {{Check(4), 0x01}, {Check(6), 0x02}, {Check(5), 0x04}, {Check(7), 0x08}}));

    connect(Check(2), &QCheckBox::clicked, this, &FanOver::applyRules);

    setHelp(Check(1),
            "Engages the fan to prevent fan cycling from occurring while the vehicle is parked.", 7,
            OnMouse);
    setHelp(Check(2),
            "Engages the fan for the amount of time set by the \"Fan Override Time When Moving\" "
            "parameter.",
            6, OnMouse);
    setHelp(Check(3),
            "Engages the fan when the engine brake is engaged (provided the engine brake switch "
            "is in the HIGH or number 2 position).",
            46, OnMouse);
    setHelp(frame1_,
            "The fan can be programmed to engage when any of four specified PTOs are engaged.", 47,
            OnMouse);
    const QString timeHelp = "The valid range for this parameter is 0 to 1800 secs.";
    setHelp(label3_, timeHelp, 110, OnMouse);
    setHelp(text1_, timeHelp, 110);
    clearsHelp(frame2_);
}

QCheckBox* FanOver::check(QWidget* parent, const char* name, const QString& text, int left, int top,
                          int width) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft); // the caption on the left
    platform::setGeometryTwips(box, left, top, width, 315);
    const int n = QString(name).mid(5).toInt();
    checks_[n - 1] = box;
    return box;
}

QCheckBox* FanOver::Check(int n) const {
    return n >= 1 && n <= 7 ? checks_[n - 1] : nullptr;
}

void FanOver::applyRules() {
    // A disabled time keeps its value and is still written.
    const bool on = Check(2)->isChecked();
    text1_->setEnabled(on);
    label3_->setEnabled(on);
    label4_->setEnabled(on);
}

} // namespace qwl3
