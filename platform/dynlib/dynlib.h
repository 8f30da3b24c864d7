#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// A shared library loaded at run time; unloaded when the object goes.
class DynamicLibrary {
public:
    // Loads the library with every symbol bound now and kept local to it. A path without a
    // slash is searched for as the dynamic loader searches. On failure returns nullptr and,
    // when `error` is given, stores the loader's message there.
    static std::unique_ptr<DynamicLibrary> open(const std::filesystem::path& file,
                                                std::string* error = nullptr);

    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or nullptr when the library does not export it.
    void* symbol(const char* name) const;

    // An exported function as a pointer of the given type, or nullptr.
    template <class F> F* function(const char* name) const {
        return reinterpret_cast<F*>(symbol(name));
    }

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void close();

    void* handle_;
};

} // namespace platform
