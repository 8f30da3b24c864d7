/*
 * Takes the stack of another thread of this process and names its frames. take() sends the thread
 * a signal; the handler, running on that thread, writes its return addresses and times into one
 * static Capture and publishes them through the count that take() polls. named() later turns the
 * addresses into function names and source files, using the symbols and line tables of the loaded
 * objects, and remembers the answers. Both hold the same mutex, which covers the Capture and the
 * caches. The handler is in place just while a ThreadStacks object lives.
 */
#include "thread_stack.h"

#include "source_files.h"

#include <cxxabi.h>
#include <elf.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

namespace {

// A deeper stack keeps its innermost 64 frames, the handler's own included.
constexpr int MaxFrames = 64;
constexpr std::size_t MaxName = 200;
// The longest a stack is waited for while its thread waits for a CPU to answer on.
constexpr std::chrono::seconds MaxWaitForACpu{30};

// What the signal handler writes: a signal handler reaches no object but a static one.
struct Capture {
    // The thread asked to answer; 0 when none is.
    std::atomic<pid_t> tid{0};
    // Below 0 until the thread has answered. It is written last, so whoever reads a count of 0 or
    // more may read the plain fields too.
    std::atomic<int> count{-1};
    void* frames[MaxFrames] = {};
    std::int64_t atNs = 0;
    std::int64_t queuedNs = -1;
    std::int64_t onCpuNs = -1;
};

Capture& capture() {
    static Capture c;
    return c;
}

int stackSignal() {
    // A function, since SIGRTMIN is a value the C library gives at run time and not a constant.
    return SIGRTMIN + 4;
}

// A thread's time on a CPU and on a run queue in nanoseconds (-1 where not known), from its
// schedstat file; safe in a signal handler.
struct OwnTimes {
    std::int64_t onCpuNs = -1;
    std::int64_t queuedNs = -1;
};
// Uses plain system calls and a buffer on the stack, and takes the path as a C string: the handler
// may have interrupted an allocation, so nothing here may allocate.
OwnTimes timesIn(const char* schedstat) {
    OwnTimes out;
    const int fd = ::open(schedstat, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char text[96];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // "<on a CPU> <on a run queue> <slices>"
    ssize_t i = 0;
    // The text 1200 45 6 gives 1200 on a CPU and 45 queued. A field turns from -1 to 0 at its
    // first digit, so one without digits stays unknown.
    for (std::int64_t* field : {&out.onCpuNs, &out.queuedNs}) {
        while (i < n && text[i] == ' ')
            ++i;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            *field = (*field < 0 ? 0 : *field * 10) + (text[i] - '0');
    }
    // Half an answer counts as none: both times are known or neither is.
    if (out.queuedNs < 0)
        out.onCpuNs = -1;
    return out;
}

OwnTimes ownTimes() {
    return timesIn("/proc/thread-self/schedstat");
}

// Whether the thread is runnable (on a CPU or waiting for one), by its stat file.
bool runnable(pid_t tid) {
    // Builds its path as a string, which allocates, so this is for the waiting side and not for
    // the handler.
    const int fd = ::open(taskFile(tid, "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const std::string_view line(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    // The last bracket is searched for because a thread's name may hold brackets and spaces
    // itself: in 12 (a) b) R the state follows the second one.
    const auto close = line.rfind(')'); // "<tid> (<name>) <state> ..."
    return close != std::string_view::npos && close + 2 < line.size() && line[close + 2] == 'R';
}

void onStackSignal(int) {
    // The calls below may change errno, and the interrupted code may be just about to read it.
    const int saved = errno;
    Capture& c = capture();
    // Answers once, and just for the thread being asked. A signal that arrives after take() has
    // given up finds another tid or 0 and leaves the Capture alone.
    if (c.tid.load(std::memory_order_acquire) == static_cast<pid_t>(::syscall(SYS_gettid)) &&
        c.count.load(std::memory_order_acquire) < 0) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        c.atNs = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
        const OwnTimes own = ownTimes();
        c.queuedNs = own.queuedNs;
        c.onCpuNs = own.onCpuNs;
        // The release store comes after the other fields and pairs with the acquire load in
        // take(), which makes the frames and times visible there.
        c.count.store(backtrace(c.frames, MaxFrames), std::memory_order_release);
    }
    errno = saved;
}

// The loaded object that holds an address: its file and load base.
struct Loaded {
    const void* address = nullptr;
    std::string path;
    std::uintptr_t base = 0;
    bool found = false;
};

int findLoaded(dl_phdr_info* info, std::size_t, void* data) {
    auto* want = static_cast<Loaded*>(data);
    const auto at = reinterpret_cast<std::uintptr_t>(want->address);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        // Addresses in the file are relative to the load base, so the base is added before
        // comparing.
        const std::uintptr_t start = info->dlpi_addr + p.p_vaddr;
        if (p.p_type == PT_LOAD && at >= start && at < start + p.p_memsz) {
            // The main program is listed with an empty name; this link opens its file wherever it
            // lies.
            want->path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
            want->base = info->dlpi_addr;
            want->found = true;
            // A value other than 0 ends the walk over the loaded objects.
            return 1;
        }
    }
    return 0;
}

// How many loaded objects have been unloaded so far.
unsigned long long unloads() {
    unsigned long long count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t size, void* data) {
            // The size tells how much of the structure the C library fills in; where the counter
            // is not part of it, the count stays 0.
            if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs)
                *static_cast<unsigned long long*>(data) = info->dlpi_subs;
            // The counter is the same in every entry, so the first one is enough.
            return 1;
        },
        &count);
    return count;
}

