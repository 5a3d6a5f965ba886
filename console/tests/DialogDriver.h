// Answers the windows a handler shows modally, as an operator would: each
// step waits (on a window timer, which ticks in nested loops too) until it
// can act, acts, and hands over to the next. Message boxes answer from a
// list of answers in turn and are recorded.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Windows.h"

namespace consoletest {

class DialogDriver {
public:
    // A step answers true once it has acted; until then it is asked again.
    using Step = std::function<bool()>;

    DialogDriver() {
        window_ = win::AllocateHWnd([this](win::TMessage&) { Tick(); });
        win::SetTimer(window_, 1, 10);
        previousBox_ = win::SetMessageBoxHandler(
            [this](win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
                boxes.push_back({text, caption});
                if (answers_.empty()) return win::DefaultMessageBoxAnswer(type);
                int answer = answers_.front();
                answers_.pop_front();
                return answer;
            });
    }
    ~DialogDriver() {
        win::KillTimer(window_, 1);
        win::DeallocateHWnd(window_);
        win::SetMessageBoxHandler(previousBox_);
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    void Then(Step step) { steps_.push_back(std::move(step)); }
    void AnswerBoxes(std::vector<int> answers) { answers_.assign(answers.begin(), answers.end()); }
    bool Done() const { return steps_.empty(); }

    struct Box {
        std::string text;
        std::string caption;
    };
    std::vector<Box> boxes;

private:
    void Tick() {
        if (steps_.empty()) return;
        // Taken out first: a step may open a modal window, whose loop runs
        // the next steps meanwhile.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (!step()) steps_.push_front(std::move(step));
    }

    win::HWND window_ = nullptr;
    std::deque<Step> steps_;
    std::deque<int> answers_;
    win::MessageBoxHandler previousBox_;
};

}  // namespace consoletest
