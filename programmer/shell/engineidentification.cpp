/*
 * Identifies the engine software by requesting the controller's ids, letting a timer give the
 * answers time to arrive, and splitting the stored text into fields. A run clears the session's
 * engine results, connects, switches the fleet data byte off, sends the requests and then starts
 * the timer, in that order. The ticks read the component id first and the software id one tick
 * later, and each way out of a run except destruction goes through finish(), which emits the
 * result. Two flags steer this: running_ marks a live run, and asking_ marks a modal box whose
 * event loop could otherwise let ticks or a new start in.
 */
#include "engineidentification.h"

#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/int_dll.h"
#include "session/module1.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"
#include "forms/msgbox.h"
#include "j1587/j1587.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace qwl3 {

namespace {

// Limits both the length asked for and the local buffer, so a longer id is cut to its first 50
// bytes.
constexpr std::size_t IdBufferSize = 50;
constexpr std::string_view PartPrefix = "7QZ";

// At most IdBufferSize bytes of a stored id, one character a byte.
template <class Len, class Get> std::string storedId(Len length, Get get) {
    // Both numbers from the library are clamped. A reported length of 60 asks for 50, a negative
    // one for 0, and a copied count outside 0 to n can neither reach past the buffer nor give a
    // negative length.
    const int n = std::clamp<int>(length(session::EecuMid), 0, static_cast<int>(IdBufferSize));
    std::array<std::uint8_t, IdBufferSize> buffer{};
    const int copied =
        std::clamp<int>(get(session::EecuMid, static_cast<std::int16_t>(n), buffer.data()), 0, n);
    return std::string(buffer.begin(), buffer.begin() + copied);
}

std::string storedSoftwareId() {
    return storedId(session::dal::getSoftwareIDLen, session::dal::getSoftwareID);
}

std::string storedComponentId() {
    const auto len = session::dalcoreExport<decltype(::getComponentIDLen)>("getComponentIDLen");
    const auto get = session::dalcoreExport<decltype(::getComponentID)>("getComponentID");
    // These exports are looked up at run time. If either is missing the component id is simply
    // empty and the run goes on, since only the software id decides the outcome.
    if (!len || !get)
        return {};
    return storedId([len](std::uint8_t mid) { return len(mid); },
                    [get](std::uint8_t mid, std::int16_t max, std::uint8_t* out) {
                        return get(mid, max, out);
                    });
}

void clearStoredIds() {
    session::dal::clearSoftwareID(session::EecuMid);
    if (const auto clear = session::dalcoreExport<decltype(::clearComponentID)>("clearComponentID"))
        clear(session::EecuMid);
}

// Text to a whole number as far as it reads as one (leading blanks skipped), 0 otherwise.
int wholeNumber(std::string_view text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return 0;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    // from_chars also accepts "inf" and "nan", and converting a double outside the int range is
    // undefined, so both are turned into 0 before the cast.
    if (error != std::errc() || !std::isfinite(value) || std::fabs(value) > 2147483647.0)
        return 0;
    // Rounds instead of truncating: "99.6" gives 100. Trailing text is ignored, so "12abc" gives
    // 12.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

// For "334A*X*386*100*2300" the stars are at 4, 6, 10 and 14: part becomes "7QZ334A", "X" is
// skipped, the datafile part becomes "7QZ386", and the values are 100 and 2300. Each missing star
// ends the parse early and leaves the later fields unset, so "334A*X" yields the part alone.
std::optional<EngineSoftwareIdFields> SplitEngineSoftwareId(std::string_view text) {
    const std::size_t first = text.find('*');
    if (first == std::string_view::npos)
        return std::nullopt;
    EngineSoftwareIdFields fields;
    fields.part = std::string(PartPrefix) + std::string(text.substr(0, first));
    const std::size_t second = text.find('*', first + 1);
    if (second == std::string_view::npos)
        return fields;
    const std::size_t third = text.find('*', second + 1);
    fields.datafilePart =
        std::string(PartPrefix) +
        std::string(text.substr(second + 1, third == std::string_view::npos ? std::string_view::npos
                                                                            : third - second - 1));
    if (third == std::string_view::npos)
        return fields;
    const std::size_t fourth = text.find('*', third + 1);
    // An empty fourth field still counts as present and gives 0; only a missing third star leaves
    // lowestValue without a value.
    fields.lowestValue = wholeNumber(text.substr(
        third + 1, fourth == std::string_view::npos ? std::string_view::npos : fourth - third - 1));
    if (fourth != std::string_view::npos)
        fields.highestValue = wholeNumber(text.substr(fourth + 1));
    return fields;
}

EngineIdentification::EngineIdentification(QWidget* owner)
    : EngineIdentification(owner, Settings{}) {}

EngineIdentification::EngineIdentification(QWidget* owner, Settings settings)
    : QObject(owner), settings_(settings), timer_(new QTimer(this)) {
    setObjectName("EngineIdentification");
    timer_->setObjectName("pid_timer");
    timer_->setInterval(platform::realMs(settings_.intervalMs));
    connect(timer_, &QTimer::timeout, this, &EngineIdentification::pid_timer_Timer);
}

// No finished() is emitted here; a run() still waiting learns of the end from the destroyed
// signal.
EngineIdentification::~EngineIdentification() {
    timer_->stop();
    running_ = false;
    if (session::sessionState().PortOpen)
        restoreFleetData();
}

bool EngineIdentification::start() {
    // asking_ is tested too because abort() can clear running_ while a message box is still open.
    // A run started then would be picked up by the older tick once its box closes.
    if (running_ || asking_)
        return false;
    session::SessionState& s = session::sessionState();
    // Nothing of an earlier run is to be used once this one has started.
    s.EecuSoftwarePart.clear();
    s.EecuSoftwareType = 0;
    result_ = {};
    running_ = true;
    if (!session::connect_kdor()) {
        if (settings_.connectMessage)
            platform::MsgBox("Cannot connect to K-DOR.", "Error", platform::MsgBoxButtons::OK,
                             platform::MsgBoxIcon::None, platform::MsgBoxDefaultButton::Button1,
                             qobject_cast<QWidget*>(parent()));
        // finished() is emitted before start() returns, so a caller must have connected its slot
        // beforehand.
        finish(EngineIdOutcome::NoConnection);
        return false;
    }
    changeFleetData();
    sendRequests();
    counter_ = 0;
    timer_->start();
    return true;
}

EngineIdResult EngineIdentification::run() {
    const QPointer<EngineIdentification> alive(this);
    QEventLoop loop;
    connect(this, &EngineIdentification::finished, &loop, &QEventLoop::quit);
    // The owner may be deleted during the wait, and this object with it.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A quit sent before exec() has no effect on the loop. A run that already ended inside start()
    // must therefore skip the wait, or it would never return.
    if (start() && running_)
        loop.exec();
    // A close held meanwhile ends the owner's opening here.
    if (!alive || session::CloseHeld())
        return EngineIdResult{EngineIdOutcome::Aborted, std::nullopt, std::nullopt, {}};
    return result_;
}

void EngineIdentification::abort() {
    if (running_)
        finish(EngineIdOutcome::Aborted);
}

void EngineIdentification::sendRequests() {
    // Clearing comes first, so an id left from an earlier request cannot pass for this run's
    // answer.
    clearStoredIds();
    session::dal::requestData(session::EecuMid, session::ToolMid, j1587::pid::softwareId);
    session::dal::requestData(session::EecuMid, session::ToolMid, j1587::pid::componentId);
    // No tick reads the engine hours back, so a missing answer to this request does not affect the
    // outcome.
    if (settings_.requestEngineHours)
        session::dal::requestData(session::EecuMid, session::ToolMid, j1587::pid::totalEngineHours);
}

void EngineIdentification::changeFleetData() {
    // A byte that cannot be read is left alone; one written is put back even when the write
    // was not acknowledged, and a second run before the restore keeps the byte of the first.
    static_cast<void>(fleetByte_.switchOff(settings_.fleetByte == FleetByte::WhenSetAtStep16
                                               ? session::TripCodesOff::When::OnFromStep16
                                               : session::TripCodesOff::When::Always));
}

bool EngineIdentification::restoreFleetData() {
    if (!fleetByte_.switchedOff())
        return true;
    if (!session::sessionState().PortOpen)
        return false;
    // A failure is shown once in a box and kept on the status line: the trip codes stay off.
    return fleetByte_.restore();
}

void EngineIdentification::pid_timer_Timer() {
    if (!running_ || asking_)
        return;
    if (session::sessionState().QuitRequested) {
        finish(EngineIdOutcome::Aborted);
        return;
    }
    // The first two ticks only let time pass, the third reads the component id and the fourth goes
    // on to the software id. At the nominal 2000 ms interval that is 8 seconds after the requests.
    switch (counter_) {
    case 0:
    case 1:
        ++counter_;
        return;
    case 2:
        result_.componentId = storedComponentId();
        counter_ = 3;
        return;
    case 3:
        break;
    default:
        return;
    }

    const std::string text = storedSoftwareId();
    const auto fields = SplitEngineSoftwareId(text);
    // An empty store has no "*" either, so a silent controller and a malformed id lead to the same
    // question.
    if (!fields) {
        timer_->stop(); // no tick while the question is open
        asking_ = true;
        const QPointer<EngineIdentification> alive(this);
        const platform::MsgBoxResult answer = platform::MsgBox(
            "Failed to extract a valid Kelvor Engine Software ID", QString(),
            platform::MsgBoxButtons::RetryCancel, platform::MsgBoxIcon::None,
            platform::MsgBoxDefaultButton::Button1, qobject_cast<QWidget*>(parent()));
        // The owner may have been deleted while the box was open, so no member may be touched
        // before this test.
        if (!alive)
            return;
        asking_ = false;
        if (!running_)
            return; // aborted while asking
        if (answer == platform::MsgBoxResult::Retry && !session::sessionState().QuitRequested) {
            // No new request: the store is read again four ticks on, so a late answer counts.
            counter_ = 0;
            timer_->start();
        } else {
            // Retry reaches this branch only when quitting was requested meanwhile, and then
            // counts as an abort, not as a Cancel.
            finish(answer == platform::MsgBoxResult::Retry ? EngineIdOutcome::Aborted
                                                           : EngineIdOutcome::Cancelled);
        }
        return;
    }

    timer_->stop();
    session::SessionState& s = session::sessionState();
    s.EecuSoftwarePart = fields->part;
    asking_ = true; // the notice of an unsupported part number is modal
    const QPointer<EngineIdentification> alive(this);
    const std::int16_t type = session::EngineSoftwareType(s.EecuSoftwarePart);
    if (!alive)
        return;
    asking_ = false;
    if (!running_)
        return;
    // Stored only after both tests above, so an abort during the notice leaves the 0 written by
    // start().
    s.EecuSoftwareType = type;
    result_.softwareId = fields;
    if (type >= 1) {
        result_.identity = EngineIdentity{*fields, type};
        finish(EngineIdOutcome::Identified);
    } else {
        finish(EngineIdOutcome::Unsupported);
    }
}

void EngineIdentification::finish(EngineIdOutcome outcome) {
    timer_->stop();
    running_ = false;
    result_.outcome = outcome;
    // Partial results are dropped by outcome: an unsupported engine keeps its software id fields
    // but has no identity. The component id is kept in every case.
    if (outcome != EngineIdOutcome::Identified)
        result_.identity.reset();
    if (outcome != EngineIdOutcome::Identified && outcome != EngineIdOutcome::Unsupported)
        result_.softwareId.reset();
    // The signal comes last, so a slot that queries the object finds the run ended and the result
    // complete.
    emit finished(result_);
}

std::int16_t ReadEEcuSwVersion(EngineIdentification& sequence) {
    sequence.run();
    // The type is taken from the session, not from the sequence, which may have been deleted while
    // run() waited.
    const std::int16_t type = session::sessionState().EecuSoftwareType;
    if (type < 1) {
        session::Reset_KDOR();
        session::Close_Port();
    }
    return type;
}

} // namespace qwl3
