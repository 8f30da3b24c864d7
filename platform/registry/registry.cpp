#include "registry/registry.h"

#include "registry/store_format.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) {
    return std::strerror(err);
}

[[noreturn]] void fail(const fs::path& file, const char* what, int err) {
    throw RegistryError(std::string(what) + " " + file.string() + ": " + errnoText(err));
}

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports whether that worked.
    bool close() { return ::close(release()) == 0; }

private:
    int fd_;
};

std::string sizeText(std::uintmax_t bytes) {
    return std::to_string(bytes) + " bytes, at most " + std::to_string(Registry::kMaxFileSize);
}

[[noreturn]] void tooLarge(const fs::path& file, std::uintmax_t bytes) {
    throw RegistryError("settings file too large: " + file.string() + " (" + sizeText(bytes) +
                        "); remove keys or values that are no longer needed");
}

// A file that reads in but whose written form would not fit: no change could be saved.
[[noreturn]] void tooLargeWhenSaved(const fs::path& file, std::uintmax_t bytes) {
    throw RegistryError("settings file too large: " + file.string() + " would take " +
                        sizeText(bytes) +
                        ", when saved; remove keys or values that are no longer needed");
}

// What tells one version of the store file from another: a writer replaces the file (a new
// inode), another editor changes its size or modification time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;

    explicit FileIdentity(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), mtimeSeconds(st.st_mtim.tv_sec),
          mtimeNanoseconds(st.st_mtim.tv_nsec) {}
    bool operator==(const FileIdentity&) const = default;
};

// File systems stamp modification times from a clock that ticks every few milliseconds: a
// file changed within this time of being read may change again without a new time stamp, so
// its parsed copy is not kept.
constexpr std::chrono::milliseconds kTimeStampSettle{50};

bool settled(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - st.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - st.st_mtim.tv_nsec);
    return age >= kTimeStampSettle;
}

