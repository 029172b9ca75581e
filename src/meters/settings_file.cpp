// SPDX-License-Identifier: GPL-3.0-or-later
#include "meters/settings_file.h"

#include "base/file_writes.h"
#include "base/numeric_text.h"
#include "base/paths.h"
#include "base/text_file.h"
#include "meters/meter_list.h"
#include "meters/settings_fields.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

QString settings_file_in(const QString& data_folder)
{
    return join_path(data_folder, QStringLiteral("meters.txt"));
}

bool settings_read_result::list_incomplete() const
{
    if (result == outcome::unreadable)
        return true;
    if (result != outcome::stopped && result != outcome::complete)
        return false;
    return records_named < 0 || records_read < records_named;
}

namespace {

// Walks the lines of the file; every refusal records where and why.
class settings_reader {
public:
    settings_reader(const QStringList& lines, settings_target& target)
        : lines_(lines), target_(target)
    {
    }

    settings_read_result run()
    {
        result_.result = settings_read_result::outcome::stopped;
        if (read_all())
            result_.result = settings_read_result::outcome::complete;
        return result_;
    }

private:
    bool stop(const QString& what)
    {
        result_.what = what;
        result_.stopped_at_line = line_number_;
        return false;
    }

    // The next line, or nothing at the end of the file.
    bool next_line(QString& line)
    {
        if (next_ >= lines_.size())
            return false;
        line = lines_.at(next_++);
        line_number_ = static_cast<int>(next_);
        return true;
    }

    // The next line split into fields; false at the end of the file. Callers
    // stop on a line with fewer fields than they need and ignore extra ones.
    bool next_fields(QStringList& fields, const QString& what)
    {
        QString line;
        if (!next_line(line)) {
            line_number_ = static_cast<int>(next_) + 1;
            return stop(what + QStringLiteral(" (the file ends early)"));
        }
        fields = split_settings_fields(line);
        return true;
    }

    bool skip_line(const QString& what)
    {
        QString ignored;
        if (!next_line(ignored)) {
            line_number_ = static_cast<int>(next_) + 1;
            return stop(what + QStringLiteral(" (the file ends early)"));
        }
        return true;
    }

    static bool is_log_directory_form(const QString& dir)
    {
        if (!is_absolute_path(dir))
            return false;
        // A trailing slash is refused, except for the root folder itself.
        return !(dir.endsWith(QLatin1Char('/')) && dir.size() > 1 && !dir.endsWith(QStringLiteral(":/")));
    }

