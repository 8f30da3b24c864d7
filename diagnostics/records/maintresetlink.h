#pragma once

// The maintenance reset's link to the vehicle controller through the session kernel; its
// boxes go through the kernel's dialogs.

#include "diagnostics/records/maintresetrules.h"

namespace tvx3::records {

class KernelMaintLink : public MaintLink {
public:
    std::optional<std::vector<std::uint8_t>> readRam(int entry, int count) override;
    std::optional<std::vector<std::uint8_t>> readTable(int table, int offset, int length) override;
    bool writeTable(int table, int offset, std::span<const std::uint8_t> bytes) override;
    bool saveTable(int table) override;
    // The 500 ms wait keeps the windows alive; the kernel starts no second exchange meanwhile.
    std::optional<std::array<std::uint8_t, 3>>
    resetExchange(std::span<const std::uint8_t> request) override;
    void resetControllers() override;
    void tell(const std::string& text, const std::string& title = {}) override;
    bool ask(const std::string& text, const std::string& title, bool caution = false) override;
};

} // namespace tvx3::records
