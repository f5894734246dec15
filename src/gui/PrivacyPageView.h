// The computer-cleaning page: the group "History" with its six lists (MRU1), the group
// "Explorer traces" (Explorer streams, Old Start-menu items, the internet cache index) and the
// group "Files" (the junk files, "Temporary files", which fill the tools list; the rules dialog,
// btconf; Auto-Clean, which comes with a later version: it stays on show, disabled, with a
// tooltip that says so). The lists fill the registry page's result list or the tools list in
// its place, which the page shows below its groups with the list's toolbar, menu and keys.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/RegistryPageView.h"
#include "gui/ViewHost.h"

namespace kestrover::gui {

// The texts the history and Explorer-trace commands show and name their lists and backups
// after, from the caption table (the buttons' captions without their mnemonic marks).
void ApplyPrivacyTexts(const CaptionTable& captions, PrivacyTexts& texts);

// The texts the junk-file commands show, title the view and caption the columns with.
void ApplyJunkTexts(const CaptionTable& captions, JunkTexts& texts);

// What the status line says after "Explorer streams" ran; empty when it was cancelled.
std::string StreamsOutcomeText(const CaptionTable& captions, const ShellBagCleanReport& report);

class PrivacyPageView {
public:
    PrivacyPageView(ViewHost& host, RegistryPageView& list) : host_(host), list_(list) {}

    void Create(HWND parent);
    void ApplyFonts();
    // Every caption and tooltip again from the table, after a language change.
    void ApplyCaptions();
    void Layout(const RECT& area);
    void Show(bool visible);
    // Enabled buttons and the introduction's visibility from the models.
    void Render();
    // How far below the page's top the result list's toolbar starts (96-DPI pixels), as the
    // page was last laid out.
    int ListTop() const { return listTop_; }

    // MRU1Click: the history group of the button with this tag (0 to 5).
    void ListHistory(int tag);
    // mnStartClick: "Old Start-menu items".
    void ListStartMenu();
    // mnIndexClick: the internet cache index.
    void ListCacheIndex();
    // mnStreamClick: asks, backs up and cleans the Explorer streams; the status line tells
    // what it did.
    void CleanStreams();
    // mnTempFileClick: the junk files the rules find, in the tools list.
    void ListJunkFiles();
    // F5 in a history list, the cache index or the junk files: the list again.
    void Refresh();
    // The Stop button while a list is being filled or junk files are deleted.
    void Stop();

    bool OnCommand(int id, int code);

    // The tooltip control of the disabled buttons (tests read its tools back).
    HWND Tooltip() const { return tooltip_; }

private:
    struct Group {
        HWND box = nullptr;
        CaptionId caption;
        std::vector<HWND> buttons;
    };
    // A disabled button, the feature it waits for, and its tooltip.
    struct LaterButton {
        HWND button = nullptr;
        CaptionId tip;
    };

    // Runs a command that fills the result list, with the texts from the table and the page
    // busy until it returns, then shows the list.
    void RunListCommand(const std::function<void()>& command);
    // Gives the keyboard back to the control that had it before a command.
    void KeepFocus(HWND focus);
    void PlaceTooltips();

    ViewHost& host_;
    RegistryPageView& list_;
    std::array<Group, 3> groups_{};
    std::vector<std::pair<HWND, CaptionId>> captioned_;  // every button with its caption
    std::vector<LaterButton> later_;
    HWND introduction_ = nullptr;
    HWND tooltip_ = nullptr;
    RECT area_{};
    int listTop_ = 0;
    bool visible_ = false;
};

}  // namespace kestrover::gui
