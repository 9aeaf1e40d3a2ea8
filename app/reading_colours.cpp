/*
 * Holds the reader's one colour choice, its place in the configuration file and the menu that
 * changes it. The constructor reads the scheme by name, AddMenu builds an item for each row of the
 * table, and a click goes through SetScheme, which saves the choice before the caller's function
 * hears of it.
 */
#include "app/reading_colours.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

#include "platform/user_folders.h"

namespace vqx::app {
namespace {

namespace fs = std::filesystem;
using platform::ColorScheme;

constexpr const char* kKey = "View/Colours";

struct Item {
    ColorScheme scheme;
    const char* name;
    const char* caption;
};
// A scheme's value is also its index in items_, which has four slots, so a further scheme needs a
// row here and a larger array.
constexpr Item kItems[] = {
    {ColorScheme::AsWritten, "mnuColoursAsWritten", "&As Written"},
    {ColorScheme::Dark, "mnuColoursDark", "&Dark"},
    {ColorScheme::Sepia, "mnuColoursSepia", "&Sepia"},
    {ColorScheme::HighContrast, "mnuColoursHighContrast", "&High Contrast"},
};

}  // namespace

fs::path ReadingColours::DefaultFile()
{
    const fs::path folder = platform::UserFolder("XDG_CONFIG_HOME", ".config");
    return folder.empty() ? folder : folder / "vqxview" / "vqxview.ini";
}

ReadingColours::ReadingColours(fs::path file, QObject* parent) : QObject(parent), file_(std::move(file))
{
    if (file_.empty())
        return;
    const QSettings settings(QString::fromStdString(file_.string()), QSettings::IniFormat);
    const QByteArray name = settings.value(kKey).toString().toUtf8();
    scheme_ = platform::SchemeNamed(std::string_view(name.data(), static_cast<size_t>(name.size())))
                  .value_or(ColorScheme::AsWritten);
}

void ReadingColours::SetScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    // There is no item until AddMenu has run. setChecked does not emit triggered, so this cannot
    // come back here through the menu.
    if (QAction* item = ItemOf(scheme))
        item->setChecked(true);
    if (file_.empty())
        return;
    // Being local, the object writes the file when it is destroyed at the end of this method.
    QSettings settings(QString::fromStdString(file_.string()), QSettings::IniFormat);
    const std::string_view name = platform::SchemeName(scheme);
    settings.setValue(kKey, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

QMenu* ReadingColours::AddMenu(QMenu* menu, std::function<void(ColorScheme)> chosen)
{
    QMenu* colours = menu->addMenu("&Colours");
    colours->setObjectName("mnuColours");
    // The group is exclusive: checking one item unchecks the one before.
    auto* group = new QActionGroup(colours);
    for (const Item& item : kItems) {
        QAction* action = colours->addAction(item.caption);
        action->setObjectName(item.name);
        action->setCheckable(true);
        action->setChecked(item.scheme == scheme_);
        group->addAction(action);
        items_[static_cast<int>(item.scheme)] = action;
        connect(action, &QAction::triggered, this, [this, scheme = item.scheme, chosen] {
            SetScheme(scheme);
            chosen(scheme);
        });
    }
    return colours;
}

}  // namespace vqx::app
