// volume_probe <path> <out file>
// Writes "<id of path> <id of this program's file system>" into the out file.
#include "volume/volume.h"

#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::ofstream out(argv[2]);
    out << platform::volumeSerialNumber(argv[1]) << ' ' << platform::programVolumeSerialNumber()
        << '\n';
    return out ? 0 : 1;
}
