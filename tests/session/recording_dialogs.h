#pragma once

#include "session/sessiondialogs.h"
#include "session/sessionstate.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

// Records every message the kernel shows and answers from a queue (first button when empty).
class RecordingDialogs : public session::SessionDialogs {
public:
    struct Shown {
        std::string text;
        std::string title;
        session::MsgButtons buttons;
        session::MsgIcon icon;
    };

    session::MsgAnswer message(const std::string& text, const std::string& title,
                               session::MsgButtons buttons, session::MsgIcon icon) override {
        shown.push_back({text, title, buttons, icon});
        if (answers.empty())
            return session::MsgAnswer::Ok;
        const session::MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : shown)
            out.push_back(s.text);
        return out;
    }

    std::vector<Shown> shown;
    std::deque<session::MsgAnswer> answers;
};

// Starts the kernel afresh for a program with recording dialogs.
inline std::shared_ptr<RecordingDialogs> freshSession(const session::Profile& profile) {
    session::selectProfile(profile);
    auto dialogs = std::make_shared<RecordingDialogs>();
    session::sessionState().setDialogs(dialogs);
    return dialogs;
}

} // namespace sessiontest
