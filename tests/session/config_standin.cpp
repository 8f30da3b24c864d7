// Stands in for the configuration program: records that it ran and with how many
// arguments, a little before it ends, in the file named by KDOR_STANDIN_MARKER.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char**) {
    const char* marker = std::getenv("KDOR_STANDIN_MARKER");
    if (!marker)
        return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ofstream(marker) << "ran with " << argc - 1 << " arguments\n";
    return 0;
}
