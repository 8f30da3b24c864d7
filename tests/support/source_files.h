#pragma once

// The source files of an ELF file's code, from its line tables (the DWARF line programs of
// versions 2 to 5 in .debug_line, which every build of the project keeps): the file the code at
// an address was compiled from. A file without line tables names none.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class SourceFiles {
public:
    // Reads the tables of the whole file `image` (`length` bytes).
    SourceFiles(const char* image, std::size_t length);

    // The file of the code at `address` (as the file's symbols give addresses), made absolute and
    // normal where the tables give its folder; empty where no table covers it.
    std::string_view at(std::uintptr_t address) const;

private:
    struct Unit;
    void read(std::string_view lines, std::string_view lineStrings, std::string_view strings);
    void readUnit(Unit& unit);
    std::uint32_t fileId(std::string path);

    // From each row on, up to the next, the code is from `file` (NoFile: none).
    static constexpr std::uint32_t NoFile = UINT32_MAX;
    struct Row {
        std::uintptr_t address;
        std::uint32_t file;
    };
    std::vector<Row> rows_; // by address
    std::vector<std::string> files_;
    std::map<std::string, std::uint32_t> ids_; // of files_, while reading
    // The file's executable segments: a line program of code the linker left out (a discarded
    // copy of an inline function) starts outside them.
    struct Segment {
        std::uintptr_t start;
        std::uintptr_t end;
    };
    std::vector<Segment> code_;
};

} // namespace testsupport
