// Stands in for the configuration program: records that it ran, with how many arguments and
// over which window (KDOR_CALLER_WINDOW), a little before it ends, in the file named by
// KDOR_STANDIN_MARKER.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char**) {
    const char* marker = std::getenv("KDOR_STANDIN_MARKER");
    if (!marker)
        return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ofstream out(marker);
    out << "ran with " << argc - 1 << " arguments";
    if (const char* caller = std::getenv("KDOR_CALLER_WINDOW"))
        out << " over window " << caller;
    out << "\n";
    return 0;
}
