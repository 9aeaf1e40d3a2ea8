/*
 * Chooses the typeface that a page's text is drawn in. InstalledFace looks the asked name up in a
 * fixed table, blind to ASCII case and outer spaces; a hit gives the table's face, a miss the name
 * as it came. It keeps no state and does not check that the face is installed.
 */
#include "platform/qt/qt_font_faces.h"

#include <array>
#include <string>
#include <utility>

#include "base/short_text.h"
#include "platform/qt/qt_conversions.h"

namespace vqx::platform::qt {

namespace {

// Names as pages of the era wrote them, lower case.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kEraFaces{{
    {"arial", "Liberation Sans"},
    {"arial mt", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"helv", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"geneva", "Liberation Sans"},
    {"swiss", "Liberation Sans"},
    {"sans-serif", "Liberation Sans"},
    {"sans serif", "Liberation Sans"},
    {"times", "Liberation Serif"},
    {"times new roman", "Liberation Serif"},
    {"times roman", "Liberation Serif"},
    {"tms rmn", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"new york", "Liberation Serif"},
    {"roman", "Liberation Serif"},
    {"serif", "Liberation Serif"},
    {"courier", "Liberation Mono"},
    {"courier new", "Liberation Mono"},
    {"ms courier", "Liberation Mono"},
    {"monaco", "Liberation Mono"},
    {"monospace", "Liberation Mono"},
}};

}  // namespace

QString InstalledFace(std::string_view face)
{
    const std::string name = base::AsciiLower(face);
    const size_t first = name.find_first_not_of(' ');
    // For " Arial " first is 1 and the last letter is at 5, so five characters remain. A name of
    // spaces alone has no first letter, and substr would throw on npos. The view points into name,
    // which must outlive the search.
    const std::string_view trimmed =
        first == std::string::npos ? std::string_view() : std::string_view(name).substr(first, name.find_last_not_of(' ') - first + 1);
    for (const auto& [era, installed] : kEraFaces)
        if (trimmed == era)
            return QString::fromLatin1(installed.data(), static_cast<qsizetype>(installed.size()));
    // The name as given, not the lowered copy, so its case and spaces survive.
    return ToQString(face);
}

}  // namespace vqx::platform::qt
