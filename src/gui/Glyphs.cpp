// The glyphs, drawn with GDI on a magenta background that the image list makes transparent.
#include "gui/Glyphs.h"

#include <commctrl.h>

#include <array>
#include <vector>

namespace kestrover::gui {

namespace {

// ImageList_AddMasked treats every pixel of exactly this colour as see-through. So the strip's
// untouched background disappears, and so does any shape painted in this colour on purpose.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// Drawing in a 16 x 16 design grid, scaled to the glyph's size.
class Canvas {
public:
    Canvas(HDC dc, int size) : dc_(dc), size_(size) {}

    // MulDiv rounds to the nearest pixel. At size 20, S(7) is 7 * 20 / 16 = 8.75, which becomes 9,
    // and S(16) is 20, the cell's full width.
    int S(int units) const { return MulDiv(units, size_, 16); }

    // FillRect and FrameRect leave out the right and bottom edges, so Fill(2, 2, 14, 14) covers
    // design units 2 to 13.
    void Fill(int left, int top, int right, int bottom, COLORREF colour) {
        RECT rect{S(left), S(top), S(right), S(bottom)};
        UniqueGdiObject brush(CreateSolidBrush(colour));
        FillRect(dc_, &rect, static_cast<HBRUSH>(brush.get()));
    }
    void Frame(int left, int top, int right, int bottom, COLORREF colour) {
        RECT rect{S(left), S(top), S(right), S(bottom)};
        UniqueGdiObject brush(CreateSolidBrush(colour));
        FrameRect(dc_, &rect, static_cast<HBRUSH>(brush.get()));
    }
    void Line(std::initializer_list<POINT> points, COLORREF colour, int width) {
        // At small sizes S(width) can round to 0. At size 7, for example, S(1) is 0.4375, which
        // rounds to 0. The max keeps every line at least one pixel wide.
        UniqueGdiObject pen(CreatePen(PS_SOLID, std::max(1, S(width)), colour));
        HGDIOBJ old = SelectObject(dc_, pen.get());
        bool first = true;
        // The first point only moves the pen, and each later point draws a segment to it, so the
        // points form one connected polyline.
        for (POINT point : points) {
            if (first) {
                MoveToEx(dc_, S(point.x), S(point.y), nullptr);
                first = false;
            } else {
                LineTo(dc_, S(point.x), S(point.y));
            }
        }
        // The previous pen is selected back before returning, so the pen is no longer in the DC
        // when its holder goes out of scope.
        SelectObject(dc_, old);
    }
    // The pen has the fill's colour, so the outline does not show as a separate edge.
    void Disc(int left, int top, int right, int bottom, COLORREF colour) {
        UniqueGdiObject brush(CreateSolidBrush(colour));
        UniqueGdiObject pen(CreatePen(PS_SOLID, 1, colour));
        HGDIOBJ oldBrush = SelectObject(dc_, brush.get());
        HGDIOBJ oldPen = SelectObject(dc_, pen.get());
        Ellipse(dc_, S(left), S(top), S(right), S(bottom));
        SelectObject(dc_, oldBrush);
        SelectObject(dc_, oldPen);
    }
    void Ring(int left, int top, int right, int bottom, COLORREF colour, int width) {
        UniqueGdiObject pen(CreatePen(PS_SOLID, std::max(1, S(width)), colour));
        // The stock null brush leaves the inside unpainted, so only the outline is drawn over what
        // lies beneath.
        HGDIOBJ oldBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc_, pen.get());
        Ellipse(dc_, S(left), S(top), S(right), S(bottom));
        SelectObject(dc_, oldBrush);
        SelectObject(dc_, oldPen);
    }
    void Polygon(std::initializer_list<POINT> points, COLORREF fill, COLORREF edge) {
        std::vector<POINT> scaled;
        // ::Polygon needs a contiguous array of device points, so the design points are scaled
        // into a vector first. The qualifier reaches the GDI function, not this member.
        for (POINT point : points) scaled.push_back(POINT{S(point.x), S(point.y)});
        UniqueGdiObject brush(CreateSolidBrush(fill));
        UniqueGdiObject pen(CreatePen(PS_SOLID, 1, edge));
        HGDIOBJ oldBrush = SelectObject(dc_, brush.get());
        HGDIOBJ oldPen = SelectObject(dc_, pen.get());
        ::Polygon(dc_, scaled.data(), static_cast<int>(scaled.size()));
        SelectObject(dc_, oldBrush);
        SelectObject(dc_, oldPen);
    }
    void Text(const wchar_t* text, COLORREF colour, int height, int weight) {
        // A negative height asks GDI for the character height rather than the cell height. Without
        // antialiasing, no edge pixel is blended toward the magenta background, a blend the mask
        // would not remove.
        UniqueGdiObject font(CreateFontW(-S(height), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                         NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma"));
        HGDIOBJ old = SelectObject(dc_, font.get());
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, colour);
        // The text is centred in the whole cell, not in design units. The viewport origin set by
        // CreateGlyphList moves this rectangle into the glyph's own cell.
        RECT rect{0, 0, size_, size_};
        DrawTextW(dc_, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc_, old);
    }

private:
    HDC dc_;
    int size_;
};

// The body is drawn after the tab and overlaps its lower row, so the tab seems to sit on the
// folder.
void Folder(Canvas& canvas, COLORREF body) {
    constexpr COLORREF kEdge = RGB(160, 120, 30);
    canvas.Fill(1, 3, 7, 5, body);
    canvas.Frame(1, 3, 7, 5, kEdge);
    canvas.Fill(1, 4, 15, 14, body);
    canvas.Frame(1, 4, 15, 14, kEdge);
}

// Cross, Check and Plus draw a badge in the lower right quarter, over whatever the glyph has drawn
// before, so they are called last.
void Cross(Canvas& canvas) {
    canvas.Disc(7, 7, 16, 16, RGB(200, 30, 30));
    canvas.Line({{9, 9}, {14, 14}}, RGB(255, 255, 255), 2);
    canvas.Line({{14, 9}, {9, 14}}, RGB(255, 255, 255), 2);
}

void Check(Canvas& canvas, COLORREF disc) {
    canvas.Disc(7, 7, 16, 16, disc);
    canvas.Line({{9, 11}, {11, 13}, {14, 9}}, RGB(255, 255, 255), 2);
}

void Plus(Canvas& canvas) {
    canvas.Disc(7, 7, 16, 16, RGB(30, 140, 60));
    canvas.Line({{11, 9}, {11, 14}}, RGB(255, 255, 255), 2);
    canvas.Line({{9, 11}, {14, 11}}, RGB(255, 255, 255), 2);
}

// Shapes are drawn in call order, and each one paints over the ones before it. Count is no glyph
// and draws nothing.
void Draw(Glyph glyph, Canvas& canvas) {
    constexpr COLORREF kFolder = RGB(245, 205, 95);
    switch (glyph) {
        case Glyph::RegistryKey:
            canvas.Fill(2, 2, 14, 14, RGB(60, 110, 180));
            canvas.Fill(4, 4, 8, 8, RGB(255, 255, 255));
            canvas.Fill(9, 4, 12, 8, RGB(160, 195, 235));
            canvas.Fill(4, 9, 12, 12, RGB(160, 195, 235));
            return;
        case Glyph::KeyNotDeleted:
            canvas.Fill(1, 1, 12, 12, RGB(60, 110, 180));
            Cross(canvas);
            return;
        case Glyph::StringValue:
            canvas.Text(L"ab", RGB(180, 40, 40), 11, FW_BOLD);
            return;
        case Glyph::OtherValue:
            canvas.Text(L"01", RGB(30, 80, 170), 10, FW_BOLD);
            return;
        case Glyph::KeyInBackup: Folder(canvas, kFolder); return;
        case Glyph::KeyCreated:
            Folder(canvas, kFolder);
            Plus(canvas);
            return;
        case Glyph::KeyWritable:
            Folder(canvas, kFolder);
            Check(canvas, RGB(30, 140, 60));
            return;
        case Glyph::KeyFailed:
            Folder(canvas, kFolder);
            Cross(canvas);
            return;
        case Glyph::ValueRestored:
            canvas.Text(L"ab", RGB(30, 120, 50), 11, FW_BOLD);
            return;
        case Glyph::ValueViewOnly:
            canvas.Text(L"ab", RGB(110, 110, 110), 11, FW_BOLD);
            return;
        case Glyph::ValueTooLong:
            canvas.Fill(3, 7, 5, 9, RGB(110, 110, 110));
            canvas.Fill(7, 7, 9, 9, RGB(110, 110, 110));
            canvas.Fill(11, 7, 13, 9, RGB(110, 110, 110));
            return;
        case Glyph::BackupFile:
            canvas.Fill(3, 1, 13, 15, RGB(255, 255, 255));
            canvas.Frame(3, 1, 13, 15, RGB(90, 90, 90));
            canvas.Fill(3, 1, 13, 4, RGB(60, 110, 180));
            canvas.Line({{5, 7}, {11, 7}}, RGB(120, 120, 120), 1);
            canvas.Line({{5, 9}, {11, 9}}, RGB(120, 120, 120), 1);
            canvas.Line({{5, 11}, {9, 11}}, RGB(120, 120, 120), 1);
            return;
        case Glyph::MenuExport:
            canvas.Fill(1, 1, 10, 15, RGB(255, 255, 255));
            canvas.Frame(1, 1, 10, 15, RGB(90, 90, 90));
            canvas.Line({{3, 4}, {8, 4}}, RGB(120, 120, 120), 1);
            canvas.Line({{3, 6}, {8, 6}}, RGB(120, 120, 120), 1);
            canvas.Polygon({{7, 8}, {11, 8}, {11, 5}, {15, 10}, {11, 15}, {11, 12}, {7, 12}},
                           RGB(40, 150, 70), RGB(25, 110, 50));
            return;
        case Glyph::MenuExclude:
            canvas.Disc(1, 1, 15, 15, RGB(205, 35, 35));
            canvas.Fill(4, 7, 12, 9, RGB(255, 255, 255));
            return;
        case Glyph::MenuDelete:
            canvas.Line({{3, 3}, {12, 12}}, RGB(200, 30, 30), 3);
            canvas.Line({{12, 3}, {3, 12}}, RGB(200, 30, 30), 3);
            return;
        case Glyph::MenuOwnership: {
            constexpr COLORREF kGold = RGB(200, 150, 30);
            canvas.Disc(0, 4, 8, 12, kGold);
            // The hole is painted in the transparent colour, so the mask cuts it out and the key's
            // bow shows as a ring.
            canvas.Disc(2, 6, 5, 9, kTransparent);
            canvas.Fill(7, 7, 15, 9, kGold);
            canvas.Fill(11, 9, 13, 12, kGold);
            canvas.Fill(13, 9, 15, 11, kGold);
            return;
        }
        case Glyph::MenuFavorite:
            canvas.Polygon({{8, 1}, {10, 6}, {15, 6}, {11, 9}, {13, 15}, {8, 11}, {3, 15}, {5, 9},
                            {1, 6}, {6, 6}},
                           RGB(250, 200, 40), RGB(190, 140, 20));
            return;
        case Glyph::InternetPage: {
            constexpr COLORREF kSea = RGB(40, 120, 210);
            constexpr COLORREF kGrid = RGB(170, 215, 250);
            canvas.Disc(2, 2, 14, 14, kSea);
            canvas.Ring(5, 2, 11, 14, kGrid, 1);
            canvas.Line({{2, 8}, {14, 8}}, kGrid, 1);
            canvas.Line({{4, 5}, {12, 5}}, kGrid, 1);
            canvas.Line({{4, 11}, {12, 11}}, kGrid, 1);
            // The browser's ring, round the globe's middle.
            canvas.Ring(0, 6, 16, 11, RGB(240, 175, 30), 1);
            return;
        }
        case Glyph::CacheFile:
            canvas.Polygon({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}, RGB(255, 255, 255),
                           RGB(90, 90, 90));
            canvas.Polygon({{10, 1}, {10, 4}, {13, 4}}, RGB(215, 215, 215), RGB(90, 90, 90));
            canvas.Line({{5, 7}, {11, 7}}, RGB(40, 120, 210), 1);
            canvas.Line({{5, 9}, {11, 9}}, RGB(120, 120, 120), 1);
            canvas.Line({{5, 11}, {9, 11}}, RGB(120, 120, 120), 1);
            return;
        case Glyph::Count: return;
    }
}

}  // namespace

// All glyphs are drawn side by side on one strip, size * Count pixels wide. ImageList_AddMasked
// cuts the strip into cells of the list's width, so image i is Glyph value i. If the list cannot
// be created, the empty list is returned with nothing drawn.
UniqueImageList CreateGlyphList(int size) {
    constexpr int kCount = static_cast<int>(Glyph::Count);
    UniqueImageList list(ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, kCount, 0));
    if (!list) return list;

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with the memory DC. A new memory DC holds
    // only a one-pixel monochrome bitmap, and a bitmap made from it would lose the colours.
    UniqueGdiObject strip(CreateCompatibleBitmap(screen, size * kCount, size));
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip.get());
    RECT all{0, 0, size * kCount, size};
    UniqueGdiObject background(CreateSolidBrush(kTransparent));
    // The whole strip starts in the transparent colour, so every pixel a glyph leaves untouched
    // becomes see-through.
    FillRect(dc, &all, static_cast<HBRUSH>(background.get()));
    for (int index = 0; index < kCount; ++index) {
        // Each glyph draws in its own cell: the origin moves, the design grid stays.
        SetViewportOrgEx(dc, index * size, 0, nullptr);
        Canvas canvas(dc, size);
        Draw(static_cast<Glyph>(index), canvas);
    }
    // The origin is reset and the strip selected out before the DC is deleted. ImageList_AddMasked
    // is given the bitmap only once no DC holds it.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_AddMasked(list.get(), static_cast<HBITMAP>(strip.get()), kTransparent);
    return list;
}

}  // namespace kestrover::gui
