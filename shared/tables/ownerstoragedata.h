#pragma once

// OwnerStorageData (vehicle controller, directory entry 260): the owner's free text from
// offset 2 to the end of the table. Bytes 0-1 are not the tools'.

namespace tables::OwnerStorageData {

inline constexpr int Entry = 260;
// The RAM-monitor entry that holds the table's length in bytes.
inline constexpr int LengthEntry = 261;
inline constexpr int TextOffset = 2;
// The text's length below LengthFromStep; from that step the table's length less TextOffset.
inline constexpr int FixedTextLength = 511;
inline constexpr int LengthFromStep = 69;

} // namespace tables::OwnerStorageData