// The parsed copies of the stores this process reads, one per store file, each used for as
// long as its file keeps its identity. Shared by every Registry object and thread.
class ParsedStores {
public:
    std::shared_ptr<const regstore::Store> find(const fs::path& file, const FileIdentity& id) {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e.file == file && e.identity == id) {
                e.lastUse = ++uses_;
                return e.root;
            }
        }
        return nullptr;
    }

    void keep(const fs::path& file, const FileIdentity& id,
              std::shared_ptr<const regstore::Store> root) {
        std::lock_guard lock(mutex_);
        forgetLocked(file);
        if (entries_.size() == kStores) {
            entries_.erase(std::min_element(
                entries_.begin(), entries_.end(),
                [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));
        }
        entries_.push_back({file, id, std::move(root), ++uses_});
    }

    void forget(const fs::path& file) {
        std::lock_guard lock(mutex_);
        forgetLocked(file);
    }

private:
    static constexpr std::size_t kStores = 4;

    struct Entry {
        fs::path file;
        FileIdentity identity;
        std::shared_ptr<const regstore::Store> root;
        std::uint64_t lastUse;
    };

    void forgetLocked(const fs::path& file) {
        std::erase_if(entries_, [&](const Entry& e) { return e.file == file; });
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t uses_ = 0;
};

ParsedStores& parsedStores() {
    static ParsedStores stores;
    return stores;
}

// Reads the whole of an open regular file of `size` bytes, refusing more than the limit
// should it have grown meanwhile.
std::string readText(const fs::path& file, int fd, std::uintmax_t size) {
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(file, "cannot read", errno);
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > Registry::kMaxFileSize)
            tooLarge(file, text.size() + static_cast<std::size_t>(n));
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// An open store file: a regular file (a FIFO, a device or a folder in its place is
// refused without blocking) within the size limit. Nothing when there is no file.
struct OpenStore {
    Fd fd;
    struct stat st {};
};

std::optional<OpenStore> openStore(const fs::path& file) {
    OpenStore open{Fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
    if (open.fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail(file, "cannot open", errno);
    }
    if (::fstat(open.fd.get(), &open.st) != 0)
        fail(file, "cannot read", errno);
    if (!S_ISREG(open.st.st_mode))
        throw RegistryError("settings file " + file.string() + " is not a regular file");
    if (static_cast<std::uintmax_t>(open.st.st_size) > Registry::kMaxFileSize)
        tooLarge(file, static_cast<std::uintmax_t>(open.st.st_size));
    return open;
}

// Parses the open file. Readers and writers agree on what fits: a store is read only when
// its written form fits the limit, so that any change that does not make it larger can be
// saved.
regstore::Store parseStore(const fs::path& file, const OpenStore& open) {
    regstore::Store store;
    {
        const std::string text =
            readText(file, open.fd.get(), static_cast<std::uintmax_t>(open.st.st_size));
        try {
            store = regstore::parse(text);
        } catch (const regstore::ParseError& e) {
            throw RegistryError("damaged settings file " + file.string() + ", line " +
                                std::to_string(e.line) + ": " + e.what());
        }
    }
    if (const auto saved = regstore::serializedSize(store); saved > Registry::kMaxFileSize)
        tooLargeWhenSaved(file, saved);
    return store;
}

// The parsed store; an empty tree when there is no file. The parsed copy is kept for the
// next call while the file stays the same.
std::shared_ptr<const regstore::Store> load(const fs::path& file) {
    const auto open = openStore(file);
    if (!open)
        return std::make_shared<const regstore::Store>();
    const FileIdentity id(open->st);
    if (auto kept = parsedStores().find(file, id))
        return kept;
    auto store = std::make_shared<const regstore::Store>(parseStore(file, *open));
    if (settled(open->st))
        parsedStores().keep(file, id, store);
    return store;
}

// The store for a writer to change: parsed afresh, the process's parsed copy dropped first,
// so that only one copy is in memory.
regstore::Store loadForChange(const fs::path& file) {
    parsedStores().forget(file);
    const auto open = openStore(file);
    return open ? parseStore(file, *open) : regstore::Store();
}

// False only when the file is surely missing; other failures show up when it is read.
bool fileExists(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Creates the folder and any missing parents, each with mode 0700.
void makeFolder(const fs::path& dir) {
    fs::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            fail(partial, "cannot create folder", errno);
    }
}

// Opens the lock file beside the store and takes the exclusive writer lock on it.
int openLocked(const fs::path& file) {
    const fs::path lockFile = fs::path(file).concat(".lock");
    makeFolder(file.parent_path().empty() ? fs::path(".") : file.parent_path());
    Fd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        fail(lockFile, "cannot open lock file", errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw RegistryError("lock file " + lockFile.string() + " is not a regular file");
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            fail(lockFile, "cannot lock", errno);
    }
    return fd.release();
}

// Holds the writer lock while it lives; closing the descriptor releases it.
class WriterLock {
public:
    explicit WriterLock(const fs::path& file) : fd_(openLocked(file)) {}

private:
    Fd fd_;
};

void syncFolder(const fs::path& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

// The temporary files of the store's writers: "." + the store's name + "." + the six
// characters that mkostemp chose.
std::string temporaryPrefix(const fs::path& file) {
    return "." + file.filename().string() + ".";
}

bool isTemporaryOf(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9');
                       });
}

// Removes the temporary files that writers killed before their rename left behind. Runs
// under the writer lock, which every writer holds while its temporary file exists.
void removeStaleTemporaries(const fs::path& dir, const fs::path& file) {
    const std::string prefix = temporaryPrefix(file);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (isTemporaryOf(it->path().filename().string(), prefix) &&
            it->symlink_status(typeError).type() == fs::file_type::regular)
            ::unlink(it->path().c_str());
    }
}

// Replaces the store with `text`: a temporary file in the same folder, flushed to disk, then
// renamed over the old file.
void writeFile(const fs::path& file, const std::string& text) {
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string pattern = (dir / (temporaryPrefix(file) + "XXXXXX")).string();
    Fd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(dir, "cannot create a temporary file in", errno);
    const fs::path temp = pattern;
    auto abandon = [&](const char* what, int err) {
        ::unlink(temp.c_str());
        fail(temp, what, err);
    };
    if (::fchmod(fd.get(), 0600) != 0)
        abandon("cannot set the mode of", errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            abandon("cannot write", errno);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        abandon("cannot flush", errno);
    if (!fd.close())
        abandon("cannot close", errno);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        fail(file, "cannot replace", err);
    }
    syncFolder(dir);
    removeStaleTemporaries(dir, file);
}

struct Outcome {
    bool result;
    bool changed;
};

// Runs `change` on the store under the writer lock and saves the store when it reports a
// change. Returns what `change` returned as the call's result.
template <class Change> bool modify(const fs::path& file, Change change) {
    WriterLock lock(file);
    regstore::Store store = loadForChange(file);
    const auto [result, changed] = change(store);
    if (changed) {
        const std::string text = regstore::serialize(store);
        if (text.size() > Registry::kMaxFileSize)
            throw RegistryError("settings file too large: the change would make " + file.string() +
                                " " + sizeText(text.size()) +
                                "; nothing was written. Remove keys or values that are no "
                                "longer needed to make room");
        writeFile(file, text);
    }
    return result;
}

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

} // namespace

