// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"

#include <QString>
#include <QStringList>

#include <functional>

class QSettings;
class QWidget;
class serial_port;
class udp_endpoint;

// A message to the user: the text, an OK button only, no icon, the program's title.
class message_box {
public:
    virtual ~message_box() = default;
    virtual void show(const QString& text) = 0;
    // The same box, but the program goes on while it is open: for what a
    // timer reports, which must not stop that timer. A box of this kind still
    // open shows the new text instead of a second box.
    virtual void show_without_waiting(const QString& text) = 0;
};

// The desktop's open action for a file or an address.
class desktop_opener {
public:
    virtual ~desktop_opener() = default;
    // False when there is nothing on the desktop that opens it.
    virtual bool open(const QString& document_or_address, const QString& working_folder) = 0;
    // Opens a page to read. `failed` runs, now or later from the event loop,
    // when nothing showed it: no opener, or one that ended in an error (a
    // desktop without a browser).
    virtual void open_page(const QString& page, const QString& working_folder, const std::function<void()>& failed)
    {
        if (!open(page, working_folder) && failed)
            failed();
    }
};

class file_dialogs {
public:
    virtual ~file_dialogs() = default;
    // The full path of the file picked, empty when cancelled.
    virtual QString open_file_name(QWidget* parent) = 0;
    // CSV logs to open: their full paths, none when cancelled.
    virtual QStringList open_log_names(QWidget* /*parent*/, const QString& /*caption*/, const QString& /*folder*/)
    {
        return {};
    }
    // Where to save a file: the full path, empty when cancelled. filter as
    // QFileDialog takes it ("PNG pictures (*.png)").
    virtual QString save_file_name(QWidget* /*parent*/, const QString& /*caption*/, const QString& /*suggested*/,
                                   const QString& /*filter*/)
    {
        return {};
    }
};

// Everything the window takes from its platform; main() wires the real ones,
// tests pass fakes. The window does not own these.
struct platform_services {
    monotonic_clock* monotonic = nullptr;
    local_clock* local = nullptr;
    message_box* messages = nullptr;
    desktop_opener* desktop = nullptr;
    file_dialogs* dialogs = nullptr;
    QSettings* user_store = nullptr;
    serial_port* serial = nullptr;
    udp_endpoint* udp = nullptr;
    // Shipped files (help pages, translation file) live here.
    QString program_folder;
    // meters.txt and the default log folder live here.
    QString data_folder;
    // The user's own data folder, never the program's: templates of shipped
    // translation files are written here.
    QString user_data_folder;
    QString discovery_address = QStringLiteral("255.255.255.255");
};
