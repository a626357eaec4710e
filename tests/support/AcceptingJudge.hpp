#pragma once

#include "platform/PathWalk.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zolt::test {

// A judge for the tests of the walk itself: lets every step pass but those
// named in refuse, and notes what it was asked ("/", "dir:<name>",
// "link:<name>"). after, when set, runs once a folder or link has passed:
// where a test changes names behind the walk.
class AcceptingJudge final : public StepJudge {
public:
    std::set<std::string> refuse;
    std::vector<std::string> asked;
    std::function<void(const StepFacts&)> after;

    std::optional<Note> Root(const StepFacts& root) override {
        asked.push_back("/");
        return Pass(root) ? std::optional<Note>(0) : std::nullopt;
    }
    std::optional<Note> Folder(Note /*in*/, const StepFacts& folder) override {
        asked.push_back("dir:" + folder.name);
        return Pass(folder) ? std::optional<Note>(0) : std::nullopt;
    }
    std::optional<Note> Link(Note /*in*/, const StepFacts& link) override {
        asked.push_back("link:" + link.name);
        return Pass(link) ? std::optional<Note>(0) : std::nullopt;
    }

private:
    bool Pass(const StepFacts& step) {
        if (refuse.contains(step.name)) {
            return false;
        }
        if (after) {
            after(step);
        }
        return true;
    }
};

} // namespace zolt::test
