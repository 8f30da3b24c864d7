/*
 * Turns a numeric status code into a readable text. Codes from 0 down to -51 are negated and used
 * as an index into one constant table, while the "not set" code and everything outside that range
 * get texts of their own. The lookup changes no state, so the order of calls doesn't matter.
 */
#include "kdxerror.h"

#include <array>
#include <string_view>

namespace kdx {

namespace {

// The position of an entry is its code without the sign, so an entry inserted or removed in the
// middle shifts the texts after it. The highest index must stay equal to highest_ in the class, or
// the range check no longer fits the table. Entry 50 is two adjacent literals that the compiler
// joins, so no comma belongs between them.
constexpr std::array<std::string_view, 52> kTexts = {
    "(00) Function Terminated Normally.",
    "(01) Function Terminated Abnormally.",
    "(02) Error in reading file.",
    "(03) Error in writing to file.",
    "(04) Error in opening file.",
    "(05) Error in creating file.",
    "(06) No file selected.",
    "(07) Selected file not found.",
    "(08) File is of wrong size.",
    "(09) Not enough memory to continue.",
    "(10) Programming Attempt Failed.",
    "(11) Access Denied, Invalid Address.",
    "(12) Access Denied, Invalid MID.",
    "(13) Access Denied, Password Incorrect.",
    "(14) Access Denied, Faults Table Not Clear.",
    "(15) Access Denied, Engine Runnning.",
    "(16) Access Denied, Time Out.",
    "(17) Invalid data",
    "(18) Flash Programming Failed.",
    "(19) Bad Serial Port Number.",
    "(20) KDOR is not responding.",
    "(21) User terminated Program.",
    "(22) Access Approved, Engine Data.",
    "(23) Access Approved, Vehicle Data.",
    "(24) Access Approved, Customer Data.",
    "(25) Access Approved, Software Extension(Type 200).",
    "(26) Access Approved, Software Reprogramming(Type 201).",
    "(27) Access Approved, Unprotected Data.",
    "(28) Access Approved, Fleet Data.",
    "(29) Access Approved, Software Erasure(Type 201).",
    "(30) Access Approved, Software Programming(Type 202).",
    "(31) K-DOR(R) Programming Successful.",
    "(32) Program Counter Mismatch",
    "(33) Fault Table Is Not Clear",
    "(34) Software doesn't match what is in the ECU",
    "(35) Power Comp Table Error ",
    "(36) Fuel Calibration Error",
    "(37) Record Not Found",
    "(38) First Time Programmed For Engine Test",
    "(39) Spec Data is Bad or Corrupted",
    "(40) Attempt failed. Trying again",
    "(41) Invalid file name entered.",
    "(42) Pointer already allocated.",
    "(43) Invalid checksum calculated. File is corrupt.",
    "(44) OXD Flash Stopped by Client",
    "(45) OXD Flash Stopped by OXD",
    "(46) OXD Response Timeout",
    "(47) Bad Download Data",
    "(48) Transmission Failure",
    "(49) Bad OXD Request",
    "(50) OXD Download Confirmation Timeout.\r\nCheck OXD Display for Status. \r\n"
    "If 'Download Complete', cycle power.",
    "(51) Incorrect Unit Pump Installed",
};

} // namespace

std::string CKdxError::text(std::int32_t code) const {
    // This test has to come before the range check, which would treat 9999 as an unknown positive
    // code.
    if (code == kNoStatus) {
        return "No status code defined.";
    }
    // -code is taken in 64 bits so that the lowest 32-bit code does not overflow.
    if (code > 0 || -static_cast<std::int64_t>(code) > highest_) {
        // Reached by 5, which is positive, and by -52, because 52 is above 51. The message shows
        // the code with its sign.
        return "Code " + std::to_string(code) + ": Unknown Error. Contact help desk";
    }
    // The code is now between -51 and 0, so the negation can't overflow and the index is valid:
    // -13 picks entry 13.
    return std::string(kTexts[static_cast<std::size_t>(-code)]);
}

} // namespace kdx
