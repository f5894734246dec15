// The result list's row drawing.
#include "gui/ResultRowPainter.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "core/FormatSize.h"
#include "gui/Glyphs.h"
#include "privacy/ExplorerTraces.h"
#include "privacy/FileFinder.h"
#include "scanner/ResultList.h"
#include "scanner/ScanEntry.h"

namespace kestrover::gui {

namespace {

constexpr COLORREF kStripeBackground = RGB(255, 255, 255);
constexpr COLORREF kRowSeparator = RGB(228, 228, 228);

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; }

// The first occurrence of pattern in text ignoring ASCII case.
std::size_t FindNoCase(std::wstring_view text, std::wstring_view pattern) {
    if (pattern.empty() || pattern.size() > text.size()) return std::wstring_view::npos;
    for (std::size_t start = 0; start + pattern.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < pattern.size() && LowerAscii(text[start + i]) == LowerAscii(pattern[i])) ++i;
        if (i == pattern.size()) return start;
    }
    return std::wstring_view::npos;
}

// A text at (x, y), its first occurrence of highlight on the highlight colour. Each character
// is placed where the measure of the whole text puts it, so that the colour lies exactly under
// the characters it marks (glyphs drawn one way and measured another drift apart on some
// systems); the colour is laid first and the text drawn over it, so that no glyph reaching
// past its neighbour's edge (a backslash does) is painted over.
void DrawHighlighted(HDC dc, int x, int y, std::wstring_view text, std::wstring_view highlight) {
    const std::size_t found = FindNoCase(text, highlight);
    if (found == std::wstring_view::npos) {
        TextOutW(dc, x, y, text.data(), static_cast<int>(text.size()));
        return;
    }
    std::vector<int> ends(text.size());
    SIZE size{};
    GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), 0, nullptr, ends.data(),
                          &size);
    std::vector<int> advances(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) advances[i] = ends[i] - (i == 0 ? 0 : ends[i - 1]);
    const int start = x + (found == 0 ? 0 : ends[found - 1]);
    const int end = x + ends[found + highlight.size() - 1];
    RECT back{start, y, end, y + size.cy};
    UniqueGdiObject brush(CreateSolidBrush(ResultColour::FilterHighlight));
    FillRect(dc, &back, static_cast<HBRUSH>(brush.get()));
    ExtTextOutW(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), advances.data());
}

int DataLeft(int left, int nameWidth, Dpi dpi) {
    // Short names line their data up in one column; a long name pushes its data right.
    return nameWidth < dpi(101) ? left + dpi(200) : left + nameWidth + dpi(100);
}

// A cache row's time line: "Last access : TIME", then "Expire on : TIME" in a column of its
// own (or, for a kept cookie, the keep text alone, which says why the row will stay).
struct CacheTimeLine {
    std::wstring access;
    std::wstring expiry;
    bool kept = false;
};

CacheTimeLine TimeLineOf(const CacheRowParts& parts, const CacheRowLabels& labels) {
    CacheTimeLine line;
    line.access = Wide(std::string(labels.lastAccess) + " " + parts.lastAccess);
    line.kept = !labels.keptCookie.empty() && parts.expiry == labels.keptCookie;
    line.expiry = line.kept ? Wide(parts.expiry)
                            : Wide(std::string(labels.expiry) + " " + parts.expiry);
    return line;
}

// Where the expiry starts, from the time line's left edge.
int ExpiryOffset(int accessWidth, Dpi dpi) { return std::max(accessWidth + dpi(24), dpi(200)); }

void FillRowBackground(const RowPaint& paint, COLORREF background) {
    UniqueGdiObject brush(CreateSolidBrush(background));
    FillRect(paint.dc, &paint.rect, static_cast<HBRUSH>(brush.get()));
    UniqueGdiObject line(CreateSolidBrush(kRowSeparator));
    RECT bottom = paint.rect;
    bottom.top = bottom.bottom - 1;
    FillRect(paint.dc, &bottom, static_cast<HBRUSH>(line.get()));
}

