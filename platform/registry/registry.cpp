#include "registry/registry.h"

#include "registry/store_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports whether that worked.
    bool close() { return ::close(release()) == 0; }

private:
    int fd_;
};

// The store's text, or nullopt when there is no file.
std::optional<std::string> readFile(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail(file, "cannot open", errno);
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(file, "cannot read", errno);
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// False only when the file is surely missing; other failures show up when it is read.
bool fileExists(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

regstore::Key load(const fs::path& file) {
    const auto text = readFile(file);
    if (!text)
        return {};
    try {
        return regstore::parse(*text);
    } catch (const regstore::ParseError& e) {
        throw RegistryError("damaged settings file " + file.string() + ", line " +
                            std::to_string(e.line) + ": " + e.what());
    }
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
    Fd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        fail(lockFile, "cannot open lock file", errno);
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

// Replaces the store with `text`: a temporary file in the same folder, flushed to disk, then
// renamed over the old file.
void writeFile(const fs::path& file, const std::string& text) {
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string pattern = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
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
}

struct Outcome {
    bool result;
    bool changed;
};

// Runs `change` on the store under the writer lock and saves the store when it reports a
// change. Returns what `change` returned as the call's result.
template <class Change> bool modify(const fs::path& file, Change change) {
    WriterLock lock(file);
    regstore::Key root = load(file);
    const auto [result, changed] = change(root);
    if (changed)
        writeFile(file, regstore::serialize(root));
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

bool Registry::keyExists(std::string_view key) const {
    const auto path = regstore::splitPath(key);
    const regstore::Key root = load(file_);
    return !path.empty() && regstore::findKey(root, path) != nullptr;
}

std::optional<RegValue> Registry::queryValue(std::string_view key, std::string_view name) const {
    const auto path = regstore::splitPath(key);
    const regstore::Key root = load(file_);
    const regstore::Key* k = path.empty() ? nullptr : regstore::findKey(root, path);
    if (!k)
        return std::nullopt;
    const regstore::Value* v = regstore::findValue(*k, name);
    if (!v)
        return std::nullopt;
    return v->value;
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
    const regstore::Key root = load(file_);
    const regstore::Key* k = regstore::findKey(root, regstore::splitPath(key));
    std::vector<std::string> names;
    if (k) {
        for (const auto& child : k->children)
            names.push_back(child.name);
    }
    return names;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const {
    const auto path = regstore::splitPath(key);
    const regstore::Key root = load(file_);
    const regstore::Key* k = path.empty() ? nullptr : regstore::findKey(root, path);
    std::vector<std::string> names;
    if (k) {
        for (const auto& v : k->values)
            names.push_back(v.name);
    }
    return names;
}

bool Registry::createKey(std::string_view key) {
    const auto path = regstore::splitPath(key);
    if (path.empty())
        return false;
    return modify(file_, [&](regstore::Key& root) {
        const bool existed = regstore::findKey(root, path) != nullptr;
        if (!existed)
            regstore::makeKey(root, path);
        return Outcome{true, !existed};
    });
}

bool Registry::setValue(std::string_view key, std::string_view name, const RegValue& v) {
    const auto path = regstore::splitPath(key);
    // Without a file no key exists: nothing to lock, nothing to create.
    if (path.empty() || !fileExists(file_))
        return false;
    return modify(file_, [&](regstore::Key& root) {
        regstore::Key* k = regstore::findKey(root, path);
        if (!k)
            return Outcome{false, false};
        auto it = std::find_if(k->values.begin(), k->values.end(), [&](const regstore::Value& x) {
            return regstore::sameName(x.name, name);
        });
        if (it == k->values.end()) {
            k->values.push_back({std::string(name), v});
            return Outcome{true, true};
        }
        if (it->value == v)
            return Outcome{true, false};
        it->value = v;
        return Outcome{true, true};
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
    if (path.empty() || !fileExists(file_))
        return false;
    return modify(file_, [&](regstore::Key& root) {
        regstore::Key* k = regstore::findKey(root, path);
        if (!k)
            return Outcome{false, false};
        const auto it =
            std::find_if(k->values.begin(), k->values.end(), [&](const regstore::Value& x) {
                return regstore::sameName(x.name, name);
            });
        if (it == k->values.end())
            return Outcome{false, false};
        k->values.erase(it);
        return Outcome{true, true};
    });
}

bool Registry::deleteKey(std::string_view key) {
    auto path = regstore::splitPath(key);
    // Without a file no key exists: nothing to lock, nothing to create.
    if (path.empty() || !fileExists(file_))
        return false;
    const std::string_view last = path.back();
    path.pop_back();
    return modify(file_, [&](regstore::Key& root) {
        regstore::Key* parent = regstore::findKey(root, path);
        if (!parent)
            return Outcome{false, false};
        const auto it =
            std::find_if(parent->children.begin(), parent->children.end(),
                         [&](const regstore::Key& k) { return regstore::sameName(k.name, last); });
        if (it == parent->children.end())
            return Outcome{false, false};
        parent->children.erase(it);
        return Outcome{true, true};
    });
}

} // namespace platform
