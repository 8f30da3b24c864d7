#pragma once

// Table fields and the catalogue parameters bound to controls: what is read at the opening,
// how it is shown and how Save/Exit writes it back.

#include "tables/parameter.h"
#include "tables/units.h"

#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace qwl3 {

// One table field: read once at opening and written at Save/Exit.
struct TableField {
    int table = 0; // table-255 directory index (an engine table number for EngineTable)
    tables::Source source = tables::Source::VehicleDirectory; // engine tables are only read
    int offset = 0;
    int length = 1;
    int writeLength = 0; // bytes written from the offset; 0: length
    // Read and written only while this holds (evaluated at each use); empty: always.
    std::function<bool()> when;
    // Written only while this holds as well; empty: as `when`.
    std::function<bool()> writeWhen;
    // Fills the controls from the bytes read (exactly `length` bytes); empty: not read.
    std::function<void(const std::string& bytes)> decode;
    // The bytes to write, given the bytes read (empty when not read); empty: not written.
    std::function<std::string(const std::string& read)> encode;
    // The controls whose state encode uses. When the field was read and none of them changed
    // since the opening, the bytes read are written back unchanged (no drift through units
    // and rounding, no unknown code replaced). Empty: always encoded.
    std::vector<QWidget*> controls;
};

// What an editing control holds (text, check state, current item, checked), to tell whether
// the technician changed it; empty for other widgets.
QVariant controlState(const QWidget* control);

// ---- Catalogue parameters bound to controls ----------------------------------------------

// One catalogue parameter shown by one control: a check box or radio button (Bit, Flag),
// a number box (Byte, Word, Dword in the unit shown; Text), a combo box (Code, BitGroup, Bit
// or Flag as the index 0 or 1); null: no control (a value only rules use or write).
struct Binding {
    Binding(const tables::Parameter& p, QWidget* c = nullptr) : parameter(&p), control(c) {}
    const tables::Parameter* parameter;
    QWidget* control;
};

// The bytes of one field as Save/Exit writes them, for the field's rule: they start as read,
// with the bound parameters whose controls the technician changed already encoded.
class FieldBytes {
public:
    FieldBytes(int offset, std::string read, tables::Units units);

    const std::string& read() const { return read_; } // empty when the field was not read
    const std::string& bytes() const { return bytes_; }

    // The parameter's bits := on (Bit, Flag), a value in the unit shown (numbers), a raw
    // value (codes, bit groups, counts), text (one byte per character), or back to the bits
    // read (only the parameter's own: the other bits of its bytes stay as they are).
    void setOn(const tables::Parameter& p, bool on);
    void setValue(const tables::Parameter& p, double shown);
    void setRaw(const tables::Parameter& p, std::int64_t raw);
    void setText(const tables::Parameter& p, std::string_view text);
    void keep(const tables::Parameter& p);
    // Decoders of the bytes to be written.
    bool isOn(const tables::Parameter& p) const;
    std::int64_t raw(const tables::Parameter& p) const;

private:
    std::string_view of(const tables::Parameter& p) const;
    void put(const tables::Parameter& p, const std::string& bytes);

    int offset_;
    std::string read_;
    std::string bytes_;
    tables::Units units_;
};

// How a bound field is read and written, beyond its parameters.
struct FieldOptions {
    std::function<bool()> when{};            // read and written only while this holds as well
    std::function<bool()> writeWhen{};       // written only while this holds too (with `when`)
    std::function<void(FieldBytes&)> rule{}; // the screen's write rule, after the controls
    // For a field that binds no control: the controls its rule builds it from. While none of
    // them changed since the opening, the field goes back as read and the rule does not run.
    // Left empty only where the rule writes what a Part directs whatever the technician did.
    std::vector<QWidget*> from{};
    int length = 0;         // bytes read from the first parameter's offset, when more than the
                            // parameters cover
    int writeLength = 0;    // bytes written, when fewer than read
    bool writeOnly = false; // not read at the opening (encoded from zero bytes)
};

} // namespace qwl3