// A cache row: its URL's kind in capitals where a registry row has its root, the URL with the
// browser's picture, the local file with a page's, and the time line in grey.
void PaintCacheRow(const RowPaint& paint, std::string_view entryText) {
    HDC dc = paint.dc;
    const Dpi dpi = paint.dpi;
    const CacheRowParts parts = ParseCacheIndexRow(entryText);
    const int left = paint.rect.left;
    const int top = paint.rect.top;
    FillRowBackground(paint, paint.selected ? ResultColour::SelectedRow : kStripeBackground);
    SetBkMode(dc, TRANSPARENT);
    const std::wstring highlight = Wide(paint.highlight);

    HGDIOBJ oldFont = SelectObject(dc, paint.fonts.bold);
    SetTextColor(dc, ResultColour::Text);
    const std::wstring kind = Wide(CacheUrlKind(parts.url));
    TextOutW(dc, left + dpi(2), top + dpi(5), kind.c_str(), static_cast<int>(kind.size()));
    ImageList_Draw(paint.glyphs, static_cast<int>(Glyph::InternetPage), dc, left + dpi(2),
                   top + dpi(19), ILD_TRANSPARENT);

    SelectObject(dc, paint.fonts.normal);
    DrawHighlighted(dc, left + dpi(22), top + dpi(20), Wide(parts.url), highlight);
    int timeTop = top + dpi(36);
    if (!parts.localFile.empty()) {
        ImageList_Draw(paint.glyphs, static_cast<int>(Glyph::CacheFile), dc, left + dpi(22),
                       top + dpi(35), ILD_TRANSPARENT);
        DrawHighlighted(dc, left + dpi(42), top + dpi(36), Wide(parts.localFile), highlight);
        timeTop = top + dpi(52);
    }

    const CacheTimeLine times = TimeLineOf(parts, paint.cacheLabels);
    SelectObject(dc, paint.fonts.italic);
    SetTextColor(dc, paint.selected ? ResultColour::Text : ResultColour::Grey);
    TextOutW(dc, left + dpi(22), timeTop, times.access.c_str(),
             static_cast<int>(times.access.size()));
    const int expiryLeft = left + dpi(22) + ExpiryOffset(MeasureText(dc, times.access).cx, dpi);
    if (times.kept && !paint.selected) SetTextColor(dc, ResultColour::Green);
    TextOutW(dc, expiryLeft, timeTop, times.expiry.c_str(), static_cast<int>(times.expiry.size()));
    SelectObject(dc, oldFont);
}

int CacheRowWidth(HDC dc, const RowFonts& fonts, Dpi dpi, std::string_view entryText,
                  const CacheRowLabels& labels) {
    const CacheRowParts parts = ParseCacheIndexRow(entryText);
    HGDIOBJ oldFont = SelectObject(dc, fonts.normal);
    int width = dpi(22) + MeasureText(dc, Wide(parts.url)).cx;
    if (!parts.localFile.empty()) {
        width = std::max(width, dpi(42) + static_cast<int>(MeasureText(dc, Wide(parts.localFile)).cx));
    }
    SelectObject(dc, fonts.italic);
    const CacheTimeLine times = TimeLineOf(parts, labels);
    width = std::max(width, dpi(22) + ExpiryOffset(MeasureText(dc, times.access).cx, dpi) +
                                static_cast<int>(MeasureText(dc, times.expiry).cx));
    SelectObject(dc, oldFont);
    return width;
}

// A found file's row: the file's icon and name, its size at the right; under them the
// folder's icon and the folder, the date, the attributes and a broken shortcut's mark at the
// right. The right-hand columns keep to the row's right edge, so that a narrow list shows them.
constexpr int kFoundNameLeft = 22;
constexpr int kFoundGap = 24;
constexpr int kFoundRightMargin = 8;

// The parts of a found-file row the drawing needs.
struct FoundFileParts {
    std::optional<FoundFileRow> row;
    std::string name;
    std::string folder;
    int folderIcon = -1;
    int fileIcon = -1;
    std::string attributes;
};