    bool read_all()
    {
        QStringList f;
        if (!skip_line(QStringLiteral("the first line")))
            return false;

        if (!next_fields(f, QStringLiteral("log directory")))
            return false;
        {
            const QString dir = f.value(1);
            const QString chosen = dir.isEmpty() ? target_.default_log_directory() : dir;
            if (f.size() < 2 || !is_log_directory_form(chosen) || !target_.apply_log_directory(chosen))
                return stop(QStringLiteral("log directory"));
        }

        if (!next_fields(f, QStringLiteral("log interval")))
            return false;
        {
            const auto interval = numeric_value(f.value(1));
            if (f.size() < 2 || !interval || !log_interval_accepted(*interval))
                return stop(QStringLiteral("log interval"));
            target_.apply_log_interval_text(f.at(1));
            if (f.value(2) == QLatin1String("True"))
                target_.apply_log_unit_seconds(true);
            else if (f.value(2) == QLatin1String("False"))
                target_.apply_log_unit_seconds(false);
            else
                return stop(QStringLiteral("log interval unit"));
        }

        if (!next_fields(f, QStringLiteral("local IP")))
            return false;
        if (f.size() < 2)
            return stop(QStringLiteral("local IP"));
        target_.apply_local_ip(f.at(1));

        if (!next_fields(f, QStringLiteral("comm number")))
            return false;
        if (f.size() < 2 || !is_numeric(f.at(1)))
            return stop(QStringLiteral("comm number"));
        target_.apply_comm_number(f.at(1));

        if (!next_fields(f, QStringLiteral("serial line settings")))
            return false;
        if (f.size() < 2)
            return stop(QStringLiteral("serial line settings"));
        target_.apply_line_settings(f.at(1));

        if (!next_fields(f, QStringLiteral("view trend")))
            return false;
        if (f.value(1) == QLatin1String("True"))
            target_.apply_trend_showing(true);
        else if (f.value(1) == QLatin1String("False"))
            target_.apply_trend_showing(false);
        else
            return stop(QStringLiteral("view trend"));

        for (int row = 0; row < 2; ++row) {
            const QString what = row == 0 ? QStringLiteral("view voltage") : QStringLiteral("view current");
            if (!next_fields(f, what))
                return false;
            for (int k = 0; k < 4; ++k) {
                const QString flag = f.value(k + 1);
                if (f.size() < k + 2 || (flag != QLatin1String("1") && flag != QLatin1String("0")))
                    return stop(what);
                target_.apply_view_flag(row * 4 + k, flag == QLatin1String("1"));
            }
        }

        for (int row = 0; row < 2; ++row) {
            const QString what = row == 0 ? QStringLiteral("voltage scale") : QStringLiteral("current scale");
            if (!next_fields(f, what))
                return false;
            const auto scale = numeric_nearest_int(f.value(1));
            const auto offset = numeric_nearest_int(f.value(2));
            if (f.size() < 3 || !scale || !offset)
                return stop(what);
            if (!target_.apply_slider(row * 2, *scale) || !target_.apply_slider(row * 2 + 1, *offset))
                return stop(what);
        }

        if (!skip_line(QStringLiteral("list header")))
            return false;

        QString counts;
        if (!next_line(counts)) {
            line_number_ = static_cast<int>(next_) + 1;
            return stop(QStringLiteral("number of meters (the file ends early)"));
        }
        {
            static const QRegularExpression separators(QStringLiteral("[ \\t]*,[ \\t]*|[ \\t]+"));
            const QStringList numbers = counts.trimmed().split(separators);
            const auto n = numeric_nearest_int(numbers.value(0));
            const auto active = numeric_nearest_int(numbers.value(1));
            if (numbers.size() < 2 || !n || !active)
                return stop(QStringLiteral("number of meters"));
            result_.active_index = *active;
            if (*n < 0 || *n > max_meters || *active < 0 || *active > *n)
                return stop(QStringLiteral("number of meters"));
            result_.records_named = *n;
        }

        if (!skip_line(QStringLiteral("meter header")))
            return false;

        QString line;
        for (int record = 1; record <= result_.records_named; ++record) {
            if (!next_line(line)) {
                // Fewer records than named: the ones there are count.
                line_number_ = static_cast<int>(next_) + 1;
                result_.what = QStringLiteral("meter %1 (the file ends early)").arg(record);
                result_.stopped_at_line = line_number_;
                return true;
            }
            // One damaged record costs that meter, not the ones after it.
            const QStringList fields = split_settings_fields(line);
            const auto sug = numeric_nearest_int(fields.value(1));
            if (fields.size() < 3) {
                result_.skipped.push_back({line_number_,
                                           QStringLiteral("meter %1: not the three fields address, "
                                                          "type, description")
                                               .arg(record)});
                continue;
            }
            if (!sug) {
                result_.skipped.push_back({line_number_,
                                           QStringLiteral("meter %1: its type \"%2\" is not a number")
                                               .arg(record)
                                               .arg(fields.at(1).left(40))});
                continue;
            }
            target_.add_meter(meter_entry{*sug, fields.at(2), fields.at(0)});
            ++result_.records_read;
        }
        return true;
    }

    const QStringList& lines_;
    settings_target& target_;
    qsizetype next_ = 0;
    int line_number_ = 0;
    settings_read_result result_;
};

} // namespace

