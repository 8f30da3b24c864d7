#pragma once

// The built dalcore.so, loaded the way the programs load it and bound by name.
#include "temp_home.h"

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dalcore_test {

class DalcoreLibrary {
public:
    DalcoreLibrary() {
        const auto path = testsupport::buildDir() / "shared" / "dalcore.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(dlerror());
    }
    // A link a test left open is closed before the library goes.
    ~DalcoreLibrary() {
        if (auto close = reinterpret_cast<std::int16_t (*)(std::int16_t)>(find("closePort")))
            close(0);
        dlclose(handle_);
    }
    DalcoreLibrary(const DalcoreLibrary&) = delete;
    DalcoreLibrary& operator=(const DalcoreLibrary&) = delete;

    void* find(const char* name) const { return dlsym(handle_, name); }

    template <class F> F* bind(const char* name) const {
        void* symbol = find(name);
        if (!symbol)
            throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<F*>(symbol);
    }
    template <class F> void bind(F*& function, const char* name) const { function = bind<F>(name); }

private:
    void* handle_;
};

} // namespace dalcore_test
