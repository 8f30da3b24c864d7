#pragma once

// The engine identification sequence: asks the engine controller for its software and
// component ids, reads them from the datalink library's store on the ticks of the owning
// screen's `pid_timer`, and derives `EecuSoftwarePart` and `EecuSoftwareType`.
//
// Each screen that needs the engine software type owns one EngineIdentification (a child
// of the screen, so the screen's findChild("pid_timer") finds its timer):
//
//     auto* id = new EngineIdentification(this, {.intervalMs = 2000});
//     const EngineIdResult r = id->run();   // waits while window events run
//     if (!r.identity) { leave(); return; } // no connection, Cancel, unsupported engine
//     ... use r.identity->type ...
//     id->restoreFleetData();               // on every way out of the screen
//
// or, without waiting: connect finished() and call start().
//
// Every run starts by clearing the session's engine results, so after a Cancel, a silent
// engine controller or an unsupported part number no earlier type is left to be used: the
// result carries an identity only when a supported engine was identified in this run.

#include "session/undo.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QTimer;
class QWidget;

namespace qwl3 {

// The fields of an engine software id ("334A*X*386*100*2300").
struct EngineSoftwareIdFields {
    std::string part;                // "7QZ" + field 1
    std::string datafilePart;        // "7QZ" + field 3; empty without a third field
    std::optional<int> lowestValue;  // field 4 as a whole number
    std::optional<int> highestValue; // field 5 (all after the fourth "*") as a whole number
    bool operator==(const EngineSoftwareIdFields&) const = default;
};

// The fields of an engine software id text; nothing when the text holds no "*".
std::optional<EngineSoftwareIdFields> SplitEngineSoftwareId(std::string_view text);

// A supported engine identified by a run.
struct EngineIdentity {
    EngineSoftwareIdFields fields; // fields.part is EecuSoftwarePart
    std::int16_t type = 0;         // EecuSoftwareType, 1 or more
};

enum class EngineIdOutcome {
    Identified,   // a supported engine: identity holds it
    Unsupported,  // a software id whose part number has no type (EngineSoftwareType's notice)
    Cancelled,    // Cancel at "Failed to extract a valid Kelvor Engine Software ID"
    NoConnection, // connect_kdor failed
    Aborted,      // abort(), e.g. the screen closed during the wait
};

struct EngineIdResult {
    EngineIdOutcome outcome = EngineIdOutcome::Aborted;
    std::optional<EngineIdentity> identity; // only with Identified
    // The fields of the software id read: with Identified and Unsupported.
    std::optional<EngineSoftwareIdFields> softwareId;
    // The component id read from the store (at most 50 bytes), empty before it was read.
    std::string componentId;
};

class EngineIdentification : public QObject {
    Q_OBJECT
public:
    // How a screen's run differs.
    enum class FleetByte {
        Always,         // byte 40 of the fleet data is always written 0 (RAM only)
        WhenSetAtStep16 // only at step 16 and later, and only when it reads 1
    };
    struct Settings {
        int intervalMs = 2000;           // of `pid_timer`
        bool requestEngineHours = false; // PID 247 requested as well
        FleetByte fleetByte = FleetByte::Always;
        bool connectMessage = true; // "Cannot connect to K-DOR." when connect_kdor fails
    };

    explicit EngineIdentification(QWidget* owner, Settings settings);
    explicit EngineIdentification(QWidget* owner);
    // Stops a run and restores the fleet data byte while the port is open.
    ~EngineIdentification() override;
    EngineIdentification(const EngineIdentification&) = delete;
    EngineIdentification& operator=(const EngineIdentification&) = delete;

    // Starts a run: connect_kdor, the fleet data byte, the requests, then `pid_timer`. The
    // result comes with finished(); a failed connect finishes at once (false). False also
    // while a run is under way (nothing is started then).
    bool start();
    // Starts a run and waits for its end while window events (the timer's ticks among them)
    // are delivered; the result (Aborted when this object was deleted meanwhile).
    EngineIdResult run();
    // Ends a run under way without a result (Aborted is delivered).
    void abort();

    bool running() const { return running_; }
    QTimer* pid_timer() const { return timer_; }
    int tickCounter() const { return counter_; }
    // The last run's result.
    const EngineIdResult& result() const { return result_; }

    // Writes the fleet data byte back as it was before a run changed it (RAM only). True
    // when nothing was changed or it was written back; a failed write is tried again by
    // the next call and by the destructor. The first failure is shown in a message box and
    // put on the status line, since the truck is left with its trip codes off.
    bool restoreFleetData();
    bool fleetDataChanged() const { return fleetByte_.switchedOff(); }

signals:
    void finished(const qwl3::EngineIdResult& result);

private:
    void pid_timer_Timer();
    void sendRequests();
    void changeFleetData();
    void finish(EngineIdOutcome outcome);

    Settings settings_;
    QTimer* timer_ = nullptr;
    int counter_ = 0;
    bool running_ = false;
    bool asking_ = false;
    session::TripCodesOff fleetByte_{
        session::TripCodesOff::Store::Ram,
        {.tableNumberUnread = "Failed to read table number = FleetData",
         .notWritten = "Failed to set EnableTripCodes"}};
    EngineIdResult result_;
};

// The maintenance monitor's form: runs the sequence on the given object (the engine
// controller customer data screen's) and returns EecuSoftwareType; below 1 it first sends
// Reset_KDOR and Close_Port.
std::int16_t ReadEEcuSwVersion(EngineIdentification& sequence);

} // namespace qwl3
