// Table fields and bound catalogue parameters: the reads, the values shown, the opening
// snapshot and the bytes Save/Exit writes.

#include "parameterscreenframe.h"

#include "framelatin1.h"

#include "session/dalform.h"

#include "forms/busystate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <stdexcept>

namespace qwl3 {

// fields_ and read_ grow together, so the returned index addresses the same field in both. It is
// the number that readBytes, readField and unchanged expect.
int ParameterScreenFrame::addField(TableField field) {
    fields_.push_back(std::move(field));
    read_.emplace_back();
    return static_cast<int>(fields_.size()) - 1;
}

// A field that was never read gives an empty string. An index that addField did not hand out
// throws from at().
std::string ParameterScreenFrame::readBytes(int field) const {
    return read_.at(static_cast<std::size_t>(field)).value_or(std::string());
}

// Fields are read in the order they were added, and the first failure ends the pass with the later
// fields still unread. Each `when` is asked just before its own field, so it may depend on bytes
// that an earlier field has already brought in.
bool ParameterScreenFrame::readFields() {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const TableField& f = fields_[i];
        // A field without a decoder counts as not read, which is how a write-only field is passed
        // over here.
        if (!f.decode || (f.when && !f.when()))
            continue;
        if (!readField(static_cast<int>(i)))
            return false;
    }
    return true;
}

// Reads one field whatever its `when` says; that condition is tested by readFields.
bool ParameterScreenFrame::readField(int field) {
    const auto i = static_cast<std::size_t>(field);
    const TableField& f = fields_.at(i);
    const session::TableText t = f.source == tables::Source::EngineTable
                                     ? session::Get_From_Engine_Table(f.table, f.offset, f.length)
                                     : session::Get_From_Table(f.table, f.offset, f.length);
    // A reply shorter than the field is a failure like a refused read. The bytes held from an
    // earlier read, if there are any, stay as they were.
    if (!t.ok || t.text.size() < static_cast<std::size_t>(f.length))
        return false;
    // The bytes are stored before the decoder runs, so a decoder that calls bytesRead or readOn
    // already finds this field. A longer reply is cut to the field's length.
    read_[i] = t.text.substr(0, static_cast<std::size_t>(f.length));
    if (f.decode)
        f.decode(*read_[i]);
    return true;
}

QVariant controlState(const QWidget* control) {
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(control))
        return text->toPlainText();
    // QCheckBox is itself a QAbstractButton, so it has to be tested before the general button
    // case; otherwise a partly checked box would lose its third state.
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return static_cast<int>(check->checkState());
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentIndex();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked();
    return {};
}

// Has to run after the decoders have filled the controls. Taken earlier, it would make the values
// shown by the opening look like the technician's changes, and they would be encoded again.
void ParameterScreenFrame::snapshot() {
    // Every editing control of the screen as the opening left it, whether or not a field binds
    // it: a word bound without a control is encoded from controls the screen's rule picks.
    loadedState_.clear();
    for (const QWidget* c : findChildren<QWidget*>()) {
        QVariant state = controlState(c);
        // Labels, frames and other widgets without a state are left out, so asking later whether
        // one of them changed ends up in untaken_.
        if (state.isValid())
            loadedState_[c] = std::move(state);
    }
}

// Compares the state now with the state at the opening, not whether the control was touched: a box
// taken from 100 to 120 and back to 100 counts as unchanged.
bool ParameterScreenFrame::changedSinceOpening(const QWidget* control) const {
    const auto it = loadedState_.find(control);
    if (it == loadedState_.end()) {
        // A question about a control the opening never took is the screen's fault, reported
        // by checkControls; the bytes read stay.
        untaken_.insert(control ? control->objectName().toStdString() : std::string("(null)"));
        return false;
    }
    return it->second != controlState(control);
}

// Gives an invalid QVariant for a control the snapshot did not take and, unlike
// changedSinceOpening, does not record the question as a fault.
QVariant ParameterScreenFrame::openingState(const QWidget* control) const {
    const auto it = loadedState_.find(control);
    return it == loadedState_.end() ? QVariant() : it->second;
}

