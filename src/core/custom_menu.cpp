#include "core/custom_menu.h"

#include "core/file_helpers.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <algorithm>

namespace {

QString withoutFirstAmpersand(QString caption)
{
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    if (at >= 0)
        caption.remove(at, 1);
    return caption;
}

} // namespace

bool CustomMenuValueShown(const QString &value)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    bool number = false;
    // A failed conversion clears number, so "-1" shows the item while "0", "yes" and an empty
    // value do not.
    const long long n = v.toLongLong(&number);
    return number && n != 0;
}

std::vector<CustomMenuLine> CustomMenuLines(const std::vector<CustomMenuItem> &items, const IniFile &file)
{
    std::vector<CustomMenuLine> lines;
    for (const CustomMenuItem &item : items) {
        const QString caption = withoutFirstAmpersand(item.caption);
        if (file.valueExists(kCustomMenuSection, item.name)) {
            CustomMenuLine line;
            line.name = item.name;
            line.keyed = true;
            const int depth = std::clamp(item.depth, 0, 3);
            // Depth 2 puts six blanks before the caption.
            line.text = depth == 0 ? caption.toUpper() : QString(3 * depth, QLatin1Char(' ')) + caption;
            line.checked
                = CustomMenuValueShown(QString::fromUtf8(file.readBytes(kCustomMenuSection, item.name)));
            lines.push_back(line);
        } else if (lines.empty()) {
            // Once a line exists, items without a key are dropped; this one keeps keyed false.
            lines.push_back({caption.toUpper(), item.name, true, false});
        }
    }
    return lines;
}

void WriteCustomMenuMarks(const std::vector<CustomMenuLine> &lines, IniFile &file)
{
    IniFile::Batch batch(file);
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].keyed)
            file.writeBytes(kCustomMenuSection, lines[i].name, lines[i].checked ? "1" : "0");
    batch.commit();
}

QString CustomMenuFileName()
{
    return FindFileNoCase(IniFolder + QStringLiteral("MENU.DEF"));
}
