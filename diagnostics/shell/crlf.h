#pragma once

#include <string>

namespace tvx3 {

// The line end of the program's texts and files.
inline const std::string CrLf = "\r\n";

} // namespace tvx3
