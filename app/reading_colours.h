#pragma once

#include <QObject>
#include <filesystem>
#include <functional>

#include "platform/color_scheme.h"

class QAction;
class QMenu;

namespace vqx::app {

// The colours the reader chose to read in. They belong to the reader, not to a document: one choice for
// every document, kept in the user's configuration folder and read again at the next start. A file that
// is missing, unreadable or names no scheme gives the page's own colours.
class ReadingColours : public QObject {
public:
    // $XDG_CONFIG_HOME/vqxview/vqxview.ini, else ~/.config/vqxview/vqxview.ini; empty when neither
    // names an absolute folder, and then nothing is kept.
    static std::filesystem::path DefaultFile();

    ReadingColours(std::filesystem::path file, QObject* parent);

    platform::ColorScheme Scheme() const { return scheme_; }
    // Keeps the choice at once, so that a second window or the next run sees it.
    void SetScheme(platform::ColorScheme scheme);

    // View > Colours: one item a scheme, the chosen one checked. Choosing one keeps it and tells
    // chosen. The menu is menu's child.
    QMenu* AddMenu(QMenu* menu, std::function<void(platform::ColorScheme)> chosen);
    QAction* ItemOf(platform::ColorScheme scheme) const { return items_[static_cast<int>(scheme)]; }

private:
    std::filesystem::path file_;
    platform::ColorScheme scheme_ = platform::ColorScheme::AsWritten;
    QAction* items_[4] = {};
};

}  // namespace vqx::app
