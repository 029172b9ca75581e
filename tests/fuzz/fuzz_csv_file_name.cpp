// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV log's file name from a meter's description: a name that is given
// always lies directly in the log folder, whatever the description holds.

#include "logs/csv_log.h"
#include "fuzz/fuzz_support.h"

#include <QDir>

namespace {

void check_in(const QString& folder, const QString& description)
{
    const auto path = csv_log_file_path(folder, description);
    const bool leaves = description.contains(u'/') || description.contains(u'\\') || description.contains(QChar())
        || description == QLatin1String(".") || description == QLatin1String("..");
    if (leaves) {
        FUZZ_CHECK(!path);
        return;
    }
    if (!path)
        return; // a platform rule of its own (a drive colon on Windows)
    FUZZ_CHECK(path->endsWith(QLatin1String(".csv")));
    const QString clean_folder = QDir::cleanPath(folder);
    const QString clean_path = QDir::cleanPath(*path);
    FUZZ_CHECK(clean_path.startsWith(clean_folder + u'/'));
    const QString name = clean_path.mid(clean_folder.size() + 1);
    FUZZ_CHECK(!name.contains(u'/'));
    FUZZ_CHECK(name == description + QLatin1String(".csv"));
}

void check(const QString& description)
{
    check_in(QStringLiteral("/home/tech/logs"), description);
    check_in(QStringLiteral("/home/tech/logs/"), description);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check(utf8_text(data, size));
    check(utf16_text_in_place(data, size));
    return 0;
}
