#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files of the program: UTF-8 on Linux, the system code page on Windows.
QString decode_text(const QByteArray& bytes);
QByteArray encode_text(const QString& text);

// Lines ended by CR LF, LF or a lone CR. The line end after the last line
// does not make an extra empty line.
QStringList split_lines(const QString& text);

inline constexpr char line_end[] = "\r\n";
