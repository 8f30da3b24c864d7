/*
 * Owns one dlopen handle: open creates it, symbol looks names up through it, and destruction or
 * move assignment gives it back to the loader.
 */
#include "dynlib/dynlib.h"

#include <dlfcn.h>
#include <utility>

namespace platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& file,
                                                     std::string* error) {
    dlerror(); // drop any earlier message
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* text = dlerror();
            *error = text ? text : "cannot load " + file.string();
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
    close();
}

// The source is left with a null handle, so its destructor closes nothing and its symbol calls
// return nullptr.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // Releases the library held so far; addresses taken from it must not be used afterwards.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void DynamicLibrary::close() {
    if (handle_)
        dlclose(std::exchange(handle_, nullptr));
}

void* DynamicLibrary::symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

} // namespace platform