// Lists only the questions asked so far, so it finds a missing control once the code asking about
// it has run.
std::vector<std::string> ParameterScreenFrame::checkControls() const {
    std::vector<std::string> faults;
    for (const std::string& name : untaken_)
        faults.push_back(name + ": asked whether it changed, but the opening never took it");
    return faults;
}

// True only for a field that was read and names its controls. Fields that bind controls leave the
// list empty and so answer false here; their encoder compares each control by itself.
bool ParameterScreenFrame::unchanged(int field) const {
    const auto i = static_cast<std::size_t>(field);
    const TableField& f = fields_.at(i);
    if (!read_[i] || f.controls.empty())
        return false;
    return std::none_of(f.controls.begin(), f.controls.end(),
                        [this](const QWidget* c) { return changedSinceOpening(c); });
}

// ---- Catalogue parameters bound to controls ----------------------------------------------

FieldBytes::FieldBytes(int offset, std::string read, tables::Units units)
    : offset_(offset), read_(std::move(read)), bytes_(read_), units_(std::move(units)) {}

// Looks into bytes_, not read_, so each encoding starts from the edits made before it. The view
// points into bytes_ and must not be kept across a put().
std::string_view FieldBytes::of(const tables::Parameter& p) const {
    return tables::slice(p, bytes_, offset_);
}

void FieldBytes::put(const tables::Parameter& p, const std::string& bytes) {
    tables::splice(p, bytes_, offset_, bytes);
}

// The current bytes go in with the new state, so parameters that share a byte can be set one after
// the other without undoing each other.
void FieldBytes::setOn(const tables::Parameter& p, bool on) {
    put(p, tables::encodeOn(p, on, of(p)));
}

// The number is taken in the units given to the constructor, which must be the ones the control
// was showing.
void FieldBytes::setValue(const tables::Parameter& p, double shown) {
    put(p, tables::encodeDisplay(p, shown, of(p), units_));
}

void FieldBytes::setRaw(const tables::Parameter& p, std::int64_t raw) {
    put(p, tables::encodeRaw(p, raw, of(p)));
}

void FieldBytes::setText(const tables::Parameter& p, std::string_view text) {
    put(p, tables::encodeText(p, text, of(p)));
}

void FieldBytes::keep(const tables::Parameter& p) {
    const std::string_view was = tables::slice(p, read_, offset_);
    // A masked parameter shares its bytes, so only its own bits go back. With mask 0x0F, a byte
    // read as 0x35 and now 0xA7 becomes 0xA5: the low half is restored and the other half keeps
    // its edit.
    if (p.mask == 0) // the parameter owns its whole bytes
        put(p, std::string(was));
    else
        put(p, tables::encodeRaw(p, tables::rawValue(p, was), of(p)));
}

// Sees changed controls and earlier steps of the same rule, so a rule can decide on what is about
// to be written.
bool FieldBytes::isOn(const tables::Parameter& p) const {
    return tables::isOn(p, of(p));
}

std::int64_t FieldBytes::raw(const tables::Parameter& p) const {
    return tables::rawValue(p, of(p));
}

int ParameterScreenFrame::bind(const tables::Parameter& p, QWidget* control, FieldOptions options) {
    return bind(std::vector<Binding>{Binding(p, control)}, std::move(options));
}

// Binds without a control. The field still gets a decoder, which shows nothing but makes
// readFields fetch the bytes for bytesRead; without a rule it gets no encoder.
int ParameterScreenFrame::readParameter(const tables::Parameter& p, FieldOptions options) {
    return bind(std::vector<Binding>{Binding(p)}, std::move(options));
}

