#pragma once

#include "app/platform.h"

#include <QStringList>

// The window's message box, desktop and dialogs, recorded instead of shown.
class recording_messages final : public message_box {
public:
    QStringList texts;
    void show(const QString& text) override { texts << text; }
};

class recording_desktop final : public desktop_opener {
public:
    QStringList opened;
    // False: the desktop has nothing that opens what is asked.
    bool can_open = true;
    bool open(const QString& document_or_address, const QString&) override
    {
        opened << document_or_address;
        return can_open;
    }
};

class no_dialogs final : public file_dialogs {
public:
    QString open_file_name(QWidget*) override { return {}; }
};
