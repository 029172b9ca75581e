#include "base/text_file.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QStringConverter::Encoding file_encoding()
{
#ifdef Q_OS_WIN
    return QStringConverter::System;
#else
    return QStringConverter::Utf8;
#endif
}

} // namespace

QString decode_text(const QByteArray& bytes)
{
    QStringDecoder decoder(file_encoding());
    return decoder.decode(bytes);
}

QByteArray encode_text(const QString& text)
{
    QStringEncoder encoder(file_encoding());
    return encoder.encode(text);
}

QStringList split_lines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}