int ParameterScreenFrame::bind(std::vector<Binding> bindings, FieldOptions options) {
    if (bindings.empty())
        throw std::logic_error("a field binds at least one parameter");
    const tables::Parameter& head = *bindings.front().parameter;
    int first = head.offset;
    int end = head.offset + tables::width(head);
    int firstStep = head.firstStep;
    // The field spans from the lowest offset to the highest end, in whatever order the bindings
    // come. Two bytes at offset 10 and one at 14 give first 10, end 15 and length 5, with the gap
    // at 12 and 13 read along.
    for (const Binding& b : bindings) {
        if (b.parameter->entry != head.entry || b.parameter->source != head.source)
            throw std::logic_error("the parameters of one field lie in one table");
        first = std::min(first, b.parameter->offset);
        end = std::max(end, b.parameter->offset + tables::width(*b.parameter));
        firstStep = std::min(firstStep, b.parameter->firstStep);
    }
    // The option can only lengthen the span: in that example 8 makes the field 8 bytes long, while
    // 3 leaves it at 5.
    if (options.length > 0)
        end = std::max(end, first + options.length);

    TableField f;
    f.table = head.entry;
    f.source = head.source;
    f.offset = first;
    f.length = end - first;
    f.writeLength = options.writeLength;
    // The field exists from its earliest parameter's step on.
    f.when = [this, firstStep, when = options.when] {
        return fromStep(firstStep) && (!when || when());
    };
    if (options.writeWhen) {
        // The step and `when` are tested first, so the screen's writeWhen is asked only where the
        // field exists.
        f.writeWhen = [this, firstStep, when = options.when, writeWhen = options.writeWhen] {
            return fromStep(firstStep) && (!when || when()) && writeWhen();
        };
    }
    if (!options.writeOnly) {
        // The lambda owns a copy of the bindings, but they hold pointers, so the parameters must
        // outlive the frame.
        f.decode = [this, bindings, first](const std::string& bytes) {
            for (const Binding& b : bindings) {
                // The field appears with its earliest parameter, so each parameter's own step is
                // checked again; a control whose parameter comes later is left untouched.
                if (b.control && tables::existsAt(*b.parameter, step()))
                    showValue(b, tables::slice(*b.parameter, bytes, first));
            }
        };
    }
    const bool bound =
        std::any_of(bindings.begin(), bindings.end(), [](const Binding& b) { return b.control; });
    if (!bound)
        f.controls = options.from;
    const bool written = options.rule || bound;
    // A field of an engine table gets no encoder even when it binds a control or has a rule.
    if (written && head.source == tables::Source::VehicleDirectory) {
        f.encode = [this, bindings, first, rule = options.rule](const std::string& read) {
            FieldBytes field(first, read, units());
            for (const Binding& b : bindings) {
                // A value the technician did not change keeps the bytes read.
                if (b.control && tables::existsAt(*b.parameter, step()) &&
                    changedSinceOpening(b.control))
                    encodeControl(b, field);
            }
            // In a field that binds controls, the rule runs whether or not one of them changed,
            // and it can override what they encoded.
            if (rule)
                rule(field);
            return field.bytes();
        };
    }
    return addField(std::move(f));
}

void ParameterScreenFrame::showValue(const Binding& b, std::string_view bytes) {
    const tables::Parameter& p = *b.parameter;
    const bool isSwitch = p.kind == tables::Kind::Bit || p.kind == tables::Kind::Flag;
    if (auto* button = qobject_cast<QAbstractButton*>(b.control)) {
        button->setChecked(tables::isOn(p, bytes));
    } else if (auto* combo = qobject_cast<QComboBox*>(b.control)) {
        // An empty list is filled from the parameter's codes; one the screen filled itself is
        // kept. Either way the items must stand in the order of the codes, since only the index
        // links them.
        if (combo->count() == 0) {
            const std::string unit = tables::unitText(p, units());
            for (const tables::CodeText& c : p.codes) {
                std::string item(c.text);
                if (!unit.empty())
                    item += " " + unit;
                combo->addItem(QString::fromStdString(item));
            }
        }
        const std::int64_t code =
            isSwitch ? (tables::isOn(p, bytes) ? 1 : 0) : tables::rawValue(p, bytes);
        const int index = p.codes.empty() ? static_cast<int>(code) : tables::codeIndex(p, code);
        // An index past the list selects nothing: raw value 7 with four items and no codes gives
        // -1. encodeControl leaves the bytes alone in that state.
        combo->setCurrentIndex(index < combo->count() ? index : -1);
    } else if (auto* box = qobject_cast<QLineEdit*>(b.control)) {
        if (p.kind == tables::Kind::Text)
            box->setText(latin1View(tables::text(p, bytes)));
        else
            box->setText(QString::fromStdString(tables::displayText(p, bytes, units())));
    }
}

