#pragma once

#include "platform/PathWalk.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zolt::test {

// Hands every walk to another walker and watches the walks of one path (a
// Step to it counts as one): counts them, and calls passing(n, step) once
// walk n has passed a folder or link, and after(n) once walk n has returned.
// Where a test changes names behind a use, or counts what a use walks.
class WatchingWalker final : public Walker {
public:
    WatchingWalker(const Walker& inner, std::string path)
        : inner_(&inner), path_(std::move(path)) {}

    std::function<void(int walk, const StepFacts& passed)> passing;
    std::function<void(int walk)> after;

    // The walks of the path so far.
    [[nodiscard]] int Walks() const { return walks_; }

    [[nodiscard]] Arrival Walk(std::string_view absolutePath, StepJudge& judge,
                               Wants wants = {}) const override {
        if (absolutePath != path_) {
            return inner_->Walk(absolutePath, judge, wants);
        }
        return Watched(judge, [&](StepJudge& watching) {
            return inner_->Walk(absolutePath, watching, wants);
        });
    }

    [[nodiscard]] Arrival Step(const Arrival& folder, std::string_view name, StepJudge& judge,
                               Wants wants = {}) const override {
        const std::string& in = folder.path();
        if ((in.ends_with('/') ? in : in + "/") + std::string(name) != path_) {
            return inner_->Step(folder, name, judge, wants);
        }
        return Watched(judge, [&](StepJudge& watching) {
            return inner_->Step(folder, name, watching, wants);
        });
    }

private:
    // The judge of the walk, asked everything; tells of each step it passed.
    class Watching final : public StepJudge {
    public:
        Watching(StepJudge& judge, std::function<void(const StepFacts&)> passed)
            : judge_(&judge), passed_(std::move(passed)) {}
        std::optional<Note> Root(const StepFacts& root) override { return judge_->Root(root); }
        std::optional<Note> Folder(Note in, const StepFacts& folder) override {
            return Told(judge_->Folder(in, folder), folder);
        }
        std::optional<Note> Link(Note in, const StepFacts& link) override {
            return Told(judge_->Link(in, link), link);
        }
        Note Onward(Note through, Note folder) override { return judge_->Onward(through, folder); }

    private:
        std::optional<Note> Told(std::optional<Note> note, const StepFacts& step) {
            if (note) {
                passed_(step);
            }
            return note;
        }
        StepJudge* judge_;
        std::function<void(const StepFacts&)> passed_;
    };

    template <typename Go> Arrival Watched(StepJudge& judge, Go&& go) const {
        const int walk = ++walks_;
        Watching watching(judge, [&](const StepFacts& passed) {
            if (passing) {
                passing(walk, passed);
            }
        });
        Arrival arrival = go(watching);
        if (after) {
            after(walk);
        }
        return arrival;
    }

    const Walker* inner_;
    std::string path_;
    mutable int walks_ = 0;
};

} // namespace zolt::test
