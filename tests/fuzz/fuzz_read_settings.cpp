// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: whatever meters.txt holds, reading it never goes wrong,
// and what the program then writes reads back to the very same file
// (write -> read -> write gives the same bytes), read to its end.

#include "base/text_file.h"
#include "fuzz/fuzz_support.h"
#include "meters/settings_fields.h"
#include "meters/meter_list.h"
#include "meters/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Takes what the reader applies the way the window does, with no widgets:
// the meters go through the list's own add rule.
class recording_target final : public settings_target {
public:
    explicit recording_target(settings_values& values) : values_(values) {}

    bool apply_log_directory(const QString& directory) override
    {
        values_.log_directory = directory;
        return true;
    }
    void apply_log_interval_text(const QString& text) override { values_.log_interval_text = text; }
    void apply_log_unit_seconds(bool seconds) override { values_.log_unit_seconds = seconds; }
    void apply_local_ip(const QString& text) override { values_.local_ip = text; }
    void apply_comm_number(const QString& text) override { values_.comm_number = text; }
    void apply_line_settings(const QString& text) override { values_.line_settings = text; }
    void apply_trend_showing(bool trend) override { values_.trend_showing = trend; }
    void apply_view_flag(int which, bool checked) override
    {
        FUZZ_CHECK(which >= 0 && which < static_cast<int>(values_.view_flags.size()));
        values_.view_flags[static_cast<std::size_t>(which)] = checked;
    }
    bool apply_slider(int which, int value) override
    {
        FUZZ_CHECK(which >= 0 && which < static_cast<int>(values_.sliders.size()));
        values_.sliders[static_cast<std::size_t>(which)] = value;
        return true;
    }
    void add_meter(const meter_entry& meter) override { meter_list_add(values_.meters, meter, {}); }
    QString default_log_directory() const override { return program_folder(); }

    // A full path on every system (a drive letter on Windows).
    static QString program_folder() { return QDir::rootPath() + QStringLiteral("opt/zarvik-reader"); }

private:
    settings_values& values_;
};

// Reads the file into the design values, then selects the stored row as
// start-up does: a row past the loaded meters selects the placeholder.
settings_values read_as_the_window_does(const QString& path, settings_read_result& result)
{
    settings_values values;
    values.log_directory = recording_target::program_folder();
    recording_target target(values);
    result = read_settings(path, target);
    const int rows = static_cast<int>(values.meters.size());
    values.active_index = result.active_index >= 0 && result.active_index < rows ? result.active_index : 0;
    return values;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The field rule on each line, the line ending where its allocation ends;
// every field read comes back whole from the form the writer gives it.
void check_fields(const QByteArray& input)
{
    const exact_text text(decode_text(input));
    for (const QString& line : split_lines(text.view())) {
        const exact_text in_place(line);
        for (const QString& field : split_settings_fields(in_place.view())) {
            FUZZ_CHECK(field.size() <= line.size());
            FUZZ_CHECK(split_settings_fields(quote_settings_value(field)) == QStringList{field});
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_fields(fuzz_input::raw(data, size));

    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("meters.txt"));

    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(fuzz_input::raw(data, size)) == static_cast<qint64>(size));
    }

    settings_read_result first;
    const settings_values read_once = read_as_the_window_does(path, first);
    FUZZ_CHECK(first.result == settings_read_result::outcome::complete
               || first.result == settings_read_result::outcome::stopped);
    FUZZ_CHECK(first.records_read >= 0 && first.records_read <= 1000);
    FUZZ_CHECK(first.records_named <= 1000);

    FUZZ_CHECK(write_settings(path, read_once));
    const QByteArray written = file_bytes(path);
    FUZZ_CHECK(written == settings_file_bytes(read_once));

    settings_read_result second;
    const settings_values read_twice = read_as_the_window_does(path, second);
    // A file the program wrote is read to its end, every meter with it.
    FUZZ_CHECK(second.result == settings_read_result::outcome::complete);
    FUZZ_CHECK(!second.list_incomplete());
    FUZZ_CHECK(second.records_read == static_cast<int>(read_once.meters.size()) - 1);
    FUZZ_CHECK(settings_file_bytes(read_twice) == written);
    return 0;
}
