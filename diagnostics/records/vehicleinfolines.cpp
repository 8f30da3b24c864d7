/*
 * Decides what the screen does with each line and turns raw controller values into part numbers,
 * ratios and texts. The functions keep no state: each result depends on the arguments alone, so
 * call order does not matter. lineUse works through the facts as a chain of tests in which the
 * first match wins. partDigits supplies the numbers that torqueLimitCheckApplies compares, and
 * torqueLimitMessage words its answer with gearRatioText.
 */
#include "diagnostics/records/vehicleinfolines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace tvx3::records {

namespace {

bool lineContainsNoCase(std::string_view text, std::string_view part) {
    const auto it =
        std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
            // The casts are needed because toupper is undefined for a negative char, which a byte
            // above 127 can be.
            return std::toupper(static_cast<unsigned char>(a)) ==
                   std::toupper(static_cast<unsigned char>(b));
        });
    return it != text.end();
}

// Later-family parts without the fan, Ultrashift and gear position lines.
constexpr std::array<std::string_view, 5> PartsWithoutDrivelineLines = {
    "7QZ383", "7QZ378", "7QZ378A", "7QZ386", "7QZ387"};

} // namespace

// The order of the tests is part of the rule. An item that no test names is hidden with an
// other-make engine and read otherwise.
LineUse lineUse(std::string_view item, const InfoFacts& f) {
    static constexpr std::array<std::string_view, 10> Always = {"V1", "V2", "V3", "V4", "V5",
                                                                "V6", "V7", "E4", "O1", "O9"};
    // Tested before the engine make, so these lines are read even with an other-make engine.
    if (std::find(Always.begin(), Always.end(), item) != Always.end())
        return LineUse::Read;
    if (item == "GovernorType")
        return f.otherMakeEngine || f.eecuPartField3 == "7QZ5134" ? LineUse::Hidden : LineUse::Read;
    static constexpr std::array<std::string_view, 11> NotApplicableForOtherMake = {
        "E1", "E2", "E3", "E5", "E6", "E7", "O2", "O3", "O4", "O5", "O6"};
    static constexpr std::array<std::string_view, 8> MoreNotApplicable = {
        "O7", "O17", "O20", "O21", "O22", "O23", "O24", "O18"};
    const bool naForOtherMake =
        std::find(NotApplicableForOtherMake.begin(), NotApplicableForOtherMake.end(), item) !=
            NotApplicableForOtherMake.end() ||
        std::find(MoreNotApplicable.begin(), MoreNotApplicable.end(), item) !=
            MoreNotApplicable.end() ||
        item == "O8";
    // Settles every remaining item for an other-make engine, so the step and part tests below
    // never see one. O4 is then NotApplicable even at step 16, and O10 is hidden even at step 28.
    if (f.otherMakeEngine)
        return naForOtherMake ? LineUse::NotApplicable : LineUse::Hidden;
    // Too low a step leaves these lines in place with "N/A", while the step tests further down
    // hide theirs: at step 15, O4 shows "N/A" and O10 is gone.
    if (item == "O4" || item == "O5" || item == "O6" || item == "O17")
        return f.step >= 16 ? LineUse::Read : LineUse::NotApplicable;
    if (item == "O10" || item == "O27")
        return f.step >= 28 ? LineUse::Read : LineUse::Hidden;
    if (item == "O11")
        return lineContainsNoCase(f.eecuPart, "7QZ317") ? LineUse::Hidden : LineUse::Read;
    if (item == "O12" || item == "O13" || item == "O14" || item == "O25" || item == "O26")
        return f.step >= 36 ? LineUse::Read : LineUse::Hidden;
    if (item == "O15" || item == "O28" || item == "cmdDrvIncInfo")
        return f.step >= 69 ? LineUse::Read : LineUse::Hidden;
    if (item == "O16" || item == "O29" || item == "O30" || item == "O31" || item == "O32") {
        if (!f.advancedEngine)
            return LineUse::Hidden;
        // The match is on a substring, so a part with a suffix, such as 7QZ383B, loses these lines
        // too.
        for (std::string_view p : PartsWithoutDrivelineLines)
            if (lineContainsNoCase(f.eecuPart, p))
                return LineUse::Hidden;
        return LineUse::Read;
    }
    return LineUse::Read;
}

// Stops at the first character that is not a digit: "7QZ349B" from 3 gives 3, 34, then 349. A
// start past the end gives 0, and three digits cannot overflow.
int partDigits(std::string_view text, std::size_t from) {
    int n = 0;
    for (std::size_t i = from; i < text.size() && i < from + 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            break;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

int enginePartNumber(std::string_view eecuPart) {
    // The size test must come first, as it guards the index. "7QZX326" and "7QZ326" both give 326.
    const bool x = eecuPart.size() > 3 && eecuPart[3] == 'X';
    return partDigits(eecuPart, x ? 4 : 3);
}

int vecuPartNumber(std::string_view vecuSoftwareId) {
    return partDigits(vecuSoftwareId, 3);
}

// enginePartNumber drops a suffix letter, so 326 and 326A arrive here as the same number. The text
// is searched as well because 326A qualifies and plain 326 does not.
bool torqueLimitCheckApplies(int vecuPart, int enginePart, std::string_view eecuPart) {
    return vecuPart >= 349 && vecuPart != 352 &&
           (enginePart > 326 || lineContainsNoCase(eecuPart, "326A"));
}

// The ratio is in hundredths: 1479 gives "14.79", 270 gives "2.7", 300 gives "3.", 73 gives ".73"
// and 5 gives ".05".
std::string gearRatioText(int ratio) {
    const bool negative = ratio < 0;
    const int a = negative ? -ratio : ratio;
    std::string text = (negative ? "-" : "") + (a >= 100 ? std::to_string(a / 100) : "") + ".";
    const int cents = a % 100;
    if (cents != 0) {
        text += static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0)
            text += static_cast<char>('0' + cents % 10);
    }
    return text;
}

std::optional<std::string> torqueLimitMessage(int ratio, std::span<const int> gearRatios) {
    if (ratio == 0 || ratio == 500)
        return std::nullopt;
    // The comparison is exact, in hundredths, with no tolerance; an empty list of gears gives no
    // message.
    if (std::find(gearRatios.begin(), gearRatios.end(), ratio) == gearRatios.end())
        return std::nullopt;
    const std::string r = gearRatioText(ratio);
    return "The manufacturer torque limit may be applied beginning at a gear ratio of " + r +
           " where " + r + " is the ratio in OEMMaxTLGear";
}

int receivedRating(std::int32_t read) {
    return std::max(read, 0);
}

std::string ratingText(std::int32_t read, double factor) {
    std::array<char, 32> buffer{};
    // Fifteen digits hide binary rounding, so 3 times 0.1 prints as 0.3. to_chars ignores the
    // locale, which keeps the decimal separator a point, and writes no terminator, so the returned
    // end bounds the string.
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                   receivedRating(read) * factor, std::chars_format::general, 15)
                         .ptr;
    return " " + std::string(buffer.data(), end);
}

} // namespace tvx3::records
