// The command line's answers to a delete command's dialogs: the backup-name dialog takes the
// name given on the command line (or keeps the proposed one) without asking, messages are left
// to the command's own output, and questions go to the command line's prompts.
#pragma once

#include <string>
#include <string_view>

#include "app/Prompts.h"

namespace kestrover::cli {

class CommandLineDialogs final : public Prompts {
public:
    CommandLineDialogs(Prompts& questions, std::string backupName)
        : questions_(questions), backupName_(std::move(backupName)) {}

    PromptAnswer Ask(std::string_view caption, std::string_view text,
                     PromptButtons buttons) override {
        if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
        return questions_.Ask(caption, text, buttons);
    }
    std::string AskName(std::string_view, std::string_view, std::string_view proposed) override {
        return backupName_.empty() ? std::string(proposed) : backupName_;
    }
    void PumpEvents() override { questions_.PumpEvents(); }

private:
    Prompts& questions_;
    std::string backupName_;
};

}  // namespace kestrover::cli