fs::path Registry::defaultPath() {
    fs::path config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home && *home) {
            config = fs::path(home) / ".config";
        } else {
            passwd pw{};
            passwd* found = nullptr;
            std::vector<char> buf(16384);
            if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found ||
                !found->pw_dir)
                throw RegistryError("cannot find the home folder for the settings file");
            config = fs::path(found->pw_dir) / ".config";
        }
    }
    return config / "kdor" / "registry";
}

Registry::Registry(fs::path file) : file_(std::move(file)) {}

namespace {

// The store and the key at `key` in it, if any; the empty path names no key.
std::pair<std::shared_ptr<const regstore::Store>, std::optional<regstore::KeyId>>
loadKey(const fs::path& file, std::string_view key) {
    const auto path = regstore::splitPath(key);
    if (!path || path->empty())
        return {nullptr, std::nullopt};
    auto store = load(file);
    const auto k = regstore::findKey(*store, *path);
    return {std::move(store), k};
}

} // namespace

bool Registry::keyExists(std::string_view key) const {
    return loadKey(file_, key).second.has_value();
}

std::optional<RegValue> Registry::queryValue(std::string_view key, std::string_view name) const {
    const auto [store, k] = loadKey(file_, key);
    if (!k)
        return std::nullopt;
    const auto v = store->value(*k, name);
    if (!v)
        return std::nullopt;
    return store->valueOf(*v);
}

std::optional<std::string> Registry::queryString(std::string_view key,
                                                 std::string_view name) const {
    const auto v = queryValue(key, name);
    if (!v)
        return std::nullopt;
    std::string text(v->data.begin(), v->data.end());
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

std::optional<std::uint32_t> Registry::queryDword(std::string_view key,
                                                  std::string_view name) const {
    const auto v = queryValue(key, name);
    if (!v || v->data.size() != 4)
        return std::nullopt;
    const auto& d = v->data;
    return d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t(d[3]) << 24);
}

std::vector<std::string> Registry::subKeys(std::string_view key) const {
    const auto path = regstore::splitPath(key);
    std::vector<std::string> names;
    if (!path)
        return names;
    const auto store = load(file_);
    if (const auto k = regstore::findKey(*store, *path)) {
        for (const auto child : store->children(*k))
            names.emplace_back(store->name(child));
    }
    return names;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const {
    const auto [store, k] = loadKey(file_, key);
    std::vector<std::string> names;
    if (k) {
        for (const auto v : store->values(*k))
            names.emplace_back(store->valueName(v));
    }
    return names;
}

bool Registry::createKey(std::string_view key) {
    const auto path = regstore::splitPath(key);
    if (!path || path->empty())
        return false;
    return modify(file_, [&](regstore::Store& store) {
        const bool existed = regstore::findKey(store, *path).has_value();
        if (!existed)
            regstore::makeKey(store, *path);
        return Outcome{true, !existed};
    });
}

bool Registry::setValue(std::string_view key, std::string_view name, const RegValue& v) {
    const auto path = regstore::splitPath(key);
    // Without a file no key exists: nothing to lock, nothing to create.
    if (!path || path->empty() || !fileExists(file_))
        return false;
    return modify(file_, [&](regstore::Store& store) {
        const auto k = regstore::findKey(store, *path);
        if (!k)
            return Outcome{false, false};
        return Outcome{true, store.setValue(*k, name, v)};
    });
}

bool Registry::setString(std::string_view key, std::string_view name, std::string_view text) {
    RegValue v{RegType::String, bytes(text)};
    v.data.push_back(0);
    return setValue(key, name, v);
}

bool Registry::setDword(std::string_view key, std::string_view name, std::uint32_t n) {
    RegValue v{RegType::Dword, {}};
    for (int i = 0; i < 4; ++i)
        v.data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    return setValue(key, name, v);
}

bool Registry::deleteValue(std::string_view key, std::string_view name) {
    const auto path = regstore::splitPath(key);
    // Without a file no key exists: nothing to lock, nothing to create.
    if (!path || path->empty() || !fileExists(file_))
        return false;
    return modify(file_, [&](regstore::Store& store) {
        const auto k = regstore::findKey(store, *path);
        const bool removed = k && store.removeValue(*k, name);
        return Outcome{removed, removed};
    });
}

bool Registry::deleteKey(std::string_view key) {
    auto path = regstore::splitPath(key);
    // Without a file no key exists: nothing to lock, nothing to create.
    if (!path || path->empty() || !fileExists(file_))
        return false;
    const std::string_view last = path->back();
    path->pop_back();
    return modify(file_, [&](regstore::Store& store) {
        const auto parent = regstore::findKey(store, *path);
        const bool removed = parent && store.removeChild(*parent, last);
        return Outcome{removed, removed};
    });
}

} // namespace platform
