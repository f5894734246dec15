// Building and parsing result-list row texts.
#include "scanner/ScanEntry.h"

namespace kestrover {

namespace {

// A whole text of decimal digits (leading zeros allowed) as a number; nothing for an empty
// text, any other character, or a number too large to be a category.
std::optional<int> WholeNumber(std::string_view text) {
    // Nine digits at most keeps number * 10 + digit inside int: 999,999,999 is below
    // 2,147,483,647, while a tenth digit could overflow. An empty text is refused here as well, so
    // a marker with nothing after it reads as unreadable.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Digits are added left to right, so "042" passes through 0, 4 and 42.
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

// A key-only text carries no "||", so ParseScanEntry leaves hasValue false for it.
std::string MakeEntryText(std::string_view keyPath) { return std::string(keyPath); }

// An empty value name still writes the separator: "K||" parses with hasValue set and an empty
// valueName.
std::string MakeEntryText(std::string_view keyPath, std::string_view valueName) {
    std::string text(keyPath);
    text += kValueSeparator;
    text += valueName;
    return text;
}

std::string MakeEntryText(std::string_view keyPath, std::string_view valueName,
                          std::string_view data) {
    // The data part is always appended after a value part. With an empty value name the text is
    // "K|||||D": ParseScanEntry splits at the first "||", leaves "|||D", and reads valueName ""
    // and data "D".
    std::string text = MakeEntryText(keyPath, valueName);
    text += kDataSeparator;
    text += data;
    return text;
}

std::string CategoryMarkers(const CategoryFlags& flags) {
    std::string markers;
    // The loop index is the category number written, so set flags 3 and 10 give "²²3²²10", in
    // index order.
    for (std::size_t number = 0; number < flags.categories.size(); ++number) {
        if (!flags.categories[number]) continue;
        markers += kCategoryMarker;
        markers += std::to_string(number);
    }
    return markers;
}

std::string BuildScanEntry(int stripe, int rootIndex, std::string_view text) {
    std::string entry;
    // The four extra bytes fit a one-digit root prefix ("0|1|"); a longer root number just makes
    // the string grow.
    entry.reserve(text.size() + 4);
    AppendScanEntryPrefix(entry, stripe, rootIndex);
    entry += text;
    return entry;
}

void AppendScanEntryPrefix(std::string& out, int stripe, int rootIndex) {
    // Any nonzero stripe is written as '1', and ParseScanEntry reads stripe 1 only for a leading
    // '1'.
    out += static_cast<char>('0' + (stripe != 0 ? 1 : 0));
    out += '|';
    // The full decimal is written, so a root index such as 12 or -1 survives here, but
    // ParseScanEntry resolves a root only from a one-character root text.
    out += std::to_string(rootIndex);
    out += '|';
}

int CategoryNumberOf(std::string_view entry) {
    // Only the first marker counts, and the search covers the whole row. For "0|1|K²²3" the text
    // after it is "3", giving 3. An inventory row's "²²²" leaves "²N" there, which is no number,
    // so it reads as unreadable.
    std::size_t marker = entry.find(kCategoryMarker);
    if (marker == std::string_view::npos) return kUnreadableCategory;
    // Two markers leave "N²²M" here, which is no number.
    return WholeNumber(entry.substr(marker + kCategoryMarker.size())).value_or(kUnreadableCategory);
}

ScanEntry ParseScanEntry(std::string_view entry) {
    ScanEntry parsed;
    if (!entry.empty() && entry.front() == '1') parsed.stripe = 1;
    parsed.category = CategoryNumberOf(entry);

    std::string_view rest = entry;
    std::size_t bar = rest.find('|');
    // Skips the stripe field. A row without any bar leaves rest empty, so every later field parses
    // as empty.
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);

    std::size_t rootEnd = rest.find('|');
    // With no second bar, substr(0, npos) takes all of rest as the root text.
    std::string_view rootText = rest.substr(0, rootEnd);
    std::optional<int> rootNumber = WholeNumber(rootText);
    // rootIndex 0 does not by itself mean a root was found: an unreadable root text also gives 0,
    // but root stays empty.
    parsed.rootIndex = rootNumber.value_or(0);
    // "01" reads as 1 but is two characters, so no root is set. Whether a single digit maps to a
    // root is left to RootFromIndex.
    if (rootNumber && rootText.size() == 1) parsed.root = RootFromIndex(*rootNumber);
    if (parsed.root) parsed.rootName = std::string(RootFullName(*parsed.root));
    rest = rootEnd == std::string_view::npos ? std::string_view{} : rest.substr(rootEnd + 1);

    std::size_t marker = rest.find(kCategoryMarker);
    if (marker != std::string_view::npos) {
        parsed.hasMarker = true;
        std::size_t inventory = rest.find(kInventoryMarker);
        // "²²²" begins with "²²", so any inventory marker lies at or after the first category
        // marker. The inventory text is taken only when both start at the same place. A "²²²" that
        // follows a plain "²²N" is ignored.
        if (inventory == marker) {
            parsed.inventoryText = std::string(rest.substr(inventory + kInventoryMarker.size()));
        }
        // Dropping everything from the first marker on keeps markers out of the key path, value
        // name and data.
        rest = rest.substr(0, marker);
    }

    // The first "||" ends the key path. Because the data part is searched only inside the value
    // part, "K||V|||D" splits into K, V and D.
    std::size_t valueStart = rest.find(kValueSeparator);
    parsed.keyPath = std::string(rest.substr(0, valueStart));
    if (valueStart == std::string_view::npos) return parsed;
    parsed.hasValue = true;
    std::string_view valuePart = rest.substr(valueStart + kValueSeparator.size());
    std::size_t dataStart = valuePart.find(kDataSeparator);
    parsed.valueName = std::string(valuePart.substr(0, dataStart));
    if (dataStart == std::string_view::npos) return parsed;
    parsed.hasData = true;
    parsed.data = std::string(valuePart.substr(dataStart + kDataSeparator.size()));
    return parsed;
}

}  // namespace kestrover
