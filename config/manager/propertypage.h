#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A page of the Preferences sheet. Its fields live as long as the sheet; OnInitDialog runs
// the first time the page is shown, and only pages shown so far take part in Apply and OK.
// Gives a control its dialog name, by which the page and its tests find it.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(const QString& caption, QWidget* parent);

    const QString& caption() const { return caption_; }
    bool isCreated() const { return created_; }
    // Runs OnInitDialog once, the first time the page is shown.
    void create();
    virtual void OnApply() = 0;

    void SetModified(bool modified = true);
    bool isModified() const { return modified_; }

signals:
    void modifiedChanged();

protected:
    virtual void OnInitDialog() = 0;

private:
    QString caption_;
    bool created_ = false;
    bool modified_ = false;
};

// A drop-down list that tells when its list is opened.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void popupOpened();
};

// Selects the first entry that begins with `text` (any case); no match leaves the selection.
void selectByPrefix(QComboBox* list, const QString& text);
// Adds the entries in sorted order.
void addSorted(QComboBox* list, QStringList entries);

// An up-down control with a read-only buddy edit that shows its number.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, QWidget* parent);
    void setRange(int low, int high);
    // The position is the buddy's number.
    void setPos(int pos);
    void step(int delta);

signals:
    // A step by the user, after the buddy changed.
    void stepped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* buddy_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int low_ = 0;
    int high_ = 100;
};