std::string demangled(std::string_view name) {
    const std::string mangled(name);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    // A name that is not a mangled C++ one, such as main, comes back unchanged.
    return status == 0 && plain ? std::string(plain.get()) : mangled;
}

std::string hex(std::uintptr_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Runs at least once, so that 0 gives 0x0. Digits come lowest first and go in at the front:
    // 0x1f adds f, then 1.
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value);
    return "0x" + out;
}

} // namespace

// A file's function symbols (its full symbol table, else its dynamic one), mapped read-only.
struct ThreadStacks::Module {
    // Addresses as the file gives them, without the load base; the name is a view into the mapping
    // and lasts as long as the module.
    struct Symbol {
        std::uintptr_t start;
        std::uintptr_t size;
        std::string_view name;
    };
    std::string path;
    void* map = MAP_FAILED;
    std::size_t length = 0;
    std::vector<Symbol> symbols;          // by start
    std::unique_ptr<SourceFiles> sources; // read when first asked for

    explicit Module(std::string file) : path(std::move(file)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        // A file no larger than an ELF header is not mapped, so readSymbols() can read the header
        // without a further check.
        if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr)))) {
            length = static_cast<std::size_t>(st.st_size);
            // The mapping stays valid after the descriptor is closed.
            map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        }
        ::close(fd);
        if (map != MAP_FAILED)
            readSymbols();
    }
    ~Module() {
        if (map != MAP_FAILED)
            ::munmap(map, length);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void readSymbols() {
        const auto* bytes = static_cast<const char*>(map);
        const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(bytes);
        if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
            header->e_shoff + std::size_t{header->e_shnum} * sizeof(ElfW(Shdr)) > length)
            return;
        const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(bytes + header->e_shoff);
        // The full table is tried first and the dynamic one just when that gave no function, so a
        // symbol found in both is not listed twice.
        for (const unsigned kind : {SHT_SYMTAB, SHT_DYNSYM}) {
            for (unsigned i = 0; i < header->e_shnum; ++i) {
                const ElfW(Shdr)& table = sections[i];
                // A symbol table's link field is the index of the section that holds its names.
                if (table.sh_type != kind || table.sh_link >= header->e_shnum ||
                    table.sh_offset + table.sh_size > length)
                    continue;
                const ElfW(Shdr)& strings = sections[table.sh_link];
                if (strings.sh_offset + strings.sh_size > length)
                    continue;
                const auto* symbol = reinterpret_cast<const ElfW(Sym)*>(bytes + table.sh_offset);
                const std::size_t count = table.sh_size / sizeof(ElfW(Sym));
                for (std::size_t k = 0; k < count; ++k) {
                    const ElfW(Sym)& s = symbol[k];
                    // A value of 0 marks a function imported from elsewhere, which has no code in
                    // this file.
                    if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0 ||
                        s.st_name >= strings.sh_size)
                        continue;
                    const char* name = bytes + strings.sh_offset + s.st_name;
                    symbols.push_back(
                        {s.st_value, s.st_size,
                         std::string_view(name, ::strnlen(name, strings.sh_size - s.st_name))});
                }
            }
            if (!symbols.empty())
                break;
        }
        std::sort(symbols.begin(), symbols.end(),
                  [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
    }

    // The function that holds an offset of the file's addresses, or none.
    const Symbol* functionAt(std::uintptr_t offset) const {
        // Starts at the last symbol not beyond the offset and walks back over symbols of size 0.
        // With f covering 0x100 to 0x180 and a label of size 0 at 0x140, offset 0x150 passes the
        // label and finds f. The first symbol with a size that does not reach the offset ends the
        // search.
        auto it = std::upper_bound(symbols.begin(), symbols.end(), offset,
                                   [](std::uintptr_t at, const Symbol& s) { return at < s.start; });
        while (it != symbols.begin()) {
            --it;
            // A symbol without a size still matches its own address.
            if (offset < it->start + std::max<std::uintptr_t>(it->size, 1))
                return &*it;
            if (it->size != 0)
                break;
        }
        return nullptr;
    }

    const SourceFiles& sourceFiles() {
        // Reading the line tables is put off until a frame in this file is named. A file that
        // could not be mapped gives a SourceFiles of length 0, which answers empty.
        if (!sources)
            sources = std::make_unique<SourceFiles>(
                map == MAP_FAILED ? nullptr : static_cast<const char*>(map),
                map == MAP_FAILED ? 0 : length);
        return *sources;
    }
};