FoundFileParts FoundFilePartsOf(std::string_view text) {
    FoundFileParts parts;
    parts.row = ParseFoundFileRow(text);
    const std::string_view path = FoundFilePath(text);
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string_view::npos) {
        parts.name = std::string(path);
    } else {
        parts.name = std::string(path.substr(slash + 1));
        parts.folder = std::string(path.substr(0, slash));
    }
    // A drive root names itself.
    if (parts.name.empty()) parts.name = std::string(path);
    if (!text.empty() && text.front() == '|') {
        // "|folder icon|file icon|attributes|size|date|mark|path"
        std::vector<std::string_view> fields;
        std::size_t start = 1;
        while (fields.size() < 3) {
            const std::size_t bar = text.find('|', start);
            if (bar == std::string_view::npos) break;
            fields.push_back(text.substr(start, bar - start));
            start = bar + 1;
        }
        auto number = [](std::string_view field) {
            int value = 0;
            for (char c : field) {
                if (c < '0' || c > '9') return -1;
                value = value * 10 + (c - '0');
            }
            return field.empty() ? -1 : value;
        };
        if (fields.size() == 3) {
            parts.folderIcon = number(fields[0]);
            parts.fileIcon = number(fields[1]);
            parts.attributes = std::string(fields[2]);
        }
    }
    return parts;
}

// The texts at the right of each line: the size; the date, the attributes and the mark.
struct FoundFileDetails {
    std::wstring size;
    std::wstring second;
    std::wstring mark;
};

FoundFileDetails DetailsOf(const FoundFileParts& parts, std::string_view brokenShortcutText) {
    FoundFileDetails details;
    if (!parts.row) return details;
    if (!parts.row->IsFolder()) {
        details.size = Wide(FormatSize(static_cast<std::int64_t>(parts.row->size)));
    }
    if (!parts.row->duplicate) {
        details.second = Wide(parts.row->date + "   " + parts.attributes);
        if (parts.row->linkTargetMissing) details.mark = Wide(brokenShortcutText);
    }
    return details;
}

void PaintFoundFileRow(const RowPaint& paint, std::string_view entryText) {
    HDC dc = paint.dc;
    const Dpi dpi = paint.dpi;
    const FoundFileParts parts = FoundFilePartsOf(entryText);
    const FoundFileDetails details = DetailsOf(parts, paint.brokenShortcutText);
    const int left = paint.rect.left;
    const int top = paint.rect.top;
    const int right = paint.rect.right - dpi(kFoundRightMargin);
    const bool duplicate = parts.row && parts.row->duplicate;
    // Duplicates: the groups in turns of two backgrounds, so that each group shows whole.
    COLORREF background = kStripeBackground;
    if (duplicate && parts.row->duplicateGroup % 2 == 0) background = ResultColour::RowBackground;
    if (paint.selected) background = ResultColour::SelectedRow;
    FillRowBackground(paint, background);
    SetBkMode(dc, TRANSPARENT);
    const std::wstring highlight = Wide(paint.highlight);
    const COLORREF grey = paint.selected ? ResultColour::Text : ResultColour::Grey;

    const int fileIcon = duplicate ? paint.fileIcon : parts.fileIcon;
    if (paint.systemIcons != nullptr && fileIcon >= 0) {
        ImageList_Draw(paint.systemIcons, fileIcon, dc, left + dpi(2), top + dpi(2),
                       ILD_TRANSPARENT);
    }
    HGDIOBJ oldFont = SelectObject(dc, paint.fonts.bold);
    SetTextColor(dc, ResultColour::Text);
    DrawHighlighted(dc, left + dpi(kFoundNameLeft), top + dpi(3), Wide(parts.name), highlight);

    SelectObject(dc, paint.fonts.normal);
    auto rightAligned = [&](const std::wstring& text, int edge, int y) {
        const int width = MeasureText(dc, text).cx;
        TextOutW(dc, edge - width, y, text.c_str(), static_cast<int>(text.size()));
        return edge - width;
    };
    if (!details.size.empty()) rightAligned(details.size, right, top + dpi(3));

    // The folder under the name, with its icon.
    int folderLeft = left + dpi(kFoundNameLeft);
    if (paint.systemIcons != nullptr && parts.folderIcon >= 0) {
        ImageList_Draw(paint.systemIcons, parts.folderIcon, dc, folderLeft, top + dpi(19),
                       ILD_TRANSPARENT);
        folderLeft += dpi(20);
    }
    SetTextColor(dc, grey);
    DrawHighlighted(dc, folderLeft, top + dpi(20), Wide(parts.folder), highlight);
    int edge = right;
    if (!details.mark.empty()) {
        SetTextColor(dc, paint.selected ? ResultColour::Text : ResultColour::Red);
        edge = rightAligned(details.mark, edge, top + dpi(20)) - dpi(16);
        SetTextColor(dc, grey);
    }
    if (!details.second.empty()) rightAligned(details.second, edge, top + dpi(20));
    SelectObject(dc, oldFont);
}

