// Drawing one row of the result list: the root in bold, the key path, the value line with its
// kind picture, the category line in its colour, the filter text highlighted, the stripes and
// the selected colour; the history and Start-menu lists' variants of it, and the cache index's
// rows, which name cache entries instead of keys, and the file finder's found files.
#pragma once

#include <string_view>

#include "gui/Controls.h"
#include "scanner/ResultCategory.h"

namespace kestrover::gui {

struct RowFonts {
    HFONT normal = nullptr;
    HFONT bold = nullptr;
    HFONT italic = nullptr;
};

// How the rows of the list's current view are drawn.
enum class RowLook {
    Registry,          // every registry row: scan, search, inventory, most history groups
    InternetHistory,   // the typed Internet Explorer addresses: the browser's picture
    UserAssist,        // "Old Start-menu items": the decoded name in place of the stored one
    CacheEntry,        // the cache index: kind, URL, local file, access and expiry times
    FoundFile,         // the file finder: the file's icon and name, its size, date and
                       // attributes, its folder under it; duplicates striped by group
};

// The labels of a cache row's time line, from the language table.
struct CacheRowLabels {
    std::string_view lastAccess;  // "Last access :"
    std::string_view expiry;      // "Expire on :"
    std::string_view keptCookie;  // the expiry text of a cookie the keep list names
};

struct RowPaint {
    HDC dc = nullptr;
    RECT rect{};
    bool selected = false;
    Dpi dpi;
    RowFonts fonts;
    HIMAGELIST glyphs = nullptr;
    // The text whose first occurrence in the key path, value name and data is highlighted.
    std::string_view highlight;
    const CategoryTexts* categoryTexts = nullptr;
    std::string_view defaultValueText;  // shown for the default value's empty name
    // The value's kind as the registry holds it: the string picture for string kinds.
    bool stringValue = true;
    RowLook look = RowLook::Registry;
    CacheRowLabels cacheLabels;
    // Found files: the system image list their icon indices point into, the icon of a
    // duplicate's file (its entry names none; -1 for none), and the mark of a shortcut that
    // leads nowhere.
    HIMAGELIST systemIcons = nullptr;
    int fileIcon = -1;
    std::string_view brokenShortcutText;
};

// Draws the row of a stored entry text. A malformed text draws what it has; nothing fails.
void PaintResultRow(const RowPaint& paint, std::string_view entryText);

// The row's height in pixels at the DPI: the usual height of a registry row; a Start-menu row
// has no category line, and a cache row is as high as its lines.
int ResultRowPixelHeight(std::string_view entryText, Dpi dpi, RowLook look = RowLook::Registry);

// How far right the row's texts reach from the row's left edge.
int ResultRowWidth(HDC dc, const RowFonts& fonts, Dpi dpi, std::string_view entryText,
                   std::string_view defaultValueText, RowLook look = RowLook::Registry,
                   const CacheRowLabels& cacheLabels = {});

// A found-file entry's full path (the text after its last "|"), for the view that looks up a
// duplicate's icon.
std::string_view FoundFilePath(std::string_view entryText);

}  // namespace kestrover::gui
