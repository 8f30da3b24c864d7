// process_probe args <out file> [arg...]  writes each further argument, NUL-terminated
// process_probe exit <code>               exits with that code
// process_probe signal <number>           ends itself with that signal
// process_probe hold <file> <code>         stays while the file exists, then exits with the code
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out)
            return 3;
        for (int i = 3; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
        return std::fclose(out) == 0 ? 0 : 3;
    }
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "signal") == 0) {
        const int sig = std::atoi(argv[2]);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0) {
        for (int i = 0; i < 20000 && access(argv[2], F_OK) == 0; ++i)
            usleep(1000);
        return std::atoi(argv[3]);
    }
    return 99;
}