struct ThreadStacks::Previous {
    struct sigaction action {};
};

ThreadStacks::ThreadStacks() : previous_(std::make_unique<Previous>()) {
    void* warm[4];
    backtrace(warm, 4); // loads the unwinder now, not inside the handler
    // Makes the static object before the first signal can reach the handler.
    capture();
    struct sigaction action {};
    action.sa_handler = onStackSignal;
    // System calls that can be restarted go on after the handler; others in the asked thread may
    // still return EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(stackSignal(), &action, &previous_->action);
}

ThreadStacks::~ThreadStacks() {
    sigaction(stackSignal(), &previous_->action, nullptr);
}

pid_t ThreadStacks::currentThread() {
    // The kernel's number for the thread, which take() and the files under /proc need, and not a
    // pthread_t.
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

std::string taskFile(pid_t tid, const char* name) {
    return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

ThreadStacks::Taken ThreadStacks::take(pid_t tid, std::chrono::milliseconds limit) {
    // There is a single Capture, so one stack is taken at a time.
    const std::lock_guard<std::mutex> lock(taking_);
    Capture& c = capture();
    // The count and the tid have to be set before the signal goes out, as the handler ignores a
    // signal that does not match both.
    c.count.store(-1, std::memory_order_release);
    c.tid.store(tid, std::memory_order_release);
    Taken out;
    const std::string schedstat = taskFile(tid, "schedstat");
    // Read before the signal, so that any later change shows that the thread has run since.
    const std::int64_t ranBefore = timesIn(schedstat.c_str()).onCpuNs;
    // Fails when the thread has already ended; the result is then empty, as it is after a
    // time-out.
    if (::syscall(SYS_tgkill, ::getpid(), tid, stackSignal()) == 0) {
        // The thread answers as soon as it runs: time it spends waiting for a CPU without having
        // run since the signal is not counted against the limit (a thread short of a CPU may
        // wait for one for seconds), up to a bound.
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto last = start;
        Clock::duration counted{};
        while (c.count.load(std::memory_order_acquire) < 0 && counted < limit &&
               last - start < MaxWaitForACpu) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto now = Clock::now();
            // With a limit of 100 ms, a thread queued for 2 s uses up none of it, while a sleeping
            // one uses it up in about 100 ms. Where schedstat cannot be read both times are -1, so
            // a runnable thread is bounded by MaxWaitForACpu alone.
            if (!runnable(tid) || timesIn(schedstat.c_str()).onCpuNs != ranBefore)
                counted += now - last;
            last = now;
        }
        // Read once more, because the answer may have come after the loop's last look.
        const int n = c.count.load(std::memory_order_acquire);
        if (n > 0) {
            out.frames.assign(c.frames, c.frames + n);
            out.atNs = c.atNs;
            out.queuedNs = c.queuedNs;
            out.onCpuNs = c.onCpuNs;
        }
    }
    // Cleared while the mutex is still held, so a late signal cannot write into the Capture for a
    // request that is over.
    c.tid.store(0, std::memory_order_release);
    return out;
}

ThreadStacks::Module* ThreadStacks::moduleOf(const std::string& path) {
    // A file that could not be opened is remembered as well, as a module without symbols. The
    // callers reach this with the mutex held.
    auto& module = modules_[path];
    if (!module)
        module = std::make_unique<Module>(path);
    return module.get();
}

std::vector<ThreadStacks::Frame> ThreadStacks::named(const std::vector<void*>& frames) {
    const std::lock_guard<std::mutex> lock(taking_);
    std::vector<Frame> out;
    // An address named before may hold another function once a library has gone.
    const unsigned long long gone = unloads();
    if (gone != unloads_) {
        names_.clear();
        unloads_ = gone;
    }
    // The handler and the signal's return leave frames of their own above the thread's.
    std::size_t first = 0;
    // The handler's frame is recognised by an address within 4096 bytes of its start and looked
    // for among the first four. Found at index 0, it makes first 2, past the handler and the
    // signal's return; not found, all frames stay.
    const auto handler = reinterpret_cast<std::uintptr_t>(&onStackSignal);
    for (std::size_t i = 0; i < frames.size() && i < 4; ++i) {
        const auto at = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (at >= handler && at < handler + 4096)
            first = i + 2;
    }
    // The first frame kept is the interrupted instruction itself and not a return address, so it
    // is looked up unchanged.
    for (std::size_t i = first; i < frames.size(); ++i) {
        // A return address is one past its call: the call's own byte names the caller.
        const auto at = reinterpret_cast<std::uintptr_t>(frames[i]) - (i > first ? 1 : 0);
        const auto known = names_.find(at);
        if (known != names_.end()) {
            out.push_back(known->second);
            continue;
        }
        out.push_back(nameOf(at));
        names_.emplace(at, out.back());
    }
    return out;
}

ThreadStacks::Frame ThreadStacks::nameOf(std::uintptr_t at) {
    Loaded loaded;
    loaded.address = reinterpret_cast<const void*>(at);
    dl_iterate_phdr(findLoaded, &loaded);
    // An address in no loaded object, such as generated code, is named by its number alone.
    if (!loaded.found)
        return {hex(at), {}, {}};
    // A path without a slash stays whole, since npos + 1 is 0.
    const std::string file = loaded.path == "/proc/self/exe"
                                 ? program_invocation_short_name
                                 : loaded.path.substr(loaded.path.find_last_of('/') + 1);
    Module& module = *moduleOf(loaded.path);
    // An object loaded at 0x7f0000000000 and an address of 0x7f0000001234 give 0x1234, the form in
    // which symbols and line tables count.
    const std::uintptr_t offset = at - loaded.base;
    Frame frame;
    // The file of this very instruction, which for inlined code can be a header; functionSource
    // below is taken at the start of the enclosing function, so the two may differ.
    frame.source = module.sourceFiles().at(offset);
    const Module::Symbol* symbol = module.functionAt(offset);
    if (!symbol || symbol->name.empty()) {
        // Without a symbol, the offset in the file still identifies the place from one run to the
        // next, unlike the address.
        frame.name = file + "+" + hex(offset);
        return frame;
    }
    frame.functionSource = module.sourceFiles().at(symbol->start);
    std::string function = demangled(symbol->name);
    // Long template names are cut after demangling: 250 characters become the first 200 and three
    // dots.
    if (function.size() > MaxName)
        function = function.substr(0, MaxName) + "...";
    frame.name = function + " (" + file + ")";
    return frame;
}

} // namespace testsupport