int FoundFileRowWidth(HDC dc, const RowFonts& fonts, Dpi dpi, std::string_view entryText) {
    const FoundFileParts parts = FoundFilePartsOf(entryText);
    const FoundFileDetails details = DetailsOf(parts, "");
    HGDIOBJ oldFont = SelectObject(dc, fonts.bold);
    const int nameWidth = MeasureText(dc, Wide(parts.name)).cx;
    SelectObject(dc, fonts.normal);
    const int first = dpi(kFoundNameLeft) + nameWidth + dpi(kFoundGap) +
                      static_cast<int>(MeasureText(dc, details.size).cx);
    // The broken-shortcut mark is short: room for it is kept whatever its language.
    const int second = dpi(kFoundNameLeft) + dpi(20) +
                       static_cast<int>(MeasureText(dc, Wide(parts.folder)).cx) + dpi(kFoundGap) +
                       static_cast<int>(MeasureText(dc, details.second).cx) +
                       (parts.row && parts.row->linkTargetMissing ? dpi(140) : 0);
    SelectObject(dc, oldFont);
    return std::max(first, second) + dpi(kFoundRightMargin);
}

}  // namespace

std::string_view FoundFilePath(std::string_view entryText) {
    const std::size_t last = entryText.rfind('|');
    return last == std::string_view::npos ? entryText : entryText.substr(last + 1);
}

int ResultRowPixelHeight(std::string_view entryText, Dpi dpi, RowLook look) {
    switch (look) {
        case RowLook::CacheEntry:
            // The kind, the URL and the time line, and the local file when there is one.
            return dpi(ParseCacheIndexRow(entryText).localFile.empty() ? 54 : 68);
        case RowLook::FoundFile: return dpi(38);
        case RowLook::UserAssist:
            // The decoded name is the value line; the row has no category line under it.
            if (ParseScanEntry(entryText).inventoryText) return dpi(54);
            break;
        case RowLook::Registry:
        case RowLook::InternetHistory: break;
    }
    return dpi(ResultRowHeight(entryText));
}

