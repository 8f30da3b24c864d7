#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace screens {

// A program's screens by the command that opens them (a hub button's command). Each subsystem
// folder registers its screens here through its registerScreens; a hub enables a command's
// button only while a screen is registered for the command.
template <class Factory> class ScreenRegistry {
public:
    // Registers the screen of a command; a later registration of the command replaces it.
    void add(std::string command, Factory factory) {
        factories_[std::move(command)] = std::move(factory);
    }

    // Takes a command's screen out: its button is disabled from then on.
    void remove(std::string_view command) {
        if (const auto it = factories_.find(command); it != factories_.end())
            factories_.erase(it);
    }

    bool has(std::string_view command) const { return factories_.contains(command); }

    // The factory of a command, or null when none is registered.
    const Factory* find(std::string_view command) const {
        const auto it = factories_.find(command);
        return it == factories_.end() ? nullptr : &it->second;
    }

    // The registered commands, in order.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& [command, factory] : factories_)
            out.push_back(command);
        return out;
    }

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

} // namespace screens