settings_read_result read_settings(const QString& settings_path, settings_target& target)
{
    settings_read_result missing;
    if (!QFileInfo::exists(settings_path))
        return missing;
    // Only a regular file of plausible size: a pipe would block the start, a
    // huge file would not fit in memory.
    const file_read_result file = read_regular_file(settings_path, max_settings_file_bytes);
    if (!file.read) {
        settings_read_result unreadable;
        unreadable.result = settings_read_result::outcome::unreadable;
        unreadable.what = file.error;
        return unreadable;
    }
    const text_with_encoding text = decode_text_detected(file.bytes);
    const QStringList lines = split_lines(text.text);
    settings_reader reader(lines, target);
    settings_read_result read = reader.run();
    read.encoding = text.encoding;
    return read;
}

namespace {

QString flag_text(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Line 13: each number as " digits " in print zones of 14 columns.
QString counts_line(int count, int active)
{
    QString line = QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ');
    const qsizetype zone = 14;
    line = line.leftJustified(((line.size() + zone - 1) / zone) * zone, QLatin1Char(' '));
    return line + QLatin1Char(' ') + QString::number(active) + QLatin1Char(' ');
}

} // namespace

QByteArray settings_file_bytes(const settings_values& v)
{
    const QString sep = QStringLiteral(", ");
    auto flags = [&](int first) {
        QStringList parts;
        for (int k = 0; k < 4; ++k)
            parts.append(sign_blank_number(v.view_flags[static_cast<std::size_t>(first + k)] ? 1 : 0));
        return parts.join(sep);
    };
    const int meter_count = v.meters.empty() ? 0 : static_cast<int>(v.meters.size()) - 1;

    QStringList lines;
    lines << QStringLiteral("DO NOT EDIT THIS FILE!")
          // In the system's form: C:\Logs on Windows, as its programs have always written it.
          << QStringLiteral("log file name, ") + quote_settings_value(QDir::toNativeSeparators(v.log_directory))
          << QStringLiteral("log interval, ") + quote_settings_value(v.log_interval_text) + sep
                 + flag_text(v.log_unit_seconds)
          << QStringLiteral("locale_ip, ") + quote_settings_value(v.local_ip)
          << QStringLiteral("comm number, ") + quote_settings_value(v.comm_number)
          << QStringLiteral("serial line settings,\"") + on_one_line(v.line_settings).remove(QLatin1Char('"'))
                 + QLatin1Char('"')
          << QStringLiteral("view trend, ") + flag_text(v.trend_showing)
          << QStringLiteral("view voltage, ") + flags(0)
          << QStringLiteral("view current, ") + flags(4)
          << QStringLiteral("voltage scale, ") + sign_blank_number(v.sliders[0]) + sep + sign_blank_number(v.sliders[1])
          << QStringLiteral("current scale, ") + sign_blank_number(v.sliders[2]) + sep + sign_blank_number(v.sliders[3])
          << QStringLiteral("list_length, active_meter")
          << counts_line(meter_count, v.active_index < 0 ? 0 : v.active_index)
          << QStringLiteral("IDP, Sug, Desc");
    for (std::size_t i = 1; i < v.meters.size(); ++i) {
        const auto& m = v.meters[i];
        lines << quote_settings_value(m.IDP) + sep + sign_blank_number(m.Sug) + sep + quote_settings_value(m.Desc);
    }

    // Encoded whole: one encoding for the file, even where one line could not be held in it.
    const QString end = QString::fromLatin1(line_end);
    if (v.encoding == text_encoding::windows_1252) {
        // A file reads as 8-bit only where some of its bytes are not UTF-8. A
        // save that drops the last of them (a meter removed) would have the
        // next start read the others as UTF-8 ("7-Ã™" turning into "7-Ù"). A
        // no-break space at the end of line 1, which nobody reads, is never
        // valid alone in UTF-8 and keeps the file 8-bit.
        QStringList marked = lines;
        marked.first() += QChar(0x00A0);
        const QString text = marked.join(end) + end;
        // A description typed in another script: the file goes out in the
        // program's encoding instead, so that no character is lost.
        if (fits_windows_1252(text))
            return encode_windows_1252(text);
    }
    return encode_settings_text(lines.join(end) + end);
}

file_save_result write_settings(const QString& settings_path, const settings_values& values)
{
    return save_file_whole(settings_path, settings_file_bytes(values));
}