void PaintResultRow(const RowPaint& paint, std::string_view entryText) {
    if (paint.look == RowLook::CacheEntry) {
        PaintCacheRow(paint, entryText);
        return;
    }
    if (paint.look == RowLook::FoundFile) {
        PaintFoundFileRow(paint, entryText);
        return;
    }
    HDC dc = paint.dc;
    const Dpi dpi = paint.dpi;
    const ScanEntry entry = ParseScanEntry(entryText);
    const int left = paint.rect.left;
    const int top = paint.rect.top;
    // A Start-menu row shows the name decoded; the name it is stored under is what it deletes.
    const bool decodedName = paint.look == RowLook::UserAssist && entry.inventoryText.has_value();

    COLORREF background = entry.stripe == 1 ? ResultColour::RowBackground : kStripeBackground;
    if (paint.selected) background = ResultColour::SelectedRow;
    FillRowBackground(paint, background);
    SetBkMode(dc, TRANSPARENT);
    const std::wstring highlight = Wide(paint.highlight);
    HGDIOBJ oldFont = SelectObject(dc, paint.fonts.bold);

    // The root, and the state picture under it.
    SetTextColor(dc, ResultColour::Text);
    const std::wstring rootName = Wide(entry.rootName);
    TextOutW(dc, left + dpi(2), top + dpi(5), rootName.c_str(), static_cast<int>(rootName.size()));
    const CategoryAppearance category =
        DescribeCategory(entry.category, paint.categoryTexts != nullptr
                                             ? *paint.categoryTexts
                                             : CategoryTexts::Defaults());
    const Glyph state = category.stateImage == 0 ? Glyph::RegistryKey : Glyph::KeyNotDeleted;
    ImageList_Draw(paint.glyphs, static_cast<int>(state), dc, left + dpi(2), top + dpi(19),
                   ILD_TRANSPARENT);

    SelectObject(dc, paint.fonts.normal);
    DrawHighlighted(dc, left + dpi(22), top + dpi(20), Wide(entry.keyPath), highlight);

    bool valueLine = false;
    if (entry.hasValue || entry.hasData) {
        valueLine = true;
        Glyph kind = paint.stringValue ? Glyph::StringValue : Glyph::OtherValue;
        if (paint.look == RowLook::InternetHistory) kind = Glyph::InternetPage;
        ImageList_Draw(paint.glyphs, static_cast<int>(kind), dc, left + dpi(22), top + dpi(35),
                       ILD_TRANSPARENT);
        const std::wstring name =
            decodedName ? Wide(*entry.inventoryText)
                        : Wide(entry.valueName.empty() ? paint.defaultValueText : entry.valueName);
        DrawHighlighted(dc, left + dpi(42), top + dpi(36), name, highlight);
        if (entry.hasData) {
            const int nameWidth = MeasureText(dc, name).cx;
            DrawHighlighted(dc, DataLeft(left, nameWidth, dpi), top + dpi(36), Wide(entry.data),
                            highlight);
        }
    }

    std::wstring categoryText;
    COLORREF categoryColour = ResultColour::Grey;
    if (decodedName) {
        // The decoded name is already the value line.
    } else if (entry.inventoryText) {
        categoryText = Wide(*entry.inventoryText);
    } else if (category.hasLine) {
        categoryText = Wide(category.text);
        categoryColour = category.colour;
    }
    if (!categoryText.empty()) {
        SelectObject(dc, paint.fonts.italic);
        SetTextColor(dc, paint.selected ? ResultColour::Text : categoryColour);
        TextOutW(dc, left + dpi(22), top + dpi(valueLine ? 52 : 36), categoryText.c_str(),
                 static_cast<int>(categoryText.size()));
    }
    SelectObject(dc, oldFont);
}

int ResultRowWidth(HDC dc, const RowFonts& fonts, Dpi dpi, std::string_view entryText,
                   std::string_view defaultValueText, RowLook look,
                   const CacheRowLabels& cacheLabels) {
    if (look == RowLook::CacheEntry) return CacheRowWidth(dc, fonts, dpi, entryText, cacheLabels);
    if (look == RowLook::FoundFile) return FoundFileRowWidth(dc, fonts, dpi, entryText);
    const ScanEntry entry = ParseScanEntry(entryText);
    const bool decodedName = look == RowLook::UserAssist && entry.inventoryText.has_value();
    HGDIOBJ oldFont = SelectObject(dc, fonts.normal);
    int width = dpi(22) + MeasureText(dc, Wide(entry.keyPath)).cx;
    if (entry.hasValue || entry.hasData) {
        const std::wstring name =
            decodedName ? Wide(*entry.inventoryText)
                        : Wide(entry.valueName.empty() ? defaultValueText : entry.valueName);
        const int nameWidth = MeasureText(dc, name).cx;
        width = std::max(width, dpi(42) + nameWidth);
        if (entry.hasData) {
            width = std::max(width, DataLeft(0, nameWidth, dpi) +
                                        static_cast<int>(MeasureText(dc, Wide(entry.data)).cx));
        }
    }
    SelectObject(dc, oldFont);
    return width;
}

}  // namespace kestrover::gui