// The counterpart of showValue. The bind encoder calls it only for controls that changed, so
// untouched values avoid a round trip through units and rounding.
void ParameterScreenFrame::encodeControl(const Binding& b, FieldBytes& field) const {
    const tables::Parameter& p = *b.parameter;
    const bool isSwitch = p.kind == tables::Kind::Bit || p.kind == tables::Kind::Flag;
    if (const auto* button = qobject_cast<const QAbstractButton*>(b.control)) {
        if (isSwitch)
            field.setOn(p, button->isChecked());
        else
            field.setRaw(p, button->isChecked() ? 1 : 0);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(b.control)) {
        const int index = combo->currentIndex();
        if (index < 0)
            return; // nothing chosen: the bytes read stay
        // The index is turned back into its code: with codes 2, 5 and 9, the second item writes 5.
        // Without codes the index itself is the raw value.
        const std::int64_t code =
            p.codes.empty() ? index : p.codes[static_cast<std::size_t>(index)].code;
        if (isSwitch)
            field.setOn(p, code != 0);
        else
            field.setRaw(p, code);
    } else if (const auto* box = qobject_cast<const QLineEdit*>(b.control)) {
        if (p.kind == tables::Kind::Text)
            field.setText(p, latin1Bytes(box->text()));
        else
            field.setValue(p, box->text().toDouble());
    }
}

// Answers from the bytes stored at reading, not from the controls. The first field that holds the
// whole parameter wins.
std::optional<std::string> ParameterScreenFrame::bytesRead(const tables::Parameter& p) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const TableField& f = fields_[i];
        if (!read_[i] || f.table != p.entry || f.source != p.source)
            continue;
        // With a field at offset 10 of length 5, one byte at 14 ends at 15 and fits, while two
        // bytes at 14 end at 16 and do not. A parameter split over two fields is not found.
        if (p.offset >= f.offset && p.offset + tables::width(p) <= f.offset + f.length)
            return std::string(tables::slice(p, *read_[i], f.offset));
    }
    return std::nullopt;
}

// Asks the truck again and returns the answer without storing it, so bytesRead and the bytes used
// for saving keep their earlier values.
std::optional<std::string> ParameterScreenFrame::readNow(const tables::Parameter& p) {
    const int n = tables::width(p);
    // The screen takes no click or key while it waits for the truck.
    const platform::BusyState busy(this);
    waiting_ = true;
    const session::TableText t = p.source == tables::Source::EngineTable
                                     ? session::Get_From_Engine_Table(p.entry, p.offset, n)
                                     : session::Get_From_Table(p.entry, p.offset, n);
    // Cleared before the reply is judged, so the failure return does not leave the frame marked as
    // waiting.
    waiting_ = false;
    if (!t.ok || t.text.size() < static_cast<std::size_t>(n))
        return std::nullopt;
    return t.text.substr(0, static_cast<std::size_t>(n));
}

// False also when the parameter was not read; a caller that must tell this from off uses
// bytesRead.
bool ParameterScreenFrame::readOn(const tables::Parameter& p) const {
    const auto bytes = bytesRead(p);
    return bytes && tables::isOn(p, *bytes);
}

std::int64_t ParameterScreenFrame::readRaw(const tables::Parameter& p) const {
    const auto bytes = bytesRead(p);
    return bytes ? tables::rawValue(p, *bytes) : 0;
}

// Takes no display units, so the result does not follow the units the screen shows. An unread
// parameter gives 0.
double ParameterScreenFrame::readValue(const tables::Parameter& p) const {
    const auto bytes = bytesRead(p);
    return bytes ? tables::engineering(p, *bytes) : 0;
}

} // namespace qwl3
