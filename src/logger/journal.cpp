// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/journal.h"

#include "logger/systemd_hooks.h"

#include <unistd.h>

namespace {

void log_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    switch (type) {
    case QtDebugMsg:
        return; // Qt's debug output is for developers, not the journal
    case QtInfoMsg:
        log_event(log_priority::info, QStringLiteral("Qt: ") + text);
        return;
    case QtWarningMsg:
        log_event(log_priority::warning, QStringLiteral("Qt: ") + text);
        return;
    case QtCriticalMsg:
    case QtFatalMsg:
        log_event(log_priority::error, QStringLiteral("Qt: ") + text);
        return;
    }
}

} // namespace

QByteArray event_line(log_priority priority, const QString& text, bool to_journal)
{
    QByteArray line;
    if (to_journal)
        line = '<' + QByteArray::number(static_cast<int>(priority)) + '>';
    line += QByteArrayLiteral("zarvik-logger: ") + text.toUtf8();
    // An event text never spans lines: a description with a line break in it
    // must not forge a second journal entry.
    line.replace('\n', ' ').replace('\r', ' ');
    line.append('\n');
    return line;
}

void log_event(log_priority priority, const QString& text)
{
    const QByteArray line = event_line(priority, text, stderr_goes_to_journal());
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n <= 0)
            return; // stderr is gone; nothing better to do with the line
        done += n;
    }
}

QtMessageHandler log_qt_messages()
{
    return qInstallMessageHandler(log_qt_message);
}
