#include "logger/logger_log.h"

#include <QByteArray>

#include <unistd.h>

void log_event(const QString& text)
{
    QByteArray line = QByteArrayLiteral("zarvik-logger: ") + text.toUtf8();
    // An event text never spans lines: a description with a line break in it
    // must not forge a second journal entry.
    line.replace('\n', ' ').replace('\r', ' ');
    line.append('\n');
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n <= 0)
            return; // stderr is gone; nothing better to do with the line
        done += n;
    }
}
